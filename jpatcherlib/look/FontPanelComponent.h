// FontPanelComponent: the program's font panel window content, standing in
// for the platform font panel the font panel object drives: a list of font
// families (the recent ones first), a size list and field, bold and italic
// toggles and a preview of the choice. The "fontpanel" object shows the
// targets' common font in it (setSelection) and hears the user's choices
// through the callbacks. Owned by its window; main thread only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class FontPanelComponent : public juce::Component, private juce::ListBoxModel
{
public:
    FontPanelComponent();
    ~FontPanelComponent() override;

    // The families offered: recent names first, then every other family.
    void setFamilies(const juce::StringArray &recent, const juce::StringArray &all);
    const juce::StringArray &getFamilies() const { return families; }
    // Shows a font; mixed (bit 0 name, 1 face, 2 size) leaves those parts
    // unselected. fixedWidthOnly offers only the families fixedWidth accepts.
    void setSelection(const juce::String &name, float size, int face, int mixed,
                      bool fixedWidthOnly);
    bool isFixedWidthOnly() const { return fixedOnly; }
    std::function<bool(const juce::String &)> isFixedWidth;

    // The user's choices.
    std::function<void(const juce::String &)> onNameChosen;
    std::function<void(float)> onSizeChosen;
    std::function<void(int)> onFaceChosen;

    // What a click on a row of the family list does.
    void chooseFamilyRow(int row);
    void chooseSize(float size);
    juce::String getSelectedName() const { return selectedName; }
    float getSelectedSize() const { return selectedSize; }

    void paint(juce::Graphics &) override;
    void resized() override;

private:
    int getNumRows() override { return shown.size(); }
    void paintListBoxItem(int row, juce::Graphics &, int width, int height, bool selected) override;
    void selectedRowsChanged(int row) override;
    void refilter();

    juce::StringArray families, shown;
    int recentCount = 0;
    juce::ListBox familyList{"families", this};
    juce::ComboBox sizeBox{"size"};
    juce::ToggleButton bold{"Bold"}, italic{"Italic"};
    juce::String selectedName;
    float selectedSize = 12.0f;
    int selectedFace = 0;
    bool fixedOnly = false;
    bool updating = false;
};
