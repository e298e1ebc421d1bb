// The "obc" box (obc.h): the categories of its last filtering, its
// selection attributes and the messages the Object Explorer sends it. It
// answers the same messages as the icon palette, so that the explorer can
// show either. The box draws nothing itself: each view shows an
// ObjectsByCategoryComponent. Main thread.

#include "jpatcherlib/browser/obc.h"

#include "jpatcherlib/browser/ObjectsByCategoryComponent.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <string>

namespace {

// Connects the explorer's messages to a list component and keeps what must outlast it: the
// filtered categories and the selection in the box, the open sections in a table shared by the
// boxes. A filtering saves the section states, rebuilds the CategoryList and then tells the
// component its content changed. Selections and other events come back through obc_setselected and
// obc_tell. obc_initclass has to run before the first box is made, and a box works without a view,
// answering from its own fields where it can.
kivclass *g_class = nullptr;

// Which sections were open, by category name, shared by every list.
DisclosureTable &disclosure()
{
    // Lives until the program ends, so the states outlast the boxes and views that saved them.
    static DisclosureTable table;
    return table;
}

void obc_performfilter(t_obc *x, objdata_filterfn fn, void *arg, long flags, long count,
                       object **owners)
{
    // The states are saved before the filter replaces the categories, while the component still
    // matches the old list. A component just built is passed over, so it can't overwrite
    // remembered states with its starting ones.
    if (x->component && !x->component->isJustBuilt())
        x->component->saveDisclosure();
    x->categories->filter(fn, arg, flags, count, owners);
    // Comes after the filter, as the component has to see the new categories. Without a view the
    // result simply waits in x->categories.
    if (x->component)
        x->component->contentChanged();
}

void obc_getcategories(t_obc *x, long *count, symbol ***array)
{
    x->categories->names(count, array);
}

void obc_disclosecategory(t_obc *x, symbol *name)
{
    if (x->component)
        x->component->discloseCategory(name);
}

void obc_scrolltocategory(t_obc *x, symbol *name)
{
    if (x->component)
        x->component->scrollToCategory(name);
}

// Counted by the component, so the answer is 0 while no view is open, whatever the last filtering
// found.
long obc_count(t_obc *x) { return x->component ? x->component->count() : 0; }

// Reads the box's field rather than the component, so the selection is known without a view too.
void obc_getname(t_obc *x, symbol **out)
{
    if (out)
        *out = x->selectedname;
}

void obc_newpatcherview(t_obc *x, object *view)
{
    if (!view)
        return;
    auto *c = new ObjectsByCategoryComponent(x);
    c->setVisible(true);
    // The box tracks one component, the newest; filtering, disclosing and scrolling act on that
    // one.
    x->component = c;
    // The explicit cast gives the receiver a true juce::Component pointer, which an untyped
    // argument would not do for a derived class.
    object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, (juce::Component *)c);
}

// The view owns the component and deletes it after this.
void obc_freepatcherview(t_obc *x, object *)
{
    // Saving must come before the pointer is cleared, and the component is still alive at this
    // point. The next view's component can then look the states up by category name.
    if (x->component)
        x->component->saveDisclosure();
    x->component = nullptr;
}

void obc_viewnothing(t_obc *, object *) {}

long obc_notify(t_obc *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *obc_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_obc *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // The list and the default symbols are in place before attr_dictionary_process, so attributes
    // missing from the dictionary keep a valid symbol.
    x->categories = new CategoryList;
    x->dragrole = _sym_object;
    x->selectedname = _sym_nothing;
    x->fontname = _sym_nothing;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void obc_free(t_obc *x)
{
    // The categories outlive the box part, in case a message during jbox_free still asks for them.
    jbox_free(&x->box);
    delete x->categories;
    x->categories = nullptr;
}

}  // namespace

void obc_setselected(t_obc *x, symbol *name)
{
    // Uses the attribute instead of the field, and turns null into _sym_nothing so that readers of
    // selectedname get a real symbol.
    object_attr_setsym(x, gensym("selectedname"), name ? name : _sym_nothing);
}

// Passes data on untouched; its type is agreed for each message between the component and the
// client.
void obc_tell(t_obc *x, symbol *message, void *data) { object_notify(x, message, data); }

void obc_savedisclosure(symbol *category, bool open) { disclosure().save(category, open); }

long obc_disclosure(symbol *category) { return disclosure().state(category); }

void obc_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("obc", as_method(obc_new), as_method(obc_free), sizeof(t_obc), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    // Needed because obc_new gives up when its arguments hold no dictionary.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(obc_notify), ATOM_CANT},
        {"newpatcherview", as_method(obc_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(obc_freepatcherview), ATOM_CANT},
        {"patcherview_vis", as_method(obc_viewnothing), ATOM_CANT},
        {"patcherview_invis", as_method(obc_viewnothing), ATOM_CANT},
        {"performfilter", as_method(obc_performfilter), ATOM_CANT},
        {"getcategories", as_method(obc_getcategories), ATOM_CANT},
        {"disclosecategory", as_method(obc_disclosecategory), ATOM_CANT},
        {"scrolltocategory", as_method(obc_scrolltocategory), ATOM_CANT},
        {"count", as_method(obc_count), ATOM_CANT},
        {"getname", as_method(obc_getname), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0 0 100 100");
    // These attributes are bound by offset and have no setter here, so setting one changes the
    // field without telling the component from this file.
    categorylist_addsavedattr(c, "selectedname", _sym_symbol, (long)offsetof(t_obc, selectedname));
    categorylist_addsavedattr(c, "fontname", _sym_symbol, (long)offsetof(t_obc, fontname));
    categorylist_addsavedattr(c, "dragrole", _sym_symbol, (long)offsetof(t_obc, dragrole));
    categorylist_addsavedattr(c, "scrollpos", _sym_float64, (long)offsetof(t_obc, scrollpos));
    class_register(_sym_box, c);
    // Assigned only once registration is done, which also makes a second call return at once.
    g_class = c;
}
