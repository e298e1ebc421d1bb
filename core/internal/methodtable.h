// A class's messages as data: rows added in order by class_addmethods, and
// the plain method table a class keeps while nothing has asked for its
// messages as objects. Main thread while a class is being made; the lookups
// (methodtable_of, methodtable_find) may run on any thread. Also what code
// above the kernel uses of how messages reach their methods: the lookups by
// selector and the method objects (a box's messages, the code editor's and
// the shell's commands), the load-time restriction of evaluated text, the
// functions that reach the matrix extension's objects, and the connection
// record with the outlet's cache words that hold the receiver's method (a
// box reorders its cords, a send reads what its outlet would call), the
// per-thread guards every send tests and the direct sends that the boxes
// whose sends make chains call their receivers' methods through. Everything
// on the send path here is inline and stays so: it is what a hop costs.
// At the end, the class registry and what code above reads of classes
// and the objects they make: an object's class read inline, and a class
// found by name made into an object without its name looked up again.

#pragma once

#include "core/base/systhread.h"  // KIV_TLS_IE, and the thread roles the sends test
#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

struct class_methodentry {
    const char *name;
    method fn;
    long type;  // ATOM_CANT, ATOM_GIMME, ATOM_LONG ... (one argument type)
};

// class_addmethod for each row.
void class_addmethods(kivclass *c, std::span<const class_methodentry> rows);
// Makes room in the class's message list and method index for `count` more
// messages, so that a table of messages added together grows them once.
void class_reserve_messages(kivclass *c, long count);

// Clones of the class's sticky method attributes as they stood when a run of
// messages was added; shared by those messages and given (cloned again) to
// each method object when it is made.
struct method_marks {
    long refs;
    std::vector<object *> attributes;
};

// One message of the class: the entry its method object holds, the object
// once it was asked for, and the marks it gets when made.
struct method_record {
    messlist entry;
    object *made;  // the method object, once asked for
    method_marks *marks;
};

struct method_slot {
    symbol *selector;
    method_record *record;
};

// A class's records in blocks that never move (the index and callers hold
// pointers to them), kept in the order they were added: the first block
// holds eight and each next one twice as many as the one before, up to 64.
// Nothing is allocated before the first record, as most classes made at
// start-up have a handful of messages and many have none. Main thread.
class method_records
{
    struct block {
        block *next;
        uint32_t capacity;
        uint32_t used;
        method_record *items() { return reinterpret_cast<method_record *>(this + 1); }
    };
    static_assert(sizeof(block) % alignof(method_record) == 0, "records follow the header");

public:
    method_records() = default;
    method_records(const method_records &) = delete;
    method_records &operator=(const method_records &) = delete;
    ~method_records() { clear(); }

    bool empty() const { return first_ == nullptr; }
    method_record &back() { return last_->items()[last_->used - 1]; }
    // Appends a copy of r; false, and nothing appended, when memory is short.
    bool push_back(const method_record &r)
    {
        if (!last_ || last_->used == last_->capacity)
            if (!grow())
                return false;
        new (&last_->items()[last_->used]) method_record(r);
        last_->used++;
        return true;
    }
    void clear();
    // The record's place in the order records were added (0 for the first),
    // or -1 when it is not one of these.
    int64_t position(const method_record *r) const;

    class iterator
    {
    public:
        iterator(block *b, uint32_t index) : block_(b), index_(index) {}
        method_record &operator*() const { return block_->items()[index_]; }
        iterator &operator++()
        {
            // The last block's end is the end.
            if (++index_ == block_->used && block_->next) {
                block_ = block_->next;
                index_ = 0;
            }
            return *this;
        }
        bool operator==(const iterator &o) const
        {
            return block_ == o.block_ && index_ == o.index_;
        }

    private:
        block *block_;
        uint32_t index_;
    };
    iterator begin() const { return iterator(first_, 0); }
    iterator end() const { return iterator(last_, last_ ? last_->used : 0); }

private:
    bool grow();

    block *first_ = nullptr;
    block *last_ = nullptr;
};

// The plain method table. Records stay where they are (the index and
// callers hold pointers to them) and keep the order they were first added
// in, which is the order of the object table made from them. Once
// `materialized`, the class keeps its method objects in the "methods" entry
// of its extra table as before and the records are gone.
struct class_methods {
    method_records records;
    method_slot *slots = nullptr;  // open-addressed, a power of two long
    uint32_t mask = 0;
    uint32_t used = 0;
    bool registered = false;
    bool materialized = false;
    // Messages added before the method-object class existed have no record
    // (the kernel's own containers are made that early): such a class is
    // searched by its message list, as a class without a method table is.
    bool unrecorded = false;
    uint32_t sticky_generation = 0;  // raised by every change to the class's sticky tables
    method_marks *marks = nullptr;   // the marks of the current sticky generation
    // The sticky method table as last looked up, for the class and extra
    // table it was looked up in, while sticky_seen is the generation plus 1.
    const kivclass *sticky_class = nullptr;
    const struct _hashtab *sticky_extra = nullptr;
    struct _hashtab *sticky_table = nullptr;
    uint32_t sticky_seen = 0;
    struct _hashtab *marks_table = nullptr;
    uint32_t marks_generation = 0;
    std::vector<kivclass *> sharers;  // the class and its aliases and copies
    messlist *list = nullptr;         // the message list made for the class, and its room
    int64_t list_capacity = 0;
    std::vector<messlist *> retired_lists;  // outgrown blocks, freed with the class
};

// Classes to their tables, open-addressed, at most half full. Only the main
// thread writes it: a slot is published by writing its key last, a freed
// class leaves a key no class has, and a map that grows is retired, never
// freed, so a reader on another thread never takes a lock.
struct class_map_slot {
    const kivclass *key;
    class_methods *table;
};
struct class_map {
    uint32_t mask;
    uint32_t used;  // keys, freed ones included
    uint32_t live;
    class_map_slot slots[1];
};
extern class_map *g_class_map;

inline uint32_t methodtable_hash(const void *p)
{
    return (uint32_t)(((uintptr_t)p * UINT64_C(0x9E3779B97F4A7C15)) >> 40);
}

// The class's table, or null when it has none.
inline class_methods *methodtable_of(const kivclass *c)
{
    class_map *m = __atomic_load_n(&g_class_map, __ATOMIC_ACQUIRE);
    if (!m)
        return nullptr;
    for (uint32_t i = methodtable_hash(c) & m->mask;; i = (i + 1) & m->mask) {
        const kivclass *k = __atomic_load_n(&m->slots[i].key, __ATOMIC_ACQUIRE);
        if (k == c)
            return __atomic_load_n(&m->slots[i].table, __ATOMIC_RELAXED);
        if (!k)
            return nullptr;
    }
}
// A message list made by class_new names its class's table in the function
// word of its header entry (entry 0), which nothing calls: a call by name
// from an object reaches the table through the list the object points into,
// without probing the map. Null in a list that names none (lists made
// elsewhere); growth copies the word into the list's new block.
inline class_methods *methodtable_of_list(const messlist *header)
{
    class_methods *t;
    static_assert(sizeof t == sizeof header->function);
    std::memcpy(&t, &header->function, sizeof t);
    return t;
}
inline void methodtable_name_in_list(messlist *header, class_methods *t)
{
    std::memcpy(&header->function, &t, sizeof t);
}

// The class's table, made when missing; null when it cannot be made.
class_methods *methodtable_enforce(kivclass *c);
// Lets a copy of a class record find its original's table.
void methodtable_share(kivclass *original, kivclass *copy);
// Forgets the class; when it owns its table (it is no alias or copy), the
// table is returned for the caller to release, else null.
class_methods *methodtable_forget(kivclass *c);

// The record of the selector, or null. The mask is read before the slots
// and written after them, so a reader never probes past the array it holds.
// The loads are plain builtins: the lookup keeps no frame of its own, so a
// floating-point argument on its way through a method call is left alone.
inline method_record *methodtable_find(const class_methods *t, const symbol *selector)
{
    uint32_t mask = __atomic_load_n(&t->mask, __ATOMIC_ACQUIRE);
    method_slot *slots = __atomic_load_n(&t->slots, __ATOMIC_ACQUIRE);
    if (!slots)
        return nullptr;
    uint32_t i = methodtable_hash(selector) & mask;
    for (;; i = (i + 1) & mask) {
        symbol *s = __atomic_load_n(&slots[i].selector, __ATOMIC_ACQUIRE);
        if (s == selector)
            return slots[i].record;
        if (!s)
            return nullptr;
    }
}

// Makes room in the index for `count` more records (see
// class_reserve_messages).
void methodtable_reserve(class_methods *t, uint32_t count);
// Appends a record holding the entry; null when memory is short.
method_record *methodtable_add(class_methods *t, const messlist &entry);
// Drops every record and the index (the caller has taken or freed their
// objects and marks). Only for a table nobody can be reading.
void methodtable_clear(class_methods *t);

// The entry with that selector in the class's message list, or null.
messlist *class_messlist_find(kivclass *c, symbol *selector);

// class_addmethod(c, function, selector->name, type, 0) with the selector
// already a symbol, for tables that add the same messages to many classes.
long class_addmethod_selector(kivclass *c, method function, symbol *selector, long type);

// The class's method object for the selector, registered or not yet (made
// when it was not made before); null when the class has no such message.
object *class_method_object(kivclass *c, symbol *selector);

// While a patcher file's old text is evaluated, its lines reach only the
// load-time receivers (symbols beginning with "#", such as "#N", "#P", "#X");
// a line naming any other receiver is refused with a console line.
bool eval_loadtimeonly();
void eval_setloadtimeonly(bool on);

// The functions found on the matrix extension's anchor object (see
// core/objects/rvlbridge.h).
struct rvl_bridge {
    void *(*object_method)(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4, void *a5,
                           void *a6, void *a7, void *a8);
    method (*object_getmethod)(void *x, symbol *s);
    void *(*object_findregistered)(symbol *name);
    void *(*obex_rvlob_get)(void *wrapper);
    long (*method_is_attr)(void *x, void *message);
    long (*method_is_undocumented)(void *x, void *message);
    long (*method_is_groupreference)(void *x, void *message);
    void *(*obex_attrlist_get)(void *wrapper);
    symbol *(*mop_ioproc_tosym)(method ioproc);
    void *(*classex_get)(kivclass *c);
    method defer_method;  // found with the others; the kernel never calls it
    method usurp_method;  // likewise
};

// The bound functions, or null while the bridge is unbound (it tries to bind
// first).
const rvl_bridge *rvl_bridge_get(void);

#define KIV_LIKELY(x) __builtin_expect(!!(x), 1)
#define KIV_UNLIKELY(x) __builtin_expect(!!(x), 0)

// Raised with the epoch, whenever an outlet's cache words are emptied
// (outlet_cache_clear: its connections, or what a send through them must
// see, changed) and whenever the send family's slow-path count rises (an
// overflow, blocked outlets, tracing): a copy of what sends would call,
// taken while it read one value and the count read zero, may be called
// as it stands while the generation still reads that value (64 bits:
// it never comes round again).
extern std::atomic<uint64_t> g_send_generation __attribute__((visibility("hidden")));
inline uint64_t send_generation() { return g_send_generation.load(std::memory_order_acquire); }
inline void send_generation_raise() { g_send_generation.fetch_add(1, std::memory_order_acq_rel); }

// A connection record: an object of class "dll" with a full header, so that
// it can carry an extension (monitors are kept there). The fields after
// `monitor` are this port's: the receiver's method entry for the last kind
// of message looked up through an untyped walk (bang, int or float by name,
// or the "list" entry a list goes to; null: it has none), reused while the
// kernel's method epoch stays the same (a method added to a class may answer
// where none did). One lookup per record keeps it at 88 bytes; a cord
// carrying kinds in turn looks each up again.
struct dll {
    object header;
    dll *next;         // made earlier
    dll *prev;         // made later
    object *receiver;  // an object, or an inlet record
    method method_fn;  // typed outlets: the receiver's function for the type
    long monitor;      // DLL_MONITOR_...
    messlist *cached_entry;
    uint32_t cached_epoch;
    uint8_t cached_kind;  // 0 until a lookup is kept; then its kind, plus 1
    bool to_outlet;       // the receiver is an outlet record (set once, when made)
    bool forwardable;     // to_outlet and no monitor: see dll_setmonitor
};
static_assert(offsetof(dll, next) == 32, "dll.next follows the header");
static_assert(offsetof(dll, receiver) == 48, "dll.receiver");
static_assert(offsetof(dll, method_fn) == 56, "dll.method");
static_assert(offsetof(dll, monitor) == 64, "dll.monitor");
static_assert(sizeof(dll) == 88, "a connection fits a 96-byte heap block");

// Copies x's cache words into the copy its owner keeps (outlet_direct.h),
// or empties the copy when they do not hold the typed receiver; called
// after every change of the words of an outlet whose `direct` is set.
void outlet_direct_sync(outlet *x);

// Empties an outlet's cache words and their tag: every change of its
// connections (or of what a send through them must see) does.
inline void outlet_cache_clear(outlet *x)
{
    send_generation_raise();
    x->cache_epoch = 0;
    x->cache[0] = x->cache[1] = nullptr;
    if (KIV_UNLIKELY(x->direct != 0))
        outlet_direct_sync(x);
}

// The inlets a patch cord can reach: the leftmost (unless the class has
// `noinlet`) and every inlet record, an extension container counting as
// none. The exported inlet_count and inlet_nth answer 0 and null for an
// object whose inlet list holds only that container; boxes count this way.
long inlet_count_connectable(object *x);
void *inlet_nth_connectable(object *x, long n);

// What a send of the kind (bang, int or float) into x would call from its
// cache words now, as a walk into it finds it: true, with the receiver and
// method in *receiver and *fn, when they hold it; false when the send would
// go through the outlet's own way.
bool outlet_cached_target(const outlet *x, symbol *kind, object **receiver, method *fn);

// The per-thread state every send tests before it calls a receiver (see
// core/objects/sendguard.h), and the mark of a send on this thread.
namespace outlet_parts {

struct send_walk;

constexpr uintptr_t kLimitUnset = UINTPTR_MAX;

// The thread's outermost running send is told apart by its stack position,
// not by a count of the sends under way: the stack grows down, so a send
// standing above outer_sp has no send below it in the stack, and a hop
// between two sends reads a word and compares, instead of changing a count
// each chained send then waits for.
struct send_record {
    uintptr_t stack_limit;  // kLimitUnset until the thread's first send
    uintptr_t outer_sp;     // the outermost running send's stack position; 0: none runs
    object *overflow_owner;
    bool overflow;
    send_walk *walks;
    uint32_t jumps;  // direct sends made as jumps since the last one made as a call
};

extern constinit thread_local send_record t_send KIV_TLS_IE;

// Threads unwinding from an overflow, top patchers whose outlets are
// disabled, and one share while tracing is on: non-zero sends the send
// family its slow way. Hidden, as it is defined, so that a send reads it
// at its address rather than through the global offset table.
extern std::atomic<int32_t> s_outlet_insideoverflow __attribute__((visibility("hidden")));

inline uintptr_t stack_position()
{
#if defined(__x86_64__)
    uintptr_t sp;
    asm volatile("mov %%rsp, %0" : "=r"(sp));
    return sp;
#else
    return (uintptr_t)__builtin_frame_address(0);
#endif
}

// Finishes a stack overflow met below the thread's outermost send, once
// that send has ended.
void overflow_finish(send_record &t);

// The outermost send's end: a stack overflow met below it is finished now
// that its stack is free again.
inline void outer_send_end(send_record &t)
{
    t.outer_sp = 0;
    if (KIV_UNLIKELY(t.overflow))
        overflow_finish(t);
}

// Marks one send on this thread, sp being its stack position: the outermost
// send records itself and, leaving, clears the mark. It holds no reference
// to the record, so nothing but a flag stays in the caller's frame across
// the call.
class send_mark
{
public:
    explicit send_mark(uintptr_t sp) : outer(sp > t_send.outer_sp)
    {
        if (KIV_UNLIKELY(outer))
            t_send.outer_sp = sp;
    }
    ~send_mark()
    {
        if (KIV_UNLIKELY(outer))
            outer_send_end(t_send);
    }
    send_mark(const send_mark &) = delete;
    send_mark &operator=(const send_mark &) = delete;

private:
    const bool outer;
};

}  // namespace outlet_parts

// The copy, kept in the owner's record: fn null means "send through the
// outlet".
struct outlet_direct {
    object *receiver;
    method fn;
};

// From now on keeps *d, which lies in the record of x's owner (within its
// first 64 KB), equal to the outlet's typed cache; false, and nothing kept,
// when d lies elsewhere.
bool outlet_direct_keep(outlet *x, outlet_direct *d);

// From now on an int reaching the proxy goes to store(owner, number, n) and
// nothing else: no inlet number is set around the call. For an owner whose
// int through that inlet only keeps the value, sending nothing and asking no
// inlet number, so that the hop into a right inlet is a store. False, and
// nothing changed, for anything but a proxy.
typedef void (*proxy_int_store)(object *owner, long number, int64_t n);
bool proxy_setintstore(void *proxy, proxy_int_store store);

// A send through the copy is made as a jump where the compiler allows one
// (an optimised build): the sender has nothing left to do, so the receiver
// takes over its frame and a chain of boxes runs in the first box's stack
// instead of one frame deeper per hop, whose returns were most of a long
// chain's time. So that a loop of boxes still meets the stack guard rather
// than turning forever, every kDirectJumps-th hop is made as a call, which
// keeps its frame: the stack grows with a loop, a frame per run of jumps. The
// count is the thread's; a run cut short by an ordinary send only makes the
// next call come sooner.
constexpr uint32_t kDirectJumps = 64;

// Whether a send made now may call its receiver at once as far as the stack
// tells: it has room, and a send is running beneath (the outermost send marks
// itself, which the outlet's own way does). Once it holds in a frame it holds
// for every later send from that frame: the limit is measured once per
// thread, and the mark of the send running beneath stands until it returns.
inline bool outlet_direct_stack_clear()
{
    using namespace outlet_parts;
    const uintptr_t sp = stack_position();
    return KIV_LIKELY(sp > t_send.stack_limit) && KIV_LIKELY(sp <= t_send.outer_sp);
}

// A send of args through the copy, when the copy may be used; false, and
// nothing sent, else. A sender's last send (Tail) is the one the compiler
// may make a jump, so it alone keeps the count. A sender that asked
// outlet_direct_stack_clear in its frame (StackClear) has only the slow-path
// count left to read.
template <bool Tail, bool StackClear, typename... Args>
__attribute__((always_inline)) inline bool outlet_direct_call(const outlet_direct *d, Args... args)
{
    using namespace outlet_parts;
    method fn = d->fn;
    if (KIV_UNLIKELY(fn == nullptr) ||
        KIV_UNLIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0))
        return false;
    const uintptr_t sp = stack_position();
    if (!StackClear && KIV_UNLIKELY(sp <= t_send.stack_limit))
        return false;
    // The copy of an outlet with no cord names no receiver: the send ends
    // here with no call, as the outlet's own end of a chain ends it under the
    // same guards.
    if (d->receiver == nullptr)
        return true;
    // The receiver is called at once only above a send that marked itself.
    if (!StackClear && KIV_UNLIKELY(sp > t_send.outer_sp))
        return false;
    auto receive = as_fn<void *(*)(object *, Args...)>(fn);
    if (!Tail) {
        receive(d->receiver, args...);
        return true;
    }
    if (KIV_LIKELY(t_send.jumps < kDirectJumps)) {
        t_send.jumps++;
        receive(d->receiver, args...);
        return true;
    }
    t_send.jumps = 0;
    receive(d->receiver, args...);
    asm volatile("" ::: "memory");
    return true;
}

template <typename Value>
inline void outlet_direct_value(outlet *x, const outlet_direct *d, Value v,
                                void *(*through_outlet)(outlet *, Value))
{
    if (!outlet_direct_call<true, false>(d, v))
        through_outlet(x, v);
}

// A bang through the copy; Tail and StackClear as for outlet_direct_call.
template <bool Tail, bool StackClear = false>
inline void outlet_direct_bang(outlet *x, const outlet_direct *d)
{
    if (!outlet_direct_call<Tail, StackClear>(d))
        outlet_bang(x);
}

inline void outlet_direct_int(outlet *x, const outlet_direct *d, int64_t v)
{
    outlet_direct_value<int64_t>(x, d, v, outlet_int);
}

inline void outlet_direct_float(outlet *x, const outlet_direct *d, double v)
{
    outlet_direct_value<double>(x, d, v, outlet_float);
}

// ======== The class registry (core/objects) ========
// Kernel-internal parts of the class registry: the table of name spaces,
// made by obex_init before any class is registered; and what code above the
// kernel reads of the classes and the objects they make: the live-object
// record, the new-box flag, the pooled-class flag, the start-up of the
// classes a run-only program makes itself, the legacy creation receiver and
// its newest object, and the tracing flag. The exported calls are in
// include/kiv/class.h and include/kiv/object.h.

// Makes the name-space table; false when it cannot be made.
bool classreg_init(void);

// Whether the name-space table exists (class_register refuses before).
bool classreg_ready(void);

// Takes the class out of every name space that holds it under its name, so a
// freed class is never found again.
void classreg_forget(kivclass *c);

// How many times a class joined or left a name space through the registry:
// what a cache of a name space's names compares to know it is current.
long classreg_changes(void);

// A built-in class registered on first use: the name space ("box", or null
// for "nobox") and name it is found by, and the init function that
// registers it. An init function that registers several classes has a row
// for each, and runs once for all of them.
struct classreg_deferred {
    const char *name_space;
    const char *name;
    void (*init)(void);
};

// The name space's table as it stands, its deferred classes not made (null
// means "nobox"; null when the registry is not made).
struct _hashtab *classreg_table(symbol *name_space);

// Takes rows of classes whose init functions run on the first lookup that
// misses one of their names, or before their name space is listed or
// handed out (class_namespace_fromsym, class_namespace_getclassnames).
void classreg_defer(const classreg_deferred *table, long count);

// The objects classes make. Raised by the object-box constructor after
// binding "#B" to the new box; the next allocation of a box class records
// that box and lowers it.
void object_newboxpending_set(void);

// object_class, inline for the paths that ask it several times per message
// (attribute lookups, notifications, the extension record) or per box (the
// box and patcher tests).
inline kivclass *object_class_inline(const void *x)
{
    const object *ob = (const object *)x;
    if (!ob || ob->magic != OBJECT_MAGIC || !ob->messages)
        return nullptr;
    return (kivclass *)(ob->messages - 1)->selector;
}

// object_new_typed of a class already found by name in its name space: the
// same construction without looking the name up again. For a caller that
// has just had the class from class_findbyname or its case-free form.
void *object_new_ofclass(kivclass *c, long count, atom *atoms);

// Whether p is the address of an object that object_alloc made and that has
// not been freed since. Safe on any pointer (it is never read); for checking
// pointers of unknown origin, such as a symbol's thing, before use.
bool object_islive(const void *p);

// Kernel's own class flag: instances come from the block pool. Set on a
// class before its first instance is made, and never cleared.
constexpr uint64_t CLASS_FLAG_POOLED = 1ull << 40;

// The "globalsymbol" class, the bindings table and the two notification
// symbols; kernel start-up, main thread.
void globalsymbol_initclass(void);

// The "onecopy" box class; kernel start-up (also made on first onecopy_new).
void onecopy_init(void);

// Makes the two heaps and the symbol "willfree"; later calls do nothing. The
// heaps are also made on first use.
void utils_init(void);

// The legacy object-creation receiver: the record bound to "#N", whose
// message list holds the legacy box constructors (called without a
// receiver). Made on first call from the built-in objects' definition
// function, or with no constructors until those exist. Null while it is
// being made.
object *legacy_newobject(void);

// The object most recently made through the legacy creation receiver (the
// record bound to "#N"), one per thread: every creation writes it and its
// readers look at it right after a creation of their own, so boxes made on
// two threads at once must not see each other's. The symbol "g_kiv_newest"
// is bound to the address of the main thread's copy.
extern constinit thread_local object *g_kiv_newest KIV_TLS_IE;

// The kernel flag that adds tracing lines to the console (registration,
// attachment, unique-name reuse); 0 at start, set by the kiv receiver.
extern int16_t kiv_debug;
