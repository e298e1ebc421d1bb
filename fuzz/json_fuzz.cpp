// The JSON reader on arbitrary bytes: every input either parses into a value
// whose written text reads back and writes again unchanged, or fails with an
// error text; nothing crashes, leaks or reads outside the input. A control
// byte in front, which the reader skips, turns it from its descent through
// plain text to its table: both ways give the same answer.

#include "support/kernel.h"
#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string written(const atom &a)
{
    t_jsonwriter *w = jsonwriter_new();
    if (atomisdictionary(&a))
        jsonwriter_writedictionary(w, (t_dictionary *)a.value.obj);
    else
        jsonwriter_writeatomarray(w, (t_atomarray *)a.value.obj);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text(*h);
    object_free(w);
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    // The reader is given exactly the input's bytes, unterminated.
    char *copy = (char *)malloc(size ? size : 1);
    memcpy(copy, data, size);
    t_jsonreader *r = jsonreader_new();
    atom value{};
    long result = jsonreader_parse_len(r, copy, (long)size, &value);
    char error[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, result == 0 ? nullptr : copy, error);
    object_free(r);
    char *skipped = (char *)malloc(size + 1);
    skipped[0] = 1;
    memcpy(skipped + 1, data, size);
    t_jsonreader *tabled = jsonreader_new();
    atom other{};
    long other_result = jsonreader_parse_len(tabled, skipped, (long)size + 1, &other);
    object_free(tabled);
    free(skipped);
    if ((result == 0) != (other_result == 0)) {
        fprintf(stderr, "the two ways of reading disagree: %ld and %ld\n", result, other_result);
        abort();
    }
    if (result == 0 && value.type == ATOM_OBJ && other.type == ATOM_OBJ &&
        written(value) != written(other)) {
        fprintf(stderr, "the two ways of reading read different values\n");
        abort();
    }
    if (other_result == 0 && other.type == ATOM_OBJ && other.value.obj)
        object_free(other.value.obj);
    free(copy);
    if (result == 0 && value.type == ATOM_OBJ && value.value.obj) {
        // What the writer writes reads back, and from then on the text is a
        // fixed point (the first write may replace an out-of-range float).
        std::string text = written(value);
        object_free(value.value.obj);
        for (int round = 0; round < 2; round++) {
            t_jsonreader *again = jsonreader_new();
            atom back{};
            if (jsonreader_parse(again, text.c_str(), &back) != 0 || back.type != ATOM_OBJ) {
                fprintf(stderr, "written text does not read back:\n%s\n", text.c_str());
                abort();
            }
            object_free(again);
            std::string next = written(back);
            object_free(back.value.obj);
            if (round == 1 && next != text) {
                fprintf(stderr, "text changes on a round trip:\n%s\n%s\n", text.c_str(),
                        next.c_str());
                abort();
            }
            text = next;
        }
    }
    return 0;
}
