// The text rules of the code editors (jedtext.h).

#include "jpatcherlib/codeedit/jedtext.h"

#include <cstdio>
#include <cstring>

namespace jedtext {

int indent_after_return(const juce::String &line, int caretIndex)
{
    const int length = line.length();
    juce::juce_wchar atCaret = caretIndex < length ? line[caretIndex] : 0;
    if (atCaret != '\n' && atCaret != '\r' && caretIndex < length - 1)
        return -1;
    int tabs = 0;
    while (tabs < length && line[tabs] == '\t')
        tabs++;
    // Closing braces do not take a level away: the user unindents by hand.
    for (int i = 0; i < length; i++)
        if (line[i] == '{')
            tabs++;
    return tabs;
}

namespace {
struct TokenScan {
    bool letter = false, underscore = false;
    bool takes(juce::juce_wchar c)
    {
        if (juce::CharacterFunctions::isLetter(c))
            return letter = true;
        if (c == '_')
            return underscore = true;
        if (juce::CharacterFunctions::isDigit(c))
            return true;
        // A point belongs to numbers only, so "obj.name" selects one side.
        return c == '.' && !letter && !underscore;
    }
};
}  // namespace

void detect_token(const juce::String &line, int clicked, int &start, int &end)
{
    TokenScan scan;
    end = clicked;
    while (end < line.length() && scan.takes(line[end]))
        end++;
    start = end;
    while (start > 0 && scan.takes(line[start - 1]))
        start--;
}

juce::String normalize(const juce::String &text)
{
    juce::String out;
    out.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        juce::juce_wchar c = p.getAndAdvance();
        if (c == '\r') {
            if (*p == '\n')
                ++p;
            c = '\n';
        }
        out += juce::String::charToString(c);
    }
    return out;
}

juce::String convertTabs(const juce::String &text, int tabSize)
{
    tabSize = juce::jmax(1, tabSize);
    juce::String out;
    int column = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        juce::juce_wchar c = p.getAndAdvance();
        if (c == '\t') {
            int n = tabSize - column % tabSize;
            out += juce::String::repeatedString(" ", n);
            column += n;
        } else {
            out += juce::String::charToString(c);
            column++;
        }
    }
    return out;
}

int find_next(const juce::String &text, const juce::String &what, int caret)
{
    if (what.isEmpty())
        return -1;
    int at = text.indexOfIgnoreCase(juce::jmax(0, caret), what);
    return at >= 0 ? at : text.indexOfIgnoreCase(what);
}

int find_previous(const juce::String &text, const juce::String &what, int caret)
{
    if (what.isEmpty())
        return -1;
    // The match the caret ends stays out of the search, so repeated
    // "find previous" walks backwards; a caret at the start clamps to none.
    int before = juce::jlimit(0, text.length(), caret - 1);
    int at = text.substring(0, before).lastIndexOfIgnoreCase(what);
    return at >= 0 ? at : text.lastIndexOfIgnoreCase(what);
}

long error_status_line(const char *status)
{
    if (!status)
        return -1;
    const char *line = std::strstr(status, "line");
    if (!line)
        return -1;
    // The number stands one character after "line"; a status that ends
    // there names no line.
    const char *from = line + 4;
    if (!*from)
        return -1;
    from++;
    int n = -1;
    if (std::sscanf(from, "%d", &n) != 1)
        return -1;
    return n;
}

}  // namespace jedtext
