// JColourSelector: the colour-picking component of the colour selector box
// and the colour panel: a preview of the colour, a saturation/brightness
// square with a hue strip, red, green, blue and alpha sliders whose numbers
// show in one of three notations, a row of buttons, and a grid of swatches
// the user can store into, save and load. ColourSelectorWithSwatches adds
// the program-wide set of 56 swatches (ColourSwatches), kept in the
// swatches file. The owner makes and deletes a selector; the selector owns
// its children. Main thread only.
//
// Nothing here calls the kernel: loading the swatch file on first use,
// saving and loading it through dialogs, the system font's name and the
// text of a colour drag come through the hooks of ColourSwatches.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The program-wide swatch table: 56 colours as four doubles 0..1, defaults
// until the swatches file is read on first use.
struct ColourSwatches {
    struct rgba {
        double r, g, b, a;
    };
    static constexpr int count = 56;
    static std::array<rgba, count> &table();
    static const std::array<rgba, count> &defaults();
    static bool changed;
    static bool loaded;
    // Run once, by the first selector that shows swatches.
    static std::function<void()> &loader();
    // The buttons "save" and "load" (each asks for a file); load answers
    // whether the table was replaced.
    static std::function<void()> &saver();
    static std::function<bool()> &fileLoader();
    // The description of a colour being dragged; empty: no drag.
    static std::function<juce::String(juce::Colour)> &dragText();
    // The system interface font's family name.
    static std::function<juce::String()> &systemFontName();
    static juce::Colour toColour(const rgba &);
    static rgba fromColour(juce::Colour);
};

class JColourSelector : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::Slider::Listener,
                        public juce::Button::Listener
{
public:
    enum Flags { showAlpha = 1, showPreview = 2, showSliders = 4, showSpace = 8, showButtons = 16 };
    enum ButtonIds { mode255 = 1, mode01, modeHex, storeButton, loadButton, saveButton };

    JColourSelector(int flags, int edgeGap, int innerEdge);
    ~JColourSelector() override;

    juce::Colour getCurrentColour() const;
    void setCurrentColour(juce::Colour, bool suppressChangeMessage = false);
    void setHue(float h);
    void setSV(float s, float v);
    float getHue() const { return h; }
    float getSaturation() const { return s; }
    float getBrightness() const { return v; }

    int getDisplayMode() const { return displayMode; }
    void setDisplayMode(int mode);
    bool getStoringMode() const { return storingMode; }
    void turnOffStoringMode();
    void setBoxMode(bool on) { boxMode = on; }
    bool getBoxMode() const { return boxMode; }
    // The mode every new selector takes: the last one chosen (2 at start).
    static int &programDisplayMode();

    virtual int getNumSwatches() const { return 0; }
    virtual juce::Colour getSwatchColour(int) const { return juce::Colours::black; }
    virtual void setSwatchColour(int, const juce::Colour &) {}

    // The parts, for tests and for the owner's layout checks (null when the
    // flags leave a part out).
    juce::Slider *getSlider(int i) const { return sliders[(size_t)i].get(); }
    juce::TextButton *getButton(int id) const { return buttons[(size_t)id - 1].get(); }
    juce::Component *getColourSpace() const { return colourSpace.get(); }
    juce::Component *getHueStrip() const { return hueStrip.get(); }
    juce::Component *getPreview() const { return preview.get(); }
    juce::Component *getSwatch(int i) const;
    int getNumSwatchComponents() const { return swatchComponents.size(); }
    int getPreviewHeight() const { return previewHeight; }

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override {}
    void paint(juce::Graphics &) override;
    bool keyPressed(const juce::KeyPress &) override;
    void focusLost(FocusChangeType) override;
    void resized() override;
    void inputAttemptWhenModal() override;

    virtual void buttonStateChanged(juce::Button *) override {}
    void buttonClicked(juce::Button *) override;
    void sliderValueChanged(juce::Slider *) override;

    // Brings the children up to date and sends a change message (unless the
    // one-shot suppression is set).
    void update();

    class SwatchComponent;

private:
    void refreshSliderTexts();

    juce::Colour colour{juce::Colours::white};
    juce::OwnedArray<juce::Component> swatchComponents;
    const int flags;
    int previewHeight = 0;
    const int edgeGap;
    bool storingMode = false;
    bool boxMode = false;
    bool suppressNext = false;
    int displayMode;
    float h = 0, s = 0, v = 0;
    std::array<std::unique_ptr<juce::Slider>, 4> sliders;
    std::array<std::unique_ptr<juce::TextButton>, 6> buttons;
    std::unique_ptr<juce::Component> colourSpace, hueStrip, preview;
    juce::Point<int> positionAtMouseDown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(JColourSelector)
};

class ColourSelectorWithSwatches : public JColourSelector
{
public:
    ColourSelectorWithSwatches(int flags, int edgeGap, int innerEdge);
    int getNumSwatches() const override;
    juce::Colour getSwatchColour(int i) const override;
    void setSwatchColour(int i, const juce::Colour &c) override;
};
