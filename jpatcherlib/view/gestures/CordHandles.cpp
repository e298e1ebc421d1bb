// Cord handles (placement along the cord, paint, the cord-end move they
// start), the locked view's cord delete button and the run-only cord menu
// button.

#include "jpatcherlib/view/gestures/CordHandles.h"
#include "jpatcherlib/graphics/jinput.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/gestures/Selection.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>

namespace {

// Places, paints and handles the mouse for three small controls on a cord: two end handles, a
// delete button and a menu button. Each holds its cord through a SafePointer, so methods that use
// the cord test it first and cope with its having gone. Placement runs through
// getBoundsCanvasRelative, which for a handle also stores the centre that paint and hitTest read
// afterwards. The handles keep no drag state: they register with the view's PatcherMouse and pass
// it their events in content coordinates. The delete button reports to PatcherMouse too, while the
// menu button works on the selection directly.
constexpr double kHandleSide = 12.0;
constexpr float kRadius = 3.0f;
// Cursor types: the arrow, and the arrow with a plus while alt copies.
constexpr long kArrowCursor = 1;
constexpr long kCopyingCursor = 5;

// Handle events arrive in the handle's own coordinates; the canvas methods of PatcherMouse are
// given positions relative to the content component.
juce::MouseEvent relative_to(const juce::MouseEvent &e, PatcherComponent &pc)
{
    return e.getEventRelativeTo(&pc.getContentComponent());
}

}  // namespace

// ---- Handles ----

PatchlineHandleComponent::PatchlineHandleComponent(PatcherComponent &p, PatchlineComponent *c,
                                                   int i)
    : ZoomableComponent(p.getZoomController()), pc(p), index(i)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // Index 0 is the outlet end, in green; any other index is the inlet end, in red. getBox and
    // getIndex split the ends the same way.
    outline = index == 0 ? juce::Colour(0, 100, 0) : juce::Colour(139, 0, 0);
    fill = index == 0 ? juce::Colour(144, 238, 144) : juce::Colour(255, 0, 0);
    moveHandleToPatchline(c);
}

// Passing null takes the handle off the cord's listener list, which would otherwise keep a pointer
// to a destroyed handle.
PatchlineHandleComponent::~PatchlineHandleComponent() { moveHandleToPatchline(nullptr); }

// Leaves the old cord before joining the new one, so the handle listens to one cord at a time. A
// cord already deleted reads as null and is skipped. The bounds are not recomputed here; that
// happens when the cord's component moves or resizes, or when a caller asks for it.
void PatchlineHandleComponent::moveHandleToPatchline(PatchlineComponent *c)
{
    if (PatchlineComponent *old = cord.getComponent())
        old->removeComponentListener(this);
    cord = c;
    if (c)
        c->addComponentListener(this);
}

PatchlineComponent *PatchlineHandleComponent::getCord() const { return cord.getComponent(); }

object *PatchlineHandleComponent::getBox() const
{
    PatchlineComponent *c = cord.getComponent();
    if (!c)
        return nullptr;
    return index == 0 ? jpatchline_get_box1(c->getObject()) : jpatchline_get_box2(c->getObject());
}

long PatchlineHandleComponent::getIndex() const
{
    PatchlineComponent *c = cord.getComponent();
    if (!c)
        return -1;
    return index == 0 ? jpatchline_get_outletnum(c->getObject())
                      : jpatchline_get_inletnum(c->getObject());
}

double PatchlineHandleComponent::handleOffset(double length)
{
    // A cord of length 15 gives 1.5: the first handle's 6-unit stretch runs from 1.5 to 7.5 and
    // the second's from 7.5 to 13.5, which puts the centres 6 apart, twice the radius. Below 12
    // the offset turns negative, down to -3 for lengths of 6 or less.
    return length < 17.4 ? std::max((length - 12) * 0.5, -3.0) : 3.6;
}

void PatchlineHandleComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    // Without a cord or a path the bounds are empty and centre keeps its last value.
    x = y = w = h = 0;
    PatchlineComponent *c = cord.getComponent();
    if (!c)
        return;
    const juce::Path path = c->getCanvasPath();
    if (path.isEmpty())
        return;
    const float L = path.getLength();
    const float d = (float)handleOffset(L);
    juce::Point<float> P, Q;
    if (index == 0) {
        if (d >= 0) {
            P = path.getPointAlongPath(d);
            Q = path.getPointAlongPath(d + 6);
        } else {
            // A negative offset can't be measured along the path, so this end is moved vertically
            // instead: up here, down for the other end. With length 10 the offset is -1, and the
            // centre lands 2 below the cord's start or 2 above its end.
            P = path.getPointAlongPath(0).translated(0, d);
            Q = P.translated(0, 6);
        }
    } else if (d >= 0) {
        // Measured back from the far end, so that P comes before Q along the cord here as well.
        const float e = L - d - 6;
        P = path.getPointAlongPath(e);
        Q = path.getPointAlongPath(e + 6);
    } else {
        Q = path.getPointAlongPath(L).translated(0, -d);
        P = Q.translated(0, -6);
    }
    const float len = P.getDistanceFrom(Q);
    // The centre lies 3 units from P towards Q, the midpoint when the stretch is straight. Around
    // a bend P and Q are closer than 6, hence the division by their real distance; coinciding
    // points fall back to P.
    centre = len > 0 ? P + (Q - P) * (3.0f / len) : P;
    x = centre.x - kHandleSide / 2;
    y = centre.y - kHandleSide / 2;
    w = h = kHandleSide;
}

void PatchlineHandleComponent::paint(juce::Graphics &g, const juce::AffineTransform &t)
{
    // The handle is not drawn while it is held down, so it does not cover the cord end being
    // dragged.
    if (isMouseButtonDown())
        return;
    juce::Path circle;
    circle.addEllipse(centre.x - kRadius, centre.y - kRadius, 2 * kRadius, 2 * kRadius);
    // The transform leads from canvas to world, and taking off the component's position makes the
    // result local to the handle.
    circle.applyTransform(t.translated((float)-getX(), (float)-getY()));
    g.setColour(fill.withAlpha(over ? 1.0f : 0.3f));
    g.fillPath(circle);
    g.setColour(outline);
    g.strokePath(circle, juce::PathStrokeType(1.0f));
}

bool PatchlineHandleComponent::hitTest(int x, int y)
{
    double cx, cy;
    pc.componentPositionToCanvas(*this, x, y, cx, cy);
    // Only a disc of radius 4 around the centre takes the mouse; the rest of the 12-unit square
    // lets clicks through to what lies below.
    return juce::Point<float>((float)cx, (float)cy).getDistanceFrom(centre) <= kRadius + 1;
}

void PatchlineHandleComponent::mouseEnter(const juce::MouseEvent &e)
{
    over = true;
    setMouseCursor(jmouse_cursor_for_type(e.mods.isAltDown() ? kCopyingCursor : kArrowCursor));
    PatcherMouse::of(pc).setPatchlineHandleComponent(this);
    repaint();
}

void PatchlineHandleComponent::mouseExit(const juce::MouseEvent &)
{
    over = false;
    repaint();
    // During a drag the pointer leaves the handle at once, so it stays registered until mouseUp.
    if (!isMouseButtonDown())
        PatcherMouse::of(pc).setPatchlineHandleComponent(nullptr);
}

void PatchlineHandleComponent::mouseMove(const juce::MouseEvent &e)
{
    setMouseCursor(jmouse_cursor_for_type(e.mods.isAltDown() ? kCopyingCursor : kArrowCursor));
    PatcherMouse::of(pc).canvasMove(relative_to(e, pc));
}

void PatchlineHandleComponent::mouseDown(const juce::MouseEvent &e)
{
    // Registered before canvasDown runs, so that the press is handled with this handle already
    // known.
    PatcherMouse::of(pc).setPatchlineHandleComponent(this);
    PatcherMouse::of(pc).canvasDown(relative_to(e, pc));
}

void PatchlineHandleComponent::mouseDrag(const juce::MouseEvent &e)
{
    PatcherMouse::of(pc).canvasDrag(relative_to(e, pc));
}

void PatchlineHandleComponent::mouseUp(const juce::MouseEvent &e)
{
    // canvasUp can end in this handle's deletion, for instance when the cord changes; pc is a
    // member and must not be read after that.
    juce::Component::SafePointer<PatchlineHandleComponent> self(this);
    PatcherMouse::of(pc).canvasUp(relative_to(e, pc));
    if (self)
        PatcherMouse::of(pc).setPatchlineHandleComponent(nullptr);
}

// ---- The delete button ----

PatchlineDeleterComponent::PatchlineDeleterComponent(PatcherComponent &p, PatchlineComponent &c,
                                                     juce::Point<int> world)
    : ZoomableComponent(p.getZoomController()), pc(p), cord(&c)
{
    // The corner is turned into canvas units once, 8 world pixels up and left of the given point,
    // so the button keeps its place on the canvas when the zoom changes.
    pc.worldToCanvas(world.x - 8, world.y - 8, cx, cy);
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow);
}

PatchlineComponent *PatchlineDeleterComponent::getCord() const { return cord.getComponent(); }

void PatchlineDeleterComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h)
{
    x = cx;
    y = cy;
    w = h = size;
}

void PatchlineDeleterComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    const float s = (float)size * (float)getZoomController().getZoomFactor();
    juce::Colour red = juce::Colour(0xffff0000).withAlpha(0.85f);
    g.setColour(pressed ? red.darker(0.25f) : red);
    g.fillEllipse(0, 0, s, s);
    g.setColour(juce::Colours::white);
    // The cross is inset by 4 units at any zoom: at zoom 2, s is 26 and the strokes run between 8
    // and 18.
    const float a = 4.0f * s / (float)size, b = s - a;
    g.drawLine(a, a, b, b);
    g.drawLine(a, b, b, a);
}

void PatchlineDeleterComponent::mouseExit(const juce::MouseEvent &)
{
    // A pressed button stays when the pointer leaves, since mouseUp has still to decide. As in
    // mouseUp, no member is touched after the call, which may delete the button.
    if (!pressed)
        PatcherMouse::of(pc).makeDeleterDisappear(this, nullptr);
}

void PatchlineDeleterComponent::mouseDown(const juce::MouseEvent &)
{
    pressed = true;
    repaint();
}

void PatchlineDeleterComponent::mouseUp(const juce::MouseEvent &e)
{
    // The release reaches the button that took the press wherever the
    // pointer is: only a release over it deletes the cord.
    const bool over = pressed && getLocalBounds().contains(e.getPosition());
    PatcherMouse::of(pc).makeDeleterDisappear(this, over ? cord.getComponent() : nullptr);
}

// ---- The run-only cord menu button ----

PatchlineMenuButtonComponent::PatchlineMenuButtonComponent(PatcherComponent &p,
                                                           PatchlineComponent &c)
    : ZoomableComponent(p.getZoomController()), pc(p), cord(&c)
{
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow);
    c.addChangeListener(this);
    c.addComponentListener(this);
}

PatchlineMenuButtonComponent::~PatchlineMenuButtonComponent()
{
    // Still set only if the cord outlives the button; componentBeingDeleted clears it otherwise.
    if (PatchlineComponent *c = cord.getComponent()) {
        c->removeChangeListener(this);
        c->removeComponentListener(this);
    }
    // The shadow is a member and dies before the Component base, which would still point at it.
    setComponentEffect(nullptr);
}

void PatchlineMenuButtonComponent::componentBeingDeleted(juce::Component &)
{
    // The cord may go while the pointer rests on the button (its own menu
    // deletes it): the button goes too, once the deleting call is over.
    cord = nullptr;
    setVisible(false);
    // If something else deletes the button before the message runs, the SafePointer is null and
    // the delete does nothing.
    juce::Component::SafePointer<PatchlineMenuButtonComponent> self(this);
    juce::MessageManager::callAsync([self] { delete self.getComponent(); });
}

PatchlineComponent *PatchlineMenuButtonComponent::getCord() const { return cord.getComponent(); }

void PatchlineMenuButtonComponent::getBoundsCanvasRelative(double &x, double &y, double &w,
                                                           double &h)
{
    double xy[4] = {0, 0, 0, 0};
    if (PatchlineComponent *c = cord.getComponent())
        c->getLongestSegmentCanvasRelative(xy[0], xy[1], xy[2], xy[3]);
    t_rect r{};
    // The hook decides the rectangle from the segment's two end points; with no hook installed the
    // bounds stay empty.
    if (g_patcherview_runonly_hooks.cordbuttonrect)
        g_patcherview_runonly_hooks.cordbuttonrect(2, xy, &r);
    x = r.x, y = r.y, w = r.width, h = r.height;
}

void PatchlineMenuButtonComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    const float s = (float)diameter * (float)getZoomController().getZoomFactor();
    const juce::Colour blue(103, 206, 241);
    g.setColour(hover ? blue.brighter(0.5f) : blue);
    g.fillEllipse(0, 0, s, s);
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font("Arial", s * (float)((diameter - 2) / diameter), juce::Font::bold));
    g.drawText(juce::String(juce::CharPointer_UTF8("\xe2\x96\xbc")),
               juce::Rectangle<float>(0, 0, s, s), juce::Justification::centred, false);
}

void PatchlineMenuButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    PatchlineComponent *c = cord.getComponent();
    // Reaching the button means leaving the cord, so its hover state is set again here, but not in
    // a locked view or with several cords selected.
    if (c && !pc.getLocked() && pc.getSelectedLines().size() <= 1)
        c->setMouseIsOver(true);
    hover = true;
    repaint();
}

void PatchlineMenuButtonComponent::mouseExit(const juce::MouseEvent &)
{
    hover = false;
    PatchlineComponent *c = cord.getComponent();
    // The cord keeps its hover state if PatcherMouse still counts it as the component near the
    // pointer.
    if (c && PatcherMouse::of(pc).getMouseNearComponent() != c)
        c->setMouseIsOver(false);
    repaint();
    jclue_clear();
}

void PatchlineMenuButtonComponent::mouseDown(const juce::MouseEvent &e)
{
    PatchlineComponent *c = cord.getComponent();
    if (!c)
        return;
    // Clearing the selection first leaves this cord as the one selected when the menu opens.
    selection_deselectall(pc);
    selection_selectline(pc, c->getObject(), true);
    patcherview_popupcontextmenu(pc.getView(), "cordcontextmenu", e.getScreenX(), e.getScreenY());
}
