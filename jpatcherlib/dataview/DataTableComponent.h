// DataTableComponent: the base of the components that fill a data-view cell
// (check box, label, slider, colour swatch, menu), and those five kinds. A
// cell knows its view, its section row and column, and the row reference it
// was made for; it reads its value through the view when told setState and
// writes edits as begin-change, value, end-change. Owned by the table's row.
// Message thread.
#pragma once

#include "jpatcherlib/dataview/DataViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataTableComponent : public juce::Component
{
public:
    DataTableComponent(DataViewComponent &view, long options, symbol *optionsym);
    ~DataTableComponent() override = default;

    void setSectionRowAndColumn(const DataViewSink::SectionRow &r, int columnId);
    void *getRowRef() const noexcept { return rowRef; }
    void setRowRef(void *r) noexcept { rowRef = r; }
    // Rereads the value from the client.
    virtual void setState() {}
    virtual bool isEditing() const { return false; }
    virtual void edit() {}
    virtual bool returnKeyPressed() { return false; }
    virtual void closePopup(bool) {}
    void paint(juce::Graphics &g) override;

protected:
    void paintBackground(juce::Graphics &g);
    double readNumber();
    void writeNumber(double v, bool integer);

    DataViewComponent &view;
    DataViewSink::SectionRow sectionRow{nullptr, -1};
    int columnId = 0;
    void *rowRef = nullptr;
    long options;
    symbol *optionSymbol;
    bool paintsOwnBackground = false;
};

class CheckBoxCustomComponent : public DataTableComponent
{
public:
    CheckBoxCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    void setState() override;
    bool returnKeyPressed() override;
    void resized() override;

private:
    void toggled();
    juce::ToggleButton button;
};

class LabelCustomComponent : public DataTableComponent, private juce::Label::Listener
{
public:
    LabelCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    void setState() override;
    bool isEditing() const override { return label.isBeingEdited(); }
    void edit() override;
    bool returnKeyPressed() override;
    void resized() override;

private:
    void labelTextChanged(juce::Label *) override;
    void editorShown(juce::Label *, juce::TextEditor &) override;
    void editorHidden(juce::Label *, juce::TextEditor &) override;
    juce::Label label;
};

class SliderCustomComponent : public DataTableComponent
{
public:
    SliderCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    void setState() override;
    void resized() override;

private:
    juce::Slider slider;
};

class ColorCustomComponent : public DataTableComponent
{
public:
    ColorCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    ~ColorCustomComponent() override;
    void setState() override;
    void paint(juce::Graphics &g) override;
    void mouseUp(const juce::MouseEvent &) override;
    bool returnKeyPressed() override;
    void closePopup(bool) override;
    // Writes a colour from the popup, bracketed as one change.
    void handleColorChange(const juce::Colour &c);
    juce::Colour getColour() const noexcept { return colour; }

private:
    void openPopup();
    juce::Colour colour{juce::Colours::transparentBlack};
    juce::Component::SafePointer<juce::CallOutBox> popup;
};

class MenuCustomComponent : public DataTableComponent
{
public:
    MenuCustomComponent(DataViewComponent &view, long options, symbol *optionsym);
    void setState() override;
    void resized() override;

private:
    juce::ComboBox menu;
};
