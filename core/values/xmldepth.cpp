// The nesting bound of XML handed to recursive readers: expat reads the text
// once, counting open elements in its start and end handlers, and stops at
// the first element past the limit. expat itself expands an entity that
// names another one call deeper each time, so a chain of them runs its
// stack out: a chain needs as many entities that name others, and the
// parser stops at the first past kLinkingEntitiesMax, before any is
// expanded. Any thread: each check has its own parser.

#include "core/values/xmldepth.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

// Real documents declare a few entities, which rarely name one another.
constexpr long kLinkingEntitiesMax = 64;

struct Depth {
    XML_Parser parser;
    long limit;
    long open = 0;
    long linking_entities = 0;
    bool too_deep = false;
};

void stop_too_deep(Depth *d)
{
    d->too_deep = true;
    XML_StopParser(d->parser, XML_FALSE);
}

void XMLCALL on_start(void *user, const XML_Char *, const XML_Char **)
{
    auto *d = (Depth *)user;
    if (++d->open > d->limit)
        stop_too_deep(d);
}

void XMLCALL on_end(void *user, const XML_Char *) { --((Depth *)user)->open; }

// A replacement text that holds a reference (character references are
// already replaced, so any '&' or '%' counts) may name another entity.
void XMLCALL on_entity(void *user, const XML_Char *, int, const XML_Char *value, int length,
                       const XML_Char *, const XML_Char *, const XML_Char *, const XML_Char *)
{
    auto *d = (Depth *)user;
    if (!value || length <= 0)
        return;
    const std::string_view text(value, (size_t)length);
    if (text.find_first_of("&%") != std::string_view::npos &&
        ++d->linking_entities > kLinkingEntitiesMax)
        stop_too_deep(d);
}

}  // namespace

xmldepth_result xmldepth_check(const char *text, size_t length, long limit, const char *encoding)
{
    if (!text)
        return XMLDEPTH_MALFORMED;
    XML_Parser parser = XML_ParserCreate(encoding);
    if (!parser)
        return XMLDEPTH_MALFORMED;
    Depth d{parser, limit};
    XML_SetUserData(parser, &d);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetEntityDeclHandler(parser, on_entity);
    // expat takes an int length: a longer text goes in parts.
    bool ok = true;
    size_t done = 0;
    do {
        const size_t part = std::min(length - done, (size_t)(INT_MAX / 2));
        const bool final = done + part >= length;
        ok = XML_Parse(parser, text + done, (int)part, final) == XML_STATUS_OK;
        done += part;
    } while (ok && done < length);
    XML_ParserFree(parser);
    if (d.too_deep)
        return XMLDEPTH_TOO_DEEP;
    return ok ? XMLDEPTH_OK : XMLDEPTH_MALFORMED;
}
