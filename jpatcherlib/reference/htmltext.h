// Text made safe to stand in an HTML page, between tags or in a quoted
// attribute: the program's own generated pages (the reference pages and
// Kiv Runtime's documentation results) write every outside text through it.
// Any thread.
#pragma once

#include <string>

inline std::string html_escaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
