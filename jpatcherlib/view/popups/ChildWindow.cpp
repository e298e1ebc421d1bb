// Child windows (ChildWindow.h). An association listens to the parent
// window: brought to the front, the parent brings its children after it;
// hidden or shown, its children follow. It ends when either window goes.

#include "jpatcherlib/view/popups/ChildWindow.h"

#include <map>
#include <memory>

namespace {

// Keeps windows tied to a parent through one static map from child component to its association,
// and floats a hosted component over a host window in a holder of its own. AddAsChildWindow places
// the holder, puts it on the desktop and only then associates it, because AssociateWithParent
// ignores components without a peer. From then on the listener callbacks do the work: the
// association follows the parent, while the holder follows its hosted component.
class Association : private juce::ComponentListener
{
public:
    Association(juce::Component &c, juce::Component &p) : child(&c), parent(&p)
    {
        parent->addComponentListener(this);
        // The child is listened to for its deletion only; the other two callbacks compare against
        // parent and ignore it.
        child->addComponentListener(this);
    }
    ~Association() override
    {
        if (parent)
            parent->removeComponentListener(this);
        if (child)
            child->removeComponentListener(this);
    }
    juce::Component *getParent() const { return parent; }

private:
    void componentBroughtToFront(juce::Component &c) override
    {
        if (&c == parent && child && child->isOnDesktop())
            RaiseChildWindow(*child);
    }
    void componentVisibilityChanged(juce::Component &c) override
    {
        // This copies the parent's state, so a child that was hidden on its own shows again when
        // the parent does.
        if (&c == parent && child)
            child->setVisible(parent->isVisible());
    }
    void componentBeingDeleted(juce::Component &c) override;

    juce::Component::SafePointer<juce::Component> child, parent;
};

std::map<juce::Component *, std::unique_ptr<Association>> &associations()
{
    static std::map<juce::Component *, std::unique_ptr<Association>> map;
    return map;
}

void Association::componentBeingDeleted(juce::Component &)
{
    // Either window going ends the association; erasing deletes this.
    for (auto i = associations().begin(); i != associations().end(); ++i)
        if (i->second.get() == this) {
            // Both the iterator and this are dead after the erase, so the loop must not continue.
            associations().erase(i);
            return;
        }
}

}  // namespace

void AssociateWithParent(juce::Component *component, juce::Component *parent)
{
    if (!component || !parent || component == parent || !component->getPeer() || !parent->getPeer())
        return;
    juce::Component *top = parent->getTopLevelComponent();
    // Listeners go on the top-level window, which is also what GetAssociatedParent returns.
    // Assigning replaces an earlier association of the component, whose destructor takes its
    // listeners off.
    associations()[component] = std::make_unique<Association>(*component, *top);
    RaiseChildWindow(*component);
}

void RaiseChildWindow(juce::Component &child)
{
    // A window that takes no keys is kept above its parent by the window
    // manager (see popupwindow_refusefocus); raising it here would activate
    // it and take the keyboard from the parent.
    juce::ComponentPeer *peer = child.getPeer();
    if (peer && (peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses))
        return;
    child.toFront(false);
}

void DisassociateFromParent(juce::Component *component)
{
    if (component)
        associations().erase(component);
}

juce::Component *GetAssociatedParent(juce::Component *component)
{
    auto i = associations().find(component);
    return i == associations().end() ? nullptr : i->second->getParent();
}

void MakeParentKeyWindow(juce::Component *component)
{
    if (!component || !component->getPeer())
        return;
    if (juce::Component *parent = GetAssociatedParent(component))
        parent->toFront(true);
}

// Flips the vertical axis. With offset (10, 20), content at (100, 150) sized 800 by 600 and
// mainHeight 1080, x is 110 and y is 1080 + 20 - 750 = 350. Fractions are cut off, not rounded.
juce::Rectangle<int> childwindow_hostplacement(juce::Point<int> offset, juce::Point<int> size,
                                               juce::Rectangle<double> content, double mainHeight)
{
    const int h = (int)mainHeight;
    return {(int)(offset.x + content.getX()),
            (int)((h + offset.y) - (content.getY() + content.getHeight())), size.x, size.y};
}

TarskDeviceCompHolder::TarskDeviceCompHolder(juce::Component *c) : hosted(c)
{
    if (!c)
        return;
    offsetX = c->getX(), offsetY = c->getY();
    width = c->getWidth(), height = c->getHeight();
    setSize(width, height);
    busy = true;
    addAndMakeVisible(c);
    c->setBounds(0, 0, width, height);
    busy = false;
    // Registered last, after the position was read and the component moved to 0, 0, so that this
    // move is not taken for a new offset.
    c->addComponentListener(this);
}

TarskDeviceCompHolder::~TarskDeviceCompHolder()
{
    if (hosted) {
        hosted->removeComponentListener(this);
        removeChildComponent(hosted);
    }
    removeHolderFromDesktop();
}

void TarskDeviceCompHolder::preReposition(const ChildWindowHost &h)
{
    // Only the address is kept, so the host must outlive every later reposition.
    host = &h;
    setBounds(childwindow_hostplacement({offsetX, offsetY}, {width, height},
                                        h.getContentRectFromBottom(), h.getMainScreenHeight()));
}

void TarskDeviceCompHolder::reposition()
{
    if (getPeer() && host)
        preReposition(*host);
}

void TarskDeviceCompHolder::removeHolderFromDesktop()
{
    if (getPeer()) {
        DisassociateFromParent(this);
        juce::Component::removeFromDesktop();
    }
}

void TarskDeviceCompHolder::componentMovedOrResized(juce::Component &, bool, bool)
{
    if (busy || !hosted)
        return;
    // setBounds below calls back into this method at once; without the flag the second pass would
    // overwrite the new offset with 0, 0.
    busy = true;
    offsetX = hosted->getX(), offsetY = hosted->getY();
    width = hosted->getWidth(), height = hosted->getHeight();
    hosted->setBounds(0, 0, width, height);
    reposition();
    busy = false;
}

void TarskDeviceCompHolder::componentVisibilityChanged(juce::Component &)
{
    // Only the hosted component's own flag counts: hiding the holder along with its parent does
    // not delete it.
    if (hosted && !hosted->isVisible())
        delete this;
}

TarskDeviceCompHolder *AddAsChildWindow(juce::Component *component, const ChildWindowHost &host)
{
    if (!component)
        return nullptr;
    auto *holder = new TarskDeviceCompHolder(component);
    // Bounds are set before the window exists, so it opens in place.
    holder->preReposition(host);
    holder->addToDesktop(0, nullptr);
    holder->setVisible(true);
    if (juce::Component *parent = host.getWindowComponent())
        AssociateWithParent(holder, parent);
    holder->reposition();
    // The pointer dangles once the component is hidden, so callers need a SafePointer or a
    // listener to watch it.
    return holder;
}
