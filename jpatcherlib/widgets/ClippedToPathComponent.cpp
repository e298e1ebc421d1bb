// Layer jpatcherlib/widgets; uses: the toolkit only.
#include "jpatcherlib/widgets/ClippedToPathComponent.h"

namespace {

// The holder's peer: no native window; its geometry, focus and repaints are
// the clipped component's, so the holder's content behaves as if it lay
// where the clipped component is on screen.
class ClippedToPathPeer : public juce::ComponentPeer
{
public:
    ClippedToPathPeer(juce::Component &holderComp, ClippedToPathComponent &o)
        : juce::ComponentPeer(holderComp, 0), owner(o)
    {}

    void *getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String &) override {}
    void setBounds(const juce::Rectangle<int> &, bool) override {}
    juce::Rectangle<int> getBounds() const override { return owner.getScreenBounds(); }
    juce::Point<float> localToGlobal(juce::Point<float> p) override
    {
        return owner.localPointToGlobal(p);
    }
    juce::Point<float> globalToLocal(juce::Point<float> p) override
    {
        return owner.getLocalPoint(nullptr, p);
    }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image &) override {}
    bool contains(juce::Point<int> p, bool) const override { return owner.hitTest(p.x, p.y); }
    OptionalBorderSize getFrameSizeIfPresent() const override
    {
        return OptionalBorderSize(juce::BorderSize<int>());
    }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return true; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer *) override {}
    bool isFocused() const override { return owner.hasKeyboardFocus(true); }
    void grabFocus() override
    {
        if (auto *peer = owner.getPeer())
            peer->grabFocus();
    }
    // The window's own peer asks its focused component (the content, when it
    // has the focus) what text input it needs; the toolkit keeps the request
    // itself private to peers.
    void textInputRequired(juce::Point<int>, juce::TextInputTarget &) override
    {
        if (auto *peer = owner.getPeer())
            peer->refreshTextInputTarget();
    }
    void repaint(const juce::Rectangle<int> &area) override { owner.repaint(area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }

private:
    ClippedToPathComponent &owner;
};

}  // namespace

class ClippedToPathComponent::PeerHolderComp : public juce::Component
{
public:
    // Hidden and deaf but while a replayed event is handled: the toolkit's
    // window peers take every visible desktop component's peer for one of
    // their own kind (it asks them about the pointer), and this one is not.
    explicit PeerHolderComp(ClippedToPathComponent &o) : owner(o)
    {
        setInterceptsMouseClicks(false, false);
    }

    // Wheel turns the content leaves alone scroll what the lens lies on.
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override
    {
        if (auto *parent = owner.getParentComponent())
            parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
    }
    juce::ComponentPeer *createNewPeer(int, void *) override
    {
        return new ClippedToPathPeer(*this, owner);
    }

private:
    ClippedToPathComponent &owner;
};

ClippedToPathComponent::ClippedToPathComponent() : holder(std::make_unique<PeerHolderComp>(*this))
{
    holder->addToDesktop(0, nullptr);
    holderPeer = holder->getPeer();
    resized();
}

// The hidden holder passes on no repaint of its content, so what shows is
// drawn again at a steady rate while there is content to show.
void ClippedToPathComponent::timerCallback()
{
    if (content != nullptr && isShowing())
        repaint();
}

ClippedToPathComponent::~ClippedToPathComponent()
{
    if (content != nullptr)
        holder->removeChildComponent(content);
    holder.reset();
}

void ClippedToPathComponent::setContentComponent(juce::Component *newContent)
{
    if (content != nullptr)
        holder->removeChildComponent(content);
    content = newContent;
    if (content != nullptr) {
        holder->addAndMakeVisible(content);
        startTimerHz(30);
    } else {
        stopTimer();
    }
    resized();
    repaint();
}

void ClippedToPathComponent::setClippingPath(const juce::Path &outline)
{
    clipPath = outline;
    repaint();
}

bool ClippedToPathComponent::isComponentContentComponentOrHolderComponent(
    const juce::Component *c) const
{
    return c != nullptr && (c == content || c == holder.get());
}

void ClippedToPathComponent::resized()
{
    holder->setSize(getWidth(), getHeight());
    if (content != nullptr)
        content->setBounds(holder->getLocalBounds());
}

bool ClippedToPathComponent::hitTest(int x, int y)
{
    return juce::Component::hitTest(x, y) && clipPath.contains((float)x, (float)y, 1.0f);
}

void ClippedToPathComponent::paint(juce::Graphics &g)
{
    if (holder->getWidth() <= 0 || holder->getHeight() <= 0)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    juce::Image image(juce::Image::ARGB, juce::jmax(holder->getWidth(), clip.getRight()),
                      juce::jmax(holder->getHeight(), clip.getBottom()), false,
                      juce::NativeImageType());
    image.clear(clip);
    {
        juce::Graphics ig(image);
        ig.reduceClipRegion(clip);
        holder->paintEntireComponent(ig, true);
    }
    g.setFillType(juce::FillType(image, juce::AffineTransform()));
    g.fillPath(clipPath);
    g.setColour(juce::Colour(128, 128, 128));
    g.strokePath(clipPath, juce::PathStrokeType(5.0f, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt));
}

// The replayed events come from the desktop's pen source, a pointer of its
// own: the main mouse stays with this component, so the replay never makes
// it leave (and so replay again) while the content follows the pen.
void ClippedToPathComponent::replay(const juce::MouseEvent &e, juce::ModifierKeys mods)
{
    if (holderPeer == nullptr)
        return;
    // Shown while still deaf, so showing it moves no pointer; hidden again
    // unless its content took the keyboard (hiding would take it away).
    juce::Component::SafePointer<juce::Component> held(holder.get());
    holder->setVisible(true);
    holder->setInterceptsMouseClicks(true, true);
    holderPeer->handleMouseEvent(juce::MouseInputSource::InputSourceType::pen, e.position, mods,
                                 e.pressure, e.orientation, e.eventTime.toMilliseconds());
    if (held == nullptr)
        return;
    held->setInterceptsMouseClicks(false, false);
    if (!held->hasKeyboardFocus(true))
        held->setVisible(false);
}

void ClippedToPathComponent::mouseMove(const juce::MouseEvent &e) { replay(e, e.mods); }
void ClippedToPathComponent::mouseEnter(const juce::MouseEvent &e) { replay(e, e.mods); }
void ClippedToPathComponent::mouseExit(const juce::MouseEvent &e) { replay(e, e.mods); }
void ClippedToPathComponent::mouseDown(const juce::MouseEvent &e) { replay(e, e.mods); }
void ClippedToPathComponent::mouseDrag(const juce::MouseEvent &e) { replay(e, e.mods); }

// An up event still carries the button it releases; without it the content
// sees the button go up.
void ClippedToPathComponent::mouseUp(const juce::MouseEvent &e)
{
    replay(e, e.mods.withoutMouseButtons());
}

void ClippedToPathComponent::mouseWheelMove(const juce::MouseEvent &e,
                                            const juce::MouseWheelDetails &wheel)
{
    if (holderPeer == nullptr) {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    holder->setVisible(true);
    holder->setInterceptsMouseClicks(true, true);
    holderPeer->handleMouseWheel(juce::MouseInputSource::InputSourceType::pen, e.position,
                                 e.eventTime.toMilliseconds(), wheel);
    holder->setInterceptsMouseClicks(false, false);
    if (!holder->hasKeyboardFocus(true))
        holder->setVisible(false);
}
