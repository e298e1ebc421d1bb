// A patcher's local styles in its document: the array "styles" of style
// dictionaries, "name" first, in name order; written only when the patcher
// has local styles, and read back before its boxes are made so that their
// "style" entries find them. Main thread only.

#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/styles/style_internal.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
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

void styles_fromdictionary(object *patcher, t_dictionary *d)
{
    long n = 0;
    atom *items = nullptr;
    if (dictionary_getatoms(d, styles_key(), &n, &items) != 0)
        return;
    for (long i = 0; items && i < n; i++) {
        if (atom_gettype(items + i) != ATOM_OBJ)
            continue;
        auto *one = (t_dictionary *)atom_getobj(items + i);
        if (!one || object_classname(one) != _sym_dictionary)
            continue;
        if (t_style *s = style_fromdictionary(one))
            style_store(patcher, s);
    }
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.patcher_stylestodictionary = styles_todictionary;
    g_jpatcher_hooks.patcher_stylesfromdictionary = styles_fromdictionary;
    return true;
}();

}  // namespace
