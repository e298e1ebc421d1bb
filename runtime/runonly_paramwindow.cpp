// The run-only program's Parameter Objects window sets a parameter's order
// ("order_setvalue") on the parameter itself: the change is no undoable edit
// of the owner patcher, as the main program's is. The run-only start-up
// gives the window's box class the message. Main thread.

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"
#include "parameter/paramwindow.h"

namespace {

using setvalue_fn = void (*)(object *, symbol *, void *, long, atom *);
method g_main_order_setvalue;

// The row is the parameter object; an edit without a number sets 0.
void order_setvalue(object *x, symbol *s, void *row, long argc, atom *argv)
{
    if (!kiv_isrunonly()) {
        if (g_main_order_setvalue)
            as_fn<setvalue_fn>(g_main_order_setvalue)(x, s, row, argc, argv);
        return;
    }
    auto *parameter = (object *)row;
    if (!parameter || parameter->magic != OBJECT_MAGIC ||
        object_classname(parameter) != gensym("param_object"))
        return;
    atom order[1];
    if (param_window_convert(PWC_LONG, argc, argv, 1, order) != 1)
        atom_setlong(order, 0);
    object_attr_setvalueof(parameter, gensym("parameter_order"), 1, order);
}

}  // namespace

KIV_EXPORT void runonly_paramwindow_init(void)
{
    param_hub_windata_initclass();
    kivclass *c = class_findbyname(_sym_box, gensym("param_hub_windata"));
    method main = c ? class_method(c, gensym("order_setvalue")) : nullptr;
    if (!main || main == as_method(order_setvalue))
        return;
    g_main_order_setvalue = main;
    class_addmethod(c, as_method(order_setvalue), "order_setvalue", ATOM_CANT, 0);
}
