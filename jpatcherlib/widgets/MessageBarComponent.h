// Layer jpatcherlib/widgets; uses: the toolkit only.
// MessageBarComponent: the strip a patcher window shows above its patcher to
// report one object's problem: a title, the message, an optional link, an
// optional "Don't show again" box (its choice stored in the simple
// preferences under the message's identifier, so the message stays away)
// and a circular close button. The patcher frame owns the bar and listens
// to it. KivHyperlinkButton, its link, opens only http and https addresses
// itself and leaves every other address to the bar's listeners.
// Message thread.
#pragma once

#include "jpatcherlib/widgets/CheckBoxToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MessageBarComponent;

class MessageBarComponentListener
{
public:
    virtual ~MessageBarComponentListener() = default;
    virtual void messageBarClicked(MessageBarComponent *) {}
    virtual void messageBarClearButtonClicked(MessageBarComponent *) {}
    virtual void messageBarLinkButtonClicked(MessageBarComponent *, juce::Button *) {}
};

class KivHyperlinkButton : public juce::HyperlinkButton
{
public:
    KivHyperlinkButton(const juce::String &linkText, const juce::URL &address)
        : juce::HyperlinkButton(linkText, address)
    {}
    // Whether the bar's link opens this address in the browser itself.
    static bool opensInBrowser(const juce::URL &url);
    void clicked() override;
};

class MessageBarComponent : public juce::Component, public juce::Button::Listener
{
public:
    MessageBarComponent();
    ~MessageBarComponent() override;

    // Shows the message; true when nothing is shown (an empty message, or
    // one the user asked not to see again).
    bool setMessage(const juce::String &title, const juce::String &message,
                    const juce::String &linkText, const juce::String &linkAddress,
                    const char *identifier, const juce::String &label);
    void setDontShowAgain(const char *identifier, const juce::String &label);
    void addHyperLink(const juce::String &text, const juce::String &address);
    void removeHyperLink();

    void addListener(MessageBarComponentListener *l) { listeners.add(l); }
    void removeListener(MessageBarComponentListener *l) { listeners.remove(l); }

    void setFont(const juce::Font &f) { font = f; }
    const juce::Font &getFont() const noexcept { return font; }
    CheckBoxToggleButton *getCheckBox() const noexcept { return checkBox.get(); }
    KivHyperlinkButton *getLinkButton() const noexcept { return link.get(); }
    juce::Rectangle<int> makeClearButtonRect() const;
    juce::String getTooltip() { return {}; }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void buttonClicked(juce::Button *b) override;

    int hyperLinkWidth = 0;

private:
    template <class F> void callListeners(F f)
    {
        // Last to first, as the listeners were always told.
        for (int i = listeners.size(); --i >= 0;)
            f(*listeners.getListeners()[i]);
    }

    juce::String title, message;
    juce::String identifier;
    bool hasIdentifier = false;
    juce::Font font{13.0f};
    std::unique_ptr<CheckBoxToggleButton> checkBox;
    std::unique_ptr<KivHyperlinkButton> link;
    std::unique_ptr<juce::URL> address;
    juce::ListenerList<MessageBarComponentListener> listeners;
    bool pressed = false, pressedAndOver = false;
};
