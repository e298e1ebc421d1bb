// Kernel-internal text conversions of the charset module. The exported layer
// is include/kiv/charset.h.

#pragma once

#include <string>

// Zero-terminated UTF-8 text composed (NFC) into out, with every ill-formed
// sequence read as U+FFFD; false, and out unchanged, when ICU refuses it.
bool charset_compose_utf8(const char *text, std::string &out);

// Zero-terminated UTF-8 text into out with every ill-formed sequence replaced
// by U+FFFD and nothing else changed; false, and out unchanged, when ICU
// refuses it.
bool charset_replace_illformed_utf8(const char *text, std::string &out);
