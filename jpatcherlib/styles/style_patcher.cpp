// A patcher's local styles in its document: the array "styles" of style
// dictionaries, "name" first, in name order; written only when the patcher
// has local styles, and read back (from a document or a paste) before its
// boxes are made so that their "style" entries find them. A style read back
// whose name the patcher already sees for a different style takes a new
// name, and the boxes that follow are moved to it. Main thread only.

#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/styles/style_internal.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/sysmem.h"

#include <vector>

namespace {

symbol *styles_key()
{
    static symbol *const s = gensym("styles");
    return s;
}

void styles_todictionary(object *patcher, t_dictionary *d)
{
    long n = 0;
    symbol **names = nullptr;
    style_getlocalnames(patcher, &n, &names);
    if (!names)
        return;
    std::vector<atom> items;
    for (long i = 0; i < n; i++) {
        t_style *s = style_lookup(patcher, names[i]);
        if (!s || s->owner != patcher)
            continue;
        t_dictionary *one = dictionary_new();
        dictionary_appendsym(one, _sym_name, s->name);
        style_todictionary(s, one);
        atom a;
        atom_setobj(&a, one);
        items.push_back(a);
    }
    sysmem_freeptr(names);
    if (items.empty())
        return;
    // The document owns the dictionaries from here on.
    dictionary_appendatoms(d, styles_key(), (long)items.size(), items.data());
}

bool styles_fromdictionary(object *patcher, t_dictionary *d)
{
    long n = 0;
    atom *items = nullptr;
    if (dictionary_getatoms(d, styles_key(), &n, &items) != 0)
        return false;
    bool renamed = false;
    for (long i = 0; items && i < n; i++) {
        if (atom_gettype(items + i) != ATOM_OBJ)
            continue;
        auto *one = (t_dictionary *)atom_getobj(items + i);
        if (!one || object_classname(one) != _sym_dictionary)
            continue;
        long changed = 0;
        style_addfrompaste(patcher, one, &changed);
        renamed = renamed || changed;
    }
    return renamed;
}

void style_follow(object *x, symbol *name)
{
    style_storename(x, name);
    if (jbox_isbox(x))
        jbox_redraw((t_jbox *)x);
}

symbol *renamed_style(object *patcher, symbol *name)
{
    symbol *moved = nullptr;
    style_pasterenames_lookup(patcher, name, &moved);
    return moved;
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.patcher_stylestodictionary = styles_todictionary;
    g_jpatcher_hooks.patcher_stylesfromdictionary = styles_fromdictionary;
    g_jpatcher_hooks.patcher_renamedstyle = renamed_style;
    g_jpatcher_hooks.patcher_clearrenames = style_pasterenames_clear;
    g_jpatcher_hooks.object_followstyle = style_follow;
    return true;
}();

}  // namespace
