// The run-only program's record of one object of the object explorer's icon
// palette ("iconpalette_objectinfo", nobox): the name it was made with,
// answered by "getname". Main thread.

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"

namespace {

struct t_objectinfo {
    object ob;
    symbol *name;
};

kivclass *g_class;

symbol *objectinfo_getname(t_objectinfo *x) { return x->name; }

}  // namespace

KIV_EXPORT object *iconpalette_objectinfo_new(symbol *name)
{
    if (!g_class) {
        kivclass *c =
            class_new("iconpalette_objectinfo", nullptr, nullptr, sizeof(t_objectinfo), nullptr, 0);
        class_addmethod(c, as_method(objectinfo_getname), "getname", ATOM_CANT, 0);
        class_register(_sym_nobox, c);
        g_class = c;
    }
    auto *x = (t_objectinfo *)object_alloc(g_class);
    if (x)
        x->name = name ? name : _sym_nothing;
    return x ? &x->ob : nullptr;
}
