// Percent escapes of web addresses, shared by the address messages, the
// search address and the view wrapper. Plain functions, any thread.
#pragma once

#include <string>

// The value of one hexadecimal digit, or -1.
int weburl_hexvalue(char c);
// The bytes with every one that is not a letter, a digit, '-', '_', '.',
// '~' or one of `keep` written as %XX (upper-case digits).
std::string weburl_escape(const std::string &text, const char *keep);
// %XX replaced by its byte, except the bytes listed in `keep`, whose escapes
// stay; '+' is left alone. A '%' without two hex digits stays as it is.
std::string weburl_unescape(const std::string &text, const char *keep = "");
