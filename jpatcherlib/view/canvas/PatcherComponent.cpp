// The patcher component: its tree, coordinates, zoom and extent, and the
// handlers that keep one component per box and cord in step with the
// document and with the view's lock and presentation states.

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/ViewHolderBoxComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/objects/callcast.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatchline.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <unordered_set>

const juce::Identifier PatcherComponent::PROP_SELECTED("selected");

namespace {

symbol *S(const char *s) { return gensym(s); }

// How long a removed box or cord takes to fade while the view is showing.
constexpr int kBoxFadeMs = 200;

juce::Colour colour_of(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

void set_clicks(juce::Component &c, bool on) { c.setInterceptsMouseClicks(on, on); }

}  // namespace

// ---- Viewport ----

PatcherViewport::PatcherViewport(PatcherComponent &o) : owner(o) { setWantsKeyboardFocus(false); }

PatcherViewport::~PatcherViewport() { setViewedComponent(nullptr, true); }

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &)
{
    if (PatcherMouse *m = owner.findMouse())
        m->sightChanged();
    if (object *view = owner.getView(); view && zgetfn(view, S("visiblecanvasrectnotify")))
        object_method(view, S("visiblecanvasrectnotify"));
    if (juce::Component *c = getViewedComponent())
        c->repaint();
}

void PatcherViewport::constrainVisibleArea()
{
    juce::Component *c = getViewedComponent();
    if (!constrain || !c)
        return;
    const int x = getViewPositionX(), y = getViewPositionY();
    const int limitX = c->getWidth() - getMaximumVisibleWidth();
    const int limitY = c->getHeight() - getMaximumVisibleHeight();
    const int nx = std::min(x > 0 ? x : 0, limitX >= 1 ? limitX : 0);
    const int ny = std::min(y > 0 ? y : 0, limitY >= 1 ? limitY : 0);
    if (nx != x || ny != y)
        setViewPosition(nx, ny);
}

// ---- Construction ----

PatcherComponent::PatcherComponent(object *p, object *v)
    : DragRecipient(this), patcher(p), view(v), zoomController(*this)
{
    boundsUpdate = qelem_new(this, as_method(&PatcherComponent::boundsTask));
    content = new PatcherContentComponent(*this);
    world = new PatcherWorldComponent();
    for (int i = 0; i < numLayers; i++)
        layers[i] = new PatcherLayerComponent(*this);
    world->setInterceptsMouseClicks(false, true);
    for (Layer l : {background, foreground, feedback, badges, overlay})
        layers[l]->setInterceptsMouseClicks(false, true);
    set_clicks(*layers[cords], false);
    zoomController.setWorldComponent(world);
    content->addAndMakeVisible(world);
    for (int i = 0; i < numLayers; i++)
        world->addAndMakeVisible(layers[i]);
    viewport = std::make_unique<PatcherViewport>(*this);
    addAndMakeVisible(viewport.get());
    viewport->setViewedComponent(content, true);
    world->setBounds(-ZoomController::worldOrigin, -ZoomController::worldOrigin,
                     ZoomController::worldSize, ZoomController::worldSize);
    for (int i = 0; i < numLayers; i++)
        layers[i]->setBounds(0, 0, ZoomController::worldSize, ZoomController::worldSize);
    freeCachedImages();
    mouse = std::make_unique<PatcherMouse>(*this);
    addEditingAidListeners();
}

PatcherComponent::~PatcherComponent()
{
    mouse->notifyFreeing();
    mouse.reset();
    // Cords first: their badges live in the badge layer, boxes are their ends.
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
    const long err =
        getLocked() ? jpatcher_get_bgcolor(patcher, &c) : jpatcher_get_editing_bgcolor(patcher, &c);
    return err == 0 ? colour_of(c) : juce::Colours::white;
}

PatcherComponent &PatcherComponent::getTopLevelPatcherComponent()
{
    PatcherComponent *top = this;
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

void PatcherComponent::canvasToScreen(double cx, double cy, int &sx, int &sy)
{
    int wx = 0, wy = 0;
    canvasToWorld(cx, cy, wx, wy);
    worldToScreen(wx, wy, sx, sy);
}

void PatcherComponent::screenToCanvas(int sx, int sy, double &cx, double &cy)
{
    int wx = 0, wy = 0;
    screenToWorld(sx, sy, wx, wy);
    worldToCanvas(wx, wy, cx, cy);
}

// ---- Zoom and extent ----

void PatcherComponent::ZoomTo(double zoom)
{
    const double z = zoom > 0.99 && zoom < 1.01 ? 1.0 : zoom;
    if (z <= 0 || std::abs(getZoomFactor() - z) < 0.001)
        return;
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
    if (!selected.empty() &&
        jpatcher_boxspan(patcher, view, (long)selected.size(), selected.data(), &span) == 0) {
        px = span.x + span.width * 0.5;
        py = span.y + span.height * 0.5;
    } else {
        componentPositionToCanvas(*content, roundHalfUp(vx + W * 0.5), roundHalfUp(vy + H * 0.5),
                                  px, py);
    }
    zoomController.ZoomTo(z);
    viewport->setViewPosition(0, 0);
    doUpdateBounds();
    int x1 = 0, y1 = 0;
    canvasToComponentPosition(*content, px, py, x1, y1);
    viewport->setViewPosition(roundHalfUp(x1 - W * 0.5), roundHalfUp(y1 - H * 0.5));
    viewport->constrainVisibleArea();
    for (auto &bc : boxComponents)
        bc->invalidateAllLayers();
    repaint();
}

juce::Rectangle<double> PatcherComponent::getVisibleCanvasRect()
{
    const int vx = viewport->getViewPositionX(), vy = viewport->getViewPositionY();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    componentPositionToCanvas(*content, vx, vy, x0, y0);
    componentPositionToCanvas(*content, vx + viewport->getMaximumVisibleWidth(),
                              vy + viewport->getMaximumVisibleHeight(), x1, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

juce::Rectangle<double> PatcherComponent::getViewSpan()
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    componentPositionToCanvas(*content, 0, 0, x0, y0);
    componentPositionToCanvas(*content, content->getWidth(), content->getHeight(), x1, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void PatcherComponent::doUpdateBounds()
{
    if (boundsFrozen)
        return;
    const juce::Rectangle<double> visible = getVisibleCanvasRect();
    t_rect s = {0, 0, 0, 0};
    jpatcher_boxspan(patcher, view, 0, nullptr, &s);
    double left = std::min(0.0, s.x), top = std::min(0.0, s.y);
    const double right = s.x + s.width, bottom = s.y + s.height;
    const double L0 = left, T0 = top;
    double extRight = std::max((double)getWidth(), right);
    double extBottom = std::max((double)getHeight(), bottom);
    if (t_patcherview *v = patcherview_cast(view)) {
        const double *m = v->minimumviewspan;
        if (m[2] != 0 || m[3] != 0 || m[0] != 0 || m[1] != 0) {
            left = std::min(m[0], left);
            top = std::min(m[1], top);
            extRight = std::max(extRight, m[0] + m[2]);
            extBottom = std::max(extBottom, m[1] + m[3]);
        }
    }
    extRight = std::max(visible.getRight(), extRight);
    extBottom = std::max(visible.getBottom(), extBottom);
    // Room for the scroll bars, which take from the visible area at zoom 1
    // and below (overlay scroll bars do not exist here).
    if (getZoomFactor() <= 1.0) {
        const int vw = viewport->getWidth(), vh = viewport->getHeight();
        const int t = viewport->getScrollBarThickness();
        const bool hOn = viewport->isHorizontalScrollBarShown();
        const bool vOn = viewport->isVerticalScrollBarShown();
        bool hBar = false, vBar = false;
        if (extRight - left > vw) {
            if (hOn) {
                hBar = true;
                if (roundHalfUp(bottom) - roundHalfUp(T0) > vh - t && vOn) {
                    extBottom += t;
                    vBar = true;
                }
            }
        } else if (extBottom - top > vh && vOn) {
            vBar = true;
            if (roundHalfUp(right) - roundHalfUp(L0) > vw - t && hOn) {
                extRight += t;
                hBar = true;
            }
        }
        if (hBar && !vBar)
            extBottom -= t;
        else if (vBar && !hBar)
            extRight -= t;
    }
    const double bottomFinal = std::max(s.y + s.height, extBottom);
    const double rightFinal = std::max(s.x + s.width, extRight);
    int wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;
    canvasToWorld(left, top, wx0, wy0);
    canvasToWorld(rightFinal, bottomFinal, wx1, wy1);
    if (content->getWidth() != wx1 - wx0 || content->getHeight() != wy1 - wy0)
        content->setBounds(0, 0, wx1 - wx0, wy1 - wy0);
    world->setTopLeftPosition(-wx0, -wy0);
    int px = 0, py = 0;
    canvasToComponentPosition(*content, visible.getX(), visible.getY(), px, py);
    viewport->setViewPosition(px, py);
    viewport->constrainVisibleArea();
    if (boundsUpdate)
        qelem_unset(boundsUpdate);
}

void PatcherComponent::requestBoundsUpdate()
{
    if (boundsUpdate)
        qelem_set(boundsUpdate);
}

void PatcherComponent::boundsTask(PatcherComponent *self) { self->doUpdateBounds(); }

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
    const std::unordered_set<object *> want(wanted.begin(), wanted.end());
    for (object *o : now.items())
        if (!want.count(o))
            remove.push_back(o);
    for (object *o : wanted)
        if (!now.contains(o))
            add.push_back(o);
}

}  // namespace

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
    for (object *b : add)
        if (!boxComponentFromBox(b) && jbox_get_patcher(b) == patcher)
            unshown.push_back(b);
    if (!unshown.empty()) {
        std::vector<object *> again = selectedBoxes.items();
        const std::unordered_set<object *> dropped(remove.begin(), remove.end());
        again.erase(std::remove_if(again.begin(), again.end(),
                                   [&](object *b) { return dropped.count(b) != 0; }),
                    again.end());
        for (object *b : unshown)
            boxnotify_newobject(b);
        again.insert(again.end(), add.begin(), add.end());
        changeSelectedBoxes(again, {});
        return;
    }
    std::vector<object *> joined, left;
    auto mark = [](BoxComponent &bc, bool on) {
        bc.getProperties().set(PROP_SELECTED, on);
        bc.selectionStatusChanged(on);
        bc.repaint();
    };
    for (object *b : remove)
        if (selectedBoxes.remove(b)) {
            left.push_back(b);
            if (BoxComponent *bc = boxComponentFromBox(b))
                mark(*bc, false);
        }
    for (object *b : add)
        if (BoxComponent *bc = boxComponentFromBox(b);
            bc && bc->canSelect() && selectedBoxes.add(b)) {
            joined.push_back(b);
            mark(*bc, true);
        }
    if (joined.empty() && left.empty())
        return;
    forgetLastDuplicateSpan();
    object_attr_touch(view, S("selectedboxes"));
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
        PatchlineComponent *lc = lineComponentFromLine(l);
        return lc || !mouse ? lc : mouse->pendingLineComponent(l);
    };
    for (object *l : remove)
        if (selectedLines.remove(l)) {
            changed = true;
            if (PatchlineComponent *lc = shown(l))
                mark(*lc, false);
        }
    for (object *l : add)
        if (PatchlineComponent *lc = shown(l); lc && selectedLines.add(l)) {
            changed = true;
            mark(*lc, true);
        }
    if (!changed)
        return;
    forgetLastDuplicateSpan();
    object_attr_touch(view, S("selectedlines"));
    if (mouse)
        mouse->lineSelectionChanged();
}

std::vector<object *> PatcherComponent::getSelectedBoxes() const { return selectedBoxes.items(); }
std::vector<object *> PatcherComponent::getSelectedLines() const { return selectedLines.items(); }

// ---- Box notifications ----

void PatcherComponent::boxnotify(symbol *what, object *box)
{
    const std::string w = what->name;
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
        // A cord is drawn between its boxes' places, and nothing else tells
        // it that one box of it moved on its own.
        for (const std::unique_ptr<PatchlineComponent> &lc : lineComponents)
            if (object *line = lc->getObject();
                jpatchline_get_box1(line) == box || jpatchline_get_box2(line) == box)
                lc->notify_linechanged();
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
        boxnotify_zorder(*bc);
        if (w == "background")
            requestBoundsUpdate();
    } else if (w == "ignoreclick") {
        if (getLocked())
            set_clicks(*bc, !jbox_get_ignoreclick(box));
    } else if (w == "redraw") {
        bc->repaintCanvasInset(0);
    } else if (w == "redrawcontents") {
        bc->repaintCanvasInset(bc->getDrawParams().borderThickness);
    } else if (w == "color") {
        bc->repaint();
    } else if (w == "inletoutlet") {
        bc->invalidateFrame();
        bc->repaint();
    } else if (w == "presentation") {
        bc->notify_presentation();
        if (!bc->isVisible())
            changeSelectedBoxes({}, {box});
    } else if (w == "annotation") {
        bc->invalidateFrame();
        bc->repaint();
    } else if (w == "opaque") {
        bc->setOpaque(object_attr_getlong(box, S("opaque")) != 0);
    } else if (w == "useimagebuffer") {
        bc->setBufferedToImage(object_attr_getlong(box, S("useimagebuffer")) != 0);
    } else if (w == "textchanged" || w == "textcolor") {
        bc->repaint();
    } else if (w == "outline") {
        jbox_redraw((t_jbox *)box);
    }
}

void PatcherComponent::boxnotify_newobject(object *box)
{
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
    if (zgetfn(box, S("newpatcherview")))
        object_method(box, S("newpatcherview"), view);
    else if (zgetfn(box, S("internalnewpatcherview")))
        object_method(box, S("internalnewpatcherview"), view);
    if (zgetfn(box, S("patcherview_vis")))
        object_method(box, S("patcherview_vis"), view);
    requestBoundsUpdate();
}

void PatcherComponent::boxnotify_zorder(BoxComponent &bc)
{
    object *box = bc.getObject();
    const bool hidden = jbox_hiddenforview(box, view) != 0;
    const bool bg = jbox_get_background(box) != 0;
    BoxComponent *behind = nullptr;
    object *next = populating ? nullptr : jbox_get_nextobject(box);
    if (!bg) {
        while (next && jbox_get_background(next))
            next = jbox_get_nextobject(next);
    } else if (next && !jbox_get_background(next)) {
        next = nullptr;
    }
    if (next)
        behind = boxComponentFromBox(next);
    PatcherLayerComponent &layer = *layers[bg ? background : foreground];
    if (bc.getParentComponent() != &layer)
        layer.addChildComponent(&bc);
    if (behind && behind->getParentComponent() == &layer)
        bc.toBehind(behind);
    else
        bc.toFront(false);
    if (!hidden)
        bc.setVisible(true);
}

void PatcherComponent::boxnotify_free(object *box)
{
    auto it = std::find_if(
        boxComponents.begin(), boxComponents.end(),
        [box](const std::unique_ptr<BoxComponent> &c) { return c->getObject() == box; });
    if (it == boxComponents.end())
        return;
    BoxComponent *bc = it->get();
    if (bc->isShowing() && kBoxFadeMs > 0) {
        bc->repaint();
        juce::Desktop::getInstance().getAnimator().fadeOut(bc, kBoxFadeMs);
    }
    changeSelectedBoxes({}, {box});
    boxTable.erase(box);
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
    if (lineComponentFromLine(line))
        return;
    auto made = std::make_unique<PatchlineComponent>(*this, line);
    PatchlineComponent &lc = *made;
    lineTable[line] = made.get();
    lineComponents.push_back(std::move(made));
    countLine(line, 1);
    layers[cords]->addChildComponent(&lc);
    linenotify_hidden(lc);
    requestBoundsUpdate();
}

void PatcherComponent::linenotify_hidden(PatchlineComponent &lc)
{
    const bool hidden =
        getPresentation() || (getLocked() && jpatchline_get_hidden(lc.getObject()) != 0);
    if (hidden) {
        lc.setVisible(false);
        return;
    }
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
    changeSelectedLines({}, {line});
    // Both end boxes lose a connected inlet or outlet mark.
    for (object *end : {jpatchline_get_box1(line), jpatchline_get_box2(line)})
        if (BoxComponent *bc = boxComponentFromBox(end)) {
            bc->invalidateFrame();
            bc->repaint();
        }
    countLine(line, -1);
    lineTable.erase(line);
    lineComponents.erase(it);
}

void PatcherComponent::countLine(object *line, int delta)
{
    auto count = [delta](std::unordered_map<object *, std::vector<int>> &table, object *box,
                         long index) {
        if (!box || index < 0)
            return;
        std::vector<int> &v = table[box];
        if ((long)v.size() <= index)
            v.resize((size_t)index + 1, 0);
        v[(size_t)index] = std::max(0, v[(size_t)index] + delta);
    };
    count(outletCords, jpatchline_get_box1(line), jpatchline_get_outletnum(line));
    count(inletCords, jpatchline_get_box2(line), jpatchline_get_inletnum(line));
}

bool PatcherComponent::isConnected(object *box, long index, bool outlet) const
{
    const auto &table = outlet ? outletCords : inletCords;
    auto it = table.find(box);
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
    const bool clicks = getLocked() || !jpatcher_get_bglocked(patcher);
    for (int i = 0; i < layers[background]->getNumChildComponents(); i++)
        set_clicks(*layers[background]->getChildComponent(i), clicks);
}

void PatcherComponent::initBoundsAndVisibility()
{
    resized();
    updateVisibilityOfContent(false, true);
}

void PatcherComponent::updateVisibilityOfContent(bool animate, bool updateBounds)
{
    if (mouse)
        mouse->updateSizingHandles();
    int fade = 0, anim = 0;
    if (isShowing()) {
        if (animate) {
            anim = (int)object_attr_getlong(patcher, S("boxanimatetime"));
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
    if (animate)
        zoomController.setBoundsAnimationTime(anim);
    for (auto &ptr : boxComponents) {
        BoxComponent &bc = *ptr;
        object *box = bc.getObject();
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
        if (updateBounds)
            bc.updateComponentBounds();
        set_clicks(bc, !locked || !jbox_get_ignoreclick(box));
    }
    if (animate)
        zoomController.setBoundsAnimationTime(0);
    // Locked, cords run under the boxes; unlocked, over them, so that every
    // cord can be seen and picked while editing.
    layers[cords]->toBehind(locked ? layers[foreground] : layers[feedback]);
    layers[badges]->setVisible(!presentation);
    layers[overlay]->setVisible(presentation);
    for (auto &ptr : lineComponents) {
        PatchlineComponent &lc = *ptr;
        if (!presentation && (!locked || !jpatchline_get_hidden(lc.getObject()))) {
            lc.updateComponentBounds();
            lc.setVisible(true);
        } else {
            lc.setVisible(false);
        }
    }
    patchernotify_bglocked();
    if (locked || presentation)
        content->setMouseCursor(juce::MouseCursor::NormalCursor);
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
    juce::RectangleList<int> outside(getLocalBounds());
    outside.subtract(viewport->getBounds());
    g.setColour(juce::Colour(211, 211, 211));
    g.fillRectList(outside);
}

void PatcherComponent::resized()
{
    viewport->setBounds(getLocalBounds());
    if (view && zgetfn(view, S("resizenotify")))
        object_method(view, S("resizenotify"));
    doUpdateBounds();
}

void PatcherComponent::visibilityChanged()
{
    if (!isShowing())
        freeCachedImages();
}

void PatcherComponent::parentHierarchyChanged() { visibilityChanged(); }

void PatcherComponent::focusGained(FocusChangeType)
{
    if (content->isShowing())
        content->grabKeyboardFocus();
}
