// Making boxes: the patcher's "newobject" finds the class a box dictionary
// names in the patcher's class name space and makes the box inside the
// patcher, or puts a placeholder box in its place that keeps the whole
// dictionary; the paste offset and the log of new boxes. "#P" and the
// default path are put back on every way out. Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/obex.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

namespace {

// Makes the default path the one folder, without its subfolders. A patcher's
// boxes are made one after another with the same folder: the list that
// already holds just that folder is left as it is rather than rebuilt.
void set_default_folder(short path)
{
    const t_pathlink *l = g_path_pathlist_default;
    if (path < 0 && l && !l->next && l->id == path && l->root == path && l->parent == 0 &&
        l->subfolders == 0 && l->mark == 0)
        return;
    path_setdefault(path, 0);
}

// Binds "#P" to the patcher and sets the default path for one call.
struct NewObjectScope {
    object *saved_patcher;
    short saved_path;
    explicit NewObjectScope(jpatcher_record *p)
        : saved_patcher(_sym_pound_P->thing), saved_path(path_getdefault())
    {
        _sym_pound_P->thing = &p->ob;
        short path = p->path;
        if (path == 0 && !p->loadparent)
            path = path_getapppath();
        set_default_folder(path);
    }
    ~NewObjectScope()
    {
        _sym_pound_P->thing = saved_patcher;
        set_default_folder(saved_path);
    }
    NewObjectScope(const NewObjectScope &) = delete;
    NewObjectScope &operator=(const NewObjectScope &) = delete;
};

// A dictionary-form class may rewrite entries of the caller's dictionary
// through "replaced_args".
void apply_replaced_args(t_dictionary *d)
{
    symbol *key = _sym_replaced_args;
    object *replaced = nullptr;
    if (dictionary_getdictionary(d, key, &replaced) != 0 || !replaced)
        return;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered((t_dictionary *)replaced, &count, &keys);
    for (long i = 0; i < count; i++) {
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms((t_dictionary *)replaced, keys[i], &n, &v) != 0)
            continue;
        // The entry takes copies: an array or dictionary in the value is
        // owned by "replaced", which is freed below.
        long cn = 0;
        atom *copy = nullptr;
        if (n > 0 && cloneatoms(n, v, &cn, &copy) != 0)
            continue;
        dictionary_deleteentry(d, keys[i]);
        dictionary_appendatoms(d, keys[i], cn, copy);
        if (copy)
            sysmem_freeptr(copy);
    }
    if (keys)
        dictionary_freekeys((t_dictionary *)replaced, count, keys);
    dictionary_deleteentry(d, key);
}

object *make_from_dictionary(jpatcher_record *p, t_dictionary *d, symbol *classname)
{
    kivclass *c = class_findbyname_casefree(p->classnamespace, classname);
    object *box = nullptr;
    // "#D" names the box dictionary while its box is made, so the object
    // inside can take what it saved there ("data" of an embedding "dict").
    object *saved_dictionary = _sym_pound_D->thing;
    _sym_pound_D->thing = &d->ob;
    if (c && (c->flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR)) {
        dictionary_appendobject_flags(d, _sym_pound_P, &p->ob, CONTAINER_FLAG_REFERENCE);
        atom a;
        atom_setobj(&a, d);
        box = (object *)object_new_ofclass(c, 1, &a);
        dictionary_chuckentry(d, _sym_pound_P);
        apply_replaced_args(d);
    } else if (c) {
        atom a[2];
        atom_setobj(a, &p->ob);
        atom_setobj(a + 1, d);
        box = (object *)object_new_ofclass(c, 2, a);
    }
    _sym_pound_D->thing = saved_dictionary;
    if (box && !jbox_isbox(box)) {
        // Only boxes can stand in a patcher.
        object_free(box);
        box = nullptr;
    }
    if (box) {
        jpatcher_offsetobject(&p->ob, box);
        return box;
    }
    long n = 0;
    atom *v = nullptr;
    if (!dictionary_hasentry(d, _sym_patching_rect) &&
        dictionary_getatoms(d, _sym_patching_position, &n, &v) == 0 && n >= 2) {
        atom r[4] = {v[0], v[1]};
        atom_setfloat(r + 2, 100.0);
        atom_setfloat(r + 3, 20.0);
        dictionary_appendatoms(d, _sym_patching_rect, 4, r);
    }
    box = jpatcher_makejuibogus(&p->ob, classname, d);
    if (box)
        jpatcher_offsetobject(&p->ob, box);
    return box;
}

}  // namespace

namespace {

// The box of the box's own dictionary: -1 without a class to make.
long box_from_dictionary(jpatcher_record *p, t_dictionary *d, object **box)
{
    symbol *classname = nullptr;
    if (dictionary_getsym(d, _sym_kivclass, &classname) != 0 || !classname ||
        classname == _sym_nothing)
        return -1;
    *box = make_from_dictionary(p, d, classname);
    return 0;
}

// What a new box gives its caller: the result, and the box as the patcher's
// last and newest.
void give_newobject(jpatcher_record *p, object *box, atom *result)
{
    if (!result)
        return;
    atom_setobj(result, box);
    p->lastobject = box;
    if (box) {
        jpatcher_appendnewobject(&p->ob, box);
        if (p->hidenewboxes)
            jbox_set_hidden(box, 1);
    }
}

}  // namespace

long jpatcher_newobject_box(object *patcher, t_dictionary *d, atom *result)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !d)
        return -1;
    NewObjectScope scope(p);
    object *box = nullptr;
    if (box_from_dictionary(p, d, &box) != 0)
        return -1;
    give_newobject(p, box, result);
    return 0;
}

KIV_EXPORT long jpatcher_newobject(object *patcher, symbol *, long argc, atom *argv, atom *result)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || argc < 1 || !argv)
        return -1;
    NewObjectScope scope(p);
    object *box = nullptr;
    if (atom_gettype(argv) == ATOM_OBJ) {
        t_dictionary *d = (t_dictionary *)object_dictionaryarg(1, argv);
        if (!d)
            return -1;
        object *inner = nullptr;
        if (dictionary_getdictionary(d, _sym_box, &inner) == 0 && inner)
            d = (t_dictionary *)inner;
        if (box_from_dictionary(p, d, &box) != 0)
            return -1;
    } else if (atom_gettype(argv) == ATOM_SYM) {
        atom rv{};
        if (object_method_typed(patcher, atom_getsym(argv), argc, argv, &rv) != 0)
            return -1;
        box = atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
        if (!box)
            return -1;
    } else {
        return -1;
    }
    give_newobject(p, box, result);
    return 0;
}

KIV_EXPORT object *jpatcher_makejuibogus(object *patcher, symbol *classname, t_dictionary *d)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return nullptr;
    t_dictionary *copy = d ? dictionary_clone(d) : dictionary_new();
    if (!copy)
        return nullptr;
    dictionary_appendobject_flags(copy, _sym_pound_P, patcher, CONTAINER_FLAG_REFERENCE);
    dictionary_appendsym(copy, _sym_realclass, classname ? classname : _sym_nothing);
    atom a;
    atom_setobj(&a, copy);
    object *box = (object *)object_new_typed(_sym_box, _sym_juibogus, 1, &a);
    dictionary_chuckentry(copy, _sym_pound_P);
    object_free(copy);
    if (box)
        object_error(box, str_tr("%s: no such object"), classname ? classname->name : "");
    return box;
}

KIV_EXPORT void jpatcher_offsetobject(object *patcher, object *box)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    t_jbox *b = jbox_cast(box);
    if (!p || !b || (p->offset[0] == 0 && p->offset[1] == 0))
        return;
    double x = 0, y = 0;
    if (jbox_get_patching_position(box, &x, &y) == 0)
        jbox_set_patching_position(box, x + p->offset[0], y + p->offset[1]);
    t_rect r = b->b_presentation_rect;
    if (r.width == 0 || r.height == 0)
        return;
    jbox_setrect(box, _sym_presentation_rect, r.x + p->offset[0], r.y + p->offset[1], r.width,
                 r.height);
}

KIV_EXPORT void jpatcher_appendnewobject(object *patcher, object *box)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !box || !p->newobjlog)
        return;
    void *last = nullptr;
    linklist_last(p->newobjlog, &last);
    if (last != box)
        linklist_append(p->newobjlog, box);
}

KIV_EXPORT t_dictionary *jpatcher_getoverriddenprototype(object *patcher, kivclass *c)
{
    if (!jpatcher_cast(patcher) || !c || !c->name)
        return nullptr;
    static symbol *const s_table = gensym("overriddenprototypes");
    static symbol *const s_create = gensym("createoverridenprototype");
    object *defaults = nullptr;
    if (object_obex_lookup(patcher, _sym_defaults, &defaults) != 0 || !defaults)
        return nullptr;
    object *table = nullptr;
    if (object_obex_lookup(patcher, s_table, &table) != 0 || !table) {
        t_hashtab *made = hashtab_new(0);
        if (!made)
            return nullptr;
        hashtab_readonly(made, 1);
        // The extension owns the table, and the table its prototypes.
        object_obex_store(patcher, s_table, (object *)made);
        table = (object *)made;
    }
    object *found = nullptr;
    if (hashtab_lookup((t_hashtab *)table, c->name, &found) == 0 && found)
        return (t_dictionary *)found;
    t_dictionary *made = (t_dictionary *)object_method(defaults, s_create, c);
    if (!made)
        return nullptr;
    dictionary_appendobject_flags(made, _sym_pound_P, patcher, CONTAINER_FLAG_REFERENCE);
    hashtab_store((t_hashtab *)table, c->name, (object *)made);
    return made;
}
