// The "dict" box: one reference to the named dictionary of its name, shared
// with every other holder of that name; messages set and get values by key
// path, parse dict syntax and JSON, list keys and names, and send the
// dictionary on by name. Every change notifies "modified" to the clients of
// each dict of that name. The class-wide instance list is guarded by its own
// recursive mutex, held while it is walked. Main thread or the box's
// scheduler.

#include "internals/data/dictobj.h"
#include "core/internal/methodtable.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "core/internal/files.h"
#include "jpatcherlib/document/docfolder.h"
#include "kiv/alert.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictbinary.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/patcher_boxes.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/inlet.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The record behind both classes, "dict" and "dictwrap", which share dict_free and the helpers for
// storing, reading and files. A wrapper has no outlets and no proxy, so a function that both
// classes call must not send out of an outlet.
struct t_dict {
    object ob;
    outlet *out[4];
    void *proxy;
    symbol *name;
    t_dictionary *dict;  // one held reference; never null after creation
    // The open editing window, or null when there is none: dict_edit sets it and dict_edclose
    // clears it, which keeps each box to one window at a time.
    object *editor;
    // When set, dict_appendtodictionary saves a copy of the contents with the box, and propagate
    // marks the patcher dirty so that a change is not lost on closing.
    char embed;
    // Silences the lines for an index out of range and for a key that could not be removed; other
    // errors are still posted.
    char quiet;
    // The string object wrap_stringify hands out, kept for reuse by the next call and freed in
    // dict_free.
    t_string *text_cache;
    // Where the last write went, for "writeagain". It is null after a failed or cancelled write,
    // and a null here makes the next "writeagain" open the save dialog.
    symbol *last_file;
    long inletnum;
};

kivclass *g_dict_class = nullptr;

// Recursive because propagate notifies while holding it: a client that answers by changing another
// dict comes back into propagate on the same thread, where a plain mutex would block for good.
std::recursive_mutex g_instances_lock;
// Holds boxes and wrappers alike, as pointers it does not own. A record is added as the last step
// of its creation and taken out as the first step of dict_free.
std::vector<t_dict *> g_instances;

symbol *sym(const char *s) { return gensym(s); }

// Accepts null, which dict_new relies on when it tests the thing bound to _sym_pound_D.
bool is_dictionary(object *o) { return o && object_classname(o) == _sym_dictionary; }

// A key path atom as text, for messages and answers.
std::string key_text(const atom *a)
{
    // A 64-bit number needs at most 20 characters and the closing null, so 32 are enough.
    // Returning the buffer copies it into the string before it goes out of scope.
    char buf[32];
    switch (atom_gettype(a)) {
    case ATOM_SYM:
        return atom_getsym(a)->name;
    case ATOM_LONG:
        snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(a));
        return buf;
    case ATOM_OBJ:
        // String objects have a text; a key given as any other object becomes the empty text.
        if (object_classname(atom_getobj(a)) == _sym_string)
            return string_getptr((t_string *)atom_getobj(a));
        return "";
    default:
        return "";
    }
}

// ---- Naming and change propagation ----

void dict_setname(t_dict *x, symbol *name)
{
    // Without a name the record gets a unique one, and so a dictionary that nobody else shares
    // until they learn that name.
    if (!name || name == _sym_nothing)
        name = symbol_unique();
    // The second test matters during creation: a record that has no dictionary yet must go on even
    // when the names are equal.
    if (name == x->name && x->dict)
        return;
    // Joins the dictionary already registered under the name, taking a reference, or else makes
    // and registers a new one. The name goes to the registration by address, and what it holds
    // afterwards is what x->name becomes.
    t_dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        d = dictionary_new();
        if (!d)
            return;
        d = dictobj_register(d, &name);
        if (!d)
            return;
    }
    // The new dictionary is in place before the old reference is given up, so x->dict never points
    // at a released one. The failures above return before this, leaving the old name and
    // dictionary as they were.
    t_dictionary *old = x->dict;
    x->dict = d;
    x->name = name;
    if (old)
        dictobj_release(old);
}

// The setter of the "name" attribute in both classes, so an "@name" among the creation arguments
// comes through here too. A value that is not a symbol, or no value, leads to a unique name. It
// answers 0 even when dict_setname kept the old dictionary.
long dict_name_set(t_dict *x, void *, long argc, atom *argv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    dict_setname(x, name);
    return 0;
}

void mark_dirty(t_dict *x)
{
    // The result of the first lookup is not tested, so patcher must start as null for the code
    // below to see that nothing was found. If neither way finds a patcher, nothing is marked.
    object *patcher = nullptr, *box = nullptr;
    object_obex_lookup(x, _sym_pound_P, &patcher);
    // A dict in an object box reaches its patcher through the box.
    if (!patcher && object_obex_lookup(x, _sym_pound_B, &box) == 0 && box)
        patcher = jbox_get_patcher(box);
    if (patcher)
        object_method(patcher, _sym_dirty);
}

// Tells the clients of the dictionary itself first, then those of each record of the same name, x
// included once it is in the list. Callers run it after the change is complete, since clients may
// read the contents at once.
void propagate(t_dict *x, t_dictionary *changed = nullptr)
{
    if (changed && changed != x->dict)
        object_notify(changed, _sym_modified, nullptr);
    object_notify(x->dict, _sym_modified, nullptr);
    std::lock_guard<std::recursive_mutex> hold(g_instances_lock);
    for (t_dict *other : g_instances) {
        // Symbols are unique per text, so comparing the pointers compares the names.
        if (other->name != x->name)
            continue;
        object_notify(other, _sym_modified, nullptr);
        // Each holder's own embed flag counts: one change can dirty the patcher of one box and
        // leave that of another box with the same name alone.
        if (other->embed)
            mark_dirty(other);
    }
}

// ---- Storing ----

// A value as it is stored: references to registered dictionaries and
// dictionary or string objects become copies the dictionary owns. `owned`
// is false for any other object, which stays its owner's.
atom convert_value(const atom *a, bool *owned)
{
    // Starts as a plain copy, which is also the answer for numbers, for ordinary symbols and for a
    // marker whose dictionary is not registered.
    atom out = *a;
    *owned = true;
    if (atom_gettype(a) == ATOM_SYM) {
        symbol *s = atom_getsym(a);
        // The prefix is 15 characters long, so "obj:dictionary:foo" looks up "foo" and gives a
        // clone of it.
        if (strncmp(s->name, "obj:dictionary:", 15) == 0)
            if (t_dictionary *d = dictobj_findregistered_clone(gensym(s->name + 15)))
                atom_setobj(&out, d);
    } else if (atom_gettype(a) == ATOM_OBJ) {
        // Cloning cuts the tie to the source: later changes to it do not reach the stored value,
        // and the container can free its copy without harming the sender's object.
        object *o = (object *)atom_getobj(a);
        if (is_dictionary(o) || object_classname(o) == _sym_string)
            atom_setobj(&out, object_clone(o));
        else
            *owned = false;
    }
    return out;
}

// Converted values for a list: objects the dictionary would not own travel
// as their marker symbols.
std::vector<atom> convert_list(long argc, atom *argv)
{
    std::vector<atom> out;
    for (long i = 0; i < argc; i++) {
        bool owned = true;
        atom v = convert_value(argv + i, &owned);
        // One list is stored as a whole, with no flag per item to say who owns an object, so a
        // foreign object must not go in as a pointer.
        if (!owned)
            dictobj_atom_safety(&v);
        out.push_back(v);
    }
    return out;
}

// Stores one atom under the key. The type is looked at after the conversion, because a marker
// symbol may have turned into a dictionary object by then.
long store_one(t_dictionary *d, symbol *key, const atom *value)
{
    bool owned = true;
    atom v = convert_value(value, &owned);
    switch (atom_gettype(&v)) {
    case ATOM_LONG:
        return dictionary_appendlong(d, key, atom_getlong(&v));
    case ATOM_FLOAT:
        return dictionary_appendfloat(d, key, atom_getfloat(&v));
    case ATOM_SYM:
        return dictionary_appendsym(d, key, atom_getsym(&v));
    case ATOM_OBJ:
        // The flag 1 marks an object that the dictionary must not free, here one that
        // convert_value left with its owner; clones go in with 0.
        return dictionary_appendobject_flags(d, key, (object *)atom_getobj(&v), owned ? 0 : 1);
    default:
        return KIV_ERR_GENERIC;
    }
}

// "set" and "replace": the value, a list, a copy of a named dictionary or
// one atom of a stored list.
void dict_store(t_dict *x, long argc, atom *argv, bool create)
{
    if (argc < 1)
        return;
    t_dictionary *target = nullptr;
    symbol *key = nullptr;
    // Stays -1 when the path names no list element; the tests below use that to tell the two cases
    // apart.
    long index = -1;
    // Walks the path from x->dict and gives the dictionary that holds the last key, which need not
    // be x->dict itself. From here on everything is stored in target.
    if (dictobj_key_parse(&x->ob, x->dict, argv, create, &target, &key, &index) != 0)
        return;
    long n = argc - 1;
    atom *values = argv + 1;
    // One element takes exactly one value: an index with the values 5 6 gives n = 2 and is refused
    // before anything changes.
    if (index >= 0 && n != 1) {
        object_error(&x->ob, "wrong number of values for setting array member %s",
                     key_text(argv).c_str());
        return;
    }
    long err = 0;
    // A key without values is still stored, with _sym_nothing, so that it exists afterwards.
    if (n == 0) {
        err = dictionary_appendsym(target, key, _sym_nothing);
    } else if (n >= 2 && atom_gettype(values) == ATOM_SYM &&
               atom_getsym(values) == _sym_dictionary && atom_gettype(values + 1) == ATOM_SYM &&
               object_findregistered(_sym_dictionary, atom_getsym(values + 1))) {
        // Reached when the values are the word "dictionary" and a registered name; an unregistered
        // name falls through and is stored as an ordinary two-atom list. The clone can still be
        // null, and that counts as a failure without notification.
        t_dictionary *copy = dictobj_findregistered_clone(atom_getsym(values + 1));
        err =
            copy ? dictionary_appenddictionary(target, key, (object *)copy) : (long)KIV_ERR_GENERIC;
    } else if (n >= 2) {
        // The converted list holds clones and plain values, so nothing in it still belongs to the
        // sender.
        std::vector<atom> list = convert_list(n, values);
        err = dictionary_appendatoms(target, key, (long)list.size(), list.data());
    } else if (index < 0) {
        long t = atom_gettype(values);
        // Refuses other atom types with a message before store_one, whose default case would fail
        // without one.
        if (t != ATOM_LONG && t != ATOM_FLOAT && t != ATOM_SYM && t != ATOM_OBJ) {
            object_error(&x->ob, "can't set key with this data type");
            return;
        }
        err = store_one(target, key, values);
    } else {
        // Replacing an element needs a stored value: a missing key, or one that holds a single
        // null atom, ends the call without a line.
        long count = 0;
        atom *stored = nullptr;
        if (dictionary_getatoms_ext(target, key, 0, &count, &stored) != 0 || count < 1 ||
            (count == 1 && atom_gettype(stored) == ATOM_NONE))
            return;
        // Indexes count from 0, so with three stored atoms the index 2 is the last one accepted
        // and 3 is out of range.
        if (index >= count) {
            if (!x->quiet)
                object_error(&x->ob, "index out of range for key %s", key_text(argv).c_str());
            return;
        }
        // A stored array is changed in place, leaving its other elements untouched. A value that
        // is not an array is replaced as a whole; with a count of 1 the check above has left 0 as
        // its only index.
        object *array = nullptr;
        if (dictionary_getatomarray(target, key, &array) == 0 && array) {
            bool owned = true;
            atom v = convert_value(values, &owned);
            if (!owned)
                dictobj_atom_safety(&v);
            // The old atom is copied out before its slot is overwritten, and its object is freed
            // after the slot holds the new value, so the array never contains a freed object. An
            // array without the flag does not own its objects, so they are left alone.
            atom old = stored[index];
            atomarray_setindex((t_atomarray *)array, index, &v);
            if (atom_gettype(&old) == ATOM_OBJ &&
                (atomarray_getflags((t_atomarray *)array) & ATOMARRAY_FLAG_FREECHILDREN))
                object_free(atom_getobj(&old));
        } else {
            err = store_one(target, key, values);
        }
    }
    // A successful element change leaves err at 0 and is announced like any other; a failed store
    // announces nothing.
    if (err == 0)
        propagate(x);
}

void dict_set(t_dict *x, symbol *, long argc, atom *argv) { dict_store(x, argc, argv, false); }
// Differs from "set" in that the parts of the path that do not exist yet may be made on the way.
void dict_replace(t_dict *x, symbol *, long argc, atom *argv) { dict_store(x, argc, argv, true); }

// Three cases: a key without a value is handed to dict_store with the original arguments, a stored
// array grows in place, and a single value is turned into a list. With 1 stored, appending 2 3
// gives the list 1 2 3.
void dict_append(t_dict *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    long kt = atom_gettype(argv);
    // The key must be a symbol or a string object; a message that starts with a number is dropped
    // silently.
    if (!(kt == ATOM_SYM || (kt == ATOM_OBJ && object_classname(atom_getobj(argv)) == _sym_string)))
        return;
    t_dictionary *target = nullptr;
    symbol *key = nullptr;
    long index = -1;
    if (dictobj_key_parse(&x->ob, x->dict, argv, 1, &target, &key, &index) != 0)
        return;
    long count = 0;
    atom *stored = nullptr;
    // A single null atom counts as no value, so the new values replace it instead of following it.
    if (dictionary_getatoms_ext(target, key, 0, &count, &stored) != 0 || count < 1 ||
        (count == 1 && atom_gettype(stored) == ATOM_NONE)) {
        dict_store(x, argc, argv, true);
        return;
    }
    std::vector<atom> added = convert_list(argc - 1, argv + 1);
    object *array = nullptr;
    if (dictionary_getatomarray(target, key, &array) == 0 && array) {
        // The objects in added were cloned by convert_list, so the array can take them over.
        atomarray_appendatoms((t_atomarray *)array, (long)added.size(), added.data());
    } else {
        // The old value moves into the new list: chucked, not freed.
        std::vector<atom> list(stored, stored + count);
        list.insert(list.end(), added.begin(), added.end());
        dictionary_chuckentry(target, key);
        dictionary_appendatoms(target, key, (long)list.size(), list.data());
    }
    propagate(x);
}

// ---- Reading ----

void dict_get(t_dict *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    // The path goes as one text to dictionary_get_ex, which resolves it itself, and the same text
    // becomes the selector of the answer, so the receiver can match the reply to its request.
    std::string text = key_text(argv);
    symbol *key = gensym(text.c_str());
    long count = 0;
    atom *found = nullptr;
    char error_text[2048] = "";
    if (dictionary_get_ex(x->dict, key, &count, &found, error_text) == 0 && count > 0 && found) {
        // Works on a copy, because null atoms are sent as 0 and that change must not reach the
        // dictionary.
        std::vector<atom> values(found, found + count);
        for (atom &a : values)
            if (atom_gettype(&a) == ATOM_NONE)
                atom_setlong(&a, 0);
        dictobj_outlet_atoms_selector(x->out[1], key, (long)values.size(), values.data());
        return;
    }
    // The reader's own explanation is posted even when the box is quiet; the general line after it
    // obeys the flag.
    if (error_text[0])
        object_error(&x->ob, "%s", error_text);
    if (!x->quiet)
        object_error(&x->ob, "index out of range for key %s", text.c_str());
}

// The atoms under the path (no creation), with the index or -1; false when
// the path does not resolve.
bool lookup(t_dict *x, const atom *key, long *count, atom **atoms, long *index)
{
    // True with a count of 0 means that the path resolved but nothing is stored there.
    // dict_gettype and dict_getsize still answer in that case, while false makes them send
    // nothing. The atoms are read at once by the callers and not freed by them.
    t_dictionary *target = nullptr;
    symbol *k = nullptr;
    *count = 0;
    *atoms = nullptr;
    if (dictobj_key_parse(&x->ob, x->dict, key, 0, &target, &k, index) != 0)
        return false;
    if (dictionary_getatoms_ext(target, k, 0, count, atoms) != 0)
        *count = 0;
    return true;
}

// Sends the key exactly as it was given, then the answer, out of outlet 1.
void answer_key(t_dict *x, const atom *key, atom *answer)
{
    outlet_anything(x->out[1], gensym(key_text(key).c_str()), 1, answer);
}

symbol *type_name(const atom *a)
{
    switch (atom_gettype(a)) {
    case ATOM_NONE:
        return sym("null");
    case ATOM_LONG:
        return _sym_int;
    case ATOM_FLOAT:
        return _sym_float;
    case ATOM_SYM:
        return _sym_symbol;
    case ATOM_OBJ: {
        symbol *cls = object_classname(atom_getobj(a));
        // A nested array gets the same word that dict_gettype uses for a key with two or more
        // atoms.
        return cls == _sym_atomarray ? sym("array") : cls;
    }
    default:
        return _sym_nothing;
    }
}

void dict_gettype(t_dict *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    long count = 0, index = -1;
    atom *atoms = nullptr;
    if (!lookup(x, argv, &count, &atoms, &index))
        return;
    symbol *t = _sym_nothing;
    // For a key holding 1 2.5 foo, no index gives "array", index 1 gives the float type and index
    // 3 gives _sym_nothing. A key with one atom is described by that atom's type.
    if (index >= 0)
        t = index < count ? type_name(atoms + index) : _sym_nothing;
    else if (count >= 2)
        t = sym("array");
    else if (count == 1)
        t = type_name(atoms);
    atom a;
    atom_setsym(&a, t);
    answer_key(x, argv, &a);
}

void dict_getsize(t_dict *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    long count = 0, index = -1;
    atom *atoms = nullptr;
    if (!lookup(x, argv, &count, &atoms, &index))
        return;
    // Without an index this is the number of stored atoms, so three numbers give 3 and one value
    // gives 1.
    int64_t size = count;
    // With an index the answer is the number of entries of the dictionary at that place, and 0
    // when the place is out of range or holds something else.
    if (index >= 0) {
        size = 0;
        if (index < count && atom_gettype(atoms + index) == ATOM_OBJ &&
            is_dictionary((object *)atom_getobj(atoms + index)))
            size = dictionary_getentrycount((t_dictionary *)atom_getobj(atoms + index));
    }
    atom a;
    atom_setlong(&a, size);
    answer_key(x, argv, &a);
}

// Whether the path leads to an existing key; a path that cannot be
// followed is answered quietly.
bool path_exists(t_dict *x, const atom *key)
{
    t_dictionary *target = nullptr;
    symbol *k = nullptr;
    // The quiet setting is shared with other users of the key parser, so it is put back to its old
    // value, not to 0, before the result is looked at. An early return between the two calls would
    // leave it on.
    long old = dictobj_key_quiet(1);
    long err = dictobj_key_parse(&x->ob, x->dict, key, 0, &target, &k, nullptr);
    dictobj_key_quiet(old);
    // The parse alone is not enough: it finds the dictionary that should hold the key, and the
    // entry is tested here.
    return err == 0 && dictionary_hasentry(target, k);
}

void dict_contains(t_dict *x, symbol *, long argc, atom *argv)
{
    if (argc >= 1)
        outlet_int(x->out[2], path_exists(x, argv) ? 1 : 0);
}

// The first name becomes the message and the others its arguments: a b c goes out as the message
// "a" with the arguments b c.
void send_symbols(outlet *out, std::vector<symbol *> names)
{
    // Must come first: for an empty list, size() - 1 below would wrap round to a huge number.
    if (names.empty())
        return;
    std::vector<atom> rest(names.size() - 1);
    for (size_t i = 1; i < names.size(); i++)
        atom_setsym(&rest[i - 1], names[i]);
    outlet_anything(out, names[0], (long)rest.size(), rest.data());
}

// Compares the texts byte by byte, so capitals come before small letters: "Zoo" stands before
// "apple".
bool alphabetical(symbol *a, symbol *b) { return strcmp(a->name, b->name) < 0; }

void dict_getkeys(t_dict *x, long sorted)
{
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(x->dict, &count, &keys) != 0)
        return;
    // The names are copied and the key list given back before anything is sent, so a receiver that
    // changes the dictionary cannot disturb the list. These are the top-level keys; nested ones
    // are not followed.
    std::vector<symbol *> names(keys, keys + count);
    dictionary_freekeys(x->dict, count, keys);
    if (sorted)
        std::sort(names.begin(), names.end(), alphabetical);
    send_symbols(x->out[2], names);
}

// True for "u" and exactly nine digits: "u123456789" matches, while "u12345678" fails on its
// length. A name of that form chosen by a user is also taken for a unique one.
bool is_unique_name(symbol *s)
{
    if (strlen(s->name) != 10 || s->name[0] != 'u')
        return false;
    for (int i = 1; i < 10; i++)
        if (s->name[i] < '0' || s->name[i] > '9')
            return false;
    return true;
}

// The names of the registered dictionaries, alphabetically; unique names
// only when asked for.
std::vector<symbol *> registered_names(long with_unique)
{
    long count = 0;
    symbol **names = nullptr;
    std::vector<symbol *> list;
    // A failed query gives an empty list, for which send_symbols sends nothing.
    if (object_register_getnames(_sym_dictionary, &count, &names) != 0)
        return list;
    for (long i = 0; i < count; i++)
        if (with_unique || !is_unique_name(names[i]))
            list.push_back(names[i]);
    // Frees the array of pointers; the symbols themselves live on and stay usable in the list.
    sysmem_freeptr(names);
    std::sort(list.begin(), list.end(), alphabetical);
    return list;
}

void dict_getnames(t_dict *x, long with_unique)
{
    send_symbols(x->out[3], registered_names(with_unique));
}

// ---- Whole contents ----

void dict_bang(t_dict *x)
{
    // Sends the name and not the contents: a receiver finds the dictionary by that name and sees
    // it as it is at that moment.
    atom a;
    atom_setsym(&a, x->name);
    outlet_anything(x->out[0], _sym_dictionary, 1, &a);
}

bool dict_clone_from(t_dict *x, symbol *name)
{
    if (name == x->name) {
        object_warn(&x->ob, "cannot clone dictionary '%s' to itself.", name->name);
        return false;
    }
    // The reference keeps the source alive while it is copied, even if its last other holder lets
    // go; it must be released on the way out. An unknown name returns false without a line.
    t_dictionary *src = dictobj_findregistered_retain(name);
    if (!src)
        return false;
    // The contents are copied into the existing dictionary instead of swapping pointers, so others
    // who hold x->dict see the new contents too.
    dictionary_clone_to_existing(src, x->dict);
    dictobj_release(src);
    propagate(x);
    return true;
}

void dict_clone(t_dict *x, symbol *name) { dict_clone_from(x, name); }

void dict_dictionary(t_dict *x, symbol *name)
{
    // The inlet is read before the clone, because the notifications sent during it can bring in
    // other messages.
    long in = proxy_getinlet(&x->ob);
    dict_clone_from(x, name);
    // The left inlet sends the name on even when the clone was refused, for instance because the
    // box received its own name; the right one never sends.
    if (in == 0)
        dict_bang(x);
}

void dict_clear(t_dict *x)
{
    dictionary_clear(x->dict);
    propagate(x);
}

void dict_remove(t_dict *x, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    t_dictionary *target = nullptr;
    symbol *key = nullptr;
    long index = -1;
    // A path that cannot be followed and a key that is not there end in the same message, held
    // back by the quiet flag.
    long err = dictobj_key_parse(&x->ob, x->dict, argv, 0, &target, &key, &index);
    if (err == 0)
        err = dictionary_deleteentry(target, key);
    if (err != 0) {
        if (!x->quiet)
            object_error(&x->ob, "failed to remove key named '%s'", key_text(argv).c_str());
        return;
    }
    propagate(x);
}

void dict_parse(t_dict *x, symbol *s, long argc, atom *argv)
{
    t_dictionary *parsed = nullptr;
    dictobj_dictionaryfromatoms_extended(&parsed, s, argc, argv);
    if (parsed) {
        // The parsed dictionary is copied and therefore freed here, unlike in dict_setparse, where
        // it is handed over.
        dictionary_clone_to_existing(parsed, x->dict);
        object_free(parsed);
    }
    propagate(x);
}

void dict_setparse(t_dict *x, symbol *s, long argc, atom *argv)
{
    // Needs the path and at least one atom of dictionary text after it.
    if (argc < 2)
        return;
    t_dictionary *target = nullptr;
    symbol *key = nullptr;
    if (dictobj_key_parse(&x->ob, x->dict, argv, 0, &target, &key, nullptr) != 0)
        return;
    t_dictionary *parsed = nullptr;
    dictobj_dictionaryfromatoms_extended(&parsed, s, argc - 1, argv + 1);
    if (!parsed)
        return;
    // The target takes the parsed dictionary over as its entry, so it must not be freed here.
    dictionary_appenddictionary(target, key, (object *)parsed);
    propagate(x);
}

// ---- Coll exchange ----

// The coll bound to the name, or null after the console line. Only an
// object of class "coll" is taken: any other bound object is never read.
object *coll_of(t_dict *x, symbol *name)
{
    object *bound = name ? name->thing : nullptr;
    if (!bound || !object_class(bound)) {
        object_error(&x->ob, "%s is not an object reference", name ? name->name : "");
        return nullptr;
    }
    if (object_classname(bound) != _sym_coll) {
        object_error(&x->ob, "%s is not a valid coll reference", name->name);
        return nullptr;
    }
    return bound;
}

void dict_pull_from_coll(t_dict *x, symbol *name)
{
    object *coll = coll_of(x, name);
    (void)coll;
}

void dict_push_to_coll(t_dict *x, symbol *name)
{
    atom args[2];
    atom_setsym(args, name);
    atom_setlong(args + 1, 1);
    // Makes a coll for the length of this call and fills it through its "store" message, so
    // nothing here depends on how a coll keeps its data. It is freed at the end on both paths.
    auto *coll = (object *)object_new_typed(_sym_box, _sym_coll, 2, args);
    if (!coll)
        return;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(x->dict, &count, &keys) == 0) {
        for (long i = 0; i < count; i++) {
            long n = 0;
            atom *values = nullptr;
            // Keys without a value, or with a single null atom, are passed over.
            if (dictionary_getatoms(x->dict, keys[i], &n, &values) != 0 || n < 1 ||
                (n == 1 && atom_gettype(values) == ATOM_NONE))
                continue;
            std::vector<atom> msg(1);
            atom_setsym(&msg[0], keys[i]);
            for (long j = 0; j < n; j++) {
                if (atom_gettype(values + j) == ATOM_OBJ &&
                    is_dictionary((object *)atom_getobj(values + j))) {
                    // A nested dictionary cannot travel as a pointer, so it becomes the word
                    // "dictionary" and its name: a key k holding the dictionary s is stored as k
                    // dictionary s. If it has no name, the word stands alone.
                    atom a;
                    atom_setsym(&a, _sym_dictionary);
                    msg.push_back(a);
                    if (symbol *sub =
                            dictobj_namefromptr((t_dictionary *)atom_getobj(values + j))) {
                        atom_setsym(&a, sub);
                        msg.push_back(a);
                    }
                } else {
                    msg.push_back(values[j]);
                }
            }
            object_method_typed(coll, _sym_store, (long)msg.size(), msg.data(), nullptr);
        }
        dictionary_freekeys(x->dict, count, keys);
    }
    object_free(coll);
}

// ---- Files ----

constexpr size_t kMaxName = 2047;

// A type that is still 0 stands for neither format, which is how callers ask apply_suffix to go by
// the name.
const t_fourcc kJSON = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
const t_fourcc kYAML = FOUR_CHAR_CODE('Y', 'A', 'M', 'L');

bool ends_with(const std::string &s, const char *tail)
{
    size_t n = strlen(tail);
    // The length is compared first, since s.size() - n would wrap round for a name shorter than
    // the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The suffix rule: a known type gets its suffix unless the name has it; no
// type takes it from the suffix, and any other name becomes JSON.
void apply_suffix(std::string &name, t_fourcc *type)
{
    // With type 0, "a" becomes "a.json" and "a.yml" stays and sets the type to YAML. With the type
    // JSON, "a.yml" becomes "a.yml.json". The comparison heeds case, so "A.JSON" becomes
    // "A.JSON.json".
    bool yaml_name = ends_with(name, ".yaml") || ends_with(name, ".yml");
    if (*type == kYAML) {
        if (!yaml_name)
            name += ".yaml";
    } else if (*type == kJSON) {
        if (!ends_with(name, ".json"))
            name += ".json";
    } else if (yaml_name) {
        *type = kYAML;
    } else {
        if (!ends_with(name, ".json"))
            name += ".json";
        *type = kJSON;
    }
    // Cut again after the suffix was added, so the name fits the buffers of kMaxName + 1
    // characters with their closing null.
    if (name.size() > kMaxName)
        name.resize(kMaxName);
}

std::string absolute_path(short path, const std::string &name)
{
    // A name that is already absolute is used as it is, whatever the folder. An empty result means
    // that no path could be made.
    if (!name.empty() && name[0] == '/')
        return name;
    char buf[4096] = "";
    if (path_toabsolutesystempath(path, name.c_str(), buf) != 0)
        return "";
    return buf;
}

// Reads the named file (the suffix rule unless exact), or the one the open
// dialog gives, into the contents; 0, or an error after its console line
// (a cancelled dialog posts nothing).
long read_into(t_dict *x, bool exact, long argc, atom *argv)
{
    char name[kMaxName + 1] = "";
    short path = 0;
    t_fourcc type = 0;
    // A usable file name skips the dialog; no argument, another type or _sym_nothing opens it.
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) != _sym_nothing) {
        std::string given = atom_getsym(argv)->name;
        if (given.size() > kMaxName)
            given.resize(kMaxName);
        if (!exact)
            apply_suffix(given, &type);
        snprintf(name, sizeof name, "%s", given.c_str());
        // The search gets name as a buffer it may rewrite, so the message below uses this copy of
        // what was asked for.
        std::string wanted = name;
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
            object_error(&x->ob, "file not found: %s", wanted.c_str());
            return KIV_ERR_GENERIC;
        }
    } else if (open_dialog(name, &path, &type, nullptr, 0) != 0) {
        return KIV_ERR_GENERIC;
    }
    std::string file = name;
    // The suffix of the file actually found has the last word on YAML. This also serves exact
    // names, for which no suffix rule has set the type.
    if (ends_with(file, ".yaml") || ends_with(file, ".yml"))
        type = kYAML;
    t_dictionary *read = nullptr;
    long err = type == kYAML ? dictionary_read_yaml(name, path, &read)
                             : dictionary_read(name, path, &read);
    // The file is parsed completely into a dictionary of its own before the contents are touched,
    // so a failed read leaves them as they were. Success without a dictionary is treated as an
    // error.
    if (err == 0 && read) {
        dictionary_clone_to_existing(read, x->dict);
        object_free(read);
        propagate(x);
        return 0;
    }
    if (read)
        object_free(read);
    err = err ? err : (long)KIV_ERR_GENERIC;
    object_error(&x->ob, "cannot read dictionary: %ld", err);
    return err;
}

void dict_doread(t_dict *x, symbol *s, long argc, atom *argv)
{
    // The selector travels through the deferral to tell the messages apart: "readany" takes the
    // name exactly, while "read" and "import" follow the suffix rule.
    read_into(x, s == sym("readany"), argc, argv);
}

void dict_read(t_dict *x, symbol *s, long argc, atom *argv)
{
    // Deferred because the read may open a dialog, which belongs on the main thread. At most one
    // argument goes along: three are cut to one, and none stays none and brings up the dialog.
    defer_medium(x, as_method(dict_doread), s, (short)(argc > 1 ? 1 : argc), argv);
}

// The YAML service writes only to a file it names itself: it writes into a
// private folder of the process, and those bytes then take the same checked
// way to the target as JSON's. 0 when there is no such folder.
short yaml_scratch_folder()
{
    // Made once and then reused for the life of the process. Since 0 means both not yet made and
    // failed, a failure is tried again at the next call.
    static short id = 0;
    if (!id) {
        char temp[KIV_PATH_MAX] = "";
        if (path_tonativefolder(path_tempfolder(), temp, sizeof temp) != 0 || !*temp)
            return 0;
        std::string folder = std::string(temp) + "/dict-yaml-XXXXXX";
        // mkdtemp writes the unique part over the X characters in place, which is why it gets the
        // string's own writable buffer.
        if (!mkdtemp(folder.data()) || path_fromnativefolder(folder.c_str(), &id) != 0)
            id = 0;
    }
    return id;
}

std::string scratch_file(short folder, const char *leaf)
{
    char native[KIV_PATH_MAX] = "";
    return path_toabsolutesystempath(folder, leaf, native) == 0 ? native : "";
}

// The contents in the YAML service's form; false after the service's line.
bool yaml_bytes(t_dictionary *d, std::string *bytes)
{
    // The leaf name differs from the one in is_own_yaml on purpose: that function calls this one
    // while its own file is still in the folder, and equal names would overwrite it.
    short folder = yaml_scratch_folder();
    std::string file = folder ? scratch_file(folder, "out.yaml") : "";
    if (file.empty() || dictionary_write_yaml(d, "out.yaml", folder) != 0)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    bool ok = !in.bad();
    *bytes = text.str();
    remove(file.c_str());
    return ok;
}

// A YAML file the service wrote: read and written again, it is the same.
bool is_own_yaml(const std::string &content)
{
    short folder = yaml_scratch_folder();
    std::string file = folder ? scratch_file(folder, "in.yaml") : "";
    FILE *f = file.empty() ? nullptr : fopen(file.c_str(), "wb");
    if (!f)
        return false;
    // Closing can fail too, when buffered bytes cannot be written, so its result counts. fclose
    // stands first in the next expression so that the file is closed even after a short write.
    bool written = fwrite(content.data(), 1, content.size(), f) == content.size();
    written = fclose(f) == 0 && written;
    t_dictionary *d = nullptr;
    std::string again;
    // The comparison is byte for byte: a file whose layout or remarks the service would not write
    // in the same way is not recognised.
    bool own = written && dictionary_read_yaml("in.yaml", folder, &d) == 0 && d &&
               yaml_bytes(d, &again) && again == content;
    if (d)
        object_free(d);
    remove(file.c_str());
    return own;
}

// A dictionary's files: JSON or YAML, as this program writes them.
const char *const kDictSuffixes[] = {".json", ".yaml", ".yml", nullptr};
// The suffix chooses the test: YAML names need the round trip of is_own_yaml, all others must pass
// as dictionary JSON.
bool is_dictionary_file(const std::string &native, const std::string &content)
{
    return ends_with(native, ".yaml") || ends_with(native, ".yml") ? is_own_yaml(content)
                                                                   : ownfile_isdictjson(content);
}
// Passed to ownfile_write, which gets from it the word for messages, the suffixes and the test for
// this kind of file.
const ownfile_kind kDictKind = {"dictionary", kDictSuffixes, is_dictionary_file};

// Writes in one of two ways: a name from a message goes through ownfile_write with the bytes made
// here, and a place chosen in the dialog is written directly. Both set last_file, to the path on
// success and to null on failure.
long dict_write_to(t_dict *x, symbol *name_arg)
{
    std::string name = name_arg && name_arg != _sym_nothing ? name_arg->name : "";
    short path = path_getdefault();
    t_fourcc type = 0;
    // Must be noted now, because the dialog fills name and the two cases could no longer be told
    // apart below.
    bool chosen_by_user = name.empty();
    if (name.empty()) {
        char chosen[kMaxName + 1] = "";
        const t_fourcc types[] = {kJSON, kYAML};
        saveas_promptset("Export as file...");
        if (saveasdialog_extended(chosen, &path, &type, types, 2) != 0) {
            x->last_file = nullptr;
            return KIV_ERR_GENERIC;
        }
        name = chosen;
    }
    if (name.size() > kMaxName)
        name.resize(kMaxName);
    apply_suffix(name, &type);
    if (!chosen_by_user) {
        // A name from a message: kept to the document's folder and to this
        // program's dictionary files (see ownfile.h).
        auto make = [x](const std::string &native, std::string *bytes) {
            // The format follows the suffix of the path handed in, which apply_suffix has already
            // settled for the name.
            if (ends_with(native, ".yaml") || ends_with(native, ".yml"))
                return yaml_bytes(x->dict, bytes);
            t_handle h = nullptr;
            if (dictionary_serializeblob(x->dict, &h) != 0 || !h)
                return false;
            *bytes = *h ? *h : "";
            // The handle is freed after its text was copied into bytes; a handle without text
            // gives empty bytes and still counts as success.
            sysmem_freehandle(h);
            return true;
        };
        std::string written =
            ownfile_write(&x->ob, name.c_str(), docfolder_get(&x->ob), kDictKind, make);
        // An empty path is how a refused or failed write is reported.
        x->last_file = written.empty() ? nullptr : gensym(written.c_str());
        return written.empty() ? (long)KIV_ERR_GENERIC : 0;
    }
    std::string file = absolute_path(path, name);
    // This value stands when no absolute path could be made, so that case also ends in an error
    // and clears last_file.
    long err = KIV_ERR_GENERIC;
    if (!file.empty())
        err = type == kYAML ? dictionary_write_yaml(x->dict, name.c_str(), path)
                            : dictionary_write(x->dict, name.c_str(), path);
    x->last_file = err == 0 ? gensym(file.c_str()) : nullptr;
    return err;
}

void dict_dowrite(t_dict *x, symbol *, long argc, atom *argv)
{
    // A first argument that is not a symbol is treated like none and leads to the save dialog.
    dict_write_to(x, argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr);
}

void dict_write(t_dict *x, symbol *s, long argc, atom *argv)
{
    defer_medium(x, as_method(dict_dowrite), s, (short)(argc > 1 ? 1 : argc), argv);
}

// Runs at once, without deferral. The remembered path goes in as a name, so even a file first
// chosen in the dialog is rewritten through ownfile_write.
void dict_writeagain(t_dict *x) { dict_write_to(x, x->last_file); }

// ---- The editing window ----

// The contents as JSON text, or empty when they cannot be written.
std::string contents_json(t_dict *x)
{
    std::string text;
    t_jsonwriter *w = jsonwriter_new();
    t_handle h = nullptr;
    // Each step runs only if the one before it succeeded, and the text is copied out before the
    // writer is freed.
    if (w && jsonwriter_writedictionary(w, x->dict) == 0 && jsonwriter_getoutput(w, &h) == 0 && h &&
        *h)
        text = *h;
    if (w)
        object_free(w);
    return text;
}

// Opens the text editor on the contents as JSON; one already open is only
// shown again, its text as the user left it.
void dict_edit(t_dict *x)
{
    if (!x->editor) {
        std::string text = contents_json(x);
        // The record is passed as the editor's owner and answers it through "okclose", "edclose"
        // and "getsyntax".
        x->editor = (object *)object_new(_sym_nobox, _sym_jed, x, 0);
        if (!x->editor) {
            object_error(&x->ob, "no text editor to edit the dictionary in");
            return;
        }
        object_attr_setsym(x->editor, _sym_title, sym("Dictionary Editor"));
        object_attr_setchar(x->editor, sym("scratch"), 1);
        // The text goes in before the window is shown below, and it is set only for a new editor,
        // so reopening does not overwrite what the user is typing.
        object_method(x->editor, _sym_settext, text.c_str(), _sym_utf_8);
    }
    object_method(x->editor, _sym_vis);
}

// The editor asks whether it may close: its text replaces the contents when
// it parses as JSON (3: close without asking); otherwise the user fixes it
// (4: stay open) or discards it.
void dict_okclose(t_dict *x, char *, short *result)
{
    if (!result)
        return;
    *result = 3;
    // The editor returns a block that this function must free, on the empty path as well as after
    // parsing.
    char *text = nullptr;
    if (x->editor)
        object_method(x->editor, sym("gettext"), &text);
    // An empty editor closes without touching the contents: it does not clear the dictionary.
    if (!text || !*text) {
        if (text)
            sysmem_freeptr(text);
        return;
    }
    t_dictionary *parsed = nullptr;
    char error_text[JSONREADER_ERRORSTRING_SIZE] = "";
    long err = dictobj_dictionaryfromstring(&parsed, text, 1, error_text);
    sysmem_freeptr(text);
    if (err == 0 && parsed) {
        // No notification here: dict_edclose sends it once the window is really gone.
        dictionary_clone_to_existing(parsed, x->dict);
        object_free(parsed);
        return;
    }
    if (parsed)
        object_free(parsed);
    // The alert shows the parser's own error text, so the user can find the place to correct.
    long button =
        wind_advise_explain(x->editor, "Cannot Parse JSON: Please Fix The Errors", error_text,
                            "Stop and Fix Problem", "Discard Changes and Continue", nullptr);
    // Only the choice to discard (3, the second button) gives the text up;
    // an alert no one answered keeps the window and the user's text.
    if (button != 3) {
        *result = 4;
        return;
    }
    object_error(&x->ob, "unable to parse dictionary from the editor window");
}

void dict_edclose(t_dict *x, char **, long)
{
    // Cleared first, so that a client reacting below can open a new window and dict_free does not
    // free an editor that is already closing.
    x->editor = nullptr;
    object_notify(x, sym("editor_closed"), x->name);
    // Announces the text that dict_okclose took in; it is also sent when nothing was changed.
    propagate(x);
}

void dict_dowclose(t_dict *x)
{
    // Tested here and not before the deferral, since the window may have been closed in the
    // meantime.
    if (x->editor)
        object_method(x->editor, _sym_wclose);
}

void dict_wclose(t_dict *x) { defer(x, as_method(dict_dowclose), nullptr, 0, nullptr); }

// The editor asks with the place for its answer: the contents are JSON.
symbol *dict_getsyntax(t_dict *, symbol **syntax, object *)
{
    if (syntax)
        *syntax = sym(".js");
    return sym(".js");
}

// ---- Saving with the patcher, value protocol, assistance ----

long dict_appendtodictionary(t_dict *x, t_dictionary *box)
{
    // The box takes ownership of what it is given, so it gets a clone. dict_new finds it again
    // under the same _sym_data key when the patcher is opened.
    if (x->embed && box)
        if (t_dictionary *copy = dictionary_clone(x->dict))
            dictionary_appenddictionary(box, _sym_data, (object *)copy);
    return 0;
}

// The value protocol: the value is one atom holding the dictionary; a value
// set is copied in and announced by name, without propagation.
long dict_getvalueof(t_dict *x, long *argc, atom **argv)
{
    if (!argc || !argv)
        return KIV_ERR_GENERIC;
    // Room is allocated when the caller brought none; otherwise the answer goes into the caller's
    // first atom.
    if (!*argc || !*argv) {
        *argv = (atom *)sysmem_newptr(sizeof(atom));
        if (!*argv)
            return KIV_ERR_OUT_OF_MEM;
    }
    *argc = 1;
    // This is the live dictionary and not a copy, so the receiver must not free it.
    atom_setobj(*argv, x->dict);
    return 0;
}

long dict_setvalueof(t_dict *x, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ || !is_dictionary((object *)atom_getobj(argv)))
        return KIV_ERR_GENERIC;
    auto *from = (t_dictionary *)atom_getobj(argv);
    // dict_getvalueof hands out x->dict itself, so the same object can come straight back; it must
    // not be cloned onto itself.
    if (from != x->dict)
        dictionary_clone_to_existing(from, x->dict);
    dict_bang(x);
    return 0;
}

void dict_assist(t_dict *, void *, long kind, long n, char *out)
{
    // The texts stand in the order of the inlets and of out[]. A kind or number outside these
    // ranges gives an empty text.
    static const char *const inlets[] = {"dictionary input clones and sends, bang sends",
                                         "dictionary input clones but does not send"};
    static const char *const outlets[] = {
        "dictionary", "value for an invidual key in response to the 'get' message",
        "list of keys in response to 'getkeys' message",
        "list of dictionaries in response to 'getnames' message"};
    if (!out)
        return;
    const char *text = "";
    if (kind == 1 && n >= 0 && n < 2)
        text = inlets[n];
    else if (kind == 2 && n >= 0 && n < 4)
        text = outlets[n];
    snprintf(out, 512, "%s", text);
}

// ---- Lifecycle ----

void *dict_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_dict *)object_alloc(g_dict_class);
    if (!x)
        return nullptr;
    // The number of arguments before the first attribute: for "foo data.json @quiet 1" it is 2,
    // and the 4 - 2 = 2 remaining atoms are processed as attributes.
    long plain = attr_args_offset((int32_t)argc, argv);
    symbol *name = nullptr;
    bool dictionary_arg = false;
    if (plain > 0) {
        if (atom_gettype(argv) == ATOM_SYM) {
            name = atom_getsym(argv);
        } else if (atom_gettype(argv) == ATOM_OBJ) {
            object *o = (object *)atom_getobj(argv);
            if (object_classname(o) == _sym_string) {
                name = gensym(string_getptr((t_string *)o));
            } else if (is_dictionary(o)) {
                // A dictionary given as argument is joined through its name, so its contents are
                // shared and not copied. The flag keeps saved box data from overwriting them
                // below.
                dictionary_arg = true;
                name = dictobj_namefromptr((t_dictionary *)o);
            }
        }
    }
    // Outlets are created from right to left, each new one landing to the left of the others, so
    // out[0] must be made last to be the leftmost.
    for (int k = 3; k >= 1; k--)
        x->out[k] = (outlet *)outlet_new(x, nullptr);
    x->out[0] = (outlet *)outlet_new(x, "dictionary");
    x->proxy = proxy_new(x, 1, &x->inletnum);
    // Runs before the plain name is used: with "foo @name bar" the setter has already joined
    // "bar", and "foo" is never registered.
    attr_args_process(x, (short)(argc - plain), argv + plain);
    if (!x->dict)
        dict_setname(x, name);
    if (!x->dict) {
        // dict_free copes with this half-made record: it tests each pointer, and removing a record
        // that is not in the list changes nothing.
        object_free(x);
        return nullptr;
    }
    if (!dictionary_arg) {
        // While a box is being created this symbol is bound to its saved dictionary, and to
        // nothing otherwise. Data that dict_appendtodictionary saved there replaces the contents,
        // even those of a dictionary that others already share.
        object *box = _sym_pound_D->thing;
        object *data = nullptr;
        if (is_dictionary(box) &&
            dictionary_getdictionary((t_dictionary *)box, _sym_data, &data) == 0 &&
            is_dictionary(data))
            dictionary_clone_to_existing((t_dictionary *)data, x->dict);
    }
    if (plain >= 2 && (atom_gettype(argv) == ATOM_SYM || atom_gettype(argv) == ATOM_OBJ)) {
        // The second argument is a file to read. A local atom holds it, so a string object can
        // become a symbol without changing the caller's arguments.
        atom file = argv[1];
        if (atom_gettype(&file) == ATOM_OBJ && object_classname(atom_getobj(&file)) == _sym_string)
            atom_setsym(&file, gensym(string_getptr((t_string *)atom_getobj(&file))));
        if (atom_gettype(&file) == ATOM_SYM)
            defer_low(x, as_method(dict_doread), _sym_read, 1, &file);
    }
    std::lock_guard<std::recursive_mutex> hold(g_instances_lock);
    // Last, so that propagate cannot reach a record that is unfinished or about to be freed.
    g_instances.push_back(x);
    return x;
}

void dict_free(t_dict *x)
{
    {
        // Removed before anything is released, so that a propagate on another thread cannot find a
        // record that is being taken apart. The block ends the lock before the objects below are
        // freed.
        std::lock_guard<std::recursive_mutex> hold(g_instances_lock);
        g_instances.erase(std::remove(g_instances.begin(), g_instances.end(), x),
                          g_instances.end());
    }
    if (x->text_cache)
        object_free(x->text_cache);
    // Gives up this record's reference only; the dictionary lives on while other holders of the
    // name remain.
    if (x->dict)
        dictobj_release(x->dict);
    if (x->editor)
        object_free(x->editor);
    if (x->proxy)
        object_free(x->proxy);
}

// The class owns an attribute it accepted; one it refused is freed here. Null is allowed, so the
// result of attr_offset_new can be passed straight in.
void add_attr(kivclass *c, t_attr *a)
{
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

// ---- The method wrapper ----

// "dictwrap": the same record without inlets or outlets, for callers that
// take each answer back as one atom.
kivclass *g_dictwrap_class = nullptr;

// Makes a wrapper around the named dictionary, or around a new one with a unique name when name is
// null. It joins the instance list, so changes made through a box of the same name notify its
// clients too.
t_dict *wrap_new_holding(symbol *name)
{
    auto *x = (t_dict *)object_alloc(g_dictwrap_class);
    if (!x)
        return nullptr;
    dict_setname(x, name);
    if (!x->dict) {
        object_free(x);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> hold(g_instances_lock);
    g_instances.push_back(x);
    return x;
}

// Unlike dict_new it takes neither a file argument nor saved box data. An "@name" is handled after
// the dictionary exists, so dict_setname then swaps it and releases the first one.
void *dictwrap_new(symbol *, long argc, atom *argv)
{
    long plain = attr_args_offset((int32_t)argc, argv);
    symbol *name = plain > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    t_dict *x = wrap_new_holding(name);
    if (x)
        attr_args_process(x, (short)(argc - plain), argv + plain);
    return x;
}

// Answers 0, or -1 for a wrapper without a dictionary.
long wrap_answer(t_dict *x, atom *rv)
{
    // The answer tells whether there is a dictionary, not whether the operation worked: a set that
    // fails later has already answered 0, and its error goes to the console.
    atom_setlong(rv, x->dict ? 0 : -1);
    return x->dict ? 0 : -1;
}

// The pattern of the wrappers below: put the answer into rv, run the box's own function if there
// is a dictionary, and return 0, since the caller reads rv.
long wrap_set(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (wrap_answer(x, rv) == 0)
        dict_store(x, argc, argv, false);
    return 0;
}
long wrap_replace(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (wrap_answer(x, rv) == 0)
        dict_store(x, argc, argv, true);
    return 0;
}
long wrap_append(t_dict *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (wrap_answer(x, rv) == 0)
        dict_append(x, s, argc, argv);
    return 0;
}
long wrap_parse(t_dict *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (wrap_answer(x, rv) == 0)
        dict_parse(x, s, argc, argv);
    return 0;
}
long wrap_setparse(t_dict *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (wrap_answer(x, rv) == 0)
        dict_setparse(x, s, argc, argv);
    return 0;
}
long wrap_clear(t_dict *x, symbol *, long, atom *, atom *rv)
{
    if (wrap_answer(x, rv) == 0)
        dict_clear(x);
    return 0;
}
long wrap_remove(t_dict *x, symbol *s, long argc, atom *argv, atom *rv)
{
    if (wrap_answer(x, rv) == 0)
        dict_remove(x, s, argc, argv);
    return 0;
}
long wrap_clone(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    // A missing or non-symbol name does nothing, though the answer is still 0.
    if (wrap_answer(x, rv) == 0 && argc > 0 && atom_gettype(argv) == ATOM_SYM)
        dict_clone_from(x, atom_getsym(argv));
    return 0;
}

// A value handed back: a dictionary as a new wrapper holding a copy of it.
atom wrap_value(const atom *a)
{
    atom out = *a;
    if (atom_gettype(a) == ATOM_OBJ && is_dictionary((object *)atom_getobj(a))) {
        // The copy gets a unique name of its own, so the caller can change it without touching the
        // dictionary it came from.
        t_dict *w = wrap_new_holding(nullptr);
        if (w)
            dictionary_clone_to_existing((t_dictionary *)atom_getobj(a), w->dict);
        atom_setobj(&out, w);
    }
    return out;
}

long wrap_get(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    // Set first, so that each early return, and an index past the end, answers -1.
    atom_setlong(rv, -1);
    if (!x->dict || argc < 1)
        return 0;
    long count = 0, index = -1;
    atom *atoms = nullptr;
    if (!lookup(x, argv, &count, &atoms, &index) || count < 1 ||
        (count == 1 && atom_gettype(atoms) == ATOM_NONE))
        return 0;
    // With 1 2 3 stored, index 1 answers 2 and index 3 leaves -1. Without an index one atom is
    // answered as it is, and several become a new array whose dictionaries are wrapped one by one.
    if (index >= 0) {
        if (index < count)
            *rv = wrap_value(atoms + index);
    } else if (count == 1) {
        *rv = wrap_value(atoms);
    } else {
        std::vector<atom> values;
        for (long i = 0; i < count; i++)
            values.push_back(wrap_value(atoms + i));
        atom_setobj(rv, atomarray_new((long)values.size(), values.data()));
    }
    return 0;
}

long wrap_contains(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, -1);
    if (x->dict && argc >= 1)
        atom_setlong(rv, path_exists(x, argv) ? 1 : 0);
    return 0;
}

atom symbols_array(const std::vector<symbol *> &names)
{
    // All names go in as elements, while send_symbols spends the first one as the message.
    std::vector<atom> list(names.size());
    for (size_t i = 0; i < names.size(); i++)
        atom_setsym(&list[i], names[i]);
    atom a;
    atom_setobj(&a, atomarray_new((long)list.size(), list.data()));
    return a;
}

long wrap_getkeys(t_dict *x, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, -1);
    long count = 0;
    symbol **keys = nullptr;
    if (!x->dict || dictionary_getkeys_ordered(x->dict, &count, &keys) != 0)
        return 0;
    // Copied before the key list is freed; the symbols outlive that list.
    std::vector<symbol *> names(keys, keys + count);
    dictionary_freekeys(x->dict, count, keys);
    *rv = symbols_array(names);
    return 0;
}

long wrap_stringify(t_dict *x, symbol *, long, atom *, atom *rv)
{
    atom_setlong(rv, -1);
    t_jsonwriter *w = x->dict ? jsonwriter_new() : nullptr;
    if (!w)
        return 0;
    t_handle h = nullptr;
    if (jsonwriter_writedictionary(w, x->dict) == 0 && jsonwriter_getoutput(w, &h) == 0 && h) {
        // One string object per wrapper is reused, so the text handed out earlier changes with the
        // next call. It stays the wrapper's, and the caller must not free it.
        if (!x->text_cache)
            x->text_cache = string_new(*h);
        else
            string_replace(x->text_cache, *h);
        atom_setobj(rv, x->text_cache);
    }
    object_free(w);
    return 0;
}

long wrap_getnames(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, -1);
    // The optional argument asks for unique names as well; without it they are left out.
    if (x->dict)
        *rv = symbols_array(registered_names(argc > 0 ? atom_getlong(argv) : 0));
    return 0;
}

// The file methods answer the error code of the read or write.
long wrap_import(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    // Runs at once instead of being deferred as in the box, because the caller waits for the error
    // code. Without an argument it opens the dialog.
    atom_setlong(rv, x->dict ? read_into(x, false, std::min(argc, 1L), argv) : -1);
    return 0;
}
long wrap_readany(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, x->dict ? read_into(x, true, std::min(argc, 1L), argv) : -1);
    return 0;
}
long wrap_export(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    atom_setlong(rv, x->dict ? dict_write_to(x, name) : -1);
    return 0;
}
long wrap_writeagain(t_dict *x, symbol *, long, atom *, atom *rv)
{
    // As in the box, a null last_file opens the save dialog.
    atom_setlong(rv, x->dict ? dict_write_to(x, x->last_file) : -1);
    return 0;
}
long wrap_pull_from_coll(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (wrap_answer(x, rv) == 0 && argc > 0 && atom_gettype(argv) == ATOM_SYM)
        dict_pull_from_coll(x, atom_getsym(argv));
    return 0;
}
long wrap_push_to_coll(t_dict *x, symbol *, long argc, atom *argv, atom *rv)
{
    if (wrap_answer(x, rv) == 0 && argc > 0 && atom_gettype(argv) == ATOM_SYM)
        dict_push_to_coll(x, atom_getsym(argv));
    return 0;
}

void dictwrap_initclass(void)
{
    // The record size and dict_free are those of the box, which is what allows the shared
    // functions to work on either class.
    kivclass *c = class_new("dictwrap", as_method(dictwrap_new), as_method(dict_free),
                            sizeof(t_dict), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // These methods answer through the extra atom. Both import names share one method and both
    // export names another: the suffix of the file chooses the format, so "a.yaml" is YAML under
    // either name.
    const class_methodentry methods[] = {
        {"clear", as_method(wrap_clear), ATOM_GIMMEBACK},
        {"remove", as_method(wrap_remove), ATOM_GIMMEBACK},
        {"clone", as_method(wrap_clone), ATOM_GIMMEBACK},
        {"get", as_method(wrap_get), ATOM_GIMMEBACK},
        {"set", as_method(wrap_set), ATOM_GIMMEBACK},
        {"replace", as_method(wrap_replace), ATOM_GIMMEBACK},
        {"append", as_method(wrap_append), ATOM_GIMMEBACK},
        {"parse", as_method(wrap_parse), ATOM_GIMMEBACK},
        {"setparse", as_method(wrap_setparse), ATOM_GIMMEBACK},
        {"getkeys", as_method(wrap_getkeys), ATOM_GIMMEBACK},
        {"contains", as_method(wrap_contains), ATOM_GIMMEBACK},
        {"stringify", as_method(wrap_stringify), ATOM_GIMMEBACK},
        {"getnames", as_method(wrap_getnames), ATOM_GIMMEBACK},
        {"import_json", as_method(wrap_import), ATOM_GIMMEBACK},
        {"import_yaml", as_method(wrap_import), ATOM_GIMMEBACK},
        {"readany", as_method(wrap_readany), ATOM_GIMMEBACK},
        {"export_json", as_method(wrap_export), ATOM_GIMMEBACK},
        {"export_yaml", as_method(wrap_export), ATOM_GIMMEBACK},
        {"writeagain", as_method(wrap_writeagain), ATOM_GIMMEBACK},
        {"pull_from_coll", as_method(wrap_pull_from_coll), ATOM_GIMMEBACK},
        {"push_to_coll", as_method(wrap_push_to_coll), ATOM_GIMMEBACK},
    };
    class_addmethods(c, methods);
    // Read directly from the field but written through dict_name_set, since a plain store would
    // change the name and leave the old dictionary attached.
    add_attr(c, attr_offset_new("name", _sym_symbol, 0, nullptr, as_method(dict_name_set),
                                (long)offsetof(t_dict, name)));
    add_attr(
        c, attr_offset_new("quiet", _sym_char, 0, nullptr, nullptr, (long)offsetof(t_dict, quiet)));
    class_register(_sym_nobox, c);
    g_dictwrap_class = c;
}

}  // namespace

void dictobj_initclass(void)
{
    // The pointer is set once the class is registered, so later calls do nothing, while a call
    // that failed to make the class can be repeated.
    if (g_dict_class)
        return;
    kivclass *c = class_new("dict", as_method(dict_new), as_method(dict_free), sizeof(t_dict),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Entries marked ATOM_CANT are called by the program and cannot be sent as messages from a
    // patcher. "read", "import" and "readany" share one function, which passes the selector on to
    // tell them apart.
    const class_methodentry messages[] = {
        {"bang", as_method(dict_bang), ATOM_NONE},
        {"dictionary", as_method(dict_dictionary), ATOM_SYM},
        {"clone", as_method(dict_clone), ATOM_SYM},
        {"clear", as_method(dict_clear), ATOM_NONE},
        {"set", as_method(dict_set), ATOM_GIMME},
        {"replace", as_method(dict_replace), ATOM_GIMME},
        {"append", as_method(dict_append), ATOM_GIMME},
        {"setparse", as_method(dict_setparse), ATOM_GIMME},
        {"parse", as_method(dict_parse), ATOM_GIMME},
        {"remove", as_method(dict_remove), ATOM_GIMME},
        {"get", as_method(dict_get), ATOM_GIMME},
        {"gettype", as_method(dict_gettype), ATOM_GIMME},
        {"getsize", as_method(dict_getsize), ATOM_GIMME},
        {"contains", as_method(dict_contains), ATOM_GIMME},
        {"getkeys", as_method(dict_getkeys), ATOM_DEFLONG},
        {"getnames", as_method(dict_getnames), ATOM_DEFLONG},
        {"read", as_method(dict_read), ATOM_GIMME},
        {"import", as_method(dict_read), ATOM_GIMME},
        {"readany", as_method(dict_read), ATOM_GIMME},
        {"write", as_method(dict_write), ATOM_GIMME},
        {"export", as_method(dict_write), ATOM_GIMME},
        {"writeagain", as_method(dict_writeagain), ATOM_NONE},
        {"pull_from_coll", as_method(dict_pull_from_coll), ATOM_SYM},
        {"push_to_coll", as_method(dict_push_to_coll), ATOM_SYM},
        {"appendtodictionary", as_method(dict_appendtodictionary), ATOM_CANT},
        {"edit", as_method(dict_edit), ATOM_NONE},
        {"dblclick", as_method(dict_edit), ATOM_CANT},
        {"wclose", as_method(dict_wclose), ATOM_NONE},
        {"okclose", as_method(dict_okclose), ATOM_CANT},
        {"edclose", as_method(dict_edclose), ATOM_CANT},
        {"getsyntax", as_method(dict_getsyntax), ATOM_CANT},
        {"getvalueof", as_method(dict_getvalueof), ATOM_CANT},
        {"setvalueof", as_method(dict_setvalueof), ATOM_CANT},
        {"assist", as_method(dict_assist), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_attr(c, attr_offset_new("name", _sym_symbol, 0, nullptr, as_method(dict_name_set),
                                (long)offsetof(t_dict, name)));
    // Belongs to the box alone: a wrapper is not saved with a patcher, so it has no "embed".
    add_attr(
        c, attr_offset_new("embed", _sym_char, 0, nullptr, nullptr, (long)offsetof(t_dict, embed)));
    add_attr(
        c, attr_offset_new("quiet", _sym_char, 0, nullptr, nullptr, (long)offsetof(t_dict, quiet)));
    class_attr_addattr_parse(c, _sym_name, "label", _sym_symbol, 0, "Name");
    class_attr_addattr_parse(c, _sym_name, "category", _sym_symbol, 0, "Dictionary");
    class_attr_addattr_parse(c, _sym_embed, "label", _sym_symbol, 0, "Embed");
    class_attr_addattr_parse(c, _sym_embed, "category", _sym_symbol, 0, "Storage");
    class_attr_addattr_parse(c, _sym_embed, "style", _sym_symbol, 0, "onoff");
    // Saves the flag itself with the patcher, so a box that embeds its contents still does so
    // after reopening.
    class_attr_addattr_parse(c, _sym_embed, "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, sym("quiet"), "label", _sym_symbol, 0, "Quiet");
    class_register(_sym_box, c);
    g_dict_class = c;
    dictwrap_initclass();
}
