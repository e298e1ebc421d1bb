// Floating desktop windows (see kiv/jdesktopui.h): a toolkit component put
// straight on the desktop as a temporary window that ignores key presses.
// Its owner paints it and gets its mouse events; the owner's methods are
// looked up by name at each event, so an owner that lacks one is skipped.

#include "kiv/jdesktopui.h"

#include "core/internal/testcontrol.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/graphics/jdesktopui_internal.h"
#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "kiv/mess.h"
#include "kiv/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The system's modifier bits for the toolkit's modifier keys (jgraphics_utils).
long kiv_modifiers_from_juce_modifier_keys(juce::ModifierKeys m, long autorepeat);

namespace {

// About thirty steps a second, so a 300 ms fade takes roughly nine. Opacity is worked out from the
// clock, so a late tick does not stretch the fade.
constexpr int kFadeTickMs = 33;
// Temporary window, ignores key presses.
constexpr int kWindowStyle =
    juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
// The two flags are 2 and 1024. The build stops if a toolkit version gives them other values.
static_assert(kWindowStyle == 1026, "the desktop window's style bits");

// The fades' clock in ms: a test's stand-in ("desktopui_clock"), or the
// toolkit's counter.
uint32_t now_ms()
{
    // Looked up on each call, so a test can install or remove its clock while a window exists.
    auto *clock = (unsigned int (*)(void))testcontrol_hook("desktopui_clock");
    return clock ? clock() : juce::Time::getMillisecondCounter();
}

using jg::have_display;

// Each of the four numbers is rounded by itself, so the right edge is the rounded x plus the
// rounded width, not the rounded sum.
juce::Rectangle<int> rounded(const t_rect &r)
{
    return {(int)jgraphics_round(r.x), (int)jgraphics_round(r.y), (int)jgraphics_round(r.width),
            (int)jgraphics_round(r.height)};
}

}  // namespace

// The component behind the handle. It forwards painting, hit tests and mouse events to its owner
// and steps its own fades with a timer. The owner is a plain pointer read at each event, so it
// must outlive the window.
struct _jdesktopui : public juce::Component, private juce::Timer {
    object *owner;
    t_jdesktopui_flags flags;
    // Milliseconds; 0 means the window appears or disappears at once.
    int fadein = 0, fadeout = 0;
    t_jgraphics *graphics = nullptr;  // only while the owner paints
    float opacity = 1.0f;
    float direction = 1.0f;  // 1 fading in, 0 fading out
    // The moment on the now_ms clock when the running fade is complete; timerCallback derives the
    // opacity from the time left until then.
    uint32_t fadeend = 0;

    _jdesktopui(object *o, t_jdesktopui_flags f) : owner(o), flags(f)
    {
        setOpaque(false);
        setVisible(false);
        // Without a display the component is still made and keeps its bounds, but no system window
        // is requested.
        if (have_display())
            addToDesktop(kWindowStyle);
    }

    // Stopped first, so no tick arrives while the object is being taken apart.
    ~_jdesktopui() override { stopTimer(); }

    method find(const char *name) const { return owner ? zgetfn(owner, gensym(name)) : nullptr; }

    void paint(juce::Graphics &g) override
    {
        // Wraps the toolkit's graphics without owning it and publishes it, so that the owner's
        // paint method can fetch it with jdesktopui_get_jgraphics.
        graphics = jgraphics_create_internal(g, juce::AffineTransform(), getWidth(), getHeight());
        if (method m = find("paint")) {
            g.setOpacity(opacity);
            as_fn<void (*)(object *, t_jdesktopui *)>(m)(owner, this);
        }
        // The toolkit's graphics lasts only for this call, so the context is dropped and the field
        // cleared; an owner must not draw with it later.
        jgraphics_destroy(graphics);
        graphics = nullptr;
    }

    bool hitTest(int x, int y) override
    {
        if (method m = find("hittest"))
            return as_fn<long (*)(object *, t_jdesktopui *, long, long)>(m)(owner, this, (long)x,
                                                                            (long)y) != 0;
        return juce::Component::hitTest(x, y);
    }

    // Shared by the mouse events that carry a point and modifiers. The owner's method must have
    // exactly the signature in the cast, because it is called through a bare pointer.
    void mouse(const char *name, const juce::MouseEvent &e)
    {
        if (method m = find(name)) {
            t_pt pt = {(double)e.position.x, (double)e.position.y};
            as_fn<void (*)(object *, t_jdesktopui *, t_pt, long)>(m)(
                owner, this, pt, kiv_modifiers_from_juce_modifier_keys(e.mods, 0));
        }
    }
    void mouseMove(const juce::MouseEvent &e) override { mouse("mousemove", e); }
    void mouseEnter(const juce::MouseEvent &e) override { mouse("mouseenter", e); }
    // The owner's name for the toolkit's exit event is "mouseleave".
    void mouseExit(const juce::MouseEvent &e) override { mouse("mouseleave", e); }
    void mouseDown(const juce::MouseEvent &e) override { mouse("mousedown", e); }
    void mouseDrag(const juce::MouseEvent &e) override { mouse("mousedrag", e); }
    void mouseUp(const juce::MouseEvent &e) override { mouse("mouseup", e); }
    void mouseDoubleClick(const juce::MouseEvent &e) override { mouse("mousedoubleclick", e); }
    // Has its own body because the owner's method takes the two wheel deltas as extra arguments.
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w) override
    {
        if (method m = find("mousewheel")) {
            t_pt pt = {(double)e.position.x, (double)e.position.y};
            as_fn<void (*)(object *, t_jdesktopui *, t_pt, long, double, double)>(m)(
                owner, this, pt, kiv_modifiers_from_juce_modifier_keys(e.mods, 0), (double)w.deltaX,
                (double)w.deltaY);
        }
    }

    void show(bool visible)
    {
        if (visible && fadein > 0) {
            direction = 1;
            double f = 1;
            if (isVisible()) {
                if (opacity >= 1)
                    return;
                // Shortens the fade to the distance left. At opacity 0.25 with a fadein of 400, f
                // is 0.75 and 300 ms remain; the timer then computes 1 - 300/400 = 0.25, so there
                // is no jump.
                f = (opacity > 0 && opacity < 1) ? 1 - opacity : 1;
                repaint();
            } else {
                // Set before the window is shown, so the first paint starts from nothing.
                opacity = 0;
                setVisible(true);
            }
            fadeend = now_ms() + (uint32_t)(fadein * f);
            startTimer(kFadeTickMs);
        } else if (!visible && fadeout > 0) {
            // The window stays visible during the fade; timerCallback hides it once the opacity
            // reaches 0.
            direction = 0;
            fadeend = now_ms() + (uint32_t)fadeout;
            startTimer(kFadeTickMs);
            repaint();
        } else {
            // A running fade is stopped first, or its next tick would overwrite the opacity and
            // visibility set here.
            stopTimer();
            opacity = 1;
            setVisible(visible);
        }
    }

    void timerCallback() override
    {
        uint32_t now = now_ms();
        // The counter wraps; a difference read as signed says which is later.
        int32_t left = (int32_t)(fadeend - now);
        // A tick past the end counts as no time left, which lands the opacity exactly on its final
        // value.
        double remaining = left > 0 ? left : 0;
        // With 75 ms left of 300, a fade in stands at 0.75 and a fade out at 0.25.
        if (direction > 0)
            opacity = (float)(1 - remaining / fadein);
        else
            opacity = (float)(remaining / fadeout);
        if (direction <= 0 && opacity <= 0) {
            opacity = 0;
            setVisible(false);
            stopTimer();
        } else if (direction > 0 && opacity >= 1) {
            opacity = 1;
            stopTimer();
            // One more paint, so that the window is left drawn at full opacity.
            repaint();
        } else {
            repaint();
        }
    }

    bool fading() const { return isTimerRunning(); }
};

KIV_BEGIN_C

KIV_EXPORT t_jdesktopui *jdesktopui_new(object *owner, t_jdesktopui_flags flags, t_rect rect)
{
    auto *dui = new _jdesktopui(owner, flags);
    dui->setBounds(rounded(rect));
    return dui;
}

// Deleting null does nothing, so no check is needed.
KIV_EXPORT void jdesktopui_destroy(t_jdesktopui *dui) { delete dui; }

// Any nonzero value means visible. With a fade time set, the change is spread over timer ticks and
// this returns at once.
KIV_EXPORT void jdesktopui_setvisible(t_jdesktopui *dui, long visible)
{
    if (dui)
        dui->show(visible != 0);
}

KIV_EXPORT void jdesktopui_setalwaysontop(t_jdesktopui *dui, long flag)
{
    if (dui)
        dui->setAlwaysOnTop(flag != 0);
}

KIV_EXPORT void jdesktopui_setrect(t_jdesktopui *dui, t_rect rect)
{
    if (dui)
        dui->setBounds(rounded(rect));
}

KIV_EXPORT void jdesktopui_setposition(t_jdesktopui *dui, t_pt pt)
{
    if (dui)
        dui->setTopLeftPosition((int)jgraphics_round(pt.x), (int)jgraphics_round(pt.y));
}

KIV_EXPORT void jdesktopui_getrect(t_jdesktopui *dui, t_rect *rect)
{
    // The result is zeroed before the window is looked at, so a null window gives an empty
    // rectangle.
    if (!rect)
        return;
    *rect = {0, 0, 0, 0};
    if (dui) {
        juce::Rectangle<int> b = dui->getBounds();
        *rect = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    }
}

KIV_EXPORT void jdesktopui_redraw(t_jdesktopui *dui)
{
    if (dui)
        dui->repaint();
}

KIV_EXPORT void jdesktopui_redrawrect(t_jdesktopui *dui, t_rect rect)
{
    // This rectangle is relative to the window's own top left corner, unlike the one for
    // jdesktopui_setrect, which places the window on the desktop.
    if (dui)
        dui->repaint(rounded(rect));
}

KIV_EXPORT void jdesktopui_setfadetimes(t_jdesktopui *dui, int fadein, int fadeout)
{
    if (dui) {
        // A negative time counts as 0, which makes show() switch without a fade.
        dui->fadein = fadein > 0 ? fadein : 0;
        dui->fadeout = fadeout > 0 ? fadeout : 0;
    }
}

KIV_EXPORT t_jgraphics *jdesktopui_get_jgraphics(t_jdesktopui *dui)
{
    // Null except while the owner's paint method is running.
    return dui ? dui->graphics : nullptr;
}

KIV_EXPORT double jdesktopui_getopacity(t_jdesktopui *dui) { return dui ? dui->opacity : 1.0; }

KIV_END_C

juce::Component *jdesktopui_component(t_jdesktopui *dui) { return dui; }

void jdesktopui_fadestep(t_jdesktopui *dui)
{
    // Runs the same code as a timer tick, so the result depends on the clock's reading and not on
    // how often this is called.
    if (dui)
        dui->timerCallback();
}

bool jdesktopui_fading(t_jdesktopui *dui) { return dui && dui->fading(); }
