// The message stack and the message debugger. Nodes are objects of class
// "msg_stack_node" linked from the stack's base (the send that started the
// chain) to its top (the newest); each stack is a "msg_stack" object of its
// thread, made on first use and kept for the life of the process. The hold
// runs the "kivapplication" object's nested loop ("run", ended by "quit"),
// during which every other traced send returns at once. The stack's mutex
// guards its links for the debugger's views on other threads; the debugger
// flags are atomics written on the main thread.

#include "core/objects/msgstack.h"
#include "core/objects/legacy.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/objects/object.h"
#include "core/objects/outlet.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/msgstack.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/systimer.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

// Keeps, for each thread, the chain of sends under way, and can stop inside a send so that a
// debugger may look at it. A traced outlet send pushes a node, names its receiver through
// message_debug_outlet_target, where a hold may begin, and pops the node when done. During a hold
// msg_stack_traceloop sits in the nested loop; the msg_debug calls set flags and then end that
// loop, and the flags decide whether the next send holds, runs on or aborts. Popping the last node
// resets them. A separate pair of push and pop calls builds a tree of timed records, printed when
// its root closes.
struct _msg_stack_node {
    object ob;
    t_msg_stack_node *down;
    t_msg_stack_node *up;
    symbol *message;
    long count;
    atom *atoms;
    object *sender;
    object *target;
    long outlet_number;
    long inlet_number;
    long watchpoint;
};

// One timed call. The parent link only points back, while children holds the records opened before
// this one closed. The count is the full number of arguments, though atoms has room for the first
// four alone, so readers must cap the count at four before they index.
struct _msg_stack_stats {
    object ob;
    t_msg_stack_stats *parent;
    t_linklist *children;
    symbol *message;
    long count;
    atom atoms[4];
    kivclass *object_class;
    double start;
    double end;
};

// The base and top are null together when no send is under way; otherwise the base has no down
// link and the top no up link. In the same way profile_root and profile_current are set and
// cleared together. Nodes are registered by name only when pushed while clients is above zero.
struct _msg_stack {
    object ob;
    t_systhread thread;
    long clients;
    t_msg_stack_node *base;
    t_msg_stack_node *top;
    t_msg_stack_stats *profile_root;
    t_msg_stack_stats *profile_current;
    t_linklist *profile_finished;
    t_systhread_mutex mutex;
};

std::atomic<int> g_msg_trace{0};
std::atomic<int> g_msg_tracewait{0};

namespace {

// A longer argument list is cut in the node: a send of 300 atoms is kept as 256, and the node's
// count then says 256, not 300.
constexpr long kNodeAtomsMax = 256;
constexpr long kAttrFlags = 514;  // not settable, by code or by the user

kivclass *g_stack_class = nullptr;
kivclass *g_node_class = nullptr;
kivclass *g_stats_class = nullptr;
std::once_flag g_init_once;

// While set, the next traced send holds at its receiver even without a stop on the cord. A hold
// sets it itself, so ending the hold with a plain step stops again at the next receiver;
// continuing clears it first.
std::atomic<int> g_stepping{0};
std::atomic<int> g_intraceloop{0};
std::atomic<int> g_wantabort{0};
// Set by msg_debug_autocontinue: stops on cords are passed over until the chain is empty, and
// message_debug_pop_outlet then takes the flag as the order to switch tracing off.
std::atomic<int> g_ignorebreaks{0};
std::atomic<int> g_autostep{0};
std::atomic<long> g_nextsteptime{0};
std::atomic<long> g_stat_count{0};

constexpr long kStatsMax = 100000;
constexpr long kIndentMax = 1024;

// The autostep poller of the running hold (holds never nest: every traced
// send returns at once while one runs).
object *g_poller = nullptr;

// Null until msg_stack_current runs on this thread. The queries below read it directly and answer
// "nothing" on null, so that merely asking does not make a stack.
thread_local t_msg_stack *t_stack = nullptr;

symbol *sym_stack()
{
    static symbol *s = gensym("stack");
    return s;
}

struct Lock {
    explicit Lock(t_msg_stack *s) : x(s) { systhread_mutex_lock(x->mutex); }
    ~Lock() { systhread_mutex_unlock(x->mutex); }
    t_msg_stack *x;
};

// A cord may end at an inlet object rather than at the box itself. Nodes name the box, so an inlet
// is replaced by its owner before it is stored.
object *owner_of(object *receiver)
{
    return inlet_is(receiver) ? ((inlet *)receiver)->owner : receiver;
}

// Keeps the low 32 bits, so the value starts again from 0 after 4294967295, about 49.7 days. Two
// times may only be compared through their wrapped difference, as poll_autostep does.
long now_ms() { return (long)(uint32_t)(int64_t)systimer_gettime(); }

void notify_clients(t_msg_stack *x)
{
    if (x->clients > 0)
        object_notify(x, _sym_modified, nullptr);
}

object *application() { return _sym_kivapplication->thing; }

// ---- node attributes ----

long one_symbol(long *count, atom **atoms, symbol *s)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*atoms, s);
    return 0;
}

symbol *classname_or_none(object *x) { return x ? object_classname(x) : _sym_bracket_none; }

long node_classsym(t_msg_stack_node *x, void *, long *count, atom **atoms)
{
    return one_symbol(count, atoms, classname_or_none(x->target));
}

long node_messagesym(t_msg_stack_node *x, void *, long *count, atom **atoms)
{
    return one_symbol(count, atoms, x->message ? x->message : _sym_bracket_none);
}

long node_senderclasssym(t_msg_stack_node *x, void *, long *count, atom **atoms)
{
    return one_symbol(count, atoms, classname_or_none(x->sender));
}

// Tries the object's own store first and its patcher attribute second. Null for a null object, so
// callers can pass a target that has not been named yet.
object *patcher_of(object *x)
{
    object *patcher = nullptr;
    if (!x)
        return nullptr;
    if (object_obex_lookup(x, _sym_pound_P, &patcher) == 0 && patcher)
        return patcher;
    return (object *)object_attr_getobj(x, _sym_patcher);
}

long node_patchersym(t_msg_stack_node *x, void *, long *count, atom **atoms)
{
    object *patcher = patcher_of(x->target);
    symbol *name = patcher ? object_attr_getsym(patcher, _sym_name) : nullptr;
    return one_symbol(count, atoms, name ? name : _sym_bracket_none);
}

long node_breakpoint(t_msg_stack_node *x, void *, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // The number is zero until node_hilite finds a watchpoint on the cord during a hold, so a zero
    // is shown as a symbol and not as a watchpoint numbered 0.
    if (x->watchpoint)
        atom_setlong(*atoms, x->watchpoint);
    else
        atom_setsym(*atoms, _sym_nothing);
    return 0;
}

long node_arguments(t_msg_stack_node *x, void *, long *count, atom **atoms)
{
    char alloc = 0;
    if (x->count <= 0) {
        *count = 0;
        return 0;
    }
    if (atom_alloc_array(x->count, count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // The smaller of the two counts is copied, so the copy stays within both the node's atoms and
    // the array that atom_alloc_array reported.
    long n = *count < x->count ? *count : x->count;
    memcpy(*atoms, x->atoms, (size_t)n * sizeof(atom));
    *count = n;
    return 0;
}

void node_attribute(const char *name, const char *type, method get, const char *label)
{
    class_addattr(g_node_class,
                  (object *)attribute_new(name, gensym(type), kAttrFlags, get, nullptr));
    class_attr_addattr_format(g_node_class, gensym(name), "label", _sym_symbol, 0, "s",
                              gensym(label));
}

// ---- node and stack messages ----

long node_getsize(t_msg_stack_node *x)
{
    // Counts from the given node up to the top, so only a call on the base gives the height of the
    // whole stack. It takes no lock itself; msg_stack_objectcount holds the mutex around it.
    long n = 0;
    for (t_msg_stack_node *p = x; p; p = p->up)
        n++;
    return n;
}

t_msg_stack_node *node_getindex(t_msg_stack_node *x, long n)
{
    // The index is counted upwards from the given node, which is index 0. With three nodes and the
    // base given, 2 is the top and 3 runs off the end and gives null.
    if (n < 0)
        return nullptr;
    t_msg_stack_node *p = x;
    while (p && n-- > 0)
        p = p->up;
    return p;
}

object *node_getsrc(t_msg_stack_node *x) { return x->sender; }
object *node_getdst(t_msg_stack_node *x) { return x->target; }

void node_free(t_msg_stack_node *x)
{
    object_unregister(x);
    sysmem_freeptr(x->atoms);
}

t_msg_stack_node *stack_getbase(t_msg_stack *x) { return x->base; }
t_msg_stack_node *stack_gettop(t_msg_stack *x) { return x->top; }
void stack_addclient(t_msg_stack *x) { x->clients++; }
void stack_removeclient(t_msg_stack *x)
{
    if (x->clients > 0)
        x->clients--;
}

void stats_free(t_msg_stack_stats *x)
{
    if (x->children)
        object_free(x->children);
}

void stack_free(t_msg_stack *x)
{
    // The nodes must go while the mutex still exists, since each pop locks it; that is why the
    // mutex is freed last.
    msg_stack_obliterate(x);
    // The finished records own their trees; an unfinished tree hangs from
    // its root alone.
    if (x->profile_root)
        object_free(x->profile_root);
    if (x->profile_finished)
        object_free(x->profile_finished);
    object_unregister(x);
    if (x->mutex)
        systhread_mutex_free(x->mutex);
}

void make_classes()
{
    g_stack_class =
        class_new("msg_stack", nullptr, as_method(stack_free), sizeof(t_msg_stack), nullptr, 0);
    class_addmethod(g_stack_class, as_method(stack_getbase), "getstackbase", ATOM_CANT, 0);
    class_addmethod(g_stack_class, as_method(stack_gettop), "getstacktop", ATOM_CANT, 0);
    class_addmethod(g_stack_class, as_method(stack_addclient), "addclient", ATOM_CANT, 0);
    class_addmethod(g_stack_class, as_method(stack_removeclient), "removeclient", ATOM_CANT, 0);
    class_register(_sym_nobox, g_stack_class);

    g_node_class = class_new("msg_stack_node", nullptr, as_method(node_free),
                             sizeof(t_msg_stack_node), nullptr, 0);
    class_addmethod(g_node_class, as_method(node_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(g_node_class, as_method(node_getindex), "getindex", ATOM_CANT, 0);
    class_addmethod(g_node_class, as_method(node_getsrc), "getsrc", ATOM_CANT, 0);
    class_addmethod(g_node_class, as_method(node_getdst), "getdst", ATOM_CANT, 0);
    // node_attribute adds to g_node_class through the global, so these calls have to follow the
    // class_new that sets it.
    node_attribute("classsym", "symbol", as_method(node_classsym), "Target Class");
    node_attribute("messagesym", "symbol", as_method(node_messagesym), "Message Name");
    node_attribute("arguments", "atom", as_method(node_arguments), "Message Arguments");
    node_attribute("patchersym", "symbol", as_method(node_patchersym), "Patcher Name");
    node_attribute("breakpoint", "symbol", as_method(node_breakpoint), "Watchpoint Number");
    node_attribute("senderclasssym", "symbol", as_method(node_senderclasssym), "Sender Class");
    class_register(_sym_nobox, g_node_class);

    g_stats_class = class_new("msg_stack_stats", nullptr, as_method(stats_free),
                              sizeof(t_msg_stack_stats), nullptr, 0);
    class_register(_sym_nobox, g_stats_class);
}

void make_classes_once() { std::call_once(g_init_once, make_classes); }

// The classes are made when the debugger first asks for a thread's stack, or
// when one of their names is first looked up.
constexpr classreg_deferred kMadeOnFirstUse[] = {
    {nullptr, "msg_stack", make_classes_once},
    {nullptr, "msg_stack_node", make_classes_once},
    {nullptr, "msg_stack_stats", make_classes_once},
};

// The cord the node's message crosses, pulsing, or null.
object *node_hilite(t_msg_stack_node *node)
{
    if (!node || !node->target)
        return nullptr;
    object *patcher = patcher_of(node->target);
    if (!patcher)
        return nullptr;
    // The cord is looked up by both of its ends: the sender with its outlet number and the target
    // with its inlet number. No match means nothing to pulse, and the hold goes on without a
    // highlighted cord.
    object *cord = (object *)object_method(patcher, gensym("linefromobjects"), node->sender,
                                           node->target, (void *)(intptr_t)node->outlet_number,
                                           (void *)(intptr_t)node->inlet_number);
    if (!cord)
        return nullptr;
    // The services of the application shell and the patcher editor are hooks;
    // without them (headless) the debugger does without.
    if (g_layer_hooks.object_reveal)
        g_layer_hooks.object_reveal(node->sender, 1);
    object_method(cord, _sym_pulsate, (void *)1);
    // Without the watchpoint module the watchpoint's own "id" attribute is
    // the number it would answer.
    object *wiretap = (object *)object_attr_getobj(cord, _sym_wiretap);
    if (wiretap)
        node->watchpoint = g_layer_hooks.wiretap_id ? g_layer_hooks.wiretap_id(wiretap)
                                                    : (long)object_attr_getlong(wiretap, _sym_id);
    return cord;
}

// Runs on the main thread while a hold lasts. The clock is a 32-bit count of
// milliseconds, so "later" is the sign of the wrapped difference.
void poll_autostep(object *)
{
    // A worked wrap: a hold starting at 4294967000 stores 4294969000 as its step time. When the
    // clock has wrapped to 1800, the difference cut to 32 bits is 96, which is positive, so the
    // step is taken 96 ms late at most. A plain comparison would see 1800 as far too early.
    if (g_autostep.load() && (int32_t)(uint32_t)(now_ms() - g_nextsteptime.load()) > 0)
        msg_debug_step();
    // The poller is set again from its own callback and so keeps running for as long as the hold
    // lasts. Outside a hold g_poller is null and the chain of calls ends.
    if (g_poller)
        object_method(g_poller, _sym_set);
}

bool traced_thread() { return systhread_ismainthread() || !layer_threads_possible(); }

// The switch itself, with what shows it: the menu command's check mark and
// the watchpoint badges and list (hooks of the editor, absent headless).
void tracing_set(int on)
{
    // While tracing is on it holds one share of the count that sends test
    // before their fast way, so a send asks about tracing only then.
    if (g_msg_trace.exchange(on) != on)
        on ? outlet_insideoverflow_increment() : outlet_insideoverflow_decrement();
    if (g_layer_hooks.command_setstate)
        g_layer_hooks.command_setstate(gensym("traceenable"), on);
    if (g_layer_hooks.wiretap_redraw)
        g_layer_hooks.wiretap_redraw();
}

}  // namespace

bool msg_debug_holdingorabort() { return g_intraceloop.load() || g_wantabort.load(); }
bool msg_debug_abortasked() { return g_wantabort.load() != 0; }
void msg_debug_clearabort() { g_wantabort.store(0); }

KIV_EXPORT void msg_stack_init(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        // This symbol's thing is a function pointer in an object pointer's clothing. Whoever reads
        // it must cast it back to a function and must not send it messages.
        gensym("__MSG_STACK_CURRENT__")->thing = (object *)(void *)as_method(msg_stack_current);
        classreg_defer(kMadeOnFirstUse, (long)std::size(kMadeOnFirstUse));
    });
}

KIV_EXPORT t_msg_stack *msg_stack_current(void)
{
    if (t_stack)
        return t_stack;
    make_classes_once();
    if (!g_stack_class)
        return nullptr;
    t_msg_stack *x = (t_msg_stack *)object_alloc(g_stack_class);
    if (!x)
        return nullptr;
    x->thread = systhread_self();
    systhread_mutex_new(&x->mutex, 0);
    object_register(sym_stack(), symbol_unique(), x);
    t_stack = x;
    return x;
}

KIV_EXPORT t_msg_stack_node *msg_stack_push(t_msg_stack *x, object *target, symbol *selector,
                                            long count, atom *atoms)
{
    if (!x || !g_node_class)
        return nullptr;
    t_msg_stack_node *node = (t_msg_stack_node *)object_alloc(g_node_class);
    if (!node)
        return nullptr;
    node->message = selector;
    // A negative count or a null array gives an empty argument list. The atoms are copied because
    // the node is read later, during a hold, apart from the caller's array.
    long n = count < 0 || !atoms ? 0 : count > kNodeAtomsMax ? kNodeAtomsMax : count;
    if (n > 0 && (node->atoms = (atom *)sysmem_newptr((t_ptr_size)n * sizeof(atom))))
        memcpy(node->atoms, atoms, (size_t)n * sizeof(atom));
    // If the copy could not be allocated the count drops to 0, which keeps the rule that a
    // positive count means atoms is valid. This relies on object_alloc giving cleared memory.
    node->count = node->atoms ? n : 0;
    node->target = target ? owner_of(target) : nullptr;
    // The node is filled in before the lock is taken, so a view on another thread that walks the
    // links under the mutex does not meet a node without its message or arguments.
    Lock lock(x);
    if (x->clients > 0)
        object_register(sym_stack(), symbol_unique(), node);
    if (!x->base)
        x->base = node;
    if (x->top) {
        x->top->up = node;
        node->down = x->top;
    }
    x->top = node;
    return node;
}

KIV_EXPORT void msg_stack_pop(t_msg_stack *x)
{
    if (!x)
        return;
    t_msg_stack_node *node;
    {
        Lock lock(x);
        node = x->top;
        if (!node)
            return;
        x->top = node->down;
        if (x->top)
            x->top->up = nullptr;
        if (x->base == node)
            x->base = nullptr;
    }
    // Unlinked under the lock, freed after it: once the links are gone no walk from the base
    // reaches the node, and the freeing and unregistering need not run with the mutex held.
    object_free(node);
}

KIV_EXPORT void msg_stack_obliterate(t_msg_stack *x)
{
    while (x && x->top)
        msg_stack_pop(x);
}

KIV_EXPORT t_msg_stack_node *msg_stack_top(t_msg_stack *x) { return x ? x->top : nullptr; }

KIV_EXPORT t_msg_stack_node *message_debug_push_outlet(t_msg_stack *x, outlet *o, symbol *selector,
                                                       long count, atom *atoms)
{
    // The target stays null here because an outlet may feed several receivers.
    // message_debug_outlet_target writes each one into this same node just before it is reached.
    t_msg_stack_node *node = msg_stack_push(x, nullptr, selector, count, atoms);
    if (node && o) {
        node->sender = o->owner;
        node->outlet_number = outlet_ordinal(o);
    }
    return node;
}

KIV_EXPORT void message_debug_outlet_target(t_msg_stack *x, outlet *, dll *connection)
{
    if (!x || !connection)
        return;
    {
        // The lock covers the assignment alone. It must be released before the hold below, whose
        // nested loop lets debugger views run that need the same mutex.
        Lock lock(x);
        if (x->top)
            x->top->target = owner_of(connection->receiver);
    }
    notify_clients(x);
    // Two reasons to hold: a stop on this cord, unless stops are being passed over, or stepping,
    // which holds regardless of the cord. Clients are notified before and after, so a view shows
    // the new target and then the state that the hold left behind.
    if (((connection->monitor & DLL_MONITOR_STOP) && !g_ignorebreaks.load()) || g_stepping.load())
        msg_stack_traceloop(x);
    notify_clients(x);
}

KIV_EXPORT void message_debug_pop_outlet(t_msg_stack *x, outlet *)
{
    if (!x)
        return;
    msg_stack_pop(x);
    notify_clients(x);
    // An outer send is still on the stack, so the flags must last. With three nested sends an
    // abort stays in force through the first two pops and is cleared by the third.
    if (x->top)
        return;
    g_stepping.store(0);
    g_wantabort.store(0);
    if (g_ignorebreaks.load() && g_msg_trace.load()) {
        // Tracing was switched off during a hold: it goes off now, and the
        // scheduler may run in overdrive again.
        g_ignorebreaks.store(0);
        tracing_set(0);
        if (g_layer_hooks.overdrive_unlock)
            g_layer_hooks.overdrive_unlock(0);
    }
}

KIV_EXPORT void message_debug_abort_pop_check(t_msg_stack *x, outlet *o)
{
    // The node is popped only if it still belongs to this outlet's owner; otherwise it was already
    // taken off and the top is another box's send, which must stay.
    if (x && o && x->top && x->top->sender == o->owner)
        message_debug_pop_outlet(x, o);
}

KIV_EXPORT void msg_stack_traceloop(t_msg_stack *x)
{
    object *app = application();
    if (!x || !app)
        return;  // no nested loop to hold in
    object *poller = (object *)object_new(_sym_nobox, _sym_sysqelem, x, as_method(poll_autostep));
    object *outer_poller = g_poller;
    g_poller = poller;
    if (poller)
        object_method(poller, _sym_set);
    if (object *kiv = _sym_kiv->thing) {
        atom flags[2];
        atom_setlong(flags + 0, 0);
        atom_setlong(flags + 1, 1);
        object_method_typed(kiv, gensym("showdebugger"), 2, flags, nullptr);
    }
    // Stepping is switched on even when a cord's stop caused the hold, so msg_debug_canstep
    // answers yes and a plain step leads to the next receiver. The loop flag must be up before
    // "run", as msg_debug_step does nothing without it.
    g_stepping.store(1);
    g_intraceloop.store(1);
    object_notify(x, _sym_modified, nullptr);
    object *cord = x->top ? node_hilite(x->top) : nullptr;
    if (g_autostep.load())
        g_nextsteptime.store(now_ms() + 2000);
    // Does not return until the nested loop is ended, by one of the msg_debug calls or by the
    // autostep poller. The send that called in here waits all that time.
    object_method(app, gensym("run"));
    // The application is quitting: the hold turns into an abort.
    if (quittask_quitting()) {
        g_stepping.store(0);
        g_wantabort.store(1);
    } else if (cord) {
        object_method(cord, _sym_pulsate, (void *)0);
    }
    g_intraceloop.store(0);
    // The global is put back before the poller is freed, so poll_autostep has no pointer to a
    // freed poller to set again.
    g_poller = outer_poller;
    if (poller)
        object_free(poller);
    if (g_layer_hooks.request_scheduler)
        g_layer_hooks.request_scheduler();
}

KIV_EXPORT void msg_debug_step(void)
{
    // Outside a hold "quit" would reach the application with no nested loop to end, so the flag is
    // tested first.
    if (g_intraceloop.load())
        if (object *app = application())
            object_method(app, _sym_quit);
}

KIV_EXPORT void msg_debug_continue(void)
{
    // The flag has to be cleared before the loop is ended, or the resumed send would find it set
    // and hold again at its next receiver.
    g_stepping.store(0);
    msg_debug_step();
}

KIV_EXPORT void msg_debug_autocontinue(void)
{
    if (!g_intraceloop.load() || !g_stepping.load())
        return;
    g_stepping.store(0);
    g_ignorebreaks.store(1);
    msg_debug_step();
}

KIV_EXPORT void msg_debug_abort(void)
{
    g_stepping.store(0);
    g_wantabort.store(1);
    msg_debug_step();
}

KIV_EXPORT void msg_debug_pause(void)
{
    // Holds nothing by itself: it arms stepping, and the next traced send to a receiver does the
    // stopping. Without a stack on this thread there is nothing to arm.
    if (g_msg_trace.load() && traced_thread() && t_stack)
        g_stepping.store(1);
}

KIV_EXPORT void msg_debug_setautostep(long on) { g_autostep.store(on ? 1 : 0); }

KIV_EXPORT long msg_debug_canstep(void) { return g_intraceloop.load() && g_stepping.load(); }

KIV_EXPORT long msg_debug_canpause(void)
{
    return g_msg_trace.load() && t_stack && t_stack->top ? 1 : 0;
}

KIV_EXPORT long msg_stack_objectcount(void)
{
    t_msg_stack *x = t_stack;
    if (!x)
        return 0;
    Lock lock(x);
    return x->base ? node_getsize(x->base) : 0;
}

KIV_EXPORT long msg_stack_contains_object(object *o)
{
    t_msg_stack *x = t_stack;
    if (!x || !o)
        return 0;
    Lock lock(x);
    // The base is the one node whose sender is compared, as the object that started the chain need
    // not be anyone's target. Above it only targets are compared.
    if (x->base && x->base->sender == o)
        return 1;
    for (t_msg_stack_node *p = x->base; p; p = p->up)
        if (p->target == o)
            return 1;
    return 0;
}

// Tracing holds one overdrive lock from the moment it goes on until it is
// off again, so the scheduler never runs in the timer thread while sends are
// traced (and held) on the main thread.
KIV_EXPORT void trace_enable(long on)
{
    int want = on ? 1 : 0;
    // Asking twice for the same state must change nothing: a second "on" would otherwise take
    // another overdrive lock that a single "off" does not release.
    if (g_msg_trace.load() == want)
        return;
    if (want)
        if (g_layer_hooks.overdrive_lock)
            g_layer_hooks.overdrive_lock(0);
    g_msg_tracewait.store(0);
    if (!want && msg_debug_canstep()) {
        // Paused at a step: the chain runs to its end, then tracing goes off
        // and the lock is released (message_debug_pop_outlet).
        msg_debug_autocontinue();
        return;
    }
    tracing_set(want);
    if (!want)
        if (g_layer_hooks.overdrive_unlock)
            g_layer_hooks.overdrive_unlock(0);
}

KIV_EXPORT long trace_isenabled(void) { return g_msg_trace.load(); }

// ---- the profiler ----

KIV_EXPORT t_msg_stack_stats *msg_stack_stats_push(t_msg_stack *x, object *o, symbol *selector,
                                                   long count, atom *atoms)
{
    // Every call that gets as far as the counter raises it, and nothing lowers it, so the limit is
    // on records asked for in the life of the process and not on those open at once.
    if (!x || !g_stats_class || g_stat_count.fetch_add(1) >= kStatsMax)
        return nullptr;
    t_msg_stack_stats *r = (t_msg_stack_stats *)object_alloc(g_stats_class);
    if (!r)
        return nullptr;
    r->message = selector;
    r->count = count < 0 || !atoms ? 0 : count;
    memcpy(r->atoms, atoms, (size_t)(r->count < 4 ? r->count : 4) * sizeof(atom));
    r->object_class = o ? object_class(o) : nullptr;
    Lock lock(x);
    if (!x->profile_root) {
        x->profile_root = r;
    } else if (t_msg_stack_stats *parent = x->profile_current) {
        if (!parent->children)
            parent->children = linklist_new();
        if (parent->children)
            linklist_append(parent->children, r);
        r->parent = parent;
    }
    // The clock is read after the record is made and linked, so that work is not counted in its
    // own time. It does count in the parent's, whose time covers its children.
    r->start = systimer_gettime();
    x->profile_current = r;
    return r;
}

KIV_EXPORT void msg_stack_stats_pop(t_msg_stack *x)
{
    if (!x || g_wantabort.load())
        return;
    t_msg_stack_stats *done = nullptr;
    {
        Lock lock(x);
        t_msg_stack_stats *r = x->profile_current;
        if (!r)
            return;
        r->end = systimer_gettime();
        // A root has no parent, so this also clears profile_current, and the next push starts a
        // new tree.
        x->profile_current = r->parent;
        if (r == x->profile_root) {
            x->profile_root = nullptr;
            if (!x->profile_finished)
                x->profile_finished = linklist_new();
            if (x->profile_finished)
                linklist_append(x->profile_finished, r);
            done = r;
        }
    }
    // Printing waits until the lock is dropped, so console output does not run with the mutex
    // held.
    if (done) {
        post("think we're back at top for %s",
             done->object_class ? done->object_class->name->name : "<none>");
        msg_stack_stats_print(done, 0);
    }
}

KIV_EXPORT void msg_stack_stats_print(t_msg_stack_stats *r, long depth)
{
    if (!r)
        return;
    // One plus sign for each level: a grandchild of the root, at depth 2, is printed after "++".
    // The depth is clamped to 0 through 1024, so it cannot ask for a huge string.
    std::string indent((size_t)(depth < 0 ? 0 : depth > kIndentMax ? kIndentMax : depth), '+');
    long size = 0;
    char *text = nullptr;
    atom_gettext(r->count < 4 ? r->count : 4, r->atoms, &size, &text, 0);
    std::string arguments = text ? text : "";
    sysmem_freeptr(text);
    // With six arguments the text shows the four stored ones and then ", ...".
    if (r->count >= 5)
        arguments += ", ...";
    // A record keeps no sender.
    post("%s$%s::%s(%s) - sender=%s, time=%f", indent.c_str(),
         r->object_class ? r->object_class->name->name : "<none>",
         r->message ? r->message->name : "", arguments.c_str(), "<none>", r->end - r->start);
    if (r->children)
        for (long i = 0, n = linklist_getsize(r->children); i < n; i++)
            msg_stack_stats_print((t_msg_stack_stats *)linklist_getindex(r->children, i),
                                  depth + 1);
}
