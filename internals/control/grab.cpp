// "grab": sends a message to another object and takes what that object
// sends out of its outlets while handling it, out of the grab's own result
// outlets instead. The other object is the one connected to the extra
// rightmost outlet, or else the one bound to the receive name. Runs on the
// thread of the message; the redirection lasts only for the call.

#include "internals/control/grab.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/through.h"

#include <cstdio>

namespace {

struct t_grab {
    object ob;
    long count;      // result outlets
    outlet *target;  // the extra outlet, or null when the box has a name
    symbol *name;
};

kivclass *g_grab_class;

void grab_send(t_grab *x, symbol *s, long argc, atom *argv)
{
    outlet *results = (outlet *)x->ob.outlets;
    if (x->target) {
        outlet_substmess(x->target, results, s, argc, argv);
        return;
    }
    object *bound = x->name ? x->name->thing : nullptr;
    if (!bound)
        return;
    static symbol *const through = gensym("through");
    if (object_classname_compare(bound, through)) {
        t_through *peer = through_findpeer((t_through *)bound, scheduler_fromobject(x));
        outlet *o = outlet_nth(peer ? (object *)peer : bound, 0);
        outlet_fanmess(o, results, s, argc, argv);
        return;
    }
    substmess(bound, x->target, results, s, argc, argv);
}

void grab_bang(t_grab *x) { grab_send(x, _sym_bang, 0, nullptr); }
void grab_int(t_grab *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    grab_send(x, _sym_int, 1, &a);
}
void grab_float(t_grab *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    grab_send(x, _sym_float, 1, &a);
}
void grab_set(t_grab *x, symbol *name) { x->name = name; }

void grab_assist(t_grab *x, void *, long io, long n, char *s)
{
    const char *text = io == 1                      ? "Message to Send to Object"
                       : x->target && n == x->count ? "Connect to Object That Will Receive Message"
                                                    : "Result of Remote Message";
    snprintf(s, 512, "%s", text);
}

void *grab_new(symbol *, long argc, atom *argv)
{
    t_grab *x = (t_grab *)object_alloc(g_grab_class);
    if (!x)
        return nullptr;
    long n = argc > 0 ? (long)ctl::atom_int(argv) : 1;
    x->count = n < 1 ? 1 : n;
    x->name = argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : nullptr;
    // Right to left: the extra outlet first, so the result outlets lead the
    // list that the redirection walks.
    x->target = x->name ? nullptr : (outlet *)outlet_new(x, nullptr);
    for (long k = 0; k < x->count; k++)
        outlet_new(x, nullptr);
    return x;
}

}  // namespace

void grab_initclass(void)
{
    if (g_grab_class)
        return;
    kivclass *c =
        class_new("grab", as_method(grab_new), nullptr, sizeof(t_grab), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(grab_bang), "bang", 0);
    class_addmethod(c, as_method(grab_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(grab_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(grab_send), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(grab_send), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(grab_set), "set", ATOM_SYM, 0);
    class_addmethod(c, as_method(grab_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_grab_class = c;
}
