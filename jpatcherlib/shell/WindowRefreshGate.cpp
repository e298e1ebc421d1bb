// The refresh gate of a window (see the header). The toolkit keeps the
// window's timer private; the gate finds it among the window's first members
// by its class's table of virtual functions, checking the window's own class
// first, so a toolkit laid out otherwise leaves the window ungated rather
// than misread.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "jpatcherlib/shell/WindowRefreshGate.h"

#include <cstring>
#include <typeinfo>
#include <utility>

// The toolkit's refresh timer class and its X window class, as the linker
// knows them; both live in the same library as this file.
extern const void *const
    kivRefreshTimerTable[] __asm__("_ZTVN4juce18LinuxComponentPeer18LinuxVBlankManagerE")
        __attribute__((visibility("hidden")));

namespace juce {
// The window's listeners for exposure, which the toolkit keeps for its
// OpenGL views: each is sent a command message when part of the window
// was uncovered, before the toolkit asks for that part's repaint.
void juce_LinuxAddRepaintListener(ComponentPeer *peer, Component *dummy);
void juce_LinuxRemoveRepaintListener(ComponentPeer *peer, Component *dummy);
}  // namespace juce

namespace {

// Frames in a row with nothing to do before the timer rests.
constexpr int kRestFrames = 2;

juce::Timer *findRefreshTimer(juce::ComponentPeer *peer)
{
    if (!peer || std::strcmp(typeid(*peer).name(), "N4juce18LinuxComponentPeerE") != 0)
        return nullptr;
    // An object's first word points two words into its class's table.
    const void *tag = kivRefreshTimerTable + 2;
    auto *words = reinterpret_cast<void **>(peer);
    const size_t first = sizeof(juce::ComponentPeer) / sizeof(void *);
    for (size_t i = first; i < first + 8; ++i)
        if (words[i] == tag)
            return reinterpret_cast<juce::Timer *>(words + i);
    return nullptr;
}

class Gate : public juce::CachedComponentImage, private juce::ComponentPeer::VBlankListener
{
public:
    explicit Gate(juce::Component &c) : owner(c) {}
    ~Gate() override { unbind(); }

    bool bind()
    {
        juce::ComponentPeer *was = peer;
        unbind();
        auto *p = owner.getPeer();
        refresh = findRefreshTimer(p);
        if (!refresh)
            return false;
        if (p != was)
            seenExposure = false;
        peer = p;
        interval = refresh->getTimerInterval() > 0 ? refresh->getTimerInterval() : 16;
        peer->addVBlankListener(this);
        juce::juce_LinuxAddRepaintListener(peer, &exposure);
        wake();
        return true;
    }

    bool isRefreshing() const { return refresh && refresh->isTimerRunning(); }
    bool isBound() const { return peer && juce::ComponentPeer::isValidPeer(peer); }

    void wake()
    {
        if (owner.getPeer() != peer && !bind())
            return;
        asked = true;
        idleFrames = 0;
        if (refresh && !refresh->isTimerRunning())
            refresh->startTimer(interval);
    }

    // A component on the desktop is painted by its window, never through its
    // cached image; this one paints as though it had none, in case the
    // component moves into a parent.
    void paint(juce::Graphics &g) override { owner.paintEntireComponent(g, false); }
    bool invalidateAll() override
    {
        wake();
        return true;
    }
    bool invalidate(const juce::Rectangle<int> &) override
    {
        wake();
        return true;
    }
    void releaseResources() override {}

private:
    void unbind()
    {
        if (isBound()) {
            peer->removeVBlankListener(this);
            juce::juce_LinuxRemoveRepaintListener(peer, &exposure);
            if (refresh && !refresh->isTimerRunning())
                refresh->startTimer(interval);
        }
        peer = nullptr;
        refresh = nullptr;
    }

    // Called at each frame before the window paints what was asked. The timer
    // rests with the window's back buffer kept: the toolkit would drop one
    // unused for three seconds at a frame, and make the next anew with a
    // request to place the window again, which the window manager answers
    // with a configure event that closes any menu then open (a box's menu
    // from the press that repainted the box, say).
    void onVBlank() override
    {
        if (!isBound())
            return;
        auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
        const bool inFlight =
            system && system->getNumPaintsPendingForWindow(
                          (::Window)(juce::pointer_sized_uint)peer->getNativeHandle()) > 0;
        if (asked || inFlight) {
            asked = false;
            idleFrames = 0;
            return;
        }
        if (++idleFrames < kRestFrames)
            return;
        refresh->stopTimer();
    }

    // The window's first exposure is painted at once: it shows the window's
    // first picture, which would otherwise wait up to a frame for the timer's
    // next tick. Later exposures (a window moved off this one, say) wait for
    // the frame as before, so that a burst of them is painted once.
    void exposed()
    {
        wake();
        if (std::exchange(seenExposure, true) || !isBound())
            return;
        peer->performAnyPendingRepaintsNow();
    }

    struct Exposure : juce::Component {
        explicit Exposure(Gate &g) : gate(g) {}
        void handleCommandMessage(int) override { gate.exposed(); }
        Gate &gate;
    };

    juce::Component &owner;
    juce::ComponentPeer *peer = nullptr;
    juce::Timer *refresh = nullptr;
    Exposure exposure{*this};
    int interval = 16;
    int idleFrames = 0;
    bool asked = false;
    bool seenExposure = false;  // by the window bound now
};

}  // namespace

bool WindowRefreshGate::install(juce::Component &c)
{
    if (!c.isOnDesktop())
        return false;
    // A gate already there takes hold of the component's window again: the
    // window may be a new one.
    if (auto *gate = dynamic_cast<Gate *>(c.getCachedComponentImage()))
        return gate->bind();
    if (c.getCachedComponentImage())
        return false;
    auto gate = std::make_unique<Gate>(c);
    if (!gate->bind())
        return false;
    c.setCachedComponentImage(gate.release());
    return true;
}

void WindowRefreshGate::installAll()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto *peer = juce::ComponentPeer::getPeer(i))
            if (!dynamic_cast<Gate *>(peer->getComponent().getCachedComponentImage()))
                install(peer->getComponent());
}

int WindowRefreshGate::isRefreshing(juce::Component &c)
{
    auto *gate = dynamic_cast<Gate *>(c.getCachedComponentImage());
    if (!gate || !gate->isBound())
        return -1;
    return gate->isRefreshing() ? 1 : 0;
}
