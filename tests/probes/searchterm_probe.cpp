// The search language's probes: what a typed search parses, prints and
// builds as SQL, so that the tests can hold it against the worked texts.

#include "tests/probes/probes.h"

#include "core/filedb/searchterm.h"

#include <cstdio>

KIV_EXPORT long searchterm_whereprobe(const char *search, char *text, long size)
{
    search_list tokens = searchterm_parse(search);
    search_elements elements;
    searchterm_print(tokens, &elements);
    search_condition condition;
    long err = searchterm_where(tokens, &condition, false);
    snprintf(text, (size_t)size, "%s|%s", condition.where.c_str(), condition.order.c_str());
    return err;
}

KIV_EXPORT long searchterm_printprobe(const char *search, char *text, long size)
{
    search_list tokens = searchterm_parse(search);
    search_elements elements;
    snprintf(text, (size_t)size, "%s", searchterm_print(tokens, &elements).c_str());
    return tokens.empty() ? -1 : 0;
}

KIV_EXPORT const char *searchterm_filterprobe(void) { return searchterm_examplesfilter().c_str(); }
