// The list and routing boxes: pack ("list"), unpack, trigger ("t"), route
// and routepass, messfilt, select ("sel"). Right inlets are proxies, made
// from the highest number down, and outlets are made from the rightmost to
// the leftmost, since each new one becomes the first. Objects that fan out
// send from right to left; route fires its matches left to right. Main
// thread or the scheduler serving the box; no shared state.

#include "internals/control/lists.h"
#include "core/internal/methodtable.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "internals/control/family_hooks.h"
#include "kiv/atombuf.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <vector>
#include "kiv/sysmem.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

symbol *sym(const char *s) { return gensym(s); }
symbol *empty_sym() { return _sym_nothing; }

// Arrays of a record, zeroed; null for a count of 0.
template <typename T> T *new_array(long count)
{
    // The memory comes zeroed, so outlets, proxies and counts inside a record start as null or 0,
    // and free code can test a slot before it releases it. The caller gets null for a count of 0
    // or less and must not index the result.
    return count > 0 ? (T *)sysmem_newptrclear((t_ptr_size)(count * (long)sizeof(T))) : nullptr;
}

// Sends one atom the way the routing boxes send a lone value: numbers as
// themselves, a symbol as a message of that selector with no atoms.
void send_atom(outlet *o, const atom *a)
{
    // The switch follows the atom's own type and converts nothing, so an int leaves as an int and
    // a float as a float. An atom of another type sends no message.
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        outlet_int(o, atom_getlong(a));
        break;
    case ATOM_FLOAT:
        outlet_float(o, atom_getfloat(a));
        break;
    case ATOM_SYM:
        outlet_anything(o, atom_getsym(a), 0, nullptr);
        break;
    default:
        break;
    }
}

bool is_number(const atom *a)
{
    return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT;
}

// The arguments after the matched part: nothing gives bang, a lone number
// that number, a number and more a list of them all, a symbol first a
// message; any other first atom sends nothing.
void send_rest(outlet *o, long argc, atom *argv)
{
    // Traced for the atoms after a match: none sends bang, "5" sends the int 5, "5 6" sends the
    // list 5 6, and "foo 1 2" sends the message foo with the atoms 1 2. argc is tested first
    // because argv may not be read when it is 0.
    if (argc == 0)
        outlet_bang(o);
    else if (is_number(argv) && argc == 1)
        send_atom(o, argv);
    else if (is_number(argv))
        outlet_list(o, nullptr, argc, argv);
    else if (atom_gettype(argv) == ATOM_SYM)
        outlet_anything(o, atom_getsym(argv), argc - 1, argv + 1);
}

// ======================= pack =======================

// What a message into the pack reads (its elements, its outlet, the inlet
// number its proxies write) lies in the object's first cache line beside
// its header; the proxies, read only when it is freed, after.
struct t_pack {
    object ob;
    // Kept as a short, which is why pack_new cuts the argument count at 32767 before it stores it
    // here.
    short count;
    // One atom per inlet, in inlet order. Each keeps the type pack_new gave it for the life of the
    // box: later input is converted to that type by pack_store and never changes it, and the quick
    // paths for ints rely on this.
    atom *elems;
    outlet *out;
    long inletnum;
    // Indexed by inlet number. Slot 0 stays null, since the left inlet is the object itself.
    void **proxies;
};
kivclass *g_pack_class;

// Writes one atom into element k, converting it to the element's type rather than taking over the
// atom's. In a pack made with "0 0. foo", the float 2.5 sent to element 1 stays a float, while the
// same float sent to element 2 becomes the empty symbol.
void pack_store(t_pack *x, long k, const atom *a)
{
    // An index past the end is dropped here, so pack_anything can pass k + 1 for its arguments
    // even when the message came into the last inlet.
    if (k < 0 || k >= x->count)
        return;
    atom *e = x->elems + k;
    switch (e->type) {
    case ATOM_LONG:
        e->value.integer = ctl::atom_int(a);
        break;
    case ATOM_FLOAT:
        e->value.real = ctl::atom_real(a);
        break;
    default:
        // A symbol element accepts symbols only. A number does not leave the old symbol in place:
        // it replaces it with the empty one.
        atom_setsym(e, a->type == ATOM_SYM ? a->value.sym : empty_sym());
        break;
    }
}

void pack_output(t_pack *x)
{
    // A list that begins with a symbol goes out as a message: the elements "foo 1 2" leave as the
    // selector foo with the atoms 1 2. The count test guards the read of the first element.
    if (x->count > 0 && x->elems->type == ATOM_SYM)
        outlet_anything(x->out, atom_getsym(x->elems), x->count - 1, x->elems + 1);
    else
        outlet_list(x->out, nullptr, x->count, x->elems);
}

// The inlet a message came in by: the pack's proxies write their number
// into `inletnum` for the length of their call (0 otherwise), which is what
// proxy_getinlet would answer for them without its look at the thread.
long pack_inlet(t_pack *x) { return x->inletnum; }

// Apart from pack_int, so that its common case saves no registers and
// hands the list on by a jump.
__attribute__((noinline)) void pack_int_stored(t_pack *x, int64_t n)
{
    atom a;
    a.type = ATOM_LONG;
    a.value.integer = n;
    // The inlet is read once, before the store and the send, and this one value decides both where
    // the atom goes and whether the list is sent.
    long k = pack_inlet(x);
    pack_store(x, k, &a);
    // Inlet 0 alone triggers output; the other inlets only update their element.
    if (k == 0)
        pack_output(x);
}
void pack_int(t_pack *x, int64_t n)
{
    // The common case, an int into the left inlet over an int, stores and
    // sends the list at once; pack_output would send a list for it too.
    atom *first = x->elems;
    // The type test is what makes the shortcut equal to the long way: with an int first,
    // pack_output would take its list branch and pack_store would copy the value unchanged. A
    // float or symbol first element needs conversion and so goes through pack_int_stored.
    if (KIV_LIKELY(x->inletnum == 0 && x->count > 0 && first->type == ATOM_LONG)) {
        first->value.integer = n;
        outlet_list(x->out, nullptr, x->count, first);
        return;
    }
    pack_int_stored(x, n);
}
// An int into a right inlet is only kept: its proxy calls this at once.
void pack_store_int(object *o, long k, int64_t n)
{
    // The proxy hands over the owner as a plain object, and k is the number the proxy was made
    // with in pack_new. Those numbers start at 1, so this path never has to send the list.
    t_pack *x = (t_pack *)o;
    // One unsigned comparison takes both ends of the range.
    if (KIV_LIKELY((unsigned long)k < (unsigned long)x->count && x->elems[k].type == ATOM_LONG)) {
        x->elems[k].value.integer = n;
        return;
    }
    // The element is a float or a symbol, or k is out of range: pack_store converts the int in the
    // first cases and drops it in the last.
    atom a;
    a.type = ATOM_LONG;
    a.value.integer = n;
    pack_store(x, k, &a);
}
void pack_float(t_pack *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    long k = pack_inlet(x);
    pack_store(x, k, &a);
    if (k == 0)
        pack_output(x);
}
void pack_symbol(t_pack *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    long k = pack_inlet(x);
    pack_store(x, k, &a);
    if (k == 0)
        pack_output(x);
}
// Spreads a list over the elements from inlet k on. With three elements and k = 1, the atoms 7 8 9
// set elements 1 and 2 and the 9 is dropped; elements that get no atom keep their value.
void pack_setlist(t_pack *x, long k, long argc, atom *argv)
{
    for (long i = 0; i < argc && k + i < x->count; i++)
        pack_store(x, k + i, argv + i);
}
// All atoms are stored before the output, so a list into the left inlet sends one combined list,
// not one for each atom.
void pack_list(t_pack *x, symbol *, long argc, atom *argv)
{
    long k = pack_inlet(x);
    pack_setlist(x, k, argc, argv);
    if (k == 0)
        pack_output(x);
}
// Stores like pack_list but never sends, even from the left inlet, so a patch can load values
// silently.
void pack_set(t_pack *x, symbol *, long argc, atom *argv)
{
    pack_setlist(x, pack_inlet(x), argc, argv);
}
// Treats the selector as the first atom: "foo 1 2" into the left inlet sets elements 0, 1 and 2
// from foo, 1 and 2 and then sends. The selector is still converted, so over an int element it is
// stored as ctl::atom_int reads a symbol.
void pack_anything(t_pack *x, symbol *s, long argc, atom *argv)
{
    // With the selector "list" only the arguments are data. Without this test the word itself
    // would take the first element and shift the others by one.
    if (s == _sym_list)
        return pack_list(x, s, argc, argv);
    long k = pack_inlet(x);
    atom a;
    atom_setsym(&a, s);
    pack_store(x, k, &a);
    pack_setlist(x, k + 1, argc, argv);
    if (k == 0)
        pack_output(x);
}
// Sends the stored list again without changing it. A bang into a right inlet is ignored.
void pack_bang(t_pack *x)
{
    if (pack_inlet(x) == 0)
        pack_output(x);
}
void pack_nth(t_pack *x, int64_t n)
{
    // Elements are counted from 1 here: "nth 1" sends the leftmost element. Numbers outside 1 to
    // count send nothing.
    if (n >= 1 && n <= x->count)
        send_atom(x->out, x->elems + n - 1);
}
void pack_send(t_pack *x, symbol *, long argc, atom *argv)
{
    if (pack_inlet(x) != 0)
        return;
    // send_target finds the receiver from the arguments; without one the message ends here and the
    // box's own outlet stays silent.
    object *to = ctl::send_target((object *)x, argc, argv);
    if (!to)
        return;
    // Same rule as pack_output, but delivered straight to the target: a leading symbol becomes the
    // selector and the other elements its arguments, otherwise the selector is "list".
    if (x->count > 0 && atom_gettype(x->elems) == ATOM_SYM)
        typedmess(to, atom_getsym(x->elems), x->count - 1, x->elems + 1);
    else
        typedmess(to, _sym_list, x->count, x->elems);
}
const char *kind_name(const atom *a)
{
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        return "int";
    case ATOM_FLOAT:
        return "float";
    case ATOM_SYM:
        return "symbol";
    default:
        return "???";
    }
}
void pack_assist(t_pack *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    // The text names the element's type from its stored atom, which is also the type that incoming
    // values are converted to. Inlet indexes start at 0 and the text at 1, so inlet 2 reads
    // "Element 3".
    if (kind == 2)
        snprintf(out, 512, "Combined list from Inputs");
    else if (index == 0)
        snprintf(out, 512, "%s to be Element 1 In List, Causes Output",
                 x->count ? kind_name(x->elems) : "???");
    else
        snprintf(out, 512, "%s to be Element %ld In List",
                 index < x->count ? kind_name(x->elems + index) : "???", index + 1);
}

// While a preset is stored: the pack, its class name, "list" and every
// element, kept whole whatever the pack's size.
void pack_preset(t_pack *x)
{
    t_binbuf *b = g_family_hooks.preset_collection ? g_family_hooks.preset_collection() : nullptr;
    // binbuf_insert takes the atom count as a short, and three atoms come before the elements, so
    // a pack of more than 32764 elements is not stored.
    if (!b || x->count > 32767 - 3)
        return;
    std::vector<atom> message((size_t)x->count + 3);
    // The message reads as object, class name, "list", then the elements, so a pack of two gives
    // five atoms. Sent back to the box, the list part reaches pack_list, which sets every element
    // and sends.
    atom_setobj(&message[0], x);
    atom_setsym(&message[1], object_classname(x));
    atom_setsym(&message[2], _sym_list);
    for (long k = 0; k < x->count; k++)
        message[(size_t)k + 3] = x->elems[k];
    binbuf_insert(b, nullptr, (short)message.size(), message.data());
}

void *pack_new(symbol *, long argc, atom *argv)
{
    t_pack *x = (t_pack *)object_alloc(g_pack_class);
    if (!x)
        return nullptr;
    // Without arguments the pack has two int elements, both 0.
    long count = argc > 0 ? argc : 2;
    if (count > 32767)
        count = 32767;
    x->count = (short)count;
    x->elems = new_array<atom>(count);
    x->proxies = new_array<void *>(count);
    // The argument fixes both the type and the first value: 5 makes an int element holding 5, "i"
    // an int of 0, "f" a float of 0.0, and another symbol makes a symbol element holding that
    // symbol. With no arguments argv is not read at all.
    for (long k = 0; k < count; k++) {
        atom *e = x->elems + k;
        if (argc == 0)
            atom_setlong(e, 0);
        else if (atom_gettype(argv + k) == ATOM_LONG)
            atom_setlong(e, atom_getlong(argv + k));
        else if (atom_gettype(argv + k) == ATOM_FLOAT)
            atom_setfloat(e, atom_getfloat(argv + k));
        else if (atom_gettype(argv + k) == ATOM_SYM && atom_getsym(argv + k) == sym("i"))
            atom_setlong(e, 0);
        else if (atom_gettype(argv + k) == ATOM_SYM && atom_getsym(argv + k) == sym("f"))
            atom_setfloat(e, 0.0);
        else
            atom_setsym(e,
                        atom_gettype(argv + k) == ATOM_SYM ? atom_getsym(argv + k) : empty_sym());
    }
    // The proxies are made before the outlet and each gets the address of inletnum, the field
    // pack_inlet reads. pack_store_int is set on each so that an int into a right inlet skips the
    // pack_int method.
    for (long k = count - 1; k >= 1; k--) {
        x->proxies[k] = proxy_new(x, k, &x->inletnum);
        proxy_setintstore(x->proxies[k], pack_store_int);
    }
    x->out = (outlet *)outlet_new(x, nullptr);
    return x;
}

void pack_free(t_pack *x)
{
    // Starts at 1 because slot 0 holds no proxy. The proxies go first, while the elements they
    // write into still exist.
    for (long k = 1; k < x->count; k++)
        if (x->proxies && x->proxies[k])
            object_free(x->proxies[k]);
    sysmem_freeptr(x->elems);
    sysmem_freeptr(x->proxies);
}

// ======================= unpack =======================

struct unpack_elem {
    // The last atom sent to this element, kept as it came and not converted, so unpack_bang can
    // send it again.
    atom value;
    short kind;  // ATOM_LONG, ATOM_FLOAT or ATOM_SYM
    outlet *out;
};
// An unpack of up to three ints (the common split of a pair or a triple)
// also keeps, in the object itself, the kernel's copy of each outlet's
// receiver (outlet_direct.h), so a list is handed on without a call into
// each outlet; the copies follow the cords as they change.
constexpr long kUnpackInline = 3;
struct t_unpack {
    object ob;
    long count;
    unpack_elem *elems;
    // Also the switch for the quick path in unpack_list: unless it is nonzero, `direct` must not
    // be used.
    long direct_count;  // count when every element is an int and they fit, else 0
    outlet_direct direct[kUnpackInline];
};
kivclass *g_unpack_class;

// Stores the atom first, then sends it in the element's type. Storing before sending means that a
// message coming back into the box during the send finds the new value in place.
void unpack_send(unpack_elem *e, const atom *a)
{
    e->value = *a;
    switch (e->kind) {
    case ATOM_LONG:
        outlet_int(e->out, a->type == ATOM_LONG ? a->value.integer : atom_toint(a));
        break;
    case ATOM_FLOAT:
        outlet_float(e->out, ctl::atom_real(a));
        break;
    default:
        // A number into a symbol element is stored but sends nothing, and a later bang is silent
        // for that element too.
        if (atom_gettype(a) == ATOM_SYM)
            outlet_anything(e->out, atom_getsym(a), 0, nullptr);
        break;
    }
}
inline int64_t unpack_int_of(const atom *a)
{
    return a->type == ATOM_LONG ? a->value.integer : atom_toint(a);
}
template <bool Tail, bool StackClear>
inline void unpack_send_direct(outlet *o, const outlet_direct *d, int64_t v)
{
    // The direct call answers false when it could not deliver the value, and the int then goes
    // through the outlet in the ordinary way. Exactly one of the two sends it.
    if (!outlet_direct_call<Tail, StackClear>(d, v))
        outlet_int(o, v);
}
// Atom k of the list into an unpack of ints, as unpack_send sends it,
// through its outlet's copy; the leftmost's is the last act (Tail).
template <bool Tail, bool StackClear>
inline void unpack_int_at(t_unpack *x, unpack_elem *elems, long k, const atom *argv)
{
    elems[k].value = argv[k];
    unpack_send_direct<Tail, StackClear>(elems[k].out, x->direct + k, unpack_int_of(argv + k));
}
// The first n atoms (1 to kUnpackInline), right to left.
template <bool StackClear> inline void unpack_ints_from(t_unpack *x, long n, const atom *argv)
{
    unpack_elem *const elems = x->elems;
    // Enters at the highest element and falls through to the lowest. For n = 2 it sends element 1,
    // then element 0 as the tail. The default case stands for n = 1, so n = 0 must be kept out by
    // the caller: it would read an atom that is not there.
    switch (n) {
    case 3:
        unpack_int_at<false, StackClear>(x, elems, 2, argv);
        [[fallthrough]];
    case 2:
        unpack_int_at<false, StackClear>(x, elems, 1, argv);
        [[fallthrough]];
    default:
        unpack_int_at<true, StackClear>(x, elems, 0, argv);
    }
}
// The elements are read from a local: a send out of one outlet cannot
// move them, so they are not loaded again after each.
void unpack_list(t_unpack *x, symbol *, long argc, atom *argv)
{
    // The shorter of list and box decides. The list 7 8 into three outlets sends 8 from the second
    // and then 7 from the first; the third stays silent and keeps its value. Atoms past the last
    // outlet are dropped.
    const long n = argc < x->count ? argc : x->count;
    // The test for n > 0 is needed because unpack_ints_from sends element 0 for every n other than
    // 2 and 3, even when the list is empty.
    if (x->direct_count && n > 0) {
        if (KIV_LIKELY(outlet_direct_stack_clear()))
            unpack_ints_from<true>(x, n, argv);
        else
            unpack_ints_from<false>(x, n, argv);
        return;
    }
    unpack_elem *const elems = x->elems;
    for (long k = n - 1; k >= 0; k--)
        unpack_send(elems + k, argv + k);
}
void unpack_int(t_unpack *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    if (x->count)
        unpack_send(x->elems, &a);
}
void unpack_float(t_unpack *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    if (x->count)
        unpack_send(x->elems, &a);
}
void unpack_anything(t_unpack *x, symbol *s, long argc, atom *argv)
{
    // One outlet is set aside for the selector, so the arguments begin at element 1. "foo 1 2"
    // into three outlets sends 2, then 1, then foo, in the same right to left order as a list.
    long n = argc < x->count - 1 ? argc : x->count - 1;
    for (long k = n - 1; k >= 0; k--)
        unpack_send(x->elems + k + 1, argv + k);
    atom a;
    atom_setsym(&a, s);
    // The selector goes out last because it belongs to the leftmost outlet. An int or float
    // element converts it like any other atom.
    if (x->count)
        unpack_send(x->elems, &a);
}
void unpack_bang(t_unpack *x)
{
    for (long k = x->count - 1; k >= 0; k--) {
        // unpack_send writes its argument into the element, so it is given a copy and not a
        // pointer to the element itself.
        atom a = x->elems[k].value;
        unpack_send(x->elems + k, &a);
    }
}
void unpack_assist(t_unpack *, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 2)
        snprintf(out, 512, "Element %ld of List", index + 1);
    else
        snprintf(out, 512, "List to be Unpacked");
}
void *unpack_new(symbol *, long argc, atom *argv)
{
    t_unpack *x = (t_unpack *)object_alloc(g_unpack_class);
    if (!x)
        return nullptr;
    // The count is never below 1 here, since no arguments gives two int elements of 0.
    x->count = argc > 0 ? argc : 2;
    x->elems = new_array<unpack_elem>(x->count);
    for (long k = 0; k < x->count; k++) {
        unpack_elem &e = x->elems[k];
        const atom *a = argc > 0 ? argv + k : nullptr;
        // Like the arguments of pack, each one gives a type and a starting value. A bang before
        // any input therefore sends the arguments themselves.
        if (!a || atom_gettype(a) == ATOM_LONG) {
            e.kind = ATOM_LONG;
            atom_setlong(&e.value, a ? atom_getlong(a) : 0);
        } else if (atom_gettype(a) == ATOM_FLOAT) {
            e.kind = ATOM_FLOAT;
            atom_setfloat(&e.value, atom_getfloat(a));
        } else if (atom_getsym(a) == sym("i")) {
            e.kind = ATOM_LONG;
            atom_setlong(&e.value, 0);
        } else if (atom_getsym(a) == sym("f")) {
            e.kind = ATOM_FLOAT;
            atom_setfloat(&e.value, 0.0);
        } else {
            e.kind = ATOM_SYM;
            atom_setsym(&e.value, atom_gettype(a) == ATOM_SYM ? atom_getsym(a) : empty_sym());
        }
    }
    for (long k = x->count - 1; k >= 0; k--) {
        unpack_elem &e = x->elems[k];
        // Int and float outlets carry a type name. A symbol element's outlet is untyped because it
        // sends the symbol as a selector, which may be any word.
        e.out = (outlet *)outlet_new(x, e.kind == ATOM_LONG    ? "int"
                                        : e.kind == ATOM_FLOAT ? "float"
                                                               : nullptr);
    }
    // The size test comes first because `direct` has room for kUnpackInline entries; with more
    // elements `ints` is false at once and the loop that fills `direct` never runs.
    bool ints = x->count <= kUnpackInline;
    for (long k = 0; k < x->count; k++)
        ints &= x->elems[k].kind == ATOM_LONG;
    // Stops at the first outlet whose receiver cannot be kept. direct_count then becomes 0 and
    // every list goes through unpack_send instead.
    for (long k = 0; ints && k < x->count; k++)
        ints = outlet_direct_keep(x->elems[k].out, x->direct + k);
    x->direct_count = ints ? x->count : 0;
    return x;
}
void unpack_free(t_unpack *x) { sysmem_freeptr(x->elems); }

// ======================= trigger =======================

enum trig_kind { T_CINT, T_CFLOAT, T_CSYM, T_INT, T_FLOAT, T_LIST, T_SYMBOL, T_BANG, T_ANYTHING };
struct trig_elem {
    // What the outlet sends: the three T_C kinds send `constant` whatever comes in, and the others
    // convert or pass on the input.
    trig_kind kind;
    // Set for the T_C kinds only; the other kinds leave it zeroed.
    atom constant;
    outlet *out;
};
// A trigger of a few outlets keeps them in the object itself, so that a
// firing finds its outlets beside its count instead of behind a pointer it
// has to load first. A trigger of up to three "b" outlets (the common fan-out
// of a patch) also keeps, right after the header, each outlet with the
// kernel's copy of its receiver (outlet_direct.h): its firing reads those
// and nothing else of the object, and calls the receivers without a call
// into the outlets.
constexpr long kTriggerInline = 3;
struct trig_bang {
    outlet *out;
    outlet_direct direct;
};
struct t_trigger {
    object ob;
    uint8_t bang_count;  // 0 unless every outlet is "b" and they fit
    bool elems_inline;
    bool bangs_only;                  // every outlet is "b": whatever comes in, each bangs
    trig_bang bangs[kTriggerInline];  // left to right; the first bang_count hold outlets
    long count;
    trig_elem *elems;  // `inline_elems`, or an array of its own
    trig_elem inline_elems[kTriggerInline];
};

inline trig_elem *trigger_elems(t_trigger *x)
{
    return x->elems_inline ? x->inline_elems : x->elems;
}
kivclass *g_trigger_class;

// What came in, for the firing table.
enum in_kind { IN_INT, IN_FLOAT, IN_BANG, IN_LIST, IN_MESS };

// Fires a small trigger of bangs, right to left; false for any other
// trigger. Each outlet is read again after the send before it, as the
// firing table does.
template <bool StackClear> inline bool trigger_fire_bangs_from(t_trigger *x)
{
    // The count picks the entry point and the cases fall through to outlet 0, so a count of 2
    // fires b[1] and then b[0]. Only the last send is a tail call, since the others must return
    // here. A count of 0 reaches the default and tells the caller to use trigger_fire.
    trig_bang *b = x->bangs;
    switch (x->bang_count) {
    case 3:
        outlet_direct_bang<false, StackClear>(b[2].out, &b[2].direct);
        [[fallthrough]];
    case 2:
        outlet_direct_bang<false, StackClear>(b[1].out, &b[1].direct);
        [[fallthrough]];
    case 1:
        outlet_direct_bang<true, StackClear>(b[0].out, &b[0].direct);
        return true;
    default:
        return false;
    }
}

inline bool trigger_fire_bangs(t_trigger *x)
{
    if (KIV_LIKELY(outlet_direct_stack_clear()))
        return trigger_fire_bangs_from<true>(x);
    return trigger_fire_bangs_from<false>(x);
}

// Sends once per outlet from right to left, choosing by the outlet's kind and by what came in. For
// IN_INT and IN_FLOAT argv holds one atom, for IN_LIST at least one, for IN_BANG it is null and
// for IN_MESS it may be empty, so each branch must look at `in` before it reads argv.
void trigger_fire(t_trigger *x, in_kind in, symbol *s, long argc, atom *argv)
{
    // The common fan-out of bangs needs no look at what came in.
    trig_elem *elems = trigger_elems(x);
    if (x->bangs_only) {
        for (long k = x->count - 1; k >= 0; k--)
            outlet_bang(elems[k].out);
        return;
    }
    for (long k = x->count - 1; k >= 0; k--) {
        trig_elem &e = elems[k];
        outlet *o = e.out;
        switch (e.kind) {
        case T_CINT:
            outlet_int(o, atom_getlong(&e.constant));
            break;
        case T_CFLOAT:
            outlet_float(o, atom_getfloat(&e.constant));
            break;
        case T_CSYM:
            outlet_anything(o, atom_getsym(&e.constant), 0, nullptr);
            break;
        case T_BANG:
            outlet_bang(o);
            break;
        case T_INT:
            // A bang or a message with a selector gives 0, because argv may hold nothing to
            // convert. A list gives its first atom as an int.
            outlet_int(o, in == IN_BANG || in == IN_MESS ? 0 : ctl::atom_int(argv));
            break;
        case T_FLOAT:
            outlet_float(o, in == IN_BANG || in == IN_MESS ? 0.0 : atom_tofloat(argv));
            break;
        case T_SYMBOL:
            // A number cannot become a symbol, so the empty symbol goes out in its place. A list
            // keeps its atoms behind the empty symbol as selector, and a message passes unchanged.
            if (in == IN_INT || in == IN_FLOAT)
                outlet_anything(o, empty_sym(), 0, nullptr);
            else if (in == IN_BANG)
                outlet_bang(o);
            else if (in == IN_LIST)
                outlet_anything(o, empty_sym(), argc, argv);
            else
                outlet_anything(o, s, argc, argv);
            break;
        case T_LIST:
        case T_ANYTHING:
            // Both kinds pass numbers, bangs and messages through alike and differ only for lists.
            // The list 1 2 3 leaves a T_LIST outlet whole, while a T_ANYTHING outlet sends just
            // the 1; a list that starts with a symbol leaves the latter with the empty symbol as
            // selector.
            if (in == IN_INT || in == IN_FLOAT)
                send_atom(o, argv);
            else if (in == IN_BANG)
                outlet_bang(o);
            else if (in == IN_MESS)
                outlet_anything(o, s, argc, argv);
            else if (e.kind == T_LIST)
                outlet_list(o, nullptr, argc, argv);
            else if (is_number(argv))
                send_atom(o, argv);
            else
                outlet_anything(o, empty_sym(), argc, argv);
            break;
        }
    }
}
void trigger_int(t_trigger *x, int64_t n)
{
    // Tried before the atom is built, since a small trigger of bangs does not use the value.
    if (trigger_fire_bangs(x))
        return;
    atom a;
    atom_setlong(&a, n);
    trigger_fire(x, IN_INT, nullptr, 1, &a);
}
void trigger_float(t_trigger *x, double f)
{
    if (trigger_fire_bangs(x))
        return;
    atom a;
    atom_setfloat(&a, f);
    trigger_fire(x, IN_FLOAT, nullptr, 1, &a);
}
void trigger_bang(t_trigger *x)
{
    if (!trigger_fire_bangs(x))
        trigger_fire(x, IN_BANG, nullptr, 0, nullptr);
}
void trigger_list(t_trigger *x, symbol *, long argc, atom *argv)
{
    // An empty list fires no outlet. The guard also keeps the rule that trigger_fire may read the
    // first atom of an IN_LIST.
    if (argc > 0)
        trigger_fire(x, IN_LIST, nullptr, argc, argv);
}
void trigger_anything(t_trigger *x, symbol *s, long argc, atom *argv)
{
    // Goes straight to trigger_fire, whose bangs_only branch serves triggers of bangs of any size.
    trigger_fire(x, IN_MESS, s, argc, argv);
}

void trigger_assist(t_trigger *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 1) {
        snprintf(out, 512, "Message to be Fanned to Multiple Outputs");
        return;
    }
    char desc[256] = "bang";
    if (index >= 0 && index < x->count) {
        const trig_elem &e = x->elems[index];
        switch (e.kind) {
        case T_CINT:
            snprintf(desc, sizeof desc, "%lld", (long long)atom_getlong(&e.constant));
            break;
        case T_CFLOAT:
            snprintf(desc, sizeof desc, "%f", atom_getfloat(&e.constant));
            break;
        case T_CSYM:
            snprintf(desc, sizeof desc, "%s", atom_getsym(&e.constant)->name);
            break;
        case T_INT:
            snprintf(desc, sizeof desc, "int");
            break;
        case T_FLOAT:
            snprintf(desc, sizeof desc, "float");
            break;
        case T_SYMBOL:
            snprintf(desc, sizeof desc, "symbol");
            break;
        case T_LIST:
            snprintf(desc, sizeof desc, "list");
            break;
        case T_ANYTHING:
            snprintf(desc, sizeof desc, "anything");
            break;
        case T_BANG:
            break;
        }
    }
    // Outlets fire from the right, so the order is counted from there: of three outlets, index 2
    // is order 1 and index 0 is order 3.
    snprintf(out, 512, "Output Order %ld (%s)", x->count - index, desc);
}

void *trigger_new(symbol *, long argc, atom *argv)
{
    t_trigger *x = (t_trigger *)object_alloc(g_trigger_class);
    if (!x)
        return nullptr;
    long room = argc > 0 ? argc : 2;
    // `room` counts the arguments, including ones that may be skipped below, so either array has a
    // slot for each element that can be kept.
    x->elems_inline = room <= kTriggerInline;
    x->elems = x->elems_inline ? x->inline_elems : new_array<trig_elem>(room);
    // Outlet type names are gathered in this first pass, because the outlets can only be made from
    // right to left once the number of kept elements is known. Arguments past the 256th element
    // are ignored so that the table cannot overflow.
    const char *types[256];
    const long most = 256;
    if (argc == 0) {
        x->count = 2;
        x->elems[0].kind = x->elems[1].kind = T_INT;
        types[0] = types[1] = nullptr;
    }
    for (long k = 0; k < argc && x->count < most; k++) {
        // Indexed by the count of kept elements and not by k: an argument of another type is
        // skipped without leaving a gap, and the next one reuses the slot.
        trig_elem &e = x->elems[x->count];
        const char *type = nullptr;
        const atom *a = argv + k;
        if (atom_gettype(a) == ATOM_LONG) {
            e.kind = T_CINT, e.constant = *a, type = "int";
        } else if (atom_gettype(a) == ATOM_FLOAT) {
            e.kind = T_CFLOAT, e.constant = *a, type = "float";
        } else if (atom_gettype(a) == ATOM_SYM) {
            const char *n = atom_getsym(a)->name;
            if (!strcmp(n, "i"))
                e.kind = T_INT, type = "int";
            else if (!strcmp(n, "f"))
                e.kind = T_FLOAT, type = "float";
            else if (!strcmp(n, "l"))
                e.kind = T_LIST;
            else if (!strcmp(n, "s"))
                e.kind = T_SYMBOL;
            else if (!strcmp(n, "b"))
                e.kind = T_BANG, type = "bang";
            else if (n[0] == '#' && n[1] >= '0' && n[1] <= '9')
                e.kind = T_ANYTHING;
            else {
                e.kind = T_CSYM, e.constant = *a;
                // A constant symbol also names its outlet's type, so "foo" makes an outlet of type
                // foo. Names that begin with "get" leave the outlet untyped.
                type = strncmp(n, "get", 3) == 0 ? nullptr : n;
            }
        } else {
            continue;
        }
        types[x->count++] = type;
    }
    x->bangs_only = true;
    for (long k = x->count - 1; k >= 0; k--) {
        x->elems[k].out = (outlet *)outlet_new(x, types[k]);
        // One outlet of another kind clears the flag for good. A single "b" among other kinds is
        // then handled by the T_BANG case of trigger_fire.
        x->bangs_only &= x->elems[k].kind == T_BANG;
    }
    // Copies the outlets, now that they exist, into the compact table that trigger_fire_bangs
    // reads. bang_count stays 0 in all other triggers, and this is what sends them to
    // trigger_fire.
    if (x->bangs_only && x->count <= kTriggerInline) {
        x->bang_count = (uint8_t)x->count;
        for (long k = 0; k < x->count; k++) {
            x->bangs[k].out = x->elems[k].out;
            outlet_direct_keep(x->bangs[k].out, &x->bangs[k].direct);
        }
    }
    return x;
}
void trigger_free(t_trigger *x)
{
    // The inline elements are part of the object and go with it; only an array from new_array is
    // released here.
    if (!x->elems_inline)
        sysmem_freeptr(x->elems);
}

// ======================= route / routepass =======================

struct route_entry {
    atom match;
    outlet *out;
};
struct t_route {
    object ob;
    short count;
    outlet *reject;
    // Indexed by inlet number from 1 to count, so the array has count + 1 slots and slot 0 stays
    // null.
    void **proxies;
    long inletnum;
    route_entry *entries;  // in argument order
    // Nonzero for routepass: a match sends the whole message. For route it is 0 and the matched
    // part is taken off first.
    long pass;
};

// A right inlet's new match.
bool route_setmatch(t_route *x, const atom *a)
{
    // Inlet k sets entry k - 1. A true result tells the caller that the message is used up and
    // must not be routed. Only the match changes, so the outlet stays where it is.
    long k = proxy_getinlet((object *)x);
    if (k == 0)
        return false;
    if (k <= x->count)
        x->entries[k - 1].match = *a;
    return true;
}

bool route_entry_is(const route_entry &e, const char *name)
{
    return atom_gettype(&e.match) == ATOM_SYM && atom_getsym(&e.match) == sym(name);
}

void route_int(t_route *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    if (route_setmatch(x, &a))
        return;
    bool matched = false;
    // The loop does not stop at a match, so each matching entry fires. In "route 3 int" the int 3
    // sends a bang from the first outlet and then 3 from the second.
    for (long k = 0; k < x->count; k++) {
        route_entry &e = x->entries[k];
        // An int is compared with int entries only; a float entry of 3.0 does not take the int 3
        // here. route_list_matches is the place that compares across the two types.
        if (atom_gettype(&e.match) == ATOM_LONG && atom_getlong(&e.match) == n) {
            matched = true;
            if (x->pass)
                outlet_int(e.out, n);
            else
                outlet_bang(e.out);
        } else if (route_entry_is(e, "int")) {
            matched = true;
            outlet_int(e.out, n);
        }
    }
    if (!matched)
        outlet_int(x->reject, n);
}
void route_float(t_route *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    if (route_setmatch(x, &a))
        return;
    bool matched = false;
    for (long k = 0; k < x->count; k++) {
        route_entry &e = x->entries[k];
        // Exact equality with float entries. As with ints, the entry named for the type takes
        // every float and passes the value on even without `pass`.
        if (atom_gettype(&e.match) == ATOM_FLOAT && atom_getfloat(&e.match) == f) {
            matched = true;
            if (x->pass)
                outlet_float(e.out, f);
            else
                outlet_bang(e.out);
        } else if (route_entry_is(e, "float")) {
            matched = true;
            outlet_float(e.out, f);
        }
    }
    if (!matched)
        outlet_float(x->reject, f);
}
// Decides from the first atom of a list. An int and a float may match each other, with the int
// rounded to single precision first: an int entry of 16777217 becomes 16777216.0 and so matches a
// list that starts with that float, though not one that starts with the int 16777216.
bool route_list_matches(const route_entry &e, const atom *a)
{
    long et = atom_gettype(&e.match), at = atom_gettype(a);
    if (et == ATOM_LONG)
        return (at == ATOM_LONG && atom_getlong(a) == atom_getlong(&e.match)) ||
               (at == ATOM_FLOAT && atom_getfloat(a) == (double)(float)atom_getlong(&e.match));
    if (et == ATOM_FLOAT)
        return (at == ATOM_FLOAT && atom_getfloat(a) == atom_getfloat(&e.match)) ||
               (at == ATOM_LONG && (double)(float)atom_getlong(a) == atom_getfloat(&e.match));
    // The entry "list" takes any list that starts with a number. It returns before the comparison
    // of symbols, so it does not match a list whose first atom is a symbol.
    if (et == ATOM_SYM && atom_getsym(&e.match) == _sym_list)
        return is_number(a);
    return et == ATOM_SYM && at == ATOM_SYM && atom_getsym(a) == atom_getsym(&e.match);
}
void route_list(t_route *x, symbol *s, long argc, atom *argv)
{
    // Entries are compared with the first atom, so an empty list has nothing to route and sends
    // nothing. It leaves the matches alone as well.
    if (argc == 0)
        return;
    if (route_setmatch(x, argv))
        return;
    bool matched = false;
    for (long k = 0; k < x->count; k++) {
        route_entry &e = x->entries[k];
        if (!route_list_matches(e, argv))
            continue;
        matched = true;
        // Traced for an entry of 1 without `pass`: the list 1 sends bang, 1 5 sends the int 5, 1 5
        // 6 sends the list 5 6, and 1 foo 2 sends the message foo with 2. The entry "list" matched
        // by type, not by value, so no atom is taken off.
        if (x->pass || route_entry_is(e, "list"))
            outlet_list(e.out, nullptr, argc, argv);
        else if (argc == 1)
            outlet_bang(e.out);
        else if (is_number(argv + 1) && argc == 2)
            send_atom(e.out, argv + 1);
        else if (is_number(argv + 1))
            outlet_list(e.out, nullptr, argc - 1, argv + 1);
        else if (atom_gettype(argv + 1) == ATOM_SYM)
            outlet_anything(e.out, atom_getsym(argv + 1), argc - 2, argv + 2);
    }
    if (!matched)
        outlet_list(x->reject, s, argc, argv);
}
void route_anything(t_route *x, symbol *s, long argc, atom *argv)
{
    atom a;
    atom_setsym(&a, s);
    if (route_setmatch(x, &a))
        return;
    bool matched = false;
    for (long k = 0; k < x->count; k++) {
        route_entry &e = x->entries[k];
        // Symbols are compared by pointer, which works because gensym gives one symbol for each
        // name. Number entries never match a selector.
        if (atom_gettype(&e.match) != ATOM_SYM || atom_getsym(&e.match) != s)
            continue;
        matched = true;
        if (x->pass)
            outlet_anything(e.out, s, argc, argv);
        else
            send_rest(e.out, argc, argv);
    }
    if (!matched)
        outlet_anything(x->reject, s, argc, argv);
}
// A bang is routed as a message with the selector "bang" and no arguments. An entry "bang" thus
// sends a bang with or without `pass`, and a bang into a right inlet makes "bang" that entry's
// match.
void route_bang(t_route *x) { route_anything(x, _sym_bang, 0, nullptr); }
void route_helpname(t_route *x, char *out)
{
    if (out)
        strcpy(out, x->pass ? "routepass" : "route");
}
void route_assist(t_route *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    // atom_string's text lives in a buffer of the calling thread: not ours to free.
    const char *text = nullptr;
    // Inlet 0 has no entry, so inlets are shifted by one and outlets are not: inlet 2 and outlet 1
    // both show entries[1]. The text stays null for inlet 0 and for the last outlet, whose
    // descriptions do not use it.
    if (index >= (kind == 1 ? 1 : 0) && index - (kind == 1 ? 1 : 0) < x->count)
        text = atom_string(&x->entries[index - (kind == 1 ? 1 : 0)].match);
    if (kind == 1 && index == 0)
        snprintf(out, 512, "Number or list to be Routed");
    else if (kind == 1)
        snprintf(out, 512, "Change Selector for Match %s", text ? text : "");
    else if (index < x->count)
        snprintf(out, 512, "Outputs if Input Matches %s", text ? text : "");
    else
        snprintf(out, 512, "Input if Input Doesn't Match");
}
void *route_new(symbol *s, long argc, atom *argv)
{
    // One constructor serves both classes, so the class is looked up by the name the box was made
    // with, and the same name sets `pass` below.
    t_route *x = (t_route *)object_alloc(class_findbyname(_sym_box, s));
    if (!x)
        return nullptr;
    x->pass = s == sym("routepass");
    // Without arguments the box has a single entry that matches the int 0.
    long count = argc > 0 ? argc : 1;
    if (count > 32767)
        count = 32767;
    x->count = (short)count;
    x->entries = new_array<route_entry>(count);
    x->proxies = new_array<void *>(count + 1);
    for (long k = 0; k < count; k++) {
        if (argc > 0)
            x->entries[k].match = argv[k];
        else
            atom_setlong(&x->entries[k].match, 0);
    }
    for (long k = count; k >= 1; k--)
        x->proxies[k] = proxy_new(x, k, &x->inletnum);
    // Made before the entries' outlets so that it ends up rightmost.
    x->reject = (outlet *)outlet_new(x, nullptr);
    for (long k = count - 1; k >= 0; k--)
        x->entries[k].out = (outlet *)outlet_new(x, nullptr);
    return x;
}
void route_free(t_route *x)
{
    for (long k = 1; k <= x->count; k++)
        if (x->proxies && x->proxies[k])
            object_free(x->proxies[k]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->entries);
}

// ======================= messfilt =======================

struct t_messfilt {
    object ob;
    long count;
    outlet *reject;
    struct {
        outlet *out;
        // Null for an argument that is not a symbol. No selector equals it, so that outlet exists
        // but never fires.
        symbol *match;
    } slots[10];
};
kivclass *g_messfilt_class;

// Fires every entry whose symbol is `name`, last to first; false when none.
template <typename F> bool messfilt_each(t_messfilt *x, symbol *name, F send)
{
    // Goes on after a match, so an argument given twice fires both its outlets. The callers send
    // to `reject` only when the result is false, so a message goes to the matching outlets or to
    // the reject outlet, never to both.
    bool matched = false;
    for (long k = x->count - 1; k >= 0; k--)
        if (x->slots[k].match == name) {
            matched = true;
            send(x->slots[k].out);
        }
    return matched;
}
void messfilt_bang(t_messfilt *x)
{
    if (!messfilt_each(x, _sym_bang, [](outlet *o) { outlet_bang(o); }))
        outlet_bang(x->reject);
}
void messfilt_int(t_messfilt *x, int64_t n)
{
    // The entry "int" is matched by the type of the message and not by its value, so the number
    // itself goes out. Floats and lists work the same way with their own names.
    if (!messfilt_each(x, _sym_int, [n](outlet *o) { outlet_int(o, n); }))
        outlet_int(x->reject, n);
}
void messfilt_float(t_messfilt *x, double f)
{
    if (!messfilt_each(x, _sym_float, [f](outlet *o) { outlet_float(o, f); }))
        outlet_float(x->reject, f);
}
void messfilt_list(t_messfilt *x, symbol *s, long argc, atom *argv)
{
    if (!messfilt_each(x, _sym_list, [=](outlet *o) { outlet_list(o, nullptr, argc, argv); }))
        outlet_list(x->reject, s, argc, argv);
}
void messfilt_anything(t_messfilt *x, symbol *s, long argc, atom *argv)
{
    // Here the selector is what matched, so it is taken off and send_rest shapes the arguments:
    // with an entry foo, "foo 5" sends the int 5 and a bare "foo" sends bang.
    if (!messfilt_each(x, s, [=](outlet *o) { send_rest(o, argc, argv); }))
        outlet_anything(x->reject, s, argc, argv);
}
void messfilt_assist(t_messfilt *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    if (kind == 1)
        snprintf(out, 512, "Message to be Routed");
    else if (index < x->count)
        snprintf(out, 512, "Message Arguments if Message is %s",
                 x->slots[index].match ? x->slots[index].match->name : "");
    else
        snprintf(out, 512, "Input Message if Message Doesn\u2019t Match");
}
void *messfilt_new(symbol *, long argc, atom *argv)
{
    t_messfilt *x = (t_messfilt *)object_alloc(g_messfilt_class);
    if (!x)
        return nullptr;
    // The slots are a fixed array of ten inside the object, so further arguments are dropped. With
    // no arguments the count is 0 and everything leaves by the reject outlet.
    x->count = argc < 10 ? argc : 10;
    for (long k = 0; k < x->count; k++)
        x->slots[k].match = atom_gettype(argv + k) == ATOM_SYM ? atom_getsym(argv + k) : nullptr;
    x->reject = (outlet *)outlet_new(x, nullptr);
    for (long k = x->count - 1; k >= 0; k--)
        x->slots[k].out = (outlet *)outlet_new(x, nullptr);
    return x;
}

// ======================= select =======================

struct t_select {
    object ob;
    outlet *reject;
    long inletnum;
    void **proxies;
    outlet **outs;
    atom *matches;
    long count;
    // Once set, nothing here clears it. It turns on two things: comparing float matches by their
    // whole part, and taking a new first match from the second atom of a list.
    long numeric;
};
kivclass *g_select_class;

// A right inlet's new match; true when the message came through one.
bool select_setmatch(t_select *x, const atom *a, bool number)
{
    long k = proxy_getinlet((object *)x);
    if (k == 0)
        return false;
    // A number through a right inlet switches the box to numeric matching for good, even when the
    // match it replaces was a symbol.
    if (number)
        x->numeric = 1;
    if (k <= x->count)
        x->matches[k - 1] = *a;
    return true;
}
// The first match for a number; -1 when none.
long select_find_number(t_select *x, const atom *in)
{
    bool is_f = atom_gettype(in) == ATOM_FLOAT;
    // The input as an int, used for int matches and, when `numeric` is set, against the whole part
    // of float matches.
    int64_t n = ctl::atom_int(in);
    for (long k = 0; k < x->count; k++) {
        const atom *m = x->matches + k;
        if (atom_gettype(m) == ATOM_LONG && atom_getlong(m) == n)
            return k;
        if (atom_gettype(m) == ATOM_FLOAT) {
            if (is_f && atom_getfloat(m) == atom_getfloat(in))
                return k;
            // With `numeric` set, the int 3 finds a float match of 3.7, since its whole part is 3.
            // Without it, a float match is found only by an equal float.
            if (x->numeric && ctl::trunc_int(atom_getfloat(m)) == n)
                return k;
        }
    }
    return -1;
}
long select_find_symbol(t_select *x, symbol *s)
{
    for (long k = 0; k < x->count; k++)
        if (atom_gettype(x->matches + k) == ATOM_SYM && atom_getsym(x->matches + k) == s)
            return k;
    return -1;
}
void select_test_number(t_select *x, const atom *in)
{
    // Only the first match fires, unlike route: a value given twice as an argument bangs its
    // leftmost outlet alone.
    long k = select_find_number(x, in);
    if (k >= 0)
        outlet_bang(x->outs[k]);
    else
        send_atom(x->reject, in);
}
void select_test_symbol(t_select *x, symbol *s)
{
    long k = select_find_symbol(x, s);
    if (k >= 0) {
        outlet_bang(x->outs[k]);
        return;
    }
    atom a;
    atom_setsym(&a, s);
    outlet_anything(x->reject, _sym_symbol, 1, &a);
}
void select_int(t_select *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    if (!select_setmatch(x, &a, true))
        select_test_number(x, &a);
}
void select_float(t_select *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    if (!select_setmatch(x, &a, true))
        select_test_number(x, &a);
}
void select_symbol(t_select *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    if (!select_setmatch(x, &a, false))
        select_test_symbol(x, s);
}
void select_bang(t_select *x) { select_symbol(x, _sym_bang); }
void select_anything(t_select *x, symbol *s, long argc, atom *argv)
{
    atom a;
    atom_setsym(&a, s);
    if (select_setmatch(x, &a, false))
        return;
    // Unlike select_test_symbol, an unmatched message goes out as it came, with its selector and
    // arguments. When it does match, the arguments are dropped and only a bang is sent.
    long k = select_find_symbol(x, s);
    if (k >= 0)
        outlet_bang(x->outs[k]);
    else
        outlet_anything(x->reject, s, argc, argv);
}
void select_list(t_select *x, symbol *, long argc, atom *argv)
{
    // Right inlets take single values; a list into one of them changes no match and sends nothing.
    if (proxy_getinlet((object *)x) != 0)
        return;
    if (argc == 0)
        return select_test_symbol(x, empty_sym());
    // The second atom becomes the first match before the first atom is tested. In a box made
    // without arguments the list 5 5 sets the match to 5, finds it and bangs; 5 6 sets it to 6 and
    // sends 5 to the reject outlet.
    if (x->numeric && argc >= 2)
        x->matches[0] = argv[1];
    // Only the first atom is tested. If it is not matched it goes out alone, a number as itself
    // and a symbol as a bare selector, and the other atoms are dropped.
    if (is_number(argv))
        select_test_number(x, argv);
    else if (atom_gettype(argv) == ATOM_SYM) {
        long k = select_find_symbol(x, atom_getsym(argv));
        if (k >= 0)
            outlet_bang(x->outs[k]);
        else
            outlet_anything(x->reject, atom_getsym(argv), 0, nullptr);
    }
}
// Sets the first match from the left inlet without testing anything and without touching
// `numeric`. Element 0 is there because select_new makes at least one.
void select_in1(t_select *x, int64_t n) { atom_setlong(x->matches, n); }
void select_assist(t_select *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    // atom_string's text lives in a buffer of the calling thread: not ours to free.
    auto text = [x](long k) {
        // Gives null for an index without a match, such as the reject outlet, so the caller below
        // must check before it prints.
        char *t = k >= 0 && k < x->count ? atom_string(x->matches + k) : nullptr;
        return t;
    };
    if (kind == 1 && index == 0) {
        snprintf(out, 512, "Value to be Tested");
        return;
    }
    char *t = text(kind == 1 ? index - 1 : index);
    if (kind == 1)
        snprintf(out, 512, "Set Value (%s) to Match", t ? t : "");
    else if (index < x->count)
        snprintf(out, 512, "bang if Input Matches %s", t ? t : "");
    else
        snprintf(out, 512, "Input if Input Doesn't Match");
}
void *select_new(symbol *, long argc, atom *argv)
{
    t_select *x = (t_select *)object_alloc(g_select_class);
    if (!x)
        return nullptr;
    x->count = argc > 0 ? argc : 1;
    x->matches = new_array<atom>(x->count);
    x->outs = new_array<outlet *>(x->count);
    x->proxies = new_array<void *>(x->count + 1);
    // A box without arguments starts with the match 0 and in numeric mode. Arguments, even
    // numbers, leave `numeric` at 0 until a number comes through a right inlet.
    if (argc == 0) {
        atom_setlong(x->matches, 0);
        x->numeric = 1;
    }
    for (long k = 0; k < argc; k++)
        x->matches[k] = argv[k];
    for (long k = x->count; k >= 1; k--)
        x->proxies[k] = proxy_new(x, k, &x->inletnum);
    x->reject = (outlet *)outlet_new(x, nullptr);
    for (long k = x->count - 1; k >= 0; k--)
        x->outs[k] = (outlet *)outlet_new(x, "bang");
    return x;
}
void select_free(t_select *x)
{
    for (long k = 1; k <= x->count; k++)
        if (x->proxies && x->proxies[k])
            object_free(x->proxies[k]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->outs);
    sysmem_freeptr(x->matches);
}

// ======================= registration =======================

template <typename T>
kivclass *make(const char *name, void *(*ctor)(symbol *, long, atom *), void (*dtor)(T *))
{
    // sizeof(T) fixes the size of the record that object_alloc returns, so T must be the type the
    // constructor casts to. Each constructor takes the box name and its arguments as atoms.
    kivclass *c = class_new(name, as_method(ctor), dtor ? as_method(dtor) : nullptr, sizeof(T),
                            nullptr, ATOM_GIMME, 0);
    // Messages run through routing boxes one after another: their records
    // lie together.
    if (c)
        c->flags |= CLASS_FLAG_POOLED;
    return c;
}

void add_assist_inletinfo(kivclass *c, method assist, bool inletinfo)
{
    // ATOM_CANT marks a method that the program calls itself and that a message in a patch cannot
    // reach.
    class_addmethod(c, assist, "assist", ATOM_CANT, 0);
    if (inletinfo)
        class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
}

void register_box(kivclass *c, const char *alias_name)
{
    class_register(_sym_box, c);
    if (alias_name)
        class_alias(c, gensym(alias_name));
}

}  // namespace

void lists_initclass(void)
{
    // The pack's class pointer stands for the whole set, so a second call registers nothing again.
    if (g_pack_class)
        return;
    kivclass *c = make<t_pack>("pack", pack_new, pack_free);
    class_addmethod(c, as_method(pack_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(pack_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(pack_symbol), "symbol", ATOM_SYM, 0);
    class_addmethod(c, as_method(pack_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pack_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pack_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pack_preset), "preset", 0);
    class_addmethod(c, as_method(pack_bang), "bang", 0);
    class_addmethod(c, as_method(pack_nth), "nth", ATOM_LONG, 0);
    class_addmethod(c, as_method(pack_send), "send", ATOM_GIMME, 0);
    add_assist_inletinfo(c, as_method(pack_assist), true);
    // "list" is an alias of the pack class, so both names make the same box through pack_new.
    register_box(c, "list");
    g_pack_class = c;

    c = make<t_unpack>("unpack", unpack_new, unpack_free);
    class_addmethod(c, as_method(unpack_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(unpack_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(unpack_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(unpack_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(unpack_bang), "bang", 0);
    add_assist_inletinfo(c, as_method(unpack_assist), false);
    register_box(c, nullptr);
    g_unpack_class = c;

    c = make<t_trigger>("trigger", trigger_new, trigger_free);
    class_addmethod(c, as_method(trigger_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(trigger_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(trigger_bang), "bang", 0);
    class_addmethod(c, as_method(trigger_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(trigger_anything), "anything", ATOM_GIMME, 0);
    add_assist_inletinfo(c, as_method(trigger_assist), false);
    register_box(c, "t");
    g_trigger_class = c;

    // routepass is a class of its own name so that its constructor can tell.
    for (const char *name : {"route", "routepass"}) {
        c = make<t_route>(name, route_new, route_free);
        class_addmethod(c, as_method(route_int), "int", ATOM_LONG, 0);
        class_addmethod(c, as_method(route_float), "float", ATOM_FLOAT, 0);
        class_addmethod(c, as_method(route_list), "list", ATOM_GIMME, 0);
        class_addmethod(c, as_method(route_anything), "anything", ATOM_GIMME, 0);
        class_addmethod(c, as_method(route_bang), "bang", 0);
        class_addmethod(c, as_method(route_helpname), "helpname", ATOM_CANT, 0);
        add_assist_inletinfo(c, as_method(route_assist), false);
        register_box(c, nullptr);
    }

    // No destructor is given: the slots lie inside the object and the constructor allocates no
    // arrays.
    c = make<t_messfilt>("messfilt", messfilt_new, (void (*)(t_messfilt *)) nullptr);
    class_addmethod(c, as_method(messfilt_bang), "bang", 0);
    class_addmethod(c, as_method(messfilt_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(messfilt_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(messfilt_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(messfilt_anything), "anything", ATOM_GIMME, 0);
    add_assist_inletinfo(c, as_method(messfilt_assist), false);
    register_box(c, nullptr);
    g_messfilt_class = c;

    c = make<t_select>("select", select_new, select_free);
    class_addmethod(c, as_method(select_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(select_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(select_symbol), "symbol", ATOM_SYM, 0);
    class_addmethod(c, as_method(select_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(select_bang), "bang", 0);
    class_addmethod(c, as_method(select_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(select_in1), "in1", ATOM_LONG, 0);
    add_assist_inletinfo(c, as_method(select_assist), true);
    register_box(c, "sel");
    g_select_class = c;
}
