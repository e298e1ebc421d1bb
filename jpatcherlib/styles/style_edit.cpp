// Making and moving styles: defining a local style from the look of some
// objects, fresh names, renaming a local style, copying one into the user's
// library, using a library style in a patcher, and adding the styles a
// document or a paste brings. A pasted style whose name the patcher already
// sees for a different style takes a new name; the rename record maps the
// old name to it for the boxes of that paste and lives only until the paste
// (or rename) has moved them. Main thread only.

#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/styles/style_internal.h"
#include "jpatcherlib/styles/styleattr_internal.h"

#include "kiv/alert.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/obex.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include "core/internal/callcast.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The rename record: patcher -> (old style name -> new style name).
using Renames = std::unordered_map<symbol *, symbol *>;
std::unordered_map<object *, Renames> *g_renames = nullptr;

// The number the next fresh name starts from; kept between calls so that
// names already handed out are not tried again.
long g_newname_counter = 1;

symbol *sym_parentstyle()
{
    static symbol *const s = gensym("parentstyle");
    return s;
}

bool is_patcher(object *x) { return x && object_classname(x) == _sym_jpatcher; }

bool is_local(object *x, symbol *name)
{
    object *owner = style_getowner(x);
    return owner && style_findlocal(owner, name);
}

symbol *own_style_name(object *x)
{
    symbol *name = style_name_of(x);
    return name ? name : _sym_nothing;
}

std::vector<symbol *> local_names(object *x)
{
    return style_names([x](long *n, symbol ***names) { style_getlocalnames(x, n, names); });
}

std::vector<symbol *> attr_names(object *x)
{
    return style_names([x](long *n, symbol ***names) { object_attr_getnames(x, n, names); });
}

// The style key an attribute carries: its "stylemap", else its own name.
symbol *key_of(object *x, symbol *name)
{
    symbol *key = object_attr_stylemapname(x, name);
    return key ? key : name;
}

// Copies old's value for the key (under the class) into the new style.
void carry_value(t_style *old, t_style *into, symbol *key, symbol *name, symbol *cls)
{
    GotAtoms v;
    if (style_getvalue(old, key, name, cls, &v.n, &v.v, nullptr) == 0 && v.n > 0)
        style_setvalue(into, key, cls, v.n, v.v);
}

void take_values(t_style *x, object *o, const std::vector<symbol *> &names, t_style *old)
{
    symbol *cls = object_classname(o);
    t_style *dflt = style_getdefault();
    // Two attributes can carry one key ("tricolor" as "color"): a value the
    // object owns wins over one its old style gave, whichever comes first.
    std::unordered_set<symbol *> owned;
    for (symbol *name : names) {
        if (name == _sym_style || name == sym_parentstyle() || !object_attr_isstyleattr(o, name))
            continue;
        symbol *key = key_of(o, name);
        if (!style_hasvalue(dflt, key))
            continue;
        if (object_attr_getinherited(o, name)) {
            // What the object showed came from its style: a redefinition
            // keeps the old style's value.
            if (old && style_hasvalue(old, key) && !owned.count(key))
                carry_value(old, x, key, name, cls);
        } else {
            GotAtoms v;
            if (object_attr_getvalueof(o, name, &v.n, &v.v) == 0 && v.n > 0) {
                style_setvalue(x, key, cls, v.n, v.v);
                owned.insert(key);
            }
        }
        object_attr_setinherited(o, name, 1, 0);
    }
}

void redraw_all(object *patcher)
{
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        jbox_redraw((t_jbox *)b);
}

// Boxes of the patcher whose style was old follow the rename; so does the
// patcher itself.
void renameinpatcher(object *patcher, symbol *old, symbol *renamed)
{
    if (!patcher)
        return;
    style_pasterenames_clear(patcher);
    style_pasterenames_store(patcher, old, renamed);
    if (own_style_name(patcher) == old)
        style_storename(patcher, renamed);
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        jpatcher_applystyle(patcher, b);
    style_pasterenames_clear(patcher);
}

// The window an alert about the asker goes on: that of its patcher.
object *window_of(object *asker)
{
    object *patcher = style_getowner(asker);
    if (!patcher || !g_jpatcher_hooks.patcherwindow_getwind)
        return nullptr;
    return g_jpatcher_hooks.patcherwindow_getwind(patcher);
}

}  // namespace

void style_storename(object *x, symbol *name)
{
    object_obex_storesym(x, _sym_style, name);
    style_walkchanged();
}

KIV_EXPORT t_style *style_define(long count, object **objects, symbol *name)
{
    if (count < 1 || !objects || !objects[0] || !name || name == _sym_nothing)
        return nullptr;
    object *first = objects[0];
    object *owner = style_getowner(first);
    // A style of no patcher would land among the library styles.
    if (!owner)
        return nullptr;
    t_style *x = style_new(name);
    if (!x)
        return nullptr;
    symbol *previous = own_style_name(first);
    const bool redefining = previous == name;
    t_style *old = redefining ? style_lookup(first, name) : nullptr;
    if (old)
        style_copyvalues(old, x);
    x->multi = count > 1 ? 1 : 0;
    kivclass *last_class = nullptr;
    std::vector<symbol *> names;
    for (long i = 0; i < count; i++) {
        object *o = objects[i];
        if (!o)
            continue;
        if (object_class(o) != last_class) {
            names = attr_names(o);
            last_class = object_class(o);
        }
        take_values(x, o, names, old);
    }
    x->parentstyle = redefining ? (old ? old->parentstyle : _sym_nothing) : previous;
    // The old style (when it was this patcher's) is freed here: nothing of
    // it is used from now on.
    style_store(owner, x);
    object *last = first;
    for (long i = 0; i < count; i++) {
        object *o = objects[i];
        if (!o)
            continue;
        last = o;
        style_storename(o, name);
        object_style_reinherit(o, name);
        object_attr_setinherited(o, _sym_style, 0, 0);
        if (redefining)
            style_redrawusers(is_patcher(o) ? o : style_getowner(o), name);
    }
    if (object *patcher = style_getowner(last))
        jpatcher_set_dirty(patcher, 1);
    return x;
}

KIV_EXPORT symbol *style_newname(object *x, long multi)
{
    symbol *cls = x ? object_classname(x) : nullptr;
    const std::string base = multi ? "multi" : (cls ? cls->name : "style");
    long n = g_newname_counter;
    auto candidate = [&] {
        char number[32];
        std::snprintf(number, sizeof number, "%.3ld", n);
        return gensym((base + number).c_str());
    };
    symbol *name = candidate();
    while (is_local(x, name)) {
        n++;
        name = candidate();
    }
    while (style_isfactory(name)) {
        n++;
        name = candidate();
    }
    g_newname_counter = n;
    return name;
}

KIV_EXPORT symbol *style_uniquename(object *x, symbol *name)
{
    if (!name)
        return nullptr;
    object *owner = style_getowner(x);
    for (long i = 1;; i++) {
        char number[32];
        std::snprintf(number, sizeof number, "-%ld", i);
        symbol *candidate = gensym((std::string(name->name) + number).c_str());
        if (!style_findlocal(owner, candidate))
            return candidate;
    }
}

KIV_EXPORT void style_rename(object *x, symbol *oldname, symbol *newname, long apply)
{
    object *owner = style_getowner(x);
    if (!owner || !oldname || !newname || newname == _sym_nothing || newname == oldname)
        return;
    // Only a local style of the patcher is renamed, and never onto another
    // of its styles, which would be lost.
    t_style *s = style_lookup(x, oldname);
    if (!s || s != style_findlocal(owner, oldname) || style_findlocal(owner, newname))
        return;
    style_unstore(owner, oldname);
    s->name = newname;
    style_store(owner, s);
    // Styles based on the renamed one stay based on it.
    for (symbol *other : local_names(owner))
        if (t_style *o = style_findlocal(owner, other); o && o->parentstyle == oldname)
            o->parentstyle = newname;
    style_walkchanged();
    if (!apply)
        return;
    if (own_style_name(x) == oldname)
        style_storename(x, newname);
    renameinpatcher(owner, oldname, newname);
}

KIV_EXPORT void style_copytolibrary(object *asker, object *x, symbol *name)
{
    t_style *source = name ? style_lookup(x, name) : nullptr;
    if (!source)
        return;
    symbol *target = name;
    if (style_findlocal(nullptr, name)) {
        std::vector<char> text(std::strlen(name->name) + 256);
        sprintf_tr(text.data(), text.size(), "Replace existing style '%s'?", name->name);
        // 1: the first button, 3: the second, 2: the third.
        const long answer =
            wind_advise_explain(window_of(asker), text.data(), "", str_tr("Replace"),
                                str_tr("New Style"), str_tr("Cancel"));
        if (answer == 3)
            target = style_uniquename(nullptr, name);
        else if (answer != 1)
            return;
    }
    t_style *copy = style_new(target);
    if (!copy)
        return;
    style_copyvalues(source, copy);
    copy->modified = 1;
    style_store(nullptr, copy);
    style_savelibrary();
}

KIV_EXPORT t_style *style_uselibrary(object *x, symbol **name)
{
    if (!name || !*name)
        return nullptr;
    t_style *seen = style_lookup(x, *name);
    t_style *library = style_lookup(nullptr, *name);
    object *owner = style_getowner(x);
    if (!library || !owner)
        return seen ? seen : library;
    if (seen && style_equal(seen, library)) {
        *name = seen->name;
        return seen;
    }
    if (seen)
        *name = style_uniquename(x, *name);
    t_style *copy = style_new(*name);
    if (!copy)
        return nullptr;
    style_copyvalues(library, copy);
    copy->parentstyle = library->parentstyle;
    style_store(owner, copy);
    return style_lookup(x, *name);
}

KIV_EXPORT void style_addfrompaste(object *patcher, t_dictionary *d, long *changed)
{
    if (!patcher || !d)
        return;
    t_style *s = style_fromdictionary(d);
    if (!s)
        return;
    symbol *name = s->name;
    if (t_style *seen = style_lookup(patcher, name)) {
        if (style_equal(seen, s)) {
            object_free(s);
            return;
        }
        s->name = style_uniquename(patcher, name);
        if (changed)
            *changed = 1;
        style_pasterenames_store(patcher, name, s->name);
    }
    style_store(patcher, s);
}

KIV_EXPORT void style_pasterenames_store(object *patcher, symbol *oldname, symbol *newname)
{
    if (!patcher || !oldname || !newname)
        return;
    if (!g_renames)
        g_renames = new std::unordered_map<object *, Renames>;
    (*g_renames)[patcher][oldname] = newname;
}

KIV_EXPORT void style_pasterenames_lookup(object *patcher, symbol *oldname, symbol **newname)
{
    if (!g_renames || !newname)
        return;
    auto p = g_renames->find(patcher);
    if (p == g_renames->end())
        return;
    auto r = p->second.find(oldname);
    if (r != p->second.end())
        *newname = r->second;
}

KIV_EXPORT void style_pasterenames_clear(object *patcher)
{
    if (g_renames)
        g_renames->erase(patcher);
}

KIV_EXPORT void style_redrawusers(object *patcher, symbol *name)
{
    if (!patcher || !name)
        return;
    if (own_style_name(patcher) == name) {
        redraw_all(patcher);
        return;
    }
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        symbol *style = own_style_name(b);
        if (style != _sym_nothing && (style == name || style_derivesfrom(b, style, name)))
            jbox_redraw((t_jbox *)b);
    }
}

KIV_EXPORT long style_derivesfrom(object *x, symbol *name, symbol *target)
{
    // A parent met twice is a cycle: it cannot lead anywhere new.
    std::unordered_set<t_style *> seen;
    for (t_style *s = name ? style_lookup(x, name) : nullptr; s && seen.insert(s).second;) {
        symbol *parent = s->parentstyle;
        if (parent == target)
            return 1;
        if (!parent || parent == _sym_nothing)
            return 0;
        s = style_lookup(x, parent);
    }
    return 0;
}
