// The patcher's colour settings that the inspector shows and the views read:
// the default cord colours (plain, signal, matrix), the inlet and outlet
// colours when locked and unlocked, and the colour of placeholder boxes,
// which every patcher shares; with them the toolbar identifier and the
// object that saves the patcher. Main thread only.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/defaults.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstddef>

namespace {

// The placeholder colour: one value for every patcher. The object defaults
// may carry their own, taken the first time anyone reads it unless a patcher
// set one before.
t_jrgba g_boguscolor{0.73, 0.62, 0.52, 0.35};
bool g_bogus_settled = false;

long give_color(const t_jrgba &c, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -1;
    atom_setfloat(*argv, c.red);
    atom_setfloat(*argv + 1, c.green);
    atom_setfloat(*argv + 2, c.blue);
    atom_setfloat(*argv + 3, c.alpha);
    *argc = 4;
    return 0;
}

// Missing components are 0, a missing alpha 1; no value at all is refused.
long take_color(t_jrgba *c, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < argc && i < 4; i++)
        v[i] = atom_getfloat(argv + i);
    *c = {v[0], v[1], v[2], v[3]};
    return 0;
}

void cords_changed(jpatcher_record *p)
{
    for (object *line : jpatcher_items(p->lines))
        jpatcher_notifyviews(&p->ob, _sym_linenotify, _sym_linechanged, line);
}

void redraw(jpatcher_record *p) { jpatcher_tellviews(&p->ob, _sym_redraw); }

// Which colour of the extra record an attribute names, and what a change
// tells the views.
struct ColorAttr {
    const char *name;
    t_jrgba jpatcher_extra::*field;
    bool cords;  // true: every cord is told "linechanged"; false: redraw
    const char *label, *defaultname;
};

const ColorAttr kColors[] = {
    {"default_plcolor", &jpatcher_extra::default_plcolor, true, "Default Patchline Color",
     ".8 .8 .8 .9"},
    {"default_sigplcolor", &jpatcher_extra::default_sigplcolor, true,
     "Default Signal Patchline Color", "0.854 1. 0.514 1."},
    {"default_matrixplcolor", &jpatcher_extra::default_matrixplcolor, true,
     "Default Matrix Patchline Color", "0.5 0.9 .5 1."},
    {"locked_iocolor", &jpatcher_extra::locked_iocolor, false, "Locked Inlet Outlet Color",
     ".45 .45 .45 1."},
    {"unlocked_iocolor", &jpatcher_extra::unlocked_iocolor, false, "Unlocked Inlet Outlet Color",
     ".33 .33 .33 1."},
};

const ColorAttr *color_of(void *attr)
{
    symbol *name = attr ? ((t_attr *)attr)->name : nullptr;
    for (const ColorAttr &c : kColors)
        if (name == gensym(c.name))
            return &c;
    return nullptr;
}

long get_color(jpatcher_record *p, void *attr, long *argc, atom **argv)
{
    const ColorAttr *c = color_of(attr);
    jpatcher_extra *e = jpatcher_extra_get(p);
    return c && e ? give_color(e->*(c->field), argc, argv) : -1;
}

long set_color(jpatcher_record *p, void *attr, long argc, atom *argv)
{
    const ColorAttr *c = color_of(attr);
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (!c || !e || take_color(&(e->*(c->field)), argc, argv) != 0)
        return -1;
    if (c->cords)
        cords_changed(p);
    else
        redraw(p);
    return 0;
}

void settle_boguscolor()
{
    if (g_bogus_settled)
        return;
    g_bogus_settled = true;
    symbol *name = gensym("jpatcher_boguscolor");
    object *defaults = defaults_getinstance();
    if (!defaults || !object_attr_get(defaults, name))
        return;
    long count = 0;
    atom *atoms = nullptr;
    if (object_attr_getvalueof(defaults, name, &count, &atoms) == 0 && count > 0)
        take_color(&g_boguscolor, count, atoms);
    sysmem_freeptr(atoms);
}

long get_boguscolor(jpatcher_record *, void *, long *argc, atom **argv)
{
    settle_boguscolor();
    return give_color(g_boguscolor, argc, argv);
}

long set_boguscolor(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (take_color(&g_boguscolor, argc, argv) != 0)
        return -1;
    g_bogus_settled = true;
    redraw(p);
    return 0;
}

long get_toolbarid(jpatcher_record *p, void *, long *argc, atom **argv)
{
    char alloc = 0;
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (!e || atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setsym(*argv, e->toolbarid ? e->toolbarid : _sym_nothing);
    *argc = 1;
    return 0;
}

// Without a registered toolbar, or with one lacking the first flag bit,
// there is no status bar: an undecided status bar (2) is then off.
long set_toolbarid(jpatcher_record *p, void *, long argc, atom *argv)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (!e || argc < 1 || !argv)
        return -1;
    symbol *id = atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    if (id == (e->toolbarid ? e->toolbarid : _sym_nothing))
        return 0;
    e->toolbarid = id;
    long flags = g_jpatcher_hooks.toolbar_flags ? g_jpatcher_hooks.toolbar_flags(id) : -1;
    if (!(flags >= 0 && (flags & 1)) && p->statusbarvisible == 2)
        p->statusbarvisible = 0;
    jpatcher_tellviews(&p->ob, _sym_toolbarid);
    return 0;
}

long get_saver(jpatcher_record *p, void *, long *argc, atom **argv)
{
    char alloc = 0;
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (!e || atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setobj(*argv, e->saver);
    *argc = 1;
    return 0;
}

long set_saver(jpatcher_record *p, void *, long argc, atom *argv)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (!e || argc < 1 || !argv)
        return -1;
    e->saver = atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    return 0;
}

void describe(kivclass *c, const char *name, const char *label, const char *category,
              const char *defaultname)
{
    symbol *attr = gensym(name), *sym = _sym_symbol, *lng = _sym_long;
    class_attr_addattr_parse(c, attr, "label", sym, 0, label);
    class_attr_addattr_parse(c, attr, "category", sym, 0, category);
    class_attr_addattr_parse(c, attr, "invisible", lng, 0, "1");
    if (defaultname) {
        class_attr_addattr_parse(c, attr, "style", sym, 0, "rgba");
        class_attr_addattr_parse(c, attr, "defaultname", _sym_float64, 0, defaultname);
    }
}

void add(kivclass *c, const char *name, const char *type, long size, long flags, method get,
         method set)
{
    t_attr *a = size > 1 ? attr_offset_array_new(name, gensym(type), size, flags, get, set, 0, 0)
                         : attribute_new(name, gensym(type), flags, get, set);
    if (a)
        class_addattr(c, (object *)a);
}

}  // namespace

void jpatcher_addcolorattributes(kivclass *c)
{
    for (const ColorAttr &a : kColors) {
        add(c, a.name, "float64", 4, 0, as_method(get_color), as_method(set_color));
        describe(c, a.name, a.label, "Color", a.defaultname);
    }
    add(c, "boguscolor", "float64", 4, 0, as_method(get_boguscolor), as_method(set_boguscolor));
    describe(c, "boguscolor", "Bogus Object Color", "Color", "0.73 0.62 0.52 0.35");
    add(c, "toolbarid", "symbol", 1, 0, as_method(get_toolbarid), as_method(set_toolbarid));
    describe(c, "toolbarid", "Toolbar ID", "View", nullptr);
    add(c, "saver", "object", 1, ATTR_FLAG_NOUSERGET | ATTR_FLAG_NOUSERSET, as_method(get_saver),
        as_method(set_saver));
}
