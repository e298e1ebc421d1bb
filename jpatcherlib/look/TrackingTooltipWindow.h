// TrackingTooltipWindow: the program's one tooltip window. Normally an
// ordinary tooltip: it shows after a delay over the deepest component under
// the pointer that has tooltip text, and goes away when the pointer moves or
// clicks. In tracking mode the patcher view drives it: the tip stays up while
// the pointer moves and shows the text of the component the view names
// (trackMouse). A tip on the desktop goes when the keyboard focus moves or a
// new window shows, and comes back only after the pointer moves: it belongs
// to the window the user was at. Drawn and sized by the look
// (KivLookAndFeel). Main thread only.
//
// The toolkit's own tooltip window decides hiding and the component to ask
// inside private code, so this window is a component of our own with the
// same behaviour plus the operations the patcher view needs.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A tooltip client that may choose its own delay (0: the window's) and
// move its tip (screen coordinates) once the tip is sized.
class PlacedTooltipClient : public juce::TooltipClient
{
public:
    virtual int getDelayBeforeTipAppears() { return 0; }
    virtual void setTooltipBounds(juce::Rectangle<int> &) {}
};

class TrackingTooltipWindow : public juce::Component,
                              private juce::Timer,
                              private juce::FocusChangeListener
{
public:
    // Turns the patcher boxes' special hit test on or off around the search
    // for the component under the pointer (filled by the patcher view).
    static std::function<void(bool)> &specialHitTestMode();

    TrackingTooltipWindow(juce::Component *parent, int delayMs);
    ~TrackingTooltipWindow() override;

    void startTracking();
    void stopTracking();
    void setTracking(bool on)
    {
        tracking = on;
        wake();
    }
    bool isTracking() const { return tracking; }

    // Shows the tooltip text of c (nothing for a component with none).
    void trackMouse(juce::Component *c);

    // Shows text at the pointer, or at screenPos.
    void showFor(const juce::String &text);
    void showAt(juce::Point<int> screenPos, const juce::String &text,
                PlacedTooltipClient *placer = nullptr);
    void hideTip();
    // Hides the tip (a new window shows, the focus went elsewhere); none
    // shows again until the pointer moves.
    void dismissUntilMoved();
    const juce::String &getTipText() const { return tipText; }

    // c is a tooltip client whose text is not empty.
    static bool HasTooltip(juce::Component *c);
    // Within c, the deepest visible component holding the point (c's own
    // coordinates) that accepts answers; c itself only when none inside does.
    static juce::Component *
    getAcceptableComponentAt(juce::Component *c, juce::Point<int> local,
                             const std::function<bool(juce::Component *)> &accepts);
    // The same search in the front-most desktop window holding the point.
    static juce::Component *
    findAcceptableComponentAt(juce::Point<int> screenPos,
                              const std::function<bool(juce::Component *)> &accepts);

    // The component the delay timer considers, at the pointer or at a point.
    virtual juce::Component *getTooltipComponent();
    juce::Component *getTooltipComponentAt(juce::Point<int> screenPos);
    virtual bool hideWhenMouseMoves() { return !tracking; }
    virtual bool hideWhenMouseIsClicked() { return !tracking; }

    // One pass of the timer with the pointer's state and the millisecond
    // counter (the timer passes the real ones). True when nothing can change
    // until the pointer moves or a button goes down: no tip waits out its
    // delay.
    bool update(juce::Point<int> screenPos, bool mouseDown, juce::uint32 nowMs);

    // The timer rests while nothing can change; a pointer event in c or any
    // component inside it wakes the program's tooltip window. c is a window
    // on the desktop; listening twice to one is harmless.
    static void listenTo(juce::Component &c);
    void wake();

    void paint(juce::Graphics &) override;

private:
    void timerCallback() override;
    void globalFocusChanged(juce::Component *) override { dismissUntilMoved(); }

    bool tracking = false;
    bool waitingForMove = false;
    int delay;
    juce::String tipText;
    juce::Component::SafePointer<juce::Component> lastComponent;
    juce::Point<int> lastPos;
    juce::uint32 lastChange = 0;
    bool hasLastPos = false;
    int quietPasses = 0;

    // Wakes the tooltip window that asked for it (one inside a parent), or
    // the program's window on the desktop.
    struct Waker : juce::MouseListener {
        explicit Waker(TrackingTooltipWindow *w) : window(w) {}
        void wake();
        void mouseMove(const juce::MouseEvent &) override { wake(); }
        void mouseEnter(const juce::MouseEvent &) override { wake(); }
        void mouseExit(const juce::MouseEvent &) override { wake(); }
        void mouseDown(const juce::MouseEvent &) override { wake(); }
        void mouseDrag(const juce::MouseEvent &) override { wake(); }
        void mouseUp(const juce::MouseEvent &) override { wake(); }
        void mouseWheelMove(const juce::MouseEvent &, const juce::MouseWheelDetails &) override
        {
            wake();
        }
        TrackingTooltipWindow *window;
    };
    Waker parentWaker{this};
};

// The program's tooltip window, or null when the program shows no windows.
TrackingTooltipWindow *kivlook_tooltipwindow();
