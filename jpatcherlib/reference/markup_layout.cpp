// The markup layout: one pass of expat over the box's text, wrapped in one
// outer element, turned into runs for a sink. Plain text waits in a pending
// buffer until the next tag; link and element text wait in the link buffer
// until their end tag. Each buffer keeps at most kBufferChars characters, so
// an endless text costs no more than that. Main thread.

#include "jpatcherlib/reference/markup_layout.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kBufferChars = 2047;
constexpr size_t kTagChars = 511;

// One entry of the font stack: what a "font" element changed; the rest is
// inherited from below (empty face, size -1, an all-zero colour).
struct FontTag {
    std::string face;
    int size = -1;
    MarkupColour colour;
};

struct Layout {
    const MarkupStyle *style;
    const MarkupElementTable *elements;
    MarkupSink *sink;
    std::vector<FontTag> fonts;
    int bold = 0, italic = 0, underline = 0, openA = 0, openLink = 0;
    std::string target, linkText, pending, title;
    const MarkupElement *element = nullptr;
    // The text so far ends in a collapsed space: expat hands one text over
    // in several chunks (one at each line end), and a run of whitespace
    // across them is still one space.
    bool white = false;
};

void append_capped(std::string &to, const std::string &text)
{
    if (to.size() < kBufferChars)
        to.append(text, 0, kBufferChars - to.size());
}

std::string lowered(const char *name)
{
    std::string s(name, strnlen(name, kTagChars));
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

bool same_name(const char *a, const char *b) { return lowered(a) == b; }

MarkupFont current_font(const Layout &l, bool link)
{
    MarkupFont f;
    bool haveFace = false, haveSize = false;
    for (auto it = l.fonts.rbegin(); it != l.fonts.rend() && !(haveFace && haveSize); ++it) {
        if (!haveFace && !it->face.empty()) {
            f.face = it->face;
            haveFace = true;
        }
        if (!haveSize && it->size != -1) {
            f.size = it->size;
            haveSize = true;
        }
    }
    f.bold = link ? l.style->linkBold : l.bold > 0;
    f.italic = l.italic > 0;
    f.underline = link ? l.style->linkUnderline : l.underline > 0;
    return f;
}

MarkupColour current_colour(const Layout &l, bool link)
{
    if (l.element)
        return l.element->hasColour ? l.element->colour : l.style->link;
    if (link)
        return l.style->link;
    for (auto it = l.fonts.rbegin(); it != l.fonts.rend(); ++it)
        if (!it->colour.isZero())
            return it->colour;
    return {};
}

void flush(Layout &l)
{
    if (l.pending.empty())
        return;
    l.sink->appendText(l.pending, current_font(l, false), current_colour(l, false));
    l.pending.clear();
}

// Spaces inside a value would split it when the target is parsed as atoms.
std::string quoted_if_spaced(const char *value)
{
    std::string v(value);
    return v.find(' ') == std::string::npos ? v : "\"" + v + "\"";
}

// The element's format with the text in place of its first "%s"; the format
// is the owner's text, so it is never handed to printf.
std::string element_target(const std::string &format, const std::string &text)
{
    std::string t = format;
    const size_t at = t.find("%s");
    if (at != std::string::npos)
        t.replace(at, 2, text);
    if (t.size() > kBufferChars)
        t.resize(kBufferChars);
    return t;
}

void start_element(void *data, const XML_Char *name, const XML_Char **attrs)
{
    Layout &l = *(Layout *)data;
    flush(l);
    l.white = false;
    const std::string tag = lowered(name);
    if (tag == "b") {
        ++l.bold;
    } else if (tag == "i") {
        ++l.italic;
    } else if (tag == "u") {
        ++l.underline;
    } else if (tag == "a") {
        ++l.openA;
        l.linkText.clear();
        l.title.clear();
        // An "a" without "href" has no target of its own: it must not
        // repeat the action of the link before it.
        l.target.clear();
        for (int i = 0; attrs[i]; i += 2) {
            if (same_name(attrs[i], "href")) {
                l.target.clear();
                append_capped(l.target, attrs[i + 1]);
            } else if (!strcmp(attrs[i], "title")) {
                l.title.clear();
                append_capped(l.title, attrs[i + 1]);
            }
        }
    } else if (tag == "font") {
        FontTag f;
        for (int i = 0; attrs[i]; i += 2) {
            if (!strcmp(attrs[i], "face"))
                f.face = attrs[i + 1];
            else if (!strcmp(attrs[i], "size"))
                f.size = (int)strtol(attrs[i + 1], nullptr, 10);
            else if (!strcmp(attrs[i], "color"))
                f.colour = markup_parse_colour(attrs[i + 1]);
        }
        l.fonts.push_back(f);
    } else if (tag == "link") {
        ++l.openLink;
        l.target = "link ";
        for (int i = 0; attrs[i]; i += 2)
            append_capped(l.target,
                          std::string(attrs[i]) + " " + quoted_if_spaced(attrs[i + 1]) + " ");
        l.linkText.clear();
        l.title.clear();
    } else if (auto found = l.elements->find(tag); found != l.elements->end()) {
        l.linkText.clear();
        l.title.clear();
        l.element = &found->second;
        l.bold += l.element->bold;
        l.italic += l.element->italic;
        l.underline += l.element->underline;
    }
}

void end_element(void *data, const XML_Char *name)
{
    Layout &l = *(Layout *)data;
    flush(l);
    l.white = false;
    const std::string tag = lowered(name);
    if (tag == "b") {
        --l.bold;
    } else if (tag == "i") {
        --l.italic;
    } else if (tag == "u") {
        --l.underline;
    } else if (tag == "a") {
        if (l.openA > 0) {
            --l.openA;
            l.sink->appendLink(l.linkText, l.target, l.title, current_font(l, true),
                               current_colour(l, true));
        }
    } else if (tag == "br") {
        l.sink->appendText("\r", current_font(l, false), current_colour(l, false));
    } else if (tag == "font") {
        if (l.fonts.size() > 1)
            l.fonts.pop_back();
    } else if (tag == "link") {
        if (l.openLink > 0) {
            --l.openLink;
            l.sink->appendLink(l.linkText, l.target, "", current_font(l, true),
                               current_colour(l, true));
        }
    } else if (l.element && tag == l.element->tag) {
        const MarkupElement &e = *l.element;
        if (e.link) {
            l.sink->appendLink(l.linkText, element_target(e.format, l.linkText), "",
                               current_font(l, false), current_colour(l, false));
        } else {
            std::string text = l.linkText;
            text.erase(text.find_last_not_of(' ') + 1);
            l.sink->appendText(text, current_font(l, false), current_colour(l, false));
        }
        l.bold -= e.bold;
        l.italic -= e.italic;
        l.underline -= e.underline;
        l.element = nullptr;
    }
}

// Each run of whitespace between two tags becomes one space.
void character_data(void *data, const XML_Char *s, int len)
{
    Layout &l = *(Layout *)data;
    std::string text;
    bool &white = l.white;
    for (int i = 0; i < len; ++i) {
        const unsigned char c = (unsigned char)s[i];
        if (std::isspace(c)) {
            if (!white)
                text += ' ';
            white = true;
        } else {
            text += (char)c;
            white = false;
        }
    }
    append_capped(l.openA > 0 || l.openLink > 0 || l.element ? l.linkText : l.pending, text);
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

}  // namespace

MarkupColour markup_parse_colour(const char *text)
{
    if (*text == '#')
        ++text;
    if (strlen(text) != 6)
        return {0, 0, 0, 1};
    auto pair = [&](int i) { return (hex_digit(text[i]) * 16 + hex_digit(text[i + 1])) / 255.0; };
    return {pair(0), pair(2), pair(4), 1};
}

bool markup_layout_text(const char *text, const MarkupStyle &style,
                        const MarkupElementTable &elements, MarkupSink &sink, long *line,
                        std::string *message)
{
    Layout l;
    l.style = &style;
    l.elements = &elements;
    l.sink = &sink;
    l.fonts.push_back({style.face, style.size, style.text});
    sink.clear();

    const std::string wrapped = std::string("<foo>") + text + "</foo>";
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        *line = 0;
        *message = "out of memory";
        return false;
    }
    XML_SetUserData(parser, &l);
    XML_SetElementHandler(parser, start_element, end_element);
    XML_SetCharacterDataHandler(parser, character_data);
    const bool ok =
        XML_Parse(parser, wrapped.data(), (int)std::min<size_t>(wrapped.size(), INT32_MAX), 1) !=
        XML_STATUS_ERROR;
    if (!ok) {
        *line = (long)XML_GetCurrentLineNumber(parser);
        *message = XML_ErrorString(XML_GetErrorCode(parser));
    }
    XML_ParserFree(parser);
    return ok;
}
