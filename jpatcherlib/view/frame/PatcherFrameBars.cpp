// The patcher frame's companion components (see PatcherFrameBars.h).

#include "jpatcherlib/view/frame/PatcherFrameBars.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/frame/PatcherTabbedComponent.h"
#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/frame/PatcherToolbarComponent.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <algorithm>

// ---- Positioner ----

ComponentPositioner::ComponentPositioner(juce::Component &ref, juce::Component &pos, int s,
                                         bool keep)
    : reference(ref), positioned(pos), side(s), keepSize(keep)
{
    // The reference alone is watched, so a change in the positioned component's own size does not
    // bring it back to the edge; its owner calls updatePosition() for that, as
    // setContentComponent() below does. The reference must outlive this object, whose destructor
    // still takes the listener off it.
    reference.addComponentListener(this);
    updatePosition();
}

ComponentPositioner::~ComponentPositioner() { reference.removeComponentListener(this); }

void ComponentPositioner::updatePosition()
{
    auto r = positioned.getBounds();
    const auto ref = reference.getBounds();
    switch (side) {
    case 0: {
        const int e = ref.getX() + offset;
        if (keepSize) {
            r.setX(e - r.getWidth());
        } else {
            // Stretching holds the far edge and moves the near one. With a left edge at 10 and e
            // at 100 the result spans 10 to 100; with a left edge at 120 it is pulled back to 100
            // and the width is 0, not negative.
            const int x = std::min(r.getX(), e);
            r = {x, r.getY(), e - x, r.getHeight()};
        }
        break;
    }
    case 1: {
        const int e = ref.getRight() + offset;
        // The width is taken before setX(), which would carry the right edge along. From 0 to 500
        // with e at 40 the width becomes 460, and the right edge stays at 500.
        if (!keepSize)
            r.setWidth(std::max(0, r.getRight() - e));
        r.setX(e);
        break;
    }
    case 2: {
        const int e = ref.getY() + offset;
        if (keepSize) {
            r.setY(e - r.getHeight());
        } else {
            const int y = std::min(r.getY(), e);
            r = {r.getX(), y, r.getWidth(), e - y};
        }
        break;
    }
    default: {
        const int e = ref.getBottom() + offset;
        if (!keepSize)
            r.setHeight(std::max(0, r.getBottom() - e));
        r.setY(e);
        break;
    }
    }
    positioned.setBounds(r);
}

// ---- Bar containers ----

PatcherFrameBarContainerComponent::PatcherFrameBarContainerComponent(PatcherFrameComponent &f,
                                                                     juce::Component &above,
                                                                     juce::Component *c)
    : frame(f)
{
    // The side glues stretch the bar between the left and right toolbars, while the vertical one
    // moves it whole. Each glue positions the bar as it is made, so both side toolbars must exist
    // before a container does, and setContentComponent() comes last because it uses all three
    // glues.
    leftGlue = std::make_unique<ComponentPositioner>(*frame.getToolbar(patcherframe::left), *this,
                                                     1, false);
    verticalGlue = std::make_unique<ComponentPositioner>(above, *this, 3, true);
    rightGlue = std::make_unique<ComponentPositioner>(*frame.getToolbar(patcherframe::right), *this,
                                                      0, false);
    setContentComponent(c);
}

PatcherFrameBarContainerComponent::~PatcherFrameBarContainerComponent()
{
    // Ends a slide still under way where it stands, with no jump to its target.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
}

// The container does not own its content: the old component is removed, not deleted. Null content
// leaves the container's height as it was, so the offset below still raises the bar by its full
// height.
void PatcherFrameBarContainerComponent::setContentComponent(juce::Component *c)
{
    if (content) {
        // The bar may still slide out: keep its last picture to draw.
        if (!c)
            snapshot = createComponentSnapshot(getLocalBounds(), true, 1.0f);
        removeChildComponent(content);
    }
    content = c;
    if (content) {
        snapshot = juce::Image();
        setSize(getWidth(), content->getHeight());
        addAndMakeVisible(content);
    }
    // A hidden bar is raised by its own height: at 26 high the offset is -26, which puts its
    // bottom edge level with the bottom of the component above.
    verticalGlue->setOffset(shown ? 0 : -getHeight());
    verticalGlue->updatePosition();
    // setSize() reports a resize just when the size changes, so new content as tall as the old
    // would otherwise not get the container's bounds.
    resized();
    leftGlue->updatePosition();
    verticalGlue->updatePosition();
    rightGlue->updatePosition();
}

void PatcherFrameBarContainerComponent::setBarVisible(bool s, int duration)
{
    // Asking again for the current state leaves a running slide alone.
    if (s == shown)
        return;
    shown = s;
    // The glue works out the target: the bar is put there, its bounds are read, and it is set back
    // so that the animator has a path to cover. A bar glued below this one follows each step of
    // the slide. Speeds of 3.0 and 0.0 make it start fast and ease to a stop.
    const auto old = getBounds();
    verticalGlue->setOffset(shown ? 0 : -getHeight());
    verticalGlue->updatePosition();
    if (duration < 1)
        return;
    const auto target = getBounds();
    setBounds(old);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, target, 1.0f, duration, false,
                                                                3.0, 0.0);
}

void PatcherFrameBarContainerComponent::paint(juce::Graphics &g)
{
    if (!content && snapshot.isValid())
        g.drawImageAt(snapshot, 0, 0);
}

void PatcherFrameBarContainerComponent::resized()
{
    if (content)
        content->setBounds(getLocalBounds());
}

// ---- Focus container ----

PatcherFrameComponentFocusContainer::PatcherFrameComponentFocusContainer(PatcherFrameComponent &f)
    : frame(f)
{
    // Clicks on the bare container pass through, while its children still get theirs.
    setInterceptsMouseClicks(false, true);
    // The container must accept the focus itself for focusGained() to run and pass it on.
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherFrameComponentFocusContainer::~PatcherFrameComponentFocusContainer()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // Children are owned elsewhere (the view, the frame); only let them go.
    removeAllChildren();
}

void PatcherFrameComponentFocusContainer::focusGained(FocusChangeType)
{
    // Only what is on screen can take the focus.
    if (lastFocused && lastFocused->isShowing())
        lastFocused->grabKeyboardFocus();
    else if (PatcherComponent *pc = frame.getCurrentPatcherComponent(); pc && pc->isShowing())
        pc->grabKeyboardFocus();
}

void PatcherFrameComponentFocusContainer::globalFocusChanged(juce::Component *focused)
{
    // isParentOf() holds for descendants at any depth but not for the container itself, so
    // focusGained() does not hand the focus back to its own component. A null focus keeps the last
    // one remembered.
    if (focused && isParentOf(focused))
        lastFocused = focused;
}

void PatcherFrameComponentFocusContainer::focusOfChildComponentChanged(FocusChangeType)
{
    // This also runs as the focus leaves the children, when the focused component is null or lies
    // elsewhere; that must not activate the view.
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    if (!focused || !isParentOf(focused))
        return;
    object *view = frame.getCurrentPatcherview();
    if (view && object_attr_getlong(view, _sym_active) == 0)
        object_method(view, _sym_activate, (void *)1);
}

// ---- Drawer and divider ----

namespace {
DrawerComponent::TabBarMaker g_tabBarMaker = nullptr;
}

void DrawerComponent::setTabBarMaker(TabBarMaker maker) { g_tabBarMaker = maker; }

DrawerComponent::DrawerComponent(PatcherFrameComponent &f) : frame(f)
{
    object *view = frame.getPatcherview();
    controller = view ? (object *)object_attr_getobj(view, gensym("drawercontroller")) : nullptr;
    const int w = controller ? (int)object_attr_getlong(controller, gensym("drawerwidth")) : 0;
    // A missing controller or a stored width of 0 or less gives 400. This call already runs
    // resized(), which writes the width back to the controller and lays out the frame, whose own
    // drawer pointer is still empty at this point.
    setSize(w > 0 ? w : 400, 0);
    if (controller && g_tabBarMaker && (tabBar = g_tabBarMaker(controller)))
        addAndMakeVisible(tabBar.get());
}

DrawerComponent::~DrawerComponent() = default;

void DrawerComponent::setContentComponent(juce::Component *c)
{
    // The tab of what is shown now is the one the controller last chose.
    if (tabBar && controller)
        tabBar->updateButtonState(object_attr_getsym(controller, gensym("activeviewname")));
    if (c == content.getComponent())
        return;
    if (content)
        removeChildComponent(content.getComponent());
    content = c;
    if (c) {
        c->setTopLeftPosition(0, 0);
        addAndMakeVisible(c);
    }
    // The drawer's own size has not changed, so nothing else would fit the new content under the
    // tab bar.
    resized();
}

void DrawerComponent::resized()
{
    if (controller) {
        atom a;
        atom_setlong(&a, getWidth());
        object_attr_setvalueof(controller, gensym("drawerwidth"), 1, &a);
    }
    const int top = tabBar ? tabBar->getHeight() : 0;
    if (tabBar)
        tabBar->setBounds(0, 0, getWidth(), top);
    if (content)
        content->setBounds(0, top, getWidth(), std::max(0, getHeight() - top));
    // The frame's layout sets the drawer's bounds in turn. The recursion ends because it reuses
    // the drawer's current width, and setting equal bounds reports no resize.
    frame.layoutComponents();
}

DividerComponent::DividerComponent(juce::Component *t) : target(t)
{
    setSize(6, 0);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

void DividerComponent::mouseEnter(const juce::MouseEvent &)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void DividerComponent::mouseExit(const juce::MouseEvent &)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void DividerComponent::mouseDown(const juce::MouseEvent &)
{
    if (listener)
        listener->dividerMouseDown();
    // The drag works from these bounds and not from the current ones, so its steps do not add up.
    if (target)
        targetAtMouseDown = target->getBounds();
}

void DividerComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!target)
        return;
    // The drawer lies to the right of the handle, so a drag to the left widens it: 300 wide and
    // dragged by -50 gives 350. In a frame 800 wide with a handle of 6 the limit is 794.
    const int most = std::max(0, (getParentComponent() ? getParentWidth() : 0) - getWidth());
    const int w =
        juce::jlimit(0, most, targetAtMouseDown.getWidth() - e.getDistanceFromDragStartX());
    target->setSize(w, target->getHeight());
}

void DividerComponent::mouseUp(const juce::MouseEvent &)
{
    if (listener)
        listener->dividerMouseUp();
}

void DividerComponent::paint(juce::Graphics &g)
{
    const juce::Colour c(202, 202, 202);
    g.setGradientFill(
        juce::ColourGradient(c, 0.0f, 0.0f, c.darker(0.3f), (float)getWidth() - 1.0f, 0.0f, false));
    g.fillAll();
    if (!target)
        return;
    const float cx = getWidth() * 0.5f, cy = getHeight() * 0.5f;
    const float r = 0.4f * (float)std::min(getWidth(), getHeight());
    g.setGradientFill(juce::ColourGradient(juce::Colours::white, cx + 0.1f * r, cy + r,
                                           juce::Colours::black, cx, cy - 4 * r, true));
    g.fillEllipse(cx - r, cy - r, 2 * r, 2 * r);
}

// ---- Click screen ----

PatcherFrameClickScreenComponent::PatcherFrameClickScreenComponent(PatcherFrameComponent &f,
                                                                   object *o)
    : frame(f), owner(o)
{
    setInterceptsMouseClicks(true, false);
}

PatcherFrameClickScreenComponent::~PatcherFrameClickScreenComponent()
{
    if (auto *p = getParentComponent())
        p->removeChildComponent(this);
}

// While a button is held the pointer is in some gesture that began
// elsewhere, a row dragged out of the popup say: the screen lets the drag
// through to the canvas under it, which may take the drop. A press still
// lands here, since the screen was under the pointer before the press.
bool PatcherFrameClickScreenComponent::hitTest(int, int)
{
    for (const juce::MouseInputSource &source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return false;
    return true;
}

void PatcherFrameClickScreenComponent::mouseDown(const juce::MouseEvent &) { dismiss(); }

// Shared by a press on the screen and by Escape in PatcherFrameComponent::keyPressed(). It just
// sends the message; the frame's removeClickScreen() is what takes the screen away.
void PatcherFrameClickScreenComponent::dismiss()
{
    if (owner)
        object_method(owner, gensym("clickinscreen"));
}
