// The description panel of a "details" box (see DetailsComponent.h).

#include "jpatcherlib/browser/DetailsComponent.h"

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>

namespace {

// Paints a title and a description read from the box's attributes and offers up to three link
// buttons that notify the box's clients. setNameAndRole() drives it: it stores the symbols, has
// update() rebuild the text and make buttons, then lays out and repaints. Without a name the panel
// shows the default texts and colours and hides the buttons; showingDefaults carries that choice
// from update() to resized() and paint(). Until the first update() only the background and top
// line are painted.
juce::String system_font()
{
    symbol *s = preferences_defaultsystemfontname();
    return juce::String::fromUTF8(s && s->name ? s->name : "");
}

juce::String text_of(object *box, const char *attribute)
{
    long count = 0;
    atom *atoms = nullptr;
    juce::String s;
    // A failed read, an empty value or a first atom that is not a symbol gives an empty string.
    if (object_attr_getvalueof(box, gensym(attribute), &count, &atoms) == 0 && count > 0 &&
        atom_gettype(atoms) == ATOM_SYM)
        s = juce::String::fromUTF8(atom_getsym(atoms)->name);
    sysmem_freeptr(atoms);
    return s;
}

juce::Colour colour_of(object *box, const char *attribute)
{
    long count = 0;
    atom *atoms = nullptr;
    juce::Colour c = juce::Colours::transparentBlack;
    // Fewer than four values leave the colour transparent; values after the fourth are ignored.
    if (object_attr_getvalueof(box, gensym(attribute), &count, &atoms) == 0 && count >= 4)
        c = juce::Colour::fromFloatRGBA(
            (float)atom_getfloat(atoms), (float)atom_getfloat(atoms + 1),
            (float)atom_getfloat(atoms + 2), (float)atom_getfloat(atoms + 3));
    sysmem_freeptr(atoms);
    return c;
}

}  // namespace

DetailsComponent::DetailsComponent(object *owner)
    : box(owner), name(gensym("")), role(gensym("")),
      linkFont(system_font(), 13.0f, juce::Font::underlined)
{
    actions.fill(_sym_nothing);
}

DetailsComponent::~DetailsComponent()
{
    // A slot has no button until its attribute supplies one, so null entries are normal.
    for (auto &b : buttons)
        if (b)
            b->removeListener(this);
}

void DetailsComponent::makeActionButton(int slot, const juce::String &label)
{
    // The empty URL keeps JUCE from opening a browser; a click reaches only the listener.
    auto b = std::make_unique<juce::HyperlinkButton>(label, juce::URL());
    // The false keeps the font at its own size instead of scaling it to the button's height.
    b->setFont(linkFont, false, juce::Justification::topLeft);
    b->setColour(juce::HyperlinkButton::textColourId, colour_of(box, "linkcolor"));
    b->addListener(this);
    addAndMakeVisible(*b);
    buttons[(size_t)slot] = std::move(b);
}

void DetailsComponent::update()
{
    const juce::String font = system_font();
    const juce::Font bold(font, 14.0f, juce::Font::bold), plain(font, 14.0f, juce::Font::plain);
    title.clear();
    showingDefaults = !name || !name->name[0];
    if (showingDefaults) {
        // A "deftitle" of Files and a "defdigest" of Recent give "Files - Recent", with just the
        // first word bold.
        title.append(text_of(box, "deftitle"), bold);
        title.append(" - ", plain);
        title.append(text_of(box, "defdigest"), plain);
        description = text_of(box, "defdesc");
    } else {
        title.append(juce::String::fromUTF8(name->name), bold);
        description = {};
    }
    titleMade = true;
    for (int slot = 0; slot < 3; slot++) {
        // A button, once made, is kept. Later updates read only the attributes of slots that are
        // still empty.
        if (buttons[(size_t)slot])
            continue;
        char attribute[24];
        // Slots count from 0 but attribute names from 1: slot 0 reads "button1".
        snprintf(attribute, sizeof attribute, "button%d", slot + 1);
        long count = 0;
        atom *atoms = nullptr;
        // Takes exactly two atoms, a non-empty action symbol and a label. The label may be a
        // number, which is turned into text; anything else leaves the slot without a button.
        if (object_attr_getvalueof(box, gensym(attribute), &count, &atoms) == 0 && count == 2 &&
            atom_gettype(atoms) == ATOM_SYM && atom_getsym(atoms)->name[0]) {
            actions[(size_t)slot] = atom_getsym(atoms);
            const juce::String label = atom_gettype(atoms + 1) == ATOM_SYM
                                           ? juce::String::fromUTF8(atom_getsym(atoms + 1)->name)
                                           : juce::String(atom_getfloat(atoms + 1));
            makeActionButton(slot, label);
        }
        sysmem_freeptr(atoms);
    }
}

void DetailsComponent::setNameAndRole(symbol *n, symbol *r)
{
    name = n ? n : _sym_nothing;
    role = r ? r : _sym_nothing;
    // Set before resized(), which measures the button labels with this font.
    linkFont = juce::Font(system_font(), 13.0f, juce::Font::underlined);
    // Must run before resized(), which needs the new buttons and showingDefaults.
    update();
    resized();
    repaint();
}

void DetailsComponent::resized()
{
    title.setJustification(juce::Justification::topLeft);
    int x = 5;
    for (auto &b : buttons) {
        if (!b)
            continue;
        b->setVisible(!showingDefaults);
        // A label 40 pixels wide gives the first button x 5 and width 45, and the next one starts
        // at 60, a gap of 10. Empty slots take no room.
        const int width = linkFont.getStringWidth(b->getButtonText());
        b->setBounds(x, getHeight() - 25, width + 5, 20);
        x += width + 15;
    }
}

void DetailsComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(colour_of(box, showingDefaults ? "defaultbgcolor" : "bgcolor"));
    const juce::Colour text = colour_of(box, "textcolor");
    g.setColour(text);
    g.drawLine(0, 0, (float)w, 0);
    if (!titleMade)
        return;
    // The layout's runs keep their own colours: the title colour is set on
    // a copy of the text for each paint.
    juce::AttributedString coloured(title);
    coloured.setColour(colour_of(box, showingDefaults ? "defaulttitlecolor" : "titlecolor"));
    juce::TextLayout shown;
    // The width is held to at least 1, since a panel narrower than the margins would give zero or
    // less.
    shown.createLayoutWithBalancedLineLengths(coloured, (float)juce::jmax(1, w - 10));
    shown.draw(g, juce::Rectangle<float>(5, 10, (float)(w - 10), shown.getHeight()));
    // Rounded up so that the description starts clear of the title's last line.
    const int titleHeight = (int)std::ceil(shown.getHeight());
    g.setColour(text);
    g.setFont(juce::Font(system_font(), 12.0f, juce::Font::plain));
    // The area ends 25 pixels above the bottom, where the buttons begin. With h 200 and a title
    // height of 34 it runs from y 54 for 121 pixels, to 175.
    const juce::Rectangle<int> area(5, titleHeight + 20, w - 10, h - titleHeight - 45);
    g.saveState();
    g.reduceClipRegion(area);
    // A scale of 1.0 forbids squeezing the text, so a long description wraps and the clip region
    // cuts off what does not fit.
    g.drawFittedText(description, area, juce::Justification::topLeft, 200, 1.0f);
    g.restoreState();
}

void DetailsComponent::buttonClicked(juce::Button *b)
{
    // The button's position in the array selects the action stored under the same slot, so the two
    // arrays must stay in step.
    for (size_t slot = 0; slot < buttons.size(); slot++)
        if (buttons[slot].get() == b)
            object_notify(box, _sym_action, actions[slot]);
}
