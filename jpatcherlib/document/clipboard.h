// The patcher clipboard's inner half: how clipboard text is recognised, and
// the system clipboard's text as it reads it (the class: kiv/clipboard.h;
// the system clipboard: kiv/interface.h). Main thread.
#pragma once

#include "kiv/clipboard.h"

#include <string>

// The system clipboard's text: 0 with the text, else -1 (nothing readable).
long clipboard_systemtext(std::string *out);

// The kind of one clipboard text: CLIPBOARD_OLDPATCHER, CLIPBOARD_JSONPATCHER,
// CLIPBOARD_JSONATTRIBUTES, or 256 for anything else.
long clipboard_textkind(const std::string &text);
// The boxes on an old-format or JSON clipboard text: 0, 1 or 2 (two or more).
long clipboard_objectcount(const std::string &text);
// The copy text of an old-format clipboard ("window clipboard copytext" ...
// "#E"); false when it has none.
bool clipboard_copytext(const std::string &text, std::string *out);
