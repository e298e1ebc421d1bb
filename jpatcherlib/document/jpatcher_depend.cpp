// Explicit dependencies of a patcher: files and folders it needs beyond
// what its boxes load, as (name, four-character type) records in insertion
// order, kept in the patcher document under "dependencies" and edited with
// the patcher's "dependency" message. Main thread only.

#include "jpatcherlib/document/jpatcher_services.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/filetypes.h"
#include "kiv/jpatcher_services.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <vector>

namespace {

// One record, allocated with sysmem and owned by the patcher's list. The name is an interned
// symbol and is not freed with it. A type of 0 means that no type is known.
struct jpatcher_dependency {
    symbol *name;
    uint32_t type;
};

constexpr uint32_t kFolder = FOUR_CHAR_CODE('f', 'o', 'l', 'd');

// Looks without creating, so asking about dependencies does not give a patcher its services
// record. Null means that nothing has been added yet or that the list was cleared.
t_linklist *deplist(object *patcher)
{
    jpatcher_services *e = jpatcher_services_get(patcher, false);
    return e ? e->dependencies : nullptr;
}

// The index test shared by the functions below; a negative index or an absent list gives null. The
// pointer stays owned by the list and is dead once that record is removed or the list cleared.
jpatcher_dependency *record_at(object *patcher, long index)
{
    t_linklist *list = deplist(patcher);
    return list && index >= 0 ? (jpatcher_dependency *)linklist_getindex(list, index) : nullptr;
}

// Turns a type without a known symbol into the empty symbol, so callers can use the result's name
// without a null test.
symbol *type_symbol(uint32_t type)
{
    symbol *s = nullptr;
    fileformat_filetypetosym(type, &s);
    return s ? s : _sym_nothing;
}

// Handles "add", "addfolder", "remove", "removeat", "clear" and "dump". Missing or wrongly typed
// arguments are ignored without a message, and so are unknown commands.
void dependency_msg(object *patcher, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *cmd = atom_getsym(argv);
    bool has_arg = argc >= 2;
    if (cmd == _sym_add || cmd == _sym_addfolder) {
        if (!has_arg || atom_gettype(argv + 1) != ATOM_SYM)
            return;
        symbol *name = atom_getsym(argv + 1);
        t_fourcc type = kFolder;
        if (cmd == _sym_add) {
            // The type is looked up from the file name and starts at 0, which remains if the
            // lookup stores nothing. A folder has no such lookup and gets its fixed code.
            type = 0;
            fileformat_type(name->name, &type);
        }
        jpatcher_adddependency(patcher, name, type);
    } else if (cmd == _sym_remove) {
        if (has_arg && atom_gettype(argv + 1) == ATOM_SYM) {
            // Type 0 matches any type, so "remove" takes out the first record with that name,
            // whatever its type. A name entered under two types needs two messages.
            long index = jpatcher_getdependencyindex(patcher, atom_getsym(argv + 1), 0);
            if (index >= 0)
                jpatcher_removedependencyat(patcher, index);
        }
    } else if (cmd == gensym("removeat")) {
        if (has_arg)
            jpatcher_removedependencyat(patcher, (long)atom_getlong(argv + 1));
    } else if (cmd == _sym_clear) {
        jpatcher_cleardependencies(patcher);
        // Clearing does not tell the editor by itself, unlike adding and removing, so the message
        // does it here.
        jpatcher_updatedependencies(patcher);
    } else if (cmd == _sym_dump) {
        post("patcher dependencies:");
        long n = jpatcher_getnumdependencies(patcher);
        for (long i = 0; i < n; i++) {
            jpatcher_dependency *r = record_at(patcher, i);
            post("  %s (%s)", r->name->name, type_symbol(r->type)->name);
        }
    }
}

void updatedependencies_msg(object *patcher) { jpatcher_updatedependencies(patcher); }

}  // namespace

void jpatcher_depend_initclass(kivclass *c)
{
    class_addmethod(c, as_method(dependency_msg), "dependency", ATOM_GIMME, 0);
    class_addmethod(c, as_method(updatedependencies_msg), "updatedependencies", 0);
}

KIV_EXPORT long jpatcher_getnumdependencies(object *patcher)
{
    t_linklist *list = deplist(patcher);
    return list ? linklist_getsize(list) : 0;
}

// Either output pointer may be null. On a bad index the outputs are still written, with null and
// 0, so a caller that ignores the -1 does not read stale values.
KIV_EXPORT long jpatcher_getdependencyat(object *patcher, long index, symbol **name, uint32_t *type)
{
    jpatcher_dependency *r = record_at(patcher, index);
    if (name)
        *name = r ? r->name : nullptr;
    if (type)
        *type = r ? r->type : 0;
    return r ? 0 : -1;
}

// Overwrites the record in place and keeps its position. It neither looks for a duplicate nor
// refreshes the editor; a caller that needs the new values shown calls jpatcher_updatedependencies
// afterwards.
KIV_EXPORT long jpatcher_setdependencyat(object *patcher, long index, symbol *name, uint32_t type)
{
    jpatcher_dependency *r = record_at(patcher, index);
    if (!r)
        return -1;
    r->name = name;
    r->type = type;
    return 0;
}

// Returns the lowest matching index, or -1. Names are compared as pointers, which works because
// symbols are interned. Type 0 in the request matches any record, but a record stored with type 0
// does not match a request for a specific type.
KIV_EXPORT long jpatcher_getdependencyindex(object *patcher, symbol *name, uint32_t type)
{
    long n = jpatcher_getnumdependencies(patcher);
    for (long i = 0; i < n; i++) {
        jpatcher_dependency *r = record_at(patcher, i);
        if (r->name == name && (type == 0 || r->type == type))
            return i;
    }
    return -1;
}

KIV_EXPORT long jpatcher_adddependency(object *patcher, symbol *name, uint32_t type)
{
    // The duplicate rule follows from that match and depends on order. With a name stored as a
    // folder, adding it with type 0 is refused; with it stored under type 0, adding it as a folder
    // makes a second record.
    if (!patcher || !name || jpatcher_getdependencyindex(patcher, name, type) >= 0)
        return -1;
    jpatcher_services *e = jpatcher_services_get(patcher, true);
    if (!e->dependencies) {
        e->dependencies = linklist_new();
        if (!e->dependencies)
            return -1;
        // The flag tells the list that its items are plain memory, to be released as sysmem
        // pointers and not as objects. It must match the sysmem allocation of the record below.
        linklist_flags(e->dependencies, CONTAINER_FLAG_MEMORY);
    }
    jpatcher_dependency *r = (jpatcher_dependency *)sysmem_newptrclear(sizeof *r);
    if (!r)
        return -1;
    r->name = name;
    r->type = type;
    linklist_append(e->dependencies, r);
    jpatcher_updatedependencies(patcher);
    return 0;
}

KIV_EXPORT long jpatcher_removedependency(object *patcher, symbol *name, uint32_t type)
{
    long index = jpatcher_getdependencyindex(patcher, name, type);
    return index < 0 ? -1 : jpatcher_removedependencyat(patcher, index);
}

// The index is checked first, so a bad one returns -1 without refreshing the editor. A valid
// record also proves that the list exists, which makes the second deplist call usable without a
// test.
KIV_EXPORT long jpatcher_removedependencyat(object *patcher, long index)
{
    if (!record_at(patcher, index))
        return -1;
    linklist_deleteindex(deplist(patcher), index);
    jpatcher_updatedependencies(patcher);
    return 0;
}

KIV_EXPORT void jpatcher_cleardependencies(object *patcher)
{
    jpatcher_services *e = jpatcher_services_get(patcher, false);
    if (!e || !e->dependencies)
        return;
    // Freeing the list frees its records too. The pointer is reset so that later queries see an
    // empty set and the next addition makes a new list.
    object_free(e->dependencies);
    e->dependencies = nullptr;
}

KIV_EXPORT void jpatcher_savedependencies(object *patcher, t_dictionary *d)
{
    long n = jpatcher_getnumdependencies(patcher);
    // With no records the key is left out instead of being written empty; on restoring, the absent
    // key leads to a cleared list.
    if (!d || n == 0)
        return;
    std::vector<atom> items((size_t)n);
    for (long i = 0; i < n; i++) {
        jpatcher_dependency *r = record_at(patcher, i);
        // Each record becomes its own dictionary with a name and a type text. These dictionaries
        // are handed to d inside the atoms and are not freed here.
        t_dictionary *one = dictionary_new();
        dictionary_appendsym(one, _sym_name, r->name);
        dictionary_appendsym(one, _sym_type, type_symbol(r->type));
        atom_setobj(&items[(size_t)i], one);
    }
    dictionary_appendatoms(d, gensym("dependencies"), n, items.data());
}

// Rebuilds records from what jpatcher_savedependencies wrote. An entry that is not a dictionary,
// or lacks its name or type, is skipped and the rest still load. The result of each addition is
// ignored, so a repeated entry does not stop the loop or change the returned 0.
KIV_EXPORT long jpatcher_restoredependencies(object *patcher, t_dictionary *d)
{
    if (!patcher || !d)
        return -1;
    long n = 0;
    atom *items = nullptr;
    long err = dictionary_getatoms(d, gensym("dependencies"), &n, &items);
    if (err) {
        // A document without the key has no dependencies, so records already held are dropped, and
        // the lookup's error code is returned.
        jpatcher_cleardependencies(patcher);
        return err;
    }
    for (long i = 0; i < n; i++) {
        if (atom_gettype(items + i) != ATOM_OBJ)
            continue;
        object *o = (object *)atom_getobj(items + i);
        if (!object_classname_compare(o, _sym_dictionary))
            continue;
        symbol *name = nullptr, *type = nullptr;
        if (dictionary_getsym((t_dictionary *)o, _sym_name, &name) != 0 ||
            dictionary_getsym((t_dictionary *)o, _sym_type, &type) != 0)
            continue;
        // No type is saved as an empty text, which the four-character
        // conversion would read back as four spaces, another type.
        t_fourcc code = 0;
        if (type && type->name[0])
            fileformat_symtofiletype(type, &code);
        jpatcher_adddependency(patcher, name, code);
    }
    return 0;
}

// Sends the refresh to the editor object stored on the patcher under "dependencies_editor". Having
// no editor is a normal state, and the call then does nothing.
KIV_EXPORT void jpatcher_updatedependencies(object *patcher)
{
    object *editor = nullptr;
    if (patcher && object_obex_lookup(patcher, gensym("dependencies_editor"), &editor) == 0 &&
        editor)
        object_method(editor, gensym("updatedependencies"));
}
