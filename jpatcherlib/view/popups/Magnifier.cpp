// The magnifier (Magnifier.h): its lens component, its settings button and
// the "magnifier" object that watches the two views it joins.

#include "jpatcherlib/view/popups/Magnifier.h"

#include "jpatcherlib/view/popups/MagnifierGeometry.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_services.h"

#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "core/internal/kivobj.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

namespace {

// The object header must stay first, since pointers to it are cast back to this type. The two view
// fields are set through set_view only, which keeps them in step with the attachments that bring
// notifications.
struct t_magnifier {
    object ob;
    PatcherMagnifierComponent *component;
    object *patcherview;
    object *floatingpatcherview;
};

kivclass *g_class = nullptr;
// The one magnifier that magnifier_toggle creates on first use and keeps until magnifier_shutdown.
t_magnifier *g_magnifier = nullptr;
// One copy between the views at a time: the write of a copied attribute
// notifies again, and that notification must not copy it back.
bool g_synchronizing = false;

}  // namespace

// ---- SettingsButtonComponent ----

void SettingsButtonComponent::mouseDown(const juce::MouseEvent &)
{
    if (listener)
        listener->settingsButtonClicked();
}

void SettingsButtonComponent::paint(juce::Graphics &g)
{
    const auto area = getLocalBounds().toFloat();
    const float w = area.getWidth(), h = area.getHeight();
    g.setGradientFill(
        juce::ColourGradient(juce::Colours::white, 0, 0, juce::Colour(0xffd3d3d3), 0, h, false));
    g.fillRoundedRectangle(area, 3.0f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(area, 3.0f, 1.0f);
    juce::Path triangle;
    // The triangle points down and scales with the button: at 20 by 10 its corners are (4, 3),
    // (16, 3) and (10, 7).
    triangle.addTriangle(0.2f * w, 0.3f * h, 0.8f * w, 0.3f * h, 0.5f * w, 0.7f * h);
    g.fillPath(triangle);
}

// ---- PatcherMagnifierComponent ----

PatcherMagnifierComponent::PatcherMagnifierComponent(object *m)
    : synchronized{S("presentation"), S("locked"), S("selectedboxes"), S("selectedlines")},
      magnifier(m)
{
    addAndMakeVisible(settingsButton);
    addAndMakeVisible(lensHolder);
    setAlwaysOnTop(true);
    // Setting the size runs resized(), which builds the lens and grip paths and places both
    // children.
    setBounds(100, 100, 200, 200);
}

PatcherMagnifierComponent::~PatcherMagnifierComponent()
{
    // Switching off through toggle() removes the global mouse and focus listeners, which would
    // otherwise keep a pointer to a deleted component.
    if (isOnDesktop())
        toggle();
    freePatcherview();
}

// Being on the desktop is the on/off state; visibility is not, because globalFocusChanged hides
// the lens while it is still switched on.
void PatcherMagnifierComponent::toggle()
{
    if (!isOnDesktop()) {
        setVisible(true);
        positionMagnifier();
        // The window takes no key presses, so typing continues to go to the patcher being edited.
        addToDesktop(juce::ComponentPeer::windowIgnoresKeyPresses);
        // As a global listener the lens also gets mouse events of the application's other
        // components. The handlers below tell these apart by originalComponent.
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        juce::Desktop::getInstance().addFocusChangeListener(this);
        updateWithCurrentPosition();
    } else {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        removeFromDesktop();
        setVisible(false);
        freePatcherview();
        // Needed along with freeing the view: updateWithScreenPosition builds a lens view only
        // when the target changes, so with the old target kept a reopened lens would stay empty
        // over the same patcher.
        forgetTarget();
    }
}

void PatcherMagnifierComponent::positionMagnifier()
{
    const juce::Point<int> mouse = juce::Desktop::getMousePosition();
    // Stands in only when there is no primary display; otherwise the display's user area is used.
    juce::Rectangle<int> area(0, 0, 1920, 1080);
    if (const auto *main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = main->userArea;
    setTopLeftPosition(magnifier_position(mouse, getWidth(), getHeight(), mode, area));
}

void PatcherMagnifierComponent::resized()
{
    lensHolder.setBounds(getLocalBounds());
    // The lens path serves drawing, clipping of the content and the hit test, so it is rebuilt
    // with each new size.
    lensPath = magnifier_lenspath(getWidth(), getHeight());
    lensHolder.setClippingPath(lensPath);
    gripPath = magnifier_grippath(getWidth(), getHeight());
    settingsButton.setBounds(magnifier_settingsbutton(getWidth(), getHeight()));
}

void PatcherMagnifierComponent::paint(juce::Graphics &g)
{
    const juce::Colour grey(0xff808080);
    g.setColour(grey);
    g.strokePath(lensPath, juce::PathStrokeType(strokeWidth));
    g.fillPath(gripPath);
    g.strokePath(gripPath, juce::PathStrokeType(strokeWidth));
    // Without a target there is no view in the lens, and it is filled with plain white.
    if (!target) {
        g.setColour(juce::Colours::white);
        g.fillPath(lensPath);
    }
}

void PatcherMagnifierComponent::globalFocusChanged(juce::Component *)
{
    // The lens floats above all windows, so it hides while another application is in front and
    // returns with this one. The test keeps a switched-off lens from being shown.
    if (isOnDesktop())
        setVisible(juce::Process::isForegroundProcess());
}

bool PatcherMagnifierComponent::followsMouse(const juce::MouseEvent &e) const
{
    // In the mode magnifierUnderMagnifier this is always false: the lens then shows what lies
    // under itself, wherever the mouse goes.
    return mode == magnifierUnderCursor ||
           (mode == magnifierUnderCursorWithOption && e.mods.isAltDown());
}

void PatcherMagnifierComponent::mouseDown(const juce::MouseEvent &e)
{
    PatcherviewEventContext context(patcherviewEventMouse, magnifier);
    const juce::Point<float> p = e.position;
    ignoreDrag = !(lensPath.contains(p, 1.0f) || gripPath.contains(p, 1.0f));
    if (e.originalComponent == this)
        dragStart = getPosition();
}

void PatcherMagnifierComponent::mouseDrag(const juce::MouseEvent &e)
{
    PatcherviewEventContext context(patcherviewEventMouse, magnifier);
    if (ignoreDrag)
        return;
    // A drag in some other component, received through the global listener, moves what the lens
    // shows but not the lens.
    if (e.originalComponent != this) {
        if (followsMouse(e))
            updateWithScreenPosition(e.getScreenPosition());
        return;
    }
    // The new position is the start plus the whole way of the mouse in screen coordinates. Local
    // coordinates would shift with the lens as it moves. From (100, 100), a mouse going from (150,
    // 150) to (170, 140) puts the lens at (120, 90).
    setTopLeftPosition(dragStart + (e.getScreenPosition() - e.getMouseDownScreenPosition()));
    if (mode == magnifierUnderMagnifier)
        updateWithCurrentPosition();
}

void PatcherMagnifierComponent::mouseMove(const juce::MouseEvent &e)
{
    PatcherviewEventContext context(patcherviewEventMouse, magnifier);
    if (followsMouse(e))
        updateWithScreenPosition(e.getScreenPosition());
}

void PatcherMagnifierComponent::updateWithCurrentPosition()
{
    // The point to magnify is the centre of the lens in magnifierUnderMagnifier mode and the mouse
    // otherwise.
    const juce::Point<int> p = mode == magnifierUnderMagnifier ? getScreenBounds().getCentre()
                                                               : juce::Desktop::getMousePosition();
    updateWithScreenPosition(p);
}

juce::Component *PatcherMagnifierComponent::findComponentAt(juce::Point<int> screen)
{
    // The lens's own window, its holder and what it shows are skipped
    // rather than made transparent to the desktop's hit test.
    juce::Desktop &desktop = juce::Desktop::getInstance();
    // The desktop lists its windows from back to front, so counting down meets the front one
    // first.
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *c = desktop.getComponent(i);
        if (!c || c == this || c == &lensHolder || !c->isVisible() ||
            lensHolder.isComponentContentComponentOrHolderComponent(c))
            continue;
        const juce::Point<int> local = c->getLocalPoint(nullptr, screen);
        // The first window that contains the point decides, even if it has no component there;
        // windows behind it are covered and do not count.
        if (c->getLocalBounds().contains(local))
            return c->getComponentAt(local);
    }
    return nullptr;
}

void PatcherMagnifierComponent::updateWithScreenPosition(juce::Point<int> screen)
{
    juce::Component *c = findComponentAt(screen);
    // Over no window of the application the lens keeps what it last showed.
    if (!c)
        return;
    bool changed = false;
    if (c != target) {
        PatcherComponent *found = nullptr;
        // The loop does not stop at the first match, so with patchers nested in one another the
        // outermost one is taken.
        for (juce::Component *p = c; p; p = p->getParentComponent())
            if (auto *pc = dynamic_cast<PatcherComponent *>(p))
                found = pc;
        if (found != target) {
            if (!found)
                return;
            object *view = found->getView();
            if (view == floatingView)
                return;
            auto *owner = (object *)object_attr_getobj(view, _sym_owner);
            // A view with an owner is magnified only if the owner has an "allowmagnifier" method
            // and sets the value to non-zero. A view without an owner needs no permission.
            if (owner) {
                long allowed = 0;
                method m = zgetfn(owner, S("allowmagnifier"));
                if (m)
                    as_fn<void *(*)(object *, long *)>(m)(owner, &allowed);
                if (!m || !allowed)
                    return;
            }
            symbol *toolbar = object_attr_getsym(view, _sym_toolbarid);
            if (toolbar && !*toolbar->name)
                return;
            // Set before createPatcherview, which reads the patcher and the view from it.
            target = found;
            createPatcherview();
            changed = true;
        }
    }
    if (target) {
        // Each move recentres the lens, but attributes are copied in bulk only for a new target;
        // after that the notifications carry single changes.
        centerMagnifierOnPosition(screen);
        if (changed)
            synchronizeAttributes();
    }
}

void PatcherMagnifierComponent::createPatcherview()
{
    object *patcher = target ? target->getPatcher() : nullptr;
    object *view = target ? target->getView() : nullptr;
    // The previous lens view is released even if the new target has no patcher, so the lens never
    // keeps showing the old one.
    freePatcherview();
    if (!patcher)
        return;
    floatingView = patcherview_newheadless(patcher);
    targetView = view;
    if (PatcherComponent *pc = patcherview_getcomponent(floatingView)) {
        // The lens view may scroll past the edges of the canvas, so a point near an edge can still
        // be brought to the centre.
        pc->getViewport().setConstrainViewPosition(false);
        object_attr_setchar(floatingView, _sym_enablehscroll, 0);
        object_attr_setchar(floatingView, _sym_enablevscroll, 0);
        pc->setBounds(getLocalBounds());
        lensHolder.setContentComponent(pc);
        pc->getContentComponent().setWantsKeyboardFocus(false);
        // The view becomes visible only after its component has the right size and sits in the
        // lens.
        object_attr_setchar(floatingView, _sym_visible, 1);
    }
    // Setting these attributes attaches the magnifier to both views through set_view. From here on
    // their changes arrive in magnifier_notify.
    object_attr_setobj(magnifier, _sym_patcherview, targetView);
    object_attr_setobj(magnifier, S("floatingpatcherview"), floatingView);
}

void PatcherMagnifierComponent::freePatcherview()
{
    if (magnifier) {
        // Detaching comes first, so that freeing the view below does not notify the magnifier,
        // which would call this method again.
        object_attr_setobj(magnifier, _sym_patcherview, nullptr);
        object_attr_setobj(magnifier, S("floatingpatcherview"), nullptr);
    }
    if (floatingView) {
        lensHolder.setContentComponent(nullptr);
        // The fields are cleared before the view is freed, so a call that comes in meanwhile finds
        // no lens view and cannot free it twice.
        object *v = floatingView;
        floatingView = nullptr;
        targetView = nullptr;
        object_free(v);
    }
}

void PatcherMagnifierComponent::forgetTarget()
{
    // Kept apart from freePatcherview because createPatcherview calls that one while it still
    // needs the target.
    target = nullptr;
    repaint();
}

void PatcherMagnifierComponent::centerMagnifierOnPosition(juce::Point<int> screen)
{
    if (!target || !targetView || !floatingView)
        return;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(targetView, _sym_rect, 4, r);
    const juce::Rectangle<double> span =
        magnifier_minimumviewspan({r[0], r[1], r[2], r[3]}, getWidth(), getHeight());
    const double spanValues[4] = {span.getX(), span.getY(), span.getWidth(), span.getHeight()};
    object_attr_setdouble_array(floatingView, S("minimumviewspan"), 4, spanValues);
    double cx = 0, cy = 0;
    // The target view does the conversion, so its own zoom and scroll position are accounted for.
    object_method(targetView, S("screentocanvas"), (long)screen.x, (long)screen.y, &cx, &cy);
    const juce::Rectangle<double> visible =
        magnifier_visiblecanvasrect(cx, cy, getWidth(), getHeight());
    const double values[4] = {visible.getX(), visible.getY(), visible.getWidth(),
                              visible.getHeight()};
    // A non-zero result means the attribute was not set, and the fallback does it by hand. A lens
    // 200 wide showing 100 canvas units needs a zoom of 2. ZoomTo comes first because the scroll
    // position is then worked out at the new zoom.
    if (object_attr_setdouble_array(floatingView, _sym_visiblecanvasrect, 4, values) != 0)
        if (PatcherComponent *pc = patcherview_getcomponent(floatingView)) {
            // The view cannot be told its visible rectangle: the lens sets
            // the zoom that fits the rectangle to it and scrolls there.
            pc->ZoomTo(getWidth() / visible.getWidth());
            int wx = 0, wy = 0;
            pc->canvasToWorld(visible.getX(), visible.getY(), wx, wy);
            pc->getViewport().setViewPosition(wx, wy);
        }
    repaint();
}

bool PatcherMagnifierComponent::isAttrSynchronized(symbol *name) const
{
    for (symbol *s : synchronized)
        if (s == name)
            return true;
    return false;
}

void PatcherMagnifierComponent::synchronizeAttr(symbol *name, bool fromTarget)
{
    // Besides unlisted attributes and a missing view, this stops the echo: writing the copy
    // notifies the magnifier from the other side, and g_synchronizing ends that second call here.
    if (!isAttrSynchronized(name) || !targetView || !floatingView || g_synchronizing)
        return;
    g_synchronizing = true;
    object *from = fromTarget ? targetView : floatingView;
    object *to = fromTarget ? floatingView : targetView;
    long argc = 0;
    atom *argv = nullptr;
    // A view's "locked" takes no value from outside; the lock is passed on
    // as the lock command would.
    if (name == _sym_locked)
        patcherview_setlocked(to, patcherview_get_locked(from) != 0);
    else if (object_attr_getvalueof(from, name, &argc, &argv) == 0) {
        object_attr_setvalueof(to, name, argc, argv);
        // The value came in memory allocated for the caller, so it is freed here once copied.
        sysmem_freeptr(argv);
    }
    g_synchronizing = false;
}

void PatcherMagnifierComponent::synchronizeAttributes()
{
    // The target is the source at the start; later an edit made in either view is copied to the
    // other.
    for (symbol *s : synchronized)
        synchronizeAttr(s, true);
}

void PatcherMagnifierComponent::settingsButtonClicked()
{
    static const char *const kItems[] = {"Magnify under cursor",
                                         "Magnify under cursor when Option key is pressed",
                                         "Magnify under magnifier"};
    juce::PopupMenu menu;
    // The item numbers 1 to 3 are the mode values themselves, so the chosen number can be stored
    // as it is and the current mode gets the tick.
    for (int i = 0; i < 3; i++)
        menu.addItem(i + 1, juce::String::fromUTF8(str_tr(kItems[i])), true, mode == i + 1);
    // The menu answers later, and the lens may have been deleted by then; the safe pointer turns
    // that into a null check.
    juce::Component::SafePointer<PatcherMagnifierComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&settingsButton),
                       [self](int chosen) {
                           // A chosen value of 0 means the menu was dismissed.
                           if (self && chosen > 0 && chosen != self->mode) {
                               self->mode = chosen;
                               self->updateWithCurrentPosition();
                           }
                       });
}

// ---- The "magnifier" object ----

namespace {

long set_view(t_magnifier *x, void *attr, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    // Both attributes share this setter, so the attribute's name selects the field.
    symbol *name = (symbol *)object_method(attr, _sym_getname);
    object **field = name == _sym_patcherview ? &x->patcherview : &x->floatingpatcherview;
    object *v = atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    // Setting the same view again must not attach a second time. It also makes repeated calls of
    // freePatcherview harmless.
    if (v == *field)
        return 0;
    if (*field)
        object_detach_byptr(x, *field);
    *field = v;
    if (v)
        object_attach_byptr(x, v);
    return 0;
}

void *magnifier_notify(t_magnifier *x, symbol *, symbol *msg, void *sender, void *data)
{
    PatcherMagnifierComponent *c = x->component;
    // Null until magnifier_new has built the component.
    if (!c)
        return nullptr;
    // Only the two current views count; a late message from a previous target is dropped.
    const bool fromTarget = sender && sender == c->getTargetView();
    const bool fromFloating = sender && sender == c->getFloatingView();
    if (!fromTarget && !fromFloating)
        return nullptr;
    if (msg == _sym_attr_modified && data) {
        symbol *name = (symbol *)object_method(data, _sym_getname);
        // A hidden target leaves nothing to magnify, so the lens lets go of it. The target's
        // visibility is not copied to the lens view.
        if (name == _sym_visible && fromTarget) {
            if (!object_attr_getlong(sender, _sym_visible)) {
                c->freePatcherview();
                c->forgetTarget();
            }
        } else {
            c->synchronizeAttr(name, fromTarget);
        }
    } else if (msg == _sym_free) {
        c->freePatcherview();
        c->forgetTarget();
    }
    return nullptr;
}

void magnifier_free(t_magnifier *x)
{
    // The component goes first, while the object is still whole: its destructor clears both view
    // attributes through set_view. The detaches after it catch a view that is still attached.
    delete x->component;
    x->component = nullptr;
    if (x->patcherview)
        object_detach_byptr(x, x->patcherview);
    if (x->floatingpatcherview)
        object_detach_byptr(x, x->floatingpatcherview);
}

void *kiv_magnifier(void *)
{
    magnifier_toggle();
    return nullptr;
}

void magnifier_initclass()
{
    if (g_class)
        return;
    // The class has no constructor method; magnifier_new allocates the object and gives it its
    // component.
    kivclass *c =
        class_new("magnifier", nullptr, as_method(magnifier_free), sizeof(t_magnifier), nullptr, 0);
    for (const char *name : {"patcherview", "floatingpatcherview"})
        class_addattr(c, (object *)attr_offset_new(
                             name, _sym_object, 0, nullptr, as_method(set_view),
                             name[0] == 'p' ? (long)offsetof(t_magnifier, patcherview)
                                            : (long)offsetof(t_magnifier, floatingpatcherview)));
    class_addmethod(c, as_method(magnifier_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_class = c;
}

}  // namespace

PatcherMagnifierComponent *magnifier_getcomponent()
{
    return g_magnifier ? g_magnifier->component : nullptr;
}

void magnifier_sethandler() { kivobj_sethandler("magnifier", as_method(kiv_magnifier)); }

KIV_BEGIN_C

KIV_EXPORT object *magnifier_new(void)
{
    magnifier_initclass();
    auto *x = (t_magnifier *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->component = new PatcherMagnifierComponent(&x->ob);
    return &x->ob;
}

KIV_EXPORT void magnifier_toggle(void)
{
    // Created on the first toggle and kept when switched off, so the chosen mode lasts until
    // shutdown.
    if (!g_magnifier)
        g_magnifier = (t_magnifier *)magnifier_new();
    if (g_magnifier && g_magnifier->component)
        g_magnifier->component->toggle();
}

KIV_EXPORT void magnifier_shutdown(void)
{
    if (t_magnifier *x = g_magnifier) {
        // Cleared before the object is freed, so magnifier_getcomponent answers null during the
        // teardown.
        g_magnifier = nullptr;
        object_free(x);
    }
}

KIV_END_C
