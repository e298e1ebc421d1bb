// Collections of the file browser: named sets of files kept one a file
// ("<name>.kivcoll", a dictionary of "name", "type" and "contents") in the
// user's "Collections" folder, in packages' "collections" folders and in the
// application's factory list. A collection is a fixed file list, a saved
// search (its members are what the search finds now) or a container of
// collections. The collection manager announces every write ("modified") and
// delete ("delete"); the index of members follows those notices. Names from
// callers never leave their folder. Main thread only.

#include "core/filedb/collections.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/atomtext.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jsonfile.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/projects.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Appended to a collection's name to make its file name and cut off again by folder_names: "Drums"
// is kept as "Drums.kivcoll". The dictionary in the file holds a "name" of its own. Listings go by
// the file name, while a collection that has been read goes by the dictionary's.
const char kExtension[] = ".kivcoll";

// The object header comes first so that a pointer to the struct also serves as an object pointer.
// object_alloc runs no C++ constructors, so the vector is held by pointer, made in collection_make
// and deleted in collection_free.
struct t_collection {
    object ob;
    symbol *name;
    long type;
    std::vector<atom> *contents;  // object atoms owned by the collection
};

// Laid out like t_collection, for the same reason. Items are added in collectionlist_read alone,
// and just t_collection objects go in; the list methods cast them back unchecked, so anything else
// put in here would break them.
struct t_collectionlist {
    object ob;
    std::vector<object *> *items;  // owned
};

// These three stay null until collections_init has run. A non-null g_collection is also the mark
// that it has started.
kivclass *g_collection = nullptr;
kivclass *g_list = nullptr;
object *g_manager = nullptr;

// Counterpart of type_of for the word stored under "type". An unknown type is written as
// "unknown", which type_of turns back into COLLECTION_UNKNOWN, so a round trip through a
// dictionary keeps it.
const char *type_name(long type)
{
    switch (type) {
    case COLLECTION_CONTAINER:
        return "container";
    case COLLECTION_FILELIST:
        return "filelist";
    case COLLECTION_QUERY:
        return "query";
    default:
        return "unknown";
    }
}

// Symbols are unique for their text, so comparing pointers is enough. Null matches none of them
// and gives COLLECTION_UNKNOWN, which is what a dictionary without "type" ends up with.
long type_of(symbol *s)
{
    if (s == gensym("container"))
        return COLLECTION_CONTAINER;
    if (s == gensym("filelist"))
        return COLLECTION_FILELIST;
    if (s == _sym_query)
        return COLLECTION_QUERY;
    return COLLECTION_UNKNOWN;
}

// Accepts null and works before the classes exist, answering false in both cases. It tests the
// class pointer itself, so a true answer makes the cast to t_collection valid.
bool is_collection(void *x) { return x && g_collection && object_class(x) == g_collection; }

t_collection *collection_make(symbol *name, long type)
{
    auto *x = (t_collection *)object_alloc(g_collection);
    if (x) {
        x->name = name;
        x->type = type;
        x->contents = new std::vector<atom>;
    }
    return x;
}

// The atoms are taken as they stand, with objects not cloned. The new collection thereby becomes
// the owner of those objects, and collection_free will release them, so the caller must not free
// them as well.
void *collection_new(symbol *name, long type, long count, atom *atoms)
{
    t_collection *x = collection_make(name ? name : _sym_nothing, type);
    if (x && atoms)
        x->contents->assign(atoms, atoms + count);
    return x;
}

// Freeing a container reaches its whole tree: a member collection is an object atom, and freeing
// it comes back here for its own contents.
void collection_free(t_collection *x)
{
    for (atom &a : *x->contents)
        if (atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a))
            object_free(atom_getobj(&a));
    delete x->contents;
}

t_dictionary *collection_todictionary(t_collection *x);

// The contents as atoms that the caller owns: plain atoms copied, member
// collections as their dictionaries, other objects cloned.
std::vector<atom> contents_copy(t_collection *x)
{
    std::vector<atom> out;
    for (const atom &a : *x->contents) {
        atom b = a;
        if (atom_gettype(&a) == ATOM_OBJ) {
            auto *o = (object *)atom_getobj(&a);
            // collection_clone refuses containers, so a nested collection goes out as a
            // dictionary, the same form that collection_fromdictionary reads. This calls back into
            // contents_copy for the member's own contents, down to any depth.
            object *made = is_collection(o) ? (object *)collection_todictionary((t_collection *)o)
                                            : (object *)object_clone(o);
            // An entry that yields no copy is left out rather than stored as a null object, so the
            // result can be shorter than the contents.
            if (!made)
                continue;
            atom_setobj(&b, made);
        }
        out.push_back(b);
    }
    return out;
}

// The result shares no objects with the collection, which may be freed while the dictionary lives
// on. A container of two file lists gives one dictionary whose "contents" holds two more, each
// with its own "name", "type" and "contents".
t_dictionary *collection_todictionary(t_collection *x)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, _sym_name, x->name);
    dictionary_appendsym(d, _sym_type, gensym(type_name(x->type)));
    std::vector<atom> contents = contents_copy(x);
    dictionary_appendatoms(d, gensym("contents"), (long)contents.size(), contents.data());
    return d;
}

symbol *collection_getname(t_collection *x) { return x->name; }

symbol *collection_gettype(t_collection *x) { return gensym(type_name(x->type)); }

t_atomarray *collection_getcontents(t_collection *x)
{
    std::vector<atom> contents = contents_copy(x);
    t_atomarray *array = atomarray_new((long)contents.size(), contents.data());
    // The array holds the copies made above, and the flag makes it release them when the caller
    // frees it. The collection keeps its own objects.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    return array;
}

// Copies file lists and queries only. Lookups that hand out a clone therefore give null for a
// container, even when its name was found. Registered as "object_clone", so object_clone reaches
// it for a collection.
t_collection *collection_clone(t_collection *x)
{
    if (x->type != COLLECTION_FILELIST && x->type != COLLECTION_QUERY)
        return nullptr;
    t_collection *copy = collection_make(x->name, x->type);
    if (copy)
        *copy->contents = contents_copy(x);
    return copy;
}

// A collection from its dictionary, or null without "name" and "contents".
t_collection *collection_fromdictionary(t_dictionary *d)
{
    symbol *name = nullptr, *type = nullptr;
    long count = 0;
    atom *atoms = nullptr;
    // An empty name is refused like a missing one. A missing "type" is accepted: type stays null
    // and the collection becomes one of unknown type, which collection_write will not store.
    if (!d || dictionary_getsym(d, _sym_name, &name) != 0 || !name || !*name->name ||
        dictionary_getatoms(d, gensym("contents"), &count, &atoms) != 0)
        return nullptr;
    dictionary_getsym(d, _sym_type, &type);
    t_collection *x = collection_make(name, type_of(type));
    if (!x)
        return nullptr;
    // The atoms still belong to the dictionary, which collection_read and collectionlist_read free
    // right after this call. Objects must therefore be cloned or converted before they are kept.
    // The type is already set at this point because it decides whether nested dictionaries count
    // as members.
    for (long i = 0; i < count; ++i) {
        atom a = atoms[i];
        if (atom_gettype(&a) == ATOM_OBJ) {
            auto *o = (object *)atom_getobj(&a);
            symbol *cls = o ? object_classname(o) : nullptr;
            if (cls == _sym_string) {
                atom_setobj(&a, object_clone(o));
            } else if (cls == _sym_dictionary && x->type == COLLECTION_CONTAINER) {
                // A member that does not read keeps its place, empty.
                t_collection *member = collection_fromdictionary((t_dictionary *)o);
                if (member)
                    atom_setobj(&a, member);
                else
                    atom_setsym(&a, _sym_nothing);
            } else {
                // Objects other than strings are dropped here, including a dictionary met outside
                // a container, so a file list ends up with just symbols, numbers and strings.
                continue;
            }
        } else if (atom_gettype(&a) != ATOM_LONG && atom_gettype(&a) != ATOM_FLOAT &&
                   atom_gettype(&a) != ATOM_SYM) {
            continue;
        }
        x->contents->push_back(a);
    }
    return x;
}

t_collection *collection_read(const char *file, short path)
{
    t_dictionary *d = nullptr;
    if (dictionary_read(file, path, &d) != 0 || !d)
        return nullptr;
    t_collection *x = collection_fromdictionary(d);
    object_free(d);
    return x;
}

void index_stale(void);

// A change of a collection: the member index is read again on its next use,
// so an owner made after the change sees it too, and the manager's clients
// are told.
void announce(symbol *message, symbol *name)
{
    index_stale();
    object_notify(g_manager, message, name);
}

// Writes a file list or query as "<name>.kivcoll" into the folder; the
// others are not kept in files.
long collection_write(t_collection *x, short folder)
{
    // The type and the name are checked before anything is built, since the name becomes part of
    // the file name. Containers and unknown types give -1 and no file.
    if ((x->type != COLLECTION_FILELIST && x->type != COLLECTION_QUERY) ||
        !snippet_nameisvalid(x->name->name))
        return -1;
    t_dictionary *d = collection_todictionary(x);
    long err = dictionary_write(d, (std::string(x->name->name) + kExtension).c_str(), folder);
    object_free(d);
    // Announced only after a successful write, so a failed one neither empties the index nor tells
    // the manager's clients of a change that did not happen.
    if (err == 0)
        announce(_sym_modified, x->name);
    return err;
}

void *list_new(void)
{
    auto *x = (t_collectionlist *)object_alloc(g_list);
    if (x)
        x->items = new std::vector<object *>;
    return x;
}

void list_free(t_collectionlist *x)
{
    for (object *o : *x->items)
        object_free(o);
    delete x->items;
}

long list_getsize(t_collectionlist *x) { return (long)x->items->size(); }

// The item stays owned by the list and dies with it; an index out of range, negative ones
// included, gives null.
object *list_getindex(t_collectionlist *x, long i)
{
    return i >= 0 && i < (long)x->items->size() ? (*x->items)[(size_t)i] : nullptr;
}

t_collection *find_named(const std::vector<atom> &atoms, symbol *name);

// Together with find_named this walks depth first, and the first match wins. A collection is
// tested before its members, so a container called "Drums" hides a file list "Drums" inside it.
t_collection *find_in(t_collection *c, symbol *name)
{
    if (c->name == name)
        return c;
    return c->type == COLLECTION_CONTAINER ? find_named(*c->contents, name) : nullptr;
}

t_collection *find_named(const std::vector<atom> &atoms, symbol *name)
{
    for (const atom &a : atoms)
        if (atom_gettype(&a) == ATOM_OBJ && is_collection(atom_getobj(&a)))
            if (t_collection *found = find_in((t_collection *)atom_getobj(&a), name))
                return found;
    return nullptr;
}

object *list_getnamed(t_collectionlist *x, symbol *name)
{
    for (object *o : *x->items)
        if (t_collection *found = find_in((t_collection *)o, name))
            return (object *)found;
    return nullptr;
}

t_dictionary *list_todictionary(t_collectionlist *x)
{
    // An empty list has no dictionary form, so list_write answers -1 for it and writes nothing.
    if (x->items->empty())
        return nullptr;
    std::vector<atom> atoms(x->items->size());
    for (size_t i = 0; i < atoms.size(); ++i)
        atom_setobj(&atoms[i], collection_todictionary((t_collection *)(*x->items)[i]));
    t_dictionary *d = dictionary_new();
    dictionary_appendatoms(d, gensym("collections"), (long)atoms.size(), atoms.data());
    return d;
}

long list_write(t_collectionlist *x, const char *file, short path)
{
    t_dictionary *d = list_todictionary(x);
    if (!d)
        return -1;
    long err = dictionary_write(d, file, path);
    object_free(d);
    return err;
}

// The names of every collection that is not a container, containers
// replaced by their members.
void names_of(t_collection *c, std::vector<symbol *> &out)
{
    if (c->type != COLLECTION_CONTAINER) {
        out.push_back(c->name);
        return;
    }
    for (const atom &a : *c->contents)
        if (atom_gettype(&a) == ATOM_OBJ && is_collection(atom_getobj(&a)))
            names_of((t_collection *)atom_getobj(&a), out);
}

// The caller owns the array and releases it with sysmem_freeptr. A list holding one query "A" and
// a container of "B" and "C" gives the three names A, B and C, not the container's.
void list_getnames(t_collectionlist *x, long *count, symbol ***names)
{
    std::vector<symbol *> all;
    for (object *o : *x->items)
        names_of((t_collection *)o, all);
    if (count)
        *count = (long)all.size();
    // With no names the output pointer is left untouched, so the caller has to set it to null
    // beforehand, as collection_getallnames does.
    if (all.empty() || !names)
        return;
    *names = (symbol **)sysmem_newptr((long)(all.size() * sizeof(symbol *)));
    if (*names)
        std::copy(all.begin(), all.end(), *names);
}

// The collection names of the files "<name>.kivcoll" in a folder.
std::vector<std::string> folder_names(short folder)
{
    std::vector<std::string> names;
    t_folderstate *state = folder ? path_openfolder(folder) : nullptr;
    if (!state)
        return names;
    char name[KIV_PATH_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(state, &type, name, 0)) {
        // The offset of the extension is the length of the name: in "Drums.kivcoll" it is found at
        // 5, which leaves "Drums". A file called just ".kivcoll" has it at 0 and is skipped for
        // want of a name, and folders are skipped by their type.
        const char *at = strstr(name, kExtension);
        if (at && at != name && type != FOUR_CHAR_CODE('f', 'o', 'l', 'd'))
            names.emplace_back(name, (size_t)(at - name));
    }
    path_closefolder(state);
    // Sorted by byte value, so listings do not depend on the order in which the file system hands
    // out its entries.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<short> package_folders(void)
{
    std::vector<short> folders;
    t_linklist *list = packages_createsubpathlist("collections", 0);
    for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n; ++i) {
        // The list's items are path ids stored in the pointers themselves, not addresses, and must
        // not be dereferenced.
        short id = (short)(intptr_t)linklist_getindex(list, i);
        char own[KIV_PATH_MAX] = "";
        short parent = 0;
        // Folders whose parent cannot be found are left out. The parent matters because the search
        // functions below take the package's name from it.
        if (path_getname(id, own, &parent) == 0 && parent)
            folders.push_back(id);
    }
    if (list)
        object_free(list);
    return folders;
}

// The factory list "factory_content.json" of the interfaces folder, or null.
t_collectionlist *factory_list(void)
{
    short folder = 0;
    object *list = nullptr;
    if (translation_getinterfacepath("factory_content.json", &folder) != 0 ||
        collectionlist_read("factory_content.json", folder, &list) != 0)
        return nullptr;
    return (t_collectionlist *)list;
}

// Calls folder for the user's folder (flag 1) and each package's (4), and
// factory with the factory list (2), in the order of the listings.
template <typename Folder, typename Factory>
void each_source(long flags, Folder folder, Factory factory)
{
    // The id is 0 when the user has no folder. folder_names answers an empty list for 0, so this
    // source then adds nothing.
    if (flags & 1)
        folder(collections_userfolder(false));
    if (flags & 2)
        if (t_collectionlist *list = factory_list()) {
            // The list lives just for this call. Whatever the callback keeps must be a symbol or a
            // copy, which is why the callers below collect names or freshly made dictionaries.
            factory(list);
            object_free(list);
        }
    if (flags & 4)
        for (short package : package_folders())
            folder(package);
}

// The atoms of every collection of the sources in flags: named(folder,
// name, out) for each collection file of a folder, listed(factory, out)
// for the factory list, in the order of the listings.
template <typename Named, typename Listed>
std::vector<atom> gather_atoms(long flags, Named named, Listed listed)
{
    std::vector<atom> atoms;
    each_source(
        flags,
        [&](short folder) {
            for (const std::string &n : folder_names(folder))
                named(folder, n, atoms);
        },
        [&](t_collectionlist *factory) { listed(factory, atoms); });
    return atoms;
}

// Members of a collection, as the index keeps them.
std::set<std::string> members_of(t_collection *c)
{
    // File names are kept as strings, whether the entry is a symbol or a string object. Containers
    // and unknown types give an empty set: they get an entry in the index but hold no file.
    std::set<std::string> out;
    if (c->type == COLLECTION_FILELIST) {
        for (const atom &a : *c->contents) {
            if (atom_gettype(&a) == ATOM_SYM)
                out.insert(atom_getsym(&a)->name);
            else if (atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a) &&
                     object_classname(atom_getobj(&a)) == _sym_string)
                out.insert(string_getptr((t_string *)atom_getobj(&a)));
        }
    } else if (c->type == COLLECTION_QUERY) {
        // The search runs while the index is being built, so a query's members are those found at
        // that moment and stay fixed until the next build.
        collection_searchrows((long)c->contents->size(), c->contents->data(),
                              [&](const char *file, const char *) { out.insert(file); });
    }
    return out;
}

// Keyed by symbol pointer, which works because equal names share one symbol. The map is thus
// ordered by address, not alphabetically; collectionindex_sortnames puts names in order for those
// who show them.
struct collection_index {
    bool built = false;
    std::map<symbol *, std::set<std::string>> members;
};

collection_index &the_index(void)
{
    // Created on first use and never destroyed, so it remains usable while other static objects
    // are torn down at exit.
    static auto *index = new collection_index;
    return *index;
}

void index_stale(void)
{
    // Both parts have to go together: with built still true, collectionindex_build would return at
    // once and leave the map empty.
    the_index().members.clear();
    the_index().built = false;
}

void seed_user_folder(void)
{
    short user = path_userkivfolder(), folder = 0;
    // An existing folder in either spelling ends the work here, even when it is empty. Default
    // collections that the user has deleted therefore do not come back at the next start.
    if (!user || path_getpath(user, "Collections", &folder) == 0 ||
        path_getpath(user, "collections", &folder) == 0)
        return;
    if (path_createfolder(user, "Collections", &folder) != 0 || !folder)
        return;
    short interfaces = 0;
    object *defaults = nullptr;
    if (translation_getinterfacepath("collections_default.json", &interfaces) != 0 ||
        collectionlist_read("collections_default.json", interfaces, &defaults) != 0)
        return;
    // Goes through collection_write, so containers among the defaults are passed over and each
    // stored collection is announced. The manager must exist by then.
    for (object *o : *((t_collectionlist *)defaults)->items)
        collection_write((t_collection *)o, folder);
    object_free(defaults);
}

}  // namespace

// The strings given to row belong to the search results, which are freed before this function
// returns. A callback has to copy what it keeps, as members_of does by putting them into
// std::string.
void collection_searchrows(long count, const atom *atoms,
                           const std::function<void(const char *, const char *)> &row)
{
    if (count <= 0 || !atoms)
        return;
    long size = 0;
    char *text = nullptr;
    atom_gettext(count, atoms, &size, &text, 0);
    t_dictionary *results = dictionary_new();
    object *rows = nullptr;
    if (text && unibrowser_search_dosearch(text, results) == 0 &&
        dictionary_getatomarray(results, gensym("sqlresult"), &rows) == 0 && rows) {
        long n = 0;
        atom *found = nullptr;
        atomarray_getatoms((t_atomarray *)rows, &n, &found);
        for (long i = 0; i < n; ++i) {
            auto *result = (t_dictionary *)atom_getobj(found + i);
            const char *file = nullptr, *path = nullptr;
            dictionary_getstring(result, gensym("_filename"), &file);
            dictionary_getstring(result, gensym("_path"), &path);
            // A result without a file name is skipped; one without a path is passed on with an
            // empty path, so neither argument is ever null for the callback.
            if (file)
                row(file, path ? path : "");
        }
    }
    // The rows are part of the results dictionary and go with it, so they are not freed on their
    // own.
    object_free(results);
    if (text)
        sysmem_freeptr(text);
}

short collections_userfolder(bool make)
{
    short user = path_userkivfolder(), folder = 0;
    if (!user)
        return 0;
    // Both spellings are tried because they are different folders on a file system that respects
    // case. The capitalised one wins, and a new folder is made only when neither is found.
    if (path_getpath(user, "Collections", &folder) == 0 && folder)
        return folder;
    if (path_getpath(user, "collections", &folder) == 0 && folder)
        return folder;
    if (make && path_createfolder(user, "Collections", &folder) == 0)
        return folder;
    return 0;
}

// Success means at least one collection: a missing file, one without "collections" or one in which
// no entry can be read gives -1 with the result set to null. Single entries that cannot be read
// are dropped. The caller owns the list.
KIV_EXPORT long collectionlist_read(const char *file, short path, object **list)
{
    collections_init();
    if (!list)
        return -1;
    *list = nullptr;
    t_dictionary *d = nullptr;
    if (!g_list || !file || dictionary_read(file, path, &d) != 0 || !d)
        return -1;
    long count = 0;
    atom *atoms = nullptr;
    auto *made = (t_collectionlist *)list_new();
    if (dictionary_getatoms(d, gensym("collections"), &count, &atoms) == 0)
        for (long i = 0; i < count; ++i)
            if (atom_gettype(atoms + i) == ATOM_OBJ && atom_getobj(atoms + i) &&
                object_classname(atom_getobj(atoms + i)) == _sym_dictionary)
                if (t_collection *c =
                        collection_fromdictionary((t_dictionary *)atom_getobj(atoms + i)))
                    made->items->push_back((object *)c);
    object_free(d);
    if (made->items->empty()) {
        object_free(made);
        return -1;
    }
    *list = (object *)made;
    return 0;
}

// Names are not made unique: one found in the user folder and in a package appears twice. When
// nothing is found the answer is -1 and the output stays null; otherwise the caller frees the
// array.
KIV_EXPORT long collection_getallnames(object **names, long flags)
{
    collections_init();
    if (!names)
        return -1;
    *names = nullptr;
    std::vector<atom> atoms = gather_atoms(
        flags,
        [](short, const std::string &name, std::vector<atom> &out) {
            out.emplace_back();
            atom_setsym(&out.back(), gensym(name.c_str()));
        },
        [](t_collectionlist *factory, std::vector<atom> &out) {
            long count = 0;
            symbol **list = nullptr;
            list_getnames(factory, &count, &list);
            for (long i = 0; i < count; ++i) {
                out.emplace_back();
                atom_setsym(&out.back(), list[i]);
            }
            if (list)
                sysmem_freeptr(list);
        });
    if (atoms.empty())
        return -1;
    *names = (object *)atomarray_new((long)atoms.size(), atoms.data());
    return 0;
}

// The caller owns the result and frees it. A source that holds the name but cannot deliver a
// collection, such as an unreadable file or a container in the factory list, does not end the
// search; the next source in flags is tried.
object *collection_getnamed(symbol *name, long flags)
{
    if (!name || !snippet_nameisvalid(name->name))
        return nullptr;
    std::string file = std::string(name->name) + kExtension;
    if (flags & 1)
        if (t_collection *c = collection_read(file.c_str(), collections_userfolder(false)))
            return (object *)c;
    if (flags & 2)
        if (t_collectionlist *factory = factory_list()) {
            auto *found = (t_collection *)list_getnamed(factory, name);
            // The match belongs to the factory list, so it is cloned before the list is freed.
            t_collection *copy = found ? collection_clone(found) : nullptr;
            object_free(factory);
            if (copy)
                return (object *)copy;
        }
    if (flags & 4)
        for (short folder : package_folders()) {
            std::vector<std::string> names = folder_names(folder);
            // The folder's listing is asked before the file is opened, so the name must agree
            // exactly. Asking for "drums" does not open a package's "Drums.kivcoll", even where
            // the file system ignores case.
            if (std::find(names.begin(), names.end(), name->name) != names.end())
                if (t_collection *c = collection_read(file.c_str(), folder))
                    return (object *)c;
        }
    return nullptr;
}

object *collection_readnamed(const char *listfile, short path, const char *name)
{
    if (!name)
        return nullptr;
    if (listfile) {
        object *list = nullptr;
        if (collectionlist_read(listfile, path, &list) != 0)
            return nullptr;
        // As in collection_getnamed, the entry is cloned because its list is freed next. No file
        // name is made from the name on this branch, so the validity check is needed just for the
        // one below.
        auto *found = (t_collection *)list_getnamed((t_collectionlist *)list, gensym(name));
        t_collection *copy = found ? collection_clone(found) : nullptr;
        object_free(list);
        return (object *)copy;
    }
    if (!snippet_nameisvalid(name))
        return nullptr;
    short folder = path ? path : collections_userfolder(false);
    return folder ? (object *)collection_read((std::string(name) + kExtension).c_str(), folder)
                  : nullptr;
}

// Takes a dictionary in the form list_todictionary makes and stores its entries in the user's
// folder. The dictionary is only read and stays the caller's.
KIV_EXPORT long collection_updatefromdictionary(t_dictionary *d)
{
    collections_init();
    if (!d || !g_list)
        return -1;
    long count = 0;
    atom *atoms = nullptr;
    std::vector<t_collection *> made;
    // The entries are converted before the folder is asked for, so input without one usable
    // collection gives -1 and does not create a "Collections" folder.
    if (dictionary_getatoms(d, gensym("collections"), &count, &atoms) == 0)
        for (long i = 0; i < count; ++i)
            if (atom_gettype(atoms + i) == ATOM_OBJ && atom_getobj(atoms + i) &&
                object_classname(atom_getobj(atoms + i)) == _sym_dictionary)
                if (t_collection *c =
                        collection_fromdictionary((t_dictionary *)atom_getobj(atoms + i)))
                    made.push_back(c);
    if (made.empty())
        return -1;
    short folder = collections_userfolder(true);
    for (t_collection *c : made) {
        if (folder)
            collection_write(c, folder);
        object_free(c);
    }
    return 0;
}

KIV_EXPORT long collection_deletenamed(const char *name)
{
    collections_init();
    short folder = collections_userfolder(false);
    if (!folder || !name || !snippet_nameisvalid(name))
        return -1;
    std::vector<std::string> names = folder_names(folder);
    // The exact name must be in the listing first. Where the file system ignores case, a request
    // for "drums" would otherwise remove "Drums.kivcoll" and announce a name that nobody knows.
    if (std::find(names.begin(), names.end(), name) == names.end() ||
        path_deletefile((std::string(name) + kExtension).c_str(), folder) != 0)
        return -1;
    announce(_sym_delete, gensym(name));
    return 0;
}

// Reads the collection, writes it under the new name and then deletes the old file. Clients thus
// see "modified" for the new name, followed by "delete" for the old one. A null old name ends at
// the failed read, ahead of the strcmp.
KIV_EXPORT long collection_renamenamed(const char *old_name, const char *new_name)
{
    collections_init();
    if (!new_name || !snippet_nameisvalid(new_name))
        return -1;
    auto *c = (t_collection *)collection_readnamed(nullptr, 0, old_name);
    if (!c)
        return -1;
    short folder = collections_userfolder(false);
    // The name is stored inside the dictionary as well as in the file name, so moving the file
    // alone would leave the old name in its contents.
    c->name = gensym(new_name);
    // The old file goes only once the new one is written.
    long err = collection_write(c, folder);
    object_free(c);
    if (err != 0)
        return -1;
    // With equal names the write has just replaced the file, and deleting the old name would
    // remove the only copy.
    if (strcmp(old_name, new_name) != 0)
        collection_deletenamed(old_name);
    return 0;
}

// Unlike collection_getallnames this succeeds with an empty array when nothing is found, and
// unibrowser_search_collection_getall relies on that to have both of its arrays. Files are passed
// on as the dictionaries they hold, without going through a collection.
KIV_EXPORT long collection_getalldictionaries(object **dictionaries, long flags)
{
    collections_init();
    if (!dictionaries)
        return -1;
    std::vector<atom> atoms = gather_atoms(
        flags,
        [](short folder, const std::string &name, std::vector<atom> &out) {
            t_dictionary *d = nullptr;
            if (dictionary_read((name + kExtension).c_str(), folder, &d) == 0 && d) {
                out.emplace_back();
                atom_setobj(&out.back(), d);
            }
        },
        [](t_collectionlist *factory, std::vector<atom> &out) {
            for (object *o : *factory->items) {
                out.emplace_back();
                atom_setobj(&out.back(), collection_todictionary((t_collection *)o));
            }
        });
    t_atomarray *array = atomarray_new((long)atoms.size(), atoms.data());
    // The array becomes the owner of the dictionaries, so freeing it, or the dictionary it is
    // added to, releases them too.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    *dictionaries = (object *)array;
    return 0;
}

namespace {

// The names that begin with the word, or hold it after a blank, in any case.
t_atomarray *matching_names(const std::vector<std::string> &names, const std::string &word)
{
    t_atomarray *out = nullptr;
    for (const std::string &name : names) {
        std::string low = name;
        for (char &c : low)
            c = (char)tolower((unsigned char)c);
        // Only the name is put in lower case here, so the word must arrive that way. The word "dr"
        // matches "Drums" and "My Drums" but not "Hydra", where it stands inside a word. An empty
        // word matches every name.
        if (low.compare(0, word.size(), word) != 0 && low.find(" " + word) == std::string::npos)
            continue;
        // The array is made at the first match, so null means that none was found, and callers can
        // leave the key out instead of adding an empty list.
        if (!out)
            out = atomarray_new(0, nullptr);
        atom a;
        atom_setsym(&a, gensym(name.c_str()));
        atomarray_appendatom(out, &a);
    }
    return out;
}

std::vector<std::string> names_of_origin(long flags)
{
    std::vector<std::string> names;
    object *list = nullptr;
    if (collection_getallnames(&list, flags) == 0 && list) {
        long n = 0;
        atom *atoms = nullptr;
        atomarray_getatoms((t_atomarray *)list, &n, &atoms);
        for (long i = 0; i < n; ++i)
            if (symbol *s = atom_getsym(atoms + i); s && *s->name)
                names.push_back(s->name);
        object_free(list);
    }
    return names;
}

}  // namespace

KIV_EXPORT long unibrowser_search_collection_autocomplete(const char *word, t_dictionary *results)
{
    collections_init();
    if (!results)
        return 1;
    std::string w = word ? word : "";
    for (char &c : w)
        c = (char)tolower((unsigned char)c);
    // Cuts the word at the first "@", so "kick@tag" looks for "kick". Without one, find gives npos
    // and the whole word stays.
    w = w.substr(0, w.find('@'));
    t_dictionary *found = dictionary_new();
    const std::pair<const char *, long> origins[] = {{"collections", 1}, {"orvane", 2}};
    // The user's folder and the factory list each fill a key of their own, and a source without a
    // match adds no key.
    for (const auto &[key, flags] : origins)
        if (t_atomarray *names = matching_names(names_of_origin(flags), w))
            dictionary_appendatomarray(found, gensym(key), (object *)names);
    std::vector<short> folders = package_folders();
    if (!folders.empty()) {
        t_atomarray *packages = atomarray_new(0, nullptr);
        atomarray_flags(packages, ATOMARRAY_FLAG_FREECHILDREN);
        for (short folder : folders) {
            char package[KIV_PATH_MAX] = "", own[KIV_PATH_MAX] = "";
            short parent = 0, above = 0;
            // The folder in hand is the package's "collections" folder, so the package's name is
            // that of its parent: for "Foo/collections" the key is "Foo".
            if (path_getname(folder, own, &parent) != 0 || !parent ||
                path_getname(parent, package, &above) != 0)
                continue;
            if (t_atomarray *names = matching_names(folder_names(folder), w)) {
                t_dictionary *entry = dictionary_new();
                dictionary_appendatomarray(entry, gensym(package), (object *)names);
                atom a;
                atom_setobj(&a, entry);
                atomarray_appendatom(packages, &a);
            }
        }
        dictionary_appendatomarray(found, gensym("packages"), (object *)packages);
    }
    dictionary_appenddictionary(results, gensym("sqlresult"), (object *)found);
    return 1;
}

// Fills results with three arrays: "factory", "collections" for the user's own, and "packages",
// which holds one entry for each package with readable collections. The keys are set even when
// their arrays are empty.
KIV_EXPORT long unibrowser_search_collection_getall(t_dictionary *results)
{
    collections_init();
    if (!results)
        return -1;
    object *factory = nullptr, *user = nullptr;
    collection_getalldictionaries(&factory, 2);
    collection_getalldictionaries(&user, 1);
    dictionary_appendatomarray(results, gensym("factory"), factory);
    dictionary_appendatomarray(results, gensym("collections"), user);
    t_atomarray *packages = atomarray_new(0, nullptr);
    atomarray_flags(packages, ATOMARRAY_FLAG_FREECHILDREN);
    for (short folder : package_folders()) {
        char package[KIV_PATH_MAX] = "", own[KIV_PATH_MAX] = "";
        short parent = 0, above = 0;
        if (path_getname(folder, own, &parent) != 0 || !parent ||
            path_getname(parent, package, &above) != 0)
            continue;
        t_atomarray *contents = atomarray_new(0, nullptr);
        atomarray_flags(contents, ATOMARRAY_FLAG_FREECHILDREN);
        for (const std::string &name : folder_names(folder)) {
            t_dictionary *d = nullptr;
            if (dictionary_read((name + kExtension).c_str(), folder, &d) == 0 && d) {
                atom a;
                atom_setobj(&a, d);
                atomarray_appendatom(contents, &a);
            }
        }
        // The array has not been handed to a dictionary yet, so it must be freed here when the
        // package adds nothing.
        if (atomarray_getsize(contents) == 0) {
            object_free(contents);
            continue;
        }
        // Each package is presented as a container collection, with the same keys
        // collection_todictionary writes, so a reader can treat it like any other container.
        t_dictionary *entry = dictionary_new();
        dictionary_appendsym(entry, _sym_name, gensym(package));
        dictionary_appendsym(entry, _sym_type, gensym("container"));
        dictionary_appendatomarray(entry, gensym("contents"), (object *)contents);
        atom a;
        atom_setobj(&a, entry);
        atomarray_appendatom(packages, &a);
    }
    dictionary_appendatomarray(results, gensym("packages"), (object *)packages);
    // Callers read the dictionary; the answer says nothing.
    return -1;
}

void collections_init(void)
{
    if (g_collection)
        return;
    // Set first, so that calls made further down that come back to collections_init, such as
    // collectionlist_read while seeding, return at once instead of defining the classes again.
    g_collection = class_new("collection", as_method(collection_new), as_method(collection_free),
                             sizeof(t_collection), nullptr, ATOM_CANT, 0);
    class_addmethod(g_collection, as_method(collection_getname), "getname", ATOM_CANT, 0);
    class_addmethod(g_collection, as_method(collection_getcontents), "getcontents", ATOM_CANT, 0);
    class_addmethod(g_collection, as_method(collection_gettype), "gettype", ATOM_CANT, 0);
    class_addmethod(g_collection, as_method(collection_clone), "object_clone", ATOM_CANT, 0);
    // Collections are registered as classes without a box: they are plain objects, not something
    // placed in a patcher.
    class_register(_sym_nobox, g_collection);

    g_list = class_new("collectionlist", as_method(list_new), as_method(list_free),
                       sizeof(t_collectionlist), nullptr, 0);
    class_addmethod(g_list, as_method(list_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(g_list, as_method(list_getindex), "getindex", ATOM_CANT, 0);
    class_addmethod(g_list, as_method(list_getnamed), "getnamed", ATOM_CANT, 0);
    class_addmethod(g_list, as_method(list_todictionary), "todictionary", ATOM_CANT, 0);
    class_addmethod(g_list, as_method(list_write), "write", ATOM_CANT, 0);
    class_addmethod(g_list, as_method(list_getnames), "getnames", ATOM_CANT, 0);
    class_register(_sym_nobox, g_list);

    kivclass *manager =
        class_new("collectionmanager", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(_sym_nobox, manager);
    g_manager = object_alloc(manager);
    object_register(_sym_nobox, symbol_unique(), g_manager);
    // Binding the manager to this symbol lets other modules find it by name without a link to this
    // code.
    gensym("##collectionmanager##")->thing = g_manager;
    // Has to come last: reading the defaults needs the list class, and writing them sends notices
    // through the manager.
    seed_user_folder();
}

void collectionindex_build(void)
{
    collection_index &index = the_index();
    if (index.built)
        return;
    // Set before the work starts, so a nested call returns at once, and an empty result is not
    // looked up again until a change marks the index stale.
    index.built = true;
    object *names = nullptr;
    if (!g_collection || collection_getallnames(&names, 5) != 0 || !names)
        return;
    long n = 0;
    atom *atoms = nullptr;
    atomarray_getatoms((t_atomarray *)names, &n, &atoms);
    // The flags 5 stand for the user's folder and the packages (1 + 4); factory collections are
    // not indexed. A name listed by both sources is looked up twice, but collection_getnamed takes
    // the user's version each time, so the second pass stores the same entry again.
    for (long i = 0; i < n; ++i)
        if (auto *c = (t_collection *)collection_getnamed(atom_getsym(atoms + i), 5)) {
            index.members[c->name] = members_of(c);
            object_free(c);
        }
    object_free(names);
}

void collectionindex_rebuild(void)
{
    index_stale();
    collectionindex_build();
}

// Looks at the index as it stands and does not build it. After a change the index is empty until
// collectionindex_build or collectionindex_rebuild runs, so one of them has to come first. A null
// file or an unknown collection gives 0.
long collectionindex_contains(symbol *file, symbol *collection)
{
    auto found = the_index().members.find(collection);
    return file && found != the_index().members.end() && found->second.count(file->name) ? 1 : 0;
}

// Adds the name symbols of the collections that hold the file, without repeating those already in
// the list. Like collectionindex_contains it needs a built index, and the names come in no useful
// order until collectionindex_sortnames is applied.
void collectionindex_collectionsof(object *, const char *file, t_linklist *list)
{
    if (!file || !list)
        return;
    for (const auto &entry : the_index().members)
        if (entry.second.count(file))
            linklist_append_unique(list, entry.first);
}

void collectionindex_sortnames(t_linklist *list)
{
    if (list)
        linklist_sort(list, [](void *a, void *b) -> long {
            // Answers 1 when a belongs before b. The comparison is by byte value, so capitals come
            // before small letters: "Zoo" sorts ahead of "apple".
            return strcmp(((symbol *)a)->name, ((symbol *)b)->name) < 0;
        });
}

long collectionindex_notify(object *, object *sender, symbol *message, void *data)
{
    // The sender is recognised by its class name, which must stay the same as the one given to
    // class_new in collections_init. The data is the symbol of the changed collection that
    // announce passes along; without it the notice is ignored.
    if (!sender || object_classname(sender) != gensym("collectionmanager") || !data)
        return 0;
    cpost("collections_categoryowner_notify: collection %s: %s\n", ((symbol *)data)->name,
          message ? message->name : "");
    // announce has already emptied the index before the notice arrives; this fills it at once, so
    // owners can query it as soon as they get the answer 1.
    collectionindex_rebuild();
    return 1;
}
