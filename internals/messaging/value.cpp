// The value box (with "v"): every value box of one name shares one stored
// message, kept by the name's through object under its value lock; a bang
// outputs a copy. Boxes on the main thread.

#include "internals/messaging/through.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "kiv/binbuf.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/inlet.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"
#include "kiv/through.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

// Gives boxes a stored message that they share by name. The first creation argument picks the
// through object, and each box keeps only a pointer to it and its outlet, so the message itself
// never sits in the box. The input methods turn what arrives into atoms and pass them down through
// value_store, and a bang fetches the atoms again and chooses the output message from their number
// and types. Storing sends nothing out.
struct t_value {
    object ob;
    t_through *through;
    outlet *out;
};

kivclass *g_value_class;

// A null head means the message is plain data, as for int, float and list; otherwise head is its
// selector.
void value_store(t_value *x, symbol *head, long argc, atom *argv)
{
    through_setvalue(x->through, head, argc, argv);
}
void value_int(t_value *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    value_store(x, nullptr, 1, &a);
}
void value_float(t_value *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    value_store(x, nullptr, 1, &a);
}
void value_symbol(t_value *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    value_store(x, _sym_symbol, 1, &a);
}
void value_list(t_value *x, symbol *, long argc, atom *argv)
{
    value_store(x, nullptr, argc, argv);
}
void value_anything(t_value *x, symbol *s, long argc, atom *argv) { value_store(x, s, argc, argv); }
void value_bang(t_value *x)
{
    // Output runs from this local vector, so a box downstream that stores a new value meanwhile
    // doesn't change what is being sent. An empty vector means there is nothing to send.
    std::vector<atom> v = through_getvalue(x->through);
    if (v.empty())
        return;
    if (v.size() == 1) {
        const atom *a = v.data();
        if (atom_gettype(a) == ATOM_LONG)
            outlet_int(x->out, atom_getlong(a));
        else if (atom_gettype(a) == ATOM_FLOAT)
            outlet_float(x->out, atom_getfloat(a));
        else if (atom_gettype(a) == ATOM_SYM)
            outlet_anything(x->out, atom_getsym(a), 0, nullptr);
        return;
    }
    // A leading symbol becomes the selector and is left out of the arguments: the three atoms foo
    // 1 2 go out as foo with two arguments, while 1 2 3 goes out as a list of three.
    if (atom_gettype(v.data()) == ATOM_SYM)
        outlet_anything(x->out, atom_getsym(v.data()), (long)v.size() - 1, v.data() + 1);
    else
        outlet_list(x->out, nullptr, (long)v.size(), v.data());
}
void value_dblclick(t_value *) {}
void value_assist(t_value *x, void *, long kind, long, char *out)
{
    if (!out)
        return;
    if (kind == 1)
        snprintf(out, 512, "int or float Sets Value, bang Causes Output");
    else
        snprintf(out, 512, "Value Shared by All value %s Objects", through_name(x->through)->name);
}
void *value_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object *box = ctl::box_being_made();
        if (box)
            object_error(box, "value: new: missing or bad arguments");
        else
            error("value: new: missing or bad arguments");
        return nullptr;
    }
    t_value *x = (t_value *)object_alloc(g_value_class);
    if (!x)
        return nullptr;
    // The box is unusable without its through object, so a failure here frees it and creation
    // returns null.
    x->through = through_new(atom_getsym(argv));
    if (!x->through) {
        object_free(x);
        return nullptr;
    }
    x->out = (outlet *)outlet_new(x, nullptr);
    // Arguments after the name replace the value for every box of that name. With the name alone,
    // the value already shared is left as it is.
    if (argc > 1)
        value_list(x, nullptr, argc - 1, argv + 1);
    return x;
}
void value_free(t_value *x)
{
    // The test covers a box whose through_new failed, which has nothing to detach.
    if (x->through)
        through_detach(x->through);
}

}  // namespace

void value_initclass(void)
{
    kivclass *c = class_new("value", as_method(value_new), as_method(value_free), sizeof(t_value),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(value_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(value_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(value_symbol), "symbol", ATOM_SYM, 0);
    class_addmethod(c, as_method(value_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(value_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(value_bang), "bang", 0);
    class_addmethod(c, as_method(value_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(value_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    class_alias(c, gensym("v"));
    g_value_class = c;
}
