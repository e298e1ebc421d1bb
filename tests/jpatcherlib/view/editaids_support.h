// Reading what a view in a real window shows of its editing aids
// (patcherview_editaids_probe): the probe's line for a question, and one
// value of it.

#pragma once

#include "kiv/patcherview.h"
#include "probes/probes.h"

#include <string>

namespace kivtest {

inline std::string probe(object *view, const char *what)
{
    char out[1024] = "";
    return patcherview_editaids_probe(view, what, out, sizeof out) >= 0 ? out : "failed";
}

// The value of "key=" in a probe line, up to the next space; the editor's
// "text", which may hold spaces, goes up to the " hl=" after it.
inline std::string field(const std::string &line, const std::string &key)
{
    const size_t at = line.find(key + "=");
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size() + 1;
    size_t to = key == "text" ? line.find(" hl=", from) : std::string::npos;
    if (to == std::string::npos)
        to = line.find_first_of(" \n", from);
    return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

}  // namespace kivtest
