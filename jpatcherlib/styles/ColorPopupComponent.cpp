// The colour popup's window: paints the palette, the fill bar and the
// buttons from its owner's state and hands every press to the owner.

#include "jpatcherlib/styles/ColorPopupComponent.h"

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include "kiv/symbol.h"
#include "kiv/translation.h"

namespace {

juce::Colour named(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

// A swatch button: a rounded square of the colour, split over black and
// white when it is translucent.
void paint_colour_button(juce::Graphics &g, juce::Rectangle<float> r, juce::Colour c,
                         juce::Colour frame)
{
    g.setColour(juce::Colours::white.overlaidWith(c));
    g.fillRoundedRectangle(r, 2.f);
    if (c.getAlpha() != 0xff) {
        g.setColour(juce::Colours::black.overlaidWith(c));
        g.fillRoundedRectangle(r.withHeight(r.getHeight() / 2), 2.f);
    }
    g.setColour(frame);
    g.drawRoundedRectangle(r, 2.f, 1.f);
}

}  // namespace

ColorPopupComponent::ColorPopupComponent(t_colorpopup *o) : owner(o)
{
    const bool dark = (owner->flags & COLORPOPUP_DARK) != 0;
    background = dark ? named("formatpalette_background", juce::Colour(0xff333333))
                      : named("colorpopup_bright_background", juce::Colour(0xffe8e8e8));
    selected = dark ? named("toolbar_disabled_inactive", juce::Colour(0xffb8b8b8))
                    : named("colorpopup_bright_selected", juce::Colour(0xffc8c8c8));
    text = background.getPerceivedBrightness() > 0.5f
               ? juce::Colour(0xff202020)
               : juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.9f, 1.f);
    setWantsKeyboardFocus(true);
    opacity.setSliderStyle(juce::Slider::LinearBar);
    opacity.setRange(0, 100, 1);
    opacity.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    opacity.setColour(juce::Slider::trackColourId, text.withAlpha(0.35f));
    opacity.setColour(juce::Slider::backgroundColourId, background.contrasting(0.1f));
    opacity.onDragStart = [this] { colorpopup_opacitygesture(owner, true); };
    opacity.onDragEnd = [this] { colorpopup_opacitygesture(owner, false); };
    opacity.onValueChange = [this] {
        if (!settingOpacity)
            colorpopup_opacitychosen(owner, (long)opacity.getValue());
    };
    addAndMakeVisible(opacity);
    for (juce::Label *l : {&opacityLabel, &opacityValue}) {
        l->setFont(juce::Font(11.f));
        l->setColour(juce::Label::textColourId, text);
        l->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(*l);
    }
    opacityLabel.setText(juce::String::fromUTF8(str_tr("Opacity")), juce::dontSendNotification);
    const int fill = (owner->flags & COLORPOPUP_FILL) ? 26 : 0;
    setSize(210, 141 + headerHeight() + fill);
    juce::Desktop::getInstance().addGlobalMouseListener(&outside);
    refresh();
}

ColorPopupComponent::~ColorPopupComponent()
{
    juce::Desktop::getInstance().removeGlobalMouseListener(&outside);
}

int ColorPopupComponent::headerHeight() const noexcept
{
    return (owner->flags & COLORPOPUP_HEADER) ? 20 : 0;
}

juce::Rectangle<int> ColorPopupComponent::swatchArea() const
{
    return {0, 20 + headerHeight(), 210, 100};
}

juce::Rectangle<float> ColorPopupComponent::swatchBounds(int i) const
{
    return {35.f * (float)(i % 6) + 0.5f,
            20.f * (float)(i / 6) + 20.f + (float)headerHeight() + 0.5f, 34.f, 19.f};
}

juce::Rectangle<int> ColorPopupComponent::pickerButton() const
{
    return {17, headerHeight() ? 22 : 2, 16, 16};
}

juce::Rectangle<int> ColorPopupComponent::paletteName() const
{
    return {70, (headerHeight() ? 22 : 2) - 2, 140, 18};
}

juce::Rectangle<int> ColorPopupComponent::fillTypeArea() const
{
    return {0, 141 + headerHeight(), 93, 26};
}

juce::Rectangle<int> ColorPopupComponent::colourButton(int which) const
{
    return {which == 0 ? 104 : 142, 141 + headerHeight() + 5, 16, 16};
}

int ColorPopupComponent::swatchAt(juce::Point<int> p) const
{
    const juce::Rectangle<int> area = swatchArea();
    if (!area.contains(p))
        return -1;
    const int index = (p.y - area.getY()) / 20 * 6 + p.x / 35;
    return index >= 0 && index < 30 ? index : -1;
}

void ColorPopupComponent::refresh()
{
    t_jrgba c;
    if (colorpopup_currentcolour(owner, c))
        showOpacity(c);
    repaint();
}

void ColorPopupComponent::showOpacity(const t_jrgba &c)
{
    const long v = (long)std::floor(c.alpha * 100 + 1e-9);
    settingOpacity = true;
    opacity.setValue((double)v, juce::dontSendNotification);
    settingOpacity = false;
    opacityValue.setText(juce::String(v) + "%", juce::dontSendNotification);
}

void ColorPopupComponent::resized()
{
    const int t = headerHeight();
    opacityLabel.setBounds(6, t + 120, 48, 17);
    opacity.setBounds(54, t + 121, 116, 18);
    opacityValue.setBounds(173, t + 120, 44, 17);
}

void ColorPopupComponent::paint(juce::Graphics &g)
{
    g.fillAll(background);
    g.setFont(juce::Font(11.f, juce::Font::bold));
    if (headerHeight()) {
        g.setColour(text);
        juce::String caption = juce::String::fromUTF8(owner->well->captiontext->name);
        if (owner->well->stylemapname && *owner->well->stylemapname->name)
            caption << "  " << juce::String::charToString((juce::juce_wchar)0x25C6) << "  "
                    << juce::String::fromUTF8(owner->well->stylemapname->name);
        g.drawText(caption, 0, 0, 210, 20, juce::Justification::centred);
    }
    // The colour panel's button: a ring of hues.
    const juce::Rectangle<float> ring = pickerButton().toFloat().reduced(1.f);
    for (int i = 0; i < 12; ++i) {
        juce::Path slice;
        const float a = juce::MathConstants<float>::twoPi * (float)i / 12.f;
        slice.addPieSegment(ring, a, a + juce::MathConstants<float>::twoPi / 12.f + 0.02f, 0.f);
        g.setColour(juce::Colour::fromHSV((float)i / 12.f, 0.8f, 0.95f, 1.f));
        g.fillPath(slice);
    }
    if (owner->palette) {
        // The name, then a small down arrow: the menu of the palettes.
        g.setColour(text);
        const juce::String label = juce::String::fromUTF8(owner->palette->label->name);
        const juce::Rectangle<int> at = paletteName();
        g.drawText(label, at, juce::Justification::centredLeft);
        const float x = (float)at.getX() + (float)g.getCurrentFont().getStringWidth(label) + 6.f;
        const float y = (float)at.getCentreY();
        juce::Path arrow;
        arrow.addTriangle(x, y - 2.f, x + 7.f, y - 2.f, x + 3.5f, y + 2.5f);
        g.fillPath(arrow);
    }
    const bool fill = (owner->flags & COLORPOPUP_FILL) != 0;
    for (int i = 0; i < 30; ++i) {
        g.setColour(jg::colour_from_jrgba(owner->palette ? owner->palette->colour(i)
                                                         : t_jrgba{1, 1, 1, 1}));
        g.fillRect(swatchBounds(i));
    }
    if (fill) {
        const juce::Rectangle<int> bar = fillTypeArea();
        const bool gradient = owner->filltype == 1;
        g.setColour(background);
        g.fillRect(0, bar.getY(), 210, 26);
        if (gradient) {
            g.setColour(selected.withAlpha(0.5f));
            g.fillRect(owner->mode == 0 ? 93 : 131, bar.getY(), 38, 26);
        }
        g.setColour(text);
        g.drawText(juce::String::fromUTF8(str_tr(gradient ? "Gradient" : "Color Fill")),
                   bar.withTrimmedLeft(4), juce::Justification::centredLeft);
        if (gradient) {
            paint_colour_button(g, colourButton(0).toFloat(), jg::colour_from_jrgba(owner->color1),
                                text);
            paint_colour_button(g, colourButton(1).toFloat(), jg::colour_from_jrgba(owner->color2),
                                text);
        }
    }
}

void ColorPopupComponent::mouseDown(const juce::MouseEvent &e)
{
    pressed = swatchAt(e.getPosition());
}

void ColorPopupComponent::mouseUp(const juce::MouseEvent &e)
{
    const juce::Point<int> p = e.getPosition();
    const int released = swatchAt(p);
    const int was = pressed;
    pressed = -1;
    if (was >= 0) {
        // A release on another swatch than the pressed one changes nothing.
        if (released == was)
            colorpopup_swatchchosen(owner, was);
        return;
    }
    if (pickerButton().contains(p)) {
        colorpopup_pickerclicked(owner);
    } else if (paletteName().contains(p)) {
        showPaletteMenu();
    } else if (owner->flags & COLORPOPUP_FILL) {
        if (fillTypeArea().contains(p))
            colorpopup_filltypeflipped(owner);
        else if (owner->filltype == 1 &&
                 juce::Rectangle<int>(93, fillTypeArea().getY(), 38, 26).contains(p))
            colorpopup_modechosen(owner, 0);
        else if (owner->filltype == 1 &&
                 juce::Rectangle<int>(131, fillTypeArea().getY(), 38, 26).contains(p))
            colorpopup_modechosen(owner, 1);
    }
}

bool ColorPopupComponent::keyPressed(const juce::KeyPress &key)
{
    if (key == juce::KeyPress::escapeKey) {
        colorpopup_dismiss(owner);
        return true;
    }
    return false;
}

void ColorPopupComponent::globalMouseDown(const juce::MouseEvent &e)
{
    // A press in the palette menu is not one outside.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;
    juce::Component *c = e.eventComponent;
    if (c && c != this && !isParentOf(c))
        colorpopup_dismiss(owner);
}

void ColorPopupComponent::showPaletteMenu()
{
    juce::PopupMenu menu;
    const auto &all = colorpalette_list();
    for (size_t i = 0; i < all.size(); ++i)
        menu.addItem((int)i + 1, juce::String::fromUTF8(all[i]->label->name), true,
                     owner->palette && all[i]->label == owner->palette->label);
    juce::Component::SafePointer<ColorPopupComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(
                           localAreaToGlobal(paletteName()).withHeight(1).translated(0, 18)),
                       [self](int chosen) {
                           const auto &list = colorpalette_list();
                           if (self && chosen > 0 && chosen <= (int)list.size())
                               colorpopup_palettechosen(self->owner, list[(size_t)chosen - 1]);
                       });
}
