// Attribute objects: the four attribute classes ("attribute", "attr_offset",
// "attr_offset_array", "attribute_threadspecific"), their value types and
// default getters and setters, the filter wrappers, and the messages every
// attribute answers. The attribute tables (core/objects/attrtable.cpp) reach values
// only through "getmethod". Locking: only "attribute" locks, around its own
// value block; offset attributes follow their owner's rules and
// thread-specific values are private to each thread.

#include "core/objects/attr.h"
#include "core/objects/attrdefer.h"
#include "core/internal/methodtable.h"
#include "core/objects/attrfilter.h"
#include "core/internal/callcast.h"

#include "core/objects/method.h"
#include "core/objects/object.h"
#include "core/objects/objectpool.h"
#include "core/base/systhread.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attr.h"
#include "kiv/charset.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstring>

namespace {

// Bound of the stack copy in filter_wrapper_set. A longer list is cut to it, so 300 incoming atoms
// reach the filter and the setter as 256.
constexpr long kFilterCopyAtoms = 256;
// Upper bound of the placeholders m_getformat builds; the lower bound there is one.
constexpr long kMostPlaceholders = 9;
// Up to this size m_getformat trusts "getsize"; above it the value itself is read to learn how
// many atoms it really holds.
constexpr long kPlaceholderReadSize = 4;

// These four stay null until attr_init makes the classes. The constructors return null while their
// class is null, and attr_isattribute compares an object's class against them.
kivclass *g_attribute_class = nullptr;
kivclass *g_threadspecific_class = nullptr;
kivclass *g_offset_class = nullptr;
kivclass *g_offset_array_class = nullptr;

struct Syms {
    symbol *empty, *get, *set, *atom, *filter, *getsize;
    symbol *char_, *long_, *int32, *atom_long, *float32, *float64, *symbol_, *object_, *pointer;
};

// The table is built on the first call, not at program load, and later calls share it. Types and
// selectors are then compared as symbol pointers, without string compares.
const Syms &syms()
{
    static const Syms s = {
        _sym_nothing, _sym_get,     _sym_set,    _sym_atom,   _sym_filter,
        _sym_getsize, _sym_char,    _sym_long,   _sym_int32,  gensym("atom_long"),
        _sym_float32, _sym_float64, _sym_symbol, _sym_object, _sym_pointer};
    return s;
}

// ---- Filters on the way in and out ----

long filter_wrapper_get(void *owner, t_attr *a, long *count, atom **atoms)
{
    // m_getmethod hands this out in place of a->get while a get filter is installed. The real
    // getter is called directly from the record, because asking m_getmethod again would return
    // this wrapper.
    if (!a || !a->filterget)
        return KIV_ERR_INVALID_PTR;
    // The getter goes first, since the filter works in place on the atoms it left. The getter's
    // own result is what the caller sees.
    long r = as_fn<attr_getter>(a->get)(owner, a, count, atoms);
    if (count && atoms)
        attr_filter_run(a->filterget, *count, *atoms, owner, a);
    return r;
}

long filter_wrapper_set(void *owner, t_attr *a, long count, atom *atoms)
{
    if (!a || !a->filterset)
        return KIV_ERR_INVALID_PTR;
    // The filter may change atoms, so it works on a copy and the caller's list keeps its values.
    atom copy[kFilterCopyAtoms];
    // Clamps to 0..256: a count of -1 becomes 0, 5 stays 5 and 300 becomes 256.
    long n = count < 0 ? 0 : count > kFilterCopyAtoms ? kFilterCopyAtoms : count;
    if (atoms && n > 0)
        memcpy(copy, atoms, (size_t)n * sizeof(atom));
    else
        n = 0;
    // Filter and setter also run for an empty list, so setting nothing still reaches the setter,
    // which for "attribute" clears the value.
    attr_filter_run(a->filterset, n, copy, owner, a);
    return as_fn<attr_setter>(a->set)(owner, a, n, copy);
}

// ---- Buffer rule of getters ----

// Makes room for n atoms: the caller's array (n cut to it) or a new one.
// False (count 0) when a new array cannot be made.
bool getter_room(long *count, atom **atoms, long n)
{
    // A non-zero count with a non-null array means the caller brings room for that many atoms.
    // With room for 10 and n = 3 the count becomes 3; with room for 2 it stays 2 and the rest of
    // the value is left out.
    if (*count && *atoms) {
        if (*count > n)
            *count = n;
        return true;
    }
    *count = n;
    // An empty value succeeds with count 0 and a null array, so callers must test the array before
    // using or freeing it.
    if (n <= 0) {
        *atoms = nullptr;
        return true;
    }
    *atoms = (atom *)sysmem_newptr((t_ptr_size)n * sizeof(atom));
    // An array made here passes to the caller, who releases it with sysmem_freeptr as m_gettext
    // and m_getformat do.
    if (!*atoms) {
        *count = 0;
        return false;
    }
    return true;
}

// ---- "attribute": its own value block ----

// An attribute keeps its value's mutex just past the exported record: class
// set-up makes them by the hundred.
struct attribute_with_mutex {
    // Must stay the first member: attribute_mutex_make casts a t_attribute pointer back to this
    // struct.
    t_attribute attribute;
    alignas(void *) unsigned char mutex[SYSTHREAD_MUTEX_ROOM];
};

// Valid for objects allocated at the size of attribute_with_mutex, which attr_init gives the
// "attribute" class. A smaller instance would put the mutex outside the object.
t_systhread_mutex attribute_mutex_make(t_attribute *x)
{
    return systhread_mutex_inplace(((attribute_with_mutex *)x)->mutex);
}

long attribute_get(void *, t_attribute *x, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return KIV_ERR_INVALID_PTR;
    // Taken before the size is read, so that size and value block belong together while a setter
    // in another thread may be replacing both. Each return below has to unlock.
    systhread_mutex_lock(x->lock);
    if (!getter_room(count, atoms, (long)x->size)) {
        systhread_mutex_unlock(x->lock);
        return KIV_ERR_OUT_OF_MEM;
    }
    // An unknown type gives element size 0 and kind Unknown. Each atom then reads as 0 without
    // touching the value block, which may be null.
    AttrType t = attr_type_kind(x->attr.type, false);
    long elem = attr_type_size(x->attr.type, false);
    for (long i = 0; i < *count; i++)
        attr_type_read(t, x->value + i * elem, *atoms + i);
    systhread_mutex_unlock(x->lock);
    return 0;
}

long attribute_set(void *, t_attribute *x, long count, atom *atoms)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    systhread_mutex_lock(x->lock);
    // An empty list clears the attribute: the block is released and the size becomes 0, so the
    // next get returns no atoms.
    if (count <= 0 || !atoms) {
        if (x->value)
            sysmem_freeptr(x->value);
        x->value = nullptr;
        x->size = 0;
        systhread_mutex_unlock(x->lock);
        return 0;
    }
    AttrType t = attr_type_kind(x->attr.type, false);
    long elem = attr_type_size(x->attr.type, false);
    // The block is reused when the count is unchanged. Otherwise a new one is made without
    // clearing, because the loop below writes each element. The old values need not be kept.
    if (count != x->size || !x->value) {
        if (x->value)
            sysmem_freeptr(x->value);
        x->value = (char *)sysmem_newptr((t_ptr_size)(count * elem));
        x->size = count;
        // The old block is already gone here, so the size drops to 0 to match the null pointer.
        if (!x->value) {
            x->size = 0;
            systhread_mutex_unlock(x->lock);
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    for (long i = 0; i < count; i++)
        attr_type_write(t, x->value + i * elem, atoms + i);
    systhread_mutex_unlock(x->lock);
    return 0;
}

// ---- "attr_offset": one field of the owner ----

long offset_get(void *owner, t_attr_offset *x, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return KIV_ERR_INVALID_PTR;
    // One field makes one atom, so the getter_room rule is reduced to a single atom: the caller's
    // array if there is one, else a new one the caller frees. A larger count from the caller is
    // brought down to 1.
    if (!(*count && *atoms)) {
        *atoms = (atom *)sysmem_newptr(sizeof(atom));
        if (!*atoms) {
            *count = 0;
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    *count = 1;
    // Single fields accept the filepath type, which is stored in 16 bits. The array and
    // "attribute" accessors pass false and treat it as unknown.
    AttrType t = attr_type_kind(x->attr.type, true);
    // Without an owner there is no field to read, so the value is reported as 0 and the call still
    // succeeds.
    if (owner)
        attr_type_read(t, (char *)owner + x->offset, *atoms);
    else
        atom_setlong(*atoms, 0);
    return 0;
}

long offset_set(void *owner, t_attr_offset *x, long count, atom *atoms)
{
    // An empty list is refused, unlike in attribute_set, because a field of the owner cannot be
    // cleared away. Atoms after the first are ignored.
    if (!x || count == 0 || !atoms)
        return KIV_ERR_INVALID_PTR;
    if (owner)
        attr_type_write(attr_type_kind(x->attr.type, true), (char *)owner + x->offset, atoms);
    return 0;
}

// ---- "attr_offset_array": an array of the owner ----

long offset_array_get(void *owner, t_attr_offset_array *x, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return KIV_ERR_INVALID_PTR;
    // The size is the capacity of the owner's array. If offsetcount is non-zero, the live length
    // comes from the int64 at that offset instead: capacity 32 with a stored 5 returns 5 atoms. An
    // offsetcount of 0 means there is no such field.
    long current = (long)x->size;
    if (x->offsetcount && owner)
        current = (long)*(int64_t *)((char *)owner + x->offsetcount);
    // A negative length in the owner's field reads as an empty array.
    if (current < 0)
        current = 0;
    if (!getter_room(count, atoms, current))
        return KIV_ERR_OUT_OF_MEM;
    AttrType t = attr_type_kind(x->attr.type, false);
    long elem = attr_type_size(x->attr.type, false);
    for (long i = 0; i < *count; i++) {
        if (owner)
            attr_type_read(t, (char *)owner + x->offset + i * elem, *atoms + i);
        else
            atom_setlong(*atoms + i, 0);
    }
    return 0;
}

long offset_array_set(void *owner, t_attr_offset_array *x, long count, atom *atoms)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    if (!owner)
        return 0;
    // Values beyond the capacity are dropped, so the loop cannot run past the owner's array: 10
    // atoms for a size of 8 store 8.
    long n = count < (long)x->size ? count : (long)x->size;
    if (n < 0 || !atoms)
        n = 0;
    AttrType t = attr_type_kind(x->attr.type, false);
    long elem = attr_type_size(x->attr.type, false);
    char *base = (char *)owner + x->offset;
    for (long i = 0; i < n; i++)
        attr_type_write(t, base + i * elem, atoms + i);
    // The new length has to be recorded or made visible. With a count field it is stored there and
    // the tail is left alone. Without one, readers see the full capacity, so the tail is zeroed: 3
    // longs into a size of 8 clear the 40 bytes after the first 24. Atom arrays keep their old
    // tail.
    if (x->offsetcount) {
        *(int64_t *)((char *)owner + x->offsetcount) = n;
    } else if (t != AttrType::Atom && t != AttrType::Unknown) {
        memset(base + n * elem, 0, (size_t)((x->size - n) * elem));
    }
    return 0;
}

// ---- "attribute_threadspecific": one integer per thread ----

long threadspecific_get(void *, t_attribute_threadspecific *x, long *count, atom **atoms)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    // The integer itself is kept in the thread's pointer-sized slot, not the address of one.
    // Nothing is allocated per thread, which is why the key is created without a destructor.
    int64_t value = (int64_t)(intptr_t)systhread_getspecific(x->key);
    atom_setformat(count, atoms, "x", value);
    return 0;
}

long threadspecific_set(void *, t_attribute_threadspecific *x, long count, atom *atoms)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    // An empty list stores 0 for the calling thread; other threads keep their values.
    int64_t value = count > 0 && atoms ? atom_getlong(atoms) : 0;
    systhread_setspecific(x->key, (const void *)(intptr_t)value);
    return 0;
}

// ---- Messages of every attribute ----

void *m_getname(t_attr *a) { return a ? a->name : syms().empty; }
void *m_gettype(t_attr *a) { return a ? a->type : syms().empty; }

// The lookup depends on the filters, so its result goes out of date when a filter is installed or
// removed. Ask again for each access instead of keeping the pointer. A selector other than get or
// set gives null.
void *m_getmethod(t_attr *a, symbol *which)
{
    if (!a)
        return nullptr;
    if (which == syms().get)
        return a->filterget ? (void *)as_method(filter_wrapper_get) : (void *)a->get;
    if (which == syms().set)
        return a->filterset ? (void *)as_method(filter_wrapper_set) : (void *)a->set;
    return nullptr;
}

// The strongest deferral kind among the four bits starting at `first`, in
// the order usurp-low, usurp, defer-low, defer.
long method_type_of(int64_t flags, int64_t defer, int64_t usurp, int64_t defer_low,
                    int64_t usurp_low)
{
    // The first matching bit decides: flags holding both the usurp and the defer bit return 66,
    // and flags with none of the four fall through to ATOM_GIMME.
    if (flags & usurp_low)
        return 68;
    if (flags & usurp)
        return 66;
    if (flags & defer_low)
        return 67;
    if (flags & defer)
        return 65;
    return ATOM_GIMME;
}

void *m_getmethodtype(t_attr *a, symbol *which)
{
    if (!a)
        return (void *)(long)ATOM_GIMME;
    // Getter and setter have separate sets of bits, so one can be deferred while the other is not.
    if (which == syms().get)
        return (void *)method_type_of(a->flags, ATTR_FLAG_GET_DEFER, ATTR_FLAG_GET_USURP,
                                      ATTR_FLAG_GET_DEFER_LOW, ATTR_FLAG_GET_USURP_LOW);
    if (which == syms().set)
        return (void *)method_type_of(a->flags, ATTR_FLAG_SET_DEFER, ATTR_FLAG_SET_USURP,
                                      ATTR_FLAG_SET_DEFER_LOW, ATTR_FLAG_SET_USURP_LOW);
    return (void *)(long)ATOM_GIMME;
}

// The flags are prohibitions, so flags of 0 allow getting and setting for both code and user. A
// null attribute answers 0, meaning not allowed.
void *flag_clear(t_attr *a, int64_t flag) { return (void *)(long)(a && !(a->flags & flag)); }
void *m_canget(t_attr *a) { return flag_clear(a, ATTR_FLAG_NOGET); }
void *m_canset(t_attr *a) { return flag_clear(a, ATTR_FLAG_NOSET); }
void *m_usercanget(t_attr *a) { return flag_clear(a, ATTR_FLAG_NOUSERGET); }
void *m_usercanset(t_attr *a) { return flag_clear(a, ATTR_FLAG_NOUSERSET); }

// On success the attribute owns the filter and frees it when it is replaced or when the attribute
// is freed. On an error the filter stays with the caller and the old one remains installed. A null
// filter removes the current one.
long install_filter(t_attr *a, object **slot, object *filter)
{
    // Must come before the slot is touched, since the two callers pass a null slot together with a
    // null attribute.
    if (!a)
        return KIV_ERR_INVALID_PTR;
    if (filter && !attr_filter_answers(filter))
        return KIV_ERR_GENERIC;
    // Installing the same filter again must not free it, or the slot would be left pointing at a
    // dead object.
    if (*slot && *slot != filter)
        object_free(*slot);
    *slot = filter;
    return 0;
}

// Takes effect at the next lookup: m_getmethod then returns the filtering wrapper in place of the
// plain getter.
long m_filterget(t_attr *a, object *filter)
{
    return install_filter(a, a ? &a->filterget : nullptr, filter);
}

long m_filterset(t_attr *a, object *filter)
{
    return install_filter(a, a ? &a->filterset : nullptr, filter);
}

// The attribute still owns the filter returned here, so the caller must not free it.
void *m_get_filterset(t_attr *a) { return a ? a->filterset : nullptr; }

// Goes through m_getmethod so that an installed filter applies. It returns 0 whatever the getter
// returned, so callers judge success by count and atoms. Start with count 0 and a null array to
// have one allocated.
long m_get(t_attr *a, void *owner, long *count, atom **atoms)
{
    if (a)
        as_fn<attr_getter>((method)m_getmethod(a, syms().get))(owner, a, count, atoms);
    return 0;
}

// Filtered in the same way as m_get, and it too drops the setter's result.
long m_set(t_attr *a, void *owner, long count, atom *atoms)
{
    if (a)
        as_fn<attr_setter>((method)m_getmethod(a, syms().set))(owner, a, count, atoms);
    return 0;
}

// In m_gettext these are the types whose output maxcount limits.
bool is_numeric(symbol *type)
{
    const Syms &s = syms();
    return type == s.long_ || type == s.int32 || type == s.atom_long || type == s.char_ ||
           type == s.float32 || type == s.float64;
}

// Reads the value through m_get, turns it into text, then shortens it to maxcount values and
// maxchars characters, marking a cut with " ...". The text goes into the caller's buffer when both
// text and size are set, else into a new block that the caller frees.
long m_gettext(t_attr *a, void *owner, long *size, char **text, long maxcount, long maxchars,
               long flags)
{
    if (!a || !owner || !size || !text)
        return KIV_ERR_GENERIC;
    // Zero and null make the getter allocate the array, so each path below has to free it.
    long count = 0;
    atom *atoms = nullptr;
    m_get(a, owner, &count, &atoms);
    bool numeric = is_numeric(a->type);
    bool shown = numeric || a->type == syms().symbol_ || a->type == syms().atom;
    // Types without a text form, such as object, and empty values leave text and size as they
    // came. So does a negative maxcount for a numeric type.
    if (count <= 0 || !atoms || !shown || (numeric && maxcount < 0)) {
        if (atoms)
            sysmem_freeptr(atoms);
        return 0;
    }
    // A list of 100 longs with maxcount 10 prints 10 values and later gets the suffix. A maxcount
    // of 0 sets no limit, and symbol or atom lists are not limited by it.
    long printed = count;
    if (numeric && maxcount > 0 && maxcount < count)
        printed = maxcount;
    long len = 0;
    char *body = nullptr;
    atom_gettext(printed, atoms, &len, &body, flags);
    sysmem_freeptr(atoms);
    if (!body)
        return 0;
    bool cut = false;
    // The limit counts UTF-8 characters, not bytes, so the end is placed between characters and a
    // multi-byte one is not split.
    if (maxchars > 0 && charset_utf8_count(body, nullptr) > maxchars) {
        *charset_utf8_offset(body, maxchars, nullptr) = 0;
        cut = true;
    }
    bool suffix = cut || (numeric && maxcount > 0 && count > maxcount);
    static const char kSuffix[] = " ...";
    // Room for the text, its closing zero and the four suffix characters: a 12-byte body that was
    // cut needs 12 + 1 + 4 = 17.
    if (!*text || !*size) {
        *size = (long)strlen(body) + 1 + (suffix ? 4 : 0);
        *text = (char *)sysmem_newptr((t_ptr_size)*size);
        if (!*text) {
            *size = 0;
            sysmem_freeptr(body);
            return 0;
        }
    }
    // In a caller's buffer both copies are bounded by its size, so a small buffer shortens the
    // text further and may lose the suffix.
    strncpy_zero(*text, body, *size);
    if (suffix)
        strncat_zero(*text, kSuffix, *size);
    sysmem_freeptr(body);
    return 0;
}

// A null name is stored as the empty symbol, so m_getname has a symbol to return.
long m_setname(t_attr *a, symbol *name)
{
    if (a)
        a->name = name ? name : syms().empty;
    return 0;
}

// A null or empty type becomes atom, the same fallback type_or_atom gives at construction.
long m_settype(t_attr *a, symbol *type)
{
    if (a)
        a->type = type && type != syms().empty ? type : syms().atom;
    return 0;
}

// A null function puts the default back. Which default depends on the class, so the attribute is
// asked through "get_default" or "set_default", which all four classes answer with a function
// pointer.
long m_setmethod(t_attr *a, symbol *which, method fn)
{
    if (!a)
        return 0;
    if (which == syms().get)
        a->get = fn ? fn : (method)object_method(a, gensym("get_default"));
    else if (which == syms().set)
        a->set = fn ? fn : (method)object_method(a, gensym("set_default"));
    return 0;
}

// Replaces the whole word, so to change one bit start from the value of m_getflags.
long m_setflags(t_attr *a, long flags)
{
    if (a)
        a->flags = flags;
    return 0;
}

void *m_getflags(t_attr *a) { return a ? (void *)(long)a->flags : nullptr; }

// Builds a list of numbered dollar placeholders, one per value. A size of 3 gives 1, 2, 3; a size
// of 32 that currently holds 5 values gives 1 to 5; one holding 20 stops at 9.
long m_getformat(t_attr *a, void *owner, long *count, atom **atoms)
{
    if (!a || !count || !atoms)
        return KIV_ERR_INVALID_PTR;
    long n = (long)object_method(a, syms().getsize);
    // For an offset array "getsize" is the capacity, not the current length, so larger sizes are
    // checked by reading the value. The atoms are only counted and then freed. If the read yields
    // no array, the declared size stands.
    if (n > kPlaceholderReadSize) {
        long got = 0;
        atom *values = nullptr;
        m_get(a, owner, &got, &values);
        if (values) {
            n = got;
            sysmem_freeptr(values);
        }
    }
    // An empty value still gets one placeholder.
    long k = n < 1 ? 1 : n > kMostPlaceholders ? kMostPlaceholders : n;
    long r = atom_alloc_array(k, count, atoms, nullptr);
    if (r != 0)
        return r;
    for (long i = 0; i < k; i++) {
        (*atoms)[i].type = ATOM_DOLLAR;
        (*atoms)[i].value.integer = i + 1;
    }
    *count = k;
    return 0;
}

void *m_register(t_attr *a, symbol *name_space, symbol *name)
{
    return a ? object_register(name_space, name, a) : nullptr;
}

void *m_class_attribute(t_attr *) { return (void *)1; }

// Filters are the attribute's own: a copy gets copies of them. What waits to
// be made into the original's table (attrdefer.h, hung from `reserved`) stays
// the original's.
void clone_filters(t_attr *copy)
{
    copy->reserved = nullptr;
    // The generic copy leaves the copy pointing at the original's filters. Without clones of its
    // own, both attributes would free the same objects.
    copy->filterget = copy->filterget ? (object *)object_clone(copy->filterget) : nullptr;
    copy->filterset = copy->filterset ? (object *)object_clone(copy->filterset) : nullptr;
}

void free_filters(t_attr *a)
{
    // Done first, while the attribute and its filters are still whole.
    attrdefer_drop((object *)a);
    if (a->filterget)
        object_free(a->filterget);
    if (a->filterset)
        object_free(a->filterset);
    a->filterget = a->filterset = nullptr;
}

// ---- Per-class messages ----

void *attribute_getsize(t_attribute *x) { return x ? (void *)(long)x->size : nullptr; }

// Changes the element count without setting values. Unlike attribute_set it keeps the values that
// still fit, and added elements start as zero. The current size or a negative count changes
// nothing and returns 0.
long attribute_size(t_attribute *x, long count)
{
    if (!x || count == x->size || count < 0)
        return 0;
    long elem = attr_type_size(x->attr.type, false);
    systhread_mutex_lock(x->lock);
    t_ptr_size bytes = (t_ptr_size)(count * elem);
    char *grown = nullptr;
    // A size of 0, or a type of element size 0, needs no block, so the value pointer ends up null.
    if (bytes == 0) {
        if (x->value)
            sysmem_freeptr(x->value);
    } else {
        // The result is held in a separate pointer: if the allocation fails, the attribute still
        // has its old block and size.
        grown = x->value ? (char *)sysmem_resizeptrclear(x->value, bytes)
                         : (char *)sysmem_newptrclear(bytes);
        if (!grown) {
            systhread_mutex_unlock(x->lock);
            return KIV_ERR_OUT_OF_MEM;
        }
    }
    x->value = grown;
    x->size = count;
    systhread_mutex_unlock(x->lock);
    return 0;
}

// Whatever the original owns must be replaced in the copy before the copy is used or freed: the
// filters, the mutex and the value block.
void *attribute_clone(t_attribute *x)
{
    t_attribute *copy = (t_attribute *)object_clone_generic((object *)x);
    if (!copy)
        return nullptr;
    clone_filters(&copy->attr);
    // The copied lock pointer belongs to the original. The copy needs a mutex in its own storage,
    // because attribute_free ends the lock it finds.
    copy->lock = attribute_mutex_make(copy);
    long bytes = (long)x->size * attr_type_size(x->attr.type, false);
    // Cleared first so that the original's block is not shared when there is nothing to copy. If
    // the new block cannot be made, the copy becomes an empty attribute of size 0.
    copy->value = nullptr;
    if (x->value && bytes > 0) {
        copy->value = (char *)sysmem_newptr((t_ptr_size)bytes);
        if (copy->value)
            memcpy(copy->value, x->value, (size_t)bytes);
        else
            copy->size = 0;
    }
    return copy;
}

void attribute_free(t_attribute *x)
{
    free_filters(&x->attr);
    if (x->value)
        sysmem_freeptr(x->value);
    x->value = nullptr;
    // The mutex is part of the object's own memory, so it is ended in place and no separate block
    // is freed.
    systhread_mutex_inplace_end(x->lock);
    x->lock = nullptr;
}

// Answers "getsize" for the two classes that hold a single value.
void *one_value(void *x) { return x ? (void *)1 : nullptr; }
// Thread-specific attributes hold one integer, so a request for another size is accepted and has
// no effect.
long ignore_size(void *, long) { return 0; }

long offset_set_offset(t_attr_offset *x, long offset)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    // Bytes from the start of the owner, added to a char pointer on each access. It takes effect
    // at the next get or set.
    x->offset = offset;
    return 0;
}

void *offset_get_offset(t_attr_offset *x) { return x ? (void *)(long)x->offset : nullptr; }

long array_set_offset(t_attr_offset_array *x, long offset)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    x->offset = offset;
    return 0;
}

void *array_get_offset(t_attr_offset_array *x) { return x ? (void *)(long)x->offset : nullptr; }

long array_set_offsetcount(t_attr_offset_array *x, long offsetcount)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    // Byte offset of an int64 in the owner that holds the current length, or 0 for none. A count
    // field at the very start of an owner therefore cannot be described.
    x->offsetcount = offsetcount;
    return 0;
}

void *array_get_offsetcount(t_attr_offset_array *x)
{
    return x ? (void *)(long)x->offsetcount : nullptr;
}

long array_set_size(t_attr_offset_array *x, long size)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    // The capacity in elements, which must match the owner's real array: offset_array_set writes
    // up to this many.
    x->size = size;
    return 0;
}

void *array_get_size(t_attr_offset_array *x) { return x ? (void *)(long)x->size : nullptr; }

// Shared by both offset classes. Apart from the filters they own no memory, so offset, size and
// offsetcount can stay as the generic copy left them.
void *plain_clone(t_attr *x)
{
    t_attr *copy = (t_attr *)object_clone_generic((object *)x);
    if (copy)
        clone_filters(copy);
    return copy;
}

void plain_free(t_attr *x) { free_filters(x); }

void *threadspecific_clone(t_attribute_threadspecific *x)
{
    t_attribute_threadspecific *copy =
        (t_attribute_threadspecific *)object_clone_generic((object *)x);
    if (!copy)
        return nullptr;
    clone_filters(&copy->attr);
    copy->values = x->values ? (object *)object_clone(x->values) : nullptr;
    // The copied key is the original's, and using it would make both attributes share their
    // values. The copy gets a key of its own, which also keeps the two frees apart.
    copy->key = 0;
    systhread_key_create(&copy->key, nullptr);  // values are not carried over
    return copy;
}

void threadspecific_free(t_attribute_threadspecific *x)
{
    free_filters(&x->attr);
    if (x->values)
        object_free(x->values);
    x->values = nullptr;
    // Each object created its own key, so deleting it here cannot disturb another attribute.
    systhread_key_delete(x->key);
}

// ---- Classes ----

#define MSG(name, fn)                                                                              \
    {                                                                                              \
        name, as_method(fn), ATOM_CANT                                                             \
    }

// Answered by all four classes, in this order.
const class_methodentry kCommonMessages[] = {
    MSG("getname", m_getname),
    MSG("gettype", m_gettype),
    MSG("getmethod", m_getmethod),
    MSG("getmethodtype", m_getmethodtype),
    MSG("canget", m_canget),
    MSG("canset", m_canset),
    MSG("usercanget", m_usercanget),
    MSG("usercanset", m_usercanset),
    MSG("filterget", m_filterget),
    MSG("filterset", m_filterset),
    MSG("get_filterset", m_get_filterset),
    MSG("get", m_get),
    MSG("set", m_set),
    MSG("gettext", m_gettext),
    MSG("setname", m_setname),
    MSG("settype", m_settype),
    MSG("setmethod", m_setmethod),
    MSG("setflags", m_setflags),
    MSG("getflags", m_getflags),
    MSG("getformat", m_getformat),
    MSG("register", m_register),
    MSG("class_attribute", m_class_attribute),
};

// These return the accessor's address and do not run it; m_setmethod stores the result when given
// null. Each must name the function its class's constructor passes to attr_fill, or resetting an
// attribute would change its behaviour.
void *attribute_get_default(void *) { return (void *)as_method(attribute_get); }
void *attribute_set_default(void *) { return (void *)as_method(attribute_set); }
void *offset_get_default(void *) { return (void *)as_method(offset_get); }
void *offset_set_default(void *) { return (void *)as_method(offset_set); }
void *array_get_default(void *) { return (void *)as_method(offset_array_get); }
void *array_set_default(void *) { return (void *)as_method(offset_array_set); }
void *threadspecific_get_default(void *) { return (void *)as_method(threadspecific_get); }
void *threadspecific_set_default(void *) { return (void *)as_method(threadspecific_set); }

const class_methodentry kAttributeMessages[] = {
    MSG("getsize", attribute_getsize),         MSG("size", attribute_size),
    MSG("object_clone", attribute_clone),      MSG("get_default", attribute_get_default),
    MSG("set_default", attribute_set_default),
};

const class_methodentry kThreadSpecificMessages[] = {
    MSG("getsize", one_value),
    MSG("size", ignore_size),
    MSG("object_clone", threadspecific_clone),
    MSG("get_default", threadspecific_get_default),
    MSG("set_default", threadspecific_set_default),
};

// A single field has a fixed size of one, so this class offers no "size" message.
const class_methodentry kOffsetMessages[] = {
    MSG("getsize", one_value),
    MSG("offset", offset_set_offset),
    MSG("getoffset", offset_get_offset),
    MSG("object_clone", plain_clone),
    MSG("get_default", offset_get_default),
    MSG("set_default", offset_set_default),
};

// Here "size" changes the capacity in the description only; the array itself belongs to the owner
// and is not resized.
const class_methodentry kOffsetArrayMessages[] = {
    MSG("offset", array_set_offset),
    MSG("getoffset", array_get_offset),
    MSG("offsetcount", array_set_offsetcount),
    MSG("getoffsetcount", array_get_offsetcount),
    MSG("size", array_set_size),
    MSG("getsize", array_get_size),
    MSG("object_clone", plain_clone),
    MSG("get_default", array_get_default),
    MSG("set_default", array_set_default),
};

#undef MSG

kivclass *make_attr_class(const char *name, method constructor, method destructor, long size,
                          std::span<const class_methodentry> own)
{
    kivclass *c = class_new(name, constructor, destructor, size, nullptr, ATOM_CANT, 0);
    // The class pointer then stays null, and the matching constructors return null.
    if (!c)
        return nullptr;
    // Made by the hundred at start and mostly kept for the run.
    c->flags |= CLASS_FLAG_POOLED;
    // Both method lists go in before the class is registered, so it has its messages by the time
    // it can be found by name.
    class_addmethods(c, kCommonMessages);
    class_addmethods(c, own);
    class_register(_sym_nobox, c);
    return c;
}

// Fills the common record; null name gives the empty symbol.
void attr_fill(t_attr *a, symbol *name, symbol *type, long flags, method get, method set,
               method default_get, method default_set)
{
    a->name = name ? name : syms().empty;
    a->type = type;
    a->flags = flags;
    // A null accessor selects the class's default, so a caller can replace the getter, the setter,
    // both or neither.
    a->get = get ? get : default_get;
    a->set = set ? set : default_set;
    // m_getmethod and free_filters test these pointers, so they must be null from the start.
    a->filterget = a->filterset = nullptr;
    a->reserved = nullptr;
}

symbol *type_or_atom(symbol *type) { return type && type != syms().empty ? type : syms().atom; }

// Null is passed on as null instead of being interned, and attr_fill turns it into the empty
// symbol.
symbol *name_sym(const char *name) { return name ? gensym(name) : nullptr; }

}  // namespace

// ---- Value types ----

bool attr_isattribute(const object *x)
{
    // The null test matters before attr_init: the four class pointers are null then, and an object
    // without a class would match them.
    kivclass *c = object_class_inline(x);
    return c && (c == g_attribute_class || c == g_offset_class || c == g_offset_array_class ||
                 c == g_threadspecific_class);
}

// Gives the same answer as the "getmethod" message without sending one. The object must already be
// known to be an attribute, since it is cast unchecked.
method attr_record_method(object *x, symbol *which)
{
    return (method)m_getmethod((t_attr *)x, which);
}

// Maps a type symbol to the storage kind used by the size, read and write functions. Some names
// share a kind: long and atom_long are both Long, object and pointer both Object. A null type is
// Unknown.
AttrType attr_type_kind(symbol *type, bool filepath_ok)
{
    const Syms &s = syms();
    if (!type)
        return AttrType::Unknown;
    if (type == s.char_)
        return AttrType::Char;
    if (type == s.long_ || type == s.atom_long)
        return AttrType::Long;
    if (type == s.int32)
        return AttrType::Int32;
    if (type == s.float32)
        return AttrType::Float32;
    if (type == s.float64)
        return AttrType::Float64;
    if (type == s.symbol_)
        return AttrType::Symbol;
    if (type == s.object_ || type == s.pointer)
        return AttrType::Object;
    if (type == s.atom)
        return AttrType::Atom;
    if (filepath_ok && type == _sym_filepath)
        return AttrType::Filepath;
    return AttrType::Unknown;
}

// Gives the bytes per element, used as the stride through arrays. The sizes must agree with what
// attr_type_read and attr_type_write move for the same kind; a mismatch would make neighbouring
// elements overlap.
long attr_type_size(symbol *type, bool filepath_ok)
{
    switch (attr_type_kind(type, filepath_ok)) {
    case AttrType::Char:
        return 1;
    case AttrType::Filepath:
        return 2;
    case AttrType::Int32:
    case AttrType::Float32:
        return 4;
    case AttrType::Long:
    case AttrType::Float64:
    case AttrType::Symbol:
    case AttrType::Object:
        return 8;
    case AttrType::Atom:
        return (long)sizeof(atom);
    case AttrType::Unknown:
        break;
    }
    // An unknown type is reported and gets size 0, which the callers turn into no storage.
    error("attribute: unknown type '%s'", type ? type->name : "NULL");
    return 0;
}

void attr_type_read(AttrType t, const char *p, atom *a)
{
    switch (t) {
    case AttrType::Char:
        // Read as unsigned, so a stored byte of 200 comes back as 200 and not as -56.
        atom_setlong(a, *(const unsigned char *)p);
        break;
    case AttrType::Long:
        atom_setlong(a, *(const int64_t *)p);
        break;
    case AttrType::Int32:
        atom_setlong(a, *(const int32_t *)p);
        break;
    case AttrType::Filepath:
        atom_setlong(a, *(const int16_t *)p);
        break;
    case AttrType::Float32:
        atom_setfloat(a, *(const float *)p);
        break;
    case AttrType::Float64:
        atom_setfloat(a, *(const double *)p);
        break;
    case AttrType::Symbol:
        atom_setsym(a, *(symbol *const *)p);
        break;
    case AttrType::Object:
        atom_setobj(a, *(void *const *)p);
        break;
    case AttrType::Atom:
        // The whole atom is copied with its type tag, so a list can mix integers, floats and
        // symbols.
        memcpy(a, p, sizeof(atom));
        break;
    case AttrType::Unknown:
        // The storage pointer is not followed here, so it may be null.
        atom_setlong(a, 0);
        break;
    }
}

void attr_type_write(AttrType t, char *p, const atom *a)
{
    // Narrow kinds keep the low bits and are not clamped: 300 written as Char is stored as 44, and
    // 70000 written as Filepath as 4464.
    switch (t) {
    case AttrType::Char:
        *(unsigned char *)p = (unsigned char)atom_getlong(a);
        break;
    case AttrType::Long:
        *(int64_t *)p = atom_getlong(a);
        break;
    case AttrType::Int32:
        *(int32_t *)p = (int32_t)atom_getlong(a);
        break;
    case AttrType::Filepath:
        *(int16_t *)p = (int16_t)atom_getlong(a);
        break;
    case AttrType::Float32:
        *(float *)p = (float)atom_getfloat(a);
        break;
    case AttrType::Float64:
        *(double *)p = atom_getfloat(a);
        break;
    case AttrType::Symbol:
        *(symbol **)p = atom_getsym(a);
        break;
    case AttrType::Object:
        *(void **)p = atom_getobj(a);
        break;
    case AttrType::Atom:
        memcpy(p, a, sizeof(atom));
        break;
    // Nothing is written, as such a type has no storage.
    case AttrType::Unknown:
        break;
    }
}

// ---- Constructors ----

KIV_EXPORT t_attr *attribute_new(const char *name, symbol *type, long flags, method get, method set)
{
    return attribute_new_named(name_sym(name), type, flags, get, set);
}

KIV_EXPORT t_attr *attr_offset_new(const char *name, symbol *type, long flags, method get,
                                   method set, long offset)
{
    return attr_offset_new_named(name_sym(name), type, flags, get, set, offset);
}

// Size comes before flags, and offsetcount before offset. These are all plain longs, so the
// compiler will not notice a swap.
KIV_EXPORT t_attr *attr_offset_array_new(const char *name, symbol *type, long size, long flags,
                                         method get, method set, long offsetcount, long offset)
{
    return attr_offset_array_new_named(name_sym(name), type, size, flags, get, set, offsetcount,
                                       offset);
}

t_attr *attribute_new_named(symbol *name, symbol *type, long flags, method get, method set)
{
    // Attributes can be made only after attr_init.
    if (!g_attribute_class)
        return nullptr;
    t_attribute *x = (t_attribute *)object_alloc(g_attribute_class);
    if (!x)
        return nullptr;
    attr_fill(&x->attr, name, type_or_atom(type), flags, get, set, as_method(attribute_get),
              as_method(attribute_set));
    // A new attribute starts as one zeroed element, so it can be read before it is first set. An
    // unknown type gets no block and still reads as 0.
    x->size = 1;
    x->lock = attribute_mutex_make(x);
    long elem = attr_type_size(x->attr.type, false);
    x->value = elem > 0 ? (char *)sysmem_newptrclear((t_ptr_size)elem) : nullptr;
    return &x->attr;
}

t_attr *attr_offset_new_named(symbol *name, symbol *type, long flags, method get, method set,
                              long offset)
{
    if (!g_offset_class)
        return nullptr;
    t_attr_offset *x = (t_attr_offset *)object_alloc(g_offset_class);
    if (!x)
        return nullptr;
    // The type is stored as given, without the fallback to atom: it describes a field that already
    // exists in the owner, and treating that as a whole atom could reach past it.
    attr_fill(&x->attr, name, type, flags, get, set, as_method(offset_get), as_method(offset_set));
    x->offset = offset;
    return &x->attr;
}

t_attr *attr_offset_array_new_named(symbol *name, symbol *type, long size, long flags, method get,
                                    method set, long offsetcount, long offset)
{
    if (!g_offset_array_class)
        return nullptr;
    t_attr_offset_array *x = (t_attr_offset_array *)object_alloc(g_offset_array_class);
    if (!x)
        return nullptr;
    attr_fill(&x->attr, name, type, flags, get, set, as_method(offset_array_get),
              as_method(offset_array_set));
    // No memory is made for the values; the record only describes where they lie in each owner.
    // One attribute can therefore serve many owners.
    x->offset = offset;
    x->size = size;
    x->offsetcount = offsetcount;
    return &x->attr;
}

KIV_EXPORT t_attr *attribute_threadspecific_new(const char *name, symbol *type, long flags,
                                                method get, method set)
{
    if (!g_threadspecific_class)
        return nullptr;
    t_attribute_threadspecific *x =
        (t_attribute_threadspecific *)object_alloc(g_threadspecific_class);
    if (!x)
        return nullptr;
    attr_fill(&x->attr, name_sym(name), type_or_atom(type), flags, get, set,
              as_method(threadspecific_get), as_method(threadspecific_set));
    // The value list is an atom array once that class is registered.
    x->values = class_getifloaded(_sym_nobox, _sym_atomarray)
                    ? (object *)object_new(_sym_nobox, _sym_atomarray, (void *)0, nullptr)
                    : nullptr;
    x->key = 0;
    // Each attribute has its own key, so two of them keep separate values in the same thread.
    systhread_key_create(&x->key, nullptr);
    return &x->attr;
}

KIV_EXPORT void attr_init(void)
{
    // Makes repeated calls harmless; the first one that creates the "attribute" class does the
    // work.
    if (g_attribute_class)
        return;
    syms();
    // The instance size includes the room for the mutex, which attribute_new_named and
    // attribute_clone rely on.
    g_attribute_class =
        make_attr_class("attribute", as_method(attribute_new), as_method(attribute_free),
                        sizeof(attribute_with_mutex), kAttributeMessages);
    g_threadspecific_class =
        make_attr_class("attribute_threadspecific", as_method(attribute_threadspecific_new),
                        as_method(threadspecific_free), sizeof(t_attribute_threadspecific),
                        kThreadSpecificMessages);
    g_offset_class = make_attr_class("attr_offset", as_method(attr_offset_new),
                                     as_method(plain_free), sizeof(t_attr_offset), kOffsetMessages);
    g_offset_array_class =
        make_attr_class("attr_offset_array", as_method(attr_offset_array_new),
                        as_method(plain_free), sizeof(t_attr_offset_array), kOffsetArrayMessages);
    attrfilter_initclasses();
    gensym("atom_long");
}

// A setter that passes the values to a method object: the attribute's own "typedfun" attribute
// names the method, and x is the object it is called on.
KIV_EXPORT long attr_typedfun_set(void *x, t_attr *attr, long count, atom *atoms)
{
    if (!attr)
        return KIV_ERR_INVALID_PTR;
    object *m = (object *)object_attr_getobj(attr, gensym("typedfun"));
    messlist *entry = m ? method_object_getmesslist(m) : nullptr;
    // Without a method or its entry the failure is logged and 0 is returned, so the caller does
    // not see an error code.
    if (!entry) {
        error("attr_typedfun_set: no method object");
        return 0;
    }
    // No result is asked for, so what the method returns is dropped.
    object_method_typedfun(x, entry, entry->selector, count, atoms, nullptr);
    return 0;
}
