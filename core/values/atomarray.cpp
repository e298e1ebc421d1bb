// The atom array: an object owning a counted run of atoms, the dictionary's
// value for lists and the JSON reader's arrays. Atoms are copied in as they
// are (type and value word); object atoms are shared, and only freeing an
// array whose flag 1 is set frees their objects. Growing keeps the old
// storage when a larger block cannot be had, so a refused append loses
// nothing. No lock: one thread changes an array at a time.

#include "core/values/atomarray.h"
#include "core/base/objecthooks.h"

#include "core/values/atom.h"
#include "core/values/dictionary.h"
#include "core/internal/callcast.h"
#include "core/values/json.h"
#include "core/values/stringobj.h"
#include "core/base/sysmem.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/json.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

kivclass *g_atomarray_class = nullptr;

atom *atoms_alloc(long count)
{
    if (count <= 0 || (unsigned long)count > PTRDIFF_MAX / sizeof(atom))
        return nullptr;
    return (atom *)sysmem_newptr((t_ptr_size)count * sizeof(atom));
}

// Replaces the storage with a fresh copy of count atoms; empty when count is
// 0 or the block cannot be had (false then).
bool storage_replace(t_atomarray *x, long count, const atom *atoms)
{
    atom *fresh = atoms_alloc(count);
    // Copied before the old storage goes: the atoms may be part of it.
    if (fresh && atoms)
        memcpy(fresh, atoms, (size_t)count * sizeof(atom));
    else if (fresh)
        memset(fresh, 0, (size_t)count * sizeof(atom));
    if (x->atoms)
        sysmem_freeptr(x->atoms);
    x->atoms = fresh;
    x->count = fresh ? count : 0;
    return fresh || count <= 0;
}

}  // namespace

kivclass *container_class_make(const char *name, method constructor, method destructor, long size,
                               const ContainerMessage *messages, size_t count, unsigned options)
{
    return g_object_interface.class_make(name, constructor, destructor, size, messages, count,
                                         options);
}

#define AA_MESSAGE(name, fn)                                                                       \
    {                                                                                              \
        name, as_method(fn)                                                                        \
    }

KIV_EXPORT void atomarray_init(void)
{
    if (g_atomarray_class)
        return;
    static const ContainerMessage messages[] = {
        AA_MESSAGE("setatoms", atomarray_setatoms),
        AA_MESSAGE("getatoms", atomarray_getatoms),
        AA_MESSAGE("setatoms64", atomarray_setatoms),
        AA_MESSAGE("getatoms64", atomarray_getatoms),
        AA_MESSAGE("copyatoms", atomarray_copyatoms),
        AA_MESSAGE("getvalueof", atomarray_copyatoms),
        AA_MESSAGE("setvalueof", atomarray_setatoms),
        AA_MESSAGE("getindex", atomarray_getindex),
        AA_MESSAGE("setindex", atomarray_setindex),
        AA_MESSAGE("duplicate", atomarray_duplicate),
        AA_MESSAGE("getsize", atomarray_getsize),
        AA_MESSAGE("object_clone", atomarray_clone),
        AA_MESSAGE("append", atomarray_appendatom),
        AA_MESSAGE("appendatoms", atomarray_appendatoms),
        AA_MESSAGE("chuckindex", atomarray_chuckindex),
        AA_MESSAGE("clear", atomarray_clear),
        AA_MESSAGE("funall", atomarray_funall),
        AA_MESSAGE("serializeblob", atomarray_serializeblob),
        AA_MESSAGE("deserializeblob", atomarray_deserializeblob),
    };
    g_atomarray_class =
        container_class_make("atomarray", as_method(atomarray_new), as_method(atomarray_free),
                             sizeof(t_atomarray), messages);
}

#undef AA_MESSAGE

kivclass *atomarray_class(void)
{
    if (!g_atomarray_class)
        atomarray_init();
    return g_atomarray_class;
}

KIV_EXPORT t_atomarray *atomarray_new(long count, const atom *atoms)
{
    t_atomarray *x = (t_atomarray *)g_object_interface.alloc(atomarray_class());
    if (!x)
        return nullptr;
    x->count = 0;
    x->atoms = nullptr;
    x->flags = 0;
    if (count > 0 && atoms && !storage_replace(x, count, atoms)) {
        g_object_interface.free(x);  // out of memory: no array rather than an empty one
        return nullptr;
    }
    return x;
}

KIV_EXPORT void atomarray_free(t_atomarray *x)
{
    if (!x)
        return;
    if (x->flags & ATOMARRAY_FLAG_FREECHILDREN) {
        // A document's arrays of dictionaries lie scattered: each child and
        // what freeing it reads are asked for elements ahead. An array of
        // numbers and names, the most common, holds nothing to free or ask
        // for.
        for (long i = 0; i < x->count; i++) {
            if (x->atoms[i].type != ATOM_OBJ)
                continue;
            dictionary_prefetch_ahead(x->atoms, x->count, i, true);
            if (object *o = x->atoms[i].value.obj)
                g_object_interface.free(o);
        }
    }
    atomarray_clear(x);
}

KIV_EXPORT void atomarray_clear(t_atomarray *x)
{
    if (!x || !x->atoms)
        return;
    sysmem_freeptr(x->atoms);
    x->atoms = nullptr;
    x->count = 0;
}

KIV_EXPORT void atomarray_flags(t_atomarray *x, long flags)
{
    if (x)
        x->flags = flags;
}

KIV_EXPORT long atomarray_getflags(t_atomarray *x) { return x ? (long)x->flags : 0; }

KIV_EXPORT long atomarray_getsize(t_atomarray *x) { return x ? (long)x->count : 0; }

KIV_EXPORT long atomarray_getatoms(t_atomarray *x, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return KIV_ERR_GENERIC;
    *count = (long)x->count;
    *atoms = x->atoms;
    return 0;
}

KIV_EXPORT long atomarray_copyatoms(t_atomarray *x, long *count, atom **atoms)
{
    if (!x)
        return KIV_ERR_GENERIC;
    return copyatoms((long)x->count, x->atoms, count, atoms);
}

KIV_EXPORT long atomarray_getindex(t_atomarray *x, long index, atom *out)
{
    if (!x || !out || index < 0 || index >= x->count)
        return KIV_ERR_GENERIC;
    *out = x->atoms[index];
    return 0;
}

KIV_EXPORT long atomarray_setindex(t_atomarray *x, long index, const atom *a)
{
    if (!x || !a || index < 0 || index >= x->count)
        return KIV_ERR_GENERIC;
    x->atoms[index] = *a;
    return 0;
}

KIV_EXPORT long atomarray_setatoms(t_atomarray *x, long count, const atom *atoms)
{
    if (!x)
        return KIV_ERR_GENERIC;
    if (count < 0)
        count = 0;
    if (count && count == x->count && x->atoms) {
        if (atoms)
            memmove(x->atoms, atoms, (size_t)count * sizeof(atom));
        return 0;
    }
    return storage_replace(x, atoms ? count : 0, atoms) ? 0 : KIV_ERR_GENERIC;
}

KIV_EXPORT long atomarray_appendatoms(t_atomarray *x, long count, const atom *atoms)
{
    if (!x)
        return KIV_ERR_GENERIC;
    if (count <= 0 || !atoms)
        return 0;
    if (!x->atoms || !x->count)
        return atomarray_setatoms(x, count, atoms);
    if ((unsigned long)count > PTRDIFF_MAX / sizeof(atom) - (unsigned long)x->count)
        return KIV_ERR_GENERIC;
    // The appended atoms may live inside this array's own storage.
    bool inside = atoms >= x->atoms && atoms < x->atoms + x->count;
    ptrdiff_t offset = inside ? atoms - x->atoms : 0;
    atom *grown =
        (atom *)sysmem_reallocptr(x->atoms, (t_ptr_size)(x->count + count) * sizeof(atom));
    if (!grown)
        return KIV_ERR_GENERIC;
    const atom *source = inside ? grown + offset : atoms;
    memmove(grown + x->count, source, (size_t)count * sizeof(atom));
    x->atoms = grown;
    x->count += count;
    return 0;
}

KIV_EXPORT long atomarray_appendatom(t_atomarray *x, const atom *a)
{
    if (!a)
        return x ? 0 : KIV_ERR_GENERIC;
    atom copy = *a;
    return atomarray_appendatoms(x, 1, &copy);
}

KIV_EXPORT void atomarray_chuckindex(t_atomarray *x, long index)
{
    if (!x || index < 0 || index >= x->count)
        return;
    memmove(x->atoms + index, x->atoms + index + 1, (size_t)(x->count - index - 1) * sizeof(atom));
    x->count--;
    if (!x->count) {
        sysmem_freeptr(x->atoms);
        x->atoms = nullptr;
    } else if (atom *shrunk =
                   (atom *)sysmem_reallocptr(x->atoms, (t_ptr_size)x->count * sizeof(atom))) {
        x->atoms = shrunk;
    }
}

KIV_EXPORT t_atomarray *atomarray_duplicate(t_atomarray *x)
{
    return x ? atomarray_new((long)x->count, x->atoms) : nullptr;
}

KIV_EXPORT t_atomarray *atomarray_clone(t_atomarray *x)
{
    if (!x)
        return nullptr;
    t_atomarray *copy = atomarray_new((long)x->count, x->atoms);
    if (!copy)
        return nullptr;
    copy->flags = x->flags;
    for (long i = 0; i < copy->count; i++) {
        atom *a = &copy->atoms[i];
        if (a->type != ATOM_OBJ)
            continue;
        object *o = a->value.obj;
        void *clone = atom_objectvalid(o) ? g_object_interface.clone(o) : nullptr;
        if (!clone)
            cpost("atomarray_clone: non-clonable entity; class is %s",
                  o && atom_objectvalid(o) ? symbol_text(g_object_interface.classname(o))
                                           : "<NULL>");
        a->value.obj = (object *)clone;
    }
    return copy;
}

KIV_EXPORT void atomarray_funall(t_atomarray *x, atomarray_funallfn fn, void *arg)
{
    if (!x || !fn)
        return;
    for (long i = 0; i < x->count; i++)
        fn(&x->atoms[i], arg);
}

KIV_EXPORT long atomarray_serializeblob(t_atomarray *x, t_handle *out)
{
    if (!x || !out)
        return KIV_ERR_GENERIC;
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return KIV_ERR_GENERIC;
    long result = jsonwriter_writeatomarray(w, x);
    if (result == 0) {
        t_handle h = nullptr;
        jsonwriter_getoutput(w, &h);
        jsonwriter_detachoutput(w, 1);
        *out = h;
    }
    g_object_interface.free(w);
    return result;
}

KIV_EXPORT long atomarray_deserializeblob(t_atomarray *x, long, const char *text)
{
    if (!x)
        return KIV_ERR_GENERIC;
    t_jsonreader *r = jsonreader_new();
    if (!r)
        return KIV_ERR_GENERIC;
    atom parsed = {};
    long result = jsonreader_parse(r, text, &parsed);
    g_object_interface.free(r);
    if (result != 0 || parsed.type != ATOM_OBJ || !parsed.value.obj)
        return result;
    if (!atomisatomarray(&parsed)) {
        g_object_interface.free(parsed.value.obj);
        return result;
    }
    t_atomarray *other = (t_atomarray *)parsed.value.obj;
    std::swap(x->count, other->count);
    std::swap(x->atoms, other->atoms);
    g_object_interface.free(other);
    for (long i = 0; i < x->count; i++)
        string_atom_tosymbol(&x->atoms[i]);
    return result;
}
