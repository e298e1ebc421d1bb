// The markup box's component: runs from the layout become fonts and colours
// of the toolkit here, so the layout itself knows nothing of the toolkit.

#include "jpatcherlib/help/MarkupComponent.h"

#include "jpatcherlib/dataview/CharacterHeightFont.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

namespace {

// Builds a hypertext view, with or without a viewport around it, and a sink that turns laid-out
// runs into toolkit strings, fonts and colours before appending them. Text, links and
// justification go straight to the hypertext, while background and scroll requests pass through
// the component, which holds the fill colour and the viewport. Link clicks travel the other way,
// from the hypertext's listener call to an action message on the owning box.
juce::Colour to_colour(const MarkupColour &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

juce::Font to_font(const MarkupFont &f)
{
    int style = juce::Font::plain;
    if (f.bold)
        style |= juce::Font::bold;
    if (f.italic)
        style |= juce::Font::italic;
    if (f.underline)
        style |= juce::Font::underlined;
    // An empty face name selects the system font; any other is read as UTF-8.
    const juce::String face =
        f.face.empty() ? kivwidgets::systemFontName() : juce::String::fromUTF8(f.face.c_str());
    // A size of 0 or less becomes 1, so the font is never asked for with no height.
    return CharacterHeightFont(face, (float)juce::jmax(1, f.size), style).getFont();
}

class HypertextSink : public MarkupSink
{
public:
    HypertextSink(MarkupComponent &c, HypertextComponent &h) : component(c), hypertext(h) {}
    void setJustification(long j) override
    {
        // 1 centres, 2 aligns right, and 0 or any other value falls back to left.
        hypertext.setJustification(j == 1   ? juce::Justification::centred
                                   : j == 2 ? juce::Justification::right
                                            : juce::Justification::left);
    }
    void setBackground(const MarkupColour &c) override
    {
        component.setBackgroundColor(to_colour(c));
    }
    void scrollToTop() override { component.scrollToTop(); }
    void clear() override { hypertext.clear(); }
    void appendText(const std::string &text, const MarkupFont &font,
                    const MarkupColour &colour) override
    {
        // The layout's line break is a carriage return; the hypertext ends a
        // line at a line feed.
        const juce::String run =
            text == "\r" ? juce::String("\n") : juce::String::fromUTF8(text.c_str());
        hypertext.appendText(run, to_font(font), to_colour(colour));
    }
    void appendLink(const std::string &text, const std::string &target, const std::string &tooltip,
                    const MarkupFont &font, const MarkupColour &colour) override
    {
        hypertext.appendLink(
            juce::String::fromUTF8(text.c_str()), juce::String::fromUTF8(target.c_str()),
            juce::String::fromUTF8(tooltip.c_str()), to_font(font), to_colour(colour));
    }

private:
    MarkupComponent &component;
    HypertextComponent &hypertext;
};

}  // namespace

MarkupComponent::MarkupComponent(object *owner, bool withViewport) : box(owner)
{
    if (withViewport) {
        viewport = std::make_unique<juce::Viewport>();
        addAndMakeVisible(*viewport);
        hypertext = std::make_unique<HypertextComponent>(viewport.get());
        // The false keeps ownership here: the viewport only shows the hypertext and must not
        // delete it, as the unique_ptr does that.
        viewport->setViewedComponent(hypertext.get(), false);
        viewport->setWantsKeyboardFocus(false);
    } else {
        hypertext = std::make_unique<HypertextComponent>();
        addAndMakeVisible(*hypertext);
    }
    hypertext->addLinkListener(this);
    sink = std::make_unique<HypertextSink>(*this, *hypertext);
}

MarkupComponent::~MarkupComponent()
{
    hypertext->removeLinkListener(this);
    // Members die in reverse order of declaration, so the hypertext goes before the viewport.
    // Detaching it first leaves the viewport with no pointer to a deleted child.
    if (viewport)
        viewport->setViewedComponent(nullptr, false);
}

void MarkupComponent::setBackgroundColor(juce::Colour c)
{
    background = c;
    repaint();
}

void MarkupComponent::setBorderSize(int b)
{
    border = b;
    hypertext->setBorder(b, b);
    // The component's bounds have not changed, so the toolkit would not call this by itself for a
    // new border.
    resized();
    repaint();
}

void MarkupComponent::scrollToTop()
{
    if (viewport)
        viewport->setViewPosition(0, 0);
}

void MarkupComponent::paint(juce::Graphics &g) { g.fillAll(background); }

void MarkupComponent::resized()
{
    if (viewport)
        viewport->setBounds(0, 0, getWidth(), getHeight());
    hypertext->setBounds(0, 0, getWidth(), getHeight());
}

void MarkupComponent::linkClicked(HypertextComponent *, const juce::String &target)
{
    // The UTF-8 pointer belongs to the string, so it is good only while target lives.
    object_method(box, _sym_action, target.toRawUTF8());
}
