// The swatches file (see swatches.h): the table itself lives with the colour
// selector (ColourSwatches); this module moves it to and from dictionaries
// and files. A file is parsed whole into a scratch copy first, so a damaged
// one changes nothing.

#include "kiv/swatches.h"

#include "jpatcherlib/look/JColourSelector.h"

#include "core/internal/files.h"
#include "kiv/atomarray.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jpatcher.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

namespace {

// Writing uses this name only; the older one below is just read, as a fallback in swatches_init.
const char *const kFileName = "swatches.kivswatches";
const char *const kOldFileName = "swatches.kivpref";

// Checks exactly n atoms, so the caller must first know there are that many. Integers count too: a
// colour stored as 1 0 0 1 is accepted.
bool numbers(long n, const atom *v)
{
    for (long i = 0; i < n; ++i)
        if (atom_gettype(v + i) != ATOM_LONG && atom_gettype(v + i) != ATOM_FLOAT)
            return false;
    return true;
}

bool preferences_folder(short *path) { return preferences_path("", 1, path) == 0; }

}  // namespace

// Fails only when there is no "swatches" array to read. Unusable entries are skipped and their
// slots keep the present colour: if the second of three entries has just three numbers, slots 0
// and 2 change while slot 1 and those from 3 on stay. The changed flag isn't set, as loading is
// not an edit to be saved.
KIV_EXPORT long swatches_fromdictionary(t_dictionary *d)
{
    if (!d || !dictionary_entryisatomarray(d, _sym_swatches))
        return KIV_ERR_GENERIC;
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, _sym_swatches, &n, &v) != 0)
        return KIV_ERR_GENERIC;
    auto table = ColourSwatches::table();
    // Entries beyond the table's size are ignored.
    for (long i = 0; i < n && i < ColourSwatches::count; ++i) {
        if (atom_gettype(v + i) != ATOM_OBJ)
            continue;
        auto *entry = (t_dictionary *)atom_getobj(v + i);
        if (!entry || !object_classname_compare(entry, _sym_dictionary))
            continue;
        long cn = 0;
        atom *cv = nullptr;
        if (dictionary_getatoms(entry, _sym_color, &cn, &cv) != 0 || cn < 4 || !numbers(4, cv))
            continue;
        table[(size_t)i] = {atom_getfloat(cv), atom_getfloat(cv + 1), atom_getfloat(cv + 2),
                            atom_getfloat(cv + 3)};
    }
    ColourSwatches::table() = table;
    return 0;
}

KIV_EXPORT t_dictionary *swatches_todictionary(void)
{
    t_dictionary *d = dictionary_new();
    t_atomarray *list = atomarray_new(0, nullptr);
    if (!d || !list) {
        object_free(d);
        object_free(list);
        return nullptr;
    }
    // The list owns its entries and, once appended, the dictionary owns the list, so freeing the
    // returned dictionary frees the whole tree. The caller has to do that.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    for (const auto &c : ColourSwatches::table()) {
        t_dictionary *entry = dictionary_new();
        atom rgba[4];
        atom_setfloat(rgba, c.r);
        atom_setfloat(rgba + 1, c.g);
        atom_setfloat(rgba + 2, c.b);
        atom_setfloat(rgba + 3, c.a);
        dictionary_appendatoms(entry, _sym_color, 4, rgba);
        atom a;
        atom_setobj(&a, entry);
        atomarray_appendatom(list, &a);
    }
    dictionary_appendatomarray(d, _sym_swatches, (object *)list);
    return d;
}

KIV_EXPORT long swatches_read(const char *name, short path)
{
    if (!name)
        return KIV_ERR_INVALID_PTR;
    t_dictionary *d = nullptr;
    char why[JSONREADER_ERRORSTRING_SIZE] = "";
    const auto status = jsonfile_load(name, path, &d, why);
    if (status == jsonfile_status::missing)
        return KIV_ERR_GENERIC;  // no file yet: the defaults stand, nothing to say
    // Valid JSON without a "swatches" array ends in the same error as a damaged file.
    long err = status == jsonfile_status::ok ? swatches_fromdictionary(d) : (long)KIV_ERR_GENERIC;
    if (err)
        error("swatches: %s is not a swatches file; the swatches are unchanged", name);
    object_free(d);
    return err;
}

KIV_EXPORT long swatches_write(const char *name, short path)
{
    t_dictionary *d = swatches_todictionary();
    if (!d)
        return KIV_ERR_GENERIC;
    const long err = dictionary_write(d, name, path);
    object_free(d);
    return err;
}

KIV_EXPORT void swatches_init(void)
{
    short path = 0;
    if (!preferences_folder(&path))
        return;
    // The old name is tried when the new file is missing, and also when it can't be used.
    if (swatches_read(kFileName, path) != 0)
        swatches_read(kOldFileName, path);
}

KIV_EXPORT long swatches_getcolor(long i, double *rgba)
{
    // Valid indexes run from 0 to count - 1, and rgba must have room for four doubles. On -1
    // nothing is written to it.
    if (i < 0 || i >= ColourSwatches::count || !rgba)
        return -1;
    const auto &c = ColourSwatches::table()[(size_t)i];
    rgba[0] = c.r;
    rgba[1] = c.g;
    rgba[2] = c.b;
    rgba[3] = c.a;
    return 0;
}

KIV_EXPORT long swatches_setcolor(long i, const double *rgba)
{
    if (i < 0 || i >= ColourSwatches::count || !rgba)
        return -1;
    ColourSwatches::table()[(size_t)i] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    // Marks the table for saving by swatches_shutdown; without this the edit would be lost at
    // quit.
    ColourSwatches::changed = true;
    return 0;
}

KIV_EXPORT void swatches_shutdown(void)
{
    short path = 0;
    // An unedited table is not written. The flag is cleared only after a successful write, so a
    // later call can try again if this one fails.
    if (ColourSwatches::changed && preferences_folder(&path) &&
        swatches_write(kFileName, path) == 0)
        ColourSwatches::changed = false;
}
