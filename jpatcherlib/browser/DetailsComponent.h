// DetailsComponent: one view's description panel of a "details" box: a
// title line (a bold name, or the box's default title, a dash and digest),
// a description below it, and up to three underlined action links along
// the bottom that are shown only while a name is shown. A click on a link
// tells the box's clients "action" with the link's action. The view's box
// component owns it.
#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class DetailsComponent : public juce::Component, private juce::Button::Listener
{
public:
    explicit DetailsComponent(object *owner);
    ~DetailsComponent() override;

    // Shows the name (the defaults for the empty symbol); the role is kept.
    void setNameAndRole(symbol *name, symbol *role);
    symbol *getName() const noexcept { return name; }
    // Reads the box's texts and link attributes again.
    void update();

    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    void buttonClicked(juce::Button *b) override;
    void makeActionButton(int slot, const juce::String &label);

    object *box;
    symbol *name, *role;
    std::array<std::unique_ptr<juce::HyperlinkButton>, 3> buttons;
    std::array<symbol *, 3> actions;
    bool titleMade = false;  // the title is made by the first update
    juce::AttributedString title;
    juce::String description;
    juce::Font linkFont;
    bool showingDefaults = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DetailsComponent)
};
