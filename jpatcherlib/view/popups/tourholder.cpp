// The "tourholder": the window holder of a tour stop's patcher view, made by
// the view from its holder class name with a dictionary of attributes whose
// "ownerview" is the tour window's view. It owns a TourHolderComponent and
// answers the view's holder messages. Main thread.

#include "jpatcherlib/view/popups/TourHolderComponent.h"

#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

namespace {

// Wraps a TourHolderComponent in an object that a patcher view can drive by messages. Showing,
// hiding, geometry, focus, guide and refit requests are passed to the component, while a few
// questions get a fixed answer here. The owner view comes in as an attribute and is stored in the
// component, not in the struct. tourholder_initclass has to run first, since holder_new allocates
// from the class it stores.
struct t_tourholder {
    object ob;
    // The view that asked for the holder; holder_free does not free it.
    object *view;
    // Owned. The message methods use it without a test, so it has to exist from construction until
    // holder_free.
    TourHolderComponent *component;
};

kivclass *g_class = nullptr;

long get_ownerview(t_tourholder *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(x->component->getOwnerView(), argc, argv);
}

// A value that is not an object leaves the owner as it was.
long set_ownerview(t_tourholder *x, void *, long argc, atom *argv)
{
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ)
        x->component->setOwnerView((object *)atom_getobj(argv));
    return 0;
}

// The first argument must be the view, and without it nothing is made; the second, a dictionary of
// attributes, may be missing.
void *holder_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = (t_tourholder *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->view = (object *)atom_getobj(argv);
    // Made before the dictionary is read, because set_ownerview writes into the component.
    x->component = new TourHolderComponent(x->view);
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_OBJ && atom_getobj(argv + 1))
        attr_dictionary_process(x, (t_dictionary *)atom_getobj(argv + 1));
    return x;
}

void holder_free(t_tourholder *x)
{
    delete x->component;
    x->component = nullptr;
}

void holder_vis(t_tourholder *x) { x->component->vis(); }
void holder_invis(t_tourholder *x) { x->component->invis(); }

// Widens the component's whole-number rectangle to doubles; a null target is skipped.
void put_rect(juce::Rectangle<int> b, t_rect *r)
{
    if (r)
        *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
}

void holder_getrect(t_tourholder *x, t_rect *r) { put_rect(x->component->getBounds(), r); }
void holder_getpatcherrect(t_tourholder *x, t_rect *r)
{
    put_rect(x->component->getPatcherBounds(), r);
}
// Accepted and ignored: a rectangle sent by the view does not move the holder.
void holder_setrect(t_tourholder *, t_rect *) {}

// Writes null when the component does not want the keyboard, so the caller has to test the result.
void holder_getdefaultfocuscomponent(t_tourholder *x, juce::Component **out)
{
    if (out)
        *out = x->component->getWantsKeyboardFocus() ? x->component : nullptr;
}

// The peer is null while the component is in no window.
void holder_getcomponentpeer(t_tourholder *x, juce::ComponentPeer **out)
{
    if (out)
        *out = x->component->getPeer();
}

long holder_paintsbackground(t_tourholder *) { return 1; }

void holder_helpok(t_tourholder *, long *out)
{
    if (out)
        *out = 0;
}

long holder_notify(t_tourholder *) { return 0; }

void holder_setguide(t_tourholder *x, object *tour) { x->component->setGuide(tour); }

// The window frame was resized: the holder follows it.
void holder_refit(t_tourholder *x) { x->component->fitToFrame(); }

// ATOM_CANT marks methods that take raw C arguments instead of atoms, so each signature has to
// match what the sender passes.
const class_methodentry kMethods[] = {
    {"vis", as_method(holder_vis), ATOM_CANT},
    {"invis", as_method(holder_invis), ATOM_CANT},
    {"getrect", as_method(holder_getrect), ATOM_CANT},
    {"getpatcherrect", as_method(holder_getpatcherrect), ATOM_CANT},
    {"setrect", as_method(holder_setrect), ATOM_CANT},
    {"getdefaultfocuscomponent", as_method(holder_getdefaultfocuscomponent), ATOM_CANT},
    {"getcomponentpeer", as_method(holder_getcomponentpeer), ATOM_CANT},
    {"paintsbackground", as_method(holder_paintsbackground), ATOM_CANT},
    {"helpok", as_method(holder_helpok), ATOM_CANT},
    {"notify", as_method(holder_notify), ATOM_CANT},
    {"setguide", as_method(holder_setguide), ATOM_CANT},
    {"refit", as_method(holder_refit), ATOM_CANT},
};

}  // namespace

void tourholder_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("tourholder", as_method(holder_new), as_method(holder_free),
                            sizeof(t_tourholder), nullptr, ATOM_GIMME, 0);
    if (t_attr *a = attribute_new("ownerview", _sym_object, 0, as_method(get_ownerview),
                                  as_method(set_ownerview)))
        class_addattr(c, (object *)a);
    class_addmethods(c, kMethods);
    class_register(_sym_nobox, c);
    // Stored last, when the class is complete; the guard at the top relies on it to register only
    // once.
    g_class = c;
}
