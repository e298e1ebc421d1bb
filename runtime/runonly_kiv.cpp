// What the "kiv" receiver does in the run-only program beside the kernel's
// messages: documents the program cannot open as patchers are opened by
// type, a project document as the project and a zipped project unpacked and
// opened; every other kind goes on to the patches, as in the main program.
// It also carries "resolvealias", the run-only program's switch for
// resolving links in file references. Main thread.

#include "runtime/runonly_kiv.h"
#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "kiv/types.h"
#include "runtime/pathcache_kiv.h"

namespace {

long (*g_patches_load)(const char *name, short path, t_fourcc type) = nullptr;

long open_by_type(const char *name, short path, t_fourcc type)
{
    if (type == FOUR_CHAR_CODE('m', 'P', 'r', 'j'))
        return project_load(name, path) ? 1 : 0;
    if (type == FOUR_CHAR_CODE('m', 'Z', 'i', 'p'))
        return project_unpack(name, path) ? 1 : 0;
    return g_patches_load ? g_patches_load(name, path, type) : 0;
}

// One process-wide flag: there is one "kiv" object.
char g_resolvealias = 0;

long resolvealias_get(object *, void *, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*atoms, g_resolvealias);
    *count = 1;
    return 0;
}

long resolvealias_set(object *, void *, long count, atom *atoms)
{
    if (count > 0 && atoms)
        g_resolvealias = atom_getlong(atoms) != 0 ? 1 : 0;
    return 0;
}

void add_resolvealias()
{
    object *kiv = _sym_kiv->thing;
    kivclass *c = kiv ? object_class(kiv) : nullptr;
    if (!c || class_attr_get(c, gensym("resolvealias")))
        return;
    object *a = (object *)attribute_new("resolvealias", _sym_char, 0, as_method(resolvealias_get),
                                        as_method(resolvealias_set));
    if (class_addattr(c, a) != 0) {
        object_free(a);
        return;
    }
    class_attr_addattr_parse(c, gensym("resolvealias"), "invisible", _sym_long, 0, "1");
}

}  // namespace

KIV_EXPORT long runonly_resolvealias(void) { return g_resolvealias; }

KIV_EXPORT void runonly_kiv_init(void)
{
    add_resolvealias();
    if (g_layer_hooks.opened_load != open_by_type) {
        g_patches_load = g_layer_hooks.opened_load;
        g_layer_hooks.opened_load = open_by_type;
    }
    pathcache_kiv_init();
}
