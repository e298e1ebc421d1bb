// The "iconpalette" box (iconpalette.h): the categories of its last
// filtering, the cell size and selection attributes, and the messages the
// Object Explorer sends it. The palette draws nothing itself: each view
// shows a ContainedComponent. Main thread.

#include "jpatcherlib/browser/iconpalette.h"

#include "jpatcherlib/browser/ContainedComponent.h"
#include "jpatcherlib/browser/IconPaletteGeometry.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

namespace {

// Links the messages and attributes of an icon palette box to the component that shows it.
// performfilter rebuilds the box's CategoryList and then has the component regenerate from it,
// while size and params only ask for a refresh. Clicks travel the other way, through
// iconpalette_setselected and iconpalette_tell to the box's clients. Open and closed headers live
// in a table outside the boxes, so they survive when a view and its component go.
// iconpalette_initclass must run before a palette is made.
kivclass *g_class = nullptr;

// Which headers were open, by category name, shared by every palette.
DisclosureTable &disclosure()
{
    // Built on first use and kept until the program ends, so it does not depend on the start-up
    // order of other globals.
    static DisclosureTable table;
    return table;
}

// Does nothing without a view, which lets the size setters run while iconpalette_new is still
// reading the dictionary.
void refresh(t_iconpalette *x)
{
    if (x->component)
        x->component->refresh();
}

// Missing arguments leave their dimension alone and values below 1 become 1: "size 0 30" gives 1
// by 30, and "size 40" changes the width only.
void iconpalette_size(t_iconpalette *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && argv)
        x->xsize = std::max<long>(1, (long)atom_getlong(argv));
    if (argc > 1 && argv)
        x->ysize = std::max<long>(1, (long)atom_getlong(argv + 1));
    refresh(x);
}

void iconpalette_params(t_iconpalette *x, symbol *, long argc, atom *argv)
{
    auto &p = icongeometry::params();
    // The order of this array is the argument order of the message, and its length is the 7 in the
    // loop below. "params 32 11" sets iconSize and fontSize and leaves the other five. The values
    // belong to icongeometry, not to x.
    double *fields[] = {&p.iconSize,    &p.fontSize,   &p.hMargin,   &p.topMargin,
                        &p.labelMargin, &p.textBorder, &p.iconBorder};
    for (long i = 0; i < argc && i < 7 && argv; i++)
        *fields[i] = atom_getfloat(argv + i);
    refresh(x);
}

// Goes through iconpalette_size, with the current height as second argument, so that a value set
// as an attribute gets the same lower limit and refresh as the message. An empty value keeps the
// current width.
long set_xsize(t_iconpalette *x, void *, long argc, atom *argv)
{
    atom a[2];
    atom_setlong(a, argc > 0 && argv ? atom_getlong(argv) : x->xsize);
    atom_setlong(a + 1, x->ysize);
    iconpalette_size(x, nullptr, 2, a);
    return 0;
}

long set_ysize(t_iconpalette *x, void *, long argc, atom *argv)
{
    atom a[2];
    atom_setlong(a, x->xsize);
    atom_setlong(a + 1, argc > 0 && argv ? atom_getlong(argv) : x->ysize);
    iconpalette_size(x, nullptr, 2, a);
    return 0;
}

// The categories are filtered even with no view, so getcategories can answer and a later component
// finds them ready.
void iconpalette_performfilter(t_iconpalette *x, objdata_filterfn fn, void *arg, long flags,
                               long count, object **owners)
{
    x->categories->filter(fn, arg, flags, count, owners);
    if (x->component) {
        // A component that has only just been built is not asked for its header states, so the
        // states remembered earlier stay as they are.
        if (!x->component->isJustBuilt())
            x->component->saveDisclosure();
        x->component->regenerate();
    }
}

void iconpalette_getcategories(t_iconpalette *x, long *count, symbol ***array)
{
    x->categories->names(count, array);
}

void iconpalette_disclosecategory(t_iconpalette *x, symbol *name)
{
    if (x->component)
        x->component->discloseCategory(name);
}

void iconpalette_scrolltocategory(t_iconpalette *x, symbol *name)
{
    if (x->component)
        x->component->scrollToCategory(name);
}

// The count comes from the component, so it is 0 without a view even if the filter found
// categories.
long iconpalette_count(t_iconpalette *x) { return x->component ? x->component->count() : 0; }

void iconpalette_getname(t_iconpalette *x, symbol **out)
{
    if (out)
        *out = x->selectedname;
}

void iconpalette_dragobjectcreated(t_iconpalette *x, object *made)
{
    iconpalette_tell(x, gensym("dragobjectcreated"), made);
}

void iconpalette_iconaltclicked(t_iconpalette *x, symbol *action)
{
    iconpalette_tell(x, gensym("iconaltclicked"), action);
}

void iconpalette_newpatcherview(t_iconpalette *x, object *view)
{
    if (!view)
        return;
    auto *c = new ContainedComponent(x);
    c->setVisible(true);
    // From here on the messages that need a component go to this newest one; an earlier view's
    // component is no longer reached through the box.
    x->component = c;
    // Cast to the base class first, because the untyped call can't adjust the pointer by itself.
    object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, (juce::Component *)c);
}

// The view owns the component and deletes it after this.
void iconpalette_freepatcherview(t_iconpalette *x, object *)
{
    // The last chance to read the headers: after this message the component is deleted. The
    // pointer is then cleared so later messages skip it.
    if (x->component)
        x->component->saveDisclosure();
    x->component = nullptr;
}

void iconpalette_viewnothing(t_iconpalette *, object *) {}

long iconpalette_notify(t_iconpalette *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *iconpalette_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_iconpalette *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->categories = new CategoryList;
    x->dragrole = _sym_object;
    // Defaults go in before the dictionary is read. Each size setter passes on the other dimension
    // too, so both must hold a sensible value by then.
    x->xsize = 68;
    x->ysize = 54;
    x->selectedname = _sym_nothing;
    x->fontname = _sym_nothing;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void iconpalette_free(t_iconpalette *x)
{
    jbox_free(&x->box);
    delete x->categories;
    x->categories = nullptr;
}

}  // namespace

void iconpalette_setselected(t_iconpalette *x, symbol *action)
{
    // Set through the attribute rather than by writing the field, so the change takes the same
    // path as one made from outside. Null becomes _sym_nothing, which keeps getname from giving
    // out null.
    object_attr_setsym(x, gensym("selectedname"), action ? action : _sym_nothing);
}

void iconpalette_tell(t_iconpalette *x, symbol *message, void *data)
{
    // The data is untyped and its meaning depends on the message: the object made for
    // dragobjectcreated, a symbol for iconaltclicked. Clients must check the message before they
    // cast it.
    object_notify(x, message, data);
}

void iconpalette_savedisclosure(symbol *category, bool open) { disclosure().save(category, open); }

long iconpalette_disclosure(symbol *category) { return disclosure().state(category); }

void iconpalette_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("iconpalette", as_method(iconpalette_new), as_method(iconpalette_free),
                            sizeof(t_iconpalette), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(iconpalette_notify), ATOM_CANT},
        {"newpatcherview", as_method(iconpalette_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(iconpalette_freepatcherview), ATOM_CANT},
        {"patcherview_vis", as_method(iconpalette_viewnothing), ATOM_CANT},
        {"patcherview_invis", as_method(iconpalette_viewnothing), ATOM_CANT},
        {"performfilter", as_method(iconpalette_performfilter), ATOM_CANT},
        {"getcategories", as_method(iconpalette_getcategories), ATOM_CANT},
        {"disclosecategory", as_method(iconpalette_disclosecategory), ATOM_CANT},
        {"scrolltocategory", as_method(iconpalette_scrolltocategory), ATOM_CANT},
        {"count", as_method(iconpalette_count), ATOM_CANT},
        {"getname", as_method(iconpalette_getname), ATOM_CANT},
        {"dragobjectcreated", as_method(iconpalette_dragobjectcreated), ATOM_CANT},
        {"iconaltclicked", as_method(iconpalette_iconaltclicked), ATOM_CANT},
        {"size", as_method(iconpalette_size), ATOM_GIMME},
        {"params", as_method(iconpalette_params), ATOM_GIMME},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0 0 100 100");
    categorylist_addsavedattr(c, "dragrole", _sym_symbol, (long)offsetof(t_iconpalette, dragrole));
    // The two sizes have setters because they need the lower limit and a refresh; the other
    // attributes here have none.
    categorylist_addsavedattr(c, "xsize", _sym_long, (long)offsetof(t_iconpalette, xsize),
                              as_method(set_xsize));
    categorylist_addsavedattr(c, "ysize", _sym_long, (long)offsetof(t_iconpalette, ysize),
                              as_method(set_ysize));
    categorylist_addsavedattr(c, "selectedname", _sym_symbol,
                              (long)offsetof(t_iconpalette, selectedname));
    categorylist_addsavedattr(c, "fontname", _sym_symbol, (long)offsetof(t_iconpalette, fontname));
    categorylist_addsavedattr(c, "scrollpos", _sym_float64,
                              (long)offsetof(t_iconpalette, scrollpos));
    class_register(_sym_box, c);
    g_class = c;
}
