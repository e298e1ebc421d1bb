// The element stream of a patcher document's text: the loader parses the
// patcher's own keys from a skeleton (the text with its "boxes" and "lines"
// arrays emptied) and each box and cord from its own span of the text, just
// before it is built, so the parsed document never stands whole beside the
// patcher being made. Plain functions, no state; any thread.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct docstream {
    // Two spans are kept for every box (its own and its cord's) while the
    // patcher is built, so they take 32-bit places: a text the loader takes
    // is far shorter than 4 GiB.
    struct span {
        uint32_t offset, length;
    };
    std::string skeleton;
    std::vector<span> boxes, lines;  // the elements of each array, in text order
};

// Splits text when it is strict JSON (nested at most 200 deep) whose
// top-level object holds one "patcher" object with at most one "boxes" and
// one "lines" array, every element of them an object; false for anything
// else (a text of 4 GiB or more among them), which the caller parses whole.
bool docstream_split(const char *text, size_t length, docstream *out);
