// Layer jpatcherlib/widgets; uses: the toolkit only.
// HypertextComponent: flowing text appended run by run, each run in its own
// font and colour, some runs links with a target and a tooltip. Runs are
// split into words ("tokens") and laid out to the component's width (or the
// width of the viewport that shows it), after which the component takes the
// text's height. A press and release on the same link tells the listeners
// its target. There is no markup: only appendLink makes links. The
// component owns its layout; listeners are not owned. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class HypertextComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    struct Link {
        juce::String target, tooltip;
        int firstToken = 0, lastToken = -1;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void linkClicked(HypertextComponent *source, const juce::String &target) = 0;
        virtual void mouseOverLink(HypertextComponent *, const juce::String &) {}
    };

    // viewport, when given, is the one that shows this component.
    explicit HypertextComponent(juce::Viewport *viewport = nullptr);
    ~HypertextComponent() override;

    void appendText(const juce::String &text, const juce::Font &font, juce::Colour colour);
    // Appends a link; the layout follows at the next appendText, resize,
    // border or justification change.
    void appendLink(const juce::String &text, const juce::String &target,
                    const juce::String &tooltip, const juce::Font &font, juce::Colour colour);
    void clear();
    void setBorder(int x, int y);
    void setJustification(juce::Justification j);
    void setDefaultTextColour(juce::Colour c) { defaultTextColour = c; }
    void addLinkListener(Listener *l);
    void removeLinkListener(Listener *l);

    bool isMouseOverLink(const juce::MouseEvent &e, Link *&link) const;
    // The spacing rule between runs: what of text is appended, after a
    // separating space when one is due (that space is appended here).
    juce::String verifyText(const juce::String &text, const juce::Font &font, juce::Colour colour);
    void relayout();

    // The text laid out so far, tokens joined, and the token count.
    juce::String getPlainText() const;
    int getNumTokens() const noexcept { return (int)tokens.size(); }
    const std::vector<std::unique_ptr<Link>> &getLinks() const noexcept { return links; }
    float getTextHeight() const noexcept { return textHeight; }

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    struct Token {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
        bool space = false, newline = false;
        juce::Rectangle<float> bounds;
    };

    void addTokens(const juce::String &text, const juce::Font &font, juce::Colour colour);
    float layoutTo(float width);
    int tokenAt(juce::Point<float> p) const;

    std::vector<std::unique_ptr<Link>> links;
    std::vector<Token> tokens;
    juce::ListenerList<Listener> listeners;
    juce::Colour defaultTextColour = juce::Colours::black;
    juce::Justification justification = juce::Justification::centredLeft;
    Link *pressedLink = nullptr;
    juce::Viewport *viewport;
    int borderX = 0, borderY = 0;
    juce::juce_wchar lastChar = 0;
    float textHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HypertextComponent)
};
