// The font panel's content: choosing a family, a size or a face calls the
// matching callback; showing a selection never does.

#include "jpatcherlib/look/FontPanelComponent.h"

#include "jpatcherlib/look/KivLookAndFeel.h"

namespace {
// Sizes offered in the drop-down. The field stays editable, so a size outside this list can still
// be typed.
const float kSizes[] = {8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 36, 48, 72};
}

FontPanelComponent::FontPanelComponent()
{
    setName("Fonts");
    familyList.setRowHeight(20);
    addAndMakeVisible(familyList);
    // Item ids start at 1 because a combo box keeps id 0 for "nothing selected".
    int id = 1;
    for (float s : kSizes)
        sizeBox.addItem(juce::String(s, 0), id++);
    sizeBox.setEditableText(true);
    // A picked item and a typed size both arrive here as text. Text without a number reads as 0,
    // which chooseSize() turns away.
    sizeBox.onChange = [this] {
        if (!updating)
            chooseSize(sizeBox.getText().getFloatValue());
    };
    addAndMakeVisible(sizeBox);
    // Both toggles share this handler, which reads the two states together, so the callback gets
    // the whole face: bold alone is 1, italic alone 2, both 3.
    auto face = [this] {
        if (updating)
            return;
        selectedFace = (bold.getToggleState() ? 1 : 0) | (italic.getToggleState() ? 2 : 0);
        if (onFaceChosen)
            onFaceChosen(selectedFace);
        repaint();
    };
    bold.onClick = face;
    italic.onClick = face;
    addAndMakeVisible(bold);
    addAndMakeVisible(italic);
    setSize(360, 320);
}

// The list holds this object as its model, so it is detached before the members the model reads
// are destroyed.
FontPanelComponent::~FontPanelComponent() { familyList.setModel(nullptr); }

// A name in both lists is kept at its recent place: recent {B} with all {A, B, C} gives {B, A, C}
// and a recentCount of 1.
void FontPanelComponent::setFamilies(const juce::StringArray &recent, const juce::StringArray &all)
{
    families = recent;
    recentCount = recent.size();
    for (auto &name : all)
        if (!recent.contains(name))
            families.add(name);
    refilter();
}

// Rebuilds the rows from families and finds the selection again by name, since a name's row shifts
// when the filter or the families change.
void FontPanelComponent::refilter()
{
    shown.clear();
    // With no isFixedWidth callback set the filter passes every family, even when fixed width is
    // asked for.
    for (auto &name : families)
        if (!fixedOnly || !isFixedWidth || isFixedWidth(name))
            shown.add(name);
    familyList.updateContent();
    // Selecting a row calls selectedRowsChanged(), which this flag silences. The setter puts the
    // former value back, so inside setSelection() the flag stays true after this returns.
    const juce::ScopedValueSetter<bool> quiet(updating, true);
    const int row = shown.indexOf(selectedName);
    if (row >= 0)
        familyList.selectRow(row);
    else
        familyList.deselectAllRows();
    familyList.repaint();
}

void FontPanelComponent::setSelection(const juce::String &name, float size, int face, int mixed,
                                      bool fixedWidthOnly)
{
    // Held for the whole method so that no callback reports a font that was merely shown. With
    // mixed = 5 the name and size are cleared and only the face is shown.
    const juce::ScopedValueSetter<bool> quiet(updating, true);
    selectedName = (mixed & 1) ? juce::String() : name;
    selectedSize = size;
    selectedFace = face;
    fixedOnly = fixedWidthOnly;
    refilter();
    // A whole size is written without decimals, any other with one: 12 gives "12" and 12.5 gives
    // "12.5".
    if (mixed & 4)
        sizeBox.setText({}, juce::dontSendNotification);
    else
        sizeBox.setText(juce::String(size, size == (float)(int)size ? 0 : 1),
                        juce::dontSendNotification);
    bold.setToggleState(!(mixed & 2) && (face & 1), juce::dontSendNotification);
    italic.setToggleState(!(mixed & 2) && (face & 2), juce::dontSendNotification);
    repaint();
}

void FontPanelComponent::chooseFamilyRow(int row)
{
    // A list with nothing selected reports row -1, which is ignored here.
    if (row < 0 || row >= shown.size())
        return;
    // Stored before the callback runs, so a listener that asks getSelectedName() gets the new
    // name.
    selectedName = shown[row];
    if (onNameChosen)
        onNameChosen(selectedName);
    repaint();
}

void FontPanelComponent::chooseSize(float size)
{
    if (size <= 0.0f)
        return;
    selectedSize = size;
    if (onSizeChosen)
        onSizeChosen(size);
    repaint();
}

void FontPanelComponent::selectedRowsChanged(int row)
{
    if (!updating)
        chooseFamilyRow(row);
}

void FontPanelComponent::paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                                          bool selected)
{
    if (selected)
        g.fillAll(juce::Colour(0xff3875d7));
    else if (row < recentCount)
        g.fillAll(juce::Colour(0xfff2f2f7));
    g.setColour(selected ? juce::Colours::white : juce::Colours::black);
    // Each row is drawn in its own family. A row past the end yields an empty string from the
    // array, so nothing is written there.
    g.setFont(juce::Font(shown[row], 14.0f, juce::Font::plain));
    g.drawText(shown[row], 6, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void FontPanelComponent::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour::greyLevel(0.93f));
    g.setColour(juce::Colours::black);
    g.setFont(KivLookAndFeel::systemFont(12.0f, juce::Font::bold));
    g.drawText("Family", 8, 4, 200, 18, juce::Justification::centredLeft);
    g.drawText("Size", getWidth() - 96, 4, 88, 18, juce::Justification::centredLeft);
    // At the initial height of 320 this box spans 268 to 312, below the family list, which
    // resized() ends at 260.
    auto preview = juce::Rectangle<int>(8, getHeight() - 52, getWidth() - 16, 44);
    g.setColour(juce::Colours::white);
    g.fillRect(preview);
    g.setColour(juce::Colour::greyLevel(0.6f));
    g.drawRect(preview, 1);
    g.setColour(juce::Colours::black);
    const int style =
        ((selectedFace & 1) ? juce::Font::bold : 0) | ((selectedFace & 2) ? juce::Font::italic : 0);
    // The sample is held between 6 and 36 points to suit the box: a size of 72 is drawn at 36
    // while selectedSize stays 72.
    g.setFont(juce::Font(selectedName.isEmpty() ? juce::Font::getDefaultSansSerifFontName()
                                                : selectedName,
                         juce::jlimit(6.0f, 36.0f, selectedSize), style));
    g.drawFittedText(selectedName.isEmpty() ? juce::String("(mixed)") : selectedName,
                     preview.reduced(6), juce::Justification::centredLeft, 1);
}

void FontPanelComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    familyList.setBounds(8, 24, w - 112, h - 84);
    sizeBox.setBounds(w - 96, 24, 88, 22);
    bold.setBounds(w - 96, 56, 88, 22);
    italic.setBounds(w - 96, 80, 88, 22);
}
