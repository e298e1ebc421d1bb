// Layer jpatcherlib/view/popups; uses: the kernel. The object search popup's
// content: a search field above the list of object classes found for its
// text, rows in alternating colours with the selected one marked. The
// "objectsearch" object it shows owns it and answers its rows through the
// results messages; the component only asks and tells. Main thread only.
#pragma once

#include "kiv/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ObjectSearchComponent : public juce::Component,
                              private juce::ListBoxModel,
                              private juce::TextEditor::Listener,
                              private juce::KeyListener
{
public:
    explicit ObjectSearchComponent(object *search);
    ~ObjectSearchComponent() override;

    // The object's rows changed: the list reads them again.
    void refresh();

    juce::TextEditor &getSearchField() { return field; }
    object *getSearchObject() const { return search; }
    juce::ListBox &getList() { return list; }

    using juce::Component::keyPressed;

    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    // The list's rows come from the object.
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                          bool selected) override;
    void selectedRowsChanged(int row) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &) override;

    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override;
    void textEditorEscapeKeyPressed(juce::TextEditor &) override;
    // The field's arrow keys move the list's selection.
    bool keyPressed(const juce::KeyPress &key, juce::Component *) override;

    object *search;
    juce::TextEditor field;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ObjectSearchComponent)
};
