// Objects: allocation (header, body, extension), creation by class name,
// superclass construction through a per-thread inheritance value, cloning,
// reference counting and the release sequence. Any thread may allocate,
// retain and release; the inheritance value is thread-specific and the
// reference count atomic.

#include "core/objects/object.h"
#include "core/values/atom.h"
#include "core/internal/callcast.h"

#include "core/objects/class.h"
#include "core/objects/eventcontext.h"
#include "core/objects/legacy.h"
#include "core/objects/mess.h"
#include "core/objects/obex.h"
#include "core/objects/objectpool.h"
#include "core/objects/outlet_direct.h"
#include "core/objects/registry.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/obex.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "core/internal/layerhooks.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KIV_LEAK_CHECKED 1
#endif
#endif
#if defined(KIV_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The class whose instance a superclass constructor is building on this
// thread (see class_super_construct_imp).
t_systhread_key g_inheritance_key;
std::once_flag g_inheritance_once;

t_systhread_key inheritance_key()
{
    std::call_once(g_inheritance_once, [] { systhread_key_create(&g_inheritance_key, nullptr); });
    return g_inheritance_key;
}

// Threads whose inheritance value is set: while none is, an allocation need
// not read its own thread's value.
std::atomic<int32_t> g_threads_inheriting{0};

kivclass *inheritance_get()
{
    if (!g_threads_inheriting.load(std::memory_order_relaxed))
        return nullptr;
    return (kivclass *)systhread_getspecific(inheritance_key());
}

void inheritance_set(kivclass *c)
{
    kivclass *former = (kivclass *)systhread_getspecific(inheritance_key());
    systhread_setspecific(inheritance_key(), c);
    if (!former != !c)
        g_threads_inheriting.fetch_add(c ? 1 : -1, std::memory_order_relaxed);
}

// A set of object addresses kept as one bit per 16-byte granule (every
// object starts on one) in records of one 4 KB page each, the records
// open-addressed by page number (linear probing; removal moves later members
// of a run back into the hole, so no markers are left). Objects made or
// freed one after another mostly share a page, so they touch one record
// that is already in cache; a record goes when its page holds no object.
// Zero marks an empty record; page 0 never holds an object.
class AddressSet
{
public:
    void insert(uintptr_t p)
    {
        Page *g = find(p >> kPageShift);
        if (!g) {
            if ((count + 1) * 2 > pages.size())
                grow();
            g = &claim(p >> kPageShift);
        }
        g->bits[granule(p) >> 6] |= bit(p);
    }
    bool contains(uintptr_t p) const
    {
        const Page *g = find(p >> kPageShift);
        return g && (g->bits[granule(p) >> 6] & bit(p)) != 0;
    }
    // Whether p was a member.
    bool erase(uintptr_t p)
    {
        Page *g = find(p >> kPageShift);
        if (!g || !(g->bits[granule(p) >> 6] & bit(p)))
            return false;
        g->bits[granule(p) >> 6] &= ~bit(p);
        if (!(g->bits[0] | g->bits[1] | g->bits[2] | g->bits[3]))
            remove(g);
        return true;
    }

private:
    static constexpr unsigned kPageShift = 12;
    struct Page {
        uintptr_t number = 0;
        uint64_t bits[4] = {};
    };
    static unsigned granule(uintptr_t p) { return (unsigned)((p >> 4) & 255); }
    static uint64_t bit(uintptr_t p) { return 1ull << (granule(p) & 63); }
    size_t home(uintptr_t number) const
    {
        return (size_t)(((uint64_t)number * 0x9E3779B97F4A7C15ull) >> 32) & (pages.size() - 1);
    }
    Page *find(uintptr_t number) const
    {
        if (!count)
            return nullptr;
        size_t mask = pages.size() - 1;
        for (size_t i = home(number); pages[i].number; i = (i + 1) & mask)
            if (pages[i].number == number)
                return const_cast<Page *>(&pages[i]);
        return nullptr;
    }
    // The empty record a page not yet held takes; the caller made room.
    Page &claim(uintptr_t number)
    {
        size_t mask = pages.size() - 1;
        size_t i = home(number);
        while (pages[i].number)
            i = (i + 1) & mask;
        pages[i].number = number;
        count++;
        return pages[i];
    }
    void remove(Page *g)
    {
        size_t mask = pages.size() - 1;
        size_t hole = (size_t)(g - pages.data());
        // A later member of the run moves back when the hole lies between
        // its home record and where it sits.
        for (size_t j = (hole + 1) & mask; pages[j].number; j = (j + 1) & mask) {
            if (((j - home(pages[j].number)) & mask) >= ((j - hole) & mask)) {
                pages[hole] = pages[j];
                hole = j;
            }
        }
        pages[hole] = Page{};
        count--;
    }
    void grow()
    {
        std::vector<Page> old(pages.size() ? pages.size() * 2 : 16);
        old.swap(pages);
        count = 0;
        for (const Page &g : old)
            if (g.number)
                claim(g.number) = g;
    }
    std::vector<Page> pages;
    size_t count = 0;
};

// The addresses of the objects object_alloc made and the release sequence
// has not yet freed. Only questions of the form "is this pointer an object"
// (a symbol's thing taken for an object argument) read it; dispatch never
// does. Lock-striped by 64 KB block, so allocations on different threads
// (from their own blocks) rarely meet; a stripe's lock is held for a few
// instructions, so a waiter spins and yields rather than sleeping.
class LiveObjects
{
public:
    void insert(const void *p)
    {
        Stripe &s = stripe(p);
        Hold hold(s.busy);
        s.addresses.insert((uintptr_t)p);
    }
    bool erase(const void *p)
    {
        Stripe &s = stripe(p);
        Hold hold(s.busy);
        return s.addresses.erase((uintptr_t)p);
    }
    bool contains(const void *p)
    {
        Stripe &s = stripe(p);
        Hold hold(s.busy);
        return s.addresses.contains((uintptr_t)p);
    }

private:
    static constexpr size_t kStripes = 64;
    struct alignas(64) Stripe {
        std::atomic<bool> busy{false};
        AddressSet addresses;
    };
    struct Hold {
        explicit Hold(std::atomic<bool> &b) : busy(b)
        {
            while (busy.exchange(true, std::memory_order_acquire))
                while (busy.load(std::memory_order_relaxed))
                    std::this_thread::yield();
        }
        ~Hold() { busy.store(false, std::memory_order_release); }
        std::atomic<bool> &busy;
    };
    Stripe &stripe(const void *p)
    {
        uint64_t h = (uint64_t)((uintptr_t)p >> 16) * 0x9E3779B97F4A7C15ull;
        return stripes[(h >> 40) % kStripes];
    }
    Stripe stripes[kStripes];
};

// Never destroyed: objects are still released while statics are torn down.
LiveObjects &live_objects()
{
    static LiveObjects &set = *new LiveObjects;
    return set;
}

// The leak checker takes an object as still in use, as it did when the
// live set held every address: objects kept by tables that are torn down at
// exit are not lost.
#if defined(KIV_LEAK_CHECKED)
void keep_from_leak_report(const void *x) { __lsan_ignore_object(x); }
#else
void keep_from_leak_report(const void *) {}
#endif

std::atomic<bool> g_new_box_pending{false};
std::atomic<int32_t> g_objects_being_freed{0};

symbol *sym_object_clone()
{
    static symbol *s = gensym("object_clone");
    return s;
}

object *bound_object(symbol *s) { return s && atom_objectvalid(s->thing) ? s->thing : nullptr; }

size_t header_size(const kivclass *c) { return c->tiny ? OBJECT_TINY_HEADER_SIZE : sizeof(object); }

// The bytes of an instance of c: its record, never less than its header.
size_t instance_bytes(const kivclass *c)
{
    return (size_t)std::max<int64_t>(c->instance_size, (int64_t)header_size(c));
}

// The size of the pool block an instance of c lies in; 0 when it is a plain
// block. The class of an object never changes, so its allocation and its
// release agree.
size_t pooled_block_size(const kivclass *c)
{
    if (!c || !(c->flags & CLASS_FLAG_POOLED) || c->instance_size < 0)
        return 0;
    size_t size = instance_bytes(c);
    return blockpool_serves(size) ? size : 0;
}

// Methods are stored as the general method shape and called as what they are.

typedef void *(*method8)(void *, void *, void *, void *, void *, void *, void *, void *);
typedef void *(*method4)(void *, void *, void *, void *);

// Calls a constructor entry with atoms. Entries that take the selector and
// the atoms as given (or nothing) are called here; converting atoms to
// declared argument types is typed dispatch's work, so other entries make
// nothing until it exists.
// Constructors are called through typed dispatch on the creation receiver,
// which converts the atoms to the declared types and passes no receiver.
void *construct_from_atoms(const messlist *entry, symbol *name, long count, atom *atoms)
{
    if (!entry->function)
        return nullptr;
    object *creator = legacy_newobject();
    if (!creator)
        return nullptr;
    return typedmess_fun(creator, const_cast<messlist *>(entry), name, count, atoms);
}

void free_io_list(void **head)
{
    // Inlet and outlet records keep `next` at the same offset; each record's
    // own free method unlinks it, and the head is moved here when it did not.
    while (*head) {
        void *first = *head;
        void *next = ((obex_container *)first)->next;
        object_free(first);
        if (*head == first)
            *head = next;
    }
}

// Frees the object; one whose memory its owner keeps (embedded) goes at
// once, whatever references remain, and its memory stays.
void release_sequence(object *x, bool embedded = false)
{
    if (!atom_objectvalid(x)) {
        error("freeobject: %lx: bad object", (unsigned long)x);
        return;
    }
    kivclass *c = object_class_inline(x);
    obex_record *r = obex_record_of(x);
    if (r && !embedded && r->refcount.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0) {
        // Still referenced: one registration of the object is given up.
        registry_release_count(x);
        return;
    }
    // An object without an extension record was never retained, registered,
    // observed or told anything: there is no one to tell and nothing to give
    // up.
    if (r) {
        if ((r->flags & OBEX_FLAG_POSTED) && g_layer_hooks.object_freed)
            g_layer_hooks.object_freed(x);
        static symbol *sym_willfree = gensym("willfree");
        object_notify(x, sym_willfree, nullptr);
    }
    // Entering the scheduler's critical region of a box object comes with
    // schedulers.
    g_objects_being_freed.fetch_add(1, std::memory_order_acq_rel);
    if (r && object_unregister(x) != 0 && !embedded) {
        // The registration is still held elsewhere: the object stays.
        g_objects_being_freed.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    for (kivclass *k = c; k; k = k->superclass)
        if (k->free_method)
            as_fn<void (*)(object *)>(k->free_method)(x);
    eventcontext_objectfreed(x);
    // Work queued for the object must never run on freed memory.
    if (r && (r->flags & OBEX_FLAG_PURGE_QELEMS) && g_layer_hooks.purge_qelems)
        g_layer_hooks.purge_qelems(x);
    if (r && (r->flags & OBEX_FLAG_PURGE_CLOCKS) && g_layer_hooks.purge_clocks)
        g_layer_hooks.purge_clocks(x);
    if (!c->tiny)
        object_obex_release(x);
    g_objects_being_freed.fetch_sub(1, std::memory_order_acq_rel);
    if (!c->tiny) {
        free_io_list(&x->outlets);
        free_io_list(&x->inlets);
    }
    bool allocated = !embedded && live_objects().erase(x);
    size_t pooled_size = pooled_block_size(c);
    x->magic = 0;
    // What object_alloc made is a plain block; anything else taken for an
    // object is let go as the block it claims to be, and refused when it is
    // none.
    if (allocated && pooled_size)
        blockpool_free(x, pooled_size);
    else if (allocated)
        free(x);
    else if (!embedded)
        sysmem_freeptr(x);
}

}  // namespace

void object_newboxpending_set(void) { g_new_box_pending.store(true); }

void object_embed(object *x, kivclass *c)
{
    x->messages = &c->message_list[1];
    x->magic = OBJECT_MAGIC;
    x->inlets = x->outlets = nullptr;
}

void object_free_embedded(object *x)
{
    // Nothing was ever attached, registered or retained: nothing to tell.
    if (!atom_objectvalid(x) || (!x->inlets && !x->outlets)) {
        if (x)
            x->magic = 0;
        return;
    }
    release_sequence(x, true);
}

bool object_islive(const void *p) { return p && live_objects().contains(p); }

void *object_callmessage(object *x, symbol *selector)
{
    messlist *entry = class_messlist_find(object_class(x), selector);
    if (!entry || !entry->function)
        return nullptr;
    return as_fn<void *(*)(object *)>(entry->function)(x);
}

KIV_EXPORT object *object_alloc(kivclass *c)
{
    if (!c)
        return nullptr;
    bool zero = !(c->flags & CLASS_FLAG_NOZERO);
    if (kivclass *derived = inheritance_get()) {
        for (kivclass *k = derived->superclass; k; k = k->superclass) {
            if (k == c) {
                inheritance_set(nullptr);
                c = derived;
                zero = true;
                break;
            }
        }
    }
    if (c->instance_size < 0)
        return nullptr;
    // A record smaller than its own header would be written past its end.
    size_t size = instance_bytes(c);
    // Objects are plain blocks without sysmem's header: a patcher holds
    // several for every box, and only the release sequence frees them.
    bool pooled = pooled_block_size(c) != 0;
    object *x = (object *)(pooled ? blockpool_alloc(size) : malloc(size));
    if (!x) {
        cpost("sysmem_newptr: unable to allocate block of size %lld!\n", (long long)size);
        return nullptr;
    }
    x->messages = &c->message_list[1];
    x->magic = OBJECT_MAGIC;
    live_objects().insert(x);
    if (!pooled)
        keep_from_leak_report(x);
    if (!c->tiny)
        x->inlets = x->outlets = nullptr;
    if (zero)
        memset((char *)x + header_size(c), 0, size - header_size(c));
    // A body left unzeroed must still not show a stale extension pointer.
    // The extension itself is made on its first use.
    if (c->obex_offset > 0 && c->obex_offset + (int64_t)sizeof(void *) <= c->instance_size)
        *(void **)((char *)x + c->obex_offset) = nullptr;

    if (!obex_initialized()) {
        cpost("trying to do this too early\n");
        return x;
    }
    if (c->tiny && c->obex_offset <= 0)
        return x;
    if (c->flags & CLASS_FLAG_BOX) {
        if (object *patcher = bound_object(_sym_pound_P))
            object_obex_store(x, _sym_pound_P, patcher);
        if (g_new_box_pending.exchange(false) && !(c->flags & CLASS_FLAG_UI))
            object_obex_store(x, _sym_pound_B, bound_object(_sym_pound_B));
    }
    if ((c->flags & CLASS_FLAG_PARAMETER) && g_layer_hooks.object_parameter_alloc)
        g_layer_hooks.object_parameter_alloc(x);
    return x;
}

KIV_EXPORT void *object_new(symbol *name_space, symbol *class_name, ...)
{
    va_list ap;
    va_start(ap, class_name);
    words8 w = read_words8(ap);
    va_end(ap);
    return object_new_imp(name_space, class_name, w.a[0], w.a[1], w.a[2], w.a[3], w.a[4], w.a[5],
                          w.a[6], w.a[7]);
}

KIV_EXPORT void *object_new_imp(symbol *name_space, symbol *class_name, void *a1, void *a2,
                                void *a3, void *a4, void *a5, void *a6, void *a7, void *a8)
{
    kivclass *c = class_findbyname(name_space, class_name);
    if (!c || !c->new_entry || !c->new_entry->function)
        return nullptr;
    return as_fn<method8>(c->new_entry->function)(a1, a2, a3, a4, a5, a6, a7, a8);
}

KIV_EXPORT void *object_new_menufun(symbol *name_space, symbol *class_name, void *a1, void *a2,
                                    void *a3, void *a4)
{
    kivclass *c = class_findbyname(name_space, class_name);
    if (!c || !c->menu_method)
        return nullptr;
    return as_fn<method4>(c->menu_method)(a1, a2, a3, a4);
}

KIV_EXPORT void *object_new_typed(symbol *name_space, symbol *class_name, long count, atom *atoms)
{
    return object_new_typed_flags(name_space, class_name, count, atoms, 0);
}

KIV_EXPORT void *object_new_typed_flags(symbol *name_space, symbol *class_name, long count,
                                        atom *atoms, long flags)
{
    (void)flags;
    return object_new_ofclass(class_findbyname(name_space, class_name), count, atoms);
}

void *object_new_ofclass(kivclass *c, long count, atom *atoms)
{
    if (!c || !c->new_entry)
        return nullptr;
    if (count < 0 || (count > 0 && !atoms))
        count = 0;
    const messlist *entry = c->new_entry;
    if (entry->types[0] == ATOM_CANT)
        if (messlist *wrapper = class_typedwrapper_get(c, _sym_new))
            entry = wrapper;
    if (c->flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR) {
        // A dictionary constructor is handed one dictionary. Only one given
        // as the first argument can be passed on for now: making one from
        // plain arguments needs the class prototype of the dictionary layer.
        object *d = object_dictionaryarg(count, atoms);
        if (!d)
            return nullptr;
        atom arg;
        atom_setobj(&arg, d);
        return construct_from_atoms(entry, c->name, 1, &arg);
    }
    return construct_from_atoms(entry, c->name, count, atoms);
}

KIV_EXPORT object *object_dictionaryarg(long count, atom *atoms)
{
    if (count < 1 || !atoms || atom_gettype(atoms) != ATOM_OBJ)
        return nullptr;
    object *d = (object *)atom_getobj(atoms);
    return atom_objectvalid(d) && object_classname_compare(d, _sym_dictionary) ? d : nullptr;
}

KIV_EXPORT void *class_super_construct(kivclass *c, ...)
{
    va_list ap;
    va_start(ap, c);
    words8 w = read_words8(ap);
    va_end(ap);
    return class_super_construct_imp(c, w.a[0], w.a[1], w.a[2], w.a[3], w.a[4], w.a[5], w.a[6],
                                     w.a[7]);
}

KIV_EXPORT void *class_super_construct_imp(kivclass *c, void *a1, void *a2, void *a3, void *a4,
                                           void *a5, void *a6, void *a7, void *a8)
{
    if (!c || !c->superclass)
        return nullptr;
    kivclass *remembered = inheritance_get();
    if (!(remembered && remembered->superclass == c))
        inheritance_set(c);
    kivclass *super = c->superclass;
    void *x = object_new_imp(class_namespace(super), super->name, a1, a2, a3, a4, a5, a6, a7, a8);
    inheritance_set(remembered);
    return x;
}

KIV_EXPORT void *object_clone(object *x)
{
    return atom_objectvalid(x) ? object_callmessage(x, sym_object_clone()) : nullptr;
}

KIV_EXPORT object *object_clone_generic(object *x)
{
    kivclass *c = object_class(x);
    if (!c)
        return nullptr;
    object *copy = object_alloc(c);
    if (!copy)
        return nullptr;
    // The copy keeps what allocation made for it: its extension (a word of
    // the body, or its first inlet) and its empty inlet and outlet lists.
    // A word of the body only when it lies inside the instance.
    void **slot = c->obex_offset > 0 && c->obex_offset + (int64_t)sizeof(void *) <= c->instance_size
                      ? (void **)((char *)copy + c->obex_offset)
                      : nullptr;
    void *extension = slot ? *slot : nullptr;
    void *inlets = c->tiny ? nullptr : copy->inlets;
    void *outlets = c->tiny ? nullptr : copy->outlets;
    memcpy(copy, x, (size_t)c->instance_size);
    if (slot)
        *slot = extension;
    if (!c->tiny) {
        // A copy an outlet of the original keeps in the body (outlet_direct.h)
        // stands for that outlet alone: the copy sends the outlet's own way.
        for (outlet *o = (outlet *)x->outlets; o; o = o->next)
            if (o->direct && o->direct + sizeof(outlet_direct) <= (size_t)c->instance_size)
                ((outlet_direct *)((char *)copy + o->direct))->fn = nullptr;
        copy->inlets = inlets;
        copy->outlets = outlets;
    }
    // Per-object attributes are cloned onto the copy once attributes exist.
    return copy;
}

KIV_EXPORT long object_free(void *x)
{
    if (!x || !((object *)x)->messages)
        return KIV_ERR_INVALID_PTR;
    release_sequence((object *)x);
    return 0;
}

KIV_EXPORT long object_release(object *x)
{
    release_sequence(x);
    return 0;
}

KIV_EXPORT long object_retain(object *x)
{
    obex_record *r = obex_record_enforce(x);
    if (!r)
        return KIV_ERR_GENERIC;
    r->refcount.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

KIV_EXPORT long object_canfree(object *x)
{
    obex_record *r = obex_record_of(x);
    // An object still without a record holds its creator's reference when
    // its class would have given it one at allocation.
    if (!r)
        return obex_record_implied(x) ? 0 : 1;
    return r->refcount.load(std::memory_order_acquire) < 1 ? 1 : 0;
}

KIV_EXPORT void object_zero(object *) {}

KIV_EXPORT long within_freeobject(void) { return g_objects_being_freed.load(); }

KIV_EXPORT kivclass *object_class(void *x) { return object_class_inline(x); }

KIV_EXPORT symbol *object_classname(void *x)
{
    kivclass *c = object_class_inline(x);
    return c && c->name ? c->name : _sym_nothing;
}

KIV_EXPORT long object_classname_compare(void *x, symbol *name)
{
    if (!name)
        return 0;
    return object_classname(x) == name ? 1 : 0;
}
