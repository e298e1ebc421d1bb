// ColorPopupComponent: the colour popup's window, a grid of 30 swatches from
// a palette with the palette's name (a menu of the palettes), a button that
// opens the colour panel and an opacity slider; a fill popup adds a bar that
// switches between a solid fill and a gradient, picks which of its two
// colours the swatches set, and has a gear that shows the gradient editor
// (with the gradient's angle and blend point) in place of the swatches. Owned by its "colorpopup" object, which it tells
// of every choice; a press anywhere outside it or the escape key closes it.
#pragma once

#include "jpatcherlib/styles/GradientEditorComponent.h"
#include "jpatcherlib/styles/colorpopup_internal.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ColorPopupComponent : public juce::Component
{
public:
    explicit ColorPopupComponent(t_colorpopup *owner);
    ~ColorPopupComponent() override;

    // Rereads the owner: palette, colours, fill type, mode.
    void refresh();
    // Shows the opacity of a colour on the slider and its value label.
    void showOpacity(const t_jrgba &c);
    // Shows the gradient editor's angle and blend point.
    void showGradientText();

    void paint(juce::Graphics &g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    bool keyPressed(const juce::KeyPress &key) override;

    // Layout, in the component's pixels.
    int headerHeight() const noexcept;
    juce::Rectangle<int> swatchArea() const;
    juce::Rectangle<float> swatchBounds(int index) const;
    juce::Rectangle<int> pickerButton() const;
    juce::Rectangle<int> paletteName() const;
    juce::Rectangle<int> fillTypeArea() const;
    juce::Rectangle<int> colourButton(int which) const;  // 0 or 1
    juce::Rectangle<int> gearButton() const;
    // The swatch under a point, or -1.
    int swatchAt(juce::Point<int> p) const;
    juce::Slider &getOpacitySlider() noexcept { return opacity; }
    GradientEditorComponent &getGradientEditor() noexcept { return editor; }
    juce::String getAngleText() const { return angleText.getText(); }
    juce::String getBlendText() const { return blendText.getText(); }

private:
    // Presses anywhere in the program: one outside the popup closes it.
    void globalMouseDown(const juce::MouseEvent &e);
    struct Outside : juce::MouseListener {
        ColorPopupComponent &popup;
        explicit Outside(ColorPopupComponent &p) : popup(p) {}
        void mouseDown(const juce::MouseEvent &e) override { popup.globalMouseDown(e); }
    };
    void showPaletteMenu();
    void paintPaletteRow(juce::Graphics &g);
    void paintFillBar(juce::Graphics &g);

    t_colorpopup *owner;
    juce::Colour background, text, selected;
    juce::Slider opacity;
    juce::Label opacityLabel, opacityValue;
    GradientEditorComponent editor;
    juce::Label angleText, blendText;
    bool settingOpacity = false;
    bool onSwatches = false;  // the press began on a swatch
    Outside outside{*this};
};
