// The object category data: the lookup dictionary of object classes read
// once, on the first question asked of it (the application's "obj-qlookup.json", then the packages'
// files, the first entry of a class winning), the sorted list and table of
// categories built from it, the category badges, and the filter runs that
// the Object Explorer's views make from it. Entries belong to the lookup
// dictionary; category records only point at them, except the entries a
// filter run makes for owner items, which their record frees. Main thread.

#include "kiv/objdata.h"

#include "core/internal/layerhooks.h"
#include "core/filedb/objdata_load.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/jsonfile.h"
#include "kiv/linklist.h"
#include "kiv/path.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/projects.h"
#include "kiv/stringobj.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// The main file is looked up under exactly this name, while in the packages a file name that
// contains it is enough.
const char kLookup[] = "obj-qlookup.json";

// The first three members describe one load and are replaced together by objdata_load. The list
// and the table point at the same records, so a record added to one has to go into the other too.
// The badges stand apart: they can be set before any load and outlive a second one.
struct objdata_state {
    t_dictionary *objects = nullptr;   // class name -> entry; owns the entries
    t_linklist *categories = nullptr;  // records sorted by name, any case
    t_hashtab *table = nullptr;        // category name -> record
    t_hashtab *badges = nullptr;       // category name -> badge symbol
};

objdata_state g;
// Made on demand by define_record_class and kept from then on, also across a second load.
kivclass *g_record_class = nullptr;

// Falls back to the empty symbol, so the sort functions can read ->name without a test of their
// own.
symbol *entry_name(t_dictionary *entry)
{
    symbol *s = nullptr;
    dictionary_getsym(entry, _sym_name, &s);
    return s ? s : _sym_nothing;
}

// Sort test for linklist_insert_sorted: nonzero when a goes strictly before b. Names that differ
// only in case count as equal, so "Abs" and "abs" give 0 either way round.
long entry_before(void *a, void *b)
{
    return strcasecmp(entry_name((t_dictionary *)a)->name, entry_name((t_dictionary *)b)->name) < 0;
}

long record_before(void *a, void *b)
{
    return strcasecmp(((t_objcategory *)a)->name->name, ((t_objcategory *)b)->name->name) < 0;
}

// Runs when a record is freed, mostly through the table that holds it. The entries themselves are
// touched only for a record made with owned set; otherwise they still belong to the lookup
// dictionary.
void record_free(t_objcategory *x)
{
    if (!x->objects)
        return;
    // The owned entries go first, while the list can still be walked; the list itself goes after
    // them.
    if (x->owned)
        for (long i = 0, n = linklist_getsize(x->objects); i < n; ++i)
            object_free(linklist_getindex(x->objects, i));
    linklist_chuck(x->objects);
}

// Called at the start of each objcategory_new, so both the load and a filter run can be the first
// to need the class.
void define_record_class(void)
{
    if (g_record_class)
        return;
    g_record_class = class_new("objcategory", nullptr, as_method(record_free),
                               sizeof(t_objcategory), nullptr, 0);
    class_register(_sym_nobox, g_record_class);
}

// Pass owned as 0 when the list will point at entries of the lookup dictionary, and as 1 when it
// will hold dictionaries made just for this record. Mixing the two in one record would free
// entries twice or not at all. Returns null if the allocation fails.
t_objcategory *objcategory_new(symbol *name, long owned)
{
    define_record_class();
    auto *x = (t_objcategory *)object_alloc(g_record_class);
    if (x) {
        x->name = name;
        x->objects = linklist_new();
        linklist_flags(x->objects, 1);  // entries are freed by their owner
        x->owned = owned;
    }
    return x;
}

// Compares pointers, not names: two different entries with the same name count as two.
bool record_holds(t_objcategory *x, t_dictionary *entry)
{
    return linklist_objptr2index(x->objects, entry) >= 0;
}

// The category texts of an array atom list.
std::vector<atom> categories_of(t_dictionary *d)
{
    long n = 0;
    atom *atoms = nullptr;
    if (!d || dictionary_getatoms(d, _sym_category, &n, &atoms) != 0)
        return {};
    // The atoms are copied but not the string objects they may point at, so the copy is good only
    // while the dictionary keeps its array.
    return std::vector<atom>(atoms, atoms + n);
}

// A category may be stored as a symbol or as a string object. Other types give null, which the
// callers treat like an empty text.
const char *atom_text(const atom &a)
{
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a)->name;
    if (atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a) &&
        object_classname(atom_getobj(&a)) == _sym_string)
        return string_getptr((t_string *)atom_getobj(&a));
    return nullptr;
}

// The result lives inside the entry and must not be freed. Null means the entry has no palette,
// and prepare_entry then takes the categories from the entry itself.
t_dictionary *palette_of(t_dictionary *entry)
{
    object *palette = nullptr;
    if (dictionary_getdictionary(entry, gensym("palette"), &palette) != 0)
        return nullptr;
    return (t_dictionary *)palette;
}

// Lists the entry in every category of the array up to the first that
// names "Unlisted"; returns the audio and matrix flags the names give.
long add_to_categories(t_dictionary *entry, const std::vector<atom> &categories)
{
    long flags = 0;
    symbol *name = entry_name(entry);
    for (const atom &a : categories) {
        const char *text = atom_text(a);
        if (!text || !*text) {
            cpost("%s has an empty category\n", name->name);
            continue;
        }
        // The flag tests come before the "Unlisted" test and match parts of a text, case included.
        // With "Math", "Audio Tools", "Unlisted", "Basic" the entry is listed under Math and Audio
        // Tools, gets OBJDATA_AUDIO, and never reaches Basic.
        if (strstr(text, "Velk") || strstr(text, "Audio"))
            flags |= OBJDATA_AUDIO;
        if (strstr(text, "Ravlen"))
            flags |= OBJDATA_MATRIX;
        if (strstr(text, "Unlisted"))
            break;
        symbol *category = gensym(text);
        t_objcategory *record = nullptr;
        // The first entry to name a category creates its record, which goes into the sorted list
        // and the table alike.
        if (hashtab_lookup(g.table, category, (object **)&record) != 0 || !record) {
            record = objcategory_new(category, 0);
            linklist_insert_sorted(g.categories, record, record_before);
            hashtab_store(g.table, category, (object *)record);
        }
        // A category named twice in one array still lists the entry once.
        if (!record_holds(record, entry))
            linklist_insert_sorted(record->objects, entry, entry_before);
    }
    return flags;
}

// Completes an entry as read from the file with the keys that the rest of this code reads: its
// name, palette action, caption, picture and flags.
void prepare_entry(symbol *name, t_dictionary *entry)
{
    // The name has to be stored before the entry is listed, because entry_before sorts by it.
    dictionary_appendsym(entry, _sym_name, name);
    long flags = 0;
    if (t_dictionary *palette = palette_of(entry)) {
        // With a palette present only the palette's categories count, and OBJDATA_PALETTE records
        // that choice so a filter run later reads the same array.
        flags = OBJDATA_PALETTE | add_to_categories(entry, categories_of(palette));
        symbol *s = nullptr;
        if (dictionary_getsym(palette, _sym_action, &s) == 0 && s)
            dictionary_appendsym(entry, _sym_palette_action, s);
        // Cleared before each lookup so that a missing key can't pass on the previous value. A
        // palette without a caption shows the class name instead.
        s = nullptr;
        dictionary_getsym(palette, _sym_caption, &s);
        dictionary_appendsym(entry, _sym_palette_caption, s ? s : name);
        s = nullptr;
        if (dictionary_getsym(palette, _sym_pic, &s) == 0 && s)
            dictionary_appendsym(entry, _sym_pic, s);
    } else {
        flags = add_to_categories(entry, categories_of(entry));
    }
    dictionary_appendlong(entry, _sym_flags, flags);
}

// The packages' lookup files merged in: classes the main file lacks only.
void merge_packages(t_dictionary *main)
{
    t_linklist *folders = packages_createsubpathlist("interfaces", 0);
    for (long i = 0, n = folders ? linklist_getsize(folders) : 0; i < n; ++i) {
        // The list carries folder ids in place of pointers, hence the cast back through an
        // integer.
        short folder = (short)(intptr_t)linklist_getindex(folders, i);
        t_folderstate *state = path_openfolder(folder);
        if (!state)
            continue;
        char name[KIV_PATH_MAX];
        uint32_t type = 0;
        while (path_foldernextfile(state, &type, name, 0)) {
            t_dictionary *d = nullptr;
            if (strstr(name, kLookup) && dictionary_read(name, folder, &d) == 0 && d) {
                // Only keys that main lacks are added, so between two packages with the same class
                // the folder that comes first in the list wins.
                dictionary_copyunique(main, d);
                object_free(d);
            }
        }
        path_closefolder(state);
    }
    if (folders)
        object_free(folders);
}

// Message handler: the class name comes first, then the category. Fewer than two arguments, or a
// wrong type in either, is ignored silently; further arguments are not looked at.
void kiv_addobjecttocategory(object *, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && atom_gettype(argv) == ATOM_SYM && atom_gettype(argv + 1) == ATOM_SYM)
        objdata_addobjecttocategory(atom_getsym(argv), atom_getsym(argv + 1));
}

// Here the category comes first and the badge second, unlike the handler above, where the category
// is second.
void kiv_setbadgeforcategory(object *, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && atom_gettype(argv) == ATOM_SYM && atom_gettype(argv + 1) == ATOM_SYM)
        objdata_setcategorybadge(atom_getsym(argv), atom_getsym(argv + 1));
}

}  // namespace

long objdata_load(const char *file, short path)
{
    t_dictionary *main = nullptr;
    // The file is read before anything is torn down, so a failed read returns -1 and leaves the
    // data of an earlier load in use.
    if (dictionary_read(file, path, &main) != 0 || !main) {
        cpost("no obj-qlookup.json in your interfaces folder\n");
        return -1;
    }
    merge_packages(main);
    if (g.objects) {
        // A second load replaces the first: records first, then their entries.
        object_free(g.table);  // frees the records
        linklist_chuck(g.categories);
        object_free(g.objects);
    }
    g.categories = linklist_new();
    // Same flag as on a record's own list: the records belong to the table, and the list only
    // orders them.
    linklist_flags(g.categories, 1);
    g.table = hashtab_new(0);
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(main, &count, &keys);
    for (long i = 0; i < count; ++i) {
        object *entry = nullptr;
        // Values that are not dictionaries are passed over and get no name, flags or category.
        if (dictionary_getdictionary(main, keys[i], &entry) == 0 && entry)
            prepare_entry(keys[i], (t_dictionary *)entry);
    }
    if (keys)
        dictionary_freekeys(main, count, keys);
    gensym("objdata_ismemberofcategory")->thing = (object *)(void *)objdata_ismemberofcategory;
    gensym("objdata_getcategorybadge")->thing = (object *)(void *)objdata_getcategorybadge;
    // From here the state owns the dictionary. This pointer is also the sign of loaded data that
    // objdata_ensure, objdata_addobjecttocategory and objdata_performfilter test.
    g.objects = main;
    return 0;
}

void objdata_sethandlers(void)
{
    static bool handlers = false;
    // The hook may not be set yet. The flag then stays false, and a later call registers the
    // handlers.
    if (!handlers && g_layer_hooks.kiv_sethandler) {
        handlers = true;
        g_layer_hooks.kiv_sethandler("addobjecttocategory", as_method(kiv_addobjecttocategory));
        g_layer_hooks.kiv_sethandler("setbadgeforcategory", as_method(kiv_setbadgeforcategory));
    }
    // Found by name before the data is read: each reads it when called.
    gensym("objdata_ismemberofcategory")->thing = (object *)(void *)objdata_ismemberofcategory;
    gensym("objdata_getcategorybadge")->thing = (object *)(void *)objdata_getcategorybadge;
}

// Tries once: after a failure later calls return -1 without going to the disk again. If a direct
// objdata_init or objdata_load succeeds in the meantime, the answer becomes 0.
long objdata_ensure(void)
{
    static bool tried = false;
    if (g.objects || tried)
        return g.objects ? 0 : -1;
    tried = true;
    return objdata_init();
}

KIV_EXPORT long objdata_init(void)
{
    // Comes before the file check, so the handlers and the named functions are there even when no
    // data is found.
    objdata_sethandlers();
    // The interfaces folder is answered whether or not it holds the file;
    // no file is no data, quietly.
    short path = 0;
    char folder[2048] = "";
    // The order matters, as each test uses what the one before filled in: the folder id, then its
    // native path, then the file in it. Any failure ends here, before objdata_load could print its
    // console message.
    if (translation_getinterfacepath(kLookup, &path) != 0 ||
        path_tonativefolder(path, folder, sizeof folder) != 0 ||
        access((std::string(folder) + "/" + kLookup).c_str(), F_OK) != 0)
        return -1;
    return objdata_load(kLookup, path);
}

// Hands out the live list, not a copy: the caller must neither free nor reorder it, and a second
// load makes it invalid.
KIV_EXPORT long objdata_getcategories(t_linklist **list)
{
    db_init();
    if (!g.categories || !list)
        return -1;
    *list = g.categories;
    return 0;
}

// Returns 0 when found. The record is cleared first, so a failed lookup can't leave an old pointer
// with the caller; a record found stays the table's.
KIV_EXPORT long objdata_lookupcategory(symbol *category, t_objcategory **record)
{
    db_init();
    if (record)
        *record = nullptr;
    if (!g.table || !record)
        return -1;
    return hashtab_lookup(g.table, category, (object **)record);
}

// Leaves *entry untouched when nothing matches, so the caller must set it to null first, as
// objdata_ismemberofcategory does.
KIV_EXPORT void objdata_getobjectbynameincategory(symbol *category, symbol *class_name,
                                                  t_dictionary **entry)
{
    t_objcategory *record = nullptr;
    if (!entry || objdata_lookupcategory(category, &record) != 0 || !record)
        return;
    for (long i = 0, n = linklist_getsize(record->objects); i < n; ++i) {
        auto *e = (t_dictionary *)linklist_getindex(record->objects, i);
        // Symbols are compared by pointer, so case matters here although the list is sorted
        // without regard to it.
        if (entry_name(e) == class_name) {
            *entry = e;
            return;
        }
    }
}

KIV_EXPORT long objdata_ismemberofcategory(symbol *class_name, symbol *category)
{
    t_dictionary *entry = nullptr;
    objdata_getobjectbynameincategory(category, class_name, &entry);
    return entry ? 1 : 0;
}

KIV_EXPORT void objdata_addobjecttocategory(symbol *class_name, symbol *category)
{
    object *entry = nullptr;
    t_objcategory *record = nullptr;
    db_init();
    // Both the class and the category must exist already; this call creates neither and returns
    // silently otherwise.
    if (!g.objects || dictionary_getdictionary(g.objects, class_name, &entry) != 0 || !entry ||
        objdata_lookupcategory(category, &record) != 0 || !record)
        return;
    // A class listed already stays listed once, its palette array unchanged.
    if (record_holds(record, (t_dictionary *)entry))
        return;
    linklist_insert_sorted(record->objects, entry, entry_before);
    t_dictionary *palette = palette_of((t_dictionary *)entry);
    long n = 0;
    atom *atoms = nullptr;
    // A filter run reads a palette entry's categories from this array and not from the records, so
    // the new category has to be added here as well to show up there.
    if (palette && dictionary_getatoms(palette, _sym_category, &n, &atoms) == 0) {
        std::vector<atom> grown(atoms, atoms + n);
        grown.emplace_back();
        atom_setobj(&grown.back(), string_new(category->name));
        // The array's strings move over: the new array takes the old ones.
        for (long i = 0; i < n; ++i)
            if (atom_gettype(&grown[(size_t)i]) == ATOM_OBJ)
                atom_setobj(&grown[(size_t)i],
                            object_clone((object *)atom_getobj(&grown[(size_t)i])));
        // The last atom holds the string just made, which the loop leaves as it is; it clones only
        // the n older ones.
        dictionary_appendatoms(palette, _sym_category, (long)grown.size(), grown.data());
    }
}

KIV_EXPORT void objdata_setcategorybadge(symbol *category, symbol *badge)
{
    if (!category)
        return;
    if (!g.badges) {
        g.badges = hashtab_new(0);
        hashtab_flags(g.badges, 1);  // plain symbols, never freed
    }
    hashtab_storesym(g.badges, category, badge);
}

// Does not load the data: it answers from the badges alone, and gives null for a category without
// one.
KIV_EXPORT symbol *objdata_getcategorybadge(symbol *category)
{
    symbol *badge = nullptr;
    if (g.badges)
        hashtab_lookupsym(g.badges, category, &badge);
    return badge;
}

KIV_EXPORT symbol *objdata_classcategorybadge(symbol *class_name)
{
    if (!g.badges)
        return nullptr;
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(g.badges, &count, &keys);
    symbol *found = nullptr;
    // Stops at the first badged category that holds the class. The keys come in the table's order,
    // not sorted, so for a class in two badged categories don't rely on which badge wins.
    for (long i = 0; i < count && !found; ++i)
        if (objdata_ismemberofcategory(class_name, keys[i]))
            found = objdata_getcategorybadge(keys[i]);
    if (keys)
        sysmem_freeptr(keys);
    return found;
}

// Builds a fresh table of category name to record and leaves the loaded records alone. The table
// is kept nowhere here, so it passes to the caller; its records point into the lookup dictionary
// and must not be used after a second load. Null means no data or no filter, while a filter that
// accepts nothing gives an empty table.
KIV_EXPORT t_hashtab *objdata_performfilter(objdata_filterfn filter, void *arg, long flags,
                                            long count, object **owners)
{
    db_init();
    if (!g.objects || !filter)
        return nullptr;
    t_hashtab *result = hashtab_new(0);
    // Makes a category only when an accepted entry needs it, so the result has no empty ones.
    auto record_in = [&](symbol *name, long owned) {
        t_objcategory *record = nullptr;
        if (hashtab_lookup(result, name, (object **)&record) != 0 || !record) {
            record = objcategory_new(name, owned);
            hashtab_store(result, name, (object *)record);
        }
        return record;
    };
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(g.objects, &n, &keys);
    for (long i = 0; i < n; ++i) {
        object *o = nullptr;
        if (dictionary_getdictionary(g.objects, keys[i], &o) != 0 || !o)
            continue;
        auto *entry = (t_dictionary *)o;
        // Both are preset because an entry may lack them; the filter must accept a null digest.
        symbol *digest = nullptr;
        int64_t entry_flags = 0;
        dictionary_getsym(entry, _sym_digest, &digest);
        dictionary_getlong(entry, _sym_flags, &entry_flags);
        if (!filter(arg, entry_name(entry), digest, (long)entry_flags, _sym_object))
            continue;
        // Follows the choice prepare_entry made. Should the palette be gone, categories_of turns
        // the null into an empty list and the entry is left out.
        t_dictionary *from = (entry_flags & OBJDATA_PALETTE) ? palette_of(entry) : entry;
        for (const atom &a : categories_of(from)) {
            const char *text = atom_text(a);
            if (!text || !*text || strcmp(text, "Unlisted") == 0)
                continue;
            t_objcategory *record = record_in(gensym(text), 0);
            if (!record_holds(record, entry))
                linklist_insert_sorted(record->objects, entry, entry_before);
        }
    }
    if (keys)
        dictionary_freekeys(g.objects, n, keys);
    // Bit 2 of flags asks for the owners' items: flags 3 passes the test, flags 1 does not.
    // Without owners the object categories alone are the result.
    if (!(flags & 2) || count < 1 || !owners)
        return result;
    for (long o = 0; o < count; ++o) {
        long items = 0;
        symbol **names = nullptr, **roles = nullptr, *label = nullptr;
        object_method(owners[o], _sym_execute, &items, &names, &roles);
        object_method(owners[o], gensym("getlabel"), &label);
        // An owner without a label or items adds no category, but arrays it did hand over are
        // freed here all the same.
        if (!label || items <= 0 || !names) {
            if (names)
                sysmem_freeptr(names);
            if (roles)
                sysmem_freeptr(roles);
            continue;
        }
        // Owned, because the item dictionaries below belong to nothing else; freeing the record
        // frees them.
        t_objcategory *record = objcategory_new(label, 1);
        for (long i = 0; i < items; ++i) {
            symbol *role = roles ? roles[i] : _sym_nothing;
            // Owner items have no digest, and the filter tells them from classes by
            // OBJDATA_OWNERITEM and the role, where classes get _sym_object.
            if (!filter(arg, names[i], nullptr, OBJDATA_OWNERITEM, role))
                continue;
            t_dictionary *item = dictionary_new();
            dictionary_appendsym(item, _sym_name, names[i]);
            dictionary_appendlong(item, _sym_flags, OBJDATA_OWNERITEM);
            dictionary_appendsym(item, _sym_rolename, role);
            linklist_insert_sorted(record->objects, item, entry_before);
        }
        // An owner's category replaces an object category of its name.
        if (linklist_getsize(record->objects) > 0)
            hashtab_store(result, label, (object *)record);
        else
            object_free(record);
        sysmem_freeptr(names);
        if (roles)
            sysmem_freeptr(roles);
    }
    return result;
}

// Sort test for entries of a table such as objdata_performfilter returns; nonzero puts a before b.
// "Basic" comes ahead of everything: "Audio" against "Basic" gives 0, and "Basic" against "Audio"
// gives 1. Other names go by strcmp, where capitals precede small letters, so "Zoom" sorts before
// "abs", unlike in the loaded list.
KIV_EXPORT long objdata_categoryname_sort(void *a, void *b)
{
    symbol *x = ((t_hashtab_entry *)a)->key, *y = ((t_hashtab_entry *)b)->key;
    if (x == y)
        return 0;
    if (strcmp(y->name, "Basic") == 0)
        return 0;
    if (strcmp(x->name, "Basic") == 0)
        return 1;
    return strcmp(x->name, y->name) < 0;
}
