// The "results" box (see results.h): its attributes, its controller and the
// lists of its views. The protocol's questions are asked by each view's
// ResultsModel; the box answers "refresh", "repaintrow", "popup" and the
// "selected" attribute on the list of the newest view still open.

#include "jpatcherlib/browser/results.h"

#include "jpatcherlib/browser/ResultsComponent.h"
#include "jpatcherlib/browser/browserboxes.h"
#include "jpatcherlib/browser/resultsprotocol.h"
#include "jpatcherlib/styles/paletteboxes.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/method.h"
#include "kiv/registry.h"

#include <new>

namespace {

// Connects a controller to the lists shown in the box's views, without storing any rows. A new
// view gets its own list component, which is registered by view and recorded as the newest. A
// refresh reaches the lists of all open views and then tells the box's clients, while row
// repaints, popups and the selection go to one list, found through newest. The controller is found
// by name when the box is made, and its pointer is cleared when it reports that it is freed.
kivclass *g_class = nullptr;

// Falls back to another open list once the recorded one is deleted, and gives null when none is
// left.
ResultsComponent *newest(t_results *x)
{
    return resultsprotocol::newestOf(x->newest, x->components);
}

// The list is registered and recorded before the view receives it, so a message that arrives
// during the hand-over already finds it.
void results_newpatcherview(t_results *x, object *view)
{
    if (!view)
        return;
    auto *c = x->components->replace(view, new ResultsComponent(x));
    *x->newest = c;
    c->setVisible(true);
    object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, (juce::Component *)c);
}

// The view's box component owns the list and deletes it with the view; the
// box's safe pointers to it turn null then.
void results_viewnothing(t_results *, object *) {}

// The notice follows the refreshes, so a client that reacts by reading the box finds the lists
// already updated.
void results_refresh(t_results *x)
{
    x->components->forEach([](ResultsComponent &c) { c.refresh(); });
    object_notify(x, gensym("results_refreshed"), nullptr);
}

void results_repaintrow(t_results *x, long row)
{
    if (ResultsComponent *c = newest(x))
        c->getListBox().repaintRow((int)row);
}

// The row's rectangle on the screen goes to the controller after the row.
void results_popup(t_results *x, symbol *message, long row)
{
    ResultsComponent *c = newest(x);
    if (!c || !x->controller || !message)
        return;
    juce::ListBox &list = c->getListBox();
    // The row's position is first taken relative to the list's top left corner, then moved to the
    // screen. With the list at (300, 200) and the row 40 below its top, the result starts at (300,
    // 240).
    const juce::Rectangle<int> area = list.localAreaToGlobal(list.getRowPosition((int)row, true));
    t_rect screen = {(double)area.getX(), (double)area.getY(), (double)area.getWidth(),
                     (double)area.getHeight()};
    // The rectangle lives on this stack frame, so the controller has to copy it if it needs it
    // after the call.
    object_method(x->controller, message, (void *)(intptr_t)row, &screen);
}

// The pointer is cleared before the base box handles the message, so later popups find no
// controller and do nothing.
long results_notify(t_results *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (sender && sender == x->controller && msg == _sym_free)
        x->controller = nullptr;
    return jbox_notify(&x->box, s, msg, sender, data);
}

long results_selected_get(t_results *x, void *, long *count, atom **atoms)
{
    return resultsprotocol::rowsToAtoms(
        newest(x) ? newest(x)->getSelected() : juce::SparseSet<int>(), count, atoms);
}

// Without an open view the rows are dropped, because the box has no place of its own to keep a
// selection.
long results_selected_set(t_results *x, void *, long count, atom *atoms)
{
    if (ResultsComponent *c = newest(x)) {
        const juce::SparseSet<int> rows = resultsprotocol::rowsFromAtoms(count, atoms);
        c->setSelected(rows);
    }
    return 0;
}

void *results_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_results *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->components = new ViewComponents<ResultsComponent>;
    x->newest = new juce::Component::SafePointer<ResultsComponent>;
    // Set ahead of the dictionary, so a box that names no prefix uses "results" and one that does
    // overrides it.
    x->prefix = gensym("results");
    x->kind = _sym_nothing;
    x->controllername = _sym_nothing;
    attr_dictionary_process(x, d);
    // Runs after the dictionary is read, since the name comes from there. An object bound to the
    // name later is not picked up.
    if (x->controllername && x->controllername->thing) {
        x->controller = x->controllername->thing;
        object_attach_byptr_register(x, x->controller, _sym_nobox);
    }
    jbox_ready(&x->box);
    return x;
}

void results_free(t_results *x)
{
    // A controller that outlives the box must stop sending it notices, so the detach comes before
    // anything is torn down.
    if (x->controller)
        object_detach_byptr(x, x->controller);
    x->controller = nullptr;
    // The lists' records are deleted only after jbox_free returns, so a message sent to the box
    // meanwhile still finds them.
    jbox_free(&x->box);
    delete x->components;
    delete x->newest;
    x->components = nullptr;
    x->newest = nullptr;
}

}  // namespace

void results_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("results", as_method(results_new), as_method(results_free),
                            sizeof(t_results), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Matches results_new, which reads its arguments as a dictionary and makes no box without one.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"notify", as_method(results_notify), ATOM_CANT},
        {"newpatcherview", as_method(results_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(results_viewnothing), ATOM_CANT},
        {"patcherview_vis", as_method(results_viewnothing), ATOM_CANT},
        {"patcherview_invis", as_method(results_viewnothing), ATOM_CANT},
        {"refresh", as_method(results_refresh), ATOM_NONE},
        {"repaintrow", as_method(results_repaintrow), ATOM_CANT},
        {"popup", as_method(results_popup), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0 0 100 100");
    using paletteboxes::add_attr;
    add_attr(c, attr_offset_new("controllername", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_results, controllername)));
    add_attr(c, attr_offset_new("prefix", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_results, prefix)));
    add_attr(c, attr_offset_new("kind", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_results, kind)));
    add_attr(c, attr_offset_new("multiselect", _sym_char, 0, nullptr, nullptr,
                                (long)offsetof(t_results, multiselect)));
    // Has no field behind it: both accessors work on the newest list.
    add_attr(c, attribute_new("selected", _sym_long, 0, as_method(results_selected_get),
                              as_method(results_selected_set)));
    class_register(_sym_box, c);
    g_class = c;
}
