// FavoriteSaveComponent: the snippet save strip of a patcher frame.

#include "jpatcherlib/browser/FavoriteSaveComponent.h"

#include "jpatcherlib/browser/favoritesave.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstring>

FavoriteSaveComponent::FavoriteSaveComponent(PatcherFrameComponent &f) : frame(f)
{
    field = std::make_unique<ClearableTextEditor>();
    field->setShowsSearchIcon(false);
    field->setShowsClearButton(true);
    field->setBackgroundColour(juce::Colours::white);
    field->getTextEditor().addListener(this);
    addChildComponent(field.get());

    link = std::make_unique<UnderlinedButton>("View in Browser");
    link->setFont(kivwidgets::systemFont(14.0f, juce::Font::bold), false,
                  juce::Justification::centredLeft);
    link->changeWidthToFitText();
    link->setColour(juce::HyperlinkButton::textColourId,
                    kivwidgets::namedColour("favicolor", juce::Colour(0xff9fd4ff)));
    link->addListener(this);
    addChildComponent(link.get());

    addMouseListener(this, true);
    // Until its command's toolbar item places it, the strip sits at the
    // bottom left of the frame.
    setBounds(0, juce::jmax(0, frame.getHeight() - 30), stripWidth, 30);
}

FavoriteSaveComponent::~FavoriteSaveComponent()
{
    if (listening)
        frame.removeComponentListener(this);
    field->getTextEditor().removeListener(this);
    link->removeListener(this);
    // A save still served when the frame goes is ended like a closed strip.
    if (owner)
        tellOwner("cleanup");
}

void FavoriteSaveComponent::tellOwner(const char *message)
{
    object *o = owner;
    if (std::strcmp(message, "cleanup") == 0)
        owner = nullptr;  // "cleanup" frees it
    if (o)
        object_method(o, gensym(message));
}

void FavoriteSaveComponent::setOwner(object *o)
{
    if (owner && owner != o)
        tellOwner("cleanup");
    owner = o;
    count = 1;
    if (owner)
        object_method(owner, gensym("getcount"), &count);
}

juce::String FavoriteSaveComponent::getTitle() const
{
    if (!done)
        return "Save Snippet";
    return cancelled ? "Save cancelled" : "Snippet saved!";
}

void FavoriteSaveComponent::place()
{
    if (!owner)
        return;
    long command = 0;
    object_method(owner, gensym("getcmd"), &command);
    symbol *name = favoritesave_commandname(command);
    juce::Component *item = name ? frame.getToolbarItemComponent(name) : nullptr;
    if (!item)
        return;
    const juce::Rectangle<int> itemOnScreen = item->getScreenBounds();
    const juce::Point<int> at = frame.getLocalPoint(
        nullptr, juce::Point<int>(itemOnScreen.getRight(),
                                  frame.getScreenBounds().getBottom() - itemOnScreen.getHeight()));
    int x = at.x;
    if (x + stripWidth > frame.getWidth())
        x = frame.getWidth() - stripWidth;
    setBounds(x, at.y, stripWidth, itemOnScreen.getHeight());
}

void FavoriteSaveComponent::setEditing(bool editing)
{
    if (editing) {
        stopTimer();
        const char *text = nullptr;
        if (owner)
            object_method(owner, gensym("gettext"), &text);
        field->getTextEditor().setText(text ? juce::String::fromUTF8(text) : juce::String(),
                                       juce::dontSendNotification);
        place();
        if (getParentComponent() != &frame)
            frame.addChildComponent(this);
        setAlpha(1.0f);
        setVisible(true);
        toFront(false);
        field->setVisible(true);
        link->setVisible(false);
        resized();
        done = returnPressed = cancelled = closePending = false;
        field->getTextEditor().selectAll();
        takeFocusLater(kFocusTicks, 0);
        if (!listening)
            frame.addComponentListener(this);
        listening = true;
    } else {
        if (listening)
            frame.removeComponentListener(this);
        listening = false;
        field->setVisible(false);
        startTimer(cancelled ? 1000 : 3000);
        done = true;
        if (count >= 2 && !cancelled) {
            link->setVisible(true);
            resized();
        }
        repaint();
        favoritesave_dismissed();
    }
}

// The field takes the keys once the window has them. The strip opens from a
// menu: when the menu goes, its window is raised and, as the window gets
// the keyboard back, the toolkit hands it to what had it before the menu
// (the canvas), whatever took it meanwhile; a field asking while another
// window has the keyboard gets nothing. So the field asks again, a few
// times a second, until it has kept the keys for a while; a click elsewhere
// in that while cancels the save as ever, which ends the asking.
void FavoriteSaveComponent::takeFocusLater(int ticksLeft, int heldFor)
{
    constexpr int kTickMs = 30, kHeldTicks = 4;
    juce::Component::SafePointer<FavoriteSaveComponent> strip(this);
    juce::Timer::callAfterDelay(kTickMs, [strip, ticksLeft, heldFor] {
        if (strip == nullptr || strip->done || !strip->field->isShowing())
            return;
        juce::TextEditor &editor = strip->field->getTextEditor();
        auto *peer = strip->getPeer();
        const bool held = editor.hasKeyboardFocus(true) && peer && peer->isFocused();
        if (!held)
            editor.grabKeyboardFocus();
        if ((held && heldFor + 1 >= kHeldTicks) || ticksLeft <= 0)
            return;
        strip->takeFocusLater(ticksLeft - 1, held ? heldFor + 1 : 0);
    });
}

void FavoriteSaveComponent::paint(juce::Graphics &g)
{
    g.fillAll(kivwidgets::namedColour("patcher_io_connected_outside", juce::Colour(128, 128, 128)));
    g.setColour(juce::Colours::white);
    g.setFont(kivwidgets::systemFont(14.0f));
    g.drawText(getTitle(), labelOffset, 0, 100, getHeight(), juce::Justification::centredLeft,
               true);
}

void FavoriteSaveComponent::resized()
{
    const int x = (int)std::lround(0.33 * getWidth());
    const juce::Rectangle<int> r(x, 6, getWidth() - labelOffset - x, getHeight() - 12);
    field->setBounds(r);
    if (link->isVisible())
        link->setBounds(r.withX(x + 50));
}

void FavoriteSaveComponent::mouseEnter(const juce::MouseEvent &) { mouseInside = true; }

void FavoriteSaveComponent::mouseExit(const juce::MouseEvent &)
{
    if (isMouseOver(true))
        return;  // only onto one of the strip's own parts
    mouseInside = false;
    if (closePending)
        close();
}

void FavoriteSaveComponent::textEditorReturnKeyPressed(juce::TextEditor &e)
{
    if (owner)
        object_method(owner, gensym("favoritesavereturnkey"), e.getText().toRawUTF8());
    returnPressed = true;
    setEditing(false);
}

void FavoriteSaveComponent::textEditorEscapeKeyPressed(juce::TextEditor &e)
{
    textEditorFocusLost(e);
}

void FavoriteSaveComponent::textEditorFocusLost(juce::TextEditor &e)
{
    if (done)
        return;  // the field hides once the save is over: that is no answer
    if (owner)
        object_method(owner, gensym("favoritesavefocuslost"), e.getText().toRawUTF8());
    if (!returnPressed && !cancelled) {
        cancelled = true;
        setEditing(false);
    }
}

void FavoriteSaveComponent::buttonClicked(juce::Button *b)
{
    if (b != link.get())
        return;
    tellOwner("editclicked");
    close();
}

void FavoriteSaveComponent::timerCallback()
{
    stopTimer();
    if (isMouseOver(true))
        closePending = true;
    else
        close();
}

void FavoriteSaveComponent::componentMovedOrResized(juce::Component &c, bool, bool)
{
    if (&c == &frame)
        place();
}

void FavoriteSaveComponent::close()
{
    stopTimer();
    closePending = false;
    if (isVisible())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, 400);
    setVisible(false);
    tellOwner("cleanup");
}
