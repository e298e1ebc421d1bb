// The colour popup's window: paints the palette, the fill bar and the
// buttons from its owner's state and hands every press to the owner.

#include "jpatcherlib/styles/ColorPopupComponent.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"

#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

namespace {

juce::Colour named(const char *name, juce::Colour fallback)
{
    // The fallback goes in first, so it is what comes back if the lookup leaves c alone.
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

// The gradient editor's button: a toothed wheel with a hole.
void paint_gear(juce::Graphics &g, juce::Rectangle<float> r, juce::Colour c)
{
    // Sixteen points go round the circle, two on the outer radius and then two on the inner, which
    // makes four teeth.
    juce::Path gear;
    const juce::Point<float> centre = r.getCentre();
    const float outer = r.getWidth() * 0.5f, inner = outer * 0.68f;
    for (int i = 0; i < 16; ++i) {
        const float a = juce::MathConstants<float>::twoPi * (float)i / 16.f;
        const juce::Point<float> p = centre.getPointOnCircumference(i % 4 < 2 ? outer : inner, a);
        if (i == 0)
            gear.startNewSubPath(p);
        else
            gear.lineTo(p);
    }
    gear.closeSubPath();
    gear.addEllipse(juce::Rectangle<float>(outer * 0.7f, outer * 0.7f).withCentre(centre));
    // Even-odd filling turns the ellipse inside the outline into a hole; with non-zero winding it
    // could be filled in.
    gear.setUsingNonZeroWinding(false);
    g.setColour(c);
    g.fillPath(gear);
}

// A swatch button: a rounded square of the colour, split over black and
// white when it is translucent.
void paint_colour_button(juce::Graphics &g, juce::Rectangle<float> r, juce::Colour c,
                         juce::Colour frame)
{
    // The colour is first flattened over white for the whole button. A translucent one then gets
    // its upper half repainted over black, so the two halves differ by how much shows through.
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

// Reads the owner's flags for colours and size, so they must be set before construction. The
// callbacks keep using the owner, which therefore has to outlive this component.
ColorPopupComponent::ColorPopupComponent(t_colorpopup *o) : owner(o)
{
    const bool dark = (owner->flags & COLORPOPUP_DARK) != 0;
    background = dark ? named("formatpalette_background", juce::Colour(0xff333333))
                      : named("colorpopup_bright_background", juce::Colour(0xffe8e8e8));
    selected = dark ? named("toolbar_disabled_inactive", juce::Colour(0xffb8b8b8))
                    : named("colorpopup_bright_selected", juce::Colour(0xffc8c8c8));
    // Text contrast follows the background actually found, not the dark flag, so a changed style
    // colour still gets readable text.
    text = background.getPerceivedBrightness() > 0.5f
               ? juce::Colour(0xff202020)
               : juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.9f, 1.f);
    setWantsKeyboardFocus(true);
    opacity.setSliderStyle(juce::Slider::LinearBar);
    opacity.setRange(0, 100, 1);
    opacity.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    opacity.setColour(juce::Slider::trackColourId, text.withAlpha(0.35f));
    opacity.setColour(juce::Slider::backgroundColourId, background.contrasting(0.1f));
    // Start and end of a drag are reported apart from the values, so the owner can tell one
    // continuous gesture from separate changes.
    opacity.onDragStart = [this] { colorpopup_gesture(owner, true); };
    opacity.onDragEnd = [this] { colorpopup_gesture(owner, false); };
    opacity.onValueChange = [this] {
        // The flag is up while showOpacity moves the slider, so a displayed value is not sent back
        // to the owner as a choice.
        if (!settingOpacity)
            colorpopup_opacitychosen(owner, (long)opacity.getValue());
    };
    addAndMakeVisible(opacity);
    editor.onDragStart = [this] { colorpopup_gesture(owner, true); };
    editor.onDragEnd = [this] { colorpopup_gesture(owner, false); };
    editor.onChange = [this] { colorpopup_gradientchanged(owner, editor.getFill()); };
    // Added without being shown; refresh makes the editor and its two texts visible when editing
    // starts.
    addChildComponent(editor);
    addChildComponent(angleText);
    addChildComponent(blendText);
    for (juce::Label *l : {&opacityLabel, &opacityValue, &angleText, &blendText}) {
        l->setFont(juce::Font(11.f));
        l->setColour(juce::Label::textColourId, text);
        // The labels let clicks through, so a press on one is handled by what lies beneath it.
        l->setInterceptsMouseClicks(false, false);
        l->setBorderSize({});
    }
    addAndMakeVisible(opacityLabel);
    addAndMakeVisible(opacityValue);
    opacityLabel.setText(juce::String::fromUTF8(str_tr("Opacity")), juce::dontSendNotification);
    const int fill = (owner->flags & COLORPOPUP_FILL) ? 26 : 0;
    // The height is 141 plus 20 for a header and 26 for a fill bar, 187 with both. The layout
    // methods below repeat these numbers and must change with them.
    setSize(210, 141 + headerHeight() + fill);
    // Presses elsewhere in the application reach a component only through a desktop-wide listener.
    juce::Desktop::getInstance().addGlobalMouseListener(&outside);
    refresh();
}

ColorPopupComponent::~ColorPopupComponent()
{
    // The desktop holds a plain pointer to the listener, so it must be taken off before the member
    // goes away.
    juce::Desktop::getInstance().removeGlobalMouseListener(&outside);
}

int ColorPopupComponent::headerHeight() const noexcept
{
    return (owner->flags & COLORPOPUP_HEADER) ? 20 : 0;
}

juce::Rectangle<int> ColorPopupComponent::swatchArea() const
{
    // Six columns of 35 and five rows of 20 fill this area exactly; swatchBounds and swatchAt rely
    // on the same cell size.
    return {0, 20 + headerHeight(), 210, 100};
}

// Swatch 8 is column 2, row 1: without a header it starts at 70.5, 40.5. Being one pixel smaller
// than its cell, it leaves a gap to its neighbours.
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
    // The offsets centre a 16-pixel button in its panel of the fill bar: 93 + 11 = 104 and 131 +
    // 11 = 142 across, and 5 down in a height of 26.
    return {which == 0 ? 104 : 142, 141 + headerHeight() + 5, 16, 16};
}

juce::Rectangle<int> ColorPopupComponent::gearButton() const
{
    return {181, 141 + headerHeight() + 5, 16, 16};
}

// Gives the swatch index under a point, or -1 outside the area or while the gradient editor covers
// it. The gaps count as part of their cell.
int ColorPopupComponent::swatchAt(juce::Point<int> p) const
{
    const juce::Rectangle<int> area = swatchArea();
    if (colorpopup_editing(owner) || !area.contains(p))
        return -1;
    // The division by 20 must come before the multiplication by 6, as it finds the whole row.
    // Without a header, (80, 45) gives 25 / 20 * 6 + 80 / 35 = 6 + 2 = 8.
    const int index = (p.y - area.getY()) / 20 * 6 + p.x / 35;
    return index >= 0 && index < 30 ? index : -1;
}

// While the gradient editor shows, the swatches, the opacity row and the
// palette row make way for it.
void ColorPopupComponent::refresh()
{
    const bool editing = colorpopup_editing(owner);
    for (juce::Component *c :
         std::initializer_list<juce::Component *>{&opacity, &opacityLabel, &opacityValue})
        c->setVisible(!editing);
    for (juce::Component *c :
         std::initializer_list<juce::Component *>{&editor, &angleText, &blendText})
        c->setVisible(editing);
    if (editing) {
        // The fill is fetched from the well at each refresh, and the texts are written after
        // setFill because they read the angle and proportion back from the editor.
        t_jfill f{};
        object_method(owner->well, _sym_get, &f);
        editor.setFill(f);
        showGradientText();
    }
    t_jrgba c;
    if (colorpopup_currentcolour(owner, c))
        showOpacity(c);
    repaint();
}

void ColorPopupComponent::showGradientText()
{
    char line[64];
    // The degree sign is spelled as its two UTF-8 bytes, which is why the line goes through
    // CharPointer_UTF8.
    std::snprintf(line, sizeof line, "Angle: %.1f\xC2\xB0", editor.getAngle());
    angleText.setText(juce::CharPointer_UTF8(line), juce::dontSendNotification);
    std::snprintf(line, sizeof line, "Blend Point: %.1f%%", editor.getProportion() * 100);
    blendText.setText(juce::CharPointer_UTF8(line), juce::dontSendNotification);
}

void ColorPopupComponent::showOpacity(const t_jrgba &c)
{
    // The small addition makes up for binary fractions: 0.29 * 100 comes out just below 29 and
    // would otherwise show as 28.
    const long v = (long)std::floor(c.alpha * 100 + 1e-9);
    settingOpacity = true;
    opacity.setValue((double)v, juce::dontSendNotification);
    settingOpacity = false;
    opacityValue.setText(juce::String(v) + "%", juce::dontSendNotification);
}

// The opacity row and the gradient texts share the strip below the swatches; refresh shows one set
// at a time, so they do not collide.
void ColorPopupComponent::resized()
{
    const int t = headerHeight();
    opacityLabel.setBounds(6, t + 120, 48, 17);
    opacity.setBounds(54, t + 121, 116, 18);
    opacityValue.setBounds(173, t + 120, 44, 17);
    editor.setBounds(4, t + 4, 202, 115);
    angleText.setBounds(4, t + 121, 93, 18);
    blendText.setBounds(105, t + 121, 93, 18);
}

void ColorPopupComponent::paint(juce::Graphics &g)
{
    g.fillAll(background);
    // Set before the parts are painted: paintPaletteRow and paintFillBar draw with this font, and
    // the first also measures with it.
    g.setFont(juce::Font(11.f, juce::Font::bold));
    if (headerHeight()) {
        g.setColour(text);
        juce::String caption = juce::String::fromUTF8(owner->well->captiontext->name);
        // The bullet (U+2022) between the label and the style key is one
        // the shipped fonts draw.
        if (owner->well->stylemapname && *owner->well->stylemapname->name)
            caption << "  " << juce::String::charToString((juce::juce_wchar)0x2022) << "  "
                    << juce::String::fromUTF8(owner->well->stylemapname->name);
        g.drawText(caption, 0, 0, 210, 20, juce::Justification::centred);
    }
    const bool editing = colorpopup_editing(owner);
    if (!editing) {
        paintPaletteRow(g);
        for (int i = 0; i < 30; ++i) {
            g.setColour(jg::colour_from_jrgba(colorpalette_colour(owner->palette, i)));
            g.fillRect(swatchBounds(i));
        }
    }
    if (owner->flags & COLORPOPUP_FILL)
        paintFillBar(g);
}

void ColorPopupComponent::paintPaletteRow(juce::Graphics &g)
{
    // The colour panel's button: a ring of hues.
    const juce::Rectangle<float> ring = pickerButton().toFloat().reduced(1.f);
    for (int i = 0; i < 12; ++i) {
        juce::Path slice;
        const float a = juce::MathConstants<float>::twoPi * (float)i / 12.f;
        // Each slice runs 0.02 radians into the next so that no seam shows between the antialiased
        // edges.
        slice.addPieSegment(ring, a, a + juce::MathConstants<float>::twoPi / 12.f + 0.02f, 0.f);
        g.setColour(juce::Colour::fromHSV((float)i / 12.f, 0.8f, 0.95f, 1.f));
        g.fillPath(slice);
    }
    if (!owner->palette)
        return;
    // The name, then a small down arrow: the menu of the palettes.
    g.setColour(text);
    const juce::String label = juce::String::fromUTF8(owner->palette->label->name);
    const juce::Rectangle<int> at = paletteName();
    g.drawText(label, at, juce::Justification::centredLeft);
    // The arrow follows the measured end of the label, so it moves with the length of the
    // palette's name.
    const float x = (float)at.getX() + (float)g.getCurrentFont().getStringWidth(label) + 6.f;
    const float y = (float)at.getCentreY();
    juce::Path arrow;
    arrow.addTriangle(x, y - 2.f, x + 7.f, y - 2.f, x + 3.5f, y + 2.5f);
    g.fillPath(arrow);
}

// The fill type on the left; for a gradient the two colour buttons and the
// gear, the one in use on the selected colour.
void ColorPopupComponent::paintFillBar(juce::Graphics &g)
{
    const juce::Rectangle<int> bar = fillTypeArea();
    const bool gradient = owner->filltype == 1;
    g.setColour(background);
    g.fillRect(0, bar.getY(), 210, 26);
    g.setColour(text);
    g.drawText(juce::String::fromUTF8(str_tr(gradient ? "Gradient" : "Color Fill")),
               bar.withTrimmedLeft(4), juce::Justification::centredLeft);
    if (!gradient)
        return;
    // These three rectangles are repeated as hit areas in mouseUp; a change here has to be made
    // there too.
    const juce::Rectangle<int> panels[3] = {
        {93, bar.getY(), 38, 26}, {131, bar.getY(), 38, 26}, {169, bar.getY(), 41, 26}};
    g.setColour(selected.withAlpha(0.5f));
    // The mode is limited to 0 to 2 before it serves as an index, so an unexpected value cannot
    // read past the array.
    g.fillRect(panels[juce::jlimit(0L, 2L, owner->mode)]);
    paint_colour_button(g, colourButton(0).toFloat(), jg::colour_from_jrgba(owner->color1), text);
    paint_colour_button(g, colourButton(1).toFloat(), jg::colour_from_jrgba(owner->color2), text);
    paint_gear(g, gearButton().toFloat(), juce::Colours::white);
}

// Presses on the swatches go to the owner in the swatch area's coordinates,
// as a click screen over them would send them.
void ColorPopupComponent::mouseDown(const juce::MouseEvent &e)
{
    const juce::Point<int> p = e.getPosition();
    // Remembered until the release, so a drag that ends off the swatches still gives the owner the
    // release matching its press.
    onSwatches = swatchAt(p) >= 0;
    if (onSwatches)
        colorpopup_swatchpress(owner, p - swatchArea().getPosition(), true);
}

void ColorPopupComponent::mouseUp(const juce::MouseEvent &e)
{
    const juce::Point<int> p = e.getPosition();
    if (onSwatches) {
        // Cleared before the owner is called, and nothing else here is touched afterwards. The
        // position sent may lie outside the swatch area, even be negative.
        onSwatches = false;
        colorpopup_swatchpress(owner, p - swatchArea().getPosition(), false);
        return;
    }
    const bool editing = colorpopup_editing(owner);
    // The buttons act on release, by where the mouse is let go. The palette row responds only
    // while it is shown, and the panels only for a gradient.
    if (!editing && pickerButton().contains(p)) {
        colorpopup_pickerclicked(owner);
    } else if (!editing && paletteName().contains(p)) {
        showPaletteMenu();
    } else if (owner->flags & COLORPOPUP_FILL) {
        const int y = fillTypeArea().getY();
        if (fillTypeArea().contains(p))
            colorpopup_filltypeflipped(owner);
        else if (owner->filltype == 1 && juce::Rectangle<int>(93, y, 38, 26).contains(p))
            colorpopup_modechosen(owner, 0);
        else if (owner->filltype == 1 && juce::Rectangle<int>(131, y, 38, 26).contains(p))
            colorpopup_modechosen(owner, 1);
        else if (owner->filltype == 1 && juce::Rectangle<int>(169, y, 41, 26).contains(p))
            colorpopup_modechosen(owner, 2);
    }
}

bool ColorPopupComponent::keyPressed(const juce::KeyPress &key)
{
    if (key == juce::KeyPress::escapeKey) {
        colorpopup_dismiss(owner);
        return true;
    }
    // Returning false leaves other keys to be offered to the parent components.
    return false;
}

void ColorPopupComponent::globalMouseDown(const juce::MouseEvent &e)
{
    // A press in the palette menu is not one outside.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;
    juce::Component *c = e.eventComponent;
    // Presses on this component or on its children, such as the slider and the editor, also reach
    // the global listener and must not close the popup.
    if (c && c != this && !isParentOf(c))
        colorpopup_dismiss(owner);
}

void ColorPopupComponent::showPaletteMenu()
{
    juce::PopupMenu menu;
    const auto &all = colorpalette_list();
    // Item ids start at 1 because the menu reports 0 when it is closed without a choice. The tick
    // goes to the entry whose label matches the current palette's.
    for (size_t i = 0; i < all.size(); ++i)
        menu.addItem((int)i + 1, juce::String::fromUTF8(all[i]->label->name), true,
                     owner->palette && all[i]->label == owner->palette->label);
    // The menu returns at once and answers later, when the popup may already be gone; the safe
    // pointer then reads as null.
    juce::Component::SafePointer<ColorPopupComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(
                           localAreaToGlobal(paletteName()).withHeight(1).translated(0, 18)),
                       [self](int chosen) {
                           // The list is fetched again and the choice checked against its present
                           // size, as it may have changed while the menu was open.
                           const auto &list = colorpalette_list();
                           if (self && chosen > 0 && chosen <= (int)list.size())
                               colorpopup_palettechosen(self->owner, list[(size_t)chosen - 1]);
                       });
}
