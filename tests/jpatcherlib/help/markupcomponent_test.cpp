// What a markup box's component shows of its layout: a line break ends the
// line wherever it stands, so the text grows by a line.

#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Shown {
    std::string text;
    double height = 0;
};

Shown shown(const char *markup)
{
    Shown s;
    char text[256] = "";
    EXPECT_EQ(markup_shownprobe(markup, text, sizeof text, &s.height), 0) << markup;
    s.text = text;
    return s;
}

TEST(MarkupComponent, ALineBreakEndsTheLine)
{
    const Shown flat = shown("one two");
    struct Case {
        const char *markup, *text;
    } cases[] = {
        {"one<br/>two", "one\ntwo"},
        {"one <br />two", "one \ntwo"},
        {"<b>one</b><br/><i>two</i>", "one\ntwo"},
    };
    for (const Case &c : cases) {
        const Shown s = shown(c.markup);
        EXPECT_EQ(s.text, c.text) << c.markup;
        EXPECT_GT(s.height, flat.height) << c.markup;
    }
}

}  // namespace
