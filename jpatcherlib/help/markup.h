// The "markup" box (markup.cpp): registration, and the one layout pass that
// the box's components and the tests' recording sink share.
#pragma once

#include "jpatcherlib/reference/markup_layout.h"

#include "kiv/types.h"

#include <string>

void markup_initclass(void);

// Plain text made safe to place in a markup text (markup_escapedtext_util).
std::string markup_escaped(const char *text);

// Lays the box's text out into sink with the box's font, colours and
// elements; answers false (and reports on the console) when the text is not
// well-formed, true otherwise, also when there is no text (sink cleared).
bool markup_layout_into(object *box, MarkupSink &sink);
