// Questions any object, box class or external asks about an object's
// parameter: is it one, is it automated, its information by code, the host it
// runs in, and whether a value is being set by the parameter itself. They take
// the owner and reach its parameter object through the owner's extension
// entry "_parameter". Main thread, except the setting-state questions, which
// read the calling thread's event contexts.

#include "parameter/paramobject.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/attrquery.h"
#include "kiv/commonsyms.h"
#include "kiv/eventcontext.h"
#include "kiv/sysmem.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/symbol.h"

#include <cstring>

namespace {

// Code to attribute of the parameter object; null for no attribute.
const char *const kInfoAttrs[PARAM_INFO_COUNT] = {
    "parameter_mval",
    "parameter_type",
    "parameter_type_enable",
    "parameter_order",
    "parameter_longname",
    "parameter_shortname",
    "parameter_mmin",
    "parameter_mmax",
    "parameter_enum",
    "parameter_modmode",
    "parameter_modmin",
    "parameter_modmax",
    "parameter_initial_enable",
    "parameter_initial",
    "parameter_initial_editable",
    "parameter_unitstyle",
    "parameter_exponent",
    "parameter_steps",
    "parameter_speedlim",
    nullptr,
    "parameter_units",
    "parameter_info",
    "parameter_focus",
    "parameter_invisible",
    "parameter_automation_value",
    "parameter_automation_state",
    "parameter_modulation_value",
    "parameter_dirty",
    "parameter_assignment_text_midi",
    "parameter_assignment_text_key",
    "parameter_assignment_text_macro",
    "parameter_learning_mode",
    "parameter_fileref_path",
    "parameter_fileref_displaypath",
    "parameter_fileref_displayname",
    nullptr,  // the device state, asked of the hub
    "parameter_defer",
    "parameter_mapping_index",
};

symbol *info_attr(long code)
{
    if (code < 0 || code >= PARAM_INFO_COUNT || !kInfoAttrs[code])
        return nullptr;
    return S(kInfoAttrs[code]);
}

bool plugdevice_is(object *x, const char *const *classes, int n)
{
    object *device = nullptr;
    object_parameter_getplugdevice(x, &device);
    if (!device)
        return false;
    symbol *name = object_classname(device);
    for (int i = 0; i < n; i++)
        if (name == S(classes[i]))
            return true;
    return false;
}

}  // namespace

long parameter_info_code(symbol *attr)
{
    for (long code = 0; attr && code < PARAM_INFO_COUNT; code++)
        if (kInfoAttrs[code] && !std::strcmp(kInfoAttrs[code], attr->name))
            return code;
    return -1;
}

t_param_object *param_object_of(object *x)
{
    if (!x || !object_attr_getlong(x, _sym_parameter_enable))
        return nullptr;
    object *p = nullptr;
    if (object_obex_lookup(x, S("_parameter"), &p) != 0)
        return nullptr;
    return (t_param_object *)p;
}

long object_parameter_is_parameter(object *x) { return param_object_of(x) != nullptr; }

long object_parameter_is_automated(object *x)
{
    t_param_object *p = param_object_of(x);
    return p && p->type <= PARAM_TYPE_ENUM && p->index >= 0 &&
           p->invisible == PARAM_VISIBLE_AUTOMATED;
}

long object_parameter_get_order(object *x)
{
    t_param_object *p = param_object_of(x);
    return p ? p->order : 0;
}

long object_parameter_is_initialized(object *x)
{
    t_param_object *p = param_object_of(x);
    return p && p->initialized;
}

long object_parameter_getinfo(object *x, long code, long *ac, atom **av)
{
    if (code == PARAM_INFO_DEVICESTATE)
        return -1;  // no hub answers the device state yet
    if (!ac || !av)
        return -1;
    t_param_object *p = param_object_of(x);
    symbol *attr = info_attr(code);
    if (!p || !attr || !object_attr_get(p, attr))
        return -1;
    return object_attr_getvalueof(p, attr, ac, av);
}

long object_parameter_setinfo(object *x, long code, long ac, atom *av)
{
    if (code == PARAM_INFO_DEVICESTATE || !x || !av || ac <= 0)
        return -1;
    t_param_object *p = param_object_of(x);
    symbol *attr = info_attr(code);
    if (!p || !attr || !object_attr_get(p, attr))
        return -1;
    if (object_attr_attr_getlong(p, attr, _sym_readonly))
        return 0;
    return object_attr_setvalueof(p, attr, ac, av);
}

long object_parameter_value_getvalueof(object *x, long *ac, atom **av)
{
    if (!x || !ac || !av)
        return -1;
    return object_attr_getvalueof(x, S("valueof"), ac, av);
}

long object_parameter_current_to_initial(object *x)
{
    if (!x)
        return 0;
    if (!param_object_of(x))
        return -1;
    long n = 0;
    atom *v = nullptr;
    object_attr_getvalueof(x, S("valueof"), &n, &v);
    if (n > 0 && v)
        object_attr_attr_setvalueof(x, S("valueof"), S("parameter_initial"), n, v);
    if (v)
        sysmem_freeptr(v);
    return 0;
}

long object_parameter_dictionary_process(object *x, t_dictionary *d)
{
    if (x && d)
        attr_dictionary_process(x, d);
    return 0;
}

void object_parameter_getplugdevice(object *x, object **device)
{
    if (!x || !device)
        return;
    if (object_classname(x) == S("param_object") && ((t_param_object *)x)->owner)
        x = ((t_param_object *)x)->owner;
    object *patcher = nullptr;
    object_obex_lookup(x, _sym_pound_P, &patcher);
    *device = nullptr;
    if (patcher)
        object_method(patcher, S("getplugdevice"), device);
}

long object_parameter_is_in_kivtilde(object *x)
{
    static const char *const kinds[] = {"kivtilde_plugdevice"};
    return plugdevice_is(x, kinds, 1);
}

long object_parameter_is_in_Tarsk(object *x)
{
    static const char *const kinds[] = {"kitf_device", "tarskowner"};
    return plugdevice_is(x, kinds, 2);
}

long object_parameter_is_in_endrestorepreset(object *device)
{
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == PARAM_EVENTCONTEXT_KIND && c->variant == PARAM_SETTING_PRESET &&
            c->object == device)
            return 1;
    return 0;
}

long param_get_setting_state(t_param_object *p)
{
    t_eventcontext *c = eventcontext_get();
    if (!c || c->object != &p->ob || c->kind != PARAM_EVENTCONTEXT_KIND)
        return 0;
    if (c->variant >= PARAM_SETTING_OWNER && c->variant <= PARAM_SETTING_TELLING)
        return c->variant - PARAM_SETTING_OWNER + 1;
    return 0;
}
