// The patcher's further attributes: the settings the document form reads
// that have no attribute of their own elsewhere, the global patcher name
// (entered in the global patcher-name table), and the read-only views of
// the patcher's state ("count", "firstobject", "parentpatcher" ...). One
// table, registered on the patcher class after the document settings.
// Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher.h"
#include "core/objects/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstddef>

namespace {

long give_one(long *argc, atom **argv, void (*set)(atom *, const jpatcher_record *),
              const jpatcher_record *p)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    set(*argv, p);
    *argc = 1;
    return 0;
}

#define VIEW(fn_name, body)                                                                        \
    long fn_name(jpatcher_record *p, void *, long *argc, atom **argv)                              \
    {                                                                                              \
        return give_one(                                                                           \
            argc, argv, [](atom *a, const jpatcher_record *x) { body; }, p);                       \
    }

long background_count(const jpatcher_record *x)
{
    long n = 0;
    for (object *box : jpatcher_items(x->boxes))
        if (jbox_get_background(box))
            n++;
    return n;
}

object *nth_item(t_linklist *list, bool last)
{
    long n = list ? linklist_getsize(list) : 0;
    return n ? (object *)linklist_getindex(list, last ? n - 1 : 0) : nullptr;
}

VIEW(get_count, atom_setlong(a, linklist_getsize(x->boxes)))
VIEW(get_bgcount, atom_setlong(a, background_count(x)))
VIEW(get_fgcount, atom_setlong(a, linklist_getsize(x->boxes) - background_count(x)))
VIEW(get_numviews, atom_setlong(a, x->views ? linklist_getsize(x->views) : 0))
VIEW(get_firstobject, atom_setobj(a, nth_item(x->boxes, false)))
VIEW(get_lastobject, atom_setobj(a, nth_item(x->boxes, true)))
VIEW(get_firstline, atom_setobj(a, nth_item(x->lines, false)))
VIEW(get_firstview, atom_setobj(a, nth_item(x->views, false)))
VIEW(get_parentpatcher, atom_setobj(a, x->parent))
VIEW(get_toppatcher, atom_setobj(a, jpatcher_get_toppatcher((object *)&x->ob)))
VIEW(get_kivclass, atom_setsym(a, object_classname((object *)&x->ob)))
VIEW(get_vol, atom_setlong(a, x->path))
VIEW(get_fulltitle,
     atom_setsym(a, x->title && x->title != jpatcher_syms().emptysym ? x->title : x->name))

long get_parentclass(jpatcher_record *p, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    if (p->parent)
        atom_setsym(*argv, object_classname(p->parent));
    else
        atom_setlong(*argv, 0);
    *argc = 1;
    return 0;
}

long set_globalpatchername(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return -1;
    jpatcher_setglobalname(p, atom_getsym(argv));
    return 0;
}

long set_readonly(jpatcher_record *, void *, long, atom *) { return -1; }

#define AT(f) (long)offsetof(jpatcher_record, f)

struct Row {
    const char *name;
    const char *type;
    long flags;
    long offset;  // -1: computed
    method get;
    method set;
};

const Row kRows[] = {
    {"gridonopen", "char", 0, AT(gridonopen), nullptr, nullptr},
    {"gridsnaponopen", "char", 0, AT(gridsnaponopen), nullptr, nullptr},
    {"objectsnaponopen", "long", 0, AT(objectsnaponopen), nullptr, nullptr},
    {"lefttoolbarpinned", "long", 0, AT(toolbarpins[0]), nullptr, nullptr},
    {"toptoolbarpinned", "long", 0, AT(toolbarpins[1]), nullptr, nullptr},
    {"righttoolbarpinned", "long", 0, AT(toolbarpins[2]), nullptr, nullptr},
    {"bottomtoolbarpinned", "long", 0, AT(toolbarpins[3]), nullptr, nullptr},
    {"toolbars_unpinned_last_save", "long", 0, AT(toolbars_unpinned_last_save), nullptr, nullptr},
    {"showrootpatcherontab", "long", 0, AT(showrootpatcherontab), nullptr, nullptr},
    {"workspacedisabled", "long", 0, AT(workspacedisabled), nullptr, nullptr},
    {"isolateaudio", "long", 0, AT(isolateaudio), nullptr, nullptr},
    {"globalpatchername", "symbol", 0, AT(globalpatchername), nullptr,
     as_method(set_globalpatchername)},
    {"fileversion", "long", 0, AT(fileversion), nullptr, nullptr},
    {"cansave", "char", 0x202, AT(cansave), nullptr, as_method(set_readonly)},
    {"box", "object", 0x202, AT(vnewobj), nullptr, as_method(set_readonly)},
    {"count", "long", 0x202, -1, as_method(get_count), nullptr},
    {"fgcount", "long", 0x202, -1, as_method(get_fgcount), nullptr},
    {"bgcount", "long", 0x202, -1, as_method(get_bgcount), nullptr},
    {"numviews", "long", 0x202, -1, as_method(get_numviews), nullptr},
    {"firstobject", "object", 0x202, -1, as_method(get_firstobject), nullptr},
    {"lastobject", "object", 0x202, -1, as_method(get_lastobject), nullptr},
    {"firstline", "object", 0x202, -1, as_method(get_firstline), nullptr},
    {"firstview", "object", 0x202, -1, as_method(get_firstview), nullptr},
    {"parentpatcher", "object", 0x202, -1, as_method(get_parentpatcher), nullptr},
    {"toppatcher", "object", 0x202, -1, as_method(get_toppatcher), nullptr},
    {"kivclass", "symbol", 0x202, -1, as_method(get_kivclass), nullptr},
    {"parentclass", "symbol", 0x202, -1, as_method(get_parentclass), nullptr},
    {"fulltitle", "symbol", 0x202, -1, as_method(get_fulltitle), nullptr},
    {"vol", "long", 0x202, -1, as_method(get_vol), nullptr},
};

#undef AT

}  // namespace

void jpatcher_addstateattributes(kivclass *c)
{
    for (const Row &r : kRows) {
        // Computed views refuse setting: they have no storage.
        method set = r.set ? r.set : (r.offset < 0 ? as_method(set_readonly) : nullptr);
        object *attr = (object *)attr_offset_new(r.name, gensym(r.type), r.flags, r.get, set,
                                                 r.offset < 0 ? 0 : r.offset);
        if (attr)
            class_addattr(c, attr);
    }
}
