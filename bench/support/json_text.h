// JSON text read into a dictionary the way a document load reads it, for the
// benchmarks that start from a document's text.
#pragma once

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/object.h"

#include <string>

// The dictionary the text holds (the caller frees it), or null.
inline t_dictionary *bench_parse_json(const std::string &text)
{
    t_jsonreader *r = jsonreader_new();
    atom a{};
    jsonreader_parse_len(r, text.data(), (long)text.size(), &a);
    object_free(r);
    return (t_dictionary *)a.value.obj;
}
