// Object references. The record is the object header and the referenced
// object; the reference neither owns nor watches what it refers to.

#include "core/objects/objref.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

namespace {

struct object_reference {
    object ob;
    object *target;
};

kivclass *g_objref_class = nullptr;

object *objref_decorator(object_reference *x, symbol *) { return x->target; }

}  // namespace

object *objref_new(object *target)
{
    if (!g_objref_class)
        return nullptr;
    object_reference *x = (object_reference *)object_alloc(g_objref_class);
    if (x)
        x->target = target;
    return (object *)x;
}

void objref_initclass(void)
{
    if (g_objref_class)
        return;
    kivclass *c = class_new("object_reference", as_method(objref_new), nullptr,
                            sizeof(object_reference), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(objref_decorator), "decorator", ATOM_CANT, 0);
    class_addmethod(c, as_method(object_clone_generic), "object_clone", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_objref_class = c;
}
