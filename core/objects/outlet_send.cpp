// The send family: bang, int, float, list, anything and their kin walk an
// outlet's connections newest first under the per-thread stack guard; an
// overflow disables the top patcher until its error is cleared.
// Sends take no lock and allocate nothing but, once per thread, the traces
// of its chains of jumps.

#include "core/objects/outlet_send.h"

#include <cstdlib>
#include <cstring>

#include "core/internal/layerhooks.h"
#include "core/objects/outlet_direct.h"

using namespace outlet_parts;

namespace outlet_parts {

send_symbols g_send_syms;

// Initial-exec TLS: one %fs-relative access, no call, from inside the
// library. Constant-initialised, so no guard either.
constinit thread_local send_record t_send KIV_TLS_IE = {kLimitUnset, 0, nullptr, false, nullptr, 0};

// Threads unwinding from an overflow, top patchers whose outlets are
// disabled, and one share while tracing is on; a send tests it once and
// takes the slow path only when non-zero.
std::atomic<int32_t> s_outlet_insideoverflow{0};
object *g_kiv_overflow_owner = nullptr;

// The outlets-disabled flags of top patchers. Read only while an overflow is
// pending, so a small guarded set costs the send path nothing.
std::mutex g_disabled_mutex;
std::vector<object *> g_disabled_patchers;

bool patcher_outletsdisabled(object *top)
{
    std::lock_guard<std::mutex> lock(g_disabled_mutex);
    for (object *p : g_disabled_patchers)
        if (p == top)
            return true;
    return false;
}

void patcher_setoutletsdisabled(object *top, bool on)
{
    std::lock_guard<std::mutex> lock(g_disabled_mutex);
    for (auto it = g_disabled_patchers.begin(); it != g_disabled_patchers.end(); ++it)
        if (*it == top) {
            if (!on)
                g_disabled_patchers.erase(it);
            return;
        }
    if (on)
        g_disabled_patchers.push_back(top);
}

// The outermost patcher containing the patcher.
object *patcher_top(object *patcher)
{
    return g_layer_hooks.patcher_top ? g_layer_hooks.patcher_top(patcher) : nullptr;
}

bool outlets_blocked(object *owner) { return owner && object_patcher_outletsdisabled(owner); }

// ---- Overflow ----

void overflow_finish(send_record &t)
{
    object *owner = t.overflow_owner;
    t.overflow_owner = nullptr;
    object_patcher_disableoutlets(owner);
    t.overflow = false;
    s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
}

void overflow_begin(outlet *x, send_record &t)
{
    t.overflow_owner = x->owner;
    g_kiv_overflow_owner = x->owner;
    t.overflow = true;
    s_outlet_insideoverflow.fetch_add(1, std::memory_order_acq_rel);
    send_generation_raise();
}

// Asked only while an overflow is pending somewhere (see outlet_send.h).
bool send_blocked(outlet *x, send_record &t) { return t.overflow || outlets_blocked(x->owner); }

// The stack position is at or below the limit: either the limit is not
// known yet, or the thread is about to run out of stack.
bool stack_check_slow(outlet *x, send_record &t)
{
    if (t.stack_limit == kLimitUnset) {
        t.stack_limit = (uintptr_t)systhread_getstackbase();
        if (stack_position() > t.stack_limit)
            return true;
    }
    overflow_begin(x, t);
    if (send_idle(t))
        overflow_finish(t);
    return false;
}

// Out of line, so that a send calling it after its receiver keeps no
// register for the thread's record across that call.
__attribute__((noinline)) void outer_send_leave() { outer_send_end(t_send); }

// Whether c is still one of the outlet's connections (a hold in the
// debugger runs the event loop, which may have removed it).
bool still_connected(outlet *x, dll *c)
{
    if (!x)
        return false;
    for (dll *p = x->connections; p; p = p->next)
        if (p == c)
            return true;
    return false;
}

}  // namespace outlet_parts

namespace {

// The tag a cache is filled with says what its words hold, so that a send
// tells whether they serve it from the tag alone, which lies beside the words
// (the outlet's type lies a line away in one record out of two). An untyped
// cache's tag names the method epoch and the selector together; a typed
// outlet's names its type, and is never one of those. 0: none.
enum cache_kind : uint32_t { CACHE_BANG, CACHE_INT, CACHE_FLOAT, CACHE_LIST };
constexpr uint32_t untyped_tag(uint32_t epoch, cache_kind kind) { return epoch << 4 | 8u | kind; }
constexpr uint32_t typed_tag(cache_kind kind) { return 1u + kind; }

// The int and float sends differ only in the value's type: the selector
// they carry, how the value goes into an atom and the shape of the
// receiver's method.
template <typename Value> struct value_send;

template <> struct value_send<int64_t> {
    typedef int_fn fn;
    static constexpr cache_kind kind = CACHE_INT;
    static symbol *selector() { return g_send_syms.int_; }
    static void set(atom *a, int64_t v) { atom_setlong(a, v); }
};

template <> struct value_send<double> {
    typedef float_fn fn;
    static constexpr cache_kind kind = CACHE_FLOAT;
    static symbol *selector() { return g_send_syms.float_; }
    static void set(atom *a, double v) { atom_setfloat(a, v); }
};

template <typename Value> inline auto recorded_value(Value v)
{
    return [=](auto f) {
        atom a;
        value_send<Value>::set(&a, v);
        return f(value_send<Value>::selector(), 1, &a);
    };
}

// The call of a cached receiver: fn is the method itself.
inline void call_bang(object *r, method fn) { as_fn<bang_fn>(fn)(r); }
template <typename Value> inline auto call_value(Value v)
{
    return [v](object *r, method fn) { as_fn<typename value_send<Value>::fn>(fn)(r, v); };
}

// Fills the cache words, the tag last: a word that changes under a tag that
// still stands is never read with it, and a tag other than 0 stands only
// over filled words, so a send that matches the tag needs no other test.
// The method itself is kept (not its message-list entry), so a cached send
// loads nothing more to call it.
inline void cache_set(outlet *x, object *receiver, method fn, uint32_t tag)
{
    x->cache_epoch = 0;
    x->cache[0] = receiver;
    x->cache[1] = reinterpret_cast<void *>(fn);
    x->cache_epoch = tag;
    if (KIV_UNLIKELY(x->direct != 0))
        outlet_direct_sync(x);
}

// A typed outlet with a single, unwatched connection keeps its receiver and
// method in its cache words, so a send reaches the receiver without loading
// the connection record; into an inlet record that only passes the message
// on, they are what the inlet would call. Any change of the connections
// clears them.
inline void cache_fill(outlet *x, cache_kind type)
{
    dll *c = x->connections;
    if (!c || c->next || c->monitor)
        return;
    object *receiver = c->receiver;
    method fn = c->method_fn;
    if (!c->to_outlet && inlet_is(receiver))
        inlet_resolve((inlet *)receiver, x->type, &receiver, &fn);
    cache_set(x, receiver, fn, typed_tag(type));
}

// An untyped outlet with a single, unwatched connection keeps the receiver
// and the method of its last message in the cache words, filled only while
// the receiver's class has no per-object methods. The method stands while no
// message list has changed since (the method epoch it was filled at is
// current) and it is the method for the selector being sent.
inline bool cached_untyped_valid(const outlet *x, cache_kind kind)
{
    return x->cache_epoch == untyped_tag(messlist_epoch(), kind);
}

inline void cache_fill_untyped(outlet *x, dll *c, messlist *entry, uint32_t epoch, cache_kind kind)
{
    // A typed outlet sending another type takes the untyped way too, but its
    // cache words hold its receiver's method, which an entry must not replace.
    if (!x->type && c == x->connections && !c->next && !c->monitor &&
        !(((kivclass *)c->receiver->messages[-1].selector)->flags & CLASS_FLAG_OBJECT_METHODS))
        cache_set(x, c->receiver, entry->function, untyped_tag(epoch, kind));
}

// Whether the filled cache words of an outlet hold a method for the selector
// of the given kind (a typed outlet's receiver method for its own type, an
// untyped outlet's current method for the selector), and which, in *fn.
inline bool cached_method(const outlet *x, cache_kind kind, method *fn)
{
    if (KIV_LIKELY(x->cache_epoch == typed_tag(kind)) || cached_untyped_valid(x, kind)) {
        *fn = reinterpret_cast<method>(x->cache[1]);
        return true;
    }
    return false;
}

// The hop of a chain into a receiver that hands its value straight on: on
// x86-64 a send made under another calls its receiver through the stub
// below, whose only work after the call is to answer 1. A send whose own
// return would land there (its caller jumped to it with nothing left to do,
// as a compiler makes a method's last call) has nothing to return to but the
// stub: it may jump to its receiver too, the stub answering for both once the
// receiver returns. A chain of such hops then runs in one frame instead of
// one frame deeper per hop, whose returns past the processor's return
// predictor were most of a long chain's time. Nothing can tell: the stub is
// the only code the receiver's answer reaches. So that a loop of such
// receivers still meets the stack guard rather than turning forever, after a
// run of jumps under one stub the next send calls through a stub of its own,
// which keeps its frame, as the direct sends do (outlet_direct.h): the stack
// grows with a loop, a frame per run of jumps.
//
// What is left of a hop is two loads, one after the other: the receiver's
// outlet, then the outlet's receiver. So that the next hop need not wait
// for both, the jumps under a stub keep a trace of the receivers they jumped
// to, one word each, in the thread's trace of the stub's stack depth; a run
// of jumps is as long as a trace. The jump passes on the receiver the trace
// holds for its place when it is the one the outlet's cache holds (the
// processor goes on with it before the compare is done); else it keeps the
// cache's receiver there for the next time. Either way the receiver called
// is the cache's. The stub keeps its trace's address in its own frame, just
// above the return address every send of its run finds on top of the stack,
// and the place in the trace in its callee-saved register, which every
// receiver keeps for it. That place is only ever used as an index below the
// trace's length: a value outside (code between that kept a value of its
// own there) ends the run as a full trace does, so no register a receiver
// left behind can make a jump read or write outside the stub's trace.
// A hop reads the receiver it guesses through a thread-local word instead,
// which each stub points at its trace while it runs: read from the stub's
// frame, each hop's guess waited, on some layouts of the stack, until the
// hop before had stored what its receiver stores: a fifth more per hop, on
// about a third of the layouts.
#if defined(__x86_64__)
#define KIV_SEND_HOPS 1
typedef object *hop_entry;
constexpr size_t kTraceEntries = 64, kTraces = 16;
constexpr size_t kTraceBytes = kTraceEntries * sizeof(hop_entry);
extern "C" {
// The thread's traces: kTraces of kTraceEntries receivers. A send's first
// stub takes the one of its stack depth, each stub a run of jumps calls
// through the one after its caller's, so that one chain's runs never share
// a trace (shared, each run would overwrite the other's every time) while
// the chain has no more runs than there are traces. They live on the heap,
// made at the thread's first stub, and only their address is thread-local:
// the kernel is also loaded into hosts with dlopen, where the static
// thread-local block has room for a few words, not for 8 KB.
constinit thread_local hop_entry *kiv_hop_traces __attribute__((visibility("hidden"))) KIV_TLS_IE =
    nullptr;
// The trace of the innermost stub running on the thread, which a hop
// guesses its receiver from: each stub makes its own trace the current one
// and gives the one before back as it returns. Outside any stub (and after
// the thread's traces are freed), the entries' own trace, which names no
// receiver.
extern const hop_entry kiv_send_no_trace[] __attribute__((visibility("hidden")));
constinit thread_local const hop_entry *kiv_hop_current __attribute__((visibility("hidden")))
KIV_TLS_IE = kiv_send_no_trace;
// Calls fn with the receiver (and the value) it is given, its run of jumps
// starting at the first place of the trace, then answers 1.
// The three names are one stub: the method goes in the third argument
// register whatever the value's type, the receiver's arguments staying
// where the receiver reads them.
void *kiv_send_hop_bang(object *receiver, int64_t unused, method fn, hop_entry *trace)
    __attribute__((visibility("hidden")));
void *kiv_send_hop_int(object *receiver, int64_t v, method fn, hop_entry *trace)
    __attribute__((visibility("hidden")));
void *kiv_send_hop_float(object *receiver, int64_t unused, method fn, hop_entry *trace, double v)
    __attribute__((visibility("hidden")));
// A send's last act, made only by a send returning to the stub: jumps to fn
// with the receiver and the value, or, at the end of a run, calls it through
// a stub of its own. Reached by a call instead (a build that made the send's
// last act a call), it only jumps to fn, leaving the place in the trace
// alone: the register is then its caller's. The first argument is not read.
void *kiv_send_jump_bang(void *unused, int64_t unused_too, object *receiver, method fn)
    __attribute__((visibility("hidden")));
void *kiv_send_jump_int(void *unused, int64_t v, object *receiver, method fn)
    __attribute__((visibility("hidden")));
void *kiv_send_jump_float(void *unused, int64_t unused_too, object *receiver, method fn, double v)
    __attribute__((visibility("hidden")));
// Where a receiver called through the stub returns to.
extern const char kiv_send_hop_return[] __attribute__((visibility("hidden")));
}
static_assert(kTraces == 16 && kTraceEntries == 64 && kTraceBytes == 0x200,
              "the stubs below compute with these sizes");
static_assert(offsetof(outlet, cache_epoch) == 0x3c && offsetof(outlet, cache) == 0x40,
              "the stubs below read the cache's tag and words at these offsets");
static_assert(typed_tag(CACHE_BANG) == 1 && typed_tag(CACHE_INT) == 2 &&
                  typed_tag(CACHE_FLOAT) == 3,
              "the stubs below compare the typed tags as these numbers");
static_assert(untyped_tag(0, CACHE_BANG) == 7 + typed_tag(CACHE_BANG) &&
                  untyped_tag(0, CACHE_INT) == 7 + typed_tag(CACHE_INT) &&
                  untyped_tag(0, CACHE_FLOAT) == 7 + typed_tag(CACHE_FLOAT) &&
                  untyped_tag(1, CACHE_INT) - untyped_tag(0, CACHE_INT) == 16 &&
                  sizeof(g_messlist_epoch) == 4,
              "the entries below make an untyped tag from the 32-bit method epoch as these");
asm(R"(
    .text
# Each stub and each typed entry starts a cache line of its own: a chain of
# hops runs through these few lines and nothing else of the kernel's, and
# where they fall against line boundaries changes its speed by a tenth or
# more, so code added anywhere before them must not move them within a line.
    .p2align 6
    .globl kiv_send_hop_int
    .hidden kiv_send_hop_int
    .type kiv_send_hop_int, @function
    .globl kiv_send_hop_bang
    .hidden kiv_send_hop_bang
    .set kiv_send_hop_bang, kiv_send_hop_int
    .globl kiv_send_hop_float
    .hidden kiv_send_hop_float
    .set kiv_send_hop_float, kiv_send_hop_int
kiv_send_hop_int:
    .cfi_startproc
    pushq %rbx
    .cfi_def_cfa_offset 16
    .cfi_offset %rbx, -16
    movq kiv_hop_current@gottpoff(%rip), %rax
    pushq %fs:(%rax)
    .cfi_def_cfa_offset 24
    pushq %rcx
    .cfi_def_cfa_offset 32
    movq %rcx, %fs:(%rax)
    xorl %ebx, %ebx
    call *%rdx
    .globl kiv_send_hop_return
    .hidden kiv_send_hop_return
kiv_send_hop_return:
    addq $8, %rsp
    .cfi_def_cfa_offset 24
    movq kiv_hop_current@gottpoff(%rip), %rcx
    popq %fs:(%rcx)
    .cfi_def_cfa_offset 16
    popq %rbx
    .cfi_def_cfa_offset 8
    .cfi_restore %rbx
    movl $1, %eax
    ret
    .cfi_endproc
    .size kiv_send_hop_int, .-kiv_send_hop_int

# The jump itself. In: %rdx the receiver, %rcx its method, %rbx the place in
# the trace (checked: below 64), the trace at 8(%rsp), the value where the
# receiver reads it. The receiver passed on is the trace's when it is the
# cache's, so that the next hop need not wait for the cache's load.
.macro KIV_SEND_JUMP
    movq 8(%rsp), %r8
    movq (%r8,%rbx,8), %rdi
    addq $1, %rbx
    cmpq %rdx, %rdi
    jne 1f
    jmp *%rcx
1:
    movq %rdx, -8(%r8,%rbx,8)
    movq %rdx, %rdi
    jmp *%rcx
.endm

    .p2align 6
    .globl kiv_send_jump_int
    .hidden kiv_send_jump_int
    .type kiv_send_jump_int, @function
    .globl kiv_send_jump_bang
    .hidden kiv_send_jump_bang
    .set kiv_send_jump_bang, kiv_send_jump_int
    .globl kiv_send_jump_float
    .hidden kiv_send_jump_float
    .set kiv_send_jump_float, kiv_send_jump_int
kiv_send_jump_int:
    .cfi_startproc
    leaq kiv_send_hop_return(%rip), %rax
    cmpq %rax, (%rsp)
    jne 3f
    cmpq $63, %rbx
    ja 2f
    KIV_SEND_JUMP
# A new stub, its trace the one after its caller's, so that the runs of one
# chain, one after the other, each keep a trace of their own (the mask keeps
# it within the thread's traces whatever the caller's frame holds).
2:
    movq kiv_hop_traces@gottpoff(%rip), %rax
    movq %fs:(%rax), %rax
    movq 8(%rsp), %rdi
    subq %rax, %rdi
    addq $0x200, %rdi
    andl $0x1e00, %edi
    addq %rax, %rdi
    movq %rcx, %r8
    movq %rdi, %rcx
    movq %rdx, %rdi
    movq %r8, %rdx
    jmp kiv_send_hop_int
3:
    movq %rdx, %rdi
    jmp *%rcx
    .cfi_endproc
    .size kiv_send_jump_int, .-kiv_send_jump_int

# The public send of a kind whose typed cache tag is `tag`: a send returning
# to the stub, from an outlet whose cache serves it, while no send anywhere
# takes the careful way and the run has room, jumps at once; any other goes
# to the send's body, with its arguments as they came.
# A hop from a typed outlet makes its tests in one word and one branch, not
# a branch each. Four of them are taken now and then (by an outermost send,
# at a chain's end, at a run's end, when the trace misses), and a hop past
# four branches that had been taken took from 5.5 to 8.5 cycles, in steps of
# one, the same for as long as a process ran undisturbed but changing from
# one process, or one wake-up, to the next with every address the same: the
# processor's branch predictor kept some of them close and some not. Past
# one it takes 6 every time. The trace is read before the tests are known,
# at the place the register names (masked, so the read stays in the trace
# whatever the register holds) in the thread's current trace; a send not in
# a run with room fails the word's test on its return address or its place.
# A null outlet is read as the entries' own empty outlet, whose tag matches
# nothing, and goes on to the body as null: a null test of its own was one
# more branch per hop.
# Whatever fails that test sorts itself out after the hot path (label 4),
# where an untyped outlet whose cache holds its receiver's current method
# for this kind (the tag names the method epoch) jumps too, as its body
# would: its chain's hops skip the body, where they had to pass the typed
# test first, and the typed hop stays one branch.
.macro KIV_SEND_ENTRY name, body, tag
    .p2align 6
    .globl \name
    .type \name, @function
\name:
    .cfi_startproc
    testq %rdi, %rdi
    cmovzq kiv_send_null_outlet_at(%rip), %rdi
    movq kiv_hop_current@gottpoff(%rip), %r8
    movq %fs:(%r8), %r8
    movl %ebx, %edx
    andl $63, %edx
    movq (%r8,%rdx,8), %r9
    movq (%rsp), %rax
    subq kiv_send_hop_return_at(%rip), %rax
    movq %rbx, %rdx
    shrq $6, %rdx
    orq %rax, %rdx
    movl 0x3c(%rdi), %eax
    xorl $\tag, %eax
    orl _ZN12outlet_parts23s_outlet_insideoverflowE(%rip), %eax
    orq %rax, %rdx
    movq 0x40(%rdi), %rax
    xorq %r9, %rax
    orq %rdx, %rax
    jnz 4f
    movq 0x48(%rdi), %rcx
    movq %r9, %rdi
    addq $1, %rbx
    jmp *%rcx
4:
    leaq kiv_send_null_outlet(%rip), %rax
    cmpq %rax, %rdi
    je 7f
    leaq kiv_send_hop_return(%rip), %rax
    cmpq %rax, (%rsp)
    jne \body
    cmpq $63, %rbx
    ja \body
    cmpl $0, _ZN12outlet_parts23s_outlet_insideoverflowE(%rip)
    jne \body
    movl g_messlist_epoch(%rip), %eax
    shll $4, %eax
    orl $(7 + \tag), %eax
    cmpl %eax, 0x3c(%rdi)
    je 5f
    cmpl $\tag, 0x3c(%rdi)
    jne \body
5:
    movq 0x40(%rdi), %rdx
    movq 0x48(%rdi), %rcx
    cmpq %rdx, %r9
    jne 6f
    movq %r9, %rdi
    addq $1, %rbx
    jmp *%rcx
6:
    movq 8(%rsp), %r8
    movq %rdx, (%r8,%rbx,8)
    movq %rdx, %rdi
    addq $1, %rbx
    jmp *%rcx
7:
    xorl %edi, %edi
    jmp \body
    .cfi_endproc
    .size \name, .-\name
.endm
# The trace outside any stub: never written, and never a receiver. The
# outlet read in place of a null one: never filled.
    .section .rodata
    .p2align 6
    .globl kiv_send_no_trace
    .hidden kiv_send_no_trace
kiv_send_no_trace:
    .fill 64, 8, -1
kiv_send_null_outlet:
    .fill 80, 1, 0
    .section .data.rel.ro
    .p2align 3
kiv_send_hop_return_at:
    .quad kiv_send_hop_return
kiv_send_null_outlet_at:
    .quad kiv_send_null_outlet
    .text
    KIV_SEND_ENTRY outlet_bang, kiv_send_bang_body, 1
    KIV_SEND_ENTRY outlet_int, kiv_send_int_body, 2
    KIV_SEND_ENTRY outlet_float, kiv_send_float_body, 3
)");

// Makes the thread's traces. When memory is short, and once the thread's
// traces are freed at its end (for a send from a later thread-exit
// handler), the thread shares a spare set instead: a trace only guesses,
// every receiver it names is checked against the outlet's cache before it
// is passed on, and the stubs' own stores are all a trace ever sees.
__attribute__((noinline)) hop_entry *hop_traces_make()
{
    alignas(kTraceBytes) static hop_entry spare[kTraces * kTraceEntries];
    struct owner {
        hop_entry *made = nullptr;
        ~owner()
        {
            kiv_hop_traces = spare;
            kiv_hop_current = kiv_send_no_trace;
            std::free(made);
        }
    };
    static thread_local owner t_owner;
    void *made = std::aligned_alloc(kTraceBytes, kTraces * kTraceBytes);
    if (!made)
        return kiv_hop_traces = spare;
    std::memset(made, 0, kTraces * kTraceBytes);
    t_owner.made = (hop_entry *)made;
    return kiv_hop_traces = (hop_entry *)made;
}

// The trace of a send's first stub, entered at stack position sp.
inline hop_entry *hop_trace(uintptr_t sp)
{
    hop_entry *traces = kiv_hop_traces;
    if (KIV_UNLIKELY(!traces))
        traces = hop_traces_make();
    return traces + (sp >> 5) % kTraces * kTraceEntries;
}
#else
#define KIV_SEND_HOPS 0
#endif

// The call of a receiver through the stub, answering 1 once it returns.
inline void *hop_bang(object *r, method fn, uintptr_t sp)
{
#if KIV_SEND_HOPS
    return kiv_send_hop_bang(r, 0, fn, hop_trace(sp));
#else
    (void)sp;
    call_bang(r, fn);
    return (void *)1;
#endif
}
inline void *hop_value(object *r, method fn, uintptr_t sp, int64_t v)
{
#if KIV_SEND_HOPS
    return kiv_send_hop_int(r, v, fn, hop_trace(sp));
#else
    (void)sp;
    call_value(v)(r, fn);
    return (void *)1;
#endif
}
inline void *hop_value(object *r, method fn, uintptr_t sp, double v)
{
#if KIV_SEND_HOPS
    return kiv_send_hop_float(r, 0, fn, hop_trace(sp), v);
#else
    (void)sp;
    call_value(v)(r, fn);
    return (void *)1;
#endif
}

// Whether a send made under another, returning to `returns_to`, may jump to
// its receiver (see above).
inline bool send_may_jump(const void *returns_to)
{
#if KIV_SEND_HOPS
    return KIV_UNLIKELY(returns_to == kiv_send_hop_return);
#else
    (void)returns_to;
    return false;
#endif
}

// The same call made as a send's last act: what the receiver answers is
// passed on (see send_may_jump for why nothing reads it).
inline void *jump_bang(object *r, method fn)
{
#if KIV_SEND_HOPS
    return kiv_send_jump_bang(nullptr, 0, r, fn);
#else
    return as_fn<bang_fn>(fn)(r);
#endif
}
template <typename Value> inline auto jump_value(Value v)
{
    return [v](object *r, method fn) {
#if KIV_SEND_HOPS
        if constexpr (std::is_same_v<Value, double>)
            return kiv_send_jump_float(nullptr, 0, r, fn, v);
        else
            return kiv_send_jump_int(nullptr, v, r, fn);
#else
        return as_fn<typename value_send<Value>::fn>(fn)(r, v);
#endif
    };
}

// A send through the cache words, fn being the method cached_method found,
// returns_to what send_may_jump asks. Its guards are one word
// each: the slow-path count, the stack limit and the outermost send's mark.
// A send made under another needs no mark of its own, so the hop of a chain
// is the bare call (or jump, above); the outermost send marks itself;
// anything else (tracing, an overflow somewhere, a stack near its end or not
// measured yet) goes to careful(), the send's careful form. jump(receiver,
// fn) calls the receiver as the send's last act, its answer being the send's;
// hop(receiver, fn, sp) calls it through the stub.
// The outermost send's call, apart so that the sends' common ways keep no
// register across a call and so set up no frame.
template <typename Call>
__attribute__((noinline)) void *send_outermost(uintptr_t sp, object *receiver, method fn, Call call)
{
    outer_send_mark mark(sp);
    call(receiver, fn);
    return (void *)1;
}

template <typename Call, typename Jump, typename Hop, typename Careful>
__attribute__((always_inline)) inline void *send_cached(outlet *x, method fn,
                                                        const void *returns_to, Call call,
                                                        Jump jump, Hop hop, Careful careful)
{
    const uintptr_t sp = stack_position();
    if (KIV_LIKELY(s_outlet_insideoverflow.load(std::memory_order_relaxed) == 0) &&
        KIV_LIKELY(sp > t_send.stack_limit)) {
        object *receiver = (object *)x->cache[0];
        // A send returning to the stub runs under the send that called
        // through it, whose mark stands: it need not read the mark.
        if (send_may_jump(returns_to))
            return jump(receiver, fn);
        if (KIV_LIKELY(sp <= t_send.outer_sp))
            return hop(receiver, fn, sp);
        return send_outermost(sp, receiver, fn, call);
    }
    return careful();
}

// The cached send that send_cached refused to make at once: whether it is
// the outermost or not, its mark tells.
template <typename Call, typename Walk>
inline void *send_cached_careful(outlet *x, method fn, Call call, Walk walk)
{
    if (s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0) {
        // Traced sends visit their connection through the walk.
        if (msg_debug_tracing())
            return walk(x);
        if (send_blocked(x, t_send))
            return nullptr;
    }
    const uintptr_t sp = stack_position();
    if (sp <= t_send.stack_limit && !stack_check_slow(x, t_send))
        return nullptr;
    object *receiver = (object *)x->cache[0];
    send_mark mark(sp);
    call(receiver, fn);
    return (void *)1;
}

// Whether the connection's kept lookup is the one for this kind of message
// as of this method epoch.
inline bool lookup_kept(const dll *c, cache_kind kind, uint32_t epoch)
{
    return c->cached_kind == kind + 1 && c->cached_epoch == epoch;
}

inline messlist *lookup_keep(dll *c, cache_kind kind, uint32_t epoch, messlist *entry)
{
    c->cached_kind = (uint8_t)(kind + 1);
    c->cached_epoch = epoch;
    c->cached_entry = entry;
    return entry;
}

// The message-list entry an untyped outlet's connection calls for the
// selector (of the given kind), reusing the connection's last lookup while
// the receiver's class has no per-object methods.
inline messlist *untyped_entry(dll *c, symbol *selector, cache_kind kind)
{
    object *r = c->receiver;
    uint32_t epoch = messlist_epoch();
    if (KIV_LIKELY(lookup_kept(c, kind, epoch)) &&
        !(((kivclass *)r->messages[-1].selector)->flags & CLASS_FLAG_OBJECT_METHODS))
        return c->cached_entry;
    messlist *entry = object_mess(r, selector);
    kivclass *k = object_class(r);
    if (k && !(k->flags & CLASS_FLAG_OBJECT_METHODS) && r->messages)
        return lookup_keep(c, kind, epoch, entry);
    c->cached_kind = 0;
    return entry;
}

// A connection into another outlet (a named receive's, or any outlet fed
// by one) whose own single connection is cached is served at once from its
// cache words: the hop costs a compare and a call instead of a lookup, a
// call into the outlet and its guards. The guards it skips are the ones
// that cannot fire here: the walk calling it has just passed the stack
// test, and a pending overflow, tracing or a watched connection takes the
// ordinary way, where they are seen (a Careful hop reads the slow-path
// count itself; otherwise the walk has just read it). Nor does it mark
// itself: the walk's own mark stands until the call returns.
template <bool Careful, typename Call>
inline bool forward_cached(dll *c, cache_kind kind, Call call)
{
    if (!c->forwardable)
        return false;
    // A tag other than 0 stands only over filled words: the tags alone tell.
    outlet *o = (outlet *)c->receiver;
    if (Careful && s_outlet_insideoverflow.load(std::memory_order_relaxed) != 0)
        return false;
    // The outlets that connections lead into are mostly untyped (receives',
    // through objects'): their tag is asked first.
    if (!cached_untyped_valid(o, kind) && o->cache_epoch != typed_tag(kind))
        return false;
    call((object *)o->cache[0], reinterpret_cast<method>(o->cache[1]));
    return true;
}

}  // namespace

bool outlet_cached_target(const outlet *x, symbol *kind, object **receiver, method *fn)
{
    cache_kind k = kind == g_send_syms.bang     ? CACHE_BANG
                   : kind == g_send_syms.int_   ? CACHE_INT
                   : kind == g_send_syms.float_ ? CACHE_FLOAT
                                                : CACHE_LIST;
    if (k == CACHE_LIST || !x || (!cached_untyped_valid(x, k) && x->cache_epoch != typed_tag(k)))
        return false;
    *receiver = (object *)x->cache[0];
    *fn = reinterpret_cast<method>(x->cache[1]);
    return true;
}

namespace {

// ---- The overflow error listener ----

struct error_listener {
    object header;
    object *patcher;
    object *object_;
    struct qelem *qelem;
};

kivclass *g_listener_class = nullptr;
std::mutex g_listeners_mutex;
std::vector<error_listener *> g_listeners;  // live listeners, for outlet_resume

constexpr const char *kOverflowText =
    "stack overflow -- outlets are disabled until this message is cleared";

// Runs on the main thread. The error is shown where the object stands; the
// listener is told "errordismissed" when the user clears it.
void listener_show(error_listener *l) { object_error_obtrusive(l->object_, "%s", kOverflowText); }

void listener_free(error_listener *l)
{
    {
        std::lock_guard<std::mutex> lock(g_listeners_mutex);
        for (auto it = g_listeners.begin(); it != g_listeners.end(); ++it)
            if (*it == l) {
                g_listeners.erase(it);
                break;
            }
    }
    if (l->patcher)
        patcher_setoutletsdisabled(l->patcher, false);
    s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
    if (l->qelem && g_layer_hooks.qelem_free)
        g_layer_hooks.qelem_free(l->qelem);
    l->qelem = nullptr;
}

void listener_dismissed(error_listener *l) { object_free(l); }

error_listener *listener_new(object *x, object *patcher)
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_listener_class = class_new("outlet_error_listener", nullptr, as_method(listener_free),
                                     sizeof(error_listener), nullptr, 0);
        if (g_listener_class) {
            class_addmethod(g_listener_class, as_method(listener_dismissed), "errordismissed",
                            ATOM_CANT, 0);
            class_register(g_send_syms.nobox, g_listener_class);
        }
    });
    if (!g_listener_class)
        return nullptr;
    error_listener *l = (error_listener *)object_alloc(g_listener_class);
    if (!l)
        return nullptr;
    l->patcher = patcher;
    l->object_ = x;
    l->qelem =
        g_layer_hooks.qelem_new ? g_layer_hooks.qelem_new(l, as_method(listener_show)) : nullptr;
    {
        std::lock_guard<std::mutex> lock(g_listeners_mutex);
        g_listeners.push_back(l);
    }
    if (l->qelem && g_layer_hooks.qelem_set)
        g_layer_hooks.qelem_set(l->qelem);
    return l;
}

}  // namespace

// ---- Direct sends ----

// The method of a copy whose outlet nothing is connected to: the end of a
// chain answers its sender at once, under the copy's guards, instead of
// through the outlet's own tests. With no receiver beside it, the copy's
// senders end the send without calling it; it answers any other caller.
template <typename... Value> void *direct_nowhere(object *, Value...) { return (void *)1; }

// The copy is emptied first and its method written last, so that a send
// reading a method other than null reads it over its own receiver.
void outlet_direct_sync(outlet *x)
{
    outlet_direct *d = (outlet_direct *)((char *)x->owner + x->direct);
    d->fn = nullptr;
    uint32_t tag = x->cache_epoch;
    if (tag >= typed_tag(CACHE_BANG) && tag <= typed_tag(CACHE_LIST)) {
        d->receiver = (object *)x->cache[0];
        d->fn = reinterpret_cast<method>(x->cache[1]);
    } else if (!x->connections && x->type) {
        method nowhere = x->type == g_send_syms.bang     ? as_method(direct_nowhere<>)
                         : x->type == g_send_syms.int_   ? as_method(direct_nowhere<int64_t>)
                         : x->type == g_send_syms.float_ ? as_method(direct_nowhere<double>)
                                                         : nullptr;
        d->receiver = nullptr;
        d->fn = nowhere;
    }
}

bool outlet_direct_keep(outlet *x, outlet_direct *d)
{
    kivclass *k = x && x->owner ? object_class(x->owner) : nullptr;
    ptrdiff_t at = k ? (char *)d - (char *)x->owner : 0;
    if (at < (ptrdiff_t)sizeof(object) || at > UINT16_MAX ||
        at + (ptrdiff_t)sizeof(outlet_direct) > k->instance_size)
        return false;
    d->fn = nullptr;
    d->receiver = nullptr;
    x->direct = (uint16_t)at;
    outlet_direct_sync(x);
    return true;
}

// ---- Sending ----

static void *outlet_bang_walk(outlet *x);

// An outlet without connections (the end of a chain) may answer at once,
// before any frame is set up: nothing is traced, no overflow is pending
// (tracing holds a share of the count) and the stack is clear. Every other
// case of it is asked by its send's own way.
inline bool chain_end_clear()
{
    return s_outlet_insideoverflow.load(std::memory_order_relaxed) == 0 &&
           stack_position() > t_send.stack_limit;
}

// A bang through the cache words that send_cached refused.
__attribute__((noinline)) static void *outlet_bang_careful(outlet *x, method fn)
{
    return send_cached_careful(x, fn, call_bang, [](outlet *o) { return outlet_bang_walk(o); });
}

// The end of a chain that chain_end_clear does not answer.
__attribute__((noinline)) static void *outlet_bang_end(outlet *x)
{
    if (!send_traced())
        return send_may_start(x) ? (void *)1 : nullptr;
    return outlet_bang_walk(x);
}

#if KIV_SEND_HOPS
extern "C" __attribute__((visibility("hidden"))) void *kiv_send_bang_body(outlet *x)
#else
KIV_EXPORT void *outlet_bang(outlet *x)
#endif
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    const void *returns_to = __builtin_return_address(0);
    if (KIV_LIKELY(x->cache_epoch == typed_tag(CACHE_BANG))) {
        method fn = reinterpret_cast<method>(x->cache[1]);
        return send_cached(x, fn, returns_to, call_bang, jump_bang, hop_bang,
                           [x, fn] { return outlet_bang_careful(x, fn); });
    }
    if (x->cache[0]) {
        if (KIV_UNLIKELY(!cached_untyped_valid(x, CACHE_BANG)))
            return outlet_bang_walk(x);
        method fn = reinterpret_cast<method>(x->cache[1]);
        return send_cached(x, fn, returns_to, call_bang, jump_bang, hop_bang,
                           [x, fn] { return outlet_bang_careful(x, fn); });
    }
    if (!x->connections) {
        if (KIV_LIKELY(chain_end_clear()))
            return (void *)1;
        return outlet_bang_end(x);
    }
    return outlet_bang_walk(x);
}

__attribute__((noinline)) static void *outlet_bang_walk(outlet *x)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    if (x->type == g_send_syms.bang) {
        cache_fill(x, CACHE_BANG);
        return send_walk_all(x, recorded(g_send_syms.bang, 0, nullptr), [](dll *c, auto careful) {
            if (forward_cached<careful>(c, CACHE_BANG, call_bang))
                return;
            if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
                atom a;
                atom_setsym(&a, g_send_syms.bang);
                monitor_notify(c, g_send_syms.bang, 1, &a);
            }
            as_fn<bang_fn>(c->method_fn)(c->receiver);
        });
    }
    return send_walk_all(x, recorded(g_send_syms.bang, 0, nullptr), [x](dll *c, auto careful) {
        if (forward_cached<careful>(c, CACHE_BANG, call_bang))
            return;
        uint32_t epoch = messlist_epoch();
        messlist *entry = untyped_entry(c, g_send_syms.bang, CACHE_BANG);
        if (KIV_UNLIKELY(!entry || entry->selector != g_send_syms.bang)) {
            nomess(c->receiver, g_send_syms.bang);
            return;
        }
        cache_fill_untyped(x, c, entry, epoch, CACHE_BANG);
        if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
            atom a;
            atom_setsym(&a, g_send_syms.bang);
            monitor_notify(c, g_send_syms.bang, 1, &a);
        }
        as_fn<bang_fn>(entry->function)(c->receiver);
    });
}

namespace {

template <typename Value> void *outlet_value_walk(outlet *x, Value v);

// A send through the cache words that send_cached refused.
template <typename Value>
__attribute__((noinline)) void *outlet_value_careful(outlet *x, Value v, method fn)
{
    return send_cached_careful(x, fn, call_value(v),
                               [v](outlet *o) { return outlet_value_walk(o, v); });
}

// The end of a chain that chain_end_clear does not answer.
template <typename Value> __attribute__((noinline)) void *outlet_value_end(outlet *x, Value v)
{
    if (!send_traced())
        return send_may_start(x) ? (void *)1 : nullptr;
    return outlet_value_walk(x, v);
}

// The hop of a chain, a cached send made under another, is made here with
// no call in between; every other case in its own function. A filled cache
// is never on an outlet without connections (any change of the connections
// clears it).
template <typename Value>
__attribute__((always_inline)) inline void *outlet_value(outlet *x, Value v, const void *returns_to)
{
    typedef value_send<Value> K;
    if (KIV_UNLIKELY(!x))
        return nullptr;
    auto hop = [v](object *r, method fn, uintptr_t sp) { return hop_value(r, fn, sp, v); };
    if (KIV_LIKELY(x->cache_epoch == typed_tag(K::kind))) {
        method fn = reinterpret_cast<method>(x->cache[1]);
        return send_cached(x, fn, returns_to, call_value(v), jump_value(v), hop,
                           [x, v, fn] { return outlet_value_careful(x, v, fn); });
    }
    if (x->cache[0]) {
        if (KIV_UNLIKELY(!cached_untyped_valid(x, K::kind)))
            return outlet_value_walk(x, v);
        method fn = reinterpret_cast<method>(x->cache[1]);
        return send_cached(x, fn, returns_to, call_value(v), jump_value(v), hop,
                           [x, v, fn] { return outlet_value_careful(x, v, fn); });
    }
    if (!x->connections) {
        if (KIV_LIKELY(chain_end_clear()))
            return (void *)1;
        return outlet_value_end(x, v);
    }
    return outlet_value_walk(x, v);
}

template <typename Value> __attribute__((noinline)) void *outlet_value_walk(outlet *x, Value v)
{
    typedef value_send<Value> K;
    typedef typename K::fn value_fn;
    if (KIV_UNLIKELY(!x))
        return nullptr;
    if (x->type == K::selector()) {
        cache_fill(x, K::kind);
        return send_walk_all(x, recorded_value(v), [v](dll *c, auto careful) {
            if (forward_cached<careful>(c, K::kind, call_value<Value>(v)))
                return;
            if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
                atom a;
                K::set(&a, v);
                monitor_notify(c, K::selector(), 1, &a);
            }
            as_fn<value_fn>(c->method_fn)(c->receiver, v);
        });
    }
    return send_walk_all(x, recorded_value(v), [x, v](dll *c, auto careful) {
        if (forward_cached<careful>(c, K::kind, call_value<Value>(v)))
            return;
        uint32_t epoch = messlist_epoch();
        messlist *entry = untyped_entry(c, K::selector(), K::kind);
        if (KIV_UNLIKELY(!entry || entry->selector != K::selector())) {
            nomess(c->receiver, K::selector());
            return;
        }
        cache_fill_untyped(x, c, entry, epoch, K::kind);
        if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH)) {
            atom a;
            K::set(&a, v);
            monitor_notify(c, K::selector(), 1, &a);
        }
        as_fn<value_fn>(entry->function)(c->receiver, v);
    });
}

}  // namespace

#if KIV_SEND_HOPS
extern "C" __attribute__((visibility("hidden"))) void *kiv_send_int_body(outlet *x, int64_t n)
#else
KIV_EXPORT void *outlet_int(outlet *x, int64_t n)
#endif
{
    return outlet_value(x, n, __builtin_return_address(0));
}

#if KIV_SEND_HOPS
extern "C" __attribute__((visibility("hidden"))) void *kiv_send_float_body(outlet *x, double f)
#else
KIV_EXPORT void *outlet_float(outlet *x, double f)
#endif
{
    return outlet_value(x, f, __builtin_return_address(0));
}

// The receivers always get "list", whatever the selector.
namespace {

// The receiver's "list" entry as stdlist would find it, from the
// connection's record of the last lookup; null when the receiver has none or
// is a receiver stdlist treats apart (tiny records, per-object methods).
inline messlist *list_entry(dll *c, uint32_t epoch)
{
    if (KIV_LIKELY(lookup_kept(c, CACHE_LIST, epoch)))
        return c->cached_entry;
    kivclass *k = object_class(c->receiver);
    messlist *entry = nullptr;
    if (k && !k->tiny && !(k->flags & CLASS_FLAG_OBJECT_METHODS))
        entry = class_fastmess(k, g_send_syms.list);
    return lookup_keep(c, CACHE_LIST, epoch, entry);
}

__attribute__((noinline)) void *outlet_list_walk(outlet *x, symbol *selector, long count,
                                                 atom *atoms)
{
    return send_walk_all(x, recorded(selector ? selector : g_send_syms.list, count, atoms),
                         [x, count, atoms](dll *c) {
                             if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH))
                                 monitor_notify(c, g_send_syms.list, count, atoms);
                             // A receiver with a "list" method gets the list
                             // without stdlist's lookup by name.
                             uint32_t epoch = messlist_epoch();
                             messlist *entry = count > 0 && atoms && atom_objectvalid(c->receiver)
                                                   ? list_entry(c, epoch)
                                                   : nullptr;
                             if (entry && entry->function) {
                                 if (!x->type)
                                     cache_fill_untyped(x, c, entry, epoch, CACHE_LIST);
                                 as_fn<gimme_fn>(entry->function)(c->receiver, g_send_syms.list,
                                                                  count, atoms);
                             } else {
                                 stdlist(c->receiver, g_send_syms.list, count, atoms);
                             }
                         });
}

// An untyped outlet whose one receiver has a "list" method calls it
// through the cache words, as int and float do.
inline auto call_list(long count, atom *atoms)
{
    return [count, atoms](object *r, method fn) {
        as_fn<gimme_fn>(fn)(r, g_send_syms.list, count, atoms);
    };
}

__attribute__((noinline)) void *outlet_list_careful(outlet *x, symbol *selector, long count,
                                                    atom *atoms, method fn)
{
    return send_cached_careful(x, fn, call_list(count, atoms), [selector, count, atoms](outlet *o) {
        return outlet_list_walk(o, selector, count, atoms);
    });
}

}  // namespace

KIV_EXPORT void *outlet_list(outlet *x, symbol *selector, long count, atom *atoms)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    if (KIV_LIKELY(x->cache[0]) && count > 0 && atoms && cached_untyped_valid(x, CACHE_LIST)) {
        method fn = reinterpret_cast<method>(x->cache[1]);
        // A list's atoms are the sender's, so its hop is always a call.
        auto call = call_list(count, atoms);
        auto hop = [call](object *r, method f, auto...) {
            call(r, f);
            return (void *)1;
        };
        return send_cached(x, fn, nullptr, call, hop, hop,
                           [=] { return outlet_list_careful(x, selector, count, atoms, fn); });
    }
    return outlet_list_walk(x, selector, count, atoms);
}

static void *outlet_anything_common(outlet *x, symbol *selector, long count, atom *atoms,
                                    long exact)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    return send_walk_all(x, recorded(selector, count, atoms),
                         [selector, count, atoms, exact](dll *c) {
                             messlist *entry = typedmess_lookup(c->receiver, selector, exact);
                             if (!entry)
                                 return;
                             if (KIV_UNLIKELY(c->monitor & DLL_MONITOR_WATCH))
                                 monitor_notify(c, selector, count, atoms);
                             typedmess_fun(c->receiver, entry, selector, count, atoms);
                         });
}

KIV_EXPORT void *outlet_anything(outlet *x, symbol *selector, long count, atom *atoms)
{
    return outlet_anything_common(x, selector, count, atoms, 0);
}

KIV_EXPORT void *outlet_anything_exact(outlet *x, symbol *selector, long count, atom *atoms)
{
    return outlet_anything_common(x, selector, count, atoms, 1);
}

KIV_EXPORT void *outlet_disint(outlet *x, int64_t n)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    bool typed = x->type == g_send_syms.int_;
    return send_walk_all(x, recorded_value(n), [n, typed](dll *c) {
        if (outlet_is(c->receiver) && (((outlet *)c->receiver)->flags & OUTLET_FLAG_DISABLED))
            return;
        if (typed) {
            as_fn<int_fn>(c->method_fn)(c->receiver, n);
            return;
        }
        messlist *entry = untyped_entry(c, g_send_syms.int_, CACHE_INT);
        if (!entry || entry->selector != g_send_syms.int_)
            nomess(c->receiver, g_send_syms.int_);
        else
            as_fn<int_fn>(entry->function)(c->receiver, n);
    });
}

KIV_EXPORT void *outlet_fixfix(outlet *x, int64_t a, int64_t b)
{
    if (KIV_UNLIKELY(!x))
        return nullptr;
    bool typed = x->type == g_send_syms.fixfix;
    return send_walk_all(
        x,
        [a, b](auto f) {
            atom two[2];
            atom_setlong(two + 0, a);
            atom_setlong(two + 1, b);
            return f(g_send_syms.fixfix, 2, two);
        },
        [a, b, typed](dll *c) {
            method fn = typed ? c->method_fn : getfn(c->receiver, g_send_syms.fixfix);
            as_fn<fixfix_fn>(fn)(c->receiver, a, b);
        });
}

// ---- Overflow ----

KIV_EXPORT object *object_top_patcher(void *x)
{
    if (!atom_objectvalid(x))
        return nullptr;
    object *patcher = nullptr;
    classes_enforce();
    object_obex_lookup(x, g_send_syms.patcher, &patcher);
    if (!patcher && object_classname(x) == g_send_syms.jpatcher)
        patcher = (object *)x;
    if (!patcher)
        return nullptr;
    return patcher_top(patcher);
}

KIV_EXPORT object *object_top_patcher_with_fallback(void *x)
{
    if (object *top = object_top_patcher(x))
        return top;
    if (!atom_objectvalid(x) || object_class(x)->tiny)
        return nullptr;
    outlet *first = (outlet *)((object *)x)->outlets;
    if (!first || !first->connections)
        return nullptr;
    return object_top_patcher(record_owner(first->connections->receiver));
}

KIV_EXPORT long object_patcher_outletsdisabled(void *x)
{
    object *top = object_top_patcher_with_fallback(x);
    return top ? patcher_outletsdisabled(top) : 0;
}

KIV_EXPORT void object_patcher_disableoutlets(void *x)
{
    object *top = object_top_patcher_with_fallback(x);
    if (!top || patcher_outletsdisabled(top))
        return;
    patcher_setoutletsdisabled(top, true);
    s_outlet_insideoverflow.fetch_add(1, std::memory_order_acq_rel);
    send_generation_raise();
    if (!listener_new((object *)x, top)) {
        // Without a listener nobody could ever clear the flag.
        patcher_setoutletsdisabled(top, false);
        s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
    }
}

// Clears the pending errors as well, so that the count keeps matching the
// disabled patchers: each freed listener re-enables its patcher and takes
// its own share off the count.
KIV_EXPORT object **outlet_resume(void)
{
    g_kiv_overflow_owner = nullptr;
    std::vector<error_listener *> pending;
    {
        std::lock_guard<std::mutex> lock(g_listeners_mutex);
        pending = g_listeners;
    }
    for (error_listener *l : pending)
        object_free(l);
    return &g_kiv_overflow_owner;
}

KIV_EXPORT void outlet_insideoverflow_increment(void)
{
    s_outlet_insideoverflow.fetch_add(1, std::memory_order_acq_rel);
    send_generation_raise();
}

KIV_EXPORT void outlet_insideoverflow_decrement(void)
{
    s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
}

// The send record lives in thread-local storage and holds nothing to free;
// a thread that ends in the middle of an overflow gives its share back.
KIV_EXPORT void outlet_thread_destroy(void)
{
    send_record &t = t_send;
    if (t.overflow)
        s_outlet_insideoverflow.fetch_add(-1, std::memory_order_acq_rel);
    t = send_record{kLimitUnset, 0, nullptr, false, nullptr, 0};
}

// The thread layer below calls it as a thread it started ends.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.thread_exit = outlet_thread_destroy;
    return true;
}();
}  // namespace
