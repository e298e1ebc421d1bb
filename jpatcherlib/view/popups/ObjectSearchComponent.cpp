/*
 * Shows a search field over a result list and keeps no results itself: row count, colours and
 * names are asked of the search object by message each time the list needs them. Typing, choosing,
 * selecting and closing go back to that object the same way. After its results change, refresh
 * must run so the list asks for the new count. Arrow keys are caught by a key listener on the
 * field, so the text keeps the focus while the selection moves.
 */
#include "jpatcherlib/view/popups/ObjectSearchComponent.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cstdint>

namespace {

juce::Colour named(const char *name, juce::Colour fallback)
{
    juce::Colour c;
    return jcolor_getjucecolor(gensym(name), c) ? c : fallback;
}

juce::Colour from_rgba(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

}  // namespace

ObjectSearchComponent::ObjectSearchComponent(object *s) : search(s)
{
    field.setTextToShowWhenEmpty(juce::String::fromUTF8(str_tr("Search")), juce::Colours::grey);
    field.setFont(juce::Font(12.0f));
    field.setIndents(3, 3);
    field.addListener(this);
    field.addKeyListener(this);
    addAndMakeVisible(field);
    // Stays 22 if the search object does not write a height.
    long height = 22;
    object_method(search, gensym("results_getrowheight"), &height);
    list.setRowHeight((int)height);
    list.setModel(this);
    list.setColour(juce::ListBox::backgroundColourId,
                   named("browser_background", juce::Colour(0xff2b2b2b)));
    addAndMakeVisible(list);
    setSize(150, 300);
}

ObjectSearchComponent::~ObjectSearchComponent()
{
    // The list and the field outlive this body, so they are detached first and cannot call back
    // into a half-destroyed component.
    field.removeKeyListener(this);
    field.removeListener(this);
    list.setModel(nullptr);
}

void ObjectSearchComponent::refresh()
{
    list.updateContent();
    list.repaint();
}

void ObjectSearchComponent::paint(juce::Graphics &g)
{
    g.fillAll(named("browser_background", juce::Colour(0xff2b2b2b)));
}

void ObjectSearchComponent::resized()
{
    auto area = getLocalBounds().reduced(4);
    field.setBounds(area.removeFromTop(22));
    area.removeFromTop(4);
    list.setBounds(area);
}

int ObjectSearchComponent::getNumRows()
{
    long count = 0;
    object_method(search, gensym("results_count"), &count);
    return (int)count;
}

void ObjectSearchComponent::paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                                             bool)
{
    // Black and white stand in when the object writes no colours for the row.
    t_jrgba background = {0, 0, 0, 1}, text = {1, 1, 1, 1};
    object_method(search, gensym("results_itemcolors"), (void *)(intptr_t)row, &background, &text);
    g.fillAll(from_rgba(background));
    symbol *name = nullptr;
    object_method(search, gensym("results_getitem"), (void *)(intptr_t)row, &name);
    g.setColour(from_rgba(text));
    g.setFont(juce::Font(11.0f));
    g.drawText(juce::String::fromUTF8(name ? name->name : ""), 6, 0, width - 8, height,
               juce::Justification::centredLeft, true);
}

void ObjectSearchComponent::selectedRowsChanged(int row)
{
    // JUCE may pass -1 here when no row is selected, and that goes on to the object unchanged.
    object_method(search, gensym("results_itemselected"), (void *)(intptr_t)row);
    list.repaint();
}

void ObjectSearchComponent::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
    object_method(search, gensym("results_itemdblclick"), (void *)(intptr_t)row);
}

void ObjectSearchComponent::textEditorTextChanged(juce::TextEditor &)
{
    object_method(search, _sym_searchtext, gensym(field.getText().toRawUTF8()));
}

// Return takes the selected class, or the first one found.
void ObjectSearchComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    object_method(search, _sym_choose);
}

// Escape takes the popup down; the object goes with its view or the next
// request.
void ObjectSearchComponent::textEditorEscapeKeyPressed(juce::TextEditor &)
{
    // Posting the close lets the editor's key callback return before the popup can go away. The
    // safe pointer turns null if the component is deleted before the message runs.
    juce::Component::SafePointer<ObjectSearchComponent> self(this);
    juce::MessageManager::callAsync([self] {
        if (self)
            object_method(self->getSearchObject(), _sym_close);
    });
}

// The arrow keys move the selection while typing goes on in the field.
bool ObjectSearchComponent::keyPressed(const juce::KeyPress &key, juce::Component *)
{
    const int rows = getNumRows();
    if (rows == 0)
        return false;
    // With nothing selected this is -1, so Down gives row 0 and Up, clamped from -2, gives row 0
    // as well.
    int row = list.getSelectedRow();
    if (key == juce::KeyPress::downKey)
        row = juce::jmin(rows - 1, row + 1);
    else if (key == juce::KeyPress::upKey)
        row = juce::jmax(0, row - 1);
    else
        return false;
    // A changed selection comes back through selectedRowsChanged, which is how the search object
    // hears of it.
    list.selectRow(row);
    return true;
}
