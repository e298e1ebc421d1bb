// Palette windows ("jpatcherholder"): a floating, rounded, optionally
// resizable window that shows a patcher view working for another view, its
// target. Over the patcher lies a click screen that takes every mouse and
// key event and asks a handler object what each gesture means: pass it to
// the box under the mouse, show a caption, put a numbered pill on the box,
// or close the palette. The window is modal: a click elsewhere or a loss of
// focus closes it. Main thread only.

#include "jpatcherlib/look/KivLookAndFeel.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/ZoomableComponent.h"
#include "jpatcherlib/view/popups/HolderWindow.h"
#include "jpatcherlib/view/popups/WindowShape.h"
#include "jpatcherlib/view/patcherview.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// False when there is no primary display, as on a machine without a screen; vis() then marks the
// window visible but makes no desktop window and enters no modal state.
bool can_show_windows() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(); }

// The handler's answer to one gesture: a typed call with a result atom that
// starts empty; without a handler the answer is the integer 0.
atom call_handler(object *handler, object *target, object *view, object *box, const char *message,
                  const atom *extra = nullptr)
{
    // The atom is emptied first, so a handler that sets no result gives an atom that as_long reads
    // as 0 and as_symbol as _sym_nothing.
    atom result{};
    if (!handler) {
        atom_setlong(&result, 0);
        return result;
    }
    // The handler gets target, view and box in this order, and the box may be null. Room for a
    // fourth atom is there for one extra value: key() passes the key code this way, so "keyaction"
    // arrives with four arguments and the other messages with three.
    atom args[4];
    atom_setobj(args, target);
    atom_setobj(args + 1, view);
    atom_setobj(args + 2, box);
    long n = 3;
    if (extra)
        args[n++] = *extra;
    object_method_typed(handler, gensym(message), n, args, &result);
    return result;
}

// An answer that is no integer, be it a float, a symbol or an empty atom, counts as 0. The callers
// take 0 as "nothing to do": clickOn neither passes the click on nor closes, and assignTrackingBox
// makes no pill.
long as_long(const atom &a) { return atom_gettype(&a) == ATOM_LONG ? (long)atom_getlong(&a) : 0; }
symbol *as_symbol(const atom &a)
{
    // The fallback is a real symbol, not null. Code that tests the caption for null, such as
    // moveOver and paint, therefore treats a non-symbol answer as a caption and still follows the
    // box.
    return atom_gettype(&a) == ATOM_SYM ? atom_getsym(&a) : _sym_nothing;
}

}  // namespace

// A translucent window with corners of radius 15. The corner resizer is laid out here but created
// by the subclass, which also overrides the background colour.
class RoundedResizableWindow : public juce::ResizableWindow
{
public:
    RoundedResizableWindow(const juce::String &name, bool addToDesktop)
        : juce::ResizableWindow(name, juce::Colours::white.withAlpha(0.4f), addToDesktop)
    {}
    // paint() asks this virtual method for its colour. It is not ResizableWindow's own
    // getBackgroundColour, which is spelled differently and stays as the constructor set it.
    virtual juce::Colour getBackgroundColor() { return juce::Colours::white.withAlpha(0.4f); }
    void paint(juce::Graphics &g) override
    {
        g.setColour(getBackgroundColor());
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 15.0f);
        if (!isFullScreen())
            getLookAndFeel().drawResizableWindowBorder(g, getWidth(), getHeight(),
                                                       getBorderThickness(), *this);
    }
    void resized() override
    {
        // The base class places the content component, so it must run too; the corner and the
        // shape are then set from the new size.
        juce::ResizableWindow::resized();
        // The corner is 18 pixels square and ends 6 pixels from the right and bottom edges, inside
        // the rounding: in a window of 200 by 100 it covers (176, 76) to (194, 94). It is null for
        // a window that cannot be resized.
        if (juce::Component *corner = resizer.get())
            corner->setBounds(getWidth() - 24, getHeight() - 24, 18, 18);
        updateWindowShape();
    }
    // Where the desktop shows no transparency the window's rounded corners
    // are cut out of it.
    void updateWindowShape()
    {
        // Before the window is on the desktop there is nothing to cut, so a resize at that stage
        // stops here. That is why vis() calls this method again right after addToDesktop.
        if (!isOnDesktop())
            return;
        juce::Path outline;
        outline.addRoundedRectangle(getLocalBounds().toFloat(), 15.0f);
        popupwindow_shape(*this, outline, 0.0f);
    }

protected:
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
};

class JPatcherHolderComponent;
class PatcherClickScreen;

// The numbered pill on the box under the mouse.
class PrototypeButtonComponent : public ZoomableComponent, public juce::ComponentListener
{
public:
    // The pill is a child of the click screen, not of its box, so it listens to the box in order
    // to move with it. The text is measured here once; a new number means a new pill.
    PrototypeButtonComponent(BoxComponent &b, long v, PatcherClickScreen &s)
        : ZoomableComponent(b.getZoomController()), box(&b), screen(s), value(v)
    {
        calculateSize();
        shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {}));
        setComponentEffect(&shadow);
        b.addComponentListener(this);
        setInterceptsMouseClicks(true, true);
    }
    ~PrototypeButtonComponent() override
    {
        // The box component may have been deleted before the pill. The safe pointer is null then,
        // and there is no listener left to remove.
        if (BoxComponent *b = box.getComponent())
            b->removeComponentListener(this);
    }
    void calculateSize()
    {
        // paint() must use this same font, because the pill's size comes from the text measured
        // here.
        const juce::Font font("Arial", 14.0f, juce::Font::bold);
        text = juce::String(value);
        textWidth = font.getStringWidth(text);
        textHeight = (int)std::ceil(font.getHeight());
    }
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override
    {
        x = y = w = h = 0;
        if (BoxComponent *b = box.getComponent())
            b->getBoundsCanvasRelative(x, y, w, h);
        // The pill is centred on the middle of the box's top edge, half above it and half below.
        // For a box at (100, 50) of width 60 and a text of 10 by 17, the pill is 24 by 23 and
        // starts at x = 100 + 30 - 12 = 118, y = 50 - 11.5 = 38.5.
        const double bw = textWidth + 14, bh = textHeight + 6;
        x += w / 2 - bw / 2;
        y -= bh / 2;
        w = bw;
        h = bh;
    }
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &) override
    {
        // Moving the origin one pixel down and right makes the pill look pressed in; its bounds
        // stay the same.
        if (pressed)
            g.setOrigin(1, 1);
        // The margins of 14 and 6 repeat those in getBoundsCanvasRelative; change both together or
        // the ellipse no longer fills the component.
        const juce::Rectangle<float> pill(0, 0, (float)textWidth + 14, (float)textHeight + 6);
        g.setColour(hover ? colour.darker(0.4f) : colour);
        g.fillEllipse(pill);
        g.setColour(juce::Colours::white);
        g.setFont(juce::Font("Arial", 14.0f, juce::Font::bold));
        g.drawText(text, pill, juce::Justification::centred, false);
    }
    void mouseEnter(const juce::MouseEvent &) override
    {
        hover = true;
        repaint();
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        hover = false;
        repaint();
    }
    void mouseDown(const juce::MouseEvent &) override
    {
        pressed = true;
        repaint();
    }
    void mouseUp(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &, bool, bool) override
    {
        updateComponentBounds();
    }
    const juce::String &getText() const { return text; }

private:
    juce::Component::SafePointer<BoxComponent> box;
    // The screen owns the pill through a unique_ptr, so this reference outlives it.
    PatcherClickScreen &screen;
    long value;
    juce::String text;
    int textWidth = 0, textHeight = 0;
    juce::Colour colour{102, 124, 46};
    bool hover = false, pressed = false;
    juce::DropShadowEffect shadow;
};

// The screen is a child of the patcher component and covers it fully. It keeps three separate
// ideas of "the current box": trackingBox is outlined and may carry a caption and pill, tracked is
// a component that gets the mouse moves itself, and downBox gets the drags and the release after a
// click that was passed on. They change independently, so a new gesture has to decide about each
// of them.
class PatcherClickScreen : public juce::Component, public juce::ComponentListener
{
public:
    PatcherClickScreen(JPatcherHolderComponent &w, PatcherComponent &pc, object *t, object *h,
                       object *v)
        : target(t), window(w), handler(h), view(v), patcherComponent(&pc)
    {
        setInterceptsMouseClicks(true, true);
        // The listener keeps the screen as large as the patcher component. A strip left uncovered
        // would let gestures reach the boxes without the handler being asked.
        pc.addComponentListener(this);
        pc.addAndMakeVisible(this);
        setBounds(0, 0, pc.getWidth(), pc.getHeight());
    }
    ~PatcherClickScreen() override
    {
        // The patcher component belongs to the view and may be gone already; the safe pointer then
        // skips the removal.
        if (PatcherComponent *pc = patcherComponent.getComponent())
            pc->removeComponentListener(this);
    }

    atom ask(object *box, const char *message, const atom *extra = nullptr)
    {
        return call_handler(handler, target, view, box, message, extra);
    }

    void vis()
    {
        // A palette shown again starts without an outline, caption, tracked component or pill from
        // its last use.
        trackingBox = nullptr;
        caption = nullptr;
        tracked = nullptr;
        prototype.reset();
    }
    void closePalette();

    // The gestures with the box component under the mouse (or none).
    void moveOver(BoxComponent *bc)
    {
        // For 100 ms after a key press mouse moves are ignored, so that a box just chosen with a
        // key is not replaced by the one that happens to lie under the mouse. The difference is
        // unsigned and stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
        if (juce::Time::getMillisecondCounter() - lastKey < 100)
            return;
        caption = nullptr;
        if (bc) {
            const atom answer = ask(bc->getObject(), "trackaction");
            caption = as_symbol(answer);
            // With this answer the box gets no outline or caption; mouseMove instead forwards the
            // moves to the component itself. Symbols are unique per name, so comparing pointers is
            // enough.
            if (caption == gensym("__track__")) {
                caption = nullptr;
                tracked = bc;
            }
        }
        // Tracking ends once the mouse is over another box or none; while it stays over the same
        // component, tracked is kept.
        if (BoxComponent *t = tracked.getComponent(); t && t != bc)
            tracked = nullptr;
        object *box = caption && bc ? bc->getObject() : nullptr;
        // Reassigning only on a change keeps the existing pill, with its hover and pressed state,
        // while the mouse moves within one box, and saves asking "specialcount" on each move.
        if (box != trackingBox) {
            assignTrackingBox(box);
            repaint();
        }
    }
    // -1 the click goes to the box, 1 the palette closed, else nothing.
    long clickOn(BoxComponent *bc, bool twice)
    {
        if (!bc)
            return 0;
        const long answer =
            as_long(ask(bc->getObject(), twice ? "doubleclickaction" : "clickaction"));
        // Only with -1 does the box become downBox, and only then do the following drag and
        // release reach it. The caller still has to deliver the press itself.
        if (answer == -1)
            downBox = bc;
        else if (answer == 1)
            closePalette();
        return answer;
    }
    // Returns whether the key was used; with false JUCE offers it to the parent components. An
    // object answer names the box to follow next, the integer 1 closes the palette, and other
    // answers leave the key unused.
    bool key(int code)
    {
        // The time is taken before the handler is asked, as moveOver measures its pause from here.
        lastKey = juce::Time::getMillisecondCounter();
        const bool tab = code == juce::KeyPress::tabKey;
        if (tab)
            prototype.reset();
        atom k;
        atom_setlong(&k, code);
        const atom answer = ask(trackingBox, "keyaction", &k);
        // The answer may hold a null object: the outline, caption and pill are then removed, and
        // the key still counts as used if a box was followed before.
        if (atom_gettype(&answer) == ATOM_OBJ) {
            object *box = (object *)atom_getobj(&answer);
            // The handler kept the same box, so nothing changes and the key is passed on.
            if (box == trackingBox)
                return false;
            assignTrackingBox(box);
            tracked = nullptr;
            caption = box ? as_symbol(ask(box, "caption")) : nullptr;
            repaint();
            return true;
        }
        if (atom_gettype(&answer) == ATOM_LONG) {
            if (atom_getlong(&answer) == 1) {
                closePalette();
                return true;
            }
            // Tab with any integer answer other than 1 stops following boxes. This includes the 0
            // that call_handler gives without a handler. The key still counts as unused, so Tab
            // can go on to move the focus.
            if (tab) {
                assignTrackingBox(nullptr);
                tracked = nullptr;
                caption = nullptr;
                repaint();
            }
        }
        return false;
    }
    // The pill's mouseUp calls this. The outline, caption and pill are dropped before the handler
    // is asked, and a repaint follows only if it answers with a non-zero integer.
    void prototypeButtonClickedFor(BoxComponent &bc)
    {
        trackingBox = nullptr;
        caption = nullptr;
        prototype.reset();
        if (as_long(ask(bc.getObject(), "specialclick")))
            repaint();
    }

    object *getTrackingBox() const { return trackingBox; }
    symbol *getCaption() const { return caption; }
    BoxComponent *getTracked() const { return tracked.getComponent(); }
    PrototypeButtonComponent *getPrototype() const { return prototype.get(); }

    // Finds the innermost box below the screen. The screen would be the hit itself, so it and its
    // children are made transparent to the mouse for the one lookup and restored right after; an
    // early return between the two calls would leave it transparent.
    BoxComponent *boxUnderMouse(const juce::MouseEvent &e)
    {
        // Every lookup also ends a window drag. mouseDown therefore sets draggingWindow only after
        // its own lookup.
        draggingWindow = false;
        juce::Component *top = getTopLevelComponent();
        const juce::Point<int> at = e.getEventRelativeTo(top).getPosition();
        setInterceptsMouseClicks(false, false);
        juce::Component *c = top->getComponentAt(at);
        setInterceptsMouseClicks(true, true);
        // The hit is often a part inside a box, so the search climbs the parents until it meets a
        // BoxComponent. Reaching the top means the mouse is over the background.
        for (; c; c = c->getParentComponent())
            if (auto *bc = dynamic_cast<BoxComponent *>(c))
                return bc;
        return nullptr;
    }

    void mouseMove(const juce::MouseEvent &e) override
    {
        const juce::Point<int> at = e.getPosition();
        // An event at an unchanged position is dropped, so the handler is asked once per real
        // move.
        if (at == lastMouse)
            return;
        lastMouse = at;
        BoxComponent *bc = boxUnderMouse(e);
        moveOver(bc);
        // The component's mouseMove gets the event in its own coordinates, and only while the
        // mouse is really over it.
        if (BoxComponent *t = tracked.getComponent(); t && t == bc)
            t->mouseMove(e.getEventRelativeTo(t));
        // The screen covers the boxes, so their cursors would never show; it has to take over the
        // cursor of the box below.
        setMouseCursor(bc ? bc->getMouseCursor() : juce::MouseCursor::NormalCursor);
    }
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override
    {
        // The box that received the press also receives the release, even if the mouse has left it
        // by now.
        if (BoxComponent *bc = downBox.getComponent())
            bc->mouseUp(e.getEventRelativeTo(bc));
        downBox = nullptr;
    }
    void mouseDoubleClick(const juce::MouseEvent &e) override
    {
        // As with a single click, the box sees the double click only if the handler answers -1.
        if (BoxComponent *bc = boxUnderMouse(e); bc && clickOn(bc, true) == -1)
            bc->mouseDoubleClick(e.getEventRelativeTo(bc));
    }
    bool keyPressed(const juce::KeyPress &k) override { return key(k.getKeyCode()); }
    void paint(juce::Graphics &g) override
    {
        if (!trackingBox)
            return;
        t_rect r{};
        jbox_get_patching_rect(trackingBox, &r);
        PatcherComponent *pc = patcherComponent.getComponent();
        if (!pc)
            return;
        int x1, y1, x2, y2;
        // The margin of 4 is added in canvas units, so it grows with the zoom. A box at (100, 50)
        // of 60 by 20 gives the corners (96, 46) and (164, 74), which then go from canvas to
        // screen and from screen to this component.
        pc->canvasToScreen(r.x - 4, r.y - 4, x1, y1);
        pc->canvasToScreen(r.x + r.width + 4, r.y + r.height + 4, x2, y2);
        const juce::Point<int> a = getLocalPoint(nullptr, juce::Point<int>(x1, y1)),
                               b = getLocalPoint(nullptr, juce::Point<int>(x2, y2));
        const juce::Rectangle<float> grown(juce::Rectangle<int>(a, b).toFloat());
        g.setColour(juce::Colours::white);
        g.drawRoundedRectangle(grown, 4.0f, 2.0f);
        if (!caption)
            return;
        const juce::Font font("Arial", 14.0f, juce::Font::bold);
        const juce::String text = juce::String::fromUTF8(caption->name);
        const float w = (float)font.getStringWidth(text), h = font.getHeight();
        // The caption is centred below the outline, with its dark background slightly wider than
        // the text. With the centre at 130 and a text width of 40, lx is 110, the background runs
        // from 107 to 157 and the text area from 112 to 156.
        const float lx = grown.getCentreX() - w / 2;
        g.setColour(juce::Colours::black.withAlpha(0.75f));
        g.fillRoundedRectangle(lx - 3, grown.getBottom() + 2, w + 10, h + 3, 4.0f);
        g.setColour(juce::Colours::white);
        g.setFont(font);
        g.drawText(text, juce::Rectangle<float>(lx + 2, grown.getBottom() + 4, w + 4, h),
                   juce::Justification::centredLeft, false);
    }
    void resized() override {}
    void componentMovedOrResized(juce::Component &c, bool, bool wasResized) override
    {
        setBounds(0, 0, c.getWidth(), c.getHeight());
        // The handler hears of a new size, not of a mere move. This call skips ask() because its
        // arguments are width and height instead of target, view and box; the result is not used.
        if (wasResized && handler) {
            atom size[2];
            atom_setfloat(size, c.getWidth());
            atom_setfloat(size + 1, c.getHeight());
            atom result{};
            object_method_typed(handler, _sym_resizeaction, 2, size, &result);
        }
    }

private:
    void assignTrackingBox(object *box)
    {
        // The old pill goes first, since it belongs to the previous box. Whatever happens below,
        // no pill is left pointing at a box that is no longer followed.
        prototype.reset();
        trackingBox = box;
        auto *pc = patcherComponent.getComponent();
        // The box may be null or have no component in this view. It is then still stored as
        // trackingBox, but the handler is not asked for a number.
        BoxComponent *bc = pc && box ? pc->boxComponentFromBox(box) : nullptr;
        if (!bc)
            return;
        // The handler decides on the pill: 0 or a non-integer means none, and any other number is
        // shown as it is.
        const long n = as_long(ask(box, "specialcount"));
        if (n == 0)
            return;
        prototype = std::make_unique<PrototypeButtonComponent>(*bc, n, *this);
        addAndMakeVisible(prototype.get());
        prototype->updateComponentBounds();
    }

    object *target;
    // The window deletes the screen in its destructor, so the reference stays valid as long as the
    // screen lives.
    JPatcherHolderComponent &window;
    object *handler;
    object *view;
    juce::ComponentDragger dragger;
    object *trackingBox = nullptr;
    symbol *caption = nullptr;
    juce::Component::SafePointer<BoxComponent> downBox;
    juce::Component::SafePointer<PatcherComponent> patcherComponent;
    juce::Component::SafePointer<BoxComponent> tracked;
    std::unique_ptr<PrototypeButtonComponent> prototype;
    uint32_t lastKey = 0;
    // No position inside the component is negative, so the first move always differs from this one
    // and is handled.
    juce::Point<int> lastMouse{-1, -1};
    bool draggingWindow = false;
};

void PrototypeButtonComponent::mouseUp(const juce::MouseEvent &e)
{
    pressed = false;
    repaint();
    // A press that turned into a drag is no click. The call comes last because it destroys this
    // pill: nothing of the pill may be used after it.
    if (!e.mouseWasDraggedSinceMouseDown())
        if (BoxComponent *b = box.getComponent())
            screen.prototypeButtonClickedFor(*b);
}

// The window puts the view's patcher component in as its content without owning it, and owns the
// click screen on top of it. It closes in three ways: the handler asks for it (closePalette), the
// focus leaves (focusOfChildComponentChanged) or the user clicks outside (inputAttemptWhenModal).
// Each hides the view and then sends the target showtarget.
class JPatcherHolderComponent : public RoundedResizableWindow
{
public:
    JPatcherHolderComponent(object *v, object *t, object *h)
        : RoundedResizableWindow("PatcherHolder", false), view(v), target(t), handler(h)
    {
        setLookAndFeel(&KivLookAndFeel::getInstance());
        PatcherComponent *pc = patcherview_getcomponent(view);
        // A view without a component gives an empty window with a null screen; the methods below
        // test for that.
        if (pc) {
            screen = new PatcherClickScreen(*this, *pc, target, handler, view);
            setContentNonOwned(pc, false);
        }
        setAlwaysOnTop(true);
        setWantsKeyboardFocus(true);
        long options = 0;
        // The handler fills in the option bits; without an answer the window has a fixed size. Bit
        // 1 adds the resize corner, and bit 4 adds a constrainer but counts only together with bit
        // 1: 5 gives both, 4 alone neither.
        object_method(handler, _sym_holderoptions, &options);
        if (options & 1) {
            if (options & 4)
                constrainer = std::make_unique<juce::ComponentBoundsConstrainer>();
            resizer = std::make_unique<juce::ResizableCornerComponent>(this, constrainer.get());
            // The call names Component because ResizableWindow has its own version, meant to warn
            // against adding children other than the content.
            Component::addAndMakeVisible(resizer.get());
        }
        // The -1 stays in place if the handler sets no limits. Otherwise the order is minimum
        // width, minimum height, maximum width, maximum height.
        double limits[4] = {-1, 0, 0, 0};
        object_method(handler, _sym_resizelimits, limits);
        if (limits[0] != -1) {
            const int minW = (int)std::lround(limits[0]), minH = (int)std::lround(limits[1]),
                      maxW = (int)std::lround(limits[2]), maxH = (int)std::lround(limits[3]);
            // The window's own constrainer serves the corner only, so setrect is not held to these
            // limits. Without it the limits go to ResizableWindow.
            if (constrainer)
                constrainer->setSizeLimits(minW, minH, maxW, maxH);
            else
                setResizeLimits(minW, minH, maxW, maxH);
        }
    }
    ~JPatcherHolderComponent() override
    {
        // The patcher component belongs to the view; only the screen on it
        // is ours.
        delete screen;
        clearContentComponent();
        setLookAndFeel(nullptr);
    }

    int getDesktopWindowStyleFlags() const override
    {
        // A palette shows neither an entry in the taskbar nor a system shadow; the other flags
        // stay as the base class gives them.
        return RoundedResizableWindow::getDesktopWindowStyleFlags() &
               ~(juce::ComponentPeer::windowAppearsOnTaskbar |
                 juce::ComponentPeer::windowHasDropShadow);
    }
    juce::Colour getBackgroundColor() override
    {
        t_jrgba c{};
        object *patcher = patcherview_get_patcher(view);
        // The window takes the patcher's background colour, so the border blends with the content;
        // if the colour cannot be read it is half-transparent black.
        if (patcher && jpatcher_get_bgcolor(patcher, &c) == 0)
            return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue,
                                               (float)c.alpha);
        return juce::Colours::black.withAlpha(0.5f);
    }
    // The window itself takes the keyboard focus in vis(), so keys arrive here and are handed to
    // the screen.
    bool keyPressed(const juce::KeyPress &k) override { return screen && screen->keyPressed(k); }
    void focusGained(FocusChangeType) override {}
    void focusLost(FocusChangeType) override {}
    void focusOfChildComponentChanged(FocusChangeType) override
    {
        // Focus moving between the window and its children keeps the palette open. The closing
        // flag matters because hiding the window in inputAttemptWhenModal also takes the focus
        // away, which would run this whole sequence a second time.
        if (closing || hasKeyboardFocus(true) || !isOnDesktop())
            return;
        // The modal state ends before the window is hidden, and the target is shown only after
        // that.
        exitModalState(0);
        if (screen)
            object_method(handler, _sym_invisaction);
        invis();
        object_method(target, _sym_showtarget, (void *)0, (void *)0, (void *)0);
    }
    void inputAttemptWhenModal() override
    {
        closing = true;
        exitModalState(0);
        invis();
        object_method(target, _sym_showtarget, (void *)0, (void *)0, (void *)0);
        closing = false;
    }

    void vis()
    {
        if (screen)
            screen->vis();
        setVisible(true);
        if (!can_show_windows())
            return;
        // The order matters: the shape needs the desktop window, and so does the focus.
        // enterModalState gets false because the focus has just been taken.
        addToDesktop(getDesktopWindowStyleFlags());
        updateWindowShape();
        grabKeyboardFocus();
        enterModalState(false);
    }
    void invis()
    {
        // Hiding the view hides its window, which is this: once is enough.
        if (hiding)
            return;
        hiding = true;
        patcherview_set_visible(view, 0);
        setVisible(false);
        if (isOnDesktop())
            removeFromDesktop();
        hiding = false;
    }
    void getrect(t_rect &r)
    {
        // The rectangle given out is the content without the border. With a border of 4 on each
        // side, a window at (100, 100) of 208 by 158 gives (104, 104) with 200 by 150; setrect
        // adds the border back.
        const juce::BorderSize<int> b = getBorderThickness();
        r = {(double)(getX() + b.getLeft()), (double)(getY() + b.getTop()),
             (double)(getWidth() - b.getLeftAndRight()),
             (double)(getHeight() - b.getTopAndBottom())};
    }
    void setrect(const t_rect &r)
    {
        const juce::BorderSize<int> b = getBorderThickness();
        const int w = (int)std::lround(r.width + b.getLeftAndRight()),
                  h = (int)std::lround(r.height + b.getTopAndBottom());
        setBounds((int)std::lround(r.x - b.getLeft()), (int)std::lround(r.y - b.getTop()), w, h);
        // The ratio is that of the outer size, border included, because the corner resizes the
        // outer bounds: 208 / 158 in the example, not 200 / 150. The test for h avoids a division
        // by zero.
        if (constrainer && h > 0)
            constrainer->setFixedAspectRatio((double)w / (double)h);
    }
    void closePalette()
    {
        // The handler is told while the view is still visible; after that the view is hidden and
        // the target comes back.
        object_method(handler, _sym_invisaction);
        patcherview_set_visible(view, 0);
        object_method(target, _sym_showtarget, (void *)0, (void *)0, (void *)0);
    }
    PatcherClickScreen *getScreen() const { return screen; }
    juce::ComponentBoundsConstrainer *getConstrainer() const { return constrainer.get(); }

private:
    object *view, *target, *handler;
    PatcherClickScreen *screen = nullptr;  // a child of the patcher component
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;
    bool closing = false;
    bool hiding = false;
};

// Defined down here because the window class must be complete; the screen above knows it only by a
// forward declaration.
void PatcherClickScreen::closePalette() { window.closePalette(); }

void PatcherClickScreen::mouseDown(const juce::MouseEvent &e)
{
    BoxComponent *bc = boxUnderMouse(e);
    if (bc) {
        // If the handler does not pass the click on, it ends here. A press on a box never moves
        // the window.
        if (clickOn(bc, false) == -1)
            bc->mouseDown(e.getEventRelativeTo(bc));
        return;
    }
    if (!window.hasKeyboardFocus(true))
        window.grabKeyboardFocus();
    // A press on the background drags the whole palette.
    dragger.startDraggingComponent(&window, e);
    draggingWindow = true;
}

void PatcherClickScreen::mouseDrag(const juce::MouseEvent &e)
{
    // A box that took the press goes before a window drag and keeps the drag even outside its
    // bounds.
    if (BoxComponent *bc = downBox.getComponent()) {
        bc->mouseDrag(e.getEventRelativeTo(bc));
        setMouseCursor(bc->getMouseCursor());
    } else if (draggingWindow) {
        // The null constrainer lets the window be dragged anywhere.
        dragger.dragComponent(&window, e, nullptr);
    }
}

// ---- The "jpatcherholder" object ----

namespace {

// The object header must stay the first member: holder_cast turns an object pointer straight into
// this type. Of the pointers only component is owned and deleted in holder_free.
struct t_jpatcherholder {
    object ob;
    object *obex;
    object *view;
    object *target;
    JPatcherHolderComponent *component;
};

kivclass *g_holder_class = nullptr;

void *holder_new(symbol *, long argc, atom *argv)
{
    // Three objects are required, in the order view, target, handler. They are checked before
    // anything is allocated, so a failure leaves nothing to free.
    if (argc < 3 || !argv || atom_gettype(argv) != ATOM_OBJ)
        return nullptr;
    object *args[3];
    for (int i = 0; i < 3; i++) {
        args[i] = atom_gettype(argv + i) == ATOM_OBJ ? (object *)atom_getobj(argv + i) : nullptr;
        if (!args[i])
            return nullptr;
    }
    auto *x = (t_jpatcherholder *)object_alloc(g_holder_class);
    if (!x)
        return nullptr;
    x->view = args[0];
    x->target = args[1];
    x->component = new JPatcherHolderComponent(args[0], args[1], args[2]);
    double r[4];
    // The window takes the view's rectangle only if all four numbers arrive; otherwise it keeps
    // its initial bounds.
    if (object_attr_getdouble_array(x->view, _sym_rect, 4, r) == 4)
        x->component->setrect({r[0], r[1], r[2], r[3]});
    return x;
}

void holder_free(t_jpatcherholder *x)
{
    delete x->component;
    x->component = nullptr;
}

void holder_vis(t_jpatcherholder *x) { x->component->vis(); }
void holder_invis(t_jpatcherholder *x) { x->component->invis(); }
void holder_getrect(t_jpatcherholder *x, t_rect *r)
{
    if (r)
        x->component->getrect(*r);
}
void holder_setrect(t_jpatcherholder *x, t_rect *r)
{
    if (r)
        x->component->setrect(*r);
}
void holder_getdefaultfocuscomponent(t_jpatcherholder *x, void **out)
{
    if (out)
        *out = x->component;
}
void holder_getcomponentpeer(t_jpatcherholder *x, void **out)
{
    // Null until vis() has put the window on the desktop, and again after invis().
    if (out)
        *out = x->component->getPeer();
}
void holder_settitle(t_jpatcherholder *) {}
long holder_paintsbackground(t_jpatcherholder *) { return 1; }

const class_methodentry kHolderMethods[] = {
    {"vis", as_method(holder_vis), ATOM_CANT},
    {"invis", as_method(holder_invis), ATOM_CANT},
    {"getrect", as_method(holder_getrect), ATOM_CANT},
    {"setrect", as_method(holder_setrect), ATOM_CANT},
    {"getdefaultfocuscomponent", as_method(holder_getdefaultfocuscomponent), ATOM_CANT},
    {"getcomponentpeer", as_method(holder_getcomponentpeer), ATOM_CANT},
    {"settitle", as_method(holder_settitle), ATOM_CANT},
    {"paintsbackground", as_method(holder_paintsbackground), ATOM_CANT},
};

// Guards the public functions below: null, an object of another class or a call before the class
// exists gives null instead of a wrong cast.
t_jpatcherholder *holder_cast(object *x)
{
    return x && g_holder_class && object_classname(x) == _sym_jpatcherholder ? (t_jpatcherholder *)x
                                                                             : nullptr;
}

PatcherClickScreen *screen_of(object *holder)
{
    t_jpatcherholder *x = holder_cast(holder);
    // Null also for a real palette whose view had no component, so callers treat that window like
    // a foreign object.
    return x ? x->component->getScreen() : nullptr;
}

}  // namespace

void jpatcherholder_initclass()
{
    // Calling this again is harmless; the global is set only once the class is complete and
    // registered.
    if (g_holder_class)
        return;
    kivclass *c = class_new("jpatcherholder", as_method(holder_new), as_method(holder_free),
                            (long)sizeof(t_jpatcherholder), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, (long)offsetof(t_jpatcherholder, obex));
    class_addmethods(c, kHolderMethods);
    class_register(_sym_nobox, c);
    g_holder_class = c;
}

PatcherComponent *jpatcherholder_patcher(object *holder)
{
    // screen_of has already proved that the cast succeeds, so its result needs no test of its own.
    return screen_of(holder) ? patcherview_getcomponent(holder_cast(holder)->view) : nullptr;
}

void jpatcherholder_moveover(object *holder, BoxComponent *bc)
{
    if (PatcherClickScreen *screen = screen_of(holder))
        screen->moveOver(bc);
}

long jpatcherholder_click(object *holder, BoxComponent *bc, bool twice)
{
    PatcherClickScreen *screen = screen_of(holder);
    // For no palette the answer is -1, the same as "the click goes to the box", so the caller can
    // handle the click as usual.
    return screen ? screen->clickOn(bc, twice) : -1;
}

bool jpatcherholder_key(object *holder, int code)
{
    PatcherClickScreen *screen = screen_of(holder);
    return screen && screen->key(code);
}

bool jpatcherholder_shows(object *holder, HolderScreenShows &shows)
{
    PatcherClickScreen *screen = screen_of(holder);
    if (!screen)
        return false;
    shows = {};
    shows.trackingbox = screen->getTrackingBox();
    shows.tracked = screen->getTracked();
    // True for any non-null symbol, including the _sym_nothing that stands for a non-symbol
    // answer.
    shows.caption = screen->getCaption() != nullptr;
    if (PrototypeButtonComponent *p = screen->getPrototype()) {
        shows.prototype = true;
        // The number is read back from the text on the pill, so this reports what is really
        // displayed.
        shows.prototypevalue = p->getText().getDoubleValue();
        double *r = shows.prototyperect;
        p->getBoundsCanvasRelative(r[0], r[1], r[2], r[3]);
    }
    juce::ComponentBoundsConstrainer *c = holder_cast(holder)->component->getConstrainer();
    shows.aspect = c ? c->getFixedAspectRatio() : 0;
    return true;
}
