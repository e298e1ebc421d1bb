// The preferences whose accessors act otherwise in Kiv Runtime: the default
// font size and system font are kept as they are given, the default grid
// size is the one new patchers take, the fix-width ratio is the process's,
// the refresh rate is the rate windows are redrawn at, and the two default
// project folders are the projects' own. They are defined
// before the preferences file is read, so its values go through them. Main
// thread.

#include "core/internal/callcast.h"
#include "core/internal/prefs.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_sort.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/project.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

namespace {

using prefs_parts::ret_atom;
using prefs_parts::ret_float;

double g_fontsize = 12.0;
symbol *g_systemfont = nullptr;
double g_fixwidthratio = 1.0;

bool number(const atom *a) { return a->type == ATOM_LONG || a->type == ATOM_FLOAT; }

long fontsize_get(void *, void *, long *count, atom **atoms)
{
    return ret_float(count, atoms, g_fontsize);
}

long fontsize_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms || !number(atoms))
        return KIV_ERR_GENERIC;
    g_fontsize = (float)atom_getfloat(atoms);
    return 0;
}

long systemfont_get(void *, void *, long *count, atom **atoms)
{
    atom a;
    atom_setsym(&a, g_systemfont ? g_systemfont : preferences_defaultsystemfontname());
    return ret_atom(count, atoms, a);
}

long systemfont_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms || atoms->type != ATOM_SYM || !atom_getsym(atoms))
        return KIV_ERR_GENERIC;
    g_systemfont = atom_getsym(atoms);
    return 0;
}

long gridsize_get(void *, void *, long *count, atom **atoms)
{
    double x = 0, y = 0;
    jpatcher_getdefaultgridsize(&x, &y);
    // The caller's array when it holds two, else a new one the caller frees.
    atom *out = *count >= 2 && *atoms ? *atoms : (atom *)sysmem_newptr(2 * sizeof(atom));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    *atoms = out;
    atom_setfloat(out, x);
    atom_setfloat(out + 1, y);
    *count = 2;
    return 0;
}

// Two numbers, horizontal and vertical; anything else changes nothing.
long gridsize_set(void *, void *, long count, atom *atoms)
{
    if (count < 2 || !atoms || !number(atoms) || !number(atoms + 1))
        return KIV_ERR_GENERIC;
    jpatcher_setdefaultgridsize(atom_getfloat(atoms), atom_getfloat(atoms + 1));
    return 0;
}

long fixwidth_get(void *, void *, long *count, atom **atoms)
{
    return ret_float(count, atoms, g_fixwidthratio);
}

long fixwidth_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms || !number(atoms))
        return KIV_ERR_GENERIC;
    g_fixwidthratio = atom_getfloat(atoms);
    // The "kiv" receiver keeps the ratio the fix-width command uses.
    if (object *kiv = _sym_kiv->thing)
        object_method_typed(kiv, gensym("fixwidthratio"), 1, atoms, nullptr);
    return 0;
}

long refresh_get(void *, void *, long *count, atom **atoms)
{
    return ret_float(count, atoms, (double)jgraphics_getrefreshrate());
}

long refresh_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms || !number(atoms) || atom_getfloat(atoms) < 1.0)
        return KIV_ERR_GENERIC;
    jgraphics_setrefreshrate((long)(atom_getfloat(atoms) + 0.5));
    return 0;
}

// The default folders of projects and device projects are the projects'
// own: the preference only names them.
template <long Devices> long projectsfolder_get(void *, void *, long *count, atom **atoms)
{
    char name[KIV_PATH_MAX] = "";
    if (project_getdefaultpotentialpath(name, Devices) != 0 || !name[0]) {
        *count = 0;
        return 0;
    }
    atom a;
    atom_setsym(&a, gensym(name));
    return ret_atom(count, atoms, a);
}

template <long Devices> long projectsfolder_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms || atoms->type != ATOM_SYM || !atom_getsym(atoms))
        return KIV_ERR_GENERIC;
    project_setdefaultpotentialpath(atom_getsym(atoms)->name, Devices);
    return 0;
}

struct Preference {
    const char *name, *type, *label, *style, *category;
    method get, set;
};

const Preference kPreferences[] = {
    {"default_fontsize", "float32", "Default Font Size", nullptr, "Font", as_method(fontsize_get),
     as_method(fontsize_set)},
    {"system_fontname", "symbol", "System Font", "font", "Font", as_method(systemfont_get),
     as_method(systemfont_set)},
    {"gridsizedefault", "float64", "Grid Size (default for new patchers)", nullptr, "Patching",
     as_method(gridsize_get), as_method(gridsize_set)},
    {"fixwidthratio", "float64", "Fix Width Ratio", nullptr, "Patching", as_method(fixwidth_get),
     as_method(fixwidth_set)},
    {"refreshrate", "float64", "Refresh Rate (ms)", nullptr, "Scheduler", as_method(refresh_get),
     as_method(refresh_set)},
    {"defaultprojectsfolder", "symbol", "Default Folder for Projects", "filefolder", "Interface",
     as_method(projectsfolder_get<0>), as_method(projectsfolder_set<0>)},
    {"defaultk4tdevicesfolder", "symbol", "Default Folder for Kiv for Tarsk Device Projects",
     "filefolder", "Interface", as_method(projectsfolder_get<1>), as_method(projectsfolder_set<1>)},
};

}  // namespace

KIV_EXPORT void runonly_prefs_define(void)
{
    for (const Preference &p : kPreferences)
        preferences_define(p.name, p.type, p.label, p.style, p.category, 0, p.get, p.set, 0);
}
