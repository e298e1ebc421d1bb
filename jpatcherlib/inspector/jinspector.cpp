// The inspector box: made from a box dictionary that names its inspected
// objects, it keeps one row (an "attreditor") per attribute they share,
// answers its data view's cell questions for those rows and follows the
// notifications of the inspected objects. Rows are made once, at creation;
// the controllers make a new box when the selection changes.

#include "jpatcherlib/inspector/jinspector_internal.h"
#include "jpatcherlib/inspector/tabbox.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jinspector.h"
#include "kiv/method.h"
#include "kiv/objectlist_edit.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstring>
#include <vector>

namespace {

// Null until make_inspector_class has finished; jinspector_initclass tests it, so a second call
// registers nothing twice.
kivclass *g_inspector_class;
kivclass *g_row_class;

// A box flag of the embedded-patcher box: its object is not inspected.
constexpr long kEmbedsPatcher = 0x20000;

// Free method of the row class, run by object_free. The saved value is the row's own; the
// inspector, the object list and the name are borrowed and stay untouched.
void row_free(t_attreditor *r)
{
    if (r->revert)
        sysmem_freeptr(r->revert);
    r->revert = nullptr;
}

// Keeps the first object's present value so that attreditor_changed has something to compare with.
// The row takes over the array the getter fills in. An empty value is stored as null with a count
// of 0, which later reads as "nothing to compare", and its array is freed here.
void save_revert(t_attreditor *r)
{
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(first_of(r), r->name, &count, &atoms);
    if (r->revert)
        sysmem_freeptr(r->revert);
    r->revert = count > 0 ? atoms : nullptr;
    r->revert_count = count > 0 ? count : 0;
    if (count <= 0 && atoms)
        sysmem_freeptr(atoms);
}

// The map holds one row per name and owns it. A newcomer displaces an older row of the same name,
// which must leave the data view before it is freed, or the view would list a dead pointer. This
// is how a box row made later wins over an object row made earlier.
void store_row(t_inspector *x, t_attreditor *r)
{
    auto it = x->rows->find(r->name);
    if (it != x->rows->end() && it->second != r) {
        if (x->dv)
            jdataview_deleterow(x->dv, it->second);
        object_free(it->second);
    }
    (*x->rows)[r->name] = r;
}

// Setter of the "inspectees" attribute. In inspector_new it runs inside attr_dictionary_process,
// before any row exists that could borrow the list. The box owns the new list until
// inspector_free.
long set_inspectees(t_inspector *x, void *, long count, atom *atoms)
{
    if (x->inspectees)
        object_free(x->inspectees);
    x->inspectees = objectlist_new_fromatoms(count, atoms, 1);
    return 0;
}

// One setter serves both insets, and the attribute's name tells which field to write. An empty
// value changes nothing. Before the data view exists the number is just stored; afterwards both
// insets are passed on, since the view takes them as a pair.
long set_inset(t_inspector *x, t_attr *a, long count, atom *atoms)
{
    if (count < 1)
        return 0;
    int32_t v = (int32_t)atom_getlong(atoms);
    if (a->name == _sym_top_inset)
        x->top_inset = v;
    else
        x->bottom_inset = v;
    if (x->dv)
        jdataview_setrowinset(x->dv, x->top_inset, x->bottom_inset);
    return 0;
}

// The rows aren't returned: attreditor_new files each one in x->rows itself.
void make_rows(t_inspector *x, t_objectlist *list, symbol **names, long count, long inner)
{
    for (long i = 0; i < count; i++)
        attreditor_new(x, list, names[i], 1, inner);
}

// The objects held by the inspected boxes, when they differ from the boxes.
t_objectlist *inner_objects(t_inspector *x)
{
    object *first = objectlist_getfirst(x->inspectees);
    // The first object decides for the whole selection: if it is no box, or is the box of an
    // embedded patcher, no object rows are made.
    if (!first || !class_is_box(object_class(first)) ||
        (((t_jbox *)first)->b_flags & kEmbedsPatcher))
        return nullptr;
    t_objectlist *inner = objectlist_fromboxobjectlist(x->inspectees);
    bool ok = inner && objectlist_count(inner) > 0;
    // One box without an object rejects the whole list. With three boxes whose second holds
    // nothing, ok turns false at i = 1 and the result is null, so the box attributes alone are
    // listed.
    for (long i = 0; ok && i < objectlist_count(inner); i++)
        ok = inner->objects[i] != nullptr;
    if (!ok || objectlist_same(inner, x->inspectees)) {
        if (inner)
            object_free(inner);
        return nullptr;
    }
    // The caller owns this list and must either store it in x->inner or free it.
    return inner;
}

void inspector_newpatcherview(t_inspector *x, object *pv)
{
    jdataview_patchervis(x->dv, pv, (object *)x);
}

void inspector_freepatcherview(t_inspector *x, object *pv) { jdataview_patcherinvis(x->dv, pv); }

// Returns 0 with the first selected row in *out, or -1 with *out unchanged. The array of rows is
// freed here, but the row still belongs to x->rows, so the caller must not free it.
long inspector_getselected(t_inspector *x, t_attreditor **out)
{
    void **rows = x->dv ? jdataview_getselectedrows(x->dv) : nullptr;
    long r = -1;
    if (rows && rows[0] && out) {
        *out = (t_attreditor *)rows[0];
        r = 0;
    }
    if (rows)
        sysmem_freeptr(rows);
    return r;
}

// Opens the value cell of the named row for editing; a name without a row does nothing.
void inspector_editattr(t_inspector *x, symbol *name)
{
    auto it = x->rows->find(name);
    if (it != x->rows->end())
        jdataview_editcell(x->dv, _sym_value, it->second);
}

// For rows that arrive after creation. Once the view has sections the row goes into the first one,
// whatever its category; a view without sections takes it directly.
void append_row(t_inspector *x, t_attreditor *r)
{
    if (jdataview_numsections(x->dv) > 0)
        jdataview_addrowtosection(x->dv, jdataview_getnthsection(x->dv, 0), r);
    else
        jdataview_addrow(x->dv, r);
}

// If the name already has a row, store_row (reached through attreditor_new) takes the old one out
// of view and map first, so a repeated message still leaves one row.
void inspector_attr_added(t_inspector *x, symbol *name)
{
    if (x->inspectees && name)
        append_row(x, attreditor_new(x, x->inspectees, name, 1, 0));
}

// The row leaves the map and the view before it is freed, so neither is left with a pointer to it.
void inspector_attr_deleted(t_inspector *x, symbol *name)
{
    auto it = x->rows->find(name);
    if (it == x->rows->end())
        return;
    t_attreditor *r = it->second;
    x->rows->erase(it);
    jdataview_deleterow(x->dv, r);
    object_free(r);
}

// The two answers are independent: the objects are written if both count and atoms are given, the
// font view if view is given. Without a controller the view is null.
void inspector_getfonttarget(t_inspector *x, long *count, atom **atoms, object **view)
{
    if (count && atoms)
        objectlist_toatoms(x->inspectees, count, atoms);
    if (view)
        *view = x->controller ? (object *)object_method(x->controller, _sym_getfontview) : nullptr;
}

// This and the two getters below answer for the whole selection with the value of its first
// object.
void inspector_clientfontname(t_inspector *x, symbol **out)
{
    *out = object_attr_getsym(objectlist_getfirst(x->inspectees), _sym_fontname);
}

void inspector_clientfontsize(t_inspector *x, double *out)
{
    *out = object_attr_getfloat(objectlist_getfirst(x->inspectees), _sym_fontsize);
}

void inspector_clientfontface(t_inspector *x, long *out)
{
    *out = object_attr_getchar(objectlist_getfirst(x->inspectees), _sym_fontface);
}

// For attr_modified, data is an attribute object that has to be asked for its name. Null data
// gives a null name, which callers must test.
symbol *changed_name(void *data)
{
    return data ? (symbol *)object_method(data, _sym_getname) : nullptr;
}

// Called when an inspected object is being freed. The whole view is cleared first, so that no cell
// is left asking for a value from it; the rows themselves stay in x->rows. The else branch relies
// on jinspector_isclient having accepted the sender: if it isn't among the inspectees, it is in
// the inner list.
void drop_member(t_inspector *x, object *sender)
{
    jdataview_clear(x->dv);
    object_detach_byptr(x, sender);
    if (objectlist_contains(x->inspectees, sender))
        objectlist_remove(x->inspectees, sender);
    else
        objectlist_remove(x->inner, sender);
}

// Brings the row in line with whether the sender's attribute can be inspected now. A row is made
// if one is missing and wanted, and removed if present and unwanted; in the two other cases
// nothing happens, so a repeated message does no harm.
void inspector_setinvisible(t_inspector *x, object *sender, symbol *name, long inspectee)
{
    auto it = x->rows->find(name);
    bool shown = object_attr_inspectable(sender, name);
    if (it == x->rows->end() && shown) {
        t_objectlist *list = inspectee ? x->inspectees : x->inner;
        append_row(x, attreditor_new(x, list, name, 1, !inspectee));
    } else if (it != x->rows->end() && !shown) {
        t_attreditor *r = it->second;
        // A row that isn't shown is not taken out of the view, just out of the map.
        if (r->shown)
            jdataview_deleterow(x->dv, r);
        x->rows->erase(it);
        object_free(r);
    }
}

// Serves two kinds of sender: the box itself, attached at the end of inspector_new, and the
// inspected objects, attached in jinspector_initialize. Other senders are ignored.
void *inspector_notify(t_inspector *x, symbol *, symbol *msg, object *sender, void *data)
{
    if (sender == (object *)x) {
        void *result = x->boxtarget
                           ? (void *)(intptr_t)jbox_notify(&x->box, nullptr, msg, sender, data)
                           : nullptr;
        // The box's own font attributes are handed on to the data view, so that the rows are drawn
        // in the new font.
        if (msg == _sym_attr_modified && x->dv) {
            symbol *name = changed_name(data);
            if (name == _sym_fontname)
                jdataview_setfontname(x->dv, object_attr_getsym(x, name));
            else if (name == _sym_fontsize)
                jdataview_setfontsize(x->dv, object_attr_getfloat(x, name));
        }
        return result;
    }
    long inspectee = 0;
    if (!jinspector_isclient((object *)x, sender, &inspectee))
        return nullptr;
    if (msg == _sym_attr_modified && data) {
        symbol *name = changed_name(data);
        if (name && *name->name)
            jinspector_redrawattribute((object *)x, name);
        // Without a controller a change is redrawn but not added to the recent ones.
        if (name && name != _sym_nothing && x->controller)
            jinspector_addrecent(x, sender, name, object_attr_jboxattr(sender, name));
    } else if (msg == _sym_free) {
        drop_member(x, sender);
    } else if (msg == _sym_attr_setdisabled && data) {
        // Here, and for attr_setinvisible below, data is the name symbol itself, not an attribute
        // object as with attr_modified, so changed_name must not be used.
        symbol *name = (symbol *)data;
        auto it = x->rows->find(name);
        if (it != x->rows->end() && it->second->shown)
            jdataview_enablerow(x->dv, it->second, !object_attr_getdisabled(sender, name));
    } else if (msg == _sym_attr_setinvisible && data) {
        inspector_setinvisible(x, sender, (symbol *)data, inspectee);
    }
    return nullptr;
}

// Builds the box from its dictionary. Without a dictionary, or without an "inspectees" entry in
// it, the result is null before anything is allocated. The steps depend on each other: maps and
// defaults, then the dictionary's values, then the data view, then the rows.
void *inspector_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d || !dictionary_hasentry(d, _sym_inspectees))
        return nullptr;
    t_inspector *x = (t_inspector *)object_alloc(g_inspector_class);
    if (!x)
        return nullptr;
    x->instance_counter = 1;
    x->filter = _sym_nothing;
    x->clueclass = _sym_inspector;
    // The structure comes from object_alloc, which runs no C++ constructors, so the maps are made
    // with new and deleted in inspector_free.
    x->rows = new std::map<symbol *, t_attreditor *>;
    x->categories = new std::map<symbol *, t_jdataview_section *>;
    x->view = 3;
    // The declared defaults, before the dictionary's own values.
    x->name_minwidth = 100., x->name_maxwidth = 550., x->name_width = 160.;
    x->attrname_minwidth = 60., x->attrname_maxwidth = 450., x->attrname_width = 120.;
    x->value_minwidth = 100., x->value_maxwidth = 450., x->value_width = 180.;
    x->rowheight = 24.;
    jbox_new(&x->box, 327, argc, argv);
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    // The first inspected object may adjust the box here, after the dictionary's values are in and
    // before the view and the rows are made.
    if (object *first = objectlist_getfirst(x->inspectees))
        if (object_getmethod(first, _sym_inspector_customize))
            object_method(first, _sym_inspector_customize, x);
    jinspector_makedataview(x);
    jinspector_initialize((object *)x);
    // This column's visibility follows the attrvisible attribute, whereas name and value below are
    // shown regardless.
    if (t_jcolumn *c = jdataview_getnamedcolumn(x->dv, _sym_attrname)) {
        jcolumn_setvisible(c, x->attrvisible);
        jcolumn_setwidth(c, (long)x->attrname_width);
    }
    for (const char *col : {"name", "value"})
        if (t_jcolumn *c = jdataview_getnamedcolumn(x->dv, S(col))) {
            jcolumn_setvisible(c, 1);
            // The first letter picks the width: "name" gets name_width and "value" gets
            // value_width, 160 and 180 unless the dictionary or the first object changed them.
            jcolumn_setwidth(c, (long)(col[0] == 'n' ? x->name_width : x->value_width));
        }
    jdataview_sortcolumn(x->dv, _sym_name, 1);
    jbox_ready(&x->box);
    // The box listens to itself: this is what brings its own attribute changes to inspector_notify
    // with sender equal to x. inspector_free undoes it first.
    object_attach_byptr_register(x, x, _sym_box);
    return x;
}

// The order matters: the box stops listening to itself, the view goes before the rows it lists,
// and the object lists are detached before they are freed.
void inspector_free(t_inspector *x)
{
    object_detach_byptr(x, x);
    jbox_free(&x->box);
    if (x->dv)
        jdataview_free(x->dv);
    x->dv = nullptr;
    // After this the inspected objects no longer notify the box. The lists may be freed ahead of
    // the rows that point to them, because row_free reads nothing but the saved value.
    objectlist_detach(x->inspectees, (object *)x);
    objectlist_detach(x->inner, (object *)x);
    if (x->inspectees)
        object_free(x->inspectees);
    if (x->inner)
        object_free(x->inner);
    // The data view that listed the rows is gone, so the rows can go too.
    for (auto &[name, r] : *x->rows)
        object_free(r);
    delete x->rows;
    delete x->categories;
}

void row_getname(t_attreditor *r, symbol **out) { *out = r->name; }

// An attribute may carry another name for use in messages, in its "msgattrname". If that is
// missing, empty or not a symbol, the row's own name is the answer.
void row_getmsgname(t_attreditor *r, symbol **out)
{
    long count = 0;
    atom *atoms = nullptr;
    object_attr_attr_getvalueof(first_of(r), r->name, S("msgattrname"), &count, &atoms);
    *out = count > 0 && atom_gettype(atoms) == ATOM_SYM ? atom_getsym(atoms) : r->name;
    if (atoms)
        sysmem_freeptr(atoms);
}

void row_getcurrentvalue(t_attreditor *r, long *count, atom **atoms)
{
    object_attr_getvalueof(first_of(r), r->name, count, atoms);
}

// Lends out the row's own array, so the caller must not free it or keep it beyond the row's life.
// For a row over several objects the count is 0.
void row_getrevertvalues(t_attreditor *r, long *count, atom **atoms)
{
    *count = (long)r->revert_count;
    *atoms = r->revert;
}

void row_getfirstobject(t_attreditor *r, object **out) { *out = first_of(r); }

// Sets the flag for attributes that belong to a newobj box, not to the object in it: either a jbox
// attribute, or one that the box has and its object lacks. If both have it and it is no jbox
// attribute, the flag stays 0. Boxes of other classes give 0.
void row_sendboxattr(t_attreditor *r, long *flag)
{
    *flag = 0;
    object *box = first_of(r);
    if (object_classname(box) != _sym_newobj)
        return;
    if (object_attr_jboxattr(box, r->name))
        *flag = 1;
    object *inner = jbox_get_object(box);
    if (object_attr_get(box, r->name) && inner && !object_attr_get(inner, r->name))
        *flag = 1;
}

// A row can be dragged unless its attribute has a nonzero "dragdisabled". If the first object has
// no such attribute, the answer is 1.
long row_candrag(t_attreditor *r)
{
    object *o = first_of(r);
    return !(object_attr_get(o, r->name) &&
             object_attr_attr_getlong(o, r->name, S("dragdisabled")) != 0);
}

void row_selectdropped(t_attreditor *, object **out) { *out = nullptr; }

// The class has no constructor, because attreditor_new allocates rows from g_row_class directly
// and fills them in itself.
void make_row_class()
{
    kivclass *c =
        class_new("attreditor", nullptr, as_method(row_free), sizeof(t_attreditor), nullptr, 0, 0);
    const class_methodentry messages[] = {
        {"getname", as_method(row_getname), ATOM_CANT},
        {"getmsgname", as_method(row_getmsgname), ATOM_CANT},
        {"getcurrentvalue", as_method(row_getcurrentvalue), ATOM_CANT},
        {"getrevertvalues", as_method(row_getrevertvalues), ATOM_CANT},
        {"getfirstobject", as_method(row_getfirstobject), ATOM_CANT},
        {"sendboxattr", as_method(row_sendboxattr), ATOM_CANT},
        {"candrag", as_method(row_candrag), ATOM_CANT},
        {"selectdropped", as_method(row_selectdropped), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_addattr(c, (object *)attr_offset_new("dragrole", _sym_symbol, 0, nullptr, nullptr,
                                               offsetof(t_attreditor, dragrole)));
    class_register(_sym_nobox, c);
    g_row_class = c;
}

// The default is given as text and recorded with the attribute. inspector_new sets the same
// numbers in the fields by hand, so a default changed here must be changed there too.
void add_double(kivclass *c, const char *name, size_t offset, const char *def)
{
    class_addattr(c,
                  (object *)attr_offset_new(name, _sym_float64, 0, nullptr, nullptr, (long)offset));
    class_attr_addattr_parse(c, S(name), "default", _sym_float64, 0, def);
}

// A null def declares the attribute without a default, as for "objtype" and "modal".
void add_char(kivclass *c, const char *name, size_t offset, const char *def)
{
    class_addattr(c, (object *)attr_offset_new(name, _sym_char, 0, nullptr, nullptr, (long)offset));
    if (def)
        class_attr_addattr_parse(c, S(name), "default", _sym_char, 0, def);
}

void make_inspector_class()
{
    kivclass *c = class_new("inspector", as_method(inspector_new), as_method(inspector_free),
                            sizeof(t_inspector), nullptr, ATOM_GIMME, 0);
    // Goes with inspector_new, which expects its arguments to hold a dictionary.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0x142000);
    const class_methodentry messages[] = {
        {"notify", as_method(inspector_notify), ATOM_CANT},
        {"newpatcherview", as_method(inspector_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(inspector_freepatcherview), ATOM_CANT},
        {"containersizechange", as_method(jdataview_containersizechange), ATOM_CANT},
        {"getselected", as_method(inspector_getselected), ATOM_CANT},
        {"editattr", as_method(inspector_editattr), ATOM_SYM},
        {"attr_added", as_method(inspector_attr_added), ATOM_CANT},
        {"attr_deleted", as_method(inspector_attr_deleted), ATOM_CANT},
        {"getfonttarget", as_method(inspector_getfonttarget), ATOM_CANT},
        {"clientfontname", as_method(inspector_clientfontname), ATOM_CANT},
        {"clientfontsize", as_method(inspector_clientfontsize), ATOM_CANT},
        {"clientfontface", as_method(inspector_clientfontface), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_addattr(c, (object *)attr_offset_new("dv", _sym_object, 0x202, nullptr, nullptr,
                                               offsetof(t_inspector, dv)));
    add_char(c, "autosize", offsetof(t_inspector, autosize), "0");
    add_char(c, "boxtarget", offsetof(t_inspector, boxtarget), "0");
    add_char(c, "attrvisible", offsetof(t_inspector, attrvisible), "0");
    // The offset of 0 names no field: set_inspectees does the storing and builds a list from the
    // atoms.
    class_addattr(c, (object *)attr_offset_new("inspectees", _sym_atom, 0x201, nullptr,
                                               as_method(set_inspectees), 0));
    // The names don't match the fields: "brgba" is stored in even, and "frgba" below in odd.
    class_addattr(c, (object *)attr_offset_array_new("brgba", _sym_float64, 4, 0, nullptr,
                                                     as_method(jgraphics_attr_setrgba), 0,
                                                     offsetof(t_inspector, even)));
    class_addattr(c, (object *)attr_offset_array_new("frgba", _sym_float64, 4, 0, nullptr,
                                                     as_method(jgraphics_attr_setrgba), 0,
                                                     offsetof(t_inspector, odd)));
    for (const char *rgba : {"brgba", "frgba"})
        class_attr_addattr_parse(c, S(rgba), "paint", _sym_long, 0, "1");
    add_double(c, "name_minwidth", offsetof(t_inspector, name_minwidth), "100.");
    add_double(c, "name_maxwidth", offsetof(t_inspector, name_maxwidth), "550.");
    add_double(c, "name_width", offsetof(t_inspector, name_width), "160.");
    add_double(c, "attrname_minwidth", offsetof(t_inspector, attrname_minwidth), "60.");
    add_double(c, "attrname_maxwidth", offsetof(t_inspector, attrname_maxwidth), "450.");
    add_double(c, "attrname_width", offsetof(t_inspector, attrname_width), "120.");
    add_double(c, "value_minwidth", offsetof(t_inspector, value_minwidth), "100.");
    add_double(c, "value_maxwidth", offsetof(t_inspector, value_maxwidth), "450.");
    add_double(c, "value_width", offsetof(t_inspector, value_width), "180.");
    add_double(c, "rowheight", offsetof(t_inspector, rowheight), "24");
    class_addattr(c, (object *)attr_offset_new("clueclass", _sym_symbol, 0, nullptr, nullptr,
                                               offsetof(t_inspector, clueclass)));
    add_char(c, "cluelookupattr", offsetof(t_inspector, cluelookupattr), "0");
    add_char(c, "showsaveable", offsetof(t_inspector, showsaveable), "0");
    add_char(c, "objtype", offsetof(t_inspector, objtype), nullptr);
    for (const char *inset : {"top_inset", "bottom_inset"})
        class_addattr(
            c, (object *)attr_offset_new(inset, _sym_long, 0, nullptr, as_method(set_inset),
                                         inset[0] == 't' ? offsetof(t_inspector, top_inset)
                                                         : offsetof(t_inspector, bottom_inset)));
    add_char(c, "savelasttab", offsetof(t_inspector, savelasttab), "0");
    class_addattr(c, (object *)attr_offset_new("controller", _sym_object, 0, nullptr, nullptr,
                                               offsetof(t_inspector, controller)));
    add_char(c, "modal", offsetof(t_inspector, modal), nullptr);
    // The rectangle and the font size are declared by jbox_initclass, not here; the class just
    // gives them its own defaults.
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    class_attr_addattr_parse(c, _sym_fontsize, "default", _sym_float64, 0, "10.");
    // These three calls add further messages to the class and so come before it is registered.
    jinspector_cells_addmethods(c);
    jinspector_tools_addmethods(c);
    jinspector_tabs_addmethods(c);
    class_register(_sym_box, c);
    g_inspector_class = c;
}

}  // namespace

// Makes a row and hands it to x->rows, which owns it; the returned pointer is borrowed. The row
// keeps a pointer to list, so the list must live as long as the row is used. If allocation fails
// the result is null and the map is unchanged.
t_attreditor *attreditor_new(t_inspector *x, t_objectlist *list, symbol *name, long shown,
                             long inner)
{
    t_attreditor *r = (t_attreditor *)object_alloc(g_row_class);
    if (!r)
        return nullptr;
    r->inspector = x;
    r->list = list;
    r->name = name;
    r->attr = objectlist_attr_get(list, name);
    r->dragrole = _sym_attribute;
    r->shown = (char)shown;
    r->inner = (char)inner;
    // A value to go back to is saved for a single object only, since several objects may differ.
    // save_revert tests r->revert before anything has set it, so the code counts on object_alloc
    // returning zeroed memory.
    if (objectlist_count(list) == 1) {
        save_revert(r);
        t_dictionary *proto = dictionary_prototypefromclass(object_class(first_of(r)));
        long pc = 0;
        atom *pa = nullptr;
        // 1 if the class's prototype dictionary holds at least one atom under this name, otherwise
        // 0.
        r->proto_default =
            proto && dictionary_getatoms(proto, name, &pc, &pa) == 0 && pc > 0 ? 1 : 0;
    }
    // The varname row counts as basic even if its objects don't mark the attribute so.
    r->basic = objectlist_attr_allbasic(list, name) || name == _sym_varname;
    r->boxattr = (char)objectlist_attr_alljboxattr(list, name);
    store_row(x, r);
    return r;
}

// Compares the first object's present value with the saved one. With 1 2 saved, a present 1 2 3
// differs by count and 1 5 differs at the second atom, so both give 1. With nothing saved, or an
// empty present value, the answer is 0.
long attreditor_changed(t_attreditor *r)
{
    if (r->revert_count == 0)
        return 0;
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(first_of(r), r->name, &count, &atoms);
    bool changed = count > 0 && (count != r->revert_count);
    for (long i = 0; count > 0 && !changed && i < count; i++)
        changed = !atom_equal(atoms + i, r->revert + i);
    if (atoms)
        sysmem_freeptr(atoms);
    return changed;
}

// Tries three sources in turn: the attribute's own category, if not empty; "Uncategorized", if the
// list mixes classes; else the class name of the first object. So a row without a category over
// two objects of one class is listed under that class.
symbol *attreditor_category(t_attreditor *r)
{
    object *o = first_of(r);
    long count = 0;
    atom *atoms = nullptr;
    symbol *cat = nullptr;
    if (object_attr_get(o, r->name) &&
        object_attr_attr_getvalueof(o, r->name, _sym_category, &count, &atoms) == 0 && count > 0)
        cat = atom_getsym(atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    if (cat && *cat->name)
        return cat;
    if (objectlist_count(r->list) > 1 && !objectlist_sameclass(r->list))
        return gensym_tr("Uncategorized");
    return object_classname(o);
}

// Can be called repeatedly; calls after the first return at once. The row class is made before the
// inspector class, so g_row_class is set by the time a box can be created.
KIV_EXPORT void jinspector_initclass(void)
{
    if (g_inspector_class)
        return;
    objectlist_initclass();
    symobj_initclass();
    jdataview_initclass();
    make_row_class();
    make_inspector_class();
    jinspector_controller_initclass();
    singleinspector_initclass();
    tabbox_initclasses();
    jinspector_recent_init();
    jinspector_definepreferences();
}

// Makes the rows of a new box and starts listening to its objects. Object rows come first and box
// rows second, since store_row lets the later one win. A null box or an empty selection does
// nothing.
KIV_EXPORT void jinspector_initialize(object *box)
{
    t_inspector *x = (t_inspector *)box;
    if (!x || objectlist_count(x->inspectees) == 0)
        return;
    x->inner = nullptr;
    t_objectlist *inner = inner_objects(x);
    long made_inner = 0;
    if (inner) {
        long n = 0;
        symbol **names = nullptr;
        objectlist_getcommonobjattributes(inner, &n, &names);
        make_rows(x, inner, names, n, 1);
        made_inner = n;
        if (names)
            sysmem_freeptr(names);
    }
    long n = 0;
    symbol **names = nullptr;
    objectlist_getcommonboxattributes(x->inspectees, &n, &names);
    // A name the box and its object both have is listed once, as a box row.
    make_rows(x, x->inspectees, names, n, 0);
    if (names)
        sysmem_freeptr(names);
    // If the boxes share no attribute, nothing is categorized or attached, and the object rows
    // made above are removed again below.
    if (n > 0) {
        jinspector_collectcategories(x);
        jinspector_analyzeattributes(x);
        objectlist_attach(x->inspectees, box);
        // The box takes over the inner list if it gave at least one name. Clearing the local
        // pointer marks the handover, so the cleanup below is skipped and the list is freed in
        // inspector_free.
        if (made_inner) {
            x->inner = inner;
            objectlist_attach(inner, box);
            inner = nullptr;
        }
    }
    if (inner && !x->inner) {
        // Rows over a list nobody keeps would point at freed memory.
        for (auto it = x->rows->begin(); it != x->rows->end();) {
            if (it->second->list == inner) {
                object_free(it->second);
                // erase returns the next position; stepping on from the erased one would use an
                // invalid iterator.
                it = x->rows->erase(it);
            } else {
                ++it;
            }
        }
        object_free(inner);
    }
}

// Returns 0 if the name has a row and an error code if not. The row argument is optional and
// becomes null on a miss; a row found there still belongs to the box.
KIV_EXPORT long jinspector_lookupattr(object *box, symbol *name, object **row)
{
    t_inspector *x = (t_inspector *)box;
    auto it = x->rows->find(name);
    if (row)
        *row = it == x->rows->end() ? nullptr : (object *)it->second;
    return it == x->rows->end() ? KIV_ERR_GENERIC : 0;
}

// Tells whether o is inspected, and whether as a selected object (*inspectee is 1) or as one held
// by a selected box (0). The selection is searched first, so an object in both lists counts as
// selected. For a stranger *inspectee isn't written.
KIV_EXPORT long jinspector_isclient(object *box, object *o, long *inspectee)
{
    t_inspector *x = (t_inspector *)box;
    if (objectlist_contains(x->inspectees, o)) {
        if (inspectee)
            *inspectee = 1;
        return 1;
    }
    if (objectlist_contains(x->inner, o)) {
        if (inspectee)
            *inspectee = 0;
        return 1;
    }
    return 0;
}

// Redraws the value cell alone; names without a row, and rows that aren't shown, are skipped.
KIV_EXPORT void jinspector_redrawattribute(object *box, symbol *name)
{
    t_inspector *x = (t_inspector *)box;
    auto it = x->rows->find(name);
    if (it != x->rows->end() && it->second->shown)
        jdataview_redrawcell(x->dv, _sym_value, it->second);
}
