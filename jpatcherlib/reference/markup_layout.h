// The markup text box's layout (markup_layout.cpp): the box's tag language,
// close to a small subset of HTML, parsed with expat into runs of plain text
// and links handed to a sink. The box's component is one sink; the tests'
// recording sink is another. One layout pass at a time per sink; main thread.
#pragma once

#include <map>
#include <string>

struct MarkupColour {
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool isZero() const { return !red && !green && !blue && !alpha; }
};

struct MarkupFont {
    std::string face;  // the empty text: the initial face
    int size = 0;      // character height
    bool bold = false, italic = false, underline = false;
};

// An element kind an owner defined ("define_element"): its text shown in
// its own style, or made into a link whose target is format with the text
// in place of "%s".
struct MarkupElement {
    std::string tag, format;
    bool link = false, bold = false, underline = false, italic = false;
    MarkupColour colour;
    bool hasColour = false;
};

using MarkupElementTable = std::map<std::string, MarkupElement>;

// What a layout pass starts from: the box's font, colours and link style.
struct MarkupStyle {
    std::string face;
    int size = 12;
    MarkupColour text{0, 0, 0, 1};
    MarkupColour link{0, 0, 1, 1};
    bool linkBold = false, linkUnderline = true;
};

class MarkupSink
{
public:
    virtual ~MarkupSink() = default;
    // How the runs are placed and behind what; a sink that only records
    // runs ignores them. Justification 0 left, 1 centred, 2 right.
    virtual void setJustification(long) {}
    virtual void setBackground(const MarkupColour &) {}
    virtual void scrollToTop() {}
    virtual void clear() = 0;
    virtual void appendText(const std::string &text, const MarkupFont &font,
                            const MarkupColour &colour) = 0;
    virtual void appendLink(const std::string &text, const std::string &target,
                            const std::string &tooltip, const MarkupFont &font,
                            const MarkupColour &colour) = 0;
};

// Clears the sink and lays text out into it. Answers true when the whole
// text parsed; otherwise the runs before the fault stay in the sink and
// line and message tell where and what it was.
bool markup_layout_text(const char *text, const MarkupStyle &style,
                        const MarkupElementTable &elements, MarkupSink &sink, long *line,
                        std::string *message);

// "#rrggbb" or "rrggbb" as an opaque colour; any other length is opaque black.
MarkupColour markup_parse_colour(const char *text);
