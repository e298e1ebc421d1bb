// The legacy creation table: the entries of the receiver bound to "#N" that
// make the objects of the older text form of patchers, the fallback that
// makes any other name as a box class or from a file, the symbol shortcuts
// of the older class layer, and the retired text-editor calls. Entries are
// added once at start-up on the main thread and only read afterwards.

#include "kiv/creation.h"
#include "kiv/commonsyms.h"

#include "core/internal/methodtable.h"
#include "internals/control/ctlsupport.h"
#include "internals/control/family_hooks.h"
#include "internals/patcher/pcontrol.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/docloader.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/setclock.h"
#include "kiv/symbol.h"

#include <cstdio>

symbol *sym_int, *sym_bang, *sym_float, *sym_list, *sym_set, *sym_in1, *sym_in2, *sym_ft1, *sym_ft2,
    *sym_assist, *sym_anything, *sym_dblclick, *sym_click, *sym_enable, *sym_update, *sym_symbol,
    *sym_monitor, *sym_nothing;

namespace {

void *box_of(const char *cls, long argc, atom *argv)
{
    return object_new_typed(_sym_box, gensym(cls), argc, argv);
}

// Entries that make a box class of their own name (or of the name given).
#define KIV_BOX_ENTRY(fn, cls)                                                                     \
    void *fn(symbol *, long argc, atom *argv) { return box_of(cls, argc, argv); }
KIV_BOX_ENTRY(real_entry, "float")
KIV_BOX_ENTRY(unpack_entry, "unpack")
KIV_BOX_ENTRY(swap_entry, "swap")
KIV_BOX_ENTRY(fswap_entry, "fswap")
KIV_BOX_ENTRY(select_entry, "select")
KIV_BOX_ENTRY(seq_entry, "seq")
KIV_BOX_ENTRY(stripnote_entry, "stripnote")
#undef KIV_BOX_ENTRY

void *anything_entry(symbol *s, long argc, atom *argv) { return newload(s, argc, argv); }
void *vtable_entry(symbol *, long argc, atom *argv) { return newload(_sym_table, argc, argv); }
void *vpatcher_entry(long left, long top, long right, long bottom)
{
    return vpatcher_new(left, top, right, bottom);
}
// No picture class is part of this system; one registered in "nobox" by an
// external would be made.
void *picture_entry(symbol *, long argc, atom *argv)
{
    return object_new_typed(_sym_nobox, gensym("picture"), argc, argv);
}
void *setclock_entry(symbol *s, long argc, atom *argv) { return setclock_new(s, argc, argv); }
void *opened_entry(symbol *s, long argc, atom *argv) { return opened_new(s, argc, argv); }
void *vpreset_entry(symbol *s, long argc, atom *argv)
{
    return g_family_hooks.vpreset_new ? g_family_hooks.vpreset_new(s, argc, argv) : nullptr;
}

struct entry {
    const char *name;
    method fn;
    short types[5];
};

bool g_defined = false;

}  // namespace

KIV_EXPORT kivclass *qnew_getclass(void) { return nullptr; }

KIV_EXPORT void c_qnew(void)
{
    if (g_defined)
        return;
    object *receiver = legacy_newobject();
    kivclass *c = receiver ? object_class(receiver) : nullptr;
    if (!c)
        return;
    g_defined = true;
    const entry table[] = {
        {"anything", as_method(anything_entry), {ATOM_GIMME}},
        {"vpatcher", as_method(vpatcher_entry), {ATOM_LONG, ATOM_LONG, ATOM_LONG, ATOM_LONG}},
        {"picture", as_method(picture_entry), {ATOM_GIMME}},
        {"f", as_method(real_entry), {ATOM_GIMME}},
        {"float", as_method(real_entry), {ATOM_GIMME}},
        {"unpack", as_method(unpack_entry), {ATOM_GIMME}},
        {"swap", as_method(swap_entry), {ATOM_GIMME}},
        {"fswap", as_method(fswap_entry), {ATOM_GIMME}},
        {"select", as_method(select_entry), {ATOM_GIMME}},
        {"sel", as_method(select_entry), {ATOM_GIMME}},
        {"vtable", as_method(vtable_entry), {ATOM_GIMME}},
        {"seq", as_method(seq_entry), {ATOM_GIMME}},
        {"stripnote", as_method(stripnote_entry), {ATOM_GIMME}},
        {"setclock", as_method(setclock_entry), {ATOM_GIMME}},
        {"opened", as_method(opened_entry), {ATOM_GIMME}},
        {"vpreset", as_method(vpreset_entry), {ATOM_GIMME}},
    };
    for (const entry &e : table)
        class_addmethod(c, e.fn, e.name, e.types[0], e.types[1], e.types[2], e.types[3], 0);
}

KIV_EXPORT void *newload(symbol *name, long argc, atom *argv)
{
    if (!name)
        return nullptr;
    if (class_findbyname(_sym_box, name))
        return box_of(name->name, argc, argv);
    char file[4096];
    snprintf(file, sizeof file, "%s", name->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0)
        return nullptr;
    return fileload_extended(file, path, type, argc, argv, nullptr);
}

KIV_EXPORT void symbols_init(void)
{
    struct shortcut {
        symbol **at;
        const char *name;
    };
    const shortcut table[] = {
        {&sym_int, "int"},       {&sym_bang, "bang"},         {&sym_float, "float"},
        {&sym_list, "list"},     {&sym_set, "set"},           {&sym_in1, "in1"},
        {&sym_in2, "in2"},       {&sym_ft1, "ft1"},           {&sym_ft2, "ft2"},
        {&sym_assist, "assist"}, {&sym_anything, "anything"}, {&sym_dblclick, "dblclick"},
        {&sym_click, "click"},   {&sym_enable, "enable"},     {&sym_update, "update"},
        {&sym_symbol, "symbol"}, {&sym_monitor, "monitor"},   {&sym_nothing, ""},
    };
    for (const shortcut &s : table)
        *s.at = gensym(s.name);
}

KIV_EXPORT void *ed_new(void *)
{
    error("ed_new: no longer supported");
    return nullptr;
}
KIV_EXPORT void ed_vis(void *) { error("ed_vis: no longer supported"); }
KIV_EXPORT void ed_settext(void *, void *, long) { error("ed_settext: no longer supported"); }
