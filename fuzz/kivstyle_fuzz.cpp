// Outside bytes as a ".kivstyle" file: the reader must never crash, hang or
// leak; a style it takes, written and read back, comes out the same again, and
// reading any of its keys through the style (its parents included) ends.

#include "support/prefs_home.h"

#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/jsonfile.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/style.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string g_file;
short g_folder = 0;

t_style *rewritten(t_style *s)
{
    if (!s)
        return nullptr;
    t_dictionary *out = dictionary_new();
    style_todictionary(s, out);
    t_style *again = style_fromdictionary(out);
    object_free(out);
    return again;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = kiv_fuzz::start_in_fresh_home("input.kivstyle");
    style_initclass();
    std::string folder = g_file.substr(0, g_file.rfind('/'));
    path_fromnativefolder(folder.c_str(), &g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!kiv_fuzz::write_input(g_file, data, size))
        return 0;
    t_dictionary *d = nullptr;
    if (dictionary_read("input.kivstyle", g_folder, &d) != 0 || !d)
        return 0;
    t_style *s = style_fromdictionary(d);
    object_free(d);
    if (!s)
        return 0;
    // Stored, so its parents are looked up by name: a file naming itself
    // as its parent makes a cycle the read must end.
    style_store(nullptr, s);
    for (const char *key : {"color", "bgfillcolor", "fontname", "fontsize"}) {
        long n = 0;
        atom *v = nullptr;
        object_attr_getvalueof(s, gensym(key), &n, &v);
        if (v)
            sysmem_freeptr(v);
    }
    // Keys that are no style attribute are not written: the written form,
    // read and written again, is the same style.
    t_style *once = rewritten(s);
    t_style *twice = rewritten(once);
    if (!once || !twice || !style_equal(once, twice))
        abort();
    object_free(once);
    object_free(twice);
    return 0;
}
