// The debug values object. The class is set up by its own constructor, and
// the single instance lives until the program ends; published values are
// per-object attributes that accumulate, one per name. The switch is one
// byte read plainly. Publications are serialised: adding an attribute
// replaces one of the same name, so two publishers of a new name on two
// threads would free each other's attribute, and setting a value marks the
// attribute touched outside its own lock. The lock is recursive so that a
// client may publish from its "attr_modified" notification.

#include "kiv/commonsyms.h"
#include "kiv/kivdebug.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <mutex>

namespace {

struct t_kivdebug {
    object ob;
    char enabledebug;
};

kivclass *g_class = nullptr;
t_kivdebug *g_instance = nullptr;
std::recursive_mutex g_publish_mutex;

// Steps shared by every publication: the class is set up and an instance
// with its switch on exists.
t_kivdebug *publishing_instance()
{
    if (!g_class)
        return nullptr;
    if (!g_instance)
        kivdebug_makeinstance();
    return g_instance && g_instance->enabledebug ? g_instance : nullptr;
}

}  // namespace

KIV_EXPORT long kivdebug_initclass(void)
{
    if (g_class)
        return 0;  // a second class of the name would shadow the first
    kivclass *c =
        class_new("kivdebug", as_method(kivdebug_new), nullptr, sizeof(t_kivdebug), nullptr, 0);
    if (!c)
        return 0;
    class_addattr(c, (object *)attr_offset_new("enabledebug", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_kivdebug, enabledebug)));
    class_register(_sym_nobox, c);
    g_class = c;
    return 0;
}

KIV_EXPORT void *kivdebug_new(void)
{
    if (!g_class)
        kivdebug_initclass();
    if (!g_class)
        return nullptr;
    t_kivdebug *x = (t_kivdebug *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->enabledebug = 0;
    object_register(_sym_nobox, symbol_unique(), x);
    _sym_kivdebug->thing = (object *)x;
    g_instance = x;
    return x;
}

KIV_EXPORT void kivdebug_makeinstance(void)
{
    if (!g_instance)
        object_new_imp(_sym_nobox, _sym_kivdebug, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr);
}

KIV_EXPORT long kivdebug_setatoms(symbol *name, long count, atom *atoms)
{
    t_kivdebug *x = publishing_instance();
    if (!x || !name)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(g_publish_mutex);
    if (!object_attr_get(x, name)) {
        long err = object_addattr_atoms(x, name->name, _sym_atom, 0, 0, nullptr);
        if (err)
            return err;
    }
    return object_attr_setvalueof(x, name, count, atoms);
}

KIV_EXPORT long kivdebug_setparse(symbol *name, const char *text)
{
    if (!publishing_instance())
        return 0;
    long count = 0;
    atom *atoms = nullptr;
    atom_setparse(&count, &atoms, text ? text : "");
    long result = kivdebug_setatoms(name, count, atoms);
    sysmem_freeptr(atoms);
    return result;
}

KIV_EXPORT long kivdebug_setformat(symbol *name, const char *format, ...)
{
    if (!publishing_instance())
        return 0;
    long count = 0;
    atom *atoms = nullptr;
    va_list args;
    va_start(args, format);
    atom_setformat_va(&count, &atoms, format ? format : "", args);
    va_end(args);
    long result = kivdebug_setatoms(name, count, atoms);
    sysmem_freeptr(atoms);
    return result;
}

KIV_EXPORT long kivdebug_isenabled(void) { return g_instance && g_instance->enabledebug ? 1 : 0; }

KIV_EXPORT long kiv_debug_is_debugger_attached(void) { return 0; }
