// The cell components of a data view. Every edit reaches the client as
// begin-change, one or more values, end-change (the slider writes values
// alone while it moves, as its drag is its own bracket). Values are read
// through the view into a 16-atom buffer, whose capacity travels with it.

#include "jpatcherlib/dataview/DataTableComponent.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/sysmem.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include "kiv/commonsyms.h"

namespace {
constexpr long kValueAtoms = 16;
}

DataTableComponent::DataTableComponent(DataViewComponent &v, long opts, symbol *osym)
    : view(v), options(opts), optionSymbol(osym ? osym : _sym_nothing)
{
    setEnabled((options & JCOLUMN_DISABLED) == 0);
}

void DataTableComponent::setSectionRowAndColumn(const DataViewSink::SectionRow &r, int column)
{
    sectionRow = r;
    columnId = column;
    setState();
}

void DataTableComponent::paintBackground(juce::Graphics &g)
{
    auto *list = view.getListBox();
    bool selected =
        list && list->isRowSelected(view.listRowFor(sectionRow.section, sectionRow.index));
    g.fillAll(view.getCellBackground(sectionRow, columnId, selected));
}

void DataTableComponent::paint(juce::Graphics &g)
{
    if (!paintsOwnBackground)
        paintBackground(g);
    if (jdataview_getdrawgrid(view.getModel())) {
        g.setColour(juce::Colours::lightgrey);
        g.fillRect(getWidth() - 1, 0, 1, getHeight());
    }
}

double DataTableComponent::readNumber()
{
    atom a[kValueAtoms];
    long n = view.getCellValues(sectionRow, columnId, kValueAtoms, a);
    return n > 0 ? atom_getfloat(a) : 0.;
}

void DataTableComponent::writeNumber(double v, bool integer)
{
    atom a;
    if (integer)
        atom_setlong(&a, (long)v);
    else
        atom_setfloat(&a, v);
    view.setCellValues(sectionRow, columnId, 1, &a);
}

// ---- Check box ----

CheckBoxCustomComponent::CheckBoxCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s)
{
    addAndMakeVisible(button);
    button.setWantsKeyboardFocus(false);
    button.setColour(juce::ToggleButton::tickColourId, juce::Colours::black);
    button.setColour(juce::ToggleButton::tickDisabledColourId, juce::Colours::grey);
    button.onClick = [this] { toggled(); };
}

void CheckBoxCustomComponent::setState()
{
    button.setToggleState(readNumber() != 0., juce::dontSendNotification);
}

void CheckBoxCustomComponent::toggled()
{
    view.notifyBeginChange(sectionRow, columnId);
    writeNumber(button.getToggleState() ? 1 : 0, true);
    view.notifyEndChange(sectionRow, columnId);
}

bool CheckBoxCustomComponent::returnKeyPressed()
{
    if (!isEnabled())
        return false;
    button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
    toggled();
    return true;
}

void CheckBoxCustomComponent::resized()
{
    int side = juce::jmin(getHeight(), 22);
    button.setBounds(2, (getHeight() - side) / 2, side + 2, side);
}

// ---- Label ----

LabelCustomComponent::LabelCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s)
{
    addAndMakeVisible(label);
    label.setFont(v.getGlobalFont());
    label.setColour(juce::Label::textColourId, juce::Colours::black);
    label.setEditable(false, (options & 0x400) == 0, false);
    label.addListener(this);
}

void LabelCustomComponent::setState()
{
    label.setText(view.getCellText(sectionRow, columnId), juce::dontSendNotification);
}

void LabelCustomComponent::edit()
{
    if (isEnabled() && jdataview_getcelleditable(view.getModel(), view.columnName(columnId),
                                                 view.rowRef(sectionRow)))
        label.showEditor();
}

bool LabelCustomComponent::returnKeyPressed()
{
    edit();
    return isEditing();
}

void LabelCustomComponent::resized() { label.setBounds(getLocalBounds()); }

// The typed text goes to the client as the atoms it parses into.
void LabelCustomComponent::labelTextChanged(juce::Label *)
{
    juce::String text = label.getText();
    long argc = 0;
    atom *argv = nullptr;
    view.notifyBeginChange(sectionRow, columnId);
    if (text.isNotEmpty() && atom_setparse(&argc, &argv, text.toRawUTF8()) == 0 && argc > 0)
        view.setCellValues(sectionRow, columnId, argc, argv);
    sysmem_freeptr(argv);
    view.notifyEndChange(sectionRow, columnId);
}

void LabelCustomComponent::editorShown(juce::Label *, juce::TextEditor &) {}
void LabelCustomComponent::editorHidden(juce::Label *, juce::TextEditor &) {}

// ---- Slider ----

SliderCustomComponent::SliderCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s)
{
    addAndMakeVisible(slider);
    slider.setSliderStyle(juce::Slider::LinearBar);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange(0., 1.);
    slider.setColour(juce::Slider::trackColourId, juce::Colour(0xff7aa6d6));
    slider.onValueChange = [this] { writeNumber(slider.getValue(), false); };
}

void SliderCustomComponent::setState()
{
    slider.setValue(readNumber(), juce::dontSendNotification);
}

void SliderCustomComponent::resized() { slider.setBounds(getLocalBounds().reduced(2, 3)); }

// ---- Colour ----

ColorCustomComponent::ColorCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s)
{
    paintsOwnBackground = true;
}

ColorCustomComponent::~ColorCustomComponent() { closePopup(true); }

void ColorCustomComponent::setState()
{
    atom a[kValueAtoms];
    long n = view.getCellValues(sectionRow, columnId, 4, a);
    if (n < 3)
        return;
    colour = juce::Colour::fromFloatRGBA((float)atom_getfloat(a), (float)atom_getfloat(a + 1),
                                         (float)atom_getfloat(a + 2),
                                         n > 3 ? (float)atom_getfloat(a + 3) : 1.f);
    repaint();
}

void ColorCustomComponent::paint(juce::Graphics &g)
{
    paintBackground(g);
    float sw = getWidth() < 108 ? (float)getWidth() - 8.f : 100.f;
    float h = (float)getHeight() - 6.f;
    juce::Rectangle<float> swatch(4.f, 3.f, sw, h);
    if (colour.getFloatAlpha() < 1.f) {
        float cx = sw / 2 + 4, cy = h / 2 + 3;
        g.setGradientFill(juce::ColourGradient(
            juce::Colours::transparentBlack.overlaidWith(colour), cx - 0.01f * h, cy - 0.01f * sw,
            juce::Colours::white.overlaidWith(colour), cx + 0.01f * h, cy + 0.01f * sw, false));
    } else {
        g.setColour(colour);
    }
    g.fillRoundedRectangle(swatch, h / 2);
    g.setColour(popup ? juce::Colour(0xff3d8fd6) : juce::Colours::white);
    g.drawRoundedRectangle(swatch, h / 2, popup ? 2.f : 1.f);
    DataTableComponent::paint(g);
}

void ColorCustomComponent::mouseUp(const juce::MouseEvent &)
{
    view.notifyClicked(sectionRow, columnId);
    openPopup();
}

bool ColorCustomComponent::returnKeyPressed()
{
    openPopup();
    return true;
}

void ColorCustomComponent::handleColorChange(const juce::Colour &c)
{
    colour = c;
    atom a[4];
    atom_setfloat(a, c.getFloatRed());
    atom_setfloat(a + 1, c.getFloatGreen());
    atom_setfloat(a + 2, c.getFloatBlue());
    atom_setfloat(a + 3, c.getFloatAlpha());
    view.notifyBeginChange(sectionRow, columnId);
    view.setCellValues(sectionRow, columnId, 4, a);
    view.notifyEndChange(sectionRow, columnId);
    repaint();
}

namespace {
// The colour chooser the swatch opens; each change is written at once.
class SwatchChooser : public juce::ColourSelector, private juce::ChangeListener
{
public:
    explicit SwatchChooser(ColorCustomComponent &c) : cell(c)
    {
        setCurrentColour(c.getColour(), juce::dontSendNotification);
        setSize(240, 260);
        addChangeListener(this);
    }

private:
    void changeListenerCallback(juce::ChangeBroadcaster *) override
    {
        cell.handleColorChange(getCurrentColour());
    }
    ColorCustomComponent &cell;
};
}  // namespace

void ColorCustomComponent::openPopup()
{
    if (popup || !isShowing())
        return;
    std::unique_ptr<juce::Component> chooser = std::make_unique<SwatchChooser>(*this);
    // The call-out box owns the chooser and deletes itself when dismissed,
    // so nothing the popup made outlives it.
    popup = &juce::CallOutBox::launchAsynchronously(std::move(chooser), getScreenBounds(), nullptr);
    repaint();
}

void ColorCustomComponent::closePopup(bool)
{
    if (popup)
        popup->dismiss();
    popup = nullptr;
}

// ---- Menu ----

MenuCustomComponent::MenuCustomComponent(DataViewComponent &v, long o, symbol *s)
    : DataTableComponent(v, o, s)
{
    addAndMakeVisible(menu);
    menu.onChange = [this] {
        int chosen = menu.getSelectedItemIndex();
        if (chosen < 0)
            return;
        view.notifyBeginChange(sectionRow, columnId);
        writeNumber(chosen, true);
        view.notifyEndChange(sectionRow, columnId);
    };
}

// The client's item list comes with its capacity (512 items) on entry.
void MenuCustomComponent::setState()
{
    constexpr long kItems = 512;
    std::vector<atom> items((size_t)kItems);
    long count = kItems, current = 0;
    char *enabled = nullptr;
    menu.clear(juce::dontSendNotification);
    if (jdataview_getcellmenu(view.getModel(), view.columnName(columnId), view.rowRef(sectionRow),
                              &count, items.data(), &enabled, &current) != 0 ||
        count < 2) {
        sysmem_freeptr(enabled);
        return;
    }
    for (long i = 0; i < count; i++) {
        char *text = nullptr;
        long len = 0;
        atom_gettext(1, &items[(size_t)i], &len, &text, 0);
        juce::String item = juce::String::fromUTF8(text ? text : "");
        sysmem_freeptr(text);
        if (item == "-")
            menu.addSeparator();
        else
            menu.addItem(item, (int)i + 1);
        if (enabled && !enabled[i])
            menu.setItemEnabled((int)i + 1, false);
    }
    sysmem_freeptr(enabled);
    menu.setSelectedItemIndex((int)current, juce::dontSendNotification);
}

void MenuCustomComponent::resized() { menu.setBounds(getLocalBounds().reduced(1)); }
