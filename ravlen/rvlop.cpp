// Operator classes of the matrix framework and the wrapping of an operator
// into a box class (kiv/rvlmatrix.h). Classes are registered once, from an
// external's entry, and never freed; the class table has a mutex. A box's
// state is touched only by the thread that sends the box its messages.

#include "kiv/rvlmatrix.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Registers operator classes with their attributes, makes operator objects from them, and ties one
// operator to each box of a wrapped class. A class must be registered before rvl_box_wrap can name
// it, and rvl_box_setup must have filled a box's state before its messages have any effect. An
// arriving matrix is copied into the input of its inlet; the first input or a bang then runs the
// wrap's mproc or, without one, rvl_box_calc, which shapes the outputs, calls the operator and
// sends the output names. Type and attribute messages change the state that the next calculation
// works with.
struct Attr {
    symbol *name;
    symbol *type;
    long count;
    size_t offset;
    std::string label;
    rvl_attrsetter set;
    rvl_attrgetter get;
};

struct Wrap {
    t_rvl_opclass *op;
    // Bytes from the start of the box to the t_rvl_box inside it.
    size_t offset;
    // When null, rvl_box_calc does the work.
    rvl_mprocfunction mproc;
};

}  // namespace

struct _rvl_opclass {
    symbol *name;
    size_t size;
    rvl_newfunction nw;
    rvl_freefunction fr;
    rvl_calcfunction calc;
    long numinputs;
    long numoutputs;
    // find_attr hands out pointers into this vector without taking the lock, so attributes belong
    // in place before objects are used: adding one may move the others.
    std::vector<Attr> attrs;
};

namespace {

// Plain statics that own their records: when the framework is unloaded at
// shutdown they go with it instead of staying behind unreachable.
std::mutex s_lock;
std::unordered_map<symbol *, std::unique_ptr<t_rvl_opclass>> &classes()
{
    static std::unordered_map<symbol *, std::unique_ptr<t_rvl_opclass>> table;
    return table;
}
std::unordered_map<kivclass *, Wrap> &wraps()
{
    static std::unordered_map<kivclass *, Wrap> table;
    return table;
}

// Names are compared as symbol pointers, so the name must come from gensym.
const Attr *find_attr(t_rvl_opclass *c, symbol *name)
{
    for (const Attr &a : c->attrs)
        if (a.name == name)
            return &a;
    return nullptr;
}

// Stores the atoms into an attribute's place, converting numbers to its
// element type; elements without an atom keep their values.
void store(char *base, const Attr &a, long argc, atom *argv)
{
    char *at = base + a.offset;
    // Surplus atoms are dropped: three atoms for an attribute of count 2 write two elements.
    long n = argc < a.count ? argc : a.count;
    for (long i = 0; i < n; i++) {
        // Values wrap instead of being clipped: 300 is stored as 44.
        if (a.type == gensym("char"))
            ((unsigned char *)at)[i] = (unsigned char)atom_getlong(argv + i);
        else if (a.type == gensym("long"))
            ((int64_t *)at)[i] = atom_getlong(argv + i);
        else if (a.type == gensym("float64"))
            ((double *)at)[i] = atom_getfloat(argv + i);
        else if (a.type == gensym("symbol"))
            ((symbol **)at)[i] = atom_getsym(argv + i);
    }
}

// The reverse of store; returns how many atoms it wrote, at most max. The last branch needs no
// test, since rvl_opclass_addattr admits no fifth type.
long load(const char *base, const Attr &a, long max, atom *argv)
{
    const char *at = base + a.offset;
    long n = a.count < max ? a.count : max;
    for (long i = 0; i < n; i++) {
        if (a.type == gensym("char"))
            atom_setlong(argv + i, ((const unsigned char *)at)[i]);
        else if (a.type == gensym("long"))
            atom_setlong(argv + i, ((const int64_t *)at)[i]);
        else if (a.type == gensym("float64"))
            atom_setfloat(argv + i, ((const double *)at)[i]);
        else
            atom_setsym(argv + i, ((symbol *const *)at)[i]);
    }
    return n;
}

}  // namespace

KIV_EXPORT t_rvl_opclass *rvl_opclass_new(const char *name, size_t size, rvl_newfunction nw,
                                          rvl_freefunction fr, rvl_calcfunction calc,
                                          long numinputs, long numoutputs)
{
    // Every operator object begins with a t_rvl_object, through which its class is reached, so a
    // smaller size is refused.
    if (!name || size < sizeof(t_rvl_object) || numinputs < 0 || numoutputs < 0)
        return nullptr;
    symbol *s = gensym(name);
    std::lock_guard<std::mutex> hold(s_lock);
    // The first registration of a name stands. The lock covers both this test and the insertion,
    // so two threads cannot both register the name.
    if (classes().count(s))
        return nullptr;
    auto c = std::make_unique<t_rvl_opclass>(
        t_rvl_opclass{s, size, nw, fr, calc, numinputs, numoutputs, {}});
    t_rvl_opclass *made = c.get();
    classes()[s] = std::move(c);
    return made;
}

KIV_EXPORT t_rvl_opclass *rvl_opclass_findbyname(symbol *name)
{
    std::lock_guard<std::mutex> hold(s_lock);
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : it->second.get();
}

KIV_EXPORT symbol *rvl_opclass_getname(t_rvl_opclass *c) { return c ? c->name : nullptr; }

KIV_EXPORT long rvl_opclass_addattr(t_rvl_opclass *c, const char *name, symbol *type, long count,
                                    size_t offset, const char *label, rvl_attrsetter set,
                                    rvl_attrgetter get)
{
    if (!c || !name || !type || count < 1)
        return -1;
    // An attribute "long" takes 8 bytes, unlike the 4 of a matrix element called "long", and
    // "float32" is not an attribute type.
    size_t elem = type == gensym("char")      ? 1
                  : type == gensym("long")    ? sizeof(int64_t)
                  : type == gensym("float64") ? sizeof(double)
                  : type == gensym("symbol")  ? sizeof(symbol *)
                                              : 0;
    if (!elem || find_attr(c, gensym(name)))
        return -1;
    // Without a setter, store writes straight into the object, so the elements must end inside it:
    // in an object of 64 bytes, four "float64" values fit at offset 32 but not at 40.
    if (!set && offset + elem * (size_t)count > c->size)
        return -1;
    c->attrs.push_back({gensym(name), type, count, offset, label ? label : name, set, get});
    return 0;
}

// A refused entry does not stop the rest from being added; -1 says that at least one was refused.
KIV_EXPORT long rvl_opclass_addattrs(t_rvl_opclass *c, const t_rvl_attrdef *table, long count)
{
    long result = 0;
    for (long i = 0; i < count; i++) {
        const t_rvl_attrdef &d = table[i];
        if (rvl_opclass_addattr(c, d.name, gensym(d.type), d.count, d.offset, d.label, d.set,
                                d.get) != 0)
            result = -1;
    }
    return result;
}

KIV_EXPORT t_rvl_object *rvl_object_new(symbol *classname, long argc, atom *argv)
{
    t_rvl_opclass *c = rvl_opclass_findbyname(classname);
    if (!c)
        return nullptr;
    // Zeroed memory means that attributes start at 0, or null for symbols, until nw or a message
    // sets them.
    auto *x = (t_rvl_object *)calloc(1, c->size);
    if (!x)
        return nullptr;
    // Set before nw runs, so that nw can already use the attribute functions on x.
    x->cls = c;
    // When nw fails, fr is not called, so nw has to release whatever it had acquired.
    if (c->nw && c->nw(x, argc, argv) != 0) {
        free(x);
        return nullptr;
    }
    return x;
}

KIV_EXPORT void rvl_object_free(t_rvl_object *x)
{
    if (!x)
        return;
    // fr releases what the operator holds but not x itself, which is freed below.
    if (x->cls->fr)
        x->cls->fr(x);
    free(x);
}

KIV_EXPORT long rvl_object_setattr(t_rvl_object *x, symbol *name, long argc, atom *argv)
{
    if (!x)
        return -1;
    const Attr *a = find_attr(x->cls, name);
    if (!a)
        return -1;
    // The setter's own result goes back to the caller; box_anything takes 0 as handled.
    if (a->set)
        return a->set(x, argc, argv);
    store((char *)x, *a, argc, argv);
    return 0;
}

KIV_EXPORT long rvl_object_getattr(t_rvl_object *x, symbol *name, long max, atom *argv)
{
    if (!x)
        return -1;
    const Attr *a = find_attr(x->cls, name);
    if (!a)
        return -1;
    if (a->get)
        return a->get(x, max, argv);
    return load((const char *)x, *a, max, argv);
}

KIV_EXPORT long rvl_object_calc(t_rvl_object *x, long numinputs, t_rvl_matrix **inputs,
                                long numoutputs, t_rvl_matrix **outputs)
{
    if (!x || !x->cls->calc)
        return RVL_ERR_INVALID_PTR;
    return x->cls->calc(x, numinputs, inputs, numoutputs, outputs);
}

// ---- Boxes ----

namespace {

// The pointer stays usable after the lock is released, because an unordered_map does not move its
// elements when it grows and no entry is erased.
const Wrap *wrap_of(void *box)
{
    if (!box)
        return nullptr;
    std::lock_guard<std::mutex> hold(s_lock);
    auto it = wraps().find(object_class(box));
    return it == wraps().end() ? nullptr : &it->second;
}

void box_matrix(void *box, symbol *, long argc, atom *argv)
{
    t_rvl_box *st = rvl_box_state(box);
    if (!st || !st->op)
        return;
    long in = proxy_getinlet((object *)box);
    if (in < 0 || in >= st->op->cls->numinputs)
        return;
    t_rvl_matrix *m = argc > 0 ? rvl_matrix_findbyname(atom_getsym(argv)) : nullptr;
    if (!m) {
        object_error((object *)box, "rvl_matrix: no matrix named %s",
                     argc > 0 ? atom_getsym(argv)->name : "");
        return;
    }
    // The box works on its own copy, so the sender may change or free its matrix afterwards. Such
    // changes reach this box only when the matrix is sent again.
    long err = rvl_matrix_frommatrix(st->inputs[in], m);
    if (err) {
        rvl_box_reporterror(box, err);
        return;
    }
    // Other inlets only store: a matrix sent to inlet 1 and then one to inlet 0 cause a single
    // calculation that uses both.
    if (in == 0) {
        const Wrap *w = wrap_of(box);
        // An mproc takes the place of rvl_box_calc, sending included, so it must send the outputs
        // itself.
        err = w && w->mproc ? w->mproc(box, st) : rvl_box_calc(box);
        if (err)
            rvl_box_reporterror(box, err);
    }
}

// Calculates again from the stored inputs, and is also how an operator without inputs is run.
// Before any matrix has arrived, the inputs are the single zeroed cells made in rvl_box_setup.
void box_bang(void *box)
{
    t_rvl_box *st = rvl_box_state(box);
    if (!st)
        return;
    const Wrap *w = wrap_of(box);
    long err = w && w->mproc ? w->mproc(box, st) : rvl_box_calc(box);
    if (err)
        rvl_box_reporterror(box, err);
}

// "type SYM": the element type of the output matrices, for outputs that
// do not adapt to an input; 0, or -1 when the message is not that.
long box_type(t_rvl_box *st, symbol *s, long argc, atom *argv)
{
    if (s != gensym("type") || argc < 1)
        return -1;
    symbol *type = atom_getsym(argv);
    // An unknown type answers -1, so the message goes on to be tried as an attribute.
    if (!rvl_matrix_typesize(type))
        return -1;
    for (long i = 0; i < st->op->cls->numoutputs; i++) {
        t_rvl_matrix_info info;
        rvl_matrix_getinfo(st->outputs[i], &info);
        // Only the type changes here; rvl_matrix_setinfo works out the sizes again, so one cell of
        // 4 planes goes from 4 bytes as "char" to 16 as "float32". While adapt is on and there is
        // an input, rvl_box_calc replaces this type with that of the first input.
        info.type = type;
        rvl_matrix_setinfo(st->outputs[i], &info);
    }
    return 0;
}

// Attribute messages: "NAME values" sets, "getNAME" answers on the dump
// outlet.
void box_anything(void *box, symbol *s, long argc, atom *argv)
{
    t_rvl_box *st = rvl_box_state(box);
    if (!st || !st->op)
        return;
    if (box_type(st, s, argc, argv) == 0)
        return;
    // Setting is tried before the "get" prefix is looked at, so an attribute whose own name begins
    // with "get" can still be set.
    if (rvl_object_setattr(st->op, s, argc, argv) == 0)
        return;
    if (!strncmp(s->name, "get", 3)) {
        // An answer holds at most 64 atoms; a longer attribute is cut there.
        atom value[64];
        long n = rvl_object_getattr(st->op, gensym(s->name + 3), 64, value);
        if (n >= 0) {
            // The dump outlet sits one past the matrix outlets, at index numoutputs.
            outlet_anything((outlet *)st->outlets[st->op->cls->numoutputs], gensym(s->name + 3), n,
                            value);
            return;
        }
    }
    // A known attribute whose setter failed prints nothing here; the message is only for unknown
    // names.
    if (!find_attr(st->op->cls, s))
        object_error((object *)box, "doesn't understand \"%s\"", s->name);
}

}  // namespace

// Null only when the box is null or its class is not wrapped. A state can exist with no operator
// in it, which is why callers also test st->op.
KIV_EXPORT t_rvl_box *rvl_box_state(void *box)
{
    const Wrap *w = wrap_of(box);
    return w ? (t_rvl_box *)((char *)box + w->offset) : nullptr;
}

KIV_EXPORT long rvl_box_wrap(kivclass *boxclass, symbol *opname, size_t offset,
                             rvl_mprocfunction mproc)
{
    // Looked up before s_lock is taken below: the lookup takes the same mutex, and a std::mutex
    // cannot be locked twice by one thread.
    t_rvl_opclass *op = rvl_opclass_findbyname(opname);
    if (!boxclass || !op)
        return -1;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        wraps()[boxclass] = {op, offset, mproc};
    }
    class_addmethod(boxclass, (method)(void (*)(void))box_matrix, "rvl_matrix", ATOM_GIMME, 0);
    class_addmethod(boxclass, (method)(void (*)(void))box_bang, "bang", 0);
    class_addmethod(boxclass, (method)(void (*)(void))box_anything, "anything", ATOM_GIMME, 0);
    return 0;
}

KIV_EXPORT long rvl_box_setup(void *box, long argc, atom *argv)
{
    const Wrap *w = wrap_of(box);
    if (!w)
        return -1;
    t_rvl_box *st = (t_rvl_box *)((char *)box + w->offset);
    memset(st, 0, sizeof *st);
    // Arguments ahead of the first "@" symbol go to the operator's nw: with "3 5 @mode 1", plain
    // is 2.
    long plain = 0;
    while (plain < argc &&
           !(atom_gettype(argv + plain) == ATOM_SYM && atom_getsym(argv + plain)->name[0] == '@'))
        plain++;
    st->op = rvl_object_new(w->op->name, plain, argv);
    if (!st->op) {
        object_error((object *)box, "%s: could not allocate object", object_classname(box)->name);
        return -1;
    }
    // Set only after nw has returned, so nw cannot reach the box through x.
    st->op->box = box;
    st->adapt = 1;
    long nin = w->op->numinputs, nout = w->op->numoutputs;
    // The extra slot keeps the arrays from having zero size, and in outlets it holds the dump
    // outlet.
    st->inputs = (t_rvl_matrix **)calloc((size_t)nin + 1, sizeof(t_rvl_matrix *));
    st->outputs = (t_rvl_matrix **)calloc((size_t)nout + 1, sizeof(t_rvl_matrix *));
    st->outlets = (void **)calloc((size_t)nout + 1, sizeof(void *));
    st->proxies = (void **)calloc((size_t)nin + 1, sizeof(void *));
    t_rvl_matrix_info info;
    long one = 1;
    // Inputs and outputs start as one "char" cell of 4 planes, so they have a valid description
    // before any matrix arrives.
    rvl_matrix_info_make(&info, gensym("char"), 4, 1, &one);
    for (long i = 0; i < nin; i++)
        st->inputs[i] = rvl_matrix_new(&info);
    for (long i = 0; i < nout; i++)
        st->outputs[i] = rvl_matrix_new(&info);
    // Outlets are made right to left: the dump outlet is the rightmost.
    st->outlets[nout] = outlet_new(box, nullptr);
    for (long i = nout - 1; i >= 0; i--)
        st->outlets[i] = outlet_new(box, "rvl_matrix");
    // The first inlet belongs to the box itself, so proxies[0] stays null and rvl_box_free starts
    // at 1.
    for (long i = nin - 1; i >= 1; i--)
        st->proxies[i] = proxy_new(box, i, &st->inletnum);
    // "@name values" arguments, each run up to the next "@".
    for (long i = plain; i < argc;) {
        // Both plain and j stop at an "@" symbol, so each round starts on one; the + 1 drops the
        // "@". In "@type float32 @size 2 3" the rounds pass one value and then two.
        symbol *name = gensym(atom_getsym(argv + i)->name + 1);
        long j = i + 1;
        while (j < argc &&
               !(atom_gettype(argv + j) == ATOM_SYM && atom_getsym(argv + j)->name[0] == '@'))
            j++;
        // Done after the outputs are made, because box_type changes them.
        if (box_type(st, name, j - i - 1, argv + i + 1) != 0 &&
            rvl_object_setattr(st->op, name, j - i - 1, argv + i + 1) != 0 &&
            !find_attr(st->op->cls, name))
            object_error((object *)box, "%s: no attribute %s", object_classname(box)->name,
                         name->name);
        i = j;
    }
    return 0;
}

KIV_EXPORT void rvl_box_free(void *box)
{
    t_rvl_box *st = rvl_box_state(box);
    // A cleared state has no operator, so a second call does nothing.
    if (!st || !st->op)
        return;
    // Read now, since the counts are reached through the operator that is freed further down.
    long nin = st->op->cls->numinputs, nout = st->op->cls->numoutputs;
    for (long i = 1; i < nin; i++)
        if (st->proxies[i])
            object_free(st->proxies[i]);
    for (long i = 0; i < nin; i++)
        rvl_matrix_free(st->inputs[i]);
    for (long i = 0; i < nout; i++)
        rvl_matrix_free(st->outputs[i]);
    free(st->inputs);
    free(st->outputs);
    free(st->outlets);
    free(st->proxies);
    // The matrices are gone by this point, so the operator's fr must not touch them.
    rvl_object_free(st->op);
    // With op null again, a message that still arrives finds no operator and is dropped or
    // answered with an error.
    memset(st, 0, sizeof *st);
}

KIV_EXPORT long rvl_box_calc(void *box)
{
    t_rvl_box *st = rvl_box_state(box);
    if (!st || !st->op)
        return RVL_ERR_INVALID_PTR;
    long nin = st->op->cls->numinputs, nout = st->op->cls->numoutputs;
    // Outputs take the first input's description: the operator writes cells
    // of the size it reads.
    if (st->adapt && nin > 0)
        for (long i = 0; i < nout; i++) {
            t_rvl_matrix_info info;
            rvl_matrix_getinfo(st->inputs[0], &info);
            // If the description is unchanged, the output keeps its cells from the previous
            // calculation; otherwise it starts zeroed.
            long err = rvl_matrix_setinfo(st->outputs[i], &info);
            if (err)
                return err;
        }
    // After an error nothing is sent, so boxes below keep what they had.
    long err = rvl_object_calc(st->op, nin, st->inputs, nout, st->outputs);
    if (err)
        return err;
    rvl_box_outputmatrices(box);
    return 0;
}

KIV_EXPORT void rvl_box_outputmatrices(void *box)
{
    t_rvl_box *st = rvl_box_state(box);
    if (!st || !st->op)
        return;
    // Right to left, so the first outlet sends last: a box fed from several outlets has its other
    // inputs before its first one starts a calculation.
    for (long i = st->op->cls->numoutputs - 1; i >= 0; i--) {
        atom a;
        // Only the name travels. The box keeps its matrix, and a receiver finds it by name and
        // copies it, as box_matrix does.
        atom_setsym(&a, rvl_matrix_getname(st->outputs[i]));
        outlet_anything((outlet *)st->outlets[i], gensym("rvl_matrix"), 1, &a);
    }
}

KIV_EXPORT void rvl_box_reporterror(void *box, long code)
{
    object_error((object *)box, "%s", rvl_error_text(code));
}
