// The nesting bound of XML handed to recursive readers: markup that only
// looks like elements (in comments, CDATA, processing instructions, quoted
// attribute values) never counts, siblings and closed elements do not add
// up, elements an entity holds do, and reading stops at the first element
// past the bound whether or not the rest is well formed; entities naming
// others are bounded too.

#include "core/values/xmldepth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string nested(long levels)
{
    std::string text;
    for (long i = 0; i < levels; ++i)
        text += "<g>";
    for (long i = 0; i < levels; ++i)
        text += "</g>";
    return text;
}

TEST(XmlDepth, CountsElementNestingOnly)
{
    struct Case {
        const char *text;
        long limit;
        xmldepth_result expected;
    } cases[] = {
        {"<a><b><c/></b></a>", 3, XMLDEPTH_OK},
        {"<a><b><c><d/></c></b></a>", 3, XMLDEPTH_TOO_DEEP},
        {"<a><b/><b/><b></b><b><c/></b></a>", 3, XMLDEPTH_OK},
        {"<a><b/><b/><b></b><b><c/></b></a>", 2, XMLDEPTH_TOO_DEEP},
        {"<a><!-- <b><c><d> --><b/></a>", 2, XMLDEPTH_OK},
        {"<a><![CDATA[<b><c><d>]]></a>", 1, XMLDEPTH_OK},
        {"<a t=\"x>y\" u='--&gt;'><b v='/>'/></a>", 2, XMLDEPTH_OK},
        {"<?xml version=\"1.0\"?><?pi <b><c>?><a><?pi <d>?></a>", 1, XMLDEPTH_OK},
        {"<!DOCTYPE a [<!ENTITY e \"<b><c/></b>\">]><a>&e;</a>", 3, XMLDEPTH_OK},
        {"<!DOCTYPE a [<!ENTITY e \"<b><c/></b>\">]><a>&e;</a>", 2, XMLDEPTH_TOO_DEEP},
        // Deeper than the bound is refused before the damage further on.
        {"<a><b><c><d>", 3, XMLDEPTH_TOO_DEEP},
        {"<a><b><c>", 3, XMLDEPTH_MALFORMED},
        {"<a><b></a>", 3, XMLDEPTH_MALFORMED},
        {"<a/><a/>", 3, XMLDEPTH_MALFORMED},
        {"", 3, XMLDEPTH_MALFORMED},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xmldepth_check(c.text, strlen(c.text), c.limit), c.expected)
            << c.text << " within " << c.limit;
    EXPECT_EQ(xmldepth_check(nullptr, 0), XMLDEPTH_MALFORMED);
}

TEST(XmlDepth, TheProgramsBoundTakesItsDepthAndRefusesOneMore)
{
    for (long levels : {kXmlDepthLimit, kXmlDepthLimit + 1, 20000L}) {
        const std::string text = nested(levels);
        EXPECT_EQ(xmldepth_check(text.data(), text.size()),
                  levels <= kXmlDepthLimit ? XMLDEPTH_OK : XMLDEPTH_TOO_DEEP)
            << levels;
    }
    // expat expands an entity naming another one call deeper each: past 64
    // of them the text is refused before any is expanded.
    auto chain = [](int links) {
        std::string text = "<!DOCTYPE a [";
        for (int i = 0; i < links; ++i)
            text += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i + 1) + ";\">";
        return text + "<!ENTITY e" + std::to_string(links) + " \"x\">]><a>&e0;</a>";
    };
    for (int links : {64, 65, 100000}) {
        const std::string text = chain(links);
        EXPECT_EQ(xmldepth_check(text.data(), text.size(), kXmlDepthLimit, nullptr),
                  links <= 64 ? XMLDEPTH_OK : XMLDEPTH_TOO_DEEP)
            << links;
    }
    // The length is the text's: bytes after it are not read.
    const std::string text = nested(2) + "<";
    EXPECT_EQ(xmldepth_check(text.data(), text.size() - 1), XMLDEPTH_OK);
}

}  // namespace
