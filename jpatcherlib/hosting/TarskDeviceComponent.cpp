// The host device window's surface (TarskDeviceComponent.h). The view's
// component is borrowed: it is a child here only while shown, and is taken
// out again before anything that might delete this surface or the holder
// window it sits in.

#include "jpatcherlib/hosting/TarskDeviceComponent.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/popups/ChildWindow.h"

#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

namespace {}  // namespace

TarskDeviceComponent::TarskDeviceComponent(t_tarskwind *o, object *v) : owner(o), view(v)
{
    setOpaque(true);
    setBroughtToFrontOnMouseClick(true);
}

TarskDeviceComponent::~TarskDeviceComponent() { makeInvisible(); }

juce::Colour TarskDeviceComponent::getOwnerBackgroundColor() const
{
    t_jrgba c;
    if (view && object_attr_getjrgba(view, _sym_bgcolor, &c) == 0)
        return jg::colour_from_jrgba(c);
    return juce::Colours::white;
}

void TarskDeviceComponent::paint(juce::Graphics &g)
{
    g.fillAll(getOwnerBackgroundColor().withAlpha(1.0f));
}

void TarskDeviceComponent::focusOfChildComponentChanged(FocusChangeType)
{
    if (view && zgetfn(view, _sym_activate))
        object_method(view, _sym_activate, (void *)(intptr_t)(hasKeyboardFocus(true) ? -1 : 0));
}

void TarskDeviceComponent::UnselectDevice()
{
    // The holder window, not this surface, is what the host's window is the
    // parent of.
    if (hasKeyboardFocus(true))
        MakeParentKeyWindow(getTopLevelComponent());
}

void TarskDeviceComponent::makeInvisible()
{
    // Hiding ends the holder window this sits in (it deletes itself and lets
    // go of this surface).
    setVisible(false);
    if (isOnDesktop())
        removeFromDesktop();
    if (viewComponent)
        removeChildComponent(viewComponent);
    viewComponent = nullptr;
}

void TarskDeviceComponent::updateDeviceRects()
{
    if (!view || !owner || owner->devicerectcount != 8)
        return;
    const long *r = owner->devicerects;
    setBounds((int)(r[0] + r[4]), (int)(r[1] + r[5]), (int)r[6], (int)r[7]);
    if (viewComponent)
        viewComponent->setBounds((int)-r[4], (int)-r[5], (int)r[2], (int)r[3]);
}

juce::Component *TarskDeviceComponent::askViewComponent() const
{
    juce::Component *c = nullptr;
    if (view && zgetfn(view, _sym_getcomponent))
        object_method(view, _sym_getcomponent, &c);
    return c;
}

void TarskDeviceComponent::makeVisible(const ChildWindowHost *host)
{
    juce::Component *c = askViewComponent();
    if (c && isShowing()) {
        // Shown already: out of the old holder first, so the view's
        // component is never a child twice over.
        makeInvisible();
        c = askViewComponent();
    }
    if (c) {
        viewComponent = c;
        c->setBounds(0, 0, getWidth(), getHeight());
        addAndMakeVisible(c, -1);
        updateDeviceRects();
        setVisible(true);
    }
    if (host)
        AddAsChildWindow(this, *host);
    if (view && zgetfn(view, S("seteventcontextparam")))
        object_method(view, S("seteventcontextparam"), owner);
}
