// A host program's window for the host device window's tests, a device's
// view component to show in it, and what the screen then shows.

#include "jpatcherlib/hosting/TarskDeviceComponent.h"
#include "jpatcherlib/view/popups/ChildWindow.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include <algorithm>
#include <cstring>

namespace {

// A window of the host: grey, on the desktop at the screen place given, its
// content rectangle told the host's way (from the bottom of the main screen).
class ProbeHostWindow : public juce::Component, public ChildWindowHost
{
public:
    explicit ProbeHostWindow(juce::Rectangle<int> place)
    {
        setWantsKeyboardFocus(true);
        setBounds(place);
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
        setVisible(true);
    }
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colour(0xff505860)); }
    juce::Rectangle<double> getContentRectFromBottom() const override
    {
        const auto b = getScreenBounds().toDouble();
        return {b.getX(), getMainScreenHeight() - b.getBottom(), b.getWidth(), b.getHeight()};
    }
    double getMainScreenHeight() const override
    {
        const auto *d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        return d ? d->totalArea.getHeight() : 0.0;
    }
    juce::Component *getWindowComponent() const override
    {
        return const_cast<ProbeHostWindow *>(this);
    }
};

// A device's view: four coloured quarters and a frame, so that a picture
// shows which part of it is in sight.
class ProbeViewComponent : public juce::Component
{
public:
    ProbeViewComponent() { setWantsKeyboardFocus(true); }
    void paint(juce::Graphics &g) override
    {
        const auto b = getLocalBounds();
        const int w = b.getWidth() / 2, h = b.getHeight() / 2;
        g.setColour(juce::Colours::indianred);
        g.fillRect(0, 0, w, h);
        g.setColour(juce::Colours::seagreen);
        g.fillRect(w, 0, b.getWidth() - w, h);
        g.setColour(juce::Colours::steelblue);
        g.fillRect(0, h, w, b.getHeight() - h);
        g.setColour(juce::Colours::goldenrod);
        g.fillRect(w, h, b.getWidth() - w, b.getHeight() - h);
        g.setColour(juce::Colours::black);
        g.drawRect(b, 3);
    }
};

long put(const long *values, long count, long *out, long n)
{
    const long k = std::min(count, n);
    for (long i = 0; i < k; ++i)
        out[i] = values[i];
    return k;
}

long put_rect(juce::Rectangle<int> r, long *out, long n)
{
    const long v[4] = {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
    return put(v, 4, out, n);
}

long count_holders()
{
    long holders = 0;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<TarskDeviceCompHolder *>(desktop.getComponent(i)))
            ++holders;
    return holders;
}

}  // namespace

KIV_EXPORT void *tarskwind_probe_newhost(long x, long y, long w, long h)
{
    return static_cast<ChildWindowHost *>(new ProbeHostWindow({(int)x, (int)y, (int)w, (int)h}));
}

KIV_EXPORT void tarskwind_probe_freehost(void *host)
{
    delete static_cast<ProbeHostWindow *>(static_cast<ChildWindowHost *>(host));
}

KIV_EXPORT void *tarskwind_probe_newview(long w, long h)
{
    auto *c = new ProbeViewComponent;
    c->setSize((int)w, (int)h);
    return static_cast<juce::Component *>(c);
}

KIV_EXPORT void tarskwind_probe_freeview(void *view)
{
    delete static_cast<juce::Component *>(view);
}

KIV_EXPORT long tarskwind_probe_focus(void *target)
{
    auto *c = static_cast<juce::Component *>(target);
    if (!c)
        return -1;
    c->grabKeyboardFocus();
    return c->hasKeyboardFocus(true) ? 1 : 0;
}

KIV_EXPORT long tarskwind_probe_hostfocus(void *host)
{
    auto *c = static_cast<ProbeHostWindow *>(static_cast<ChildWindowHost *>(host));
    if (!c)
        return -1;
    return c->hasKeyboardFocus(true) ? 1 : 0;
}

KIV_EXPORT long tarskwind_probe(object *w, const char *what, long *out, long n)
{
    TarskDeviceComponent *c = tarskwind_getcomponent(w);
    if (!c || !what || !out)
        return -1;
    juce::Component *view = c->getViewComponent();
    if (!std::strcmp(what, "bounds"))
        return put_rect(c->getBounds(), out, n);
    if (!std::strcmp(what, "screen"))
        return put_rect(c->getScreenBounds(), out, n);
    if (!std::strcmp(what, "view"))
        return view ? put_rect(view->getBounds(), out, n) : 0;
    if (!std::strcmp(what, "state")) {
        // children, whether the view's component is one of them, whether the
        // surface sits in a holder window, the holder windows on the desktop,
        // whether it shows
        const long v[5] = {c->getNumChildComponents(), view && view->getParentComponent() == c,
                           dynamic_cast<TarskDeviceCompHolder *>(c->getParentComponent()) !=
                               nullptr,
                           count_holders(), c->isShowing()};
        return put(v, 5, out, n);
    }
    if (!std::strcmp(what, "colour")) {
        const long v[1] = {(long)c->getOwnerBackgroundColor().getARGB()};
        return put(v, 1, out, n);
    }
    return -1;
}

// The host's window with the device's holder drawn where it stands over it.
KIV_EXPORT long tarskwind_probe_writeimage(void *host, const char *filename)
{
    auto *h = static_cast<ProbeHostWindow *>(static_cast<ChildWindowHost *>(host));
    if (!h || !filename || !*filename)
        return -1;
    juce::Image image = h->createComponentSnapshot(h->getLocalBounds(), false, 1.0f);
    {
        juce::Graphics g(image);
        auto &desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto *holder = dynamic_cast<TarskDeviceCompHolder *>(desktop.getComponent(i))) {
                if (!holder->isVisible())
                    continue;
                const auto at = holder->getScreenPosition() - h->getScreenPosition();
                g.drawImageAt(
                    holder->createComponentSnapshot(holder->getLocalBounds(), false, 1.0f), at.x,
                    at.y);
            }
    }
    return probes::write_png(image, filename);
}
