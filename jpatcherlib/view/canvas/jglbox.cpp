// GL boxes: an object that draws with OpenGL makes one for its box; in
// every view it puts a component into the box component, hands the object
// that component as the native view to attach its OpenGL context to (JUCE's
// OpenGLContext::attachTo), forwards mouse events to the box and reports
// moves. Without a display that offers one there is nothing to draw on: the
// object hears of no native view and the console says why.

#include "jpatcherlib/view/canvas/jglbox.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

struct t_jglbox;

// Each instance watches the patcher component through ComponentMovementWatcher, so a move of the
// patcher or of one of its parents is reported as well, which the box's own bounds would not show.
// The handler then tells the owner through notifymoveresize.
class GLBoxComponent : public juce::Component, public juce::ComponentMovementWatcher
{
public:
    GLBoxComponent(t_jglbox *gl, object *view, juce::Component &patcher, BoxComponent *box);

    void mouseEnter(const juce::MouseEvent &e) override
    {
        forward(e, &juce::Component::mouseEnter);
    }
    void mouseExit(const juce::MouseEvent &e) override { forward(e, &juce::Component::mouseExit); }
    void mouseDown(const juce::MouseEvent &e) override { forward(e, &juce::Component::mouseDown); }
    void mouseUp(const juce::MouseEvent &e) override { forward(e, &juce::Component::mouseUp); }
    void mouseDrag(const juce::MouseEvent &e) override { forward(e, &juce::Component::mouseDrag); }
    void mouseMove(const juce::MouseEvent &e) override { forward(e, &juce::Component::mouseMove); }
    void mouseDoubleClick(const juce::MouseEvent &e) override
    {
        forward(e, &juce::Component::mouseDoubleClick);
    }
    void componentMovedOrResized(bool, bool) override;
    // The watcher base class declares this and the next callback pure virtual, so both need a body
    // even though nothing is done here.
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    void forward(const juce::MouseEvent &e,
                 void (juce::Component::*handler)(const juce::MouseEvent &))
    {
        // box is null when the view's component was not a BoxComponent, and the event is then
        // dropped. An event that began on the box itself is not sent back to it. Positions are
        // translated: with this component at (10, 20) in the box, a click at (5, 5) arrives as
        // (15, 25). The member pointer still dispatches virtually, so BoxComponent's own overrides
        // run.
        if (box && e.originalComponent != box)
            (box->*handler)(e.getEventRelativeTo(box));
    }

    t_jglbox *gl;
    object *view;
    BoxComponent *box;
};

// The object header comes first, so that a pointer to this struct also serves as an object
// pointer. The component pointer is borrowed: no code here deletes the component, which is handed
// to the view in newpatcherview.
struct t_jglbox {
    object ob;
    void *obex;
    object *owner;
    GLBoxComponent *component;
};

kivclass *g_class = nullptr;

void notifymoveresize(t_jglbox *x, object *view)
{
    // An owner without a method for this message is skipped, so handling it is optional.
    if (x->owner && zgetfn(x->owner, _sym_boxscreenrectchanged))
        object_method(x->owner, _sym_boxscreenrectchanged, view);
}

GLBoxComponent::GLBoxComponent(t_jglbox *g, object *v, juce::Component &patcher, BoxComponent *b)
    : juce::ComponentMovementWatcher(&patcher), gl(g), view(v), box(b)
{
    setOpaque(true);
    setVisible(false);
}

void GLBoxComponent::componentMovedOrResized(bool, bool) { notifymoveresize(gl, view); }

// The message manager is tested first, without creating one, so that a run without a user
// interface never gets as far as asking the Desktop. No OpenGL context is tried here.
bool display_offers_gl()
{
    return juce::MessageManager::getInstanceWithoutCreating() &&
           juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void *jglbox_new(object *owner)
{
    // A box object without an owner is refused, since the later messages to the view name the
    // owner to say which box is meant.
    if (!owner)
        return nullptr;
    auto *x = (t_jglbox *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->component = nullptr;
    object_attach_byptr(x, owner);
    return x;
}

void jglbox_free(t_jglbox *x)
{
    if (x->owner)
        object_detach_byptr(x, x->owner);
}

long notify(t_jglbox *, symbol *, symbol *, void *, void *) { return 0; }

void newpatcherview(t_jglbox *x, object *view)
{
    // Both pointers start as null and the view fills them in through their addresses. If either is
    // still null afterwards, no component is made for this view.
    juce::Component *patcher = nullptr;
    object_method(view, _sym_getcomponent, &patcher);
    juce::Component *boxc = nullptr;
    object_method(view, _sym_boxcomponent, x->owner, &boxc);
    if (!patcher || !boxc)
        return;
    if (x->component)
        error("ERROR GLBoxComponent should be NULL");
    // This only reports. The component is still made and contained, so setrect and setvisible go
    // on working, while nativewindow withholds it.
    if (!display_offers_gl())
        error("jglbox: no display offers OpenGL here, the box stays empty");
    x->component = new GLBoxComponent(x, view, *patcher, dynamic_cast<BoxComponent *>(boxc));
    object_method(view, _sym_setcontainedcomponent, x->owner, x->component);
    // Hidden once more after the hand-over, so that it stays so until a setvisible message,
    // whatever the containing call did to it.
    x->component->setVisible(false);
}

// Only the pointer is forgotten. From then on nativewindow, setvisible and setrect do nothing
// until the next newpatcherview.
void freepatcherview(t_jglbox *x, object *) { x->component = nullptr; }
void notify_locked(t_jglbox *, object *) {}

void nativewindow(t_jglbox *x, void **out)
{
    // Without a component or display, *out is left untouched, so the caller has to set it to null
    // beforehand to notice.
    if (x->component && out && display_offers_gl())
        *out = x->component;
}

void setvisible(t_jglbox *x, long on)
{
    if (x->component)
        x->component->setVisible(on != 0);
}

void setrect(t_jglbox *x, t_rect *r)
{
    // The casts cut towards zero: a width of 99.8 becomes 99.
    if (x->component && r)
        x->component->setBounds((int)r->x, (int)r->y, (int)r->width, (int)r->height);
}

const class_methodentry kMethods[] = {
    {"notify", as_method(notify), ATOM_CANT},
    {"newpatcherview", as_method(newpatcherview), ATOM_CANT},
    {"freepatcherview", as_method(freepatcherview), ATOM_CANT},
    {"patcherview_notify_locked", as_method(notify_locked), ATOM_CANT},
    {"nativewindow", as_method(nativewindow), ATOM_CANT},
    {"setvisible", as_method(setvisible), ATOM_CANT},
    {"setrect", as_method(setrect), ATOM_CANT},
};

}  // namespace

void jglbox_initclass()
{
    // A second call returns here, so the class is registered once. g_class is also what jglbox_new
    // allocates from, so this has to run before the first object is made.
    if (g_class)
        return;
    kivclass *c = class_new("jglbox", as_method(jglbox_new), as_method(jglbox_free),
                            sizeof(t_jglbox), nullptr, ATOM_CANT, 0);
    class_obexoffset_set(c, offsetof(t_jglbox, obex));
    class_addmethods(c, kMethods);
    class_register(_sym_nobox, c);
    g_class = c;
}
