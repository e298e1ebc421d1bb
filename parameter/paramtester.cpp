// The "param_tester" box class (see paramhub.h): a parameter-capable object
// that keeps whatever value it is given and hands a few messages on to its
// tree's hub, for looking inside the parameter system. It makes itself
// parameter-capable explicitly, as a class with its own wrappers would.

#include "parameter/paramhub.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/parameter.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>

namespace {

// Keeps one list of atoms for the parameter system and passes requests on to the hub of the
// surrounding patcher tree. param_tester_init registers the class, tester_new starts an instance
// with no value and makes it a parameter, and tester_free undoes both steps. Value calls touch
// just the instance's own array, while blobtest, dblclick, print and gather first go through
// tester_hub and do nothing when it returns null.
struct t_param_tester {
    // Must stay the first member: object_alloc's result is cast to this struct, and the struct
    // pointer is passed back as an object.
    object ob;
    // Length of value_atoms; setvalueof changes the two together, and zero goes with a null array.
    int64_t value_count;
    atom *value_atoms;  // owned
};

// The existing hub of the tree the object stands in; an obtrusive error when
// it stands in a patcher that has none.
t_param_hub *tester_hub(t_param_tester *x)
{
    object *patcher = nullptr;
    object_obex_lookup(x, _sym_pound_P, &patcher);
    // Outside any patcher the result is null with no error posted.
    if (!patcher)
        return nullptr;
    t_param_hub *hub = parameter_get_hub_for_patcher(jpatcher_get_hubholder(patcher), 0);
    if (!hub)
        object_error_obtrusive(&x->ob, "parameter: missing parameter hub.");
    return hub;
}

// The values come to the object through "valueof" in parameter mode; the
// methods themselves keep nothing.
void tester_int(t_param_tester *, int64_t) {}
void tester_float(t_param_tester *, double) {}
void tester_list(t_param_tester *, symbol *, long, atom *) {}
void tester_anything(t_param_tester *, symbol *, long, atom *) {}

long tester_getvalueof(t_param_tester *x, long *argc, atom **argv)
{
    // With no value yet, success is returned and the caller's argc and argv stay as they were.
    if (!argc || !argv || x->value_count < 1)
        return 0;
    char alloc = 0;
    if (atom_alloc_array((long)x->value_count, argc, argv, &alloc))
        return -1;
    // The caller receives copies, so a later setvalueof can free value_atoms without touching
    // them.
    std::copy(x->value_atoms, x->value_atoms + x->value_count, *argv);
    *argc = (long)x->value_count;
    return 0;
}

long tester_setvalueof(t_param_tester *x, long argc, atom *argv)
{
    // An empty list does not clear the value; the previous one stays.
    if (argc < 1 || !argv)
        return 0;
    auto *copy = (atom *)sysmem_newptr(sizeof(atom) * (size_t)argc);
    if (!copy)
        return -1;
    // The copy is finished before the old array is freed, so argv may even point into that array,
    // and a failed allocation leaves the old value whole.
    std::copy(argv, argv + argc, copy);
    if (x->value_atoms)
        sysmem_freeptr(x->value_atoms);
    x->value_atoms = copy;
    x->value_count = argc;
    return 0;
}

void tester_blobtest(t_param_tester *x)
{
    if (t_param_hub *hub = tester_hub(x))
        object_method(hub, S("blobtest"));
}

void tester_dblclick(t_param_tester *x)
{
    if (t_param_hub *hub = tester_hub(x))
        object_method(hub, S("show_window"));
}

void post_entry(long position, t_param_object *p)
{
    // Both 2 and 3 print as "bogus", 1 as "inactive", and other values add no word.
    const char *word = p->bogus == 2 || p->bogus == 3 ? "bogus" : p->bogus == 1 ? "inactive" : "";
    post("%ld: %s (%ld) %s", position, p->longname->name, p->order, word);
}

void tester_print(t_param_tester *x)
{
    t_param_hub *hub = tester_hub(x);
    t_param_hub_data *d = hub ? hub->current : nullptr;
    if (!d)
        return;
    if (d->list) {
        post("==================Kiv List");
        long position = 0;
        // Null entries are skipped without using up a position, so the printed numbers can fall
        // behind the list index.
        for (long i = 0, n = linklist_getsize(d->list); i < n; i++)
            if (auto *p = (t_param_object *)linklist_getindex(d->list, i))
                post_entry(position++, p);
    }
    if (d->table) {
        post("==================KiT Table");
        for (long i = 0; i < d->count; i++) {
            t_param_object *p = d->table[i];
            // The magic number is tested before post_entry reads the name and order; here the
            // printed number is the table index itself, gaps included.
            if (p && p->ob.magic == OBJECT_MAGIC)
                post_entry(i, p);
            else
                post("%ld: MISSING or NOGOOD!", i);
        }
    }
}

void tester_gather(t_param_tester *x)
{
    if (t_param_hub *hub = tester_hub(x)) {
        // The zero is cast so that it travels as a pointer-sized argument; gather is sent before
        // swap.
        object_method(hub, S("gather"), (void *)0);
        object_method(hub, _sym_swap);
    }
}

void *tester_new(symbol *, long, atom *)
{
    // Looked up on the first creation and kept, so param_tester_init must have run before any
    // instance is made.
    static kivclass *const c = class_findbyname(_sym_box, S("param_tester"));
    auto *x = (t_param_tester *)object_alloc(c);
    if (!x)
        return nullptr;
    x->value_count = 0;
    x->value_atoms = nullptr;
    // Comes after the value fields are set, so a value call from here on finds a defined empty
    // state.
    object_parameter_init(&x->ob, PARAM_TYPE_FLOAT);
    return x;
}

void tester_free(t_param_tester *x)
{
    // The parameter is released while value_atoms still exists; the array goes last.
    object_parameter_free(&x->ob);
    if (x->value_atoms)
        sysmem_freeptr(x->value_atoms);
}

}  // namespace

void param_tester_init(void)
{
    // A repeated call ends here and leaves the registered class alone.
    if (class_getifloaded(_sym_box, S("param_tester")))
        return;
    kivclass *c = class_new("param_tester", as_method(tester_new), as_method(tester_free),
                            sizeof(t_param_tester), nullptr, ATOM_GIMME, 0);
    class_parameter_addmethod(c, as_method(tester_int), "int", 0, ATOM_LONG, 0);
    class_parameter_addmethod(c, as_method(tester_float), "float", 0, ATOM_FLOAT, 0);
    class_parameter_addmethod(c, as_method(tester_list), "list", 0, ATOM_GIMME, 0);
    class_parameter_addmethod(c, as_method(tester_anything), "anything", 0, ATOM_GIMME, 0);
    // These two take raw pointers and a count instead of typed message arguments, hence ATOM_CANT.
    class_addmethod(c, as_method(tester_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(c, as_method(tester_setvalueof), "setvalueof", ATOM_CANT, 0);
    class_addmethod(c, as_method(tester_blobtest), "blobtest", 0);
    class_addmethod(c, as_method(tester_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(tester_print), "print", 0);
    class_addmethod(c, as_method(tester_gather), "gather", 0);
    class_parameter_init(c);
    class_register(_sym_box, c);
}
