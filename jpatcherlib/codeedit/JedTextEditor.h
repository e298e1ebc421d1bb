// The editing core under the text windows and code boxes: one JedTextEditor
// holds the text (a toolkit code document) and, once there is a display, the
// visible stack around it: the line-number gutter, the syntax-coloured
// editor and the error annotations that follow its scrolling. The editor
// keeps its owner's "dirty" attribute equal to the document's modified state
// and hands paste and Escape to the owner by message. Main thread only.

#pragma once

#include "jpatcherlib/look/DynamicScrollBarManager.h"
#include "kiv/dictionary.h"
#include "kiv/types.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class JedCodeAnnotationComponent;

// The editor's viewers: told when the first visible line or the font changes.
class JedEditorListener
{
public:
    virtual ~JedEditorListener() = default;
    virtual void codeEditorFirstLineChanged() = 0;
    virtual void codeEditorFontChanged() = 0;
};

// With the look's overlay scroll bars the text takes the whole editor and
// the toolkit's two bars lie over its right and bottom edges; a dynamic
// scroll-bar manager decides when they are drawn, as in the other scrolling
// views. The bars stay the toolkit's own (its layout and ranges drive them);
// this class only moves them and scrolls with the wheel while they are
// hidden, which the toolkit does only while a bar shows.
class JedCodeEditorComponent : public juce::CodeEditorComponent, public juce::ChangeBroadcaster
{
public:
    // Told on Command+Return (the code box compiles).
    class JedListener
    {
    public:
        virtual ~JedListener() = default;
        virtual void evaluate() {}
    };

    JedCodeEditorComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser);
    ~JedCodeEditorComponent() override;

    bool keyPressed(const juce::KeyPress &key) override;
    void mouseDoubleClick(const juce::MouseEvent &e) override;
    void editorViewportPositionChanged() override;
    void handleReturnKey() override;
    void insertTextAtCaret(const juce::String &text) override;
    void paint(juce::Graphics &g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void caretPositionMoved() override;

    // Reads the scroll-bar mode from the default look again and lays out.
    void updateScrollMode();
    bool isDynamicScrollingEnabled() const;
    juce::DynamicScrollBarManager &getScrollBarManager() { return *manager; }
    juce::ScrollBar *getVerticalBar() const { return vBar; }
    juce::ScrollBar *getHorizontalBar() const { return hBar; }

    // A line break with the indentation of the code around it.
    void insertNewLine(const juce::String &lineBreak);
    void handlePaste();
    void setFont(const juce::Font &font);

    void addEditorListener(JedEditorListener *l) { editorListeners.addIfNotAlreadyThere(l); }
    void removeEditorListener(JedEditorListener *l) { editorListeners.removeFirstMatchingValue(l); }
    void addJedListener(JedListener *l) { jedListeners.addIfNotAlreadyThere(l); }
    void removeJedListener(JedListener *l) { jedListeners.removeFirstMatchingValue(l); }

    // Highlight ranges (lines from 0), painted over the text until cleared.
    void addHighlightRange(int startLine, int startIndex, int endLine, int endIndex);
    void clearHighlights() { highlights.clear(); }
    int numHighlights() const { return (int)highlights.size(); }

    // While locked, nothing is inserted or deleted at the caret.
    void setEditLock(bool on) { editLock = on; }
    bool getEditLock() const { return editLock; }

    object *owner = nullptr;

private:
    // The bars' room in the classic layout.
    static constexpr int classicThickness = 12;

    void placeBars();

    bool hasTokeniser;
    bool editLock = false;
    int lastFirstLine = -1;
    double lastFirstColumn = 0.0;
    // The toolkit's own bars, found among the children once they exist.
    juce::ScrollBar *hBar = nullptr, *vBar = nullptr;
    std::unique_ptr<juce::DynamicScrollBarManager> manager;
    juce::Array<JedEditorListener *> editorListeners;
    juce::Array<JedListener *> jedListeners;
    std::vector<std::pair<juce::CodeDocument::Position, juce::CodeDocument::Position>> highlights;
};

class JedTextEditor : public juce::CodeDocument::Listener
{
public:
    // The tokeniser follows the owner's "syntax" attribute, read now.
    explicit JedTextEditor(object *owner);
    ~JedTextEditor() override;

    // The visible stack, made on first use (it needs the toolkit's GUI).
    JedCodeAnnotationComponent *getAnnotationComponent();
    JedCodeAnnotationComponent *annotationsIfMade() const { return annotations.get(); }
    JedCodeEditorComponent *editorIfMade() const;

    // Replaces the whole text (one undoable change); with resetHistory the
    // history goes, the text becomes the save point and "dirty" 0.
    void setText(const juce::String &text, bool unused, bool resetHistory);
    void setCaretPosition(int index);
    // The selection as character indices (kept here while nothing shows).
    void getSelection(int &start, int &end) const;
    void setSelection(int start, int end);
    int getCaretIndex() const;
    void insertTextAtCaret(const juce::String &text);
    // CR LF pairs and lone CRs become LF, undoably.
    void normalize();
    // Selects the text of line n (from 1; 0 is the first line), the whole
    // line without its line break.
    void selectLine(long n);
    void markSaved();

    void codeDocumentTextInserted(const juce::String &, int) override { documentChanged(); }
    void codeDocumentTextDeleted(int, int) override { documentChanged(); }

    juce::CodeDocument document;

private:
    void documentChanged();

    object *owner;
    std::unique_ptr<juce::CodeTokeniser> tokeniser;
    std::unique_ptr<JedCodeAnnotationComponent> annotations;
    int selStart = 0, selEnd = 0;
};

// One error or warning shown on its line: a red disc over the gutter (a click
// hides or shows the band) and a band with the message right of the code.
class JedCodeAnnotation : public JedEditorListener
{
public:
    enum AnnotationType { error = 0, warning = 1 };
    JedCodeAnnotation(JedCodeAnnotationComponent &container, AnnotationType type,
                      const juce::String &message, int line, int column);
    ~JedCodeAnnotation() override;
    void setDescription(const juce::String &text)
    {
        description = text;
        hasDescription = true;
    }
    void updateComponents();
    void codeEditorFirstLineChanged() override { updateComponents(); }
    void codeEditorFontChanged() override { updateComponents(); }

    juce::Component &getMarker();
    juce::Component &getBand();
    bool isBandShown() const;
    int getLine() const { return line; }

private:
    friend class AnnotationMarker;
    friend class AnnotationBand;
    JedCodeAnnotationComponent &container;
    std::unique_ptr<juce::Component> marker, band;
    AnnotationType type;
    juce::String message, description;
    bool hasDescription = false;
    int line, column;
};

class JedLineNumberComponent : public juce::Component, public JedEditorListener
{
public:
    explicit JedLineNumberComponent(JedCodeEditorComponent &editor);
    ~JedLineNumberComponent() override;
    int determineWidth();
    void paint(juce::Graphics &g) override;
    void codeEditorFirstLineChanged() override { repaint(); }
    void codeEditorFontChanged() override { repaint(); }

private:
    JedCodeEditorComponent &editor;
    int digits = 4;
};

class JedCodeAnnotationComponent : public juce::Component, public JedEditorListener
{
public:
    JedCodeAnnotationComponent(juce::CodeDocument &document, juce::CodeTokeniser *tokeniser);
    ~JedCodeAnnotationComponent() override;
    void resized() override;
    void codeEditorFirstLineChanged() override {}
    void codeEditorFontChanged() override
    {
        resized();
        repaint();
    }
    JedCodeAnnotation *addAnnotation(JedCodeAnnotation::AnnotationType type,
                                     const juce::String &message, int line, int column);
    void clearAnnotations() { annotationList.clear(); }
    void updateAnnotations();
    int numAnnotations() const { return (int)annotationList.size(); }
    JedCodeAnnotation *getAnnotation(int i) { return annotationList[(size_t)i].get(); }
    JedCodeEditorComponent *getEditor() { return editor.get(); }
    JedLineNumberComponent *getLineNumberComponent() { return gutter.get(); }

private:
    std::unique_ptr<JedCodeEditorComponent> editor;
    std::unique_ptr<JedLineNumberComponent> gutter;
    std::vector<std::unique_ptr<JedCodeAnnotation>> annotationList;
};

// Adds one annotation from an error dictionary ("type", "line", "col", "msg",
// "description").
void annotation_component_add_annotation_to_editor(JedCodeAnnotationComponent *container,
                                                   t_dictionary *d);
