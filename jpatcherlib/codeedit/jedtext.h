// The text rules of the code editors, apart from any component so that they
// can be checked on their own: automatic indentation, the word a double
// click selects, line-break normalisation, tab expansion, find next and
// previous, and the line number an error status names. Nothing here calls
// the kernel.

#pragma once

#include <juce_core/juce_core.h>

namespace jedtext {

// The tabs to put after the line break typed at caretIndex of line (its text
// with its line break), or -1 for a bare line break (the caret stands inside
// the line's text). Leading tabs carry on and every "{" of the line adds one.
int indent_after_return(const juce::String &line, int caretIndex);

// Grows [start, end) around the clicked index of line to the identifier or
// number there ("3.14", "12.5.3"; "name" of "obj.name"; "_x" of "_x.y").
void detect_token(const juce::String &line, int clicked, int &start, int &end);

// CR LF pairs and lone CRs become LF.
juce::String normalize(const juce::String &text);

// Each tab reaches the next multiple of tabSize (at least 1).
juce::String convertTabs(const juce::String &text, int tabSize);

// The index of the next match of what in text, ignoring case, at or after
// caret, wrapping to the first; -1 without one.
int find_next(const juce::String &text, const juce::String &what, int caret);
// The last match that ends before caret - 1, else the last of the whole
// text; -1 without one. A caret at 0 or 1 searches no text before it.
int find_previous(const juce::String &text, const juce::String &what, int caret);

// The number after "line " in an error status ("error at line 7: ..." is
// 7), or -1 when the status names none. Never reads past the status.
long error_status_line(const char *status);

}  // namespace jedtext
