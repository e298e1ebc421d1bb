// The patcher clipboard's inner half: how clipboard text is recognised, and
// the system clipboard it reads and writes (the class: kiv/clipboard.h).
// With a display the system clipboard is the desktop's, through JUCE;
// without one (headless runs) it is the process's own text. Main thread.
#pragma once

#include "kiv/clipboard.h"

#include <string>

// The system clipboard: 0 with the text, else -1 (nothing readable).
long systemclip_gettext(std::string *out);
// Puts patcher text on the clipboard; 0, or -1.
long systemclip_putpatchertext(const char *text, long length);
// Images are not carried by this system's clipboard: -1.
long systemclip_getimage(void **surface);
void systemclip_clear(void);

// The kind of one clipboard text: CLIPBOARD_OLDPATCHER, CLIPBOARD_JSONPATCHER,
// CLIPBOARD_JSONATTRIBUTES, or 256 for anything else.
long clipboard_textkind(const std::string &text);
// The boxes on an old-format or JSON clipboard text: 0, 1 or 2 (two or more).
long clipboard_objectcount(const std::string &text);
// The copy text of an old-format clipboard ("window clipboard copytext" ...
// "#E"); false when it has none.
bool clipboard_copytext(const std::string &text, std::string *out);
