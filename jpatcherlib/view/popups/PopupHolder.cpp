// Popup holder windows (PopupHolder.h): the component, its follower and the
// "jpopupholder" window-holder object the patcher view talks to by message.

#include "jpatcherlib/view/popups/PopupHolder.h"

#include "jpatcherlib/view/popups/ChildWindow.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherGestureHandler.h"
#include "jpatcherlib/view/popups/PopupHolderGeometry.h"
#include "jpatcherlib/view/popups/WindowShape.h"
#include "jpatcherlib/view/patcherview_services.h"
#include "jpatcherlib/view/patcherview_hooks.h"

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
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"

#include <algorithm>
#include <cstring>

namespace {}  // namespace

// ---- WindowFollower ----

WindowFollower::WindowFollower(juce::Component &p, juce::Component &f, int e)
    : popup(&p), followed(f.getTopLevelComponent()), edges(e)
{
    // One listener serves both windows, and each callback compares the component it gets to tell
    // them apart. The followed window's present bounds become the baseline for the first move.
    followed->addComponentListener(this);
    popup->addComponentListener(this);
    last = followed->getBounds();
}

WindowFollower::~WindowFollower()
{
    if (followed)
        followed->removeComponentListener(this);
    if (popup)
        popup->removeComponentListener(this);
}

void WindowFollower::componentMovedOrResized(juce::Component &c, bool, bool)
{
    if (!followed || !popup)
        return;
    // The baseline is stored before the popup is moved, because setTopLeftPosition calls this
    // method again with the popup as the component. That nested call lands in the other branch,
    // where it merely stores the same bounds.
    if (&c == followed.getComponent()) {
        const juce::Rectangle<int> now = followed->getBounds();
        const juce::Point<int> d = popupholder_followdelta(last, now, edges);
        last = now;
        if (d != juce::Point<int>())
            popup->setTopLeftPosition(popup->getPosition() + d);
    } else {
        // A popup dragged by hand keeps its new distance.
        last = followed->getBounds();
    }
}

void WindowFollower::componentBroughtToFront(juce::Component &c)
{
    // The owner coming forward would cover the popup, so the popup is raised again; one that is
    // not a desktop window has nothing to raise.
    if (&c == followed.getComponent() && popup && popup->isOnDesktop())
        RaiseChildWindow(*popup);
}

void WindowFollower::componentVisibilityChanged(juce::Component &c)
{
    if (&c == followed.getComponent() && popup)
        popup->setVisible(followed->isVisible());
}

void WindowFollower::componentBeingDeleted(juce::Component &c)
{
    // Clearing the pointer makes the later callbacks and the destructor skip the window that is
    // going away.
    if (&c == followed.getComponent()) {
        followed->removeComponentListener(this);
        followed = nullptr;
    }
}

// ---- JPopupHolderComponent ----

JPopupHolderComponent::JPopupHolderComponent(object *view) : patcherview(view)
{
    // The view is asked by message for its components, and either answer may stay null. Listening
    // on the content component brings its clicks to this object's mouseDown and mouseDrag. The
    // patcher component is adopted last, which also gives the holder its first bounds.
    setWantsKeyboardFocus(false);
    PatcherComponent *pc = nullptr;
    object_method(view, _sym_patchercomponent, &pc);
    juce::Component *content = nullptr;
    object_method(view, S("patchercontentcomponent"), &content);
    contentComponent = content;
    if (contentComponent)
        contentComponent->addMouseListener(this, false);
    setPatcherComponent(pc);
}

JPopupHolderComponent::~JPopupHolderComponent()
{
    // Whatever could still call this component is undone first: the running animation is dropped
    // where it stands, the modal state ends and the mouse listeners come off. The follower goes
    // before the tie to the parent window is cut. The content component is not deleted here, as it
    // belongs to the view.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    if (isCurrentlyModal(false))
        exitModalState(0);
    if (contentComponent)
        contentComponent->removeMouseListener(this);
    if (clickScreen)
        clickScreen->removeMouseListener(this);
    clickScreen.reset();
    follower.reset();
    DisassociateFromParent(this);
}

juce::BorderSize<int> JPopupHolderComponent::getBorder() const
{
    return popupholder_border(borderThickness, drawArrow, arrowEdge, arrowSize);
}

void JPopupHolderComponent::setBoundsAroundContent(juce::Rectangle<int> r)
{
    // The rectangle is the content's, and the window is made larger by the border and any room for
    // the arrow. getrect gives the content rectangle back.
    setBounds(getBorder().addedTo(r));
}

void JPopupHolderComponent::resized()
{
    // The content and the click screen share one inner rectangle, so the screen covers the content
    // exactly. The window shape depends on the size and is renewed last.
    const juce::Rectangle<int> inner = getBorder().subtractedFrom(getLocalBounds());
    if (patcherComponent)
        patcherComponent->setBounds(inner);
    if (clickScreen)
        clickScreen->setBounds(inner);
    updateWindowShape();
}

// The arrow keeps its tip on the screen as the popup moves: its outline
// changes.
void JPopupHolderComponent::moved()
{
    if (drawArrow)
        updateWindowShape();
}

void JPopupHolderComponent::updateWindowShape()
{
    // Only a desktop window can be shaped, so calls made while attributes are being set do nothing
    // and vis calls again once the window exists. The arrow outline is stroked along its path,
    // with half the border outside it, so the thickness goes along; the plain border is painted
    // inside the bounds and needs none.
    if (!isOnDesktop())
        return;
    if (drawArrow) {
        popupwindow_shape(*this, makeOutlinePath(), borderThickness);
        return;
    }
    juce::Path bubble;
    bubble.addRoundedRectangle(getLocalBounds().toFloat(), borderCornerSize);
    popupwindow_shape(*this, bubble, 0.0f);
}

void JPopupHolderComponent::setPatcherComponent(juce::Component *c)
{
    // The previous content is only detached, never deleted. The new one goes in at index 0, the
    // back, so a click screen stays above it. The holder then takes its place from the content's
    // own bounds; null detaches and leaves the holder's bounds alone.
    if (patcherComponent)
        removeChildComponent(patcherComponent);
    patcherComponent = c;
    if (c) {
        addAndMakeVisible(c, 0);
        setBoundsAroundContent(c->getBounds());
    }
}

void JPopupHolderComponent::setBorderThickness(float t)
{
    if (t != borderThickness) {
        // Going from 1 to 4 gives -3, and reducing by -3 grows the window by 3 on each side,
        // making room for the border outside the content. A change of less than one pixel
        // truncates to 0.
        const int shrink = (int)(borderThickness - t);
        borderThickness = t;
        setBounds(getBounds().reduced(shrink));
    }
    // Needed even after setBounds, which does not call resized when the size stays the same, while
    // the inner rectangle may still have changed.
    resized();
    repaint();
}

void JPopupHolderComponent::setFollowEdges(int e)
{
    // Kept for followers made later and handed on to the one already running, if there is one.
    followEdges = e;
    if (follower)
        follower->setEdges(e);
}

bool JPopupHolderComponent::getToolbarItemScreenBounds(juce::Rectangle<int> &r, int &side) const
{
    if (!ownerView || !toolbarCmd)
        return false;
    // The item starts empty, so a view that does not answer, or has no such item, ends in false.
    // In that case r and side keep the caller's values, which callers rely on for their own
    // defaults.
    t_rect item = {0, 0, 0, 0};
    long bar = 0;
    object_method(ownerView, S("gettoolbaritemscreenboundsandbar"), toolbarCmd, &item, &bar);
    if (item.width <= 0 || item.height <= 0)
        return false;
    r = {(int)item.x, (int)item.y, (int)item.width, (int)item.height};
    side = (int)bar;
    return true;
}

void JPopupHolderComponent::positionAtToolbarItem()
{
    if (!toolbarCmd)
        return;
    PopupPlacementRequest r;
    // The owner rectangle stays all zero when there is no owner view to ask.
    double owner[4] = {0, 0, 0, 0};
    if (ownerView)
        object_attr_getdouble_array(ownerView, _sym_rect, 4, owner);
    r.owner = {owner[0], owner[1], owner[2], owner[3]};
    // A command with no toolbar item (a menu chose it) places the popup as
    // if the item were the view's left edge; without a view, at an empty
    // item at the origin, and showing pulls it back onto the screen.
    if (!getToolbarItemScreenBounds(r.item, r.side)) {
        r.item = {}, r.side = 0;
        juce::Component *view = nullptr;
        if (ownerView)
            object_method(ownerView, _sym_getcomponent, &view);
        if (view) {
            const auto edge = view->getScreenBounds();
            // For a view at (100, 50) that is 600 high, this gives a strip one pixel wide at (100,
            // 50, 1, 600).
            r.item = {edge.getX(), edge.getY(), 1, edge.getHeight()};
            r.side = 2;
        }
    }
    r.bounds = getBounds();
    r.drawArrow = drawArrow;
    r.insideToolbar = positionInsideToolbar;
    r.toolbarOffset = toolbarOffset;
    r.arrowSize = arrowSize;
    const PopupPlacement p = popupholder_place(r);
    // The tip and edge must be stored before setBounds: that call runs resized, which works out
    // the border from arrowEdge and the window shape from arrowTip. The tip is in screen
    // coordinates.
    arrowTip = p.tip;
    arrowEdge = p.arrowEdge;
    setBounds(p.bounds);
}

void JPopupHolderComponent::constrainToScreen()
{
    // The item stays empty when the command has no toolbar item, and the popup is then constrained
    // with no item to regard. The monitor is chosen by the popup's centre, so the popup must have
    // been positioned before this runs.
    juce::Rectangle<int> item;
    int side = 0;
    getToolbarItemScreenBounds(item, side);
    const auto *display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getBounds().getCentre());
    if (!display)
        return;
    setBounds(popupholder_constrain(getBounds(), display->userArea, item));
}

juce::Rectangle<int> JPopupHolderComponent::getGrowStartBounds() const
{
    return popupholder_growstart(getBounds(), animationGrowPos);
}

void JPopupHolderComponent::animateIn()
{
    // The resting bounds are read before the popup is moved to its small starting rectangle, or
    // they would be lost. The component itself is animated, starting at speed 3 and slowing to 0,
    // for animationTime milliseconds.
    const juce::Rectangle<int> final = getBounds();
    setBounds(getGrowStartBounds());
    setVisible(true);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, final, 1.0f, animationTime,
                                                                false, 3.0, 0.0);
}

void JPopupHolderComponent::animateOut()
{
    // The fifth argument makes JUCE animate a snapshot in place of the component. invis can
    // therefore hide the real window at once and take it off the desktop while the picture still
    // shrinks.
    juce::Desktop::getInstance().getAnimator().animateComponent(this, getGrowStartBounds(), 1.0f,
                                                                animationTime, true, 3.0, 0.0);
}

void JPopupHolderComponent::followComponent(juce::Component *c)
{
    // Following the same top-level window again keeps the present follower and its baseline.
    // Otherwise the old one unregisters before a new one is made; null just ends the following.
    if (follower && c && follower->getFollowed() == c->getTopLevelComponent())
        return;
    follower.reset();
    if (c)
        follower = std::make_unique<WindowFollower>(*this, *c, followEdges);
}

// The caller must have checked that the popup_placement hook is set, as it is called here without
// a test. The first showing starts from the toolbar button; later ones start from wherever the
// popup was left.
void JPopupHolderComponent::placeRunOnly()
{
    t_rect anchor{};
    if (ownerView && toolbarCmd)
        object_method(ownerView, S("gettoolbaritemscreenbounds"), toolbarCmd, &anchor);
    const juce::Rectangle<int> b = getBounds();
    t_rect p{(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    const auto *display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(b.getCentre());
    // A button at x 300, y 80, 40 wide and 24 high puts a popup 200 wide at x 300 + 20 - 100 =
    // 220, y 104. The monitor is looked up again for the centre of that new place.
    if (!runOnlyPlaced && anchor.width > 0 && anchor.height > 0) {
        // Centred under the button first, so that the monitor is the one
        // the popup will be on.
        p.x = anchor.x + anchor.width / 2 - p.width / 2;
        p.y = anchor.y + anchor.height;
        display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
            juce::Point<int>((int)(p.x + p.width / 2), (int)(p.y + p.height / 2)));
    }
    if (display) {
        const juce::Rectangle<int> a = display->userArea;
        const t_rect m{(double)a.getX(), (double)a.getY(), (double)a.getWidth(),
                       (double)a.getHeight()};
        // The hook gets the rectangle by pointer and may change it in place; the result is rounded
        // to whole pixels below. The second argument is 1 only until the first placing is done.
        g_patcherview_runonly_look_hooks.popup_placement(&anchor, runOnlyPlaced ? 0 : 1, &m, &p);
    }
    setBounds(juce::Rectangle<double>(p.x, p.y, p.width, p.height).toNearestInt());
    runOnlyPlaced = true;
}

// The order matters. The follower is made first because the focus and parent calls below need its
// window. The bounds are settled before the popup becomes visible, as animateIn takes them for its
// goal. Shaping and tying to the parent need the desktop window, so they follow addToDesktop, and
// the modal state comes last.
void JPopupHolderComponent::vis(bool modalShow)
{
    if (ownerView && followOwnerView) {
        juce::Component *c = nullptr;
        object_method(ownerView, _sym_getcomponent, &c);
        if (c)
            followComponent(c->getTopLevelComponent());
    }
    // The run-only program places its popups by its own rule and shows them
    // without animating.
    const bool runonly = kiv_isrunonly() && g_patcherview_runonly_look_hooks.popup_placement;
    if (runonly)
        placeRunOnly();
    else
        constrainToScreen();
    if (animationTime > 0 && !runonly)
        animateIn();
    else
        setVisible(true);
    addToDesktop(ignoreKeyPresses ? juce::ComponentPeer::windowIgnoresKeyPresses : 0, nullptr);
    if (ignoreKeyPresses)
        popupwindow_refusefocus(*this, follower ? follower->getFollowed() : nullptr);
    updateWindowShape();
    if (follower && follower->getFollowed())
        AssociateWithParent(this, follower->getFollowed());
    modal = modalShow;
    // The argument keeps the popup from taking the keyboard focus as it becomes modal.
    if (modal)
        enterModalState(false);
}

void JPopupHolderComponent::invis()
{
    // The view's "visible" sends its window "invis" again.
    if (hiding)
        return;
    const juce::ScopedValueSetter<bool> once(hiding, true);
    // The view is told first, and the invis it sends back ends at the guard above.
    patcherview_set_visible(patcherview, 0);
    // Without a follower, the owner window's show and hide events can no longer bring this popup
    // back while it is closing.
    followComponent(nullptr);
    DisassociateFromParent(this);
    if (animationTime > 0 && isVisible())
        animateOut();
    setVisible(false);
    DisassociateFromParent(this);
    removeFromDesktop();
}

void JPopupHolderComponent::inputAttemptWhenModal()
{
    // JUCE calls this for a click outside a modal component. The modal state is left before the
    // window is hidden, so the other windows accept input again; the event context covers the
    // whole closing, and the closing flag is up only while it runs. A popup shown without
    // autodismiss ignores the call.
    if (!modal)
        return;
    PatcherviewEventContext context(patcherviewEventMouse, holderObject);
    closing = true;
    exitModalState(0);
    invis();
    closing = false;
}

bool JPopupHolderComponent::keyPressed(const juce::KeyPress &k)
{
    // Escape dismisses a popup that a click outside would dismiss.
    if (modal && isCurrentlyModal(false) && k.isKeyCode(juce::KeyPress::escapeKey)) {
        inputAttemptWhenModal();
        return true;
    }
    // A modal popup stands between the keys and the window it drops from.
    // A box opened there for typing (a message box a pick from the popup has
    // just made, say) takes the keys the popup has no use for, as it would
    // with the popup closed.
    if (!modal || !ownerView)
        return false;
    // Each link may be missing: no patcher component, no box being edited, or no editor in its
    // field. The key is then reported as unused, and JUCE may offer it elsewhere.
    PatcherComponent *pc = nullptr;
    object_method(ownerView, _sym_patchercomponent, &pc);
    BoxComponent *box = pc ? pc->getCurrentEditBox() : nullptr;
    BoxTextField *field = box ? box->getTextfieldComponent() : nullptr;
    juce::TextEditor *editor = field ? field->getTextEditor() : nullptr;
    return editor && editor->keyPressed(k);
}

juce::Rectangle<int> JPopupHolderComponent::getrect() const
{
    // The content's local bounds are shifted by the holder's position, which is a screen position
    // once the holder is on the desktop. Without content, the space inside the border is answered.
    const juce::Rectangle<int> inner = patcherComponent
                                           ? patcherComponent->getBounds()
                                           : getBorder().subtractedFrom(getLocalBounds());
    return inner + getPosition();
}

void JPopupHolderComponent::setrect(juce::Rectangle<int> r) { setBoundsAroundContent(r); }

void JPopupHolderComponent::setupClickScreenComponent()
{
    if (!clickScreen) {
        // Made on first need and added in front of the content. Its mouse events are sent to this
        // component, so a click that it blocks can still start a drag of the popup.
        clickScreen = std::make_unique<juce::Component>();
        addAndMakeVisible(*clickScreen);
        clickScreen->addMouseListener(this, false);
    }
    // Applied to an existing screen each time, so turning the flag off lets
    // clicks through again.
    clickScreen->setInterceptsMouseClicks(clickScreenShouldBlockMouse, false);
    // Gives a newly made screen its bounds; until then it has no size and catches nothing.
    resized();
}

juce::Colour JPopupHolderComponent::getBackgroundColor() const
{
    // The content is held as a plain component, so the cast finds out whether it is a patcher view
    // that knows its current colour. Otherwise the patcher's own colour is asked for, with
    // half-transparent black when there is no patcher.
    if (auto *pc = dynamic_cast<PatcherComponent *>(patcherComponent))
        return pc->getCurrentBackgroundColour();
    object *patcher = patcherview_get_patcher(patcherview);
    t_jrgba c = {0, 0, 0, 0.5};
    if (patcher)
        jpatcher_get_bgcolor(patcher, &c);
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

juce::Path JPopupHolderComponent::makeOutlinePath() const
{
    const juce::Rectangle<int> content = patcherComponent
                                             ? patcherComponent->getBounds()
                                             : getBorder().subtractedFrom(getLocalBounds());
    // The tip is stored in screen coordinates and turned into local ones here: a tip at (500, 80)
    // with the popup at (420, 80) becomes (80, 0). This is why a move changes the outline and
    // moved has to reshape the window.
    return popupholder_outline(content, arrowTip - getScreenPosition(), arrowEdge, arrowSize,
                               borderCornerSize);
}

void JPopupHolderComponent::paint(juce::Graphics &g)
{
    const juce::Colour bg = getBackgroundColor();
    const float t = borderThickness;
    if (drawArrow) {
        // Body and arrow are a single path, so no border line runs between them. The fill goes
        // first, or it would cover the inner half of the stroke.
        const juce::Path p = makeOutlinePath();
        if (!bg.isTransparent()) {
            g.setColour(bg);
            g.fillPath(p);
        }
        if (t > 0 && !borderColor.isTransparent()) {
            g.setColour(borderColor);
            g.strokePath(p, juce::PathStrokeType(t, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
        }
        return;
    }
    if (!bg.isTransparent()) {
        g.setColour(bg);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), borderCornerSize);
    }
    if (t > 0 && !borderColor.isTransparent()) {
        g.setColour(borderColor);
        // A stroke is centred on its line, so the rectangle is moved in by half the thickness:
        // with t at 2 it starts at 1 and the stroke covers pixels 0 to 2, inside the window.
        g.drawRoundedRectangle(t / 2, t / 2, getWidth() - t, getHeight() - t, borderCornerSize, t);
    }
}

void JPopupHolderComponent::mouseDown(const juce::MouseEvent &)
{
    PatcherviewEventContext context(patcherviewEventMouse, holderObject);
    // Raising the followed window makes its follower raise this popup again, so both come forward
    // with the popup on top.
    if (follower && follower->getFollowed())
        follower->getFollowed()->toFront(true);
    dragStart = getPosition();
}

void JPopupHolderComponent::mouseDrag(const juce::MouseEvent &e)
{
    PatcherviewEventContext context(patcherviewEventMouse, holderObject);
    // Screen positions are used because the popup moves under the mouse, which would upset local
    // ones. From a start at (100, 100), a press at (300, 200) dragged to (320, 190) gives (120,
    // 90).
    if (canDragBackground)
        setTopLeftPosition(dragStart + (e.getScreenPosition() - e.getMouseDownScreenPosition()));
}

// ---- The "jpopupholder" object ----

namespace {

// The object header comes first, so a pointer to this struct also serves as an object pointer. The
// component is owned here, made in holder_new and deleted in holder_free, while the view is only
// referred to.
struct t_jpopupholder {
    object ob;
    object *view;
    JPopupHolderComponent *component;
    char autodismiss;
};

// Null until jpopupholder_initclass has run; holder_new allocates from it and
// jpopupholder_getcomponent checks against it.
kivclass *g_class = nullptr;

enum class Kind { object, symbol, flag, number, colour, integer };

// The attributes, each one field of the component (but "autodismiss").
struct HolderAttr {
    const char *name, *type;
    Kind kind;
};

const HolderAttr kAttrs[] = {
    {"ownerview", "object", Kind::object},
    {"toolbarcmd", "symbol", Kind::symbol},
    {"autodismiss", "char", Kind::flag},
    {"followownerview", "char", Kind::flag},
    {"ignorekeypresses", "char", Kind::flag},
    {"positioninsidetoolbar", "char", Kind::flag},
    {"drawarrow", "char", Kind::flag},
    {"candragbackground", "char", Kind::flag},
    {"clickscreenshouldblockmouse", "char", Kind::flag},
    {"borderthickness", "float32", Kind::number},
    {"bordercornersize", "float32", Kind::number},
    {"bordercolor", "float32", Kind::colour},
    {"toolbaroffset", "float32", Kind::number},
    {"animationtime", "float32", Kind::number},
    {"animationgrowpos", "char", Kind::integer},
    {"followedges", "char", Kind::integer},
};

// Lets the getter and the setter share one mapping from attribute name to component flag. Null
// means the name is no such flag and the caller goes on with its other cases; autodismiss is among
// these, as it lives in the object.
bool *flag_of(t_jpopupholder *x, const std::string &n)
{
    JPopupHolderComponent &c = *x->component;
    if (n == "followownerview")
        return &c.followOwnerView;
    if (n == "ignorekeypresses")
        return &c.ignoreKeyPresses;
    if (n == "positioninsidetoolbar")
        return &c.positionInsideToolbar;
    if (n == "drawarrow")
        return &c.drawArrow;
    if (n == "candragbackground")
        return &c.canDragBackground;
    if (n == "clickscreenshouldblockmouse")
        return &c.clickScreenShouldBlockMouse;
    return nullptr;
}

std::string name_of(void *attr) { return ((symbol *)object_method(attr, _sym_getname))->name; }

// One getter serves the whole attribute table and picks the field by name. The last return has no
// test, as followedges is the one name left; an attribute added to the table needs its own branch
// above it, or it answers with the follow edges.
long get_attr(t_jpopupholder *x, void *attr, long *argc, atom **argv)
{
    const std::string n = name_of(attr);
    JPopupHolderComponent &c = *x->component;
    if (n == "ownerview")
        return attr_answerobj(c.ownerView, argc, argv);
    if (n == "toolbarcmd")
        return attr_answersym(c.toolbarCmd ? c.toolbarCmd : _sym_nothing, argc, argv);
    if (n == "autodismiss")
        return attr_answerlong(x->autodismiss != 0, argc, argv);
    if (bool *f = flag_of(x, n))
        return attr_answerlong(*f ? 1 : 0, argc, argv);
    if (n == "bordercolor") {
        char alloc = 0;
        // Room for four atoms is obtained before anything is written; a non-zero answer ends the
        // getter with -1.
        if (atom_alloc_array(4, argc, argv, &alloc))
            return -1;
        atom_setfloat(*argv, c.borderColor.getFloatRed());
        atom_setfloat(*argv + 1, c.borderColor.getFloatGreen());
        atom_setfloat(*argv + 2, c.borderColor.getFloatBlue());
        atom_setfloat(*argv + 3, c.borderColor.getFloatAlpha());
        *argc = 4;
        return 0;
    }
    if (n == "borderthickness")
        return attr_answerfloat(c.borderThickness, argc, argv);
    if (n == "bordercornersize")
        return attr_answerfloat(c.borderCornerSize, argc, argv);
    if (n == "toolbaroffset")
        return attr_answerfloat(c.toolbarOffset, argc, argv);
    if (n == "animationtime")
        return attr_answerfloat(c.animationTime, argc, argv);
    if (n == "animationgrowpos")
        return attr_answerlong(c.animationGrowPos, argc, argv);
    return attr_answerlong(c.followEdges, argc, argv);
}

// The counterpart of get_attr, with the same untested last branch for followedges. An empty
// argument list is refused with -1, leaving the field as it was.
long set_attr(t_jpopupholder *x, void *attr, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    const std::string n = name_of(attr);
    JPopupHolderComponent &c = *x->component;
    // Only the numeric attributes read a number; a symbol is no number.
    const double v = atom_gettype(argv) == ATOM_SYM ? 0 : atom_getfloat(argv);
    if (n == "ownerview") {
        c.ownerView = atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    } else if (n == "toolbarcmd") {
        symbol *s = atom_getsym(argv);
        // An empty name is stored as null, since the rest of the code tests the pointer to see
        // whether there is a command. The getter turns null back into a symbol.
        c.toolbarCmd = s && *s->name ? s : nullptr;
    } else if (n == "autodismiss") {
        x->autodismiss = atom_getlong(argv) != 0;
    } else if (bool *f = flag_of(x, n)) {
        *f = atom_getlong(argv) != 0;
        // These two flags take effect at once, while the others are just stored for later reading.
        // Turning the click screen off before one exists makes none; an existing one is updated
        // either way.
        if (n == "drawarrow") {
            c.repaint();
            c.updateWindowShape();
        } else if (n == "clickscreenshouldblockmouse" && (*f || c.getClickScreen()))
            c.setupClickScreenComponent();
    } else if (n == "bordercolor") {
        // Components left out keep these defaults, so the two values 1 and 0.5 give red 1, green
        // 0.5, blue 0 and full alpha.
        float rgba[4] = {0, 0, 0, 1};
        for (long i = 0; i < 4 && i < argc; i++)
            rgba[i] = (float)atom_getfloat(argv + i);
        c.borderColor = juce::Colour::fromFloatRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
        c.repaint();
    } else if (n == "borderthickness") {
        // Goes through the setter because the window's bounds must change with the border.
        c.setBorderThickness((float)v);
    } else if (n == "bordercornersize") {
        c.borderCornerSize = (float)v;
        c.repaint();
        c.updateWindowShape();
    } else if (n == "toolbaroffset") {
        c.toolbarOffset = (float)v;
        c.repaint();
    } else if (n == "animationtime") {
        // Fractions are cut off: 250.7 becomes 250 milliseconds, and anything below 1 becomes 0,
        // which shows and hides without animation.
        c.animationTime = (int)v;
    } else if (n == "animationgrowpos") {
        c.animationGrowPos = (int)atom_getlong(argv);
    } else {
        c.setFollowEdges((int)atom_getlong(argv));
    }
    return 0;
}

void *holder_new(symbol *, long argc, atom *argv)
{
    // The first argument must be a view object; without one no holder is made. The second may be a
    // dictionary of attributes.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    auto *x = (t_jpopupholder *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->view = (object *)atom_getobj(argv);
    // The view's rectangle before its component moves into the holder.
    t_rect r = {0, 0, 0, 0};
    const bool placed = patcherview_get_rect(x->view, &r) == 0;
    x->component = new JPopupHolderComponent(x->view);
    x->component->holderObject = &x->ob;
    if (placed)
        x->component->setrect({(int)r.x, (int)r.y, (int)r.width, (int)r.height});
    // Each entry ends up in set_attr, which writes into the component, so the component has to
    // exist by now.
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_OBJ && atom_getobj(argv + 1))
        attr_dictionary_process(x, (t_dictionary *)atom_getobj(argv + 1));
    // Runs after the attributes because it reads the owner view, the command and the arrow
    // settings they set. Without a toolbar command it does nothing, and the place taken from the
    // view's rectangle stands.
    x->component->positionAtToolbarItem();
    return x;
}

void holder_free(t_jpopupholder *x)
{
    // The view's component is taken out before the holder's component is deleted, as the view
    // still owns it.
    x->component->setPatcherComponent(nullptr);
    delete x->component;
    x->component = nullptr;
}

// autodismiss decides whether the popup is modal, and so whether a click outside or Escape closes
// it.
void holder_vis(t_jpopupholder *x) { x->component->vis(x->autodismiss != 0); }

void holder_invis(t_jpopupholder *x)
{
    // The bounds are stored in the patcher before the popup is taken down. They are the outer
    // ones, border included, unlike the content rectangle that getrect answers.
    object *patcher = patcherview_get_patcher(x->view);
    const juce::Rectangle<int> b = x->component->getBounds();
    const double rect[4] = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(),
                            (double)b.getHeight()};
    if (patcher)
        object_attr_setdouble_array(patcher, _sym_defrect, 4, rect);
    x->component->invis();
}

void holder_getrect(t_jpopupholder *x, t_rect *r)
{
    if (!r)
        return;
    const juce::Rectangle<int> b = x->component->getrect();
    *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
}

void holder_setrect(t_jpopupholder *x, t_rect *r)
{
    if (r)
        x->component->setrect({(int)r->x, (int)r->y, (int)r->width, (int)r->height});
}

void holder_getdefaultfocuscomponent(t_jpopupholder *, juce::Component **out)
{
    if (out)
        *out = nullptr;
}

void holder_getcomponentpeer(t_jpopupholder *x, juce::ComponentPeer **out)
{
    // Null while the popup is not on the desktop.
    if (out)
        *out = x->component->getPeer();
}

// The component's own paint fills the background behind the content.
long holder_paintsbackground(t_jpopupholder *) { return 1; }

void holder_helpok(t_jpopupholder *, long *out)
{
    if (out)
        *out = 0;
}

void holder_notify(t_jpopupholder *) {}

const class_methodentry kMethods[] = {
    {"vis", as_method(holder_vis), ATOM_CANT},
    {"invis", as_method(holder_invis), ATOM_CANT},
    {"getrect", as_method(holder_getrect), ATOM_CANT},
    {"setrect", as_method(holder_setrect), ATOM_CANT},
    {"getdefaultfocuscomponent", as_method(holder_getdefaultfocuscomponent), ATOM_CANT},
    {"getcomponentpeer", as_method(holder_getcomponentpeer), ATOM_CANT},
    {"paintsbackground", as_method(holder_paintsbackground), ATOM_CANT},
    {"helpok", as_method(holder_helpok), ATOM_CANT},
    {"notify", as_method(holder_notify), ATOM_CANT},
};

}  // namespace

// A second call returns at once, so the class is registered a single time. All attributes share
// one getter and one setter, which tell them apart by name, and an attribute that could not be
// made is left out.
void jpopupholder_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("jpopupholder", as_method(holder_new), as_method(holder_free),
                            sizeof(t_jpopupholder), nullptr, ATOM_GIMME, 0);
    for (const HolderAttr &a : kAttrs)
        if (t_attr *attr =
                attribute_new(a.name, S(a.type), 0, as_method(get_attr), as_method(set_attr)))
            class_addattr(c, (object *)attr);
    class_addmethods(c, kMethods);
    class_register(_sym_nobox, c);
    g_class = c;
}

JPopupHolderComponent *jpopupholder_getcomponent(object *holder)
{
    // The class is compared before the cast, so null, an object of another class, or a call before
    // the class exists gives null.
    return holder && g_class && object_class(holder) == g_class
               ? ((t_jpopupholder *)holder)->component
               : nullptr;
}

// Takes over the dictionary: it is freed here whether or not the view could be made, so the caller
// must not use it afterwards. Without a dictionary nothing is made and null is returned.
object *jpopupholder_newview(object *patcher, t_dictionary *attrs, object *ownerview, object *owner)
{
    if (!attrs)
        return nullptr;
    // Flag 1: the dictionary only lends the owner view; freeing it must not
    // free the view.
    dictionary_appendobject_flags(attrs, gensym("ownerview"), ownerview, 1);
    // The patcher, the name of the window-holder class and the dictionary of attributes for that
    // holder.
    atom a[3];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym("jpopupholder"));
    atom_setobj(a + 2, (object *)attrs);
    auto *view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 3, a);
    object_free(attrs);
    if (!view)
        return nullptr;
    // The owner is set before visible, so the view already has it when it is shown.
    object_attr_setobj(view, _sym_owner, owner);
    object_attr_setlong(view, _sym_visible, 1);
    return view;
}
