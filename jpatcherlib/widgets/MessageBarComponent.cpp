// MessageBarComponent: the message, its link and its "Don't show again"
// choice, the layout that hides the check box when the bar is too narrow,
// the yellow strip and the close button's press-and-release. Message thread.

#include "jpatcherlib/widgets/MessageBarComponent.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

// Only the web's own schemes go to the browser: "httpfoo:" or a mail
// address is left to the listeners.
bool KivHyperlinkButton::opensInBrowser(const juce::URL &url)
{
    // Lower case first, so that "HTTPS" matches; the whole scheme is compared, not a prefix.
    const juce::String scheme = url.getScheme().toLowerCase();
    return scheme == "http" || scheme == "https";
}

void KivHyperlinkButton::clicked()
{
    // Skipping the base call just keeps the browser closed: the toolkit notifies button listeners
    // separately, so the bar still hears the click.
    if (opensInBrowser(getURL()))
        juce::HyperlinkButton::clicked();
}

MessageBarComponent::MessageBarComponent() = default;

MessageBarComponent::~MessageBarComponent() { removeHyperLink(); }

// Answers true when there is nothing to show, because the message is empty or a nonzero preference
// is stored under id, and false when the message is to be displayed.
bool MessageBarComponent::setMessage(const juce::String &newTitle, const juce::String &newMessage,
                                     const juce::String &linkText, const juce::String &linkAddress,
                                     const char *id, const juce::String &label)
{
    title = newTitle;
    message = newMessage;
    juce::int64 stored = 0;
    // Without an id stored stays 0, so such a message cannot be suppressed by a preference.
    if (id)
        stored = kivwidgets::getPreference(id, 0);
    if (message.isEmpty() || stored != 0) {
        removeHyperLink();
        // Passing null removes the check box and forgets the identifier, so no preference can be
        // written for a hidden message.
        setDontShowAgain(nullptr, label);
        repaint();
        return true;
    }
    setDontShowAgain(id, label);
    if (linkText.isNotEmpty() || linkAddress.isNotEmpty())
        addHyperLink(linkText, linkAddress);
    repaint();
    return false;
}

void MessageBarComponent::setDontShowAgain(const char *id, const juce::String &label)
{
    // Kept apart from the string, which could not tell a null id from an empty one.
    hasIdentifier = id != nullptr;
    identifier = id ? juce::String(id) : juce::String();
    if (!id) {
        checkBox.reset();
        return;
    }
    if (checkBox)
        return;
    checkBox = std::make_unique<CheckBoxToggleButton>(
        label.isNotEmpty() ? label : kivwidgets::translate("Don't show again"));
    addAndMakeVisible(*checkBox);
    checkBox->setFont(font);
    checkBox->setColour(juce::ToggleButton::textColourId, juce::Colour(128, 128, 128));
    checkBox->addListener(this);
    // The new box has no bounds yet; resized places it and hides it again if the bar is too
    // narrow.
    resized();
}

void MessageBarComponent::addHyperLink(const juce::String &text, const juce::String &to)
{
    const juce::Font underlined = font.withStyle(juce::Font::underlined);
    removeHyperLink();
    address = std::make_unique<juce::URL>(to);
    link = std::make_unique<KivHyperlinkButton>(text, *address);
    addAndMakeVisible(*link);
    link->setBounds(hyperLinkWidth + 30, 0, underlined.getStringWidth(text) + 3, getHeight());
    link->setFont(underlined, false, juce::Justification::centred);
    link->addListener(this);
}

void MessageBarComponent::removeHyperLink()
{
    // Deleting the button also takes it out of its parent, so no separate removal is needed. With
    // no link present both resets do nothing.
    link.reset();
    address.reset();
}

juce::Rectangle<int> MessageBarComponent::makeClearButtonRect() const
{
    const int extra = pressedAndOver ? 1 : 0;
    const int y = getHeight() / 2 - 6;
    // The right margin equals the top one. In a bar of 300 by 30, y is 9 and the circle starts at
    // 279, ending 9 short of the edge; while pressed it moves to 280, 10.
    return {getWidth() - (y + 12) + extra, y + extra, 12, 12};
}

void MessageBarComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (link)
        link->setBounds(16, 0, hyperLinkWidth, h);
    if (checkBox) {
        const int c = (int)(checkBox->getFont().getHeight() - 1 + 8) +
                      font.getStringWidth(checkBox->getButtonText());
        // Repeats the x of makeClearButtonRect; change both together, or the check box will no
        // longer keep its 12 pixel gap from the close button.
        const int closeLeft = w - (h / 2 - 6 + 12) + (pressedAndOver ? 1 : 0);
        checkBox->setBounds((int)(closeLeft - 12 - c), 0, c, h);
        // With a title of 40, a colon of 4, a message of 100 and c of 120 the sum is 312: the box
        // is hidden at width 312 and appears at 313.
        const int needed = font.getStringWidth(title) + font.getStringWidth(":") +
                           font.getStringWidth(message) + 12 + c + 36;
        checkBox->setVisible(w > needed);
    }
}

void MessageBarComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    g.setGradientFill(juce::ColourGradient(juce::Colour(255, 242, 182), 0.0f, 0.0f,
                                           juce::Colour(250, 231, 147), 0.0f, (float)h, false));
    g.fillAll();
    const auto centred = juce::Justification::centredLeft;
    g.setColour(juce::Colours::black);
    if (title.isNotEmpty()) {
        const juce::Font underlined = font.withStyle(juce::Font::underlined);
        g.setFont(underlined);
        g.drawText(title, 10, 0, w - h, h, centred, true);
        g.setFont(font);
        // Drawn separately so that the title's underline does not run on beneath the colon.
        g.drawText(":", 10 + underlined.getStringWidth(title), 0, 100, h, centred, false);
    }
    g.setFont(font);
    const int t = font.getStringWidth(title) + font.getStringWidth(":");
    // Starts at t + 16 and is w - t - 38 wide, so the text ends 22 pixels before the right edge
    // and is shortened with an ellipsis if longer.
    g.drawText(message, t + 16, 0, w - t - 38, h, centred, true);
    const juce::Rectangle<float> close = makeClearButtonRect().toFloat();
    g.setColour(juce::Colour(128, 128, 128));
    g.fillEllipse(close);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    const float x = close.getX(), y = close.getY();
    g.drawLine(x + 3, y + 3, x + 9, y + 9, 1.5f);
    g.drawLine(x + 3, y + 9, x + 9, y + 3, 1.5f);
    g.setColour(juce::Colour(182, 186, 192));
    g.fillRect(0, h - 1, w, 1);
}

void MessageBarComponent::mouseDown(const juce::MouseEvent &e)
{
    // The sensitive area is a square as wide as the bar is high, larger than the drawn circle:
    // from x 270 in a bar of 300 by 30. A press there is not reported as a click on the bar.
    if (e.x >= getWidth() - getHeight()) {
        pressed = pressedAndOver = true;
        repaint();
        return;
    }
    callListeners([this](MessageBarComponentListener &l) { l.messageBarClicked(this); });
}

void MessageBarComponent::mouseDrag(const juce::MouseEvent &e)
{
    // A drag that began outside the close area must not make the button look pressed.
    if (!pressed)
        return;
    const int w = getWidth(), h = getHeight();
    const bool over = e.y >= 0 && e.y < h && e.x >= w - h && e.x < w;
    // Repaints just when the pointer crosses the edge of the area, not at each movement.
    if (over != pressedAndOver) {
        pressedAndOver = over;
        repaint();
    }
}

void MessageBarComponent::mouseUp(const juce::MouseEvent &e)
{
    if (!pressed)
        return;
    const int w = getWidth(), h = getHeight();
    const bool over = e.y >= 0 && e.y < h && e.x >= w - h && e.x < w;
    if (over) {
        // A listener may well delete the bar when it is closed; the pointer then turns null and
        // the members below must not be touched.
        juce::Component::SafePointer<MessageBarComponent> alive(this);
        callListeners(
            [this](MessageBarComponentListener &l) { l.messageBarClearButtonClicked(this); });
        if (!alive)
            return;
        pressedAndOver = false;
    }
    pressed = false;
    repaint();
}

void MessageBarComponent::buttonClicked(juce::Button *b)
{
    if (b == checkBox.get()) {
        // Ticking stores 1 and unticking 0. setMessage reads the value back under the same id and
        // suppresses the message when it is not 0.
        if (hasIdentifier)
            kivwidgets::setPreference(identifier.toRawUTF8(), checkBox->getToggleState() ? 1 : 0);
    } else if (b == link.get()) {
        callListeners(
            [this, b](MessageBarComponentListener &l) { l.messageBarLinkButtonClicked(this, b); });
    }
}
