// Reading one JSON string: its escapes decoded into UTF-8. Readers differ
// only in what a lone surrogate escape means to them: a page's message with
// one is refused whole, while a stored file keeps the rest of its text.
// Plain functions, any thread.

#pragma once

#include <cstddef>
#include <string>

// What a \u escape of half a surrogate pair that is not part of a pair
// does: the string is malformed, or the half reads as U+FFFD.
enum class JsonLoneSurrogate { reject, replace };

// Appends the string at text[at] (its opening quote) to `out`, decoded, and
// leaves `at` after its closing quote. False for a malformed string (no
// quote, a raw control byte, an unknown escape, no end), `at` then
// somewhere inside it.
bool json_read_string(const char *text, size_t size, size_t &at, std::string &out,
                      JsonLoneSurrogate lone);
