// Toolkit XML trees from expat's events. The text is checked first
// (well-formedness, nesting and entity chains: xmldepth_check), then read a
// second time into the tree. The toolkit appends a child by walking its
// parent's list, so each element gathers its children in front (one step
// each) and puts them back in order once when it closes.

#include "jpatcherlib/graphics/jxml.h"

#include <juce_core/juce_core.h>

#include <expat.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

struct Build {
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement *> open;
    std::string pending;  // character data since the last tag
};

bool is_blank(const std::string &s)
{
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

void flush_text(Build *b)
{
    if (!b->open.empty() && !is_blank(b->pending))
        b->open.back()->prependChildElement(juce::XmlElement::createTextElement(
            juce::String::fromUTF8(b->pending.data(), (int)b->pending.size())));
    b->pending.clear();
}

// Children were gathered last first: taking each from the front and putting
// it in front again restores their order.
void restore_order(juce::XmlElement *e)
{
    std::vector<juce::XmlElement *> children;
    while (juce::XmlElement *child = e->getFirstChildElement()) {
        e->removeChildElement(child, false);
        children.push_back(child);
    }
    for (juce::XmlElement *child : children)
        e->prependChildElement(child);
}

void XMLCALL on_start(void *user, const XML_Char *tag, const XML_Char **atts)
{
    auto *b = (Build *)user;
    flush_text(b);
    auto *e = new juce::XmlElement(juce::String::fromUTF8(tag));
    for (const XML_Char **a = atts; a && a[0] && a[1]; a += 2)
        e->setAttribute(juce::Identifier(juce::String::fromUTF8(a[0])),
                        juce::String::fromUTF8(a[1]));
    if (b->open.empty())
        b->root.reset(e);
    else
        b->open.back()->prependChildElement(e);
    b->open.push_back(e);
}

void XMLCALL on_end(void *user, const XML_Char *)
{
    auto *b = (Build *)user;
    flush_text(b);
    if (b->open.empty())
        return;
    restore_order(b->open.back());
    b->open.pop_back();
}

void XMLCALL on_chars(void *user, const XML_Char *s, int len)
{
    if (len > 0)
        ((Build *)user)->pending.append(s, (size_t)len);
}

}  // namespace

namespace jg {

std::unique_ptr<juce::XmlElement> xml_parse(const juce::String &text, xmldepth_result *why)
{
    const char *utf8 = text.toRawUTF8();
    const size_t length = text.getNumBytesAsUTF8();
    const xmldepth_result checked = xmldepth_check(utf8, length);
    if (why)
        *why = checked;
    if (checked != XMLDEPTH_OK)
        return nullptr;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
        return nullptr;
    Build b;
    XML_SetUserData(parser, &b);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_chars);
    bool ok = true;
    size_t done = 0;
    do {
        const size_t part = std::min(length - done, (size_t)(INT_MAX / 2));
        const bool final = done + part >= length;
        ok = XML_Parse(parser, utf8 + done, (int)part, final) == XML_STATUS_OK;
        done += part;
    } while (ok && done < length);
    XML_ParserFree(parser);
    if (!ok || !b.open.empty()) {
        if (why)
            *why = XMLDEPTH_MALFORMED;
        return nullptr;
    }
    return std::move(b.root);
}

}  // namespace jg
