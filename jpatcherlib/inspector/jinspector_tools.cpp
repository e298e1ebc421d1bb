// The inspector's tools on one row: freeze, set to the class default, the
// object default or the frozen value, revert, add / rename / remove a user
// attribute, copy an attribute for pasting onto another selection, and the
// text editing of the open cell. Every tool that sets a value runs the
// cell's begin / set / end protocol, so it is one undo step like an edit.

#include "jpatcherlib/inspector/jinspector_internal.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/defaults.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jinspector.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Works because t_jbox is the first member of t_inspector, so both pointers have the same address.
// The cast checks nothing: the caller must pass an inspector box.
t_inspector *X(object *o) { return (t_inspector *)o; }

// One value change of the row, begun, set and ended as the cell would.
void set_row(t_inspector *x, t_attreditor *r, long count, atom *atoms)
{
    jinspector_value_beginchange(x, _sym_value, r);
    // An empty value sets nothing, yet the change is still closed, so begin and end stay paired.
    if (count > 0)
        jinspector_value_setvalue(x, _sym_value, r, count, atoms);
    jinspector_value_endchange(x, _sym_value, r);
    jdataview_redrawcell(x->dv, _sym_value, r);
}

// These three act on the text of the open cell only; jinspector_copy below can also copy a whole
// attribute.
void inspector_cut(t_inspector *x) { jdataview_cellcut(x->dv); }
void inspector_copy(t_inspector *x) { jdataview_cellcopy(x->dv); }
void inspector_paste(t_inspector *x) { jdataview_cellpaste(x->dv); }

// Renaming a user attribute: the value message of the two name columns.
void name_setvalue(t_inspector *x, symbol *, t_attreditor *r, long argc, atom *argv)
{
    symbol *to = argc > 0 ? atom_getsym(argv) : nullptr;
    // A missing, unchanged or empty name leaves the attribute as it was, before anything is
    // notified.
    if (!to || to == r->name || !*to->name)
        return;
    symbol *from = r->name;
    atom pair[2];
    atom_setsym(pair, from);
    atom_setsym(pair + 1, to);
    // Sent while the attribute still exists under its old name; the pair holds the old name first,
    // then the new one.
    objectlist_notify(r->list, _sym_attr_renamed, pair);
    long count = 0;
    atom *atoms = nullptr;
    // The value has to be read before the old attribute is deleted below, since it becomes the
    // starting value of the new one.
    object_attr_getvalueof(first_of(r), from, &count, &atoms);
    r->attr = objectlist_addattr(x->inspectees, to, _sym_atom, 0, count, atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    objectlist_deleteattr(r->list, from);
    // The row table is keyed by name, so the entry moves to the new key. The row object itself
    // stays the same, which is why the data view needs only a redraw.
    x->rows->erase(from);
    (*x->rows)[to] = r;
    r->name = to;
    jdataview_redrawrow(x->dv, r);
}

}  // namespace

// Freezing sets no value, so there is no begin and end here, and the whole row is redrawn instead
// of just its value cell.
KIV_EXPORT void jinspector_tool_freeze(object *box, symbol *, object *row, long on)
{
    t_attreditor *r = (t_attreditor *)row;
    objectlist_freeze(r->list, r->name, on);
    jdataview_redrawrow(X(box)->dv, r);
}

KIV_EXPORT void jinspector_tool_default(object *box, symbol *, object *row)
{
    t_attreditor *r = (t_attreditor *)row;
    if (!r->proto_default)
        return;
    t_dictionary *proto = dictionary_prototypefromclass(object_class(first_of(r)));
    long count = 0;
    atom *atoms = nullptr;
    // Without a prototype, or without an entry for this name in it, no change is begun at all.
    if (proto && dictionary_getatoms(proto, r->name, &count, &atoms) == 0)
        set_row(X(box), r, count, atoms);
}

// Takes the default of the first object that has one. With three objects where the first yields
// count 0 and the second a value, the second's value is set and the third is not asked.
KIV_EXPORT void jinspector_tool_settonamedvalue(object *box, symbol *, object *row)
{
    t_attreditor *r = (t_attreditor *)row;
    t_inspector *x = X(box);
    jinspector_value_beginchange(x, _sym_value, r);
    for (long i = 0; i < objectlist_count(r->list); i++) {
        long count = 0, freeflag = 0;
        atom *atoms = nullptr;
        defaults_attr_getvalueof(r->list->objects[i], r->name, &count, &atoms, &freeflag);
        // Kept in a flag because the atoms may be freed before the loop decides whether to stop.
        bool found = count > 0 && atoms;
        if (found)
            jinspector_value_setvalue(x, _sym_value, r, count, atoms);
        if (atoms && freeflag)
            sysmem_freeptr(atoms);
        if (found)
            break;
    }
    // Reached also when no object had a default, because the change was begun before the search.
    jinspector_value_endchange(x, _sym_value, r);
    jdataview_redrawcell(x->dv, _sym_value, r);
}

KIV_EXPORT void jinspector_tool_settofrozenvalue(object *box, symbol *, object *row)
{
    t_attreditor *r = (t_attreditor *)row;
    t_inspector *x = X(box);
    jinspector_value_beginchange(x, _sym_value, r);
    for (long i = 0; i < objectlist_count(r->list); i++) {
        object *o = r->list->objects[i];
        if (!object_attr_frozen(o, r->name))
            continue;
        long count = 0;
        atom *atoms = nullptr;
        object_attr_getvalueof_frozen(o, r->name, 1, &count, &atoms);
        if (count > 0)
            jinspector_value_setvalue(x, _sym_value, r, count, atoms);
        if (atoms)
            sysmem_freeptr(atoms);
        // The first frozen object ends the search even if its frozen value is empty; in that case
        // nothing is set.
        break;
    }
    jinspector_value_endchange(x, _sym_value, r);
    jdataview_redrawcell(x->dv, _sym_value, r);
}

KIV_EXPORT void jinspector_tool_revert(object *box, symbol *, object *row)
{
    t_attreditor *r = (t_attreditor *)row;
    // With no saved values the tool returns before a change is begun.
    if (r->revert_count == 0)
        return;
    // A copy: the change must not alter the values it reverts to.
    std::vector<atom> values(r->revert, r->revert + r->revert_count);
    set_row(X(box), r, (long)values.size(), values.data());
}

KIV_EXPORT void jinspector_tool_addinstance(object *box)
{
    t_inspector *x = X(box);
    char name[64];
    // The counter goes up after use: at 3 the name is "untitled_attr_3" and the next one gets 4.
    // The prefix, the longest 64-bit number and the terminator take 35 bytes, so the buffer cannot
    // cut a name short.
    std::snprintf(name, sizeof name, "untitled_attr_%lld", (long long)x->instance_counter++);
    symbol *s = gensym(name);
    objectlist_addattr(x->inspectees, s, _sym_atom, 0, 0, nullptr);
    t_attreditor *r = attreditor_new(x, x->inspectees, s, 1, 0);
    if (!r)
        return;
    // The new row goes into the first section whatever its category; the next
    // jinspector_selectview regroups it. A view whose filter let no row through has made no
    // sections, hence the plain row.
    if (jdataview_numsections(x->dv) > 0)
        jdataview_addrowtosection(x->dv, jdataview_getnthsection(x->dv, 0), r);
    else
        jdataview_addrow(x->dv, r);
}

KIV_EXPORT void jinspector_tool_removeinstance(object *box, symbol *, object *row)
{
    t_inspector *x = X(box);
    t_attreditor *r = (t_attreditor *)row;
    // Only attributes added by the user can be removed, judged by the first inspected object.
    if (!object_attr_instanceattr(objectlist_getfirst(x->inspectees), r->name))
        return;
    objectlist_deleteattr(x->inspectees, r->name);
    // The table and the data view both hold the row pointer, so both drop it before the row is
    // freed. The erase also needs r->name, which is read from the row.
    x->rows->erase(r->name);
    jdataview_deleterow(x->dv, r);
    object_free(r);
}

KIV_EXPORT void jinspector_copy(object *box)
{
    t_inspector *x = X(box);
    t_attreditor *r = nullptr;
    if ((long)(intptr_t)object_method(x, _sym_getselected, &r) != 0 || !r)
        return;
    // Selected text in the cell wins over copying the attribute as a whole.
    if (jdataview_iscelltextselected(x->dv, 0)) {
        jdataview_cellcopy(x->dv);
        return;
    }
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(first_of(r), r->name, &count, &atoms);
    // An attribute without a value leaves the clipboard as it was.
    if (count <= 0) {
        if (atoms)
            sysmem_freeptr(atoms);
        return;
    }
    t_dictionary *outer = dictionary_new();
    t_dictionary *inner = dictionary_new();
    if (count == 1 && atom_gettype(atoms) == ATOM_OBJ &&
        object_classname(atom_getobj(atoms)) == _sym_dictionary) {
        // A value that is a dictionary (a fill) travels entry by entry,
        // each under the attribute name, an underscore and its key.
        t_dictionary *value = (t_dictionary *)atom_getobj(atoms);
        long n = 0;
        symbol **keys = nullptr;
        dictionary_getkeys(value, &n, &keys);
        for (long i = 0; i < n; i++) {
            long vc = 0;
            atom *va = nullptr;
            dictionary_getatoms(value, keys[i], &vc, &va);
            // For example, the key "type" in the attribute "fill" is stored as "fill_type".
            std::string key = std::string(r->name->name) + "_" + keys[i]->name;
            dictionary_appendatoms(inner, gensym(key.c_str()), vc, va);
        }
        if (keys)
            dictionary_freekeys(value, n, keys);
    } else {
        dictionary_appendatoms(inner, r->name, count, atoms);
    }
    // The clipboard gets a dictionary whose "attributes" entry holds the copied names and values.
    // From here inner is reached through outer, and only outer is freed.
    dictionary_appenddictionary(outer, _sym_attributes, (object *)inner);
    // The clipboard object lives just for this handover. If it cannot be made nothing is copied,
    // but the cleanup below still runs.
    if (object *clip = (object *)object_new(_sym_nobox, _sym_clipboard)) {
        object_method(clip, _sym_fromdictionary, outer);
        object_free(clip);
    }
    object_free(outer);
    sysmem_freeptr(atoms);
}

void jinspector_tools_addmethods(kivclass *c)
{
    // The handlers take plain C arguments, such as the row pointer of name_setvalue, so they are
    // registered with ATOM_CANT and not with atom types.
    const class_methodentry messages[] = {
        {"cut", as_method(inspector_cut), ATOM_CANT},
        {"copy", as_method(inspector_copy), ATOM_CANT},
        {"paste", as_method(inspector_paste), ATOM_CANT},
        {"name_setvalue", as_method(name_setvalue), ATOM_CANT},
    };
    class_addmethods(c, messages);
}
