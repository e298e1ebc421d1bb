// The class name table (class name -> file and help file; file -> the classes
// it defines) and the object-browser category index. Filled by the "kiv"
// receiver's "objectfile" and "oblist" messages, read by the class registry,
// the legacy installation layer and the object list. Main thread only, no
// locks; entries and categories are never removed.

#include "core/objects/nametab.h"

#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/legacy.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>

// Answers which file defines a class, which classes a file defines and which browser categories a
// class is listed under. nametab_add puts one shared entry into both name tables; lookups by file
// first cut a known suffix off the name, so that "filter.pat" and "filter" lead to the same list.
// The category index is a separate sorted list of categories, each with its own sorted list of
// class names, filled by finder_symaddclass. Its queries hand out newly allocated blocks of
// symbols, not the lists themselves.
const uint32_t nametab_external_types[] = {nametab_fourcc("iLaX")};
const long nametab_external_type_count = 1;

namespace {

// Types whose suffixes the table strips from file names; the object-name
// lookups also strip the 64-bit external type.
const uint32_t kOblistTypes[] = {nametab_fourcc("????"), nametab_fourcc("iLaF"),
                                 nametab_fourcc("kivb"), nametab_fourcc("TEXT"),
                                 nametab_fourcc("iLaX"), nametab_fourcc("kv64")};
// The counts select how much of the front of kOblistTypes is used: five leaves out the last type,
// six takes it in. The order of that array therefore matters. A type without a row in
// kSuffixFormats strips nothing.
constexpr long kOblistTypeCount = 5;
constexpr long kObjectnameTypeCount = 6;

// The built-in extensions of the file formats, by type; the file-format
// registry replaces this.
struct suffix_format {
    const char *extension;
    uint32_t type;
};
// An extension appears once for each type that uses it, so ".pat" is stripped when either of its
// two types is asked for.
const suffix_format kSuffixFormats[] = {
    {".txt", nametab_fourcc("TEXT")},  {".kvo", nametab_fourcc("iLaX")},
    {".pat", nametab_fourcc("kivb")},  {".kvb", nametab_fourcc("kivb")},
    {".pat", nametab_fourcc("TEXT")},  {".help", nametab_fourcc("kivb")},
    {".help", nametab_fourcc("TEXT")}, {".strings", nametab_fourcc("TEXT")},
};

constexpr long kFileNameMax = 512;
constexpr long kHelpNameMax = 256;
constexpr long kOblistNameMax = 256;

// Both tables point at the same entries, but only the lists in g_byfile own them. This one holds
// plain data so that an entry does not get freed twice.
t_hashtab *g_byclass = nullptr;  // class name -> entry (plain data)
t_hashtab *g_byfile = nullptr;   // file name -> list of entries (memory blocks)

bool tables_enforce()
{
    if (!g_byclass) {
        g_byclass = hashtab_new(0);
        g_byfile = hashtab_new(0);
        if (g_byclass)
            hashtab_flags(g_byclass, CONTAINER_FLAG_DATA);
    }
    return g_byclass && g_byfile;
}

t_nametab_entry *entry_byclass(symbol *class_name)
{
    object *found = nullptr;
    if (!g_byclass || !class_name || hashtab_lookup(g_byclass, class_name, &found) != 0)
        return nullptr;
    return (t_nametab_entry *)found;
}

// The entries of a file, looked up under its name without the suffixes of
// the first `types` types; *stripped receives that name.
t_linklist *file_entries(const char *file_name, long types, symbol **stripped)
{
    char name[kFileNameMax];
    strncpy_zero(name, file_name ? file_name : "", kFileNameMax);
    nametab_stripsuffix(name, kOblistTypes, types);
    symbol *s = gensym(name);
    if (stripped)
        *stripped = s;
    object *list = nullptr;
    if (!g_byfile || hashtab_lookup(g_byfile, s, &list) != 0)
        return nullptr;
    return (t_linklist *)list;
}

}  // namespace

bool nametab_stripsuffix(char *name, const uint32_t *types, long count)
{
    if (!name || !types)
        return false;
    size_t length = strlen(name);
    for (const suffix_format &f : kSuffixFormats) {
        bool wanted = false;
        for (long i = 0; i < count; i++)
            wanted = wanted || types[i] == f.type;
        size_t n = strlen(f.extension);
        // The name must be longer than the extension, so a file called just ".pat" keeps its name.
        // The comparison minds case, and at most one suffix goes: "a.pat.txt" with the text type
        // becomes "a.pat".
        if (wanted && length > n && strcmp(name + length - n, f.extension) == 0) {
            name[length - n] = 0;
            return true;
        }
    }
    return false;
}

// Adds a class to its file's list and to the class table. The file name is used as the key exactly
// as given, with nothing stripped, and a class added twice for one file stands in that file's list
// twice. A missing help name falls back to the file name.
KIV_EXPORT void nametab_add(symbol *class_name, symbol *file_name, symbol *help_name)
{
    if (!class_name || !file_name || !tables_enforce())
        return;
    t_nametab_entry *e = (t_nametab_entry *)sysmem_newptrclear(sizeof(t_nametab_entry));
    if (!e)
        return;
    e->class_name = class_name;
    e->file_name = file_name;
    e->help_name = !help_name || help_name == _sym_nothing ? file_name : help_name;
    object *held = nullptr;
    t_linklist *list = nullptr;
    if (hashtab_lookup(g_byfile, file_name, &held) == 0 && held) {
        list = (t_linklist *)held;
    } else {
        list = linklist_new();
        if (!list) {
            // No list owns the entry yet, so it has to be freed here by hand.
            sysmem_freeptr(e);
            return;
        }
        linklist_flags(list, CONTAINER_FLAG_MEMORY);
        hashtab_store(g_byfile, file_name, (object *)list);
    }
    linklist_append(list, e);
    hashtab_storeflags(g_byclass, class_name, (object *)e, CONTAINER_FLAG_DATA);
}

// The buffer must have room for 512 characters. An unknown class gives its own name and 0, so the
// caller has a usable file name to try either way.
KIV_EXPORT long nametab_filename(char *out, symbol *class_name)
{
    if (!out || !class_name)
        return 0;
    t_nametab_entry *e = entry_byclass(class_name);
    strncpy_zero(out, e ? e->file_name->name : class_name->name, kFileNameMax);
    return e ? 1 : 0;
}

// Here the buffer needs 256 characters, and an unknown class gives an empty text and 0 instead of
// its own name.
KIV_EXPORT long nametab_helpname(char *out, symbol *class_name)
{
    if (!out || !class_name)
        return 0;
    t_nametab_entry *e = entry_byclass(class_name);
    strncpy_zero(out, e ? e->help_name->name : "", kHelpNameMax);
    return e ? 1 : 0;
}

KIV_EXPORT t_linklist *nametab_oblist(const char *file_name, symbol **name)
{
    char copy[kOblistNameMax];
    // The copy is cut to 255 characters before the suffix is looked for, so a longer name may lose
    // its suffix in the cut and is then looked up as cut.
    strncpy_zero(copy, file_name ? file_name : "", kOblistNameMax);
    return file_entries(copy, kOblistTypeCount, name);
}

KIV_EXPORT long nametab_objectname(const char *file_name, symbol **class_name)
{
    return nametab_objectname_index(file_name, 0, class_name);
}

KIV_EXPORT long nametab_objectcount(const char *file_name)
{
    t_linklist *list = file_entries(file_name, kObjectnameTypeCount, nullptr);
    // The extra one is the file's own stripped name, which nametab_objectname_index gives after
    // the entries.
    return 1 + (list ? linklist_getsize(list) : 0);
}

KIV_EXPORT long nametab_objectname_index(const char *file_name, long index, symbol **class_name)
{
    symbol *stripped = nullptr;
    t_linklist *list = file_entries(file_name, kObjectnameTypeCount, &stripped);
    long entries = list ? linklist_getsize(list) : 0;
    // For a file with two entries the count is 3: indexes 0 and 1 give the class names, and 2
    // gives the stripped file name and still returns 1. Index 3 returns 0, and so does index 0 for
    // a file without entries, but *class_name is set to the stripped name in both cases.
    if (index >= 0 && index < entries) {
        t_nametab_entry *e = (t_nametab_entry *)linklist_getindex(list, index);
        if (class_name)
            *class_name = e->class_name;
        return 1;
    }
    if (class_name)
        *class_name = stripped;
    return entries > 0 && index == entries ? 1 : 0;
}

KIV_EXPORT void nametab_makealiases(symbol *file_name)
{
    // Zero types means no suffix is stripped, so the name must match the one passed to
    // nametab_add.
    t_linklist *list = file_entries(file_name ? file_name->name : nullptr, 0, nullptr);
    long entries = list ? linklist_getsize(list) : 0;
    for (long i = 0; i < entries; i++) {
        t_nametab_entry *e = (t_nametab_entry *)linklist_getindex(list, i);
        // Classes already loaded are left as they are, whatever the case of their names.
        if (!class_getifloaded_casefree(_sym_box, e->class_name))
            alias(e->class_name->name);
    }
}

// The category index.

namespace {

struct finder_category {
    t_linklist *classes;  // class name symbols, case-free order, duplicates kept
    symbol *name;
};

t_linklist *g_finder_categories = nullptr;

long name_before(void *a, void *b)
{
    // The sorted insert wants a yes or no to "does a come before b", not a three-way result, hence
    // the comparison with zero.
    return stringcasecmp(((symbol *)a)->name, ((symbol *)b)->name) < 0;
}

long category_before(void *a, void *b)
{
    return stringcasecmp(((finder_category *)a)->name->name, ((finder_category *)b)->name->name) <
           0;
}

// Compares symbols by identity, while sorting ignores case. "Math" and "math" are therefore two
// categories that sort as equals.
long category_named(void *item, void *name) { return ((finder_category *)item)->name == name; }

finder_category *category_find(symbol *name)
{
    void *found = nullptr;
    if (g_finder_categories)
        linklist_findfirst(g_finder_categories, &found, category_named, name);
    return (finder_category *)found;
}

t_linklist *readonly_list(long flags)
{
    t_linklist *list = linklist_new();
    if (list) {
        linklist_flags(list, flags);
        linklist_readonly(list, 1);
    }
    return list;
}

// A new block holding the list's symbols, or null when it is empty or the
// block cannot be had.
symbol **symbols_of(t_linklist *list, long *count, symbol *(*pick)(void *))
{
    long n = list ? linklist_getsize(list) : 0;
    // The caller owns the block and frees it. A count of 0 covers both an empty list and a failed
    // allocation.
    symbol **out = n > 0 ? (symbol **)sysmem_newptr((t_ptr_size)n * sizeof(symbol *)) : nullptr;
    if (!out) {
        *count = 0;
        return nullptr;
    }
    for (long i = 0; i < n; i++)
        out[i] = pick(linklist_getindex(list, i));
    *count = n;
    return out;
}

symbol *category_name(void *item) { return ((finder_category *)item)->name; }
symbol *as_symbol(void *item) { return (symbol *)item; }

}  // namespace

KIV_EXPORT void finder_symaddclass(object *, symbol *category, symbol *class_name, symbol *)
{
    if (!category || !class_name)
        return;
    if (!g_finder_categories && !(g_finder_categories = readonly_list(CONTAINER_FLAG_MEMORY)))
        return;
    finder_category *c = category_find(category);
    if (!c) {
        c = (finder_category *)sysmem_newptrclear(sizeof(finder_category));
        if (!c)
            return;
        c->name = category;
        // The class list holds symbols, which are shared and must not be freed with it, whereas
        // the category list owns its blocks.
        c->classes = readonly_list(CONTAINER_FLAG_DATA);
        if (!c->classes) {
            sysmem_freeptr(c);
            return;
        }
        linklist_insert_sorted(g_finder_categories, c, category_before);
    }
    linklist_insert_sorted(c->classes, class_name, name_before);
}

KIV_EXPORT void finder_addclass(symbol *, symbol *) {}

KIV_EXPORT void finder_getcategories(long *count, symbol ***categories)
{
    if (!count || !categories)
        return;
    long n = 0;
    symbol **out = symbols_of(g_finder_categories, &n, category_name);
    *count = n;
    // With a count of 0 the caller's pointer is left untouched, so the count must be tested before
    // the pointer is used or freed.
    if (out)
        *categories = out;
}

KIV_EXPORT void finder_getclasses(symbol *category, long *count, symbol ***classes)
{
    if (!count || !classes)
        return;
    finder_category *c = category ? category_find(category) : nullptr;
    long n = 0;
    symbol **out = c ? symbols_of(c->classes, &n, as_symbol) : nullptr;
    *count = n;
    if (out)
        *classes = out;
}

KIV_EXPORT long finder_getcategories_forclassname(symbol *class_name, long *count,
                                                  symbol ***categories)
{
    if (!count || !categories)
        return -1;
    *count = 0;
    *categories = nullptr;
    long n = g_finder_categories ? linklist_getsize(g_finder_categories) : 0;
    if (n == 0)
        return 0;
    // Sized for the worst case, a class listed in every category. With 12 categories and 2
    // matches, 12 pointers are allocated here, 2 are copied into the block handed out, and this
    // one is freed.
    symbol **work = (symbol **)sysmem_newptr((t_ptr_size)n * sizeof(symbol *));
    if (!work)
        return KIV_ERR_OUT_OF_MEM;
    long found = 0;
    for (long i = 0; i < n; i++) {
        finder_category *c = (finder_category *)linklist_getindex(g_finder_categories, i);
        if (linklist_objptr2index(c->classes, class_name) >= 0)
            work[found++] = c->name;
    }
    if (found > 0) {
        symbol **out = (symbol **)sysmem_newptr((t_ptr_size)found * sizeof(symbol *));
        if (out) {
            memcpy(out, work, (size_t)found * sizeof(symbol *));
            *categories = out;
            *count = found;
        }
    }
    sysmem_freeptr(work);
    return 0;
}

KIV_EXPORT void finder_test(void)
{
    long n = g_finder_categories ? linklist_getsize(g_finder_categories) : 0;
    for (long i = 0; i < n; i++) {
        finder_category *c = (finder_category *)linklist_getindex(g_finder_categories, i);
        post("cat: %s", c->name->name);
        long m = linklist_getsize(c->classes);
        for (long j = 0; j < m; j++)
            post(" %s", ((symbol *)linklist_getindex(c->classes, j))->name);
    }
}
