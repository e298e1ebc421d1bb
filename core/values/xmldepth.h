// The nesting bound of XML that reaches a reader which recurses once per
// level (the toolkit's XML parser, its SVG drawable builder, our passes over
// their trees): one well-formedness and depth check, made with expat, which
// keeps its open elements on the heap, so any depth is measured safely. Used
// by the SVG readers and every other place toolkit XML parsing meets a file;
// any thread.

#pragma once

#include <cstddef>

// Real drawings and settings files nest a few tens of levels. At this depth
// the toolkit's parser, drawable builder, painter and destructors, with the
// address sanitiser's larger frames, stay well inside the 8 MB stack of the
// main thread and of the threads the program starts.
constexpr long kXmlDepthLimit = 256;

enum xmldepth_result {
    XMLDEPTH_OK,         // well formed, at most the limit deep
    XMLDEPTH_MALFORMED,  // not well-formed XML
    XMLDEPTH_TOO_DEEP,   // well formed so far, but deeper than the limit
};

// Checks `length` bytes of XML text, read in `encoding` (null: as the text
// declares; the toolkit hands its readers UTF-8): elements, counted as expat reports them
// (those an entity holds included), may nest at most `limit` deep, and at
// most 64 entities may name others (a longer chain of them is too deep for
// expat itself). Reading stops at the first element or entity past these.
xmldepth_result xmldepth_check(const char *text, size_t length, long limit = kXmlDepthLimit,
                               const char *encoding = "UTF-8");
