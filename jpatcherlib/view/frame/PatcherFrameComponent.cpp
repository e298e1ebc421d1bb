// The patcher frame (see PatcherFrameComponent.h).

#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/frame/FindBar.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/frame/PatcherTabbedComponent.h"
#include "jpatcherlib/view/frame/PatcherToolbarComponent.h"
#include "jpatcherlib/view/interface_hooks.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/obex.h"
#include "kiv/patcherview.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Read once, in the frame's constructor, so a maker has to be set before a frame is made for that
// frame to have window bars.
PatcherFrameComponent::WindowBarsMaker g_windowBarsMaker = nullptr;

// The view answers by filling in the pointer. It starts as null, so a null view, or one that
// leaves it alone, gives null, and callers have to test for that.
PatcherComponent *askPatcherComponent(object *view)
{
    PatcherComponent *pc = nullptr;
    if (view)
        object_method(view, _sym_patchercomponent, &pc);
    return pc;
}

}  // namespace

// The order here matters: the toolbars come before the bar containers, which glue themselves to
// them, and each container comes before the one that hangs below it. The message bar container is
// made last, and its existence is what layoutComponents() takes as the sign that it may run.
PatcherFrameComponent::PatcherFrameComponent(object *view) : patcherview(view)
{
    setWantsKeyboardFocus(false);
    focusContainer = std::make_unique<PatcherFrameComponentFocusContainer>(*this);
    addAndMakeVisible(focusContainer.get());
    patcherComponent = askPatcherComponent(view);
    if (patcherComponent)
        focusContainer->addAndMakeVisible(patcherComponent.getComponent());
    // The toolbars do not exist yet, so what this settles is toolbarMode: showToolbarsWithItems()
    // skips empty slots and layoutComponents() returns at once. The mode is put to use by the
    // later call to showToolbarsWithItems().
    setToolbarVisibility(
        object_attr_getchar(view, _sym_toolbarvisible) ? toolbarsPinnable : toolbarsHidden, false);
    for (int s = 0; s < 4; s++) {
        toolbars[s] = std::make_unique<PatcherToolbarComponent>(*this, s);
        focusContainer->addChildComponent(toolbars[s].get());
    }
    PatcherToolbarComponent &topBar = *toolbars[patcherframe::top];
    // The bars form a chain, each glued to the bottom of the one before: top toolbar, toolbar bar,
    // find bar, message bar. When one slides or changes height, those below it follow through
    // their positioners.
    toolbarBarContainer =
        std::make_unique<PatcherFrameBarContainerComponent>(*this, topBar, nullptr);
    findHost = std::make_unique<PatcherFrameFindHost>(*this, view);
    findBarContainer = std::make_unique<PatcherFrameBarContainerComponent>(
        *this, *toolbarBarContainer, &findHost->getFindComponent());
    messageBar = std::make_unique<MessageBarComponent>();
    messageBar->addListener(this);
    // The bar takes its container's height, and a bar of no height is never
    // slid in: it is as tall as the find bar above it.
    messageBar->setSize(0, 26);
    messageBarContainer = std::make_unique<PatcherFrameBarContainerComponent>(
        *this, *findBarContainer, messageBar.get());
    showToolbarsWithItems();
    focusContainer->addAndMakeVisible(messageBarContainer.get());
    focusContainer->addAndMakeVisible(findBarContainer.get());
    focusContainer->addAndMakeVisible(toolbarBarContainer.get());
    // Back to front: content, left and right toolbars, the bars, then the
    // top and bottom toolbars, so that the bars slide out from under the top
    // toolbar.
    toolbars[patcherframe::top]->toBehind(toolbars[patcherframe::bottom].get());
    // Each toBehind() puts its component directly behind the top toolbar, so a later entry ends up
    // nearer to it. The list therefore reads from back to front, and changing its order changes
    // which bar covers which.
    for (juce::Component *c :
         {(juce::Component *)toolbars[patcherframe::left].get(),
          (juce::Component *)toolbars[patcherframe::right].get(),
          (juce::Component *)messageBarContainer.get(), (juce::Component *)findBarContainer.get(),
          (juce::Component *)toolbarBarContainer.get()})
        c->toBehind(&topBar);
    if (patcherComponent)
        patcherComponent->toBack();
    if (patcherComponent)
        patcherComponent->addComponentListener(this);
    // The animator serves the whole desktop and reports the end of a window move through
    // changeListenerCallback(). The frame's own size animation does not go through it, so it
    // reports its end by the callback set next.
    juce::Desktop::getInstance().getAnimator().addChangeListener(this);
    sizeAnimation.ended = [this] { windowAnimationEnded(); };
    if (g_windowBarsMaker)
        windowBars = g_windowBarsMaker(*this);
}

PatcherFrameComponent::~PatcherFrameComponent()
{
    // The timer and the animator's messages stop first, so that neither can start a layout while
    // the parts below are being taken down.
    sizeAnimation.stopTimer();
    juce::Desktop::getInstance().getAnimator().removeChangeListener(this);
    windowBars.reset();
    messageBar->removeListener(this);
    if (patcherComponent)
        patcherComponent->removeComponentListener(this);
    // The tabs are held by a pointer that does not own them, so they are deleted by hand, after
    // the frame has stopped listening to them.
    if (tabbedComponent) {
        tabbedComponent->removeComponentListener(this);
        delete tabbedComponent.getComponent();
    }
    removeClickScreen();
    // The strip may still serve a save, which it ends while the frame stands.
    saveStrip.reset();
    // The view owns its patcher component: take it out before the
    // containers go.
    if (patcherComponent && patcherComponent->getParentComponent())
        patcherComponent->getParentComponent()->removeChildComponent(
            patcherComponent.getComponent());
    // The reverse of the order they were made in. Each container's positioner takes its listener
    // off the component above when it goes, so that component must still exist: message bar, find
    // bar, toolbar bar, and then the toolbars they are glued to.
    messageBarContainer.reset();
    findBarContainer.reset();
    toolbarBarContainer.reset();
    for (auto &t : toolbars)
        t.reset();
    // The drawer's content belongs to the view shown there; the drawer
    // controller may be gone already, so the drawer is not laid out again.
    if (drawer)
        drawer->removeAllChildren();
    drawer.reset();
    divider.reset();
    focusContainer.reset();
}

PatcherTabbedComponent *PatcherFrameComponent::getTabbedComponent() const
{
    return tabbedComponent.getComponent();
}

juce::Component *PatcherFrameComponent::getTabsComponent() const
{
    return tabbedComponent.getComponent();
}

object *PatcherFrameComponent::getCurrentTabPatcherview() const
{
    return tabbedComponent ? tabbedComponent->getCurrentTabPatcherview() : nullptr;
}

bool PatcherFrameComponent::showTabOfPatcherview(object *view)
{
    // Without tabs, or without a tab for that view, the index is -1: the current tab stays and the
    // caller is told false.
    const int index = tabbedComponent ? tabbedComponent->getIndexForPatcherview(view) : -1;
    if (index < 0)
        return false;
    tabbedComponent->setCurrentTabIndex(index, true);
    return true;
}

object *PatcherFrameComponent::getCurrentPatcherview() const
{
    // The view in the current tab comes first. The frame's own view answers when there are no tabs
    // or the current tab has no view.
    if (tabbedComponent)
        if (object *v = tabbedComponent->getCurrentTabPatcherview())
            return v;
    return patcherview;
}

PatcherComponent *PatcherFrameComponent::getCurrentPatcherComponent() const
{
    // Asked of the view each time and not kept, since the current view changes with the tab.
    // patcherComponent, in contrast, stays the one of the frame's own view.
    return askPatcherComponent(getCurrentPatcherview());
}

PatcherToolbarComponent *PatcherFrameComponent::getToolbar(int side) const
{
    return side >= 0 && side < 4 ? toolbars[side].get() : nullptr;
}

juce::Component *PatcherFrameComponent::getToolbarItemComponent(symbol *name) const
{
    // Searches the sides in index order and returns the first match. Names are compared as symbol
    // pointers, and an entry that is not a PatcherToolbarItemComponent is passed over.
    for (const auto &t : toolbars) {
        if (!t)
            continue;
        for (int i = 0; i < t->getNumItems(); i++)
            if (auto *c = dynamic_cast<PatcherToolbarItemComponent *>(t->getItemComponent(i)))
                if (viewif::item_getname(c->getItem()) == name)
                    return c;
    }
    return nullptr;
}

int PatcherFrameComponent::getToolbarSideOf(juce::Component *item) const
{
    auto *t = item ? item->findParentComponentOfClass<PatcherToolbarComponent>() : nullptr;
    // A null item, or one that lies in no toolbar, gives -1.
    return t ? t->getSide() : -1;
}

long PatcherFrameComponent::getUnpinnedToolbarBits() const
{
    long bits = 0;
    for (int side = 0; side < 4; side++)
        if (PatcherToolbarComponent *t = getToolbar(side); t && !t->isPinned())
            bits += PatcherToolbarComponent::pinBit(side);
    return bits;
}

long PatcherFrameComponent::releaseToolbarHold(long sideflag)
{
    // The flag is compared whole with each side's bit and not masked. A value that matches no side
    // releases nothing and gives 0.
    for (int side = 0; side < 4; side++)
        if (PatcherToolbarComponent::pinBit(side) == sideflag)
            if (PatcherToolbarComponent *t = getToolbar(side))
                return t->setHoldOpen(false);
    return 0;
}

void PatcherFrameComponent::updateToolbarItemPositions()
{
    for (int side = 0; side < 4; side++)
        if (PatcherToolbarComponent *t = getToolbar(side))
            t->updateAllItemPositions(false);
}

int PatcherFrameComponent::getTopBarsHeight() const
{
    return shownHeight(findBarContainer) + shownHeight(messageBarContainer) +
           shownHeight(toolbarBarContainer);
}

int PatcherFrameComponent::getBarsHeightAboveContent() const
{
    PatcherToolbarComponent *topBar = toolbars[patcherframe::top].get();
    // An unpinned top toolbar carries the find and toolbar bars over the
    // content with it; only the message bar keeps its own place.
    if (topBar && toolbarMode != toolbarsHidden && !topBar->isPinned())
        return shownHeight(messageBarContainer);
    // For example, with the find and message bars taking 26 each, a pinned top toolbar leaves 52
    // above the content and an unpinned one 26.
    return getTopBarsHeight();
}

void PatcherFrameComponent::expandRectByBars(t_rect *r) const
{
    if (!r)
        return;
    // The rectangle grows upwards in place and its bottom edge stays: y 100 and height 400 with
    // bars of 26 become y 74 and height 426.
    const int h = getBarsHeightAboveContent();
    r->y -= h;
    r->height += h;
}

int PatcherFrameComponent::getOpenDrawerWidth() const
{
    // The drawer component keeps its width while closed, so drawerOpen has to be tested as well.
    return drawer && drawerOpen ? drawer->getWidth() : 0;
}

bool PatcherFrameComponent::barsHaveKeyboardFocus() const
{
    for (auto *c : {findBarContainer.get(), toolbarBarContainer.get(), messageBarContainer.get()})
        if (c && c->hasKeyboardFocus(true))
            return true;
    return false;
}

// Gives the width or height that the layout takes from the content for one side, which is not the
// same as the toolbar being visible: an unpinned toolbar lies over the content and takes 0. Sides
// from patcherframe::left upwards are the vertical ones.
int PatcherFrameComponent::getToolbarSpace(int side) const
{
    PatcherToolbarComponent *t = getToolbar(side);
    if (!t || !t->isVisible() || t->isVertical() != (side >= patcherframe::left))
        return 0;
    const int size = side >= patcherframe::left ? t->getWidth() : t->getHeight();
    // During a window animation the toolbar concerned counts in full whatever its pin state.
    // windowAnimationEnded() clears these flags and lays out again, and the settled rule below
    // then applies.
    if (windowAnimating && (toolbarVisibilityAnimating || animationTarget == t))
        return size;
    const bool takesSpace =
        toolbarMode == toolbarsPinned || (toolbarMode == toolbarsPinnable && t->isPinned());
    return takesSpace ? size : 0;
}

// The tabs stand in for the patcher component while they exist, so the layout and the window
// fitting work on whichever of the two is shown.
juce::Component *PatcherFrameComponent::getContent() const
{
    if (tabbedComponent)
        return tabbedComponent.getComponent();
    return patcherComponent.getComponent();
}

bool PatcherFrameComponent::isPeerFullScreen() const
{
    auto *peer = getPeer();
    return peer && peer->isFullScreen();
}

void PatcherFrameComponent::showFormatPalette(juce::Component *palette)
{
    // The palette is not owned here: an earlier one is taken out of its parent, not deleted.
    // Passing null just removes it.
    if (formatPalette && formatPalette != palette)
        if (auto *parent = formatPalette->getParentComponent())
            parent->removeChildComponent(formatPalette);
    formatPalette = palette;
    juce::Component *content = getContent();
    if (!palette || !content)
        return;
    // The palette shares the content's parent because layoutComponents() gives both their bounds
    // in the same coordinates.
    juce::Component *parent = content->getParentComponent() ? content->getParentComponent() : this;
    parent->addAndMakeVisible(palette);
    palette->toFront(false);
    layoutComponents();
}

// Places everything in the frame. It reserves space at the edges, gives the content the rest, and
// then sets the drawer, window bars and toolbars around it. While the window animates the content
// keeps its size and the edges absorb the difference instead. It can be entered again from a
// resize it causes itself; that ends because equal bounds report no further resize.
void PatcherFrameComponent::layoutComponents()
{
    // Nothing to place until construction has made every part.
    if (!focusContainer || !messageBarContainer)
        return;
    int tTop = getToolbarSpace(patcherframe::top), tLeft = getToolbarSpace(patcherframe::left),
        tRight = getToolbarSpace(patcherframe::right),
        tBottom = getToolbarSpace(patcherframe::bottom);
    const int bars = getBarsHeightAboveContent();
    const int dW = divider ? divider->getWidth() : 0;
    int drW = drawer ? drawer->getWidth() : 0;
    juce::Component *content = getContent();
    bool open = drawerOpen;
    focusContainer->setBounds(getLocalBounds());
    const bool full = isPeerFullScreen();
    if (full != fullScreen) {
        // Full screen hides the drawer without closing it: drawerOpen stays as it was, so the
        // drawer comes back on leaving full screen.
        fullScreen = full;
        if (divider)
            divider->setVisible(!full && drawerOpen);
        if (drawer)
            drawer->setVisible(!full && drawerOpen);
    }
    if (full) {
        tTop = tLeft = tRight = tBottom = 0;
        open = false;
    }
    // The run-only bars: one over everything, one under the content; none
    // while full screen.
    const int barTop = windowBars && !full ? windowBars->getTopHeight() : 0;
    const int barBottom = windowBars && !full ? windowBars->getBottomHeight() : 0;
    // The upper window bar is counted as part of the top space, so everything placed from tTop
    // moves down with it. The lower one is taken off the height below.
    tTop += barTop;
    int w = 0, h = 0;
    if (windowAnimating && content) {
        w = content->getWidth();
        h = content->getHeight();
        // With the drawer open, the width left over goes to the side being animated. A frame 1000
        // wide with a drawer of 300, a divider of 6, no right space and content of 650 leaves 44
        // for the left. When all toolbars appear or vanish together, each side gets 22.
        if (open) {
            if (animationTarget == toolbars[patcherframe::left].get())
                tLeft = getWidth() - (drW + dW + tRight + w);
            else if (animationTarget == toolbars[patcherframe::right].get())
                tRight = getWidth() - (drW + dW + tLeft + w);
            else if (toolbarVisibilityAnimating)
                tLeft = tRight = juce::roundToInt((getWidth() - (drW + dW + w)) * 0.5);
        }
    } else {
        // Settled, the content takes what is left: 1000 wide with 40 on the left and an open
        // drawer of 300 plus 6 gives 654.
        w = getWidth() - tLeft - tRight;
        if (open)
            w -= drW + dW;
        h = getHeight() - (tBottom + bars + tTop + barBottom);
    }
    // A window smaller than its toolbars, bars and drawer would give negative sizes; the content
    // shrinks to nothing instead.
    w = std::max(0, w);
    h = std::max(0, h);
    if (content)
        content->setBounds(tLeft, tTop + bars, w, h);
    const juce::Rectangle<int> cb(tLeft, tTop + bars, w, h);
    if (formatPalette)
        formatPalette->setBounds(cb.getX() + 3, cb.getY() + 3, std::max(0, w - 6), 30);
    // Keeps the content still on the screen while the window moves under it. If it was expected at
    // x 300 and now stands at 280, dx is -20 and the container moves 20 to the right. Its width
    // changes by dx too, so its right edge stays at the frame's; the same holds for the bottom
    // edge. A drawer animation skips this.
    if (windowAnimating && animationTarget != drawer.get() && content && content->isShowing()) {
        const auto now = content->getScreenPosition();
        const int dx = now.x - expectedContentScreenBounds.getX();
        const int dy = now.y - expectedContentScreenBounds.getY();
        focusContainer->setBounds(-dx, -dy, focusContainer->getWidth() + dx,
                                  focusContainer->getHeight() + dy);
    }
    // The divider and drawer are children of the frame and not of the focus container, so the
    // shift above does not touch them. They stand right of the right toolbar and take the frame's
    // full height.
    if (open && divider && drawer) {
        divider->setBounds(tLeft + w + tRight, 0, dW, getHeight());
        drawer->setBounds(tLeft + w + tRight + dW, 0, drW, getHeight());
    }
    const auto fc = focusContainer->getBounds();
    // The top and bottom toolbars live in the focus container, so its shift is undone for them:
    // with the container at x 20 they start at -20, which is the frame's left edge.
    const int shiftedX = animationTarget == toolbars[patcherframe::left].get() ||
                                 (drawer && animationTarget == drawer.get())
                             ? -fc.getX()
                             : 0;
    // An unpinned toolbar that slid in keeps where its slide put it.
    auto placed = [](PatcherToolbarComponent *t) { return t->isPinned() || !t->isSlidIn(); };
    PatcherToolbarComponent *top = toolbars[patcherframe::top].get();
    const int topH = top->isVisible() ? top->getHeight() : 0;
    const int fullWidth = tLeft + tRight + w;
    if (windowBars)
        windowBars->place(getLocalBounds(), cb);
    if (auto *t = toolbars[patcherframe::bottom].get(); placed(t)) {
        // An unpinned toolbar reserves no space, so in the settled layout the second form puts it
        // just past the frame's bottom edge, out of sight until it slides in.
        const int y = animationTarget == t && t->isPinned() ? fc.getBottom() - t->getHeight()
                                                            : cb.getBottom() + barBottom;
        t->setBounds(shiftedX, y, fullWidth, t->getHeight());
    }
    if (placed(top)) {
        // In the settled layout without an upper window bar, a pinned toolbar 30 high has tTop at
        // 30 and lands at y 0, while an unpinned one has tTop at 0 and lands at -30. The bar
        // containers hang from this toolbar and move with it.
        const int y = animationTarget == top && top->isPinned()
                          ? -fc.getY()
                          : cb.getY() - bars - top->getHeight();
        top->setBounds(shiftedX, y, fullWidth, top->getHeight());
    }
    // The side toolbars span from the top toolbar's upper edge to the bottom toolbar's lower edge,
    // running behind both. A hidden top or bottom toolbar adds nothing to their length.
    const int sideY = cb.getY() - bars - topH;
    PatcherToolbarComponent *bottom = toolbars[patcherframe::bottom].get();
    const int sideH = topH + bars + h + barBottom + (bottom->isVisible() ? bottom->getHeight() : 0);
    if (auto *t = toolbars[patcherframe::left].get(); placed(t)) {
        // Outside its own animation the toolbar's right edge lies on the content's left edge, so a
        // pinned one starts at 0 and an unpinned one lies wholly to the left of the frame.
        const int x =
            animationTarget == t && t->isPinned() ? -fc.getX() : cb.getX() - t->getWidth();
        t->setBounds(x, sideY, t->getWidth(), sideH);
    }
    if (auto *t = toolbars[patcherframe::right].get(); placed(t)) {
        const int x =
            animationTarget == t && t->isPinned() ? fc.getRight() - t->getWidth() : cb.getRight();
        t->setBounds(x, sideY, t->getWidth(), sideH);
    }
}

juce::Rectangle<int> PatcherFrameComponent::getContentBounds() const
{
    juce::Component *content = getContent();
    auto r = content ? content->getBounds() : juce::Rectangle<int>();
    // Adds back what the layout took for toolbars and bars, so the result is the content with
    // everything around it but the drawer and window bars. Toolbars that lie over the content
    // count as 0.
    const int l = getToolbarSpace(patcherframe::left), rt = getToolbarSpace(patcherframe::right);
    const int up = getToolbarSpace(patcherframe::top) + getBarsHeightAboveContent();
    const int down = getToolbarSpace(patcherframe::bottom);
    return {r.getX() - l, r.getY() - up, std::max(0, r.getWidth() + l + rt),
            std::max(0, r.getHeight() + up + down)};
}

// The inverse of the settled layout: from the bounds the content should have, it finds the frame
// that gives them. Whatever layoutComponents() reserves must be counted here too, or the content
// changes size when the window animation ends.
juce::Rectangle<int>
PatcherFrameComponent::getFrameBoundsForContentBounds(juce::Rectangle<int> r) const
{
    patcherframe::Surround s;
    for (int side = 0; side < 4; side++)
        s.toolbar[side] = getToolbarSpace(side);
    s.barsAbove = getBarsHeightAboveContent();
    // The window bars have no entry of their own in what is filled here, so the upper one is added
    // to the bars above and the lower one to the bottom toolbar.
    if (windowBars && !fullScreen) {
        s.barsAbove += windowBars->getTopHeight();
        s.toolbar[patcherframe::bottom] += windowBars->getBottomHeight();
    }
    s.drawerOpen = drawerOpen;
    // This goes by visibility, so openDrawer() must show the divider and drawer before the window
    // is fitted.
    s.divider = divider && divider->isVisible() ? divider->getWidth() : 0;
    s.drawer = drawer && drawer->isVisible() ? drawer->getWidth() : 0;
    return patcherframe::frameBoundsForContent(r, s);
}

juce::Rectangle<int> PatcherFrameComponent::getMonitorRectReducedByWindowBorders() const
{
    const auto &displays = juce::Desktop::getInstance().getDisplays();
    const auto *d = displays.getDisplayForPoint(getScreenBounds().getCentre());
    if (!d)
        d = displays.getPrimaryDisplay();
    // The allowance for a menu bar across the top of the screen belongs to
    // a platform that has one; a Linux work area already leaves out panels.
    return d ? d->userArea : juce::Rectangle<int>();
}

// Resizes the window around the content, so that a toolbar or drawer appears beside the content
// and does not squeeze it, and then moves or trims the result as keepOnMonitor() says. Callers set
// animationTarget or toolbarVisibilityAnimating first and lay out afterwards. A frame that is not
// showing, or has no window around it, is left as it is.
void PatcherFrameComponent::ensureWindowIsStillOnMonitor()
{
    juce::Component *content = getContent();
    juce::Component *top = getTopLevelComponent();
    if (!content || !top || top == this || !isShowing())
        return;
    expectedContentScreenBounds = content->getScreenBounds();
    const bool forDrawer = drawer && animationTarget == drawer.get();
    // The window keeps its borders and menu bar around the frame.
    const auto frameScreen = getScreenBounds();
    const auto topScreen = top->getScreenBounds();
    // The four differences are the window's borders in the order top, left, bottom, right. They
    // are added back because the bounds set at the end are the window's and not the frame's.
    const juce::BorderSize<int> around(frameScreen.getY() - topScreen.getY(),
                                       frameScreen.getX() - topScreen.getX(),
                                       topScreen.getBottom() - frameScreen.getBottom(),
                                       topScreen.getRight() - frameScreen.getRight());
    auto b = around.addedTo(getFrameBoundsForContentBounds(expectedContentScreenBounds));
    // The shortfall of the last drawer fit is handed in and replaced by the new one. A toolbar
    // change passes 0 and leaves the stored value for the drawer's next turn.
    const int shortfall = forDrawer ? drawerShortfall : 0;
    if (forDrawer)
        drawerShortfall = 0;
    const auto fit = patcherframe::keepOnMonitor(b, getMonitorRectReducedByWindowBorders(),
                                                 topScreen.getX(), forDrawer, shortfall);
    if (forDrawer)
        drawerShortfall = fit.shortfall;
    // If the window had to move to fit the monitor, the content is expected to move with it;
    // otherwise the layout would hold it at its old place on the screen.
    expectedContentScreenBounds.translate(fit.bounds.getX() - b.getX(),
                                          fit.bounds.getY() - b.getY());
    // Set after the target has been measured: getToolbarSpace() counts an animating toolbar in
    // full, while the target needs the space it takes once settled.
    windowAnimating = true;
    // When the top left corner stays put, a timer of the frame's own changes the size alone. A
    // window that also has to move goes through the desktop animator below.
    if (fit.durationMs > 0 && fit.bounds.getPosition() == topScreen.getPosition()) {
        sizeAnimation.window = top;
        sizeAnimation.from = topScreen;
        sizeAnimation.to = fit.bounds;
        sizeAnimation.durationMs = fit.durationMs;
        sizeAnimation.start = juce::Time::getMillisecondCounter();
        sizeAnimation.startTimerHz(60);
        return;
    }
    auto &animator = juce::Desktop::getInstance().getAnimator();
    if (fit.durationMs <= 0) {
        // Moved at once, so it ends here: waiting for the animator to report
        // the end would first paint the whole window in the in-between
        // layout (the content at its old width beside a narrow drawer).
        animator.cancelAnimation(top, false);
        top->setBounds(fit.bounds);
        // The flags set above must be cleared before the callers lay out again, or the content
        // would keep its animated size.
        windowAnimationEnded();
        return;
    }
    animator.animateComponent(top, fit.bounds, 1.0f, fit.durationMs, false, 1.0, 1.0);
}

void PatcherFrameComponent::SizeAnimation::timerCallback()
{
    // Progress goes by the clock and not by the number of ticks, so late ticks do not lengthen the
    // animation. From 800 to 1106 wide, halfway through gives 800 + 153 = 953.
    const double t =
        durationMs > 0 ? (double)(juce::Time::getMillisecondCounter() - start) / durationMs : 1.0;
    if (t >= 1.0 || !window) {
        finish();
        return;
    }
    const int w = from.getWidth() + juce::roundToInt((to.getWidth() - from.getWidth()) * t);
    const int h = from.getHeight() + juce::roundToInt((to.getHeight() - from.getHeight()) * t);
    window->setSize(w, h);
}

void PatcherFrameComponent::SizeAnimation::finish()
{
    stopTimer();
    // Sets the exact final size, since the last tick may have come well before the end. The window
    // is let go before the callback, so nothing of this run is left when the frame lays out.
    if (window)
        window->setSize(to.getWidth(), to.getHeight());
    window = nullptr;
    if (ended)
        ended();
}

void PatcherFrameComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    juce::Component *top = getTopLevelComponent();
    // The animator also broadcasts for other components, such as a sliding bar, so a message alone
    // does not mean that this window has arrived. The end counts when neither the timer nor the
    // animator is still working on the window.
    if (!windowAnimating || sizeAnimation.isTimerRunning() ||
        juce::Desktop::getInstance().getAnimator().isAnimating(top))
        return;
    windowAnimationEnded();
}

void PatcherFrameComponent::windowAnimationEnded()
{
    // The flags are cleared before the layout, which then sizes the content by the settled rules
    // and not by its animated size.
    windowAnimating = false;
    toolbarVisibilityAnimating = false;
    animationTarget = nullptr;
    layoutComponents();
    // With part of the drawer's width not covered by the window's growth, the content has become
    // narrower, so the view is asked to bring its selected objects back into sight.
    if (drawerOpen && drawerShortfall != 0)
        if (PatcherComponent *pc = getCurrentPatcherComponent())
            object_method(pc->getView(), _sym_scrollselectedobjectsintoview, (void *)0);
}

// Finishes a running animation at once, so that a new change starts from a settled window.
// setToolbarVisibility() and openDrawer() call it before they alter anything; without an animation
// it does nothing.
void PatcherFrameComponent::cancelWindowAnimation()
{
    if (!windowAnimating)
        return;
    if (sizeAnimation.isTimerRunning()) {
        // Cut to its end, as the animator's cancel does.
        sizeAnimation.stopTimer();
        if (sizeAnimation.window)
            sizeAnimation.window->setSize(sizeAnimation.to.getWidth(),
                                          sizeAnimation.to.getHeight());
        sizeAnimation.window = nullptr;
    } else {
        auto &animator = juce::Desktop::getInstance().getAnimator();
        animator.cancelAnimation(getTopLevelComponent(), true);
        // The animator would otherwise report the end later, through the message loop. Sent now,
        // it reaches changeListenerCallback() before the next change begins, and the resets below
        // hold whether or not that has already made them.
        animator.sendSynchronousChangeMessage();
    }
    windowAnimating = false;
    toolbarVisibilityAnimating = false;
    animationTarget = nullptr;
    layoutComponents();
}

void PatcherFrameComponent::setToolbarVisibility(int mode, bool animate)
{
    cancelWindowAnimation();
    symbol *id = object_attr_getsym(patcherview, _sym_toolbarid);
    // Two toolbar ids may have pinnable toolbars. With any other id a request for that mode
    // becomes toolbarsPinned, so its toolbars take space beside the content.
    if (mode == toolbarsPinnable && id != _sym_patchereditor && id != S("tarskeditor9"))
        mode = toolbarsPinned;
    toolbarMode = mode;
    showToolbarsWithItems();
    // With animate the window is fitted around the content; without it the window keeps its size
    // and the content gives way.
    if (animate) {
        toolbarVisibilityAnimating = true;
        ensureWindowIsStillOnMonitor();
    }
    layoutComponents();
}

void PatcherFrameComponent::updateToolbars()
{
    for (auto &t : toolbars)
        if (t)
            t->rebuild();
    // A rebuild can empty a toolbar or fill an empty one, so visibility is settled again before
    // the layout counts it.
    showToolbarsWithItems();
    layoutComponents();
}

void PatcherFrameComponent::showToolbarsWithItems()
{
    // Hidden toolbars must not stay where they were slid in over the content.
    for (auto &t : toolbars)
        if (t)
            t->setVisible(toolbarMode != toolbarsHidden && t->hasItems());
}

void PatcherFrameComponent::updateToolbarItems()
{
    for (auto &t : toolbars)
        if (t)
            t->updateToolbar();
}

void PatcherFrameComponent::refreshToolbarStates()
{
    for (auto &t : toolbars)
        if (t)
            t->refreshState();
}

void PatcherFrameComponent::toolbarLayoutChanged(PatcherToolbarComponent *toolbar)
{
    // The target is set first because the fitting and the layout both look at it to know which
    // side is changing.
    animationTarget = toolbar;
    ensureWindowIsStillOnMonitor();
    layoutComponents();
}

void PatcherFrameComponent::openDrawer(juce::Component *content)
{
    // The drawer and divider are made on first use and then kept until the frame goes, so the
    // divider's plain pointer to the drawer stays good.
    if (!drawer) {
        drawer = std::make_unique<DrawerComponent>(*this);
        addChildComponent(drawer.get());
    }
    if (!divider) {
        divider = std::make_unique<DividerComponent>(drawer.get());
        divider->setListener(this);
        addChildComponent(divider.get());
    }
    if (drawerOpen && drawer->getContentComponent() == content)
        return;
    cancelWindowAnimation();
    drawer->setContentComponent(content);
    // The open flag, visibility and target all come before the fitting, which reads them to widen
    // the window for the drawer. Set later, the window would be measured without it.
    drawerOpen = true;
    divider->setVisible(true);
    drawer->setVisible(true);
    animationTarget = drawer.get();
    ensureWindowIsStillOnMonitor();
    layoutComponents();
}

void PatcherFrameComponent::dividerMouseDown()
{
    // In the other modes no toolbar is slid in over the content, so there is nothing to put away
    // before the drag.
    if (toolbarMode != toolbarsPinnable)
        return;
    for (int side :
         {patcherframe::right, patcherframe::left, patcherframe::top, patcherframe::bottom})
        if (PatcherToolbarComponent *t = getToolbar(side); t && t->isVisible())
            t->slideOut(true);
}

void PatcherFrameComponent::setFindVisible(bool visible, bool)
{
    juce::Component *find = findBarContainer->getContentComponent();
    if (!find)
        return;
    // Read before the slide starts. If the bar had the focus as it is hidden, the focus goes to
    // the current patcher component; otherwise typing would still go to the hidden bar.
    const bool hadFocus = find->hasKeyboardFocus(true);
    find->setVisible(true);
    findBarContainer->setBarVisible(visible, 250);
    if (hadFocus && !visible)
        if (PatcherComponent *pc = getCurrentPatcherComponent(); pc && pc->isShowing())
            pc->grabKeyboardFocus();
    layoutComponents();
}

void PatcherFrameComponent::updateObtrusiveErrors()
{
    object *patcher = patcherComponent ? patcherComponent->getPatcher() : nullptr;
    if (!patcher || !messageBar)
        return;
    object *obj = nullptr, *owner = nullptr;
    const char *message = nullptr;
    long param = 0;
    // Both buffers have the same size because a single size is passed for the two of them.
    char linktext[512] = "", link[512] = "";
    symbol *once = nullptr;
    // Shows the first error, at index 0. With none, the call is skipped and the empty starting
    // values go to setMessage(), whose answer then decides whether the bar slides out.
    if (jpatcher_obtrusiveerror_count(patcher) > 0)
        jpatcher_get_obtrusiveerror(patcher, 0, &obj, &message, &owner, &param, linktext, link,
                                    &once, sizeof linktext);
    const bool nothing = messageBar->setMessage(
        owner ? juce::String::fromUTF8(object_classname(owner)->name) : juce::String(),
        juce::String::fromUTF8(message ? message : ""), juce::String::fromUTF8(linktext),
        juce::String::fromUTF8(link), once ? once->name : "", juce::String());
    if (messageBar->getHeight() > 0)
        messageBarContainer->setBarVisible(!nothing, 250);
    layoutComponents();
}

void PatcherFrameComponent::messageBarClicked(MessageBarComponent *)
{
    object *patcher = patcherComponent ? patcherComponent->getPatcher() : nullptr;
    if (!patcher || jpatcher_obtrusiveerror_count(patcher) < 1)
        return;
    object *obj = nullptr;
    // Just the object is wanted, so the other outputs are null and the text size is 0.
    jpatcher_get_obtrusiveerror(patcher, 0, &obj, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0);
    object *home = nullptr;
    if (!obj || object_obex_lookup(obj, _sym_pound_P, &home) != 0 || !home)
        return;
    // An object in this frame's own patcher is pointed out in the view. One that lives in another
    // patcher is asked to show itself.
    if (home == patcher) {
        atom a;
        atom_setobj(&a, obj);
        object_method(patcherview, _sym_tinge, (void *)1, &a, nullptr, (void *)1, (void *)1,
                      (void *)0);
    } else {
        object_method(obj, _sym_show);
    }
}

void PatcherFrameComponent::messageBarClearButtonClicked(MessageBarComponent *)
{
    // Clears index 0, the error the bar is showing. The bar's text changes when
    // updateObtrusiveErrors() next runs.
    if (object *patcher = patcherComponent ? patcherComponent->getPatcher() : nullptr)
        jpatcher_clear_obtrusiveerror(patcher, 0);
}

void PatcherFrameComponent::messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *b)
{
    object *patcher = patcherComponent ? patcherComponent->getPatcher() : nullptr;
    if (auto *link = dynamic_cast<juce::HyperlinkButton *>(b); link && patcher)
        jpatcher_obtrusiveerror_linkclicked(patcher, 0, link->getURL().toString(false).toRawUTF8());
}

// Swaps the content between the plain patcher component and the tabs as the patcher's tab list
// empties or fills. It works from the frame's own patcher, whichever tab is current.
void PatcherFrameComponent::updateTabs()
{
    object *patcher = patcherComponent ? patcherComponent->getPatcher() : nullptr;
    if (!patcher)
        return;
    const bool listed = PatcherTabbedComponent::tabListSize(patcher) > 0;
    if (tabbedComponent && !listed) {
        PatcherTabbedComponent *tabs = tabbedComponent.getComponent();
        // Cleared before the tabs are taken apart, so that getContent() already answers with the
        // patcher component if a layout runs in between.
        tabbedComponent = nullptr;
        tabs->clearTabs();
        focusContainer->removeChildComponent(tabs);
        focusContainer->addAndMakeVisible(patcherComponent.getComponent());
        // Adding a child puts it in front, so the content is sent back behind the toolbars and
        // bars.
        patcherComponent->toBack();
        tabs->removeComponentListener(this);
        delete tabs;
        resized();
    } else if (!tabbedComponent && listed) {
        auto *tabs = new PatcherTabbedComponent(patcherview);
        tabs->setTabBarDepth(26);
        tabs->addComponentListener(this);
        // Set before the tabs join the container, so the layout that follows places them and no
        // longer the patcher component. That layout runs before the tabs are filled, so they are
        // filled at their real size.
        tabbedComponent = tabs;
        focusContainer->removeChildComponent(patcherComponent.getComponent());
        focusContainer->addAndMakeVisible(tabs);
        tabs->toBack();
        resized();
        tabs->updateTabs();
    } else if (tabbedComponent) {
        tabbedComponent->updateTabs();
    }
}

void PatcherFrameComponent::addClickScreen(object *owner, juce::BorderSize<int> uncovered)
{
    // There is at most one click screen: a new one replaces the old without a message to the old
    // owner.
    removeClickScreen();
    clickScreen = std::make_unique<PatcherFrameClickScreenComponent>(*this, owner);
    // Kept because resized() places the screen again and needs to know which sides to leave open.
    clickScreenUncovered = uncovered;
    layoutClickScreen();
    addAndMakeVisible(clickScreen.get());
    clickScreen->toFront(false);
    setAlwaysOnTop(true);
}

void PatcherFrameComponent::removeClickScreen() { clickScreen.reset(); }

bool PatcherFrameComponent::keyPressed(const juce::KeyPress &key)
{
    // Escape counts only while a click screen is up; in every other case the key is passed on.
    if (!clickScreen || key != juce::KeyPress(juce::KeyPress::escapeKey))
        return false;
    clickScreen->dismiss();
    return true;
}

void PatcherFrameComponent::layoutClickScreen()
{
    if (!clickScreen)
        return;
    juce::Rectangle<int> r(0, 0, getWidth(), getHeight());
    auto size = [this](int side) {
        PatcherToolbarComponent *t = getToolbar(side);
        return t ? (side >= patcherframe::left ? t->getWidth() : t->getHeight()) : 0;
    };
    if (clickScreenUncovered.getLeft()) {
        r.setX(size(patcherframe::left));
        r.setWidth(std::max(0, r.getWidth() - 7));
    }
    // An uncovered side keeps its toolbar clickable under the popup. In a frame 600 high with a
    // top toolbar of 30, the screen starts at 30 and is 570 high.
    if (clickScreenUncovered.getTop()) {
        r.setY(size(patcherframe::top));
        r.setHeight(std::max(0, r.getHeight() - size(patcherframe::top)));
    }
    if (clickScreenUncovered.getRight())
        r.setWidth(std::max(0, r.getWidth() - size(patcherframe::right)));
    if (clickScreenUncovered.getBottom())
        r.setHeight(std::max(0, r.getHeight() - size(patcherframe::bottom)));
    // A shown message bar stays clear of the screen too, so its buttons still work while a popup
    // is open.
    if (messageBar && messageBar->getHeight() > 0 && messageBarContainer &&
        messageBarContainer->isBarVisible()) {
        const int grow = messageBar->getHeight() + size(patcherframe::top);
        r.setY(r.getY() + grow);
        r.setHeight(std::max(0, r.getHeight() - grow));
    }
    clickScreen->setBounds(r);
}

void PatcherFrameComponent::paint(juce::Graphics &g)
{
    if (patcherComponent)
        g.fillAll(patcherComponent->getCurrentBackgroundColour());
}

void PatcherFrameComponent::resized()
{
    layoutComponents();
    layoutClickScreen();
}

void PatcherFrameComponent::componentMovedOrResized(juce::Component &c, bool, bool wasResized)
{
    // A content resize from elsewhere is answered by a fresh layout. One made by
    // layoutComponents() itself also comes through here, and ends there because the bounds are
    // then equal. Plain moves are ignored.
    if (wasResized && (&c == patcherComponent.getComponent() || &c == getTabbedComponent()))
        layoutComponents();
}

namespace {
// Unlike the window bars' maker, this one is asked on first use, so it still serves frames made
// before it was set.
PatcherFrameComponent::SaveStripMaker g_saveStripMaker = nullptr;
}

void PatcherFrameComponent::setSaveStripMaker(SaveStripMaker maker) { g_saveStripMaker = maker; }

void PatcherFrameComponent::setWindowBarsMaker(WindowBarsMaker maker) { g_windowBarsMaker = maker; }

void PatcherFrameComponent::setWindowBarVisible(symbol *which, bool visible)
{
    if (windowBars)
        windowBars->setBarVisible(which, visible);
}

void PatcherFrameComponent::restartStatusBarUpdate()
{
    if (windowBars)
        windowBars->restartStatusBarUpdate();
}

bool PatcherFrameComponent::setFavoriteSaveTarget(object *owner)
{
    // The strip is made once and kept for later saves. Without a maker, or when the maker gives
    // null, the answer is false and the owner is not taken on.
    if (!saveStrip && g_saveStripMaker)
        saveStrip = g_saveStripMaker(*this);
    if (!saveStrip)
        return false;
    saveStrip->setOwner(owner);
    saveStrip->setEditing(true);
    return true;
}

FindComponent *PatcherFrameComponent::getFindComponent() const
{
    return findHost ? &findHost->getFindComponent() : nullptr;
}
