// The "pvar" box. It finds its target by asking its patcher for the box
// registered under its name ("getnamedbox") every time a message arrives, so
// messages always reach the box that holds the name at that moment. Its own
// outlets are joined to the target's outlets with outlet_add, so whatever
// the target sends leaves the pvar too.
//
// The pvar attaches itself to the object it is joined to and forgets the
// joins when that object is freed, so it never touches a target that no
// longer exists, whatever order the patcher reports names in. Main thread.

#include "kiv/pvar.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>

namespace {

struct t_pvar {
    object ob;
    symbol *name;          // the scripting name to talk to; the empty symbol for none
    outlet **connections;  // the target's outlet joined to each own outlet, or null
    object *target;        // the object the outlets are joined to, or null
    int64_t outlet_count;  // never negative
    outlet **outlets;      // own outlets, index 0 leftmost
    long pending;          // the named box was missing at creation: try at "loadbang"
    object *patcher;       // the patcher being built when the pvar was made
};

kivclass *g_pvar_class = nullptr;

// The pvar messages the common-symbol table does not hold, made once.
struct pvar_symbols {
    symbol *addpvar, *deletepvar, *willfree;
};

const pvar_symbols &S()
{
    static const pvar_symbols s = {gensym("addpvar"), gensym("deletepvar"), gensym("willfree")};
    return s;
}

t_pvar *as_pvar(object *x)
{
    return x && g_pvar_class && object_class(x) == g_pvar_class ? (t_pvar *)x : nullptr;
}

// The object of the box registered under the pvar's name in its patcher. The
// least patcher's boxes are their objects. A pvar whose own box carries the
// name finds nothing: forwarding to itself would never end.
object *pvar_lookup(t_pvar *x)
{
    if (!x->name || x->name == _sym_nothing || !x->patcher)
        return nullptr;
    object *found = (object *)object_method(x->patcher, _sym_getnamedbox, x->name);
    return found == (object *)x ? nullptr : found;
}

// Pvars naming each other hand a message round without end; past this many
// forwards nested on one thread the message is dropped like one without a
// target.
constexpr int kMaxForwardDepth = 256;
thread_local int t_forward_depth = 0;

void pvar_disconnect(t_pvar *x)
{
    if (kiv_debug)
        post("disconnect %s", x->name->name);
    object *target = x->target;
    x->target = nullptr;
    if (!target)
        return;
    for (int64_t i = 0; i < x->outlet_count; i++) {
        if (x->connections[i])
            outlet_rm(x->connections[i], x->outlets[i]);
        x->connections[i] = nullptr;
    }
    object_detach_byptr(x, target);
}

// The target is gone (or going): forget it without calling it.
void pvar_clearconnect(t_pvar *x)
{
    if (kiv_debug)
        post("clearconnect %s", x->name->name);
    x->target = nullptr;
    for (int64_t i = 0; i < x->outlet_count; i++)
        x->connections[i] = nullptr;
}

void pvar_connect(t_pvar *x, object *target)
{
    if (kiv_debug)
        post("pvar_connect %s", x->name->name);
    if (x->target)
        pvar_disconnect(x);
    x->target = target;
    // Told when the target is freed, so the joins are forgotten in time.
    object_attach_byptr_register(x, target, _sym_nobox);
    for (int64_t i = 0; i < x->outlet_count; i++) {
        outlet *theirs = outlet_nth(target, (long)i);
        if (!theirs)
            break;  // own outlets beyond the target's last stay unconnected
        x->connections[i] = theirs;
        outlet_add(theirs, x->outlets[i]);
    }
    x->pending = 0;
}

void *forward(t_pvar *x, symbol *selector, long argc, atom *argv)
{
    object *target = pvar_lookup(x);
    if (!target || t_forward_depth >= kMaxForwardDepth)
        return nullptr;  // nobody holds the name: dropped without a report
    t_forward_depth++;
    void *result = typedmess(target, selector, (short)argc, argv);
    t_forward_depth--;
    return result;
}

// ---- messages ----

void pvar_int(t_pvar *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    forward(x, _sym_int, 1, &a);
}

void pvar_float(t_pvar *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    forward(x, _sym_float, 1, &a);
}

void pvar_bang(t_pvar *x, symbol *, long, atom *) { forward(x, _sym_bang, 0, nullptr); }
void pvar_list(t_pvar *x, symbol *, long argc, atom *argv) { forward(x, _sym_list, argc, argv); }
void pvar_anything(t_pvar *x, symbol *s, long argc, atom *argv) { forward(x, s, argc, argv); }

void pvar_loadbang(t_pvar *x)
{
    if (!x->pending)
        return;
    if (kiv_debug)
        post("pvar_loadbang %s", x->name->name);
    if (object *target = pvar_lookup(x))
        pvar_connect(x, target);
}

void pvar_setname(t_pvar *x, symbol *name)
{
    if (!name)
        name = _sym_nothing;
    if (name == x->name)
        return;
    if (pvar_lookup(x))
        pvar_disconnect(x);
    x->name = name;
    if (object *target = pvar_lookup(x))
        pvar_connect(x, target);
}

void pvar_assist(t_pvar *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    const char *state = pvar_lookup(x) ? "Connected" : "Disconnected";
    if (kind == 1) {
        snprintf(out, 512, "Messages for Object %s (%s)", x->name->name, state);
    } else {
        bool in_use = index >= 0 && index < x->outlet_count && x->connections[index];
        snprintf(out, 512, "Object %s (%s) output %ld (%s)", x->name->name, state, index + 1,
                 in_use ? "In Use" : "Not In Use");
    }
}

void *pvar_notify(t_pvar *x, symbol *, symbol *message, object *sender, void *)
{
    if (sender && sender == x->target && (message == S().willfree || message == _sym_free))
        pvar_clearconnect(x);
    return nullptr;
}

// ---- life ----

void *pvar_new(symbol *, long argc, atom *argv)
{
    t_pvar *x = (t_pvar *)object_alloc(g_pvar_class);
    if (!x)
        return nullptr;
    x->name = _sym_nothing;
    x->outlet_count = 1;
    x->patcher = _sym_pound_P->thing;
    if (x->patcher)
        object_method(x->patcher, S().addpvar, x);
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG) {
        x->outlet_count = atom_getlong(argv);
    } else if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        x->name = atom_getsym(argv);
        if (argc > 1 && atom_gettype(argv + 1) == ATOM_LONG)
            x->outlet_count = atom_getlong(argv + 1);
    }
    if (x->outlet_count < 0) {
        error("pvar: bad outlet count argument");
        x->outlet_count = 0;
    }
    if (x->outlet_count > 0) {
        x->connections =
            (outlet **)sysmem_newptrclear((t_ptr_size)(x->outlet_count * sizeof(outlet *)));
        x->outlets =
            (outlet **)sysmem_newptrclear((t_ptr_size)(x->outlet_count * sizeof(outlet *)));
        if (!x->connections || !x->outlets) {
            sysmem_freeptr(x->connections);
            sysmem_freeptr(x->outlets);
            x->connections = x->outlets = nullptr;
            x->outlet_count = 0;
        }
        for (int64_t i = x->outlet_count - 1; i >= 0; i--)
            x->outlets[i] = (outlet *)outlet_new(x, nullptr);
    }
    if (x->name != _sym_nothing) {
        if (object *target = pvar_lookup(x))
            pvar_connect(x, target);
        else
            x->pending = 1;
    }
    return x;
}

void pvar_free(t_pvar *x)
{
    // The stored target is alive whenever it is set (its freeing clears it),
    // and the pvar is attached to it even without outlets.
    if (x->target)
        pvar_disconnect(x);
    sysmem_freeptr(x->connections);
    sysmem_freeptr(x->outlets);
    if (x->patcher)
        object_method(x->patcher, S().deletepvar, x);
}

}  // namespace

KIV_EXPORT void pvar_initclass(void)
{
    if (g_pvar_class)
        return;
    kivclass *c = class_new("pvar", as_method(pvar_new), as_method(pvar_free), sizeof(t_pvar),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(pvar_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(pvar_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(pvar_bang), "bang", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pvar_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pvar_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pvar_anything), "preset", ATOM_GIMME, 0);
    class_addmethod(c, as_method(pvar_loadbang), "loadbang", 0);
    class_addmethod(c, as_method(pvar_setname), "setname", ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(pvar_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(pvar_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_pvar_class = c;
}

KIV_EXPORT void pvar_connectsym(object *pvar, symbol *name)
{
    t_pvar *x = as_pvar(pvar);
    if (!x || !name || name != x->name)
        return;
    if (object *target = pvar_lookup(x))
        pvar_connect(x, target);
}

KIV_EXPORT void pvar_disconnectsym(object *pvar, symbol *name)
{
    t_pvar *x = as_pvar(pvar);
    if (x && name && name == x->name)
        pvar_disconnect(x);
}

KIV_EXPORT void pvar_clearconnectsym(object *pvar, symbol *name)
{
    t_pvar *x = as_pvar(pvar);
    if (!x || !name || name != x->name)
        return;
    // A freed target has already cleared itself out of the pvar; a target
    // still stored is alive, and its joins are taken down properly.
    if (x->target)
        pvar_disconnect(x);
    else
        pvar_clearconnect(x);
}
