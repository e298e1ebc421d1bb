// Layer jpatcherlib/view/gestures. AutoCompletionComponent: the popup under an object
// box being typed into. In the class word it lists class names and fills the
// best one in after the caret as a highlighted suggestion; after the class
// and a space it lists the class's arguments and, after an "@", its
// attributes. Everything it knows comes from the provider object (the box's
// object), asked by message. The box's text field owns it, forwards keys,
// mouse-downs and text changes, and deletes it. The window never takes the
// keyboard focus: typing stays in the box. Main thread.

#pragma once

#include "jpatcherlib/view/canvas/CloseButton.h"
#include "jpatcherlib/widgets/HierarchicalListBox.h"

#include "kiv/hashtab.h"
#include "kiv/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class BoxComponent;

// One argument of a class as the provider describes it (six words).
struct CompletionArgument {
    symbol *name;
    const char *fullName;
    const char *type;
    const char *digest;
    const char *description;
    long optional;
};
static_assert(sizeof(CompletionArgument) == 6 * sizeof(void *), "argument record");

// One attribute of a class as the provider describes it (six words); the
// first byte of marked is written here.
struct CompletionAttribute {
    symbol *name;
    const char *type;
    const char *description;
    const char *digest;
    long marked;
    long count;
};
static_assert(sizeof(CompletionAttribute) == 6 * sizeof(void *), "attribute record");

class AutoCompletionComponent : public juce::ResizableWindow,
                                public HierarchicalListBoxModel,
                                public juce::TextEditor::Listener,
                                public juce::ComponentMovementWatcher,
                                public juce::Button::Listener
{
public:
    enum Mode { className = 0, arguments = 1, attributes = 2 };

    AutoCompletionComponent(BoxComponent *box, juce::TextEditor &editor, object *provider,
                            double yOffset);
    ~AutoCompletionComponent() override;

    // Called by the box's text field.
    void tryToComplete(bool autofill);
    void notifyKeyPressed(const juce::KeyPress &key);
    void notifyMouseDown() { tryToComplete(false); }
    bool handleSpaceBar();
    void adjustWindowPosition();
    void notifyTextChanged();
    bool listBoxVisible() const { return listBox != nullptr; }
    void removeListBox();

    // What the popup shows, for its owner and tests.
    int getMode() const { return mode; }
    const std::vector<symbol *> &getTextCompletion() const { return textCompletion.names; }
    const std::vector<symbol *> &getDescriptionsTags() const { return descriptionsTags.names; }
    int getMarkedCount() const { return markedCount; }
    juce::String getSectionHeaderName(void *section) override;
    void getSectionItem(void *section, int row, juce::Image &icon, juce::String &text,
                        juce::String &detail) override;
    HierarchicalListBox *getListBox() const { return listBox.get(); }
    bool isRowChosen() const { return rowChosen; }
    bool spaceAccepts = true;

    // juce::TextEditor::Listener
    void textEditorTextChanged(juce::TextEditor &) override;
    void textEditorReturnKeyPressed(juce::TextEditor &) override { removeListBox(); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { removeListBox(); }
    // juce::ComponentMovementWatcher: a move of the editor on screen closes
    // the popup; a resize alone does not.
    void componentMovedOrResized(bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    // juce::Button::Listener
    void buttonClicked(juce::Button *) override { removeListBox(); }

    // juce::Component
    void paint(juce::Graphics &g) override;
    void resized() override;
    // juce::TopLevelWindow: the window is put back on the desktop with
    // these flags whenever its look changes, so they must always say that
    // it is temporary and ignores keys, or it would take the keyboard from
    // the box being typed into.
    int getDesktopWindowStyleFlags() const override;

    // HierarchicalListBoxModel
    int getNumSections() override;
    void *getSectionAtIndex(int index) override;
    bool isSectionOpen(void *section) override;
    void sectionSetOpen(void *section, bool open) override;
    bool sectionShowsAll(void *section) override;
    void sectionSetShowsAll(void *section, bool all) override;
    bool isSectionHeaderVisible(void *) override;
    void topWasSelected() override;
    int getNumRowsForSection(void *section) override;
    int getSectionDefaultShowingItemCount(void *) override { return mode == className ? 5 : 0; }
    bool getSectionHeaderShowItemCount(void *) override { return mode == className; }
    juce::Colour getSectionItemTextColour(void *, int, bool) override;
    juce::Colour getSectionItemBackgroundColour(void *section, int row, bool selected) override;
    int getRowHeight() override { return 20; }
    bool getSelectionIsCircular() override { return true; }
    bool getTopIsSelectable() override { return mode == className; }
    void paintBackground(juce::Graphics &g, int x, int y, int w, int h) override;
    void selectedRowsChangedInSection(void *section, int row) override;
    void sectionItemClicked(void *section, int row, const juce::MouseEvent &) override;
    void sectionItemDoubleClicked(void *section, int row, const juce::MouseEvent &) override;

private:
    struct Query {
        std::vector<symbol *> names, kinds;
    };
    class Content;

    void nameCompletion(const juce::String &text);
    void argumentCompletion(const juce::String &text, int oldMode);
    void attributeCompletion(const juce::String &text, int oldMode);
    void loadClassInfo(const juce::String &cls);
    void freeClassInfo();
    void markAttributes();
    void updateListBox(const juce::String &text, bool show);
    void makeListBox();
    int autofill(const juce::String &text);
    int nameAutocomplete(symbol *name);
    void argumentsAttributesAutocomplete(const juce::String &chosen);
    void insertFromRow(void *section, int row);
    void autocompleteWithSelectedRow();
    void acceptSuggestion();
    void setDescription(const juce::String &text);
    Query query(const juce::String &word, long type);
    const CompletionAttribute *markedAttribute(int row) const;

    BoxComponent *boxComponent;
    std::unique_ptr<HierarchicalListBox> listBox;
    juce::TextEditor &textEditor;
    // A second holder of the editor's text value. Held by the editor alone,
    // the value keeps the last text set from here, and the toolkit's late
    // notice of that setting puts it back over keys typed in between ("l"
    // filled in to "lessonlist", then "o" typed, came back as
    // "lessonlist"); held twice, it follows every key.
    juce::Value textHolder;
    object *provider;
    juce::String listText;
    Query textCompletion, descriptionsTags;
    int fillIndex = -1;
    bool backspaced = false;
    bool backspaceHadHighlight = false;
    Content *contentComponent = nullptr;  // owned by the window as its content
    CloseButton closeButton;
    int mode = className;
    bool hasInfo = false;
    juce::String infoClass;
    CompletionAttribute *attributeRecords = nullptr;
    long attributeCount = 0;
    CompletionArgument *argumentRecords = nullptr;
    long argumentCount = 0;
    int markedCount = 0;
    int editorHeight = 0;
    juce::String attributeFilter;
    bool ignoreNextChange = false;
    bool rowChosen = false;
    double yOffset;
    bool replacedWord = false;
    juce::String description;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AutoCompletionComponent)
};
