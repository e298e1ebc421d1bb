// The Parameter Objects window's probes (see probes.h): its edit conversions,
// and a hub record the window's box can show without a patcher tree.

#include "tests/probes/probes.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/linklist.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "parameter/paramhub.h"
#include "parameter/paramwindow.h"

#include <cstring>

namespace {

// Pairs a spelled name with its PWC_ kind, so a caller can pick a conversion by string.
struct Conversion {
    const char *name;
    long kind;
};
const Conversion kConversions[] = {
    {"long", PWC_LONG},
    {"float", PWC_FLOAT},
    {"symbol", PWC_SYMBOL},
    {"atoms", PWC_ATOMS},
    {"type", PWC_TYPE},
    {"modmode", PWC_MODMODE},
    {"visibility", PWC_VISIBILITY},
    {"unitstyle", PWC_UNITSTYLE},
};

kivclass *g_hub_class = nullptr;

void probehub_free(t_param_hub *x)
{
    if (x->a.list)
        linklist_chuck(x->a.list);
}

}  // namespace

// A null or unlisted name falls through to -1. Otherwise the answer is param_window_convert's own,
// so "float" runs it with PWC_FLOAT.
long param_window_convertprobe(const char *conv, long argc, atom *argv, long capacity, atom *out)
{
    for (const Conversion &c : kConversions)
        if (conv && !std::strcmp(conv, c.name))
            return param_window_convert(c.kind, argc, argv, capacity, out);
    return -1;
}

// Makes a hub holding the given params in its a list and, when there is a patcher, a box attached
// to it. Without a box the hub is still returned and *windata is set to null; if allocation fails,
// *windata is not written.
object *param_window_hubprobe(object *owner, long count, object **params, object *patcher,
                              object **windata)
{
    param_hub_windata_initclass();
    // The class is made on the first call and kept in g_hub_class for later ones.
    if (!g_hub_class) {
        g_hub_class = class_new("param_window_probehub", nullptr, as_method(probehub_free),
                                (long)sizeof(t_param_hub), nullptr, 0);
        class_register(gensym("nobox"), g_hub_class);
    }
    auto *x = (t_param_hub *)object_alloc(g_hub_class);
    if (!x)
        return nullptr;
    object_register(gensym("nobox"), symbol_unique(), x);
    x->owner = owner;
    param_hub_initialize_data(&x->a);
    param_hub_initialize_data(&x->b);
    x->a.list = linklist_new();
    for (long i = 0; i < count; i++)
        linklist_append(x->a.list, params[i]);
    x->a.count = count;
    // Points into the hub itself, so it is valid only as long as the hub is.
    x->current = &x->a;
    object *box =
        patcher ? newobject_sprintf(patcher, "@kivclass param_hub_windata @patching_rect 0. 0. "
                                             "600. 300. @fontname Arial @fontsize 12.")
                : nullptr;
    object *viewer = box ? jbox_get_object(box) : nullptr;
    if (viewer)
        param_hub_windata_attach(viewer, x);
    if (windata)
        *windata = viewer;
    return &x->ob;
}

// Any nonzero value is stored as 1; a null p is ignored. The cast is unchecked, so p must be a
// t_param_object.
void param_window_readonlyprobe(object *p, long readonly)
{
    if (p)
        ((t_param_object *)p)->readonly = readonly ? 1 : 0;
}

object *param_window_windowprobe(object *hub)
{
    // The cast back from object relies on ob being at the start of t_param_hub.
    return hub ? ((t_param_hub *)hub)->window : nullptr;
}
