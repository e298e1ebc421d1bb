// The dict syntax on arbitrary text: the JSON it becomes either parses into a
// dictionary or the text had no key; a dictionary that comes out turns into
// atoms without fault. Nothing crashes, hangs, leaks or reads outside the
// input, whatever the quotes, braces and backslashes.

#include "support/kernel.h"
#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// True when a ":" outside quotes and braces follows the first token: the
// text names at least one key.
static bool has_key(const std::string &text)
{
    bool quoted = false, first_done = false, in_token = false;
    int level = 0;
    for (char c : text) {
        if (quoted) {
            if (c == '"') {
                quoted = false;
                first_done = true;
            }
            continue;
        }
        bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (c == '"') {
            if (in_token)
                first_done = true;
            in_token = false;
            quoted = true;
        } else if (c == ':' || c == '{' || c == '}') {
            if (first_done || in_token) {
                if (c == '{')
                    level++;
                else if (c == '}')
                    level--;
                else if (level == 0)
                    return true;
            }
            first_done = true;
            in_token = false;
        } else if (space) {
            if (in_token)
                first_done = true;
            in_token = false;
        } else {
            in_token = true;
        }
    }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    if (size > 65536)
        return 0;
    std::string text((const char *)data, size);
    text = text.c_str();  // the syntax reads zero-terminated text
    t_dictionary *d = nullptr;
    char error[JSONREADER_ERRORSTRING_SIZE];
    dictobj_dictionaryfromstring(&d, text.c_str(), 0, error);
    if (!d && has_key(text)) {
        long length = 0;
        char *json = nullptr;
        dictobj_jsonfromstring(&length, &json, text.c_str());
        fprintf(stderr, "text with a key gives no dictionary:\n%s\n%s\n%s\n", text.c_str(),
                json ? json : "", error);
        abort();
    }
    if (d) {
        long count = 0;
        atom *atoms = nullptr;
        dictobj_dictionarytoatoms(d, &count, &atoms);
        sysmem_freeptr(atoms);
        object_free(d);
    }
    return 0;
}
