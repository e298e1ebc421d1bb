// The patcher component: its tree, coordinates, zoom and extent, and the
// handlers that keep one component per box and cord in step with the
// document and with the view's lock and presentation states.

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/LayerRunComponent.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PaletteTargetComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponentListener.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/canvas/TingeComponent.h"
#include "jpatcherlib/view/canvas/PatcherDrop_shared.h"
#include "jpatcherlib/view/canvas/PatcherGestureHandler.h"
#include "jpatcherlib/view/canvas/PatcherKeys.h"
#include "jpatcherlib/view/canvas/PatcherKeys_shared.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/ViewHolderBoxComponent.h"
#include "jpatcherlib/view/interface_hooks.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/widgets/ActivationRepaint.h"
#include "jpatcherlib/widgets/MyBubbleMessageComponent.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jpatchline.h"
#include "kiv/jpopupmenu.h"
#include "kiv/keycommands.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/preferences.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"
#include "kiv/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

// Keeps one component per box and per cord, owned by two lists and found through two tables, so a
// component must enter and leave both together. Document changes arrive by name in boxnotify,
// linenotify and patchernotify; those that may alter the extent queue doUpdateBounds, which sizes
// the content and puts the view back where it was. Selection changes pass through
// changeSelectedBoxes and changeSelectedLines, which mark the components and tell the view and the
// gesture handler. Keys run through an ordered list of editing steps, and menu commands go to the
// open text editor, the focused box or the patcher's controller.
const juce::Identifier PatcherComponent::PROP_SELECTED("selected");

// The constructor calls this hook without testing it, so it must be set before the first
// PatcherComponent is made.
PatcherGestureHandler *(*PatcherGestureHandler::make)(PatcherComponent &) = nullptr;
// May stay null: menu_scale tests it and then does nothing.
void (*PatcherGestureHandler::toggleScaleTool)(PatcherComponent &) = nullptr;

namespace {

// How long a removed box or cord takes to fade while the view is showing.
constexpr int kBoxFadeMs = 200;

juce::Colour colour_of(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

// Switches clicks for the component and its children together. With both off the component is
// transparent to the mouse, and a click reaches whatever lies beneath it.
void set_clicks(juce::Component &c, bool on) { c.setInterceptsMouseClicks(on, on); }

}  // namespace

// ---- Viewport ----

PatcherViewport::PatcherViewport(PatcherComponent &o) : owner(o) { setWantsKeyboardFocus(false); }

// The content was handed over with the deletion flag set, so dropping it here frees it, while this
// class's own part of the viewport still stands.
PatcherViewport::~PatcherViewport() { setViewedComponent(nullptr, true); }

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &area)
{
    // The base class goes first, so that the handler and the view hear of the change after the
    // viewport has dealt with it. The handler may be missing: the viewport is made before it in
    // the PatcherComponent's constructor and is freed after it in the destructor.
    KivViewport::visibleAreaChanged(area);
    if (PatcherGestureHandler *m = owner.findMouse())
        m->sightChanged();
    if (object *view = owner.getView(); view && zgetfn(view, S("visiblecanvasrectnotify")))
        object_method(view, S("visiblecanvasrectnotify"));
    if (juce::Component *c = getViewedComponent())
        c->repaint();
}

// Brings the view position back inside the content. It acts only while constrain is set and a
// component is viewed, so a caller may scroll outside for a moment and call this once at the end,
// as ZoomTo does.
void PatcherViewport::constrainVisibleArea()
{
    juce::Component *c = getViewedComponent();
    if (!constrain || !c)
        return;
    const int x = getViewPositionX(), y = getViewPositionY();
    const int limitX = c->getWidth() - getMaximumVisibleWidth();
    const int limitY = c->getHeight() - getMaximumVisibleHeight();
    // With content 1000 wide and 400 visible the limit is 600: a position of -20 becomes 0 and one
    // of 700 becomes 600. Content no larger than the view gives a limit of 0 or less, and the
    // position is then held at 0.
    const int nx = std::min(x > 0 ? x : 0, limitX >= 1 ? limitX : 0);
    const int ny = std::min(y > 0 ? y : 0, limitY >= 1 ? limitY : 0);
    if (nx != x || ny != y)
        setViewPosition(nx, ny);
}

// ---- Layers ----

bool PatcherLayerComponent::isRun(const juce::Component &c)
{
    return dynamic_cast<const LayerRunComponent *>(&c) != nullptr;
}

// True for an item that sits in a run directly inside this layer. A component put straight into
// the layer, as badges and the palette's target are, has no run and is not held in this sense.
bool PatcherLayerComponent::holds(const juce::Component &item) const
{
    const juce::Component *run = item.getParentComponent();
    return run && run->getParentComponent() == this && isRun(*run);
}

LayerRunComponent *PatcherLayerComponent::addRun(juce::Component *after)
{
    auto *run = new LayerRunComponent(owner.getZoomController());
    // The new run goes just in front of the run given, or in front of everything when there is
    // none (index -1). Runs paint in child order, so this index decides where its items stack.
    addAndMakeVisible(run, after ? getIndexOfChildComponent(after) + 1 : -1);
    return run;
}

void PatcherLayerComponent::paint(juce::Graphics &g)
{
    // The cord layer draws its cords itself, in paintCords; in the other layers the children do
    // all the painting.
    if (this == &owner.getLayer(PatcherComponent::cords))
        owner.paintCords(g);
}

// Puts the item just behind another one, or in front of all when there is none. The run is chosen
// first, then LayerRunComponent::take moves the item in and keeps its place on the canvas.
void PatcherLayerComponent::stackItem(juce::Component &item, juce::Component *behind)
{
    LayerRunComponent *run = nullptr;
    if (behind && behind != &item && holds(*behind)) {
        run = static_cast<LayerRunComponent *>(behind->getParentComponent());
    } else {
        // A neighbour that is the item itself, or that lives in another layer, gives no place in
        // this one, so the item goes to the front. The search starts from the topmost child and
        // skips children that are not runs.
        behind = nullptr;
        for (int i = getNumChildComponents(); --i >= 0 && !run;)
            run = dynamic_cast<LayerRunComponent *>(getChildComponent(i));
        // The item is already the topmost one, so restacking it costs nothing and opens no new
        // run.
        if (run && run->getNumChildComponents() > 0 &&
            run->getChildComponent(run->getNumChildComponents() - 1) == &item)
            return;
        // A front run that already holds 48 items is left as it is and a new one is begun. Runs
        // filled from the front therefore stay at 48 and leave room for later insertions behind
        // their items.
        if (!run || run->getNumChildComponents() >= LayerRunComponent::itemsPerRun)
            run = addRun(nullptr);
    }
    run->take(item, behind);
    // A run that items were put into the middle of is split in two, so that
    // no run grows past a few dozen items.
    if (run->getNumChildComponents() > LayerRunComponent::mostItemsPerRun) {
        LayerRunComponent *next = addRun(run);
        // With the limit at 96, the split happens at 97 items: half is 48, so 48 stay and 49 move.
        // The child at index 48 is taken each time and put in front of those already moved, and
        // the next run lies directly in front of this one, so the stacking order does not change.
        const int half = run->getNumChildComponents() / 2;
        while (run->getNumChildComponents() > half)
            next->take(*run->getChildComponent(half), nullptr);
    }
}

// ---- Construction ----

PatcherComponent::PatcherComponent(object *p, object *v)
    : DragRecipient(this), patcher(p), view(v), zoomController(*this)
{
    // The queue element runs boundsTask with this component as its argument, so it has to be freed
    // in the destructor before the component is gone.
    boundsUpdate = qelem_new(this, as_method(&PatcherComponent::boundsTask));
    // Boxes and cords look the same in a window that is not the active one.
    kivwidgets::markPaintsAlikeWhenInactive(*this);
    content = new PatcherContentComponent(*this);
    world = new PatcherWorldComponent();
    for (int i = 0; i < numLayers; i++)
        layers[i] = new PatcherLayerComponent(*this);
    world->setInterceptsMouseClicks(false, true);
    // These layers let clicks through to their children but take none themselves; a click on an
    // empty spot falls through to what lies behind.
    for (Layer l : {background, foreground, feedback, badges, overlay})
        layers[l]->setInterceptsMouseClicks(false, true);
    // The cord layer is closed to the mouse altogether. Cords are found by position with
    // lineComponentAt instead.
    set_clicks(*layers[cords], false);
    // No cord takes the keyboard: a focus search (each time a window comes
    // to the front) need not sort every cord by its place to learn so.
    layers[cords]->setFocusContainerType(
        juce::Component::FocusContainerType::keyboardFocusContainer);
    zoomController.setWorldComponent(world);
    content->addAndMakeVisible(world);
    // The layers are added in array order, which is their first stacking order, the last on top.
    // updateVisibilityOfContent later moves the cord layer when the lock state changes.
    for (int i = 0; i < numLayers; i++)
        world->addAndMakeVisible(layers[i]);
    viewport = std::make_unique<PatcherViewport>(*this);
    addAndMakeVisible(viewport.get());
    // The true flag hands the content to the viewport, which deletes it when it goes; it must not
    // be deleted here as well.
    viewport->setViewedComponent(content, true);
    // The world is shifted so that its pixel (worldOrigin, worldOrigin) falls on the content's
    // corner. That leaves room for negative canvas positions; doUpdateBounds moves the world again
    // once the extent is known.
    world->setBounds(-ZoomController::worldOrigin, -ZoomController::worldOrigin,
                     ZoomController::worldSize, ZoomController::worldSize);
    for (int i = 0; i < numLayers; i++)
        layers[i]->setBounds(0, 0, ZoomController::worldSize, ZoomController::worldSize);
    freeCachedImages();
    mouse.reset(PatcherGestureHandler::make(*this));
    // The true flag asks for the events of all nested children too, so the tracker sees the
    // pointer over boxes as well as over bare canvas.
    addMouseListener(&pointerTracker, true);
}

// The order matters. The handler goes while the components still exist, and the boxes and cords go
// before the viewport takes down the tree that shows them, since the lists own them and the layers
// do not.
PatcherComponent::~PatcherComponent()
{
    deleteTransientComponent();  // it listens to a box component
    removeMouseListener(&pointerTracker);
    mouse->notifyFreeing();
    mouse.reset();
    // Cords first: their badges live in the badge layer, boxes are their ends.
    // Each leaves a run of a few dozen, so freeing them one by one stays
    // linear in their number.
    while (!lineComponents.empty())
        lineComponents.pop_back();
    while (!boxComponents.empty())
        boxComponents.pop_back();
    lineTable.clear();
    boxTable.clear();
    viewport.reset();
    if (boundsUpdate)
        qelem_free(boundsUpdate);
}

// ---- State read from the view ----

bool PatcherComponent::getLocked() const
{
    // The state is read from the view at each call and no copy is kept, so it cannot fall behind
    // the view. Without a valid view the answer is false, which means unlocked.
    t_patcherview *v = patcherview_cast(view);
    return v && v->locked;
}

bool PatcherComponent::getPresentation() const
{
    t_patcherview *v = patcherview_cast(view);
    return v && v->presentation;
}

bool PatcherComponent::getUnlockedInteraction() const
{
    t_patcherview *v = patcherview_cast(view);
    return v && v->unlockedinteraction;
}

juce::Colour PatcherComponent::getCurrentBackgroundColour() const
{
    t_jrgba c;
    // A locked view uses the patcher's locked background and an unlocked one its editing
    // background; white stands in when the patcher reports an error.
    const long err =
        getLocked() ? jpatcher_get_bgcolor(patcher, &c) : jpatcher_get_editing_bgcolor(patcher, &c);
    return err == 0 ? colour_of(c) : juce::Colours::white;
}

PatcherComponent &PatcherComponent::getTopLevelPatcherComponent()
{
    PatcherComponent *top = this;
    // The walk does not stop at the first patcher found but goes on to the root and keeps the last
    // one. For a patcher inside a box inside another patcher this gives the outermost; with no
    // patcher above, the component itself.
    for (juce::Component *c = getParentComponent(); c; c = c->getParentComponent())
        if (auto *p = dynamic_cast<PatcherComponent *>(c))
            top = p;
    return *top;
}

// ---- Coordinates ----

void PatcherComponent::worldToCanvas(int wx, int wy, double &cx, double &cy) const
{
    zoomController.worldToCanvas(wx, wy, cx, cy);
}

void PatcherComponent::canvasToWorld(double cx, double cy, int &wx, int &wy) const
{
    zoomController.canvasToWorld(cx, cy, wx, wy);
}

void PatcherComponent::componentPositionToCanvas(const juce::Component &c, int x, int y, double &cx,
                                                 double &cy) const
{
    zoomController.componentPositionToCanvas(c, x, y, cx, cy);
}

void PatcherComponent::canvasToComponentPosition(const juce::Component &c, double cx, double cy,
                                                 int &x, int &y) const
{
    zoomController.canvasToComponentPosition(c, cx, cy, x, y);
}

void PatcherComponent::worldToScreen(int wx, int wy, int &sx, int &sy)
{
    // Every layer lies at (0, 0) of the world with the world's size, so a position in the
    // foreground layer is a world position.
    const juce::Point<int> p = layers[foreground]->localPointToGlobal(juce::Point<int>(wx, wy));
    sx = p.x;
    sy = p.y;
}

void PatcherComponent::screenToWorld(int sx, int sy, int &wx, int &wy)
{
    const juce::Point<int> p = layers[foreground]->getLocalPoint(nullptr, juce::Point<int>(sx, sy));
    wx = p.x;
    wy = p.y;
}

// Goes by way of whole world pixels, so the result is the screen pixel the canvas point is drawn
// at, not a fraction of one.
void PatcherComponent::canvasToScreen(double cx, double cy, int &sx, int &sy)
{
    int wx = 0, wy = 0;
    canvasToWorld(cx, cy, wx, wy);
    worldToScreen(wx, wy, sx, sy);
}

// The canvas point is that of a whole pixel, so its precision follows the zoom: at zoom 0.5,
// neighbouring screen pixels are 2 canvas units apart.
void PatcherComponent::screenToCanvas(int sx, int sy, double &cx, double &cy)
{
    int wx = 0, wy = 0;
    screenToWorld(sx, sy, wx, wy);
    worldToCanvas(wx, wy, cx, cy);
}

// ---- Zoom and extent ----

void PatcherComponent::ZoomTo(double zoom)
{
    // A zoom that is not positive is no zoom; a far one is held to the
    // range the view can draw.
    if (!(zoom > 0))
        return;
    // A factor close to 1 becomes exactly 1: 1.005 gives 1.0, while 1.02 goes to drawbounds_zoom.
    // Repeated zooming in and out so lands on true size.
    const double z = zoom > 0.99 && zoom < 1.01 ? 1.0 : drawbounds_zoom(zoom);
    // A change below 0.001 is dropped before anything is measured, which spares the redraw of
    // every box's layers.
    if (std::abs(getZoomFactor() - z) < 0.001)
        return;
    // The view's place and size are read before the zoom changes, because the point to hold still
    // is worked out at the old scale.
    const int vx = viewport->getViewPositionX(), vy = viewport->getViewPositionY();
    const int W = viewport->getMaximumVisibleWidth(), H = viewport->getMaximumVisibleHeight();
    double px = 0, py = 0;
    std::vector<atom> selected;
    for (object *b : selectedBoxes.items()) {
        atom a;
        atom_setobj(&a, b);
        selected.push_back(a);
    }
    t_rect span;
    // The canvas point to keep in the middle is the centre of the selected boxes. When nothing is
    // selected, or their span cannot be had, it is the centre of the present view.
    if (!selected.empty() &&
        jpatcher_boxspan(patcher, view, (long)selected.size(), selected.data(), &span) == 0) {
        px = span.x + span.width * 0.5;
        py = span.y + span.height * 0.5;
    } else {
        componentPositionToCanvas(*content, roundHalfUp(vx + W * 0.5), roundHalfUp(vy + H * 0.5),
                                  px, py);
    }
    zoomController.ZoomTo(z);
    // doUpdateBounds keeps the visible area inside the extent. Going to the content's corner first
    // stops the old scroll position, which means another canvas area at the new zoom, from
    // stretching it.
    viewport->setViewPosition(0, 0);
    doUpdateBounds();
    int x1 = 0, y1 = 0;
    canvasToComponentPosition(*content, px, py, x1, y1);
    // The kept point is now known in new content pixels. With a view 400 wide and the point at
    // 900, the view starts at 700, and the point sits in the middle unless the constraint below
    // pulls the view back from an edge.
    viewport->setViewPosition(roundHalfUp(x1 - W * 0.5), roundHalfUp(y1 - H * 0.5));
    viewport->constrainVisibleArea();
    // The boxes' layers were drawn for the old scale and must be drawn again.
    for (auto &bc : boxComponents)
        bc->invalidateAllLayers();
    repaint();
}

// Converts both corners of the view to canvas units. The size is the largest the viewport can
// show, so it does not depend on which scroll bars happen to be up.
juce::Rectangle<double> PatcherComponent::getVisibleCanvasRect()
{
    const int vx = viewport->getViewPositionX(), vy = viewport->getViewPositionY();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    componentPositionToCanvas(*content, vx, vy, x0, y0);
    componentPositionToCanvas(*content, vx + viewport->getMaximumVisibleWidth(),
                              vy + viewport->getMaximumVisibleHeight(), x1, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The same conversion for the whole content, scrolled out of sight or not.
juce::Rectangle<double> PatcherComponent::getViewSpan()
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    componentPositionToCanvas(*content, 0, 0, x0, y0);
    componentPositionToCanvas(*content, content->getWidth(), content->getHeight(), x1, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Works out the canvas area the content must cover, sizes the content to it in pixels, shifts the
// world so that the area's corner is the content's corner, and scrolls back to the same canvas
// point. While the bounds are frozen it does nothing, and a queued request is not cancelled.
void PatcherComponent::doUpdateBounds()
{
    if (boundsFrozen)
        return;
    // Remembered in canvas units, since the content's size and the world's offset both change
    // below and pixel positions would no longer mean the same place.
    const juce::Rectangle<double> visible = getVisibleCanvasRect();
    t_rect s = {0, 0, 0, 0};
    jpatcher_boxspan(patcher, view, 0, nullptr, &s);
    // The canvas origin stays within the extent: boxes starting at x = 40 give a left edge of 0,
    // and one at x = -50 gives -50.
    double left = std::min(0.0, s.x), top = std::min(0.0, s.y);
    const double right = s.x + s.width, bottom = s.y + s.height;
    // The edges as the boxes alone set them, kept for the scroll bar tests below, before the
    // view's minimum span can move left and top further out.
    const double L0 = left, T0 = top;
    double extRight = std::max((double)getWidth(), right);
    double extBottom = std::max((double)getHeight(), bottom);
    if (t_patcherview *v = patcherview_cast(view)) {
        const double *m = v->minimumviewspan;
        // The span is x, y, width, height, and four zeros mean none is set. A span of -100, 0,
        // 800, 600 pulls left to at most -100 and pushes the right edge to at least 700.
        if (m[2] != 0 || m[3] != 0 || m[0] != 0 || m[1] != 0) {
            left = std::min(m[0], left);
            top = std::min(m[1], top);
            extRight = std::max(extRight, m[0] + m[2]);
            extBottom = std::max(extBottom, m[1] + m[3]);
        }
    }
    // The right and bottom edges also reach round what is in sight, so the content does not shrink
    // from under a view that is scrolled far out.
    extRight = std::max(visible.getRight(), extRight);
    extBottom = std::max(visible.getBottom(), extBottom);
    // Room for the scroll bars, which take from the visible area at zoom 1
    // and below; overlay bars lie over the content and take none.
    if (getZoomFactor() <= 1.0) {
        const int vw = viewport->getWidth(), vh = viewport->getHeight();
        const int t = viewport->getScrollBarThickness();
        const bool hOn = viewport->isHorizontalScrollBarPermitted();
        const bool vOn = viewport->isVerticalScrollBarPermitted();
        const bool dyn = viewport->getScrollBarManager().isDynamicScrollingEnabled();
        bool hBar = false, vBar = false;
        if (extRight - left > vw) {
            if (hOn) {
                hBar = true;
                // The horizontal bar takes its thickness from the height. In a view 600 high with
                // bars of 12, boxes 595 high would fit alone but not in the remaining 588, so a
                // vertical bar comes too and the extent grows by 12 to let the last row scroll
                // clear.
                if (roundHalfUp(bottom) - roundHalfUp(T0) > vh - t && vOn) {
                    extBottom += t;
                    vBar = true;
                }
            }
        } else if (extBottom - top > vh && vOn) {
            vBar = true;
            // The same test the other way round: a vertical bar narrows the view, and boxes that
            // no longer fit beside it bring up the horizontal one.
            if (roundHalfUp(right) - roundHalfUp(L0) > vw - t && hOn) {
                extRight += t;
                hBar = true;
            }
        }
        // With a single bar that takes room, the extent across it gives up the bar's thickness.
        // Otherwise content just as large as the view would overlap that bar and call up the
        // second one for no box's sake.
        if (hBar && !vBar && !dyn)
            extBottom -= t;
        else if (vBar && !hBar && !dyn)
            extRight -= t;
    }
    // The trimming above must not cut into the boxes, so their own right and bottom edges have the
    // last word.
    const double bottomFinal = std::max(s.y + s.height, extBottom);
    const double rightFinal = std::max(s.x + s.width, extRight);
    int wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
    canvasToWorld(left, top, wx0, wy0);
    canvasToWorld(rightFinal, bottomFinal, wx1, wy1);
    // The size is set only when it differs, so a box moved within the extent does not lay the
    // content out again.
    if (content->getWidth() != wx1 - wx0 || content->getHeight() != wy1 - wy0)
        content->setBounds(0, 0, wx1 - wx0, wy1 - wy0);
    // Canvas point (left, top) now lies at the content's corner, which is why every change of the
    // left or top edge also moves the world.
    world->setTopLeftPosition(-wx0, -wy0);
    int px = 0, py = 0;
    // The canvas point that was at the view's corner is looked up at its new pixel and scrolled
    // back there, so growing to the left or upwards does not make the picture jump.
    canvasToComponentPosition(*content, visible.getX(), visible.getY(), px, py);
    viewport->setViewPosition(px, py);
    viewport->constrainVisibleArea();
    // The work is done, so a request still waiting in the queue is withdrawn.
    if (boundsUpdate)
        qelem_unset(boundsUpdate);
}

// Handlers call this after each change and leave the work to boundsTask, so they do not size the
// content in the middle of a notification. Without a queue element a request does nothing.
void PatcherComponent::requestBoundsUpdate()
{
    if (boundsUpdate)
        qelem_set(boundsUpdate);
}

void PatcherComponent::boundsTask(PatcherComponent *self) { self->doUpdateBounds(); }

// A box takes its size limits at its first paint in a view, and most boxes
// read from a file then change size. Painted first on a window already
// shown, every such change costs the toolkit a question to the display
// (whether the window is minimised) for the box and again for its text, and
// asks for the whole area to be painted a second time. Painted here, off the
// screen, while the window is still hidden, the boxes settle without either,
// and the window's first paint finds them laid out, their layers drawn. A
// box whose object hears when its view is shown keeps its first paint for
// after it has heard, and so then does every other box. The cords are left
// out of this paint: their ends move as the boxes settle, so the window's
// first paint draws them again in any case.
void PatcherComponent::paintShownAreaBeforeShowing()
{
    juce::Component *top = getTopLevelComponent();
    // This is worth doing only for a window that is still hidden around a visible patcher, and not
    // while boxes glide, when their bounds are not final.
    if (!top || top->isVisible() || !isVisible() || zoomController.getBoundsAnimationTime() != 0)
        return;
    const juce::Rectangle<int> area =
        viewport->getViewArea().getIntersection(content->getLocalBounds());
    if (area.isEmpty() || !drawbounds_image_fits(area.getWidth(), area.getHeight()))
        return;
    for (auto &bc : boxComponents)
        if (bc->isVisible() && zgetfn(bc->getObject(), _sym_patcherview_vis))
            return;
    // The layers are drawn at the scale of the display the window will appear on, so that they can
    // be used as they are; 1 is taken when no display is found.
    const juce::Displays::Display *display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(top->getBounds());
    const float scale = display ? (float)display->scale : 1.0f;
    // The boxes this paint reaches take their size limits first, so that each
    // is drawn into its layers once, at the size it keeps, rather than drawn,
    // resized and drawn again at the window's first paint.
    for (auto &bc : boxComponents)
        if (bc->isVisible() &&
            content->getLocalArea(bc.get(), bc->getLocalBounds()).intersects(area))
            if (t_jbox *b = jbox_cast(bc->getObject()))
                jbox_firstlayout(b);
    // The flag makes paintCords return at once. It must be lowered again straight after the
    // snapshot, or the cords would stay out of every later paint.
    paintingBeforeShowing = true;
    // The image itself is thrown away. What counts is that painting it makes the boxes lay
    // themselves out and fill their layers.
    content->createComponentSnapshot(area, true, scale);
    paintingBeforeShowing = false;
}

// Turning the buffering off and on again drops each cached image, and the box draws a new one when
// it is next painted. Boxes that do not want a buffer are left alone.
void PatcherComponent::freeCachedImages()
{
    for (auto &bc : boxComponents)
        if (bc->isBufferedToImageWanted()) {
            bc->setBufferedToImage(false);
            bc->setBufferedToImage(true);
        }
}

// ---- Lookups and selection ----

BoxComponent *PatcherComponent::boxComponentFromBox(object *box) const
{
    auto it = boxTable.find(box);
    return it == boxTable.end() ? nullptr : it->second;
}

PatchlineComponent *PatcherComponent::lineComponentFromLine(object *line) const
{
    auto it = lineTable.find(line);
    return it == lineTable.end() ? nullptr : it->second;
}

namespace {

// What leaves a selection for it to become the wanted one (in selection
// order) and what joins it (in the wanted order).
void selection_diff(const SelectionList &now, const std::vector<object *> &wanted,
                    std::vector<object *> &add, std::vector<object *> &remove)
{
    // With a, b, c selected and c, d wanted, a and b leave and d joins; c is in neither list, so
    // it is not repainted. The set keeps the first loop linear in the number of objects.
    const std::unordered_set<object *> want(wanted.begin(), wanted.end());
    for (object *o : now.items())
        if (!want.count(o))
            remove.push_back(o);
    for (object *o : wanted)
        if (!now.contains(o))
            add.push_back(o);
}

}  // namespace

// Makes the selection exactly these boxes by passing on only the differences. An empty list clears
// it.
void PatcherComponent::setSelectedBoxes(const std::vector<object *> &boxes)
{
    std::vector<object *> add, remove;
    selection_diff(selectedBoxes, boxes, add, remove);
    changeSelectedBoxes(add, remove);
}

void PatcherComponent::setSelectedLines(const std::vector<object *> &lines)
{
    std::vector<object *> add, remove;
    selection_diff(selectedLines, lines, add, remove);
    changeSelectedLines(add, remove);
}

void PatcherComponent::changeSelectedBoxes(const std::vector<object *> &add,
                                           const std::vector<object *> &remove)
{
    // Boxes just made inside a bulk edit are announced when it ends, after
    // the edit has chosen them: their components are made now so that they
    // can be selected. Making a component clears the selection, so what
    // stays selected is chosen again with them.
    std::vector<object *> unshown;
    // A box of another patcher is not given a component here; it simply fails the lookup further
    // down and is not selected.
    for (object *b : add)
        if (!boxComponentFromBox(b) && jbox_get_patcher(b) == patcher)
            unshown.push_back(b);
    if (!unshown.empty()) {
        // Copied before the loop below, which empties the selection through boxnotify_newobject.
        // Boxes that were to leave are taken out of the copy, so the second call has nothing to
        // remove.
        std::vector<object *> again = selectedBoxes.items();
        const std::unordered_set<object *> dropped(remove.begin(), remove.end());
        again.erase(std::remove_if(again.begin(), again.end(),
                                   [&](object *b) { return dropped.count(b) != 0; }),
                    again.end());
        for (object *b : unshown)
            boxnotify_newobject(b);
        again.insert(again.end(), add.begin(), add.end());
        // The call repeats itself once: by now every box that had no component has one in the
        // table, so the second pass goes straight to the selecting.
        changeSelectedBoxes(again, {});
        return;
    }
    std::vector<object *> joined, left;
    auto mark = [](BoxComponent &bc, bool on) {
        bc.getProperties().set(PROP_SELECTED, on);
        bc.selectionStatusChanged(on);
        bc.repaint();
    };
    // A box leaves the selection even when its component cannot be found; only the marking is then
    // skipped.
    for (object *b : remove)
        if (selectedBoxes.remove(b)) {
            left.push_back(b);
            if (BoxComponent *bc = boxComponentFromBox(b))
                mark(*bc, false);
        }
    // A presentation view selects only what it presents.
    const bool presentation = getPresentation();
    // The box joins the selection as the last part of the condition, so one that may not be
    // selected is not added, and one already selected is not marked or reported a second time.
    for (object *b : add)
        if (BoxComponent *bc = boxComponentFromBox(b);
            bc && bc->canSelect() && (!presentation || jbox_get_presentation(b)) &&
            selectedBoxes.add(b)) {
            joined.push_back(b);
            mark(*bc, true);
        }
    // When nothing joined and nothing left, the view's attribute is not touched and no one is
    // told.
    if (joined.empty() && left.empty())
        return;
    // A real change of selection ends the series of repeated duplicates whose displacement
    // menu_dup would otherwise carry on.
    forgetLastDuplicateSpan();
    object_attr_touch(view, _sym_selectedboxes);
    if (mouse)
        mouse->boxSelectionChanged(joined, left);
}

void PatcherComponent::changeSelectedLines(const std::vector<object *> &add,
                                           const std::vector<object *> &remove)
{
    bool changed = false;
    auto mark = [](PatchlineComponent &lc, bool on) {
        lc.getProperties().set(PROP_SELECTED, on);
        lc.repaint();
    };
    // The pending cords of a moved cord end are selected too while they
    // follow the mouse.
    auto shown = [this](object *l) {
        // A cord that is not in the table may be a pending one held by the gesture handler, which
        // is asked only when it exists.
        PatchlineComponent *lc = lineComponentFromLine(l);
        return lc || !mouse ? lc : mouse->pendingLineComponent(l);
    };
    for (object *l : remove)
        if (selectedLines.remove(l)) {
            changed = true;
            if (PatchlineComponent *lc = shown(l))
                mark(*lc, false);
        }
    // A cord with no component is not selected, and one already selected does not count as a
    // change.
    for (object *l : add)
        if (PatchlineComponent *lc = shown(l); lc && selectedLines.add(l)) {
            changed = true;
            mark(*lc, true);
        }
    if (!changed)
        return;
    forgetLastDuplicateSpan();
    object_attr_touch(view, _sym_selectedlines);
    if (mouse)
        mouse->lineSelectionChanged();
}

void PatcherComponent::updateSelectionForView()
{
    if (!getPresentation())
        return;
    std::vector<object *> dropped;
    // Works from a copy in reverse order and collects first, so the selection is not changed while
    // it is being read. Hidden cords cannot stay selected either, and a presentation view hides
    // all of them.
    const std::vector<object *> now = selectedBoxes.items();
    for (auto it = now.rbegin(); it != now.rend(); ++it)
        if (!jbox_get_presentation(*it))
            dropped.push_back(*it);
    changeSelectedBoxes({}, dropped);
    setSelectedLines({});
}

std::vector<object *> PatcherComponent::getSelectedBoxes() const { return selectedBoxes.items(); }
std::vector<object *> PatcherComponent::getSelectedLines() const { return selectedLines.items(); }

// ---- Box notifications ----

void PatcherComponent::boxnotify(symbol *what, object *box)
{
    const std::string w = what->name;
    // Making and freeing are dealt with before the lookup: the first has no component yet, and the
    // second must queue a bounds update whether or not one is found. Every other message is
    // ignored when this view has no component for the box.
    if (w == "newobject") {
        boxnotify_newobject(box);
        return;
    }
    if (w == "free") {
        boxnotify_free(box);
        requestBoundsUpdate();
        return;
    }
    BoxComponent *bc = boxComponentFromBox(box);
    if (!bc)
        return;
    if (w == "patching_rect") {
        bc->notify_rect();
        requestBoundsUpdate();
    } else if (w == "presentation_rect") {
        bc->notify_presentation_rect();
        requestBoundsUpdate();
    } else if (w == "hidden") {
        const bool shown = !jbox_hiddenforview(box, view);
        bc->setVisible(shown);
        if (shown)
            bc->repaint();
        requestBoundsUpdate();
    } else if (w == "background" || w == "zorder") {
        // Restacking also moves the box between the background and foreground layers, since
        // boxnotify_zorder picks the layer from the box's present state.
        boxnotify_zorder(*bc);
        if (w == "background")
            requestBoundsUpdate();
    } else if (w == "ignoreclick") {
        // The setting counts in a locked view only. While editing, a box that ignores clicks must
        // still be clickable, or it could not be selected or moved.
        if (getLocked())
            set_clicks(*bc, !jbox_get_ignoreclick(box));
    } else if (w == "redraw") {
        bc->repaintCanvasInset(0);
    } else if (w == "redrawcontents") {
        // The inset leaves the border out of the repaint, while "redraw" above passes 0 and covers
        // the whole box.
        bc->repaintCanvasInset(bc->getDrawParams().borderThickness);
    } else if (w == "color") {
        bc->repaint();
    } else if (w == "inletoutlet") {
        bc->invalidateFrame();
        bc->repaint();
    } else if (w == "presentation") {
        bc->notify_presentation();
        // A box that has just left the presentation can no longer be seen there, so it leaves the
        // selection as well.
        if (!bc->isVisible())
            changeSelectedBoxes({}, {box});
    } else if (w == "annotation") {
        bc->invalidateFrame();
        bc->repaint();
    } else if (w == "opaque") {
        bc->setOpaque(object_attr_getlong(box, _sym_opaque) != 0);
    } else if (w == "useimagebuffer") {
        bc->setBufferedToImage(bc->isBufferedToImageWanted());
    } else if (w == "textchanged" || w == "textcolor") {
        bc->repaint();
    } else if (w == "outline") {
        jbox_redraw((t_jbox *)box);
    } else if (w == "showcaption" && kiv_isrunonly() &&
               g_patcherview_runonly_look_hooks.box_showcaption) {
        t_rect r{};
        // The caption is placed by the screen position of the box's top left corner; a box without
        // a rectangle in this view shows none.
        if (bc->getBoxRect(r)) {
            int sx = 0, sy = 0;
            canvasToScreen(r.x, r.y, sx, sy);
            g_patcherview_runonly_look_hooks.box_showcaption(box, {sx, sy});
        }
    } else if (w == "hidecaption" && kiv_isrunonly() &&
               g_patcherview_runonly_look_hooks.box_hidecaption) {
        g_patcherview_runonly_look_hooks.box_hidecaption();
    }
}

void PatcherComponent::boxnotify_newobject(object *box)
{
    // changeSelectedBoxes may already have made the component before the bulk edit announces the
    // box, so a second announcement has to be harmless.
    if (boxComponentFromBox(box))
        return;
    setSelectedBoxes({});
    setSelectedLines({});
    std::unique_ptr<BoxComponent> made;
    if (ViewHolderBoxComponent::wantsViewHolder(box, view))
        made = ViewHolderBoxComponent::create(*this, box);
    else
        made = std::make_unique<BoxComponent>(*this, box);
    BoxComponent &bc = *made;
    // The table is filled before anything is called on the box, because the stacking and the box's
    // own "newpatcherview" method may need to find the component by its box.
    boxTable[box] = made.get();
    boxComponents.push_back(std::move(made));
    bc.notify_canhilite(getLocked());
    boxnotify_zorder(bc);
    requestBoundsUpdate();
    if (getLocked())
        set_clicks(bc, !jbox_get_ignoreclick(box));
    bc.setVisible(!jbox_hiddenforview(box, view));
    bc.notify_presentation();
    bc.updateComponentBounds();
    // The box is told of the view once its component is listed, stacked and placed, so that it can
    // hand the view a component to hold, as the "closebutton" box does. The internal message is
    // sent only to a box without the public one.
    if (zgetfn(box, _sym_newpatcherview))
        object_method(box, _sym_newpatcherview, view);
    else if (zgetfn(box, S("internalnewpatcherview")))
        object_method(box, S("internalnewpatcherview"), view);
    if (zgetfn(box, _sym_patcherview_vis))
        object_method(box, _sym_patcherview_vis, view);
    requestBoundsUpdate();
}

void PatcherComponent::boxnotify_zorder(BoxComponent &bc)
{
    object *box = bc.getObject();
    const bool hidden = jbox_hiddenforview(box, view) != 0;
    const bool bg = jbox_get_background(box) != 0;
    BoxComponent *behind = nullptr;
    // While the view is being filled no neighbour is looked up and each box goes to the front, so
    // boxes arriving in order stack in that order without a search.
    object *next = populating ? nullptr : jbox_get_nextobject(box);
    if (!bg) {
        // The two kinds live in separate layers, so a foreground box needs the next foreground box
        // as its neighbour. With b in front, c in the background and d in front, b skips c and is
        // placed just behind d.
        while (next && jbox_get_background(next))
            next = jbox_get_nextobject(next);
    } else if (next && !jbox_get_background(next)) {
        next = nullptr;
    }
    // A neighbour that has no component yet gives null, and the box then goes to the front of its
    // layer.
    if (next)
        behind = boxComponentFromBox(next);
    PatcherLayerComponent &layer = *layers[bg ? background : foreground];
    layer.stackItem(bc, behind);
    if (!hidden)
        bc.setVisible(true);
}

// Takes a box's component away. What refers to the component (the button beside it, the fade, the
// selection, the table) is dealt with first, and the component itself is destroyed last, when the
// function returns.
void PatcherComponent::boxnotify_free(object *box)
{
    auto it = std::find_if(
        boxComponents.begin(), boxComponents.end(),
        [box](const std::unique_ptr<BoxComponent> &c) { return c->getObject() == box; });
    if (it == boxComponents.end())
        return;
    BoxComponent *bc = it->get();
    if (getInspectorButtonBox() == bc)
        deleteTransientComponent();
    if (bc->isShowing() && kBoxFadeMs > 0) {
        bc->repaint();
        // Hiding the box for its fade may close its text editor, which sizes
        // the box: a run refitted then would end the fade being set up, inside
        // the animator. The runs are fitted once the fade stands.
        const bool deferred = zoomController.areFitsDeferred();
        zoomController.setFitsDeferred(true);
        // The toolkit fades a snapshot of the component and hides the component itself at once, so
        // it can be destroyed below while the fade is still running.
        juce::Desktop::getInstance().getAnimator().fadeOut(bc, kBoxFadeMs);
        // The former state is put back rather than false, because a caller may already be
        // deferring fits; in that case the fitting is left to that caller.
        zoomController.setFitsDeferred(deferred);
        if (!deferred)
            for (PatcherLayerComponent *layer : layers)
                if (layer)
                    LayerRunComponent::fitAll(*layer);
    }
    // The box leaves the selection while it is still in the table, so its component can be
    // unmarked and the handler told.
    changeSelectedBoxes({}, {box});
    boxTable.erase(box);
    // Out of the list before it goes: erasing in place would destroy the
    // component while the list still held a moved-from, empty entry, and
    // what its destruction frees (its text editor's box) walks the list.
    std::unique_ptr<BoxComponent> gone = std::move(*it);
    boxComponents.erase(it);
}

// ---- Cord notifications ----

void PatcherComponent::linenotify(symbol *what, object *line)
{
    const std::string w = what->name;
    if (w == "newobject") {
        linenotify_newobject(line);
        return;
    }
    if (w == "free") {
        linenotify_free(line);
        requestBoundsUpdate();
        return;
    }
    PatchlineComponent *lc = lineComponentFromLine(line);
    // These two messages queue a bounds update even when the cord has no component here; the ones
    // further down are dropped in that case.
    if (w == "hidden") {
        if (lc)
            linenotify_hidden(*lc);
        requestBoundsUpdate();
        return;
    }
    if (w == "linechanged") {
        if (lc)
            lc->notify_linechanged();
        requestBoundsUpdate();
        return;
    }
    if (!lc)
        return;
    if (w == "color")
        lc->repaint();
    else if (w == "addwiretap" || w == "removewiretap")
        lc->updateBadge();
    else if (w == "pulsate")
        lc->updatePulsation();
}

void PatcherComponent::linenotify_newobject(object *line)
{
    // A repeated announcement must stop here: counting the cord twice would leave its inlet and
    // outlet marked as connected after it is freed.
    if (lineComponentFromLine(line))
        return;
    auto made = std::make_unique<PatchlineComponent>(*this, line);
    PatchlineComponent &lc = *made;
    lineTable[line] = made.get();
    lineComponents.push_back(std::move(made));
    countLine(line, 1);
    // Besides deciding whether the cord is seen, this gives it its first bounds.
    linenotify_hidden(lc);
    requestBoundsUpdate();
}

void PatcherComponent::linenotify_hidden(PatchlineComponent &lc)
{
    // A presentation view shows no cords at all. Otherwise a cord marked hidden disappears only
    // while the view is locked, so it can still be edited.
    const bool hidden =
        getPresentation() || (getLocked() && jpatchline_get_hidden(lc.getObject()) != 0);
    if (hidden) {
        lc.setVisible(false);
        return;
    }
    // A hidden cord is not kept up to date, so its bounds are worked out again before it appears.
    lc.updateComponentBounds();
    lc.setVisible(true);
}

void PatcherComponent::linenotify_free(object *line)
{
    auto it = std::find_if(
        lineComponents.begin(), lineComponents.end(),
        [line](const std::unique_ptr<PatchlineComponent> &c) { return c->getObject() == line; });
    if (it == lineComponents.end())
        return;
    PatchlineComponent *lc = it->get();
    if (lc->isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(lc, kBoxFadeMs);
    // Done before the table entry goes, so that the component is still found and unmarked.
    changeSelectedLines({}, {line});
    // Both end boxes lose a connected inlet or outlet mark.
    for (object *end : {jpatchline_get_box1(line), jpatchline_get_box2(line)})
        if (BoxComponent *bc = boxComponentFromBox(end)) {
            bc->invalidateFrame();
            bc->repaint();
        }
    // Undoes the count made when the component was made. The end boxes only asked for a repaint
    // above, and by the time they are painted the count is right.
    countLine(line, -1);
    lineTable.erase(line);
    // Out of the list before it goes, as a box's component is.
    auto goneLine = std::move(*it);
    lineComponents.erase(it);
}

namespace {

// More cords than this crossing the area being painted are drawn as plain
// one-pixel lines, which costs a few pixels each rather than a path to
// stroke and fill: a view of a great many cords paints in a moment and the
// window goes on answering. A patcher a person made never has so many in
// sight.
constexpr size_t kPlainCordsAbove = 3000;

// Draws the segment (pixels of the image) in the colour, clipped to the
// image first so that a long cord costs only its pixels in sight.
void plain_segment(juce::Image::BitmapData &bits, juce::Point<float> a, juce::Point<float> b,
                   juce::PixelARGB colour)
{
    // The last column and row of the image, so that a clipped end falls on a pixel that exists.
    const float w = (float)bits.width - 1, h = (float)bits.height - 1;
    float t0 = 0, t1 = 1;
    const float dx = b.x - a.x, dy = b.y - a.y;
    // Liang-Barsky: each edge of the image narrows the part of the segment kept.
    const float p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x, w - a.x, a.y, h - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so it lies either wholly outside, and nothing is
        // drawn, or inside, and the edge does not limit it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return;
            continue;
        }
        // In an image 100 wide, a level segment from x = -50 to x = 150 has dx = 200. The left
        // edge gives 50 / 200 = 0.25 for the start and the right edge 149 / 200 = 0.745 for the
        // end, so x runs from 0 to 99.
        const float r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return;
    }
    const float x0 = a.x + t0 * dx, y0 = a.y + t0 * dy, x1 = a.x + t1 * dx, y1 = a.y + t1 * dy;
    // One step per pixel along the longer axis leaves no gaps. A segment shorter than that, with
    // no steps, sets a single pixel, and the tests below avoid a division by zero.
    const int steps = (int)std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)));
    const float sx = steps ? (x1 - x0) / (float)steps : 0,
                sy = steps ? (y1 - y0) / (float)steps : 0;
    for (int i = 0; i <= steps; ++i) {
        const int x = (int)std::lround(x0 + sx * (float)i),
                  y = (int)std::lround(y0 + sy * (float)i);
        // Rounding may still land just outside, so each pixel is checked before it is written. The
        // pixel is overwritten, not blended.
        if (x >= 0 && y >= 0 && x < bits.width && y < bits.height)
            *(juce::PixelARGB *)bits.getPixelPointer(x, y) = colour;
    }
}

}  // namespace

// Collects the cords that truly touch the area to be painted, then draws them in list order, so
// later cords lie over earlier ones. Above a limit most are first drawn as plain lines into an
// image laid beneath the rest.
void PatcherComponent::paintCords(juce::Graphics &g)
{
    if (paintingBeforeShowing)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    // The canvas transform is shifted by the world's origin, which makes its result a position in
    // this layer's pixels.
    const juce::AffineTransform t = zoomController.getCanvasToWorld().translated(
        (float)ZoomController::worldOrigin, (float)ZoomController::worldOrigin);
    std::vector<PatchlineComponent *> meeting;
    for (auto &ptr : lineComponents) {
        PatchlineComponent &lc = *ptr;
        if (!lc.isVisible() || !lc.isPaintedByLayer())
            continue;
        // Room for the hover shadow. A long cord whose bounds meet the area
        // is painted only when the cord itself passes through it: a box
        // repainted among thousands of cords paints the few that cross it.
        const juce::Rectangle<int> r = lc.getBounds().expanded(4);
        // The cheap tests on rectangles come first; the test along the cord itself is left for
        // those that pass.
        if (!r.intersects(clip) || !g.clipRegionIntersects(r))
            continue;
        // A cord whose bounds lie wholly in the area needs no closer look.
        if (clip.contains(r) || lc.intersects(clip.expanded(8), nullptr))
            meeting.push_back(&lc);
    }
    if (meeting.size() > kPlainCordsAbove &&
        drawbounds_image_fits(clip.getWidth(), clip.getHeight())) {
        // The selected cords and the one under the pointer keep their look,
        // over the plain ones.
        juce::Image plain(juce::Image::ARGB, clip.getWidth(), clip.getHeight(), true);
        {
            // The inner block ends the access to the pixels before the image is drawn; the
            // finished lines are certain to be in the image only then.
            juce::Image::BitmapData bits(plain, juce::Image::BitmapData::readWrite);
            const juce::AffineTransform toImage =
                t.translated((float)-clip.getX(), (float)-clip.getY());
            std::vector<PatchlineComponent *> kept;
            for (PatchlineComponent *lc : meeting) {
                // Painting may be called off part way. The image has not been drawn yet at this
                // point, so the plain lines are dropped as a whole.
                if (ZoomableComponent::isPaintingStopped())
                    return;
                if (lc->isSelected() || lc->getMouseIsOver()) {
                    kept.push_back(lc);
                    continue;
                }
                t_jrgba c{};
                jpatchline_getcolor(lc->getObject(), &c);
                // The colour is made opaque, since plain_segment replaces pixels and does not mix
                // them with what is there.
                const juce::PixelARGB colour =
                    juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, 1.0f)
                        .getPixelARGB();
                const std::vector<juce::Point<float>> points = lc->getCanvasPoints();
                for (size_t i = 1; i < points.size(); ++i)
                    plain_segment(bits, points[i - 1].transformedBy(toImage),
                                  points[i].transformedBy(toImage), colour);
                lc->countPaint();
            }
            // From here on only the selected cords and the hovered one remain to be painted in
            // full.
            meeting.swap(kept);
        }
        g.drawImageAt(plain, clip.getX(), clip.getY());
    }
    for (PatchlineComponent *lc : meeting) {
        if (ZoomableComponent::isPaintingStopped())
            return;
        lc->paintInLayer(g, t);
    }
}

void PatcherComponent::placeCords()
{
    for (auto &ptr : lineComponents)
        if (ptr->isPaintedByLayer())
            ptr->updateComponentBounds();
}

PatchlineComponent *PatcherComponent::lineComponentAt(juce::Point<int> p, int *segment)
{
    auto hits = [&](PatchlineComponent *lc) {
        if (!lc || !lc->isVisible())
            return false;
        // A cord's own position is relative to its run, so the run's is added. With the run at
        // (100, 50), the cord at (20, 10) in it and p at (130, 65), the cord is asked about its
        // local point (10, 5).
        const juce::Point<int> at = LayerRunComponent::boundsInLayer(*lc).getPosition();
        int seg = 0;
        if (!lc->hitTest(p.x - at.x, p.y - at.y, &seg))
            return false;
        // The caller's segment is written on a hit alone and keeps its value when no cord is
        // found.
        if (segment)
            *segment = seg;
        return true;
    };
    // A selected cord under an unselected one is found first.
    for (object *l : getSelectedLines())
        if (PatchlineComponent *lc = lineComponentFromLine(l); hits(lc))
            return lc;
    for (auto &ptr : lineComponents)
        if (hits(ptr.get()))
            return ptr.get();
    return nullptr;
}

// Keeps the number of cords on each outlet and inlet, so that isConnected can answer without a
// search through the cords. A cord counts at the outlet of its first box and at the inlet of its
// second.
void PatcherComponent::countLine(object *line, int delta)
{
    auto count = [delta](std::unordered_map<object *, std::vector<int>> &table, object *box,
                         long index) {
        if (!box || index < 0)
            return;
        std::vector<int> &v = table[box];
        // The list grows when needed: index 3 on a new box makes four entries, all starting at 0.
        if ((long)v.size() <= index)
            v.resize((size_t)index + 1, 0);
        // Held at 0 from below, so an unmatched removal cannot make later cords count as missing.
        v[(size_t)index] = std::max(0, v[(size_t)index] + delta);
    };
    count(outletCords, jpatchline_get_box1(line), jpatchline_get_outletnum(line));
    count(inletCords, jpatchline_get_box2(line), jpatchline_get_inletnum(line));
}

bool PatcherComponent::isConnected(object *box, long index, bool ofOutlet) const
{
    const auto &table = ofOutlet ? outletCords : inletCords;
    auto it = table.find(box);
    // A box that has no cords, or an index past those counted so far, reads as not connected.
    return it != table.end() && index >= 0 && index < (long)it->second.size() &&
           it->second[(size_t)index] > 0;
}

// ---- Patcher notifications and visibility ----

void PatcherComponent::patchernotify(symbol *what)
{
    const std::string w = what->name;
    if (w == "redraw" || w == "bgcolor" || w == "locked_bgcolor" || w == "snaptogrid")
        content->repaint();
    else if (w == "bglocked")
        patchernotify_bglocked();
}

void PatcherComponent::patchernotify_bglocked()
{
    // Background boxes refuse clicks in one case only: the view is unlocked and the patcher's
    // background is locked.
    const bool clicks = getLocked() || !jpatcher_get_bglocked(patcher);
    layers[background]->forEachItem([clicks](juce::Component &c) { set_clicks(c, clicks); });
}

void PatcherComponent::initBoundsAndVisibility()
{
    // The viewport needs its size before the boxes are shown, since the extent and the visible
    // area are measured from it.
    resized();
    updateVisibilityOfContent(false, true);
}

// Brings every box and cord in line with the view's lock and presentation states: who is seen, who
// takes clicks, and where each lies. The boxes are done first, with any glide; then the cords,
// without one; and last the extent, with the same canvas area in sight as before.
void PatcherComponent::updateVisibilityOfContent(bool animate, bool updateBounds)
{
    if (mouse)
        mouse->updateSizingHandles();
    // Both times stay 0 when the component is not on the screen, so everything then changes at
    // once.
    int fade = 0, anim = 0;
    if (isShowing()) {
        if (animate) {
            // The patcher sets the time of an animated change, and holding Shift slows it
            // sevenfold: 200 ms becomes 1400. The boxes then fade and glide for equally long.
            anim = (int)object_attr_getlong(patcher, _sym_boxanimatetime);
            if (juce::ModifierKeys::currentModifiers.isShiftDown())
                anim *= 7;
            fade = anim;
        } else {
            fade = kBoxFadeMs;
        }
    }
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    viewport->repaint();
    const bool locked = getLocked(), presentation = getPresentation();
    if (locked || presentation)
        deleteTransientComponent();
    if (animate)
        zoomController.setBoundsAnimationTime(anim);
    // Every box may move: the runs are fitted once after all are placed,
    // while the glides' time is still set (a refit carries them on).
    zoomController.setFitsDeferred(true);
    for (auto &ptr : boxComponents) {
        BoxComponent &bc = *ptr;
        object *box = bc.getObject();
        // A box marked hidden is missing only from a locked view; a presentation view also drops
        // every box that it does not present.
        bool shown = !(locked && jbox_get_hidden(box));
        if (presentation && shown)
            shown = jbox_get_presentation(box) != 0;
        if (shown) {
            bc.notify_locked(locked);
            if (!bc.isVisible()) {
                if (fade > 0)
                    animator.fadeIn(&bc, fade);
                else
                    bc.setVisible(true);
            }
            bc.repaint();
        } else {
            if (fade > 0 && bc.isVisible())
                animator.fadeOut(&bc, fade);
            bc.setVisible(false);
            bc.notify_locked(locked);
        }
        // Hidden boxes are placed too, so that they are in the right spot when they appear.
        if (updateBounds)
            bc.updateComponentBounds();
        set_clicks(bc, !locked || !jbox_get_ignoreclick(box));
    }
    zoomController.setFitsDeferred(false);
    LayerRunComponent::fitAll(*layers[background]);
    LayerRunComponent::fitAll(*layers[foreground]);
    // Put back to 0 once the runs are fitted; left set, it would make later changes of bounds
    // glide as well.
    if (animate)
        zoomController.setBoundsAnimationTime(0);
    // Locked, cords run under the boxes; unlocked, over them, so that every
    // cord can be seen and picked while editing.
    layers[cords]->toBehind(locked ? layers[foreground] : layers[feedback]);
    // Badges belong to the patching view and the overlay to the presentation view, so one of the
    // two layers is visible at a time.
    layers[badges]->setVisible(!presentation);
    layers[overlay]->setVisible(presentation);
    // Fits are deferred a second time for the cords, with the animation time back at 0, so the
    // cords are placed directly.
    zoomController.setFitsDeferred(true);
    for (auto &ptr : lineComponents) {
        PatchlineComponent &lc = *ptr;
        if (!presentation && (!locked || !jpatchline_get_hidden(lc.getObject()))) {
            lc.updateComponentBounds();
            lc.setVisible(true);
        } else {
            lc.setVisible(false);
        }
    }
    zoomController.setFitsDeferred(false);
    LayerRunComponent::fitAll(*layers[cords]);
    patchernotify_bglocked();
    if (locked || presentation)
        content->setMouseCursor(juce::MouseCursor::NormalCursor);
    // The view goes to the canvas origin before the extent is measured, because the visible area
    // counts towards it and a far scroll would keep it large. The former place is then restored as
    // far as the new extent allows.
    const juce::Rectangle<double> visible = getVisibleCanvasRect();
    int x0 = 0, y0 = 0;
    canvasToComponentPosition(*content, 0, 0, x0, y0);
    viewport->setViewPosition(x0, y0);
    doUpdateBounds();
    canvasToComponentPosition(*content, visible.getX(), visible.getY(), x0, y0);
    viewport->setViewPosition(x0, y0);
    viewport->constrainVisibleArea();
    content->repaint();
}

// ---- Component ----

void PatcherComponent::paint(juce::Graphics &g)
{
    // Paints only what the viewport does not cover. resized gives the viewport the whole area, so
    // usually nothing is left to fill.
    juce::RectangleList<int> outside(getLocalBounds());
    outside.subtract(viewport->getBounds());
    g.setColour(juce::Colour(211, 211, 211));
    g.fillRectList(outside);
}

void PatcherComponent::resized()
{
    // The viewport is sized first: the view's own method and the extent both depend on it.
    viewport->setBounds(getLocalBounds());
    if (view && zgetfn(view, _sym_resizenotify))
        object_method(view, _sym_resizenotify);
    doUpdateBounds();
}

void PatcherComponent::visibilityChanged()
{
    // A component that is off the screen needs no cached drawings, so their memory is given back.
    if (!isShowing())
        freeCachedImages();
}

// Whether the component is showing also depends on its parents, so being moved to another parent
// is treated like a change of visibility.
void PatcherComponent::parentHierarchyChanged() { visibilityChanged(); }

void PatcherComponent::focusGained(FocusChangeType)
{
    // The canvas holds the keyboard focus, not this outer component; focus is passed on only when
    // the content can take it.
    if (content->isShowing())
        content->grabKeyboardFocus();
}

TingeHandle *PatcherComponent::tinge(juce::Rectangle<double> rect, bool scroll, bool animate,
                                     bool keep)
{
    (void)animate;
    // Scrolling needs both bars to be permitted. The corner of the rectangle, not its centre, is
    // brought to the middle of the view.
    if (scroll && viewport->isVerticalScrollBarPermitted() &&
        viewport->isHorizontalScrollBarPermitted()) {
        int wx = 0, wy = 0;
        canvasToWorld(rect.getX(), rect.getY(), wx, wy);
        const juce::Point<int> at = content->getLocalPoint(world, juce::Point<int>(wx, wy));
        viewport->setViewPosition(at.x - viewport->getViewWidth() / 2,
                                  at.y - viewport->getViewHeight() / 2);
    }
    auto *t = new TingeComponent(rect, *this);
    t->show(keep);
    // The caller owns the handle and gives it back through fadeTinge, which deletes it.
    auto *handle = new TingeHandle();
    handle->tinge = t;
    return handle;
}

void PatcherComponent::fadeTinge(TingeHandle *handle)
{
    if (!handle)
        return;
    // The tinge may have gone already; the handle then holds null and is just deleted.
    if (TingeComponent *t = handle->tinge.getComponent())
        t->startFade();
    delete handle;
}

void PatcherComponent::beginEditBox(object *box, const char *text)
{
    BoxComponent *bc = patcherkeys_debuggerholds() ? nullptr : boxComponentFromBox(box);
    if (!bc)
        return;
    // The selection is cleared before the editor opens, so the edited box is not also a selected
    // one. The text, if given, goes in afterwards, when there is an editor to receive it.
    setSelectedBoxes({});
    setSelectedLines({});
    bc->beginEdit(nullptr);
    if (text)
        bc->insertText(text);
}

// Ends the edit and returns the component that now stands for the edited box. It may be a
// different component from before, or null, so a caller must use the result and not its old
// pointer.
BoxComponent *PatcherComponent::endEditBox()
{
    if (!editBox)
        return nullptr;
    // Ending the edit may put another object in the box's place. The moniker is therefore taken
    // before and looked up after, and it is freed here.
    t_dictionary *moniker = jpatcher_monikerforobject(patcher, editBox->getObject());
    editBox->endEdit();
    object *found = moniker ? jpatcher_objectformoniker(patcher, (object *)moniker) : nullptr;
    if (moniker)
        object_free(moniker);
    return found ? boxComponentFromBox(found) : nullptr;
}

void PatcherComponent::setCurrentEditBox(BoxComponent *bc)
{
    PatcherComponent &top = getTopLevelPatcherComponent();
    // One box is edited in a whole tree of patcher components.
    if (bc && top.editHolder && top.editHolder.getComponent() != this) {
        PatcherComponent *other = top.editHolder.getComponent();
        // The holder is cleared before the other edit is ended, because ending it can come back
        // into these functions.
        top.editHolder = nullptr;
        if (other->editBox)
            other->editBox->endEdit();
        other->editBox = nullptr;
    }
    if (editBox && editBox != bc) {
        editBox->invalidateFrame();
        editBox->repaint();
    }
    // Compared before the assignment below; afterwards the two would be equal.
    const bool changed = editBox != bc;
    editBox = bc;
    // The outermost component remembers who is editing. Only the component that is noted there may
    // clear the note, so one patcher cannot erase another's edit.
    if (bc)
        top.editHolder = this;
    else if (top.editHolder.getComponent() == this)
        top.editHolder = nullptr;
    // An object box being typed into offers the object list beside it.
    if (changed) {
        if (bc && object_classname(bc->getObject()) == _sym_newobj && !getLocked() &&
            !getPresentation())
            showInspectorButton(*bc);
        else
            deleteTransientComponent();
    }
    object_attr_touch(view, _sym_editbox);
}

void PatcherComponent::endEditInTree()
{
    PatcherComponent &top = getTopLevelPatcherComponent();
    // The edit may be in any patcher of the tree; when none is noted, this component's own edit
    // box is tried.
    PatcherComponent *holder = top.editHolder.getComponent();
    if (!holder)
        holder = this;
    if (BoxComponent *bc = holder->editBox)
        bc->endEdit();
}

// Drops the reference without ending the edit, and clears what was tied to it: the button beside
// the box and the note in the outermost component. A call for any box other than the edited one
// changes nothing.
void PatcherComponent::forgetEditBox(BoxComponent *bc)
{
    if (!bc || editBox != bc)
        return;
    editBox = nullptr;
    if (getInspectorButtonBox() == bc)
        deleteTransientComponent();
    PatcherComponent &top = getTopLevelPatcherComponent();
    if (top.editHolder.getComponent() == this)
        top.editHolder = nullptr;
    object_attr_touch(view, _sym_editbox);
}

void PatcherComponent::setEditBoxCaretPosition(int position)
{
    if (editBox)
        editBox->setTextCaretPosition(position);
}

void PatcherComponent::setEditBoxHighlightedRegion(int start, int count)
{
    if (editBox)
        editBox->setTextHighlightedRegion(start, count);
}

namespace {

constexpr float kBadgeSize = 16.0f;

// The boxes that received badges in the second pass of the last update.
std::vector<object *> g_badged;

bool moving_or_sizing(BoxComponent *bc)
{
    // Both marks are component properties, and a box without them counts as still.
    return bc && ((bool)bc->getProperties().getWithDefault("dragging_box", false) ||
                  (bool)bc->getProperties().getWithDefault("sizing_box", false));
}

symbol *rect_name(PatcherComponent &pc)
{
    return gensym(pc.getPresentation() ? "presentation_rect" : "patching_rect");
}

// The patcher's boxes whose rectangle meets the box's, only those whose
// object understands "testdragoverfeedback" when asked.
std::vector<object *> meeting(PatcherComponent &pc, object *box, bool understanding)
{
    std::vector<object *> out;
    t_rect r{};
    // The rectangle is the one for the view's present mode, and rect_name below makes the search
    // compare against the same kind.
    jbox_get_rect_for_view(box, pc.getView(), &r);
    long n = 0;
    atom *boxes = nullptr;
    if (jpatcher_getboxes(pc.getPatcher(), &n, &boxes) != 0)
        return out;
    // The calls below narrow the list in place and lower the count. The box itself is not taken
    // out: its own rectangle meets itself, so callers have to expect it in the result.
    jpatcher_rectintersectsboxrect(pc.getPatcher(), &r, rect_name(pc), &n, boxes);
    if (understanding)
        jpatcher_understands(pc.getPatcher(), gensym("testdragoverfeedback"), &n, boxes);
    for (long i = 0; i < n; i++)
        out.push_back((object *)atom_getobj(boxes + i));
    sysmem_freeptr(boxes);
    return out;
}

long test_feedback(object *asked, object *about)
{
    // An object that does not understand the question counts as answering no.
    object *o = jbox_get_object(asked);
    return o && zgetfn(o, gensym("testdragoverfeedback"))
               ? (long)(intptr_t)object_method(o, gensym("testdragoverfeedback"), about)
               : 0;
}

// A small picture at the top right corner of one box, supplied by the object of the other box it
// overlaps. It keeps references to both, and updateDragoverFeedback makes and removes it as boxes
// are moved.
class DragoverFeedbackBadgeComponent : public ZoomableComponent
{
public:
    DragoverFeedbackBadgeComponent(BoxComponent &b, object *o)
        : ZoomableComponent(b.getZoomController()), boxComponent(b), object_(o)
    {
        shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 1, {}));
        setComponentEffect(&shadow);
        // The badge lets the mouse through, so it does not get in the way of the drag that made it
        // appear.
        setInterceptsMouseClicks(false, false);
    }
    ~DragoverFeedbackBadgeComponent() override
    {
        if (svg)
            jsvg_destroy(svg);
    }

    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &) override
    {
        if (!object_)
            return;
        if (!svg && !asked) {
            // The picture is asked for and loaded once, on the first paint.
            asked = true;
            symbol *name = nullptr;
            if (object *o = jbox_get_object(object_))
                if (zgetfn(o, gensym("drawdragoverfeedback")))
                    object_method(o, gensym("drawdragoverfeedback"), &name);
            if (name)
                jsvg_load_cached(name, &svg);
        }
        if (!svg)
            return;
        // The badge's size is in canvas units, so its width gives the zoom: 32 pixels make a scale
        // of 2 and a ring 6 pixels thick.
        const float scale = (float)getWidth() / kBadgeSize;
        g.setColour(juce::Colours::white);
        g.drawEllipse(juce::Rectangle<float>(0, 0, kBadgeSize, kBadgeSize) * scale, 3.0f * scale);
        double w = 0, h = 0;
        jsvg_get_size(svg, &w, &h);
        // A picture with no size cannot be scaled to fit, so only the ring is drawn.
        if (w <= 0 || h <= 0)
            return;
        const float inner = juce::jmax(0.0f, kBadgeSize - 1) * scale;
        // The picture keeps its proportions and is centred. At scale 1 the room is 15, so one of
        // 30 by 15 is halved to 15 by 7.5 and drawn at (0.5, 4.25).
        const float fit = juce::jmin(inner / (float)w, inner / (float)h);
        const float x = 0.5f * scale + (inner - (float)w * fit) / 2,
                    y = 0.5f * scale + (inner - (float)h * fit) / 2;
        if (t_jgraphics *jg = jgraphics_create_internal(
                g, juce::AffineTransform::scale(fit).translated(x, y), w, h)) {
            jsvg_render(svg, jg);
            jgraphics_destroy(jg);
        }
    }
    void getBoundsCanvasRelative(double &x, double &y, double &width, double &height) override
    {
        t_rect r{};
        jbox_get_rect_for_view(boxComponent.getObject(),
                               boxComponent.getPatcherComponent().getView(), &r);
        // A box at x = 50 that is 100 wide has its badge from 134 to 150, so the right edges line
        // up.
        x = r.x + r.width - kBadgeSize;
        y = r.y;
        width = height = kBadgeSize;
    }
    bool hasPicture() const { return svg != nullptr; }

private:
    BoxComponent &boxComponent;
    object *object_;
    juce::DropShadowEffect shadow;
    t_jsvg *svg = nullptr;
    bool asked = false;
};

}  // namespace

void PatcherComponent::dropped(const juce::String &description, juce::Component *source, int x,
                               int y)
{
    stopHover();
    t_jdrag *drag = getDrag(description);
    if (!drag)
        return;
    // The drag gets the point in screen pixels and the drop gets it in canvas units, both from the
    // same local position.
    const juce::Point<int> screen = localPointToGlobal(juce::Point<int>(x, y));
    double cx = 0, cy = 0;
    componentPositionToCanvas(*this, x, y, cx, cy);
    jdrag_setglobalcoords(drag, screen.x, screen.y);
    // New boxes land at the canvas point, each coordinate truncated.
    sendDrop(drag, source, (int)cx, (int)cy);
}

juce::Component *PatcherComponent::addDragoverFeedbackBadge(BoxComponent *bc, object *o)
{
    auto *badge = new DragoverFeedbackBadgeComponent(*bc, o);
    // Added hidden and shown only once placed, so it does not flash at the wrong spot. The ID made
    // from the box is how updateDragoverFeedback finds it again.
    getLayer(badges).addChildComponent(badge);
    badge->setComponentID(badge_id(bc->getObject()));
    badge->updateComponentBounds();
    badge->setVisible(true);
    badge->repaint();
    return badge;
}

// Works in two passes. First the boxes under a moving box are asked about it, and the moving box
// gets the badge; then each moving box that understands the question is asked about those under
// it, and they get the badges. With remove set, both kinds are taken away.
void PatcherComponent::updateDragoverFeedback(bool remove)
{
    std::vector<BoxComponent *> moving;
    for (int i = 0; i < getNumBoxComponents(); i++)
        if (moving_or_sizing(getBoxComponent(i)))
            moving.push_back(getBoxComponent(i));
    if (moving.empty() && !remove)
        return;
    juce::Component &layer = getLayer(badges);
    auto find_badge = [&layer](object *box) { return layer.findChildWithID(badge_id(box)); };
    std::vector<object *> second;
    for (BoxComponent *m : moving) {
        object *M = m->getObject();
        juce::Component *badge = find_badge(M);
        bool gave = false;
        for (object *B : meeting(*this, M, true)) {
            // The list holds only boxes that understand the question, so finding the moving box in
            // it means that it can be asked itself in the second pass.
            if (B == M) {
                second.push_back(M);
                continue;
            }
            if (!test_feedback(B, M))
                continue;
            // One badge per moving box is enough: the first box that answers yes supplies the
            // picture and later ones only cause a repaint.
            if (!badge)
                badge = addDragoverFeedbackBadge(m, B);
            else
                badge->repaint();
            gave = true;
        }
        // A badge no longer backed by any box beneath goes at once, as it does when all are to be
        // removed.
        if (badge && (remove || !gave))
            delete badge;
    }
    std::vector<object *> badged;
    if (!remove)
        for (object *M : second)
            for (object *B : meeting(*this, M, false)) {
                BoxComponent *bc = boxComponentFromBox(B);
                if (B == M || !bc || !test_feedback(M, B))
                    continue;
                if (juce::Component *badge = find_badge(B))
                    badge->repaint();
                else
                    addDragoverFeedbackBadge(bc, M);
                badged.push_back(B);
            }
    // Badges of the last update that were not confirmed in this one are deleted. With remove set
    // the new list is empty, so all of them go; deleting one that is not found is harmless.
    for (object *B : g_badged)
        if (std::find(badged.begin(), badged.end(), B) == badged.end())
            delete find_badge(B);
    g_badged = badged;
}

namespace {

// The codes 1 to 4 mean up, down, left and right. The editing steps compare against these numbers
// and pass them to jpatcher_findnextbox, so they must agree.
int arrow_direction(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    return code == juce::KeyPress::upKey      ? 1
           : code == juce::KeyPress::downKey  ? 2
           : code == juce::KeyPress::leftKey  ? 3
           : code == juce::KeyPress::rightKey ? 4
                                              : 0;
}

std::vector<atom> atoms_of(const std::vector<object *> &objects)
{
    std::vector<atom> out(objects.size());
    for (size_t i = 0; i < objects.size(); i++)
        atom_setobj(&out[i], objects[i]);
    return out;
}

std::vector<object *> take_objects(long count, atom *atoms)
{
    // Keeps the first of each object and drops nulls, so the order of the list holds. The atom
    // array is freed here and must not be used by the caller afterwards.
    std::vector<object *> out;
    for (long i = 0; i < count; i++)
        if (object *o = (object *)atom_getobj(atoms + i))
            if (std::find(out.begin(), out.end(), o) == out.end())
                out.push_back(o);
    sysmem_freeptr(atoms);
    return out;
}

// Cords entering (to = true) or leaving the boxes, in cord list order.
std::vector<object *> cords_of(object *patcher, const std::vector<object *> &boxes, bool to)
{
    std::vector<atom> a = atoms_of(boxes);
    long n = 0;
    atom *lines = nullptr;
    const long err = to ? jpatcher_getlinestoboxes(patcher, (long)a.size(), a.data(), &n, &lines)
                        : jpatcher_getlinesfromboxes(patcher, (long)a.size(), a.data(), &n, &lines);
    if (err != 0)
        return {};
    return take_objects(n, lines);
}

object *kiv_object() { return _sym_kiv->thing; }

// The key-command record for the key's character, trying the other case
// when the first has none.
t_atomarray *lookup_keycommand(juce::juce_wchar c)
{
    object *kiv = kiv_object();
    // Only visible ASCII characters can name a command; space and everything below it, and all
    // other letters, are turned away.
    if (!kiv || c <= ' ' || c > 0x7f)
        return nullptr;
    // 'N' is looked up as 'N' and then as 'n', so a record for the exact character wins over one
    // for the other case.
    for (juce::juce_wchar ch :
         {c, juce::CharacterFunctions::isLowerCase(c) ? juce::CharacterFunctions::toUpperCase(c)
                                                      : juce::CharacterFunctions::toLowerCase(c)}) {
        const char text[2] = {(char)ch, 0};
        atom args[2], result;
        atom_setsym(args, _sym_patcher);
        atom_setsym(args + 1, S(text));
        atom_setsym(&result, _sym_nothing);
        object_method_typed(kiv, _sym_lookupcommand, 2, args, &result);
        // The result starts as a plain symbol, so a lookup that finds nothing is told apart by its
        // type.
        if (atom_gettype(&result) != ATOM_OBJ || !atom_getobj(&result))
            continue;
        auto *record = (t_atomarray *)atom_getobj(&result);
        long count = 0;
        atom *atoms = nullptr;
        // A usable record has at least three atoms, the third being the message to send;
        // run_key_command relies on this and takes what follows as arguments.
        if (atomarray_getatoms(record, &count, &atoms) == 0 && count >= 3 &&
            atom_gettype(atoms + 2) == ATOM_SYM && *atom_getsym(atoms + 2)->name)
            return record;
    }
    return nullptr;
}

}  // namespace

bool PatcherComponent::keyPressed(const juce::KeyPress &, BoxComponent *)
{
    return getUnlockedInteraction() || getLocked();
}

bool PatcherComponent::focusGained(FocusChangeType, BoxComponent *)
{
    return getUnlockedInteraction() || getLocked();
}

bool PatcherComponent::sendKeyMessageToObject(object *o, const juce::KeyPress &key, symbol *message)
{
    // A missing object, or one without the method, means that the key was not handled. Otherwise
    // the method's own answer decides.
    method m = o ? zgetfn(o, message) : nullptr;
    if (!m)
        return false;
    const bool repeated = patcherkeys_isrepeat(key);
    return as_fn<long (*)(object *, object *, long, long, long)>(m)(
               o, view, patcherkeys_keycode(key), patcherkeys_modifiers(key, repeated),
               patcherkeys_character(key)) != 0;
}

void PatcherComponent::abandonPendingLine(bool) { pendingLines = false; }

juce::Point<double> PatcherComponent::getKeyCommandPoint()
{
    // A point that was set beforehand comes first, even without a window. With neither a point nor
    // a window there is no pointer to ask, and the origin is used.
    if (keyCommandPoint || !getPeer())
        return keyCommandPoint ? *keyCommandPoint : juce::Point<double>();
    // The last tracked screen position is preferred to the mouse's present one; it is turned into
    // world pixels and then into canvas units.
    const juce::Point<int> w =
        pointerTracker.screen ? getWorldComponent().getLocalPoint(nullptr, *pointerTracker.screen)
                              : getWorldComponent().getMouseXYRelative();
    double x = 0, y = 0;
    worldToCanvas(w.x, w.y, x, y);
    return {x, y};
}

namespace {

// The editing keys of an unlocked view. Each step answers the key, refuses
// it at once (without the key delegate or the key objects hearing of it) or
// passes it to the next step.
enum class KeyEdit { refused, done, passed };

// What the steps read of one key press.
struct KeyEditContext {
    PatcherComponent &pc;
    const juce::KeyPress &key;
    juce::ModifierKeys mods;
    int direction;  // of an arrow key, 0 for others
    bool escape;
    bool gridsnap;
    // Copies taken when the key arrives, so a step can clear or change the selection and still
    // work from what was selected.
    std::vector<object *> boxes, lines;
};

// Command and an arrow walk from the selected box to its neighbour on that
// side; Command with any other key is not the editor's.
KeyEdit walk_to_neighbour(KeyEditContext &k)
{
    if (!k.mods.isCommandDown())
        return KeyEdit::passed;
    // Refusing makes keyPressedFromContentComponent return false at once, which leaves the
    // combination to others such as the menu shortcuts.
    if (!k.direction)
        return KeyEdit::refused;
    object *patcher = k.pc.getPatcher();
    object *next = nullptr;
    // The walk starts at the first box of the selection. With no box selected it starts at the
    // patcher's first object, whichever arrow was pressed.
    if (!k.boxes.empty())
        jpatcher_findnextbox(patcher, k.pc.getView(), k.boxes.front(), k.direction, 0, nullptr,
                             &next);
    else
        next = jpatcher_get_firstobject(patcher);
    if (!next)
        return KeyEdit::refused;
    k.pc.setSelectedLines({});
    k.pc.setSelectedBoxes({next});
    return KeyEdit::done;
}

// Alt and an arrow walk along cords: from a cord up to its source or down to
// its destination, or sideways among the cords of its two boxes; from a box
// up or down to its cords.
KeyEdit walk_along_cords(KeyEditContext &k)
{
    if (!k.mods.isAltDown() || k.pc.getPresentation() || !k.direction)
        return KeyEdit::passed;
    object *patcher = k.pc.getPatcher();
    const int direction = k.direction;
    if (k.lines.size() == 1 && k.boxes.size() != 1) {
        object *line = k.lines.front();
        object *from = jpatchline_get_box1(line), *to = jpatchline_get_box2(line);
        if (direction == 1 || direction == 2) {
            k.pc.setSelectedLines({});
            k.pc.setSelectedBoxes({direction == 1 ? from : to});
        } else {
            // The neighbours are the cords leaving the source box, followed by those entering the
            // destination box that are not yet listed.
            std::vector<object *> near = cords_of(patcher, {from}, false);
            for (object *l : cords_of(patcher, {to}, true))
                if (std::find(near.begin(), near.end(), l) == near.end())
                    near.push_back(l);
            auto at = std::find(near.begin(), near.end(), line);
            long i = at == near.end() ? 0 : (long)(at - near.begin());
            // With neighbours a, b, c and b selected, left picks a and right picks c. At either
            // end the walk stays where it is and does not wrap round.
            i = std::clamp(i + (direction == 3 ? -1L : 1L), 0L, (long)near.size() - 1);
            if (!near.empty())
                k.pc.setSelectedLines({near[(size_t)i]});
        }
        return KeyEdit::done;
    }
    if (k.boxes.size() == 1) {
        if (direction == 1 || direction == 2) {
            // Up selects the cords that enter the box and down those that leave it. Left and right
            // do nothing here, but the key still counts as answered.
            std::vector<object *> found = cords_of(patcher, k.boxes, direction == 1);
            k.pc.setSelectedBoxes({});
            k.pc.setSelectedLines(found);
        }
        return KeyEdit::done;
    }
    return KeyEdit::passed;
}

// Tab drops the selection and takes the keyboard back to the canvas.
KeyEdit tab_clears_selection(KeyEditContext &k)
{
    if (k.key.getKeyCode() != juce::KeyPress::tabKey)
        return KeyEdit::passed;
    k.pc.setSelectedBoxes({});
    k.pc.setSelectedLines({});
    // Focus can be taken only by a component on the screen; focusGained then hands it on to the
    // content.
    if (k.pc.isShowing())
        k.pc.grabKeyboardFocus();
    return KeyEdit::done;
}

// An arrow moves the selected boxes by a pixel, or by the grid while the grid
// snaps (Shift swaps the two).
KeyEdit nudge_boxes(KeyEditContext &k)
{
    if (!k.direction || k.boxes.empty() || k.pc.isActingOnBoxes())
        return KeyEdit::passed;
    object *patcher = k.pc.getPatcher();
    double gx = 1, gy = 1;
    // With snapping on, a plain arrow moves by the grid and Shift by 1; with snapping off it is
    // the reverse. On a grid of 15 the steps are 15 and 1.
    if (k.gridsnap != k.mods.isShiftDown())
        jpatcher_get_gridsize(patcher, &gx, &gy);
    const int direction = k.direction;
    const double dx = direction == 3 ? -gx : direction == 4 ? gx : 0;
    const double dy = direction == 1 ? -gy : direction == 2 ? gy : 0;
    // The move goes through the controller and names the rectangle of the present mode, so the
    // patching and presentation places of a box change separately.
    if (object *c = jpatcher_get_controller(patcher))
        jpatchercontroller_moveboxes(
            c, S(k.pc.getPresentation() ? "presentation_rect" : "patching_rect"), dx, dy,
            (long)k.boxes.size(), k.boxes.data());
    return KeyEdit::done;
}

KeyEdit delete_selection(KeyEditContext &k)
{
    const int code = k.key.getKeyCode();
    // With nothing selected the key is passed on, so a later step or the key delegate may still
    // have it.
    if ((code != juce::KeyPress::deleteKey && code != juce::KeyPress::backspaceKey) ||
        (k.boxes.empty() && k.lines.empty()))
        return KeyEdit::passed;
    if (!patcherkeys_debuggerholds())
        k.pc.deleteSelection();
    return KeyEdit::done;
}

// Return on the one selected box opens its text; with "autoboxedit_patching"
// any key does, and goes into the text.
KeyEdit begin_typing(KeyEditContext &k)
{
    object *kiv = kiv_object();
    const bool autoedit = kiv && object_attr_getlong(kiv, S("autoboxedit_patching")) != 0;
    if (k.boxes.size() != 1 || !k.lines.empty() || k.escape ||
        !(autoedit || k.key.getKeyCode() == juce::KeyPress::returnKey) || k.mods.isCommandDown() ||
        k.mods.isAltDown() || patcherkeys_debuggerholds())
        return KeyEdit::passed;
    BoxComponent *bc = k.pc.boxComponentFromBox(k.boxes.front());
    // The box receives the key itself and may decline to open its text; the key then goes on to
    // the key commands with the selection untouched.
    if (!bc || !bc->beginEdit(&k.key))
        return KeyEdit::passed;
    k.pc.setSelectedBoxes({});
    return KeyEdit::done;
}

// The interface definition's key commands ("n" for a new object box ...)
// act where the pointer is: a new box goes under it.
KeyEdit run_key_command(KeyEditContext &k)
{
    // A key held down runs its command once, so holding the key for a new box does not make a row
    // of them.
    if (patcherkeys_isrepeat(k.key))
        return KeyEdit::passed;
    t_atomarray *record = lookup_keycommand(k.key.getTextCharacter());
    if (!record)
        return KeyEdit::passed;
    long count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(record, &count, &atoms);
    symbol *message = atom_getsym(atoms + 2);
    object *patcher = k.pc.getPatcher(), *view = k.pc.getView();
    // A disabled command, or one that stands for nothing, does not use up the key.
    if (message == S("nothing") ||
        !interface_keycommand_enabled(record, jpatcher_get_classnamespace(patcher)))
        return KeyEdit::passed;
    juce::Point<double> p = k.pc.getKeyCommandPoint();
    if (k.gridsnap)
        jpatcher_snappointtogrid(patcher, &p.x, &p.y);
    // The first three atoms belong to the record, so the arguments start at the fourth: a record
    // of five atoms passes two. The point follows them as two separate numbers.
    if (method m = zgetfn(view, message))
        as_fn<void (*)(object *, long, atom *, double, double)>(m)(view, count - 3, atoms + 3, p.x,
                                                                   p.y);
    return KeyEdit::done;
}

// In order: the first step that does not pass the key answers it.
constexpr KeyEdit (*kKeyEditSteps[])(KeyEditContext &) = {
    walk_to_neighbour, walk_along_cords, tab_clears_selection, nudge_boxes,
    delete_selection,  begin_typing,     run_key_command,
};

KeyEdit edit_key(PatcherComponent &pc, const juce::KeyPress &key, int direction, bool escape)
{
    t_patcherview *v = patcherview_cast(pc.getView());
    KeyEditContext k{pc,
                     key,
                     key.getModifiers(),
                     direction,
                     escape,
                     v && v->gridsnap,
                     pc.getSelectedBoxes(),
                     pc.getSelectedLines()};
    for (auto step : kKeyEditSteps)
        if (KeyEdit e = step(k); e != KeyEdit::passed)
            return e;
    return KeyEdit::passed;
}

}  // namespace

// Takes a key from the canvas in stages: pending cords first, then the editing steps, then the
// view's key delegate, and last the report to the objects that listen to keys. The result says
// whether the key was used.
bool PatcherComponent::keyPressedFromContentComponent(const juce::KeyPress &key)
{
    const juce::juce_wchar ch = key.getTextCharacter();
    const bool hz = ch == 'H' || ch == 'Z' || ch == 'h' || ch == 'z';
    const bool escape = key.getKeyCode() == juce::KeyPress::escapeKey;
    // The pointer hides until the mouse moves (a window is needed for it).
    if (getPeer())
        juce::Desktop::getInstance().getMainMouseSource().hideCursor();
    // While a cord is pending, Escape gives it up and other keys are swallowed so that they cannot
    // edit the patcher; H and Z go on to the steps below.
    if (hasPendingLines()) {
        if (escape) {
            abandonPendingLine(true);
            return true;
        }
        if (!hz)
            return true;
    }
    t_patcherview *v = patcherview_cast(view);
    const int direction = arrow_direction(key);
    bool handled = false;
    // A held mouse button keeps the editing steps out, since they could move or delete what the
    // mouse is working on. H and Z are excepted here too.
    const bool pressing = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && !hz;
    if (!getLocked() && !pressing) {
        const KeyEdit e = edit_key(*this, key, direction, escape);
        if (e == KeyEdit::refused)
            return false;
        handled = e == KeyEdit::done;
    }
    // A delegate hears the key even when a step has answered it, and its answer then becomes the
    // result.
    if (v && v->keydelegate)
        handled = sendKeyMessageToObject(v->keydelegate, key, _sym_key);
    if (patcherkeys_debuggerholds())
        return handled;
    const bool repeated = patcherkeys_isrepeat(key);
    const long c = patcherkeys_character(key), u = (long)key.getTextCharacter();
    const long m = patcherkeys_modifiers(key, repeated), k = patcherkeys_keycode(key);
    std::vector<juce::KeyPress> &down = keys_down();
    bool report = true;
    for (size_t i = down.size(); i-- > 0;)
        if (down[i].getKeyCode() == key.getKeyCode()) {
            // A key already listed as down is either repeating, and is not reported again, or its
            // release was missed. In the second case the missing key-up is sent first, so
            // listeners get downs and ups in pairs.
            if (repeated) {
                report = false;
            } else {
                const juce::KeyPress &was = down[i];
                kiv_unicodekeyup(patcherkeys_character(was), (long)was.getTextCharacter(),
                                 patcherkeys_modifiers(was, false), patcherkeys_keycode(was));
                down.erase(down.begin() + (long)i);
            }
            break;
        }
    const bool nested = &getTopLevelPatcherComponent() != this;
    // Only the outermost patcher component reports and lists the key.
    if (report && !nested) {
        kiv_unicodekeydown(c, u, m, k);
        down.push_back(key);
    }
    // An Escape that nothing has used closes the find, if the view knows how.
    if (escape && !handled && zgetfn(view, _sym_finddoneclicked))
        object_method(view, _sym_finddoneclicked);
    return handled;
}

bool PatcherComponent::keyStateChangedFromContentComponent(bool)
{
    std::vector<juce::KeyPress> &down = keys_down();
    t_patcherview *v = patcherview_cast(view);
    // Counts down so that an entry can be erased without skipping the next one. The key is copied
    // because its entry is gone before the delegate hears of the release.
    for (size_t i = down.size(); i-- > 0;) {
        const juce::KeyPress was = down[i];
        if (juce::KeyPress::isKeyCurrentlyDown(was.getKeyCode()) || was.isCurrentlyDown())
            continue;
        kiv_unicodekeyup(patcherkeys_character(was), (long)was.getTextCharacter(),
                         patcherkeys_modifiers(was, false), patcherkeys_keycode(was));
        down.erase(down.begin() + (long)i);
        if (v && v->keydelegate)
            sendKeyMessageToObject(v->keydelegate, was, S("keyup"));
    }
    return false;
}

void PatcherComponent::mouseMove(const juce::MouseEvent &e) { mouse->canvasMove(e); }

void PatcherComponent::mouseEnter(const juce::MouseEvent &) {}

void PatcherComponent::mouseExit(const juce::MouseEvent &) {}

void PatcherComponent::mouseDown(const juce::MouseEvent &e) { mouse->canvasDown(e); }

void PatcherComponent::mouseDrag(const juce::MouseEvent &e) { mouse->canvasDrag(e); }

void PatcherComponent::mouseUp(const juce::MouseEvent &e) { mouse->canvasUp(e); }

namespace {

// In a locked view the clipboard commands are the focused box's own.
bool send_to_focused_box(PatcherComponent &pc, const char *message)
{
    // False means that the view is unlocked and the caller should act on the patcher. In a locked
    // view the answer is true even when no box has the focus or understands the message, so the
    // patcher's boxes stay as they are.
    if (!pc.getLocked())
        return false;
    if (BoxComponent *bc = pc.getFocusedChildBoxComponent())
        if (zgetfn(bc->getObject(), S(message)))
            object_method(bc->getObject(), S(message), pc.getView());
    return true;
}

}  // namespace

BoxComponent *PatcherComponent::getFocusedChildBoxComponent() const
{
    // Focus in something inside the box, such as its text editor, counts as the box's own.
    for (const auto &bc : boxComponents)
        if (bc->hasKeyboardFocus(true))
            return bc.get();
    return nullptr;
}

void PatcherComponent::menu_copy(bool compressed)
{
    // The clipboard commands share one order: an open text editor first, then the focused box of a
    // locked view, and last the selected boxes through the controller.
    if (editBox) {
        editBox->menu_copy();
        return;
    }
    if (send_to_focused_box(*this, "bcopy"))
        return;
    std::vector<object *> boxes = getSelectedBoxes();
    if (object *c = jpatcher_get_controller(patcher); c && !boxes.empty())
        jpatchercontroller_copyboxes(c, (long)boxes.size(), boxes.data(), compressed ? 1 : 0);
}

void PatcherComponent::menu_cut()
{
    if (editBox) {
        editBox->menu_cut();
        return;
    }
    if (send_to_focused_box(*this, "bcut"))
        return;
    std::vector<object *> boxes = getSelectedBoxes();
    if (object *c = jpatcher_get_controller(patcher); c && !boxes.empty())
        jpatchercontroller_cutboxes(c, (long)boxes.size(), boxes.data());
}

void PatcherComponent::menu_paste(bool contextual)
{
    if (editBox) {
        editBox->menu_paste();
        return;
    }
    if (send_to_focused_box(*this, "bpaste"))
        return;
    object *c = jpatcher_get_controller(patcher);
    if (!c)
        return;
    setSelectedLines({});
    // The controller is told which view the paste comes from and is released again afterwards, so
    // the setting does not outlast this command.
    jpatchercontroller_setpatcherview(c, view);
    if (contextual) {
        // A paste from the context menu goes to the pointer's place, while the plain one leaves
        // the position to the controller.
        const juce::Point<double> p = getKeyCommandPoint();
        jpatchercontroller_pasteat(c, p.x, p.y);
    } else {
        jpatchercontroller_paste(c);
    }
    jpatchercontroller_setpatcherview(c, nullptr);
}

void PatcherComponent::menu_clear()
{
    if (editBox) {
        editBox->menu_clear();
        return;
    }
    if (send_to_focused_box(*this, "bclear"))
        return;
    deleteSelection();
}

void PatcherComponent::deleteSelection()
{
    object *c = jpatcher_get_controller(patcher);
    // Copies, because removing the boxes changes the selection while the work is still going on.
    std::vector<object *> boxes = getSelectedBoxes(), lines = getSelectedLines();
    if (!c || (boxes.empty() && lines.empty()))
        return;
    // Boxes and cords together are one step; either alone is the
    // controller's own step.
    const bool both = !boxes.empty() && !lines.empty();
    // The transaction joins the two removals into the single step described above, and must be
    // ended under the same condition.
    if (both)
        jpatchercontroller_begintransaction(c, "delete");
    // Cords that end on a removed box go with it; only the others remain.
    if (!boxes.empty())
        jpatchercontroller_removeobjects(c, (long)boxes.size(), boxes.data());
    std::vector<object *> left;
    // A cord that went with its box is no longer in the table. The lookup compares the pointer
    // alone, so the freed cord is not touched.
    for (object *l : lines)
        if (lineComponentFromLine(l))
            left.push_back(l);
    if (!left.empty())
        jpatchercontroller_removelines(c, (long)left.size(), left.data());
    if (both)
        jpatchercontroller_endtransaction(c);
}

void PatcherComponent::menu_dup()
{
    if (getLocked())
        return;
    if (editBox) {
        object *edited = editBox->getObject();
        // The box being edited is duplicated too. Its edit is ended first, which may replace its
        // object, so it is found again by its moniker and added to the selection.
        t_dictionary *moniker = jpatcher_monikerforobject(patcher, edited);
        endEditBox();
        object *found = moniker ? jpatcher_objectformoniker(patcher, (object *)moniker) : nullptr;
        if (moniker)
            object_free(moniker);
        if (found) {
            std::vector<object *> boxes = getSelectedBoxes();
            boxes.push_back(found);
            setSelectedBoxes(boxes);
        }
    }
    std::vector<object *> boxes = getSelectedBoxes();
    object *c = jpatcher_get_controller(patcher);
    if (boxes.empty() || !c)
        return;
    std::vector<atom> a = atoms_of(boxes);
    t_rect span = {0, 0, 0, 0};
    jpatcher_boxspan(patcher, view, (long)a.size(), a.data(), &span);
    // Read before the calls below, since a change of selection makes the remembered span be
    // forgotten.
    const t_rect last = dupSpan;
    jpatchercontroller_setpatcherview(c, view);
    // A copy that was moved and is duplicated again lands at the same
    // displacement from it as it has from its own original.
    const bool remembered = last.width != 0 || last.height != 0;
    if (remembered) {
        // If the last original was at x = 100 and its copy, moved since, is now at x = 130, the
        // offset is 30 and the next copy lands at 160. The controller's own offset is switched off
        // meanwhile and on again afterwards.
        jpatcher_setoffset(patcher, span.x - last.x, span.y - last.y);
        jpatchercontroller_disableoffset(c, 1);
    }
    setSelectedLines({});
    jpatchercontroller_duplicateboxes(c, (long)boxes.size(), boxes.data());
    jpatchercontroller_setpatcherview(c, nullptr);
    jpatchercontroller_disableoffset(c, 0);
    // Stored at the very end, after the calls that may change the selection and so clear it.
    dupSpan = span;
}

// A new marker replaces the old one.
void PatcherComponent::showTarget(int x, int y)
{
    hideTarget();
    auto *target = new PaletteTargetComponent(getZoomController(), x, y);
    // The marker must not catch the clicks meant for the canvas beneath it.
    target->setInterceptsMouseClicks(false, false);
    getLayer(feedback).addAndMakeVisible(target);
    target->updateComponentBounds();
    paletteTarget = target;
}

void PatcherComponent::hideTarget()
{
    // The pointer reads null once the marker has gone by other means, and deleting null does
    // nothing.
    delete paletteTarget.getComponent();
    paletteTarget = nullptr;
}

// While this hook is null, showInspectorButton does nothing.
juce::Component *(*PatcherComponent::makeInspectorButton)(BoxComponent &) = nullptr;
bool (*PatcherComponent::isPointOverMenuButton)(BoxComponent &, juce::Point<int>) = nullptr;

void PatcherComponent::showInspectorButton(BoxComponent &bc)
{
    // The button already beside this box is kept, so repeated calls do not make it flicker.
    if (getInspectorButtonBox() == &bc || !makeInspectorButton)
        return;
    deleteTransientComponent();
    placeTransientComponent(makeInspectorButton(bc), bc);
}

void PatcherComponent::placeTransientComponent(juce::Component *c, BoxComponent &bc)
{
    // A factory may return nothing; the earlier button is gone by then and none takes its place.
    if (!c)
        return;
    getLayer(feedback).addAndMakeVisible(c);
    // The component can only be placed once it is in its layer; one that does not follow the zoom
    // keeps the bounds it came with.
    if (auto *z = dynamic_cast<ZoomableComponent *>(c))
        z->updateComponentBounds();
    inspectorButton = c;
    inspectorButtonBox = &bc;
}

PatcherComponent::RunOnlyMenu PatcherComponent::runOnlyMenu;

void PatcherComponent::showRunOnlyMenu(BoxComponent &bc)
{
    if (getInspectorButtonBox() == &bc || !runOnlyMenu.make)
        return;
    deleteTransientComponentIfIdle();
    if (inspectorButton)
        return;  // a menu of another box's ring is still up
    juce::Component *ring = runOnlyMenu.make(bc, *this);
    placeTransientComponent(ring, bc);
    // The test stands after the placing because placeTransientComponent accepts null, while the
    // pointer check below does not.
    if (!ring)
        return;
    // The ring reacts at once when the pointer already rests on it.
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    if (!source.isDragging() && ring->contains(ring->getMouseXYRelative()))
        ring->mouseMove(juce::MouseEvent(
            source, ring->getMouseXYRelative().toFloat(), juce::ModifierKeys::getCurrentModifiers(),
            0, 0, 0, 0, 0, ring, ring, juce::Time::getCurrentTime(),
            ring->getMouseXYRelative().toFloat(), juce::Time::getCurrentTime(), 0, false));
}

void PatcherComponent::deleteTransientComponentIfIdle()
{
    if (juce::Component *c = inspectorButton.getComponent())
        if (runOnlyMenu.canDelete && !runOnlyMenu.canDelete(c))
            return;
    deleteTransientComponent();
}

void PatcherComponent::deleteTransientComponent()
{
    // The pointer may already read null if the component was deleted elsewhere. Both members are
    // cleared together, so the box is not remembered without its button.
    delete inspectorButton.getComponent();
    inspectorButton = nullptr;
    inspectorButtonBox = nullptr;
}

void PatcherComponent::menu_scale()
{
    if (PatcherGestureHandler::toggleScaleTool)
        PatcherGestureHandler::toggleScaleTool(*this);
}
