// The top-level window component (see the header). The set of windows
// holding cascade positions is process-wide and main-thread only, like the
// windows themselves.

#include "core/internal/callcast.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/shell/KivTopLevelWindow.h"

#include "jpatcherlib/look/TrackingTooltipWindow.h"
#include "jpatcherlib/shell/KivMenuModel.h"
#include "jpatcherlib/shell/WindowRefreshGate.h"
#include "jpatcherlib/widgets/ActivationRepaint.h"
#include "kiv/atom.h"
#include "kiv/jcommand.h"
#include "kiv/jwind.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/sysmem.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/mess.h"
#include "kiv/method.h"

#include <algorithm>
#include <set>

namespace {

std::set<const KivTopLevelWindow *> g_cascaded;  // each window holding a start position

object *kiv() { return _sym_kiv->thing; }

void kiv_setobj(const char *name, object *value)
{
    if (object *k = kiv()) {
        atom a;
        atom_setobj(&a, value);
        // The attributes are not for users to set: write through the setter
        // the receiver installed, which keeps the field.
        object_attr_setvalueof(k, gensym(name), 1, &a);
    }
}

}  // namespace

int KivTopLevelWindow::chooseCascadeSlot(const signed char counts[6])
{
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (counts[i] < counts[best])
            best = i;
    return best;
}

KivTopLevelWindow::KivTopLevelWindow(t_jwind *window, object *ownerObject)
    : juce::DocumentWindow({}, juce::Colours::lightgrey, juce::DocumentWindow::allButtons, false),
      windowObject(window), owner(ownerObject)
{
    setWantsKeyboardFocus(false);
    setUsingNativeTitleBar(true);
    setDropShadowEnabled(false);
    setResizable(true, false);
    setConstrainer(&constrainer);
    if (KivMenuModel *model = KivMenuModel::getInstance(); model && jwind_menubarisshown())
        setMenuBar(model, KivMenuModel::barHeight);
    updateSizeLimits();
    setBounds(0, 0, 800, 600);
    addToDesktop(getDesktopWindowStyleFlags());
    WindowRefreshGate::install(*this);
    TrackingTooltipWindow::listenTo(*this);

    // A window holds its start position while it stands there: the window
    // manager moves it a little as it frames it, and a window the user
    // moved elsewhere has left it for the next new one.
    signed char counts[6] = {0, 0, 0, 0, 0, 0};
    for (const KivTopLevelWindow *w : g_cascaded)
        if (w->getPosition().getDistanceFrom(w->cascadePosition) <= kCascadeStep)
            counts[w->cascadeSlot]++;
    cascadeSlot = chooseCascadeSlot(counts);
    auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()
                    ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                    : juce::Rectangle<int>(0, 0, 1024, 768);
    juce::BorderSize<int> frame;
    if (auto *peer = getPeer())
        if (auto f = peer->getFrameSizeIfPresent())
            frame = *f;
    setTopLeftPosition(area.getX() + frame.getLeft() + kCascadeStep * (cascadeSlot + 1),
                       area.getY() + frame.getTop() + kCascadeStep * (cascadeSlot + 1));
    cascadePosition = getPosition();
    g_cascaded.insert(this);
    updateTitle();
    updateDirty();
    updateBackgroundColor();
}

KivTopLevelWindow::~KivTopLevelWindow()
{
    makeInvisible();
    setMenuBar(nullptr);
    removeFromDesktop();
}

void KivTopLevelWindow::setSizeLimits(int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    askedLimits[0] = minWidth, askedLimits[1] = minHeight;
    askedLimits[2] = maxWidth, askedLimits[3] = maxHeight;
    updateSizeLimits();
}

void KivTopLevelWindow::updateSizeLimits()
{
    int bar = 0;
    if (auto *shown = dynamic_cast<juce::MenuBarComponent *>(getMenuBarComponent()))
        if (juce::MenuBarModel *model = shown->getModel()) {
            const juce::StringArray titles = model->getMenuBarNames();
            for (int i = 0; i < titles.size(); ++i)
                bar += getLookAndFeel().getMenuBarItemWidth(*shown, i, titles[i]);
            juce::BorderSize<int> frame = getBorderThickness();
            if (auto *peer = getPeer())
                if (auto f = peer->getFrameSizeIfPresent())
                    frame = *f;
            bar += frame.getLeftAndRight();
        }
    const int minWidth = std::max(askedLimits[0], bar);
    constrainer.setSizeLimits(minWidth, askedLimits[1], std::max(askedLimits[2], minWidth),
                              askedLimits[3]);
    if (isOnDesktop() && getWidth() < minWidth)
        setSize(minWidth, getHeight());
}

void KivTopLevelWindow::releaseCascadeSlot()
{
    g_cascaded.erase(this);
    cascadeSlot = 127;
}

void KivTopLevelWindow::makeVisible()
{
    auto bounds = getBounds();
    updateComponent();
    setBounds(bounds);
    if (!isVisible()) {
        shownAt = juce::Time::getMillisecondCounter();
        awaitingPlacement = g_cascaded.count(this) &&
                            getPosition().getDistanceFrom(cascadePosition) <= kCascadeStep;
    }
    setVisible(true);
    toFront(true);
}

void KivTopLevelWindow::makeInvisible()
{
    setVisible(false);
    jwind_checkactive(windowObject);
    clearContentComponent();
    releaseCascadeSlot();
}

void KivTopLevelWindow::updateComponent()
{
    juce::Component *content = nullptr;
    if (owner && zgetfn(owner, _sym_getcomponent))
        object_method(owner, _sym_getcomponent, &content);
    if (content && content != getContentComponent())
        setContentNonOwned(content, false);
}

void KivTopLevelWindow::updateTitle()
{
    symbol *title = jwind_owner_getsym(owner, "title");
    setName(juce::String::fromUTF8(title ? title->name : ""));
}

void KivTopLevelWindow::updateDirty()
{
    bool now = jwind_owner_getlong(owner, "dirty") != 0;
    if (now == dirty)
        return;
    dirty = now;
    // The edited mark of the platform's title bar: on Linux the title shows it.
    updateTitle();
    if (dirty)
        setName(getName() + " *");
}

juce::Colour KivTopLevelWindow::getOwnerBackgroundColor() const
{
    object *target = windowObject ? windowObject->commandtarget : nullptr;
    double rgba[4];
    long count = 0;
    atom *atoms = nullptr;
    if (target && object_attr_getvalueof(target, _sym_bgcolor, &count, &atoms) == 0 && count >= 4) {
        for (int i = 0; i < 4; ++i)
            rgba[i] = atom_getfloat(atoms + i);
        sysmem_freeptr(atoms);
        return juce::Colour::fromFloatRGBA((float)rgba[0], (float)rgba[1], (float)rgba[2],
                                           (float)rgba[3]);
    }
    if (atoms)
        sysmem_freeptr(atoms);
    return juce::Colours::lightgrey;
}

void KivTopLevelWindow::updateBackgroundColor()
{
    juce::Colour c = getOwnerBackgroundColor();
    if (!hasNoTitleBar)
        c = c.withAlpha(1.0f);
    setBackgroundColour(c);
}

void KivTopLevelWindow::paint(juce::Graphics &g)
{
    juce::Colour c = getOwnerBackgroundColor();
    if (!hasNoTitleBar)
        c = c.withAlpha(1.0f);
    g.fillAll(c);
}

void KivTopLevelWindow::moved()
{
    juce::DocumentWindow::moved();
    // The toolkit may leave the asked position out of what it tells the
    // window manager, which then places a new window where it likes: put
    // back on its start position once, as soon as the window manager has
    // framed it (the moves before that, through the origin among them, are
    // the toolkit's own), before anyone could have moved it. A window
    // nobody frames is left alone after a few seconds.
    if (!awaitingPlacement || !isVisible())
        return;
    if (juce::Time::getMillisecondCounter() - shownAt > 5000) {
        awaitingPlacement = false;
        return;
    }
    juce::BorderSize<int> frame;
    if (auto *peer = getPeer())
        if (auto f = peer->getFrameSizeIfPresent())
            frame = *f;
    if (frame.isEmpty() || getPosition().isOrigin())
        return;
    awaitingPlacement = false;
    if (getPosition().getDistanceFrom(cascadePosition) <= kCascadeStep)
        return;
    // Where the window manager puts a window asked for there: its frame's
    // corner on the position.
    const juce::Point<int> at = cascadePosition + juce::Point<int>(frame.getLeft(), frame.getTop());
    setTopLeftPosition(at);
}

// A tooltip of the window the user was at is not left over a new one.
void KivTopLevelWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();
    if (isVisible())
        if (TrackingTooltipWindow *tip = kivlook_tooltipwindow())
            tip->dismissUntilMoved();
}

void KivTopLevelWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    noteActive(isActiveWindow());
}

// The kiv object's record of the active window, and the owner told.
void KivTopLevelWindow::noteActive(bool active)
{
    atom a;
    object *target = windowObject ? windowObject->commandtarget : nullptr;
    if (active) {
        windowObject->active = 1;
        kiv_setobj("activewindow", (object *)windowObject);
        if (!isFloating)
            kiv_setobj("activenonfloatingwindow", (object *)windowObject);
        atom_setlong(&a, -1);
    } else {
        windowObject->active = 0;
        atom_setlong(&a, 0);
    }
    if (target && zgetfn(target, _sym_activate))
        object_method_typed(target, _sym_activate, 1, &a, nullptr);
    kivwidgets::tellActivationChanged(*this);
    kivwidgets::repaintWhatActivationChanges(*this);
}

void KivTopLevelWindow::bringToFront()
{
    toFront(true);
    // The framework only asks the window manager to activate the window and
    // hears back from it; with none (or one that refuses) the window chosen
    // would never become the active one, and the menus would go on following
    // the window before it. Only our own record counts here: the framework's
    // view trails the focus events, and may still call this window active
    // after another one was chosen in the meantime.
    if (windowObject->active)
        return;
    if (object *k = kiv()) {
        auto *before = (t_jwind *)object_attr_getobj(k, _sym_activewindow);
        if (before && before != windowObject && before->window)
            before->window->noteActive(false);
    }
    noteActive(true);
}

void KivTopLevelWindow::closeButtonPressed() { jwind_close(windowObject); }

bool KivTopLevelWindow::keyPressed(const juce::KeyPress &key)
{
    if (closesOnEscape && key == juce::KeyPress(juce::KeyPress::escapeKey)) {
        jwind_close(windowObject);
        return true;
    }
    return KivMenuModel::processKey(key, windowObject) || juce::DocumentWindow::keyPressed(key);
}

int KivTopLevelWindow::getDesktopWindowStyleFlags() const
{
    int style = juce::DocumentWindow::getDesktopWindowStyleFlags();
    // The system's own style bits never reach the framework's flag word,
    // where 0x800 means something else.
    if (!hasZoom)
        style &= ~juce::ComponentPeer::windowHasMaximiseButton;
    if (!hasMinimise)
        style &= ~juce::ComponentPeer::windowHasMinimiseButton;
    if (!hasClose)
        style &= ~juce::ComponentPeer::windowHasCloseButton;
    if (hasNoTitleBar)
        style &= ~juce::ComponentPeer::windowHasTitleBar;
    return style;
}

bool KivTopLevelWindow::getStyle(int flag) const
{
    switch (flag) {
    case floating:
        return isFloating;
    case noTitleBar:
        return hasNoTitleBar;
    case hud:
        return isHud;
    case juce::ComponentPeer::windowHasMaximiseButton:
        return hasZoom;
    case juce::ComponentPeer::windowHasMinimiseButton:
        return hasMinimise;
    case juce::ComponentPeer::windowHasCloseButton:
        return hasClose;
    case juce::ComponentPeer::windowIsResizable:
        return isResizable();
    default:
        return false;
    }
}

void KivTopLevelWindow::setStyle(int flag, bool on)
{
    bool *field = nullptr;
    switch (flag) {
    case floating:
        field = &isFloating;
        break;
    case noTitleBar:
        field = &hasNoTitleBar;
        break;
    case hud:
        field = &isHud;
        break;
    case juce::ComponentPeer::windowHasMaximiseButton:
        field = &hasZoom;
        break;
    case juce::ComponentPeer::windowHasMinimiseButton:
        field = &hasMinimise;
        break;
    case juce::ComponentPeer::windowHasCloseButton:
        field = &hasClose;
        break;
    case juce::ComponentPeer::windowIsResizable:
        setResizable(on, false);
        return;
    default:
        return;
    }
    if (*field == on)
        return;
    *field = on;
    if (flag == floating)
        setAlwaysOnTop(on);
    recreateDesktopWindow();
}

void KivTopLevelWindow::endBatch()
{
    inBatch = false;
    if (recreatePending) {
        recreatePending = false;
        recreateDesktopWindow();
    }
}

void KivTopLevelWindow::recreateDesktopWindow()
{
    if (!isOnDesktop())
        return;
    if (inBatch) {
        recreatePending = true;
        return;
    }
    auto bounds = getBounds();
    bool wasVisible = isVisible();
    if (owner && zgetfn(owner, _sym_recreate_invis))
        object_method(owner, _sym_recreate_invis);
    setVisible(false);
    removeFromDesktop();
    updateBackgroundColor();
    int buttons = (hasMinimise ? minimiseButton : 0) | (hasZoom ? maximiseButton : 0) |
                  (hasClose ? closeButton : 0);
    setTitleBarButtonsRequired(hasNoTitleBar ? 0 : buttons, false);
    setUsingNativeTitleBar(!hasNoTitleBar);
    addToDesktop(getDesktopWindowStyleFlags());
    WindowRefreshGate::install(*this);
    setVisible(wasVisible);
    if (owner && zgetfn(owner, _sym_recreate_vis))
        object_method(owner, _sym_recreate_vis);
    setBounds(bounds.expanded(1));
    setBounds(bounds);
}

void KivTopLevelWindow::moveIfOffDisplay()
{
    juce::BorderSize<int> frame;
    if (auto *peer = getPeer())
        if (auto f = peer->getFrameSizeIfPresent())
            frame = *f;
    int top = frame.getTop();
    if (!hasNoTitleBar && top == 0)
        top = 20;
    juce::Rectangle<int> strip(getX() - frame.getLeft(), getY() - top,
                               getWidth() + frame.getLeft() + frame.getRight(), top);
    juce::RectangleList<int> all;
    const auto &displays = juce::Desktop::getInstance().getDisplays().displays;
    for (const auto &d : displays)
        all.add(d.userArea);
    if (displays.isEmpty() || all.containsRectangle(strip))
        return;
    juce::Rectangle<int> nearest;
    int best = 1000000;
    for (const auto &d : displays) {
        int dist = (int)d.userArea.getTopLeft().getDistanceFrom(strip.getTopLeft());
        if (dist < best) {
            best = dist;
            nearest = d.userArea;
        }
    }
    int dx = 0, dy = 0;
    if (strip.getX() < nearest.getX())
        dx = nearest.getX() - strip.getX();
    else if (strip.getRight() > nearest.getRight())
        dx = nearest.getRight() - strip.getRight();
    if (strip.getY() < nearest.getY())
        dy = nearest.getY() - strip.getY();
    else if (strip.getY() + top > nearest.getBottom())
        dy = nearest.getBottom() - top - getHeight() / 2 - strip.getY();
    setTopLeftPosition(getX() + dx, getY() + dy);
}
