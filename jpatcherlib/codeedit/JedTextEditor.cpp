// The code editor stack (JedTextEditor.h).

#include "jpatcherlib/codeedit/JedTextEditor.h"

#include "jpatcherlib/codeedit/jedtext.h"
#include "jpatcherlib/codeedit/jsyntax.h"
#include "jpatcherlib/look/KivLookAndFeel.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

namespace {

// Builds a code editor on JUCE's CodeEditorComponent, with a line-number gutter, annotation bands
// and scroll bars that can overlay the text. JedTextEditor works on the document, keeps the
// tokeniser and makes the visible stack when it is first asked for; until then, selections and
// insertions use the document and two stored offsets. In the stack, JedCodeAnnotationComponent
// owns the editor, the gutter and the annotations, which take first line, line height and
// character width from that one editor. Scrolling and font changes are announced through its
// listener list, so listeners have to come off before the editor is destroyed.
bool is_bracket(juce::juce_wchar c)
{
    return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

}  // namespace

// A null tokeniser means plain text; hasTokeniser remembers this for insertNewLine(), which then
// adds no indentation.
JedCodeEditorComponent::JedCodeEditorComponent(juce::CodeDocument &doc,
                                               juce::CodeTokeniser *tokeniser)
    : juce::CodeEditorComponent(doc, tokeniser), hasTokeniser(tokeniser != nullptr)
{
    // The stack draws its own gutter, beside the annotations.
    setLineNumbersShown(false);
    // Black text on white whatever the look, so the token colours read as set.
    setColour(backgroundColourId, juce::Colours::white);
    setColour(defaultTextColourId, juce::Colours::black);
    setColour(highlightColourId, juce::Colour(181, 213, 255));
    setColour(juce::CaretComponent::caretColourId, juce::Colours::black);
    // The toolkit made its two bars as children and keeps no way to them.
    for (int i = 0; i < getNumChildComponents(); i++)
        if (auto *bar = dynamic_cast<juce::ScrollBar *>(getChildComponent(i)))
            (bar->isVertical() ? vBar : hBar) = bar;
    // A manager exists only when both bars were found, so code that has tested manager or
    // isDynamicScrollingEnabled() may use hBar and vBar without a further check.
    if (hBar && vBar)
        manager = std::make_unique<juce::DynamicScrollBarManager>(*hBar, *vBar, *this);
    updateScrollMode();
}

JedCodeEditorComponent::~JedCodeEditorComponent()
{
    if (manager)
        manager->enableDynamicScrolling(false);
}

bool JedCodeEditorComponent::isDynamicScrollingEnabled() const
{
    return manager && manager->isDynamicScrollingEnabled();
}

// Overlay bars need three things: a manager, a KivLookAndFeel as the default look, and that look
// asking for them. Otherwise the bars take classicThickness from the text area.
void JedCodeEditorComponent::updateScrollMode()
{
    auto *look = dynamic_cast<KivLookAndFeel *>(&juce::LookAndFeel::getDefaultLookAndFeel());
    const bool dynamic = manager && look && look->getViewportMouseoverScrollMode();
    if (manager) {
        manager->enableDynamicScrolling(dynamic);
        // Back to the toolkit's rule: a bar shows while its range is longer
        // than the view.
        if (!dynamic) {
            hBar->setVisible(true);
            vBar->setVisible(true);
        }
    }
    // Overlay bars take no room: the text's lines and columns fill the
    // editor. The toolkit lays out again when the thickness changes.
    setScrollbarThickness(dynamic ? 0 : classicThickness);
    // Needed even if the thickness did not change, since the bars must be placed and raised for
    // the mode just chosen.
    resized();
}

void JedCodeEditorComponent::placeBars()
{
    if (!isDynamicScrollingEnabled())
        return;
    const int t = getLookAndFeel().getDefaultScrollbarWidth();
    const int w = getWidth(), h = getHeight();
    // The toolkit starts its horizontal bar after its gutter.
    const int left = hBar->getX();
    const bool hNeeded = juce::DynamicScrollBarManager::couldShow(*hBar);
    const bool vNeeded = juce::DynamicScrollBarManager::couldShow(*vBar);
    // Each bar stops short of the other so that the corner stays free. In a 400 by 300 editor with
    // t 10, left 0 and both needed, the vertical bar is 290 high at x 390 and the horizontal one
    // 390 wide at y 290.
    vBar->setBounds(w - t, 0, t, juce::jmax(0, h - (hNeeded ? t : 0)));
    hBar->setBounds(left, h - t, juce::jmax(0, w - left - (vNeeded ? t : 0)), t);
    manager->updateDynamicScrolling(hNeeded, vNeeded);
}

void JedCodeEditorComponent::resized()
{
    // The toolkit's layout has to come first: in overlay mode it works with a thickness of 0, and
    // placeBars() then gives the bars their real size and reads the horizontal bar's left edge
    // from that layout.
    juce::CodeEditorComponent::resized();
    placeBars();
    // Over the text and over the caret, which the toolkit makes anew when
    // the look changes.
    if (isDynamicScrollingEnabled()) {
        hBar->toFront(false);
        vBar->toFront(false);
    }
}

void JedCodeEditorComponent::lookAndFeelChanged()
{
    juce::CodeEditorComponent::lookAndFeelChanged();
    updateScrollMode();
}

void JedCodeEditorComponent::mouseWheelMove(const juce::MouseEvent &e,
                                            const juce::MouseWheelDetails &wheel)
{
    // The toolkit scrolls only along a bar that shows, and overlay bars are
    // hidden until the wheel moves: here the need of the bar decides.
    if (!isDynamicScrollingEnabled()) {
        juce::CodeEditorComponent::mouseWheelMove(e, wheel);
        return;
    }
    // An axis counts only if the wheel moved along it and its bar has something to scroll. When
    // neither does, the event goes to Component's own handler, which passes it to the parent, so
    // an enclosing view can still scroll.
    const bool down = wheel.deltaY != 0.0f && juce::DynamicScrollBarManager::couldShow(*vBar);
    const bool across = wheel.deltaX != 0.0f && juce::DynamicScrollBarManager::couldShow(*hBar);
    if (!down && !across) {
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    if (down) {
        juce::MouseWheelDetails w(wheel);
        // A diagonal move is split, so each bar gets its own axis only.
        w.deltaX = 0;
        vBar->mouseWheelMove(e, w);
    }
    if (across) {
        juce::MouseWheelDetails w(wheel);
        w.deltaY = 0;
        hBar->mouseWheelMove(e, w);
    }
}

void JedCodeEditorComponent::caretPositionMoved()
{
    juce::CodeEditorComponent::caretPositionMoved();
    if (!isDynamicScrollingEnabled())
        return;
    // Typing may have made the text longer or wider than the view, and the
    // caret may have scrolled it sideways: both show the bar concerned.
    placeBars();
    const double column = hBar->getCurrentRangeStart();
    // Vertical caret moves leave the first column as it was, so they do not bring up the
    // horizontal bar.
    if (column != lastFirstColumn)
        manager->updateHorizontalDynamicScrollingForKeyboardEvent();
    lastFirstColumn = column;
}

// Takes its own keys before JUCE sees them; returning true marks a key as used. The order matters
// for the edit lock, whose test must come before the base class call that would delete or cut
// text.
bool JedCodeEditorComponent::keyPressed(const juce::KeyPress &key)
{
    const auto mods = key.getModifiers();
    if ((key.getKeyCode() == 'V' || key.getKeyCode() == 'v') && mods.isCommandDown() &&
        !mods.isShiftDown() && !mods.isAltDown()) {
        // With an owner, this paste becomes a message carrying this editor as its argument, so the
        // owner decides what is inserted. Shift+Insert below takes the system clipboard's text
        // directly.
        if (owner) {
            atom a[1], result;
            atom_setobj(a, this);
            object_method_typed(owner, _sym_paste, 1, a, &result);
        } else {
            handlePaste();
        }
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::insertKey && mods.isShiftDown()) {
        handlePaste();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey && mods.isCommandDown()) {
        // Handled here so that the key runs the listeners and adds no line break.
        for (auto *l : jedListeners)
            l->evaluate();
        return true;
    }
    // The deleting keys bypass insertion at the caret: the lock stops them here.
    if (editLock &&
        (key.getKeyCode() == juce::KeyPress::backspaceKey ||
         key.getKeyCode() == juce::KeyPress::deleteKey ||
         ((key.getKeyCode() == 'X' || key.getKeyCode() == 'x') && mods.isCommandDown())))
        return true;
    const int caretBefore = getCaretPos().getPosition();
    const bool used = juce::CodeEditorComponent::keyPressed(key);
    // The owner hears of Escape whether or not the base class used the key.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && owner)
        object_method(owner, _sym_finddoneclicked);
    // Sent only if the caret really moved. Change messages are delivered later from the message
    // loop, so listeners such as the status line read the caret after this call has ended.
    if (getCaretPos().getPosition() != caretBefore)
        sendChangeMessage();
    return used;
}

void JedCodeEditorComponent::insertNewLine(const juce::String &lineBreak)
{
    if (!hasTokeniser) {
        insertTextAtCaret(lineBreak);
        return;
    }
    const auto at = getCaretPos();
    // The tabs are worked out from the caret's line and column before the break goes in. A result
    // of 2 inserts the break and two tabs as one text; a negative result counts as 0.
    int tabs = jedtext::indent_after_return(at.getLineText(), at.getIndexInLine());
    insertTextAtCaret(lineBreak + juce::String::repeatedString("\t", juce::jmax(0, tabs)));
}

void JedCodeEditorComponent::handleReturnKey()
{
    // Opens a new undo step, so undoing the line break does not also take back the typing before
    // it.
    getDocument().newTransaction();
    insertNewLine(getDocument().getNewLineCharacters());
}

void JedCodeEditorComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    const auto at = getPositionAt(e.x, e.y);
    const juce::String line = at.getLineText();
    const int index = at.getIndexInLine();
    // Three or more clicks, or a click on a bracket, keep the toolkit's own selection. The length
    // test comes before line[index] because the click may lie at the very end of the text.
    if (e.getNumberOfClicks() >= 3 || (index < line.length() && is_bracket(line[index]))) {
        juce::CodeEditorComponent::mouseDoubleClick(e);
        return;
    }
    // Both ends start at the click, so if detect_token() leaves them alone the selection is empty
    // at that spot.
    int start = index, end = index;
    jedtext::detect_token(line, index, start, end);
    selectRegion(juce::CodeDocument::Position(getDocument(), at.getLineNumber(), start),
                 juce::CodeDocument::Position(getDocument(), at.getLineNumber(), end));
}

void JedCodeEditorComponent::editorViewportPositionChanged()
{
    juce::CodeEditorComponent::editorViewportPositionChanged();
    if (getFirstLineOnScreen() == lastFirstLine)
        return;
    // Stored before the listeners run, so a call back into this method from one of them stops at
    // the test above.
    lastFirstLine = getFirstLineOnScreen();
    // Scrolled by keys or the caret as well as by the wheel: the bar shows.
    if (isDynamicScrollingEnabled())
        manager->updateVerticalDynamicScrollingForKeyboardEvent();
    for (auto *l : editorListeners)
        l->codeEditorFirstLineChanged();
}

// The lock is tested here because pasting, Return and the toolkit's typing all insert through this
// method. Keys that delete do not, and keyPressed() holds those back.
void JedCodeEditorComponent::insertTextAtCaret(const juce::String &text)
{
    if (editLock)
        return;
    juce::CodeEditorComponent::insertTextAtCaret(text);
}

// The gutter's width and the place of each annotation follow from the font, so listeners have to
// lay out again.
void JedCodeEditorComponent::setFont(const juce::Font &newFont)
{
    juce::CodeEditorComponent::setFont(newFont);
    for (auto *l : editorListeners)
        l->codeEditorFontChanged();
}

void JedCodeEditorComponent::handlePaste()
{
    juce::String text = juce::SystemClipboard::getTextFromClipboard();
    if (text.isNotEmpty())
        insertTextAtCaret(text);
}

// Lines and indexes count from 0. The positions are not set to be maintained by the document, so
// later edits do not move them along with the text.
void JedCodeEditorComponent::addHighlightRange(int startLine, int startIndex, int endLine,
                                               int endIndex)
{
    highlights.emplace_back(juce::CodeDocument::Position(getDocument(), startLine, startIndex),
                            juce::CodeDocument::Position(getDocument(), endLine, endIndex));
}

void JedCodeEditorComponent::paint(juce::Graphics &g)
{
    juce::CodeEditorComponent::paint(g);
    if (highlights.empty())
        return;
    g.setColour(findColour(juce::CodeEditorComponent::highlightColourId));
    const float w0 = getCharWidth();
    const int h = getLineHeight(), f = getFirstLineOnScreen(), W = getWidth();
    // Column 0 of the text, scrolled: the first character's bounds say where.
    const int x0 = getCharacterBounds(juce::CodeDocument::Position(getDocument(), f, 0)).getX();
    for (auto &[from, to] : highlights) {
        const int l1 = from.getLineNumber(), l2 = to.getLineNumber();
        const int i1 = from.getIndexInLine(), i2 = to.getIndexInLine();
        if (l1 == l2) {
            g.fillRect(juce::roundToInt(x0 + i1 * w0), (l1 - f) * h, (int)((i2 - i1) * w0), h);
            continue;
        }
        const int x1 = (int)(x0 + i1 * w0);
        g.fillRect(x1, (l1 - f) * h, W - x1, h);
        if (l2 > l1 + 1)
            g.fillRect(x0, (l1 + 1 - f) * h, W, (l2 - l1 - 1) * h);
        g.fillRect(x0, (l2 - f) * h, juce::roundToInt(i2 * w0), h);
    }
}

// ---------------------------------------------------------------------------

JedTextEditor::JedTextEditor(object *o) : owner(o)
{
    symbol *syntax = owner ? object_attr_getsym(owner, gensym("syntax")) : nullptr;
    // The tokeniser is chosen once, here, and the stack is built with it, so another syntax takes
    // a new JedTextEditor.
    tokeniser.reset(jsyntax::tokeniser_for_syntax(syntax ? syntax->name : ""));
    document.addListener(this);
}

JedTextEditor::~JedTextEditor()
{
    document.removeListener(this);
    // Destroyed by hand while the document and the tokeniser, which the stack was given, are still
    // there.
    annotations.reset();
}

// The first call makes the stack and later calls return the same one. Code that must not cause it
// to be made uses editorIfMade() or annotationsIfMade().
JedCodeAnnotationComponent *JedTextEditor::getAnnotationComponent()
{
    if (!annotations) {
        annotations = std::make_unique<JedCodeAnnotationComponent>(document, tokeniser.get());
        annotations->getEditor()->owner = owner;
        // Hands the editor the selection that was set while none existed.
        setSelection(selStart, selEnd);
    }
    return annotations.get();
}

JedCodeEditorComponent *JedTextEditor::editorIfMade() const
{
    return annotations ? annotations->getEditor() : nullptr;
}

// Asks the document rather than just setting 1, so undoing back to the save point clears the flag
// again.
void JedTextEditor::documentChanged()
{
    if (owner)
        object_attr_setchar(owner, _sym_dirty, document.hasChangedSinceSavePoint() ? 1 : 0);
}

// With resetHistory false the replacement can be undone, as normalize() relies on; with true the
// new text becomes the saved state with nothing to undo. The caret goes to the start either way.
void JedTextEditor::setText(const juce::String &text, bool, bool resetHistory)
{
    document.replaceAllContent(text);
    if (resetHistory) {
        document.clearUndoHistory();
        markSaved();
    }
    setCaretPosition(0);
}

void JedTextEditor::markSaved()
{
    document.setSavePoint();
    // Setting the save point notifies no document listener, so documentChanged() would not clear
    // the flag.
    if (owner)
        object_attr_setchar(owner, _sym_dirty, 0);
}

void JedTextEditor::setCaretPosition(int index) { setSelection(index, index); }

void JedTextEditor::getSelection(int &start, int &end) const
{
    if (auto *e = editorIfMade()) {
        auto r = e->getHighlightedRegion();
        // With nothing highlighted, start and end are both the caret's place.
        start = r.isEmpty() ? e->getCaretPosition() : r.getStart();
        end = r.isEmpty() ? start : r.getEnd();
        return;
    }
    // Clamped again because the document may have become shorter since the offsets were stored: 5
    // to 20 in a text now 12 long gives 5 to 12.
    start = juce::jlimit(0, document.getNumCharacters(), selStart);
    end = juce::jlimit(start, document.getNumCharacters(), selEnd);
}

int JedTextEditor::getCaretIndex() const
{
    if (auto *e = editorIfMade())
        return e->getCaretPosition();
    return juce::jlimit(0, document.getNumCharacters(), selEnd);
}

// The start is clamped first and the end cannot come before it, so in a long enough text the pair
// 8, 3 becomes an empty selection at 8. The offsets are stored in either case, but getSelection()
// reads the editor once there is one.
void JedTextEditor::setSelection(int start, int end)
{
    selStart = juce::jlimit(0, document.getNumCharacters(), start);
    selEnd = juce::jlimit(selStart, document.getNumCharacters(), end);
    if (auto *e = editorIfMade()) {
        e->selectRegion(juce::CodeDocument::Position(document, selStart),
                        juce::CodeDocument::Position(document, selEnd));
        e->scrollToKeepCaretOnScreen();
    }
}

void JedTextEditor::insertTextAtCaret(const juce::String &text)
{
    if (auto *e = editorIfMade()) {
        e->insertTextAtCaret(text);
        return;
    }
    int start = 0, end = 0;
    // The stored selection is replaced in an undo step of its own and the caret ends after the new
    // text: three characters put over 3 to 5 leave it at 6.
    getSelection(start, end);
    document.newTransaction();
    document.replaceSection(start, end, text);
    setCaretPosition(start + text.length());
}

void JedTextEditor::normalize()
{
    setText(jedtext::normalize(document.getAllContent()), false, false);
}

void JedTextEditor::selectLine(long n)
{
    // Lines are numbered from 1 by the caller and from 0 by the document; 0 or less selects the
    // first line.
    const int p = (int)juce::jmax(0L, n - 1);
    juce::CodeDocument::Position from(document, p, 0);
    // The whole line's text, however long, without its line break.
    juce::CodeDocument::Position to(document, p, juce::jmax(0, from.getLineText().length()));
    int end = to.getPosition();
    const juce::String text = from.getLineText();
    int breakChars = 0;
    while (breakChars < text.length() && (text[text.length() - 1 - breakChars] == '\n' ||
                                          text[text.length() - 1 - breakChars] == '\r'))
        breakChars++;
    // The line text includes its break, which must stay out of the selection. For "abc\r\n"
    // starting at offset 10 the length is 5 and breakChars 2, so the end is at most 13.
    end = juce::jmax(from.getPosition(),
                     juce::jmin(end, from.getPosition() + text.length() - breakChars));
    setSelection(from.getPosition(), end);
}

// ---------------------------------------------------------------------------

class AnnotationMarker : public juce::Component
{
public:
    explicit AnnotationMarker(JedCodeAnnotation &a) : annotation(a) { setAlwaysOnTop(true); }
    void mouseUp(const juce::MouseEvent &e) override
    {
        if (e.eventComponent != this)
            return;
        // The marker keeps the state and the band asks for it through isBandShown(), so only the
        // band needs painting again.
        shown = !shown;
        annotation.getBand().repaint();
    }
    void paint(juce::Graphics &g) override
    {
        auto *editor = annotation.container.getEditor();
        g.setFont(editor->getFont());
        g.setColour(juce::Colour(255, 35, 35));
        g.fillEllipse(1.f, 1.f, (float)getWidth() - 2.f, (float)getHeight() - 2.f);
        g.setColour(juce::Colour(224, 255, 255));
        const float tw = g.getCurrentFont().getStringWidthFloat("!");
        g.drawSingleLineText("!", juce::roundToInt(getWidth() * 0.5f - tw * 0.5f),
                             (int)g.getCurrentFont().getAscent() + 1);
    }
    // A band shows from the start, until its marker is clicked.
    bool shown = true;

private:
    JedCodeAnnotation &annotation;
};

class AnnotationBand : public juce::Component
{
public:
    explicit AnnotationBand(JedCodeAnnotation &a) : annotation(a) { setAlwaysOnTop(true); }
    // Never hit, so clicks on an annotated line reach the editor underneath.
    bool hitTest(int, int) override { return false; }
    void paint(juce::Graphics &g) override
    {
        if (!annotation.isBandShown())
            return;
        auto *editor = annotation.container.getEditor();
        g.setFont(editor->getFont());
        juce::CodeDocument::Position p(editor->getDocument(), annotation.line - 1, 0);
        const int n = jedtext::convertTabs(p.getLineText(), editor->getTabSize()).length();
        // The message starts two columns after the code, with tabs expanded. With n 20 and
        // characters 8 wide, a is 176, and in a band of 500 the message gets 320 pixels from x
        // 180.
        const int a = juce::roundToInt((n + 2) * editor->getCharWidth());
        const int W = getWidth(), H = getHeight();
        g.setColour(juce::Colour(30, 30, 30));
        g.drawFittedText(annotation.hasDescription && annotation.description.isNotEmpty()
                             ? annotation.description
                             : annotation.message,
                         juce::Rectangle<int>(a + 4, 0, juce::jmax(0, W - 4 - a), H),
                         juce::Justification::centredRight, 1, 0.85f);
        // The gradient's colours are partly transparent, so the code line and the message drawn
        // just before still show through.
        juce::ColourGradient shine(juce::Colour(255, 255, 255).withAlpha((uint8_t)204), 0.f, 0.f,
                                   juce::Colour(46, 46, 46).withAlpha((uint8_t)25), 0.f, (float)H,
                                   false);
        shine.addColour(0.48, juce::Colour(193, 193, 193).withAlpha((uint8_t)38));
        shine.addColour(0.52, juce::Colour(46, 46, 46).withAlpha((uint8_t)25));
        g.setGradientFill(shine);
        g.fillRect(getLocalBounds());
        g.setColour(juce::Colour(229, 229, 229));
        g.drawLine(0.f, 0.f, (float)W, 0.f);
        g.setColour(juce::Colour(209, 209, 209));
        g.drawLine(0.f, (float)H, (float)W, (float)H);
    }

private:
    JedCodeAnnotation &annotation;
};

JedCodeAnnotation::JedCodeAnnotation(JedCodeAnnotationComponent &c, AnnotationType t,
                                     const juce::String &m, int l, int col)
    : container(c), type(t), message(m), line(l), column(col)
{
    marker = std::make_unique<AnnotationMarker>(*this);
    band = std::make_unique<AnnotationBand>(*this);
    container.getEditor()->addEditorListener(this);
}

// Uses the container's editor, so annotations must be destroyed before it.
JedCodeAnnotation::~JedCodeAnnotation() { container.getEditor()->removeEditorListener(this); }

juce::Component &JedCodeAnnotation::getMarker() { return *marker; }
juce::Component &JedCodeAnnotation::getBand() { return *band; }
bool JedCodeAnnotation::isBandShown() const
{
    // The constructor makes marker an AnnotationMarker, so the cast holds.
    return static_cast<const AnnotationMarker &>(*marker).shown;
}

void JedCodeAnnotation::updateComponents()
{
    auto *editor = container.getEditor();
    const int first = editor->getFirstLineOnScreen() + 1;
    // Lets in one line more than fits whole, for a line cut off at the bottom, but none past the
    // document's end.
    const int last =
        juce::jmin(first + editor->getNumLinesOnScreen(), editor->getDocument().getNumLines());
    if (line < first || line > last) {
        marker->setVisible(false);
        band->setVisible(false);
        return;
    }
    const int h = editor->getLineHeight(), y = (line - first) * h;
    marker->setBounds(4, y, h, h);
    band->setBounds(container.getLineNumberComponent()->getWidth(), y, editor->getWidth(), h);
    marker->setVisible(true);
    band->setVisible(true);
    marker->repaint();
    band->repaint();
}

// ---------------------------------------------------------------------------

JedLineNumberComponent::JedLineNumberComponent(JedCodeEditorComponent &e) : editor(e)
{
    editor.addEditorListener(this);
}

JedLineNumberComponent::~JedLineNumberComponent() { editor.removeEditorListener(this); }

int JedLineNumberComponent::determineWidth()
{
    const int top = editor.getFirstLineOnScreen() + editor.getNumLinesOnScreen() + 2;
    digits = juce::jmax(4, juce::String(top).length());
    return juce::roundToInt(digits * editor.getCharWidth() + 8.0);
}

void JedLineNumberComponent::paint(juce::Graphics &g)
{
    juce::Font font = editor.getFont();
    g.fillAll(juce::Colour(230, 230, 230));
    g.setColour(juce::Colours::black);
    g.drawLine((float)getWidth(), 0.f, (float)getWidth(), (float)getHeight());
    g.setFont(font);
    g.setColour(juce::Colour(130, 130, 130));
    const int f = editor.getFirstLineOnScreen(), h = editor.getLineHeight();
    // At least 1, so an empty document still shows a first line number.
    const int last = juce::jmax(
        1, juce::jmin(f + editor.getNumLinesOnScreen() + 1, editor.getDocument().getNumLines()));
    const float w0 = editor.getCharWidth();
    for (int n = f + 1; n <= last; n++) {
        juce::String text(n);
        // Right-aligned by digit count: with digits 4 and width 7, "42" starts at x 18.
        g.drawSingleLineText(text, juce::roundToInt((digits - text.length()) * w0 + 4.0),
                             (int)font.getAscent() + (n - f - 1) * h);
    }
}

// ---------------------------------------------------------------------------

JedCodeAnnotationComponent::JedCodeAnnotationComponent(juce::CodeDocument &document,
                                                       juce::CodeTokeniser *tokeniser)
{
    editor = std::make_unique<JedCodeEditorComponent>(document, tokeniser);
    addAndMakeVisible(*editor);
    // The gutter keeps a reference to the editor and registers with it, so the editor is made
    // first.
    gutter = std::make_unique<JedLineNumberComponent>(*editor);
    addAndMakeVisible(*gutter);
    resized();
    editor->addEditorListener(this);
}

JedCodeAnnotationComponent::~JedCodeAnnotationComponent()
{
    editor->removeEditorListener(this);
    // Annotations and gutter take themselves off the editor's listener list as they go, so the
    // editor is destroyed last.
    annotationList.clear();
    gutter.reset();
    editor.reset();
}

void JedCodeAnnotationComponent::resized()
{
    // Worked out on each layout, because scrolling to higher numbers can widen the gutter. The
    // gutter is placed before updateAnnotations(), which reads its width for the bands.
    const int w = gutter->determineWidth();
    gutter->setBounds(0, 0, w, getHeight());
    editor->setBounds(w, 0, juce::jmax(0, getWidth() - w), getHeight());
    updateAnnotations();
}

JedCodeAnnotation *JedCodeAnnotationComponent::addAnnotation(JedCodeAnnotation::AnnotationType type,
                                                             const juce::String &message, int line,
                                                             int column)
{
    annotationList.push_back(
        std::make_unique<JedCodeAnnotation>(*this, type, message, line, column));
    // The container owns the annotation through a unique_ptr, so this pointer stays good when the
    // list grows, until the annotation is removed.
    JedCodeAnnotation *a = annotationList.back().get();
    // Marker and band are added hidden; updateComponents() shows them if the line is on screen.
    addChildComponent(a->getMarker());
    addChildComponent(a->getBand());
    a->updateComponents();
    return a;
}

void JedCodeAnnotationComponent::updateAnnotations()
{
    for (auto &a : annotationList)
        a->updateComponents();
}

void annotation_component_add_annotation_to_editor(JedCodeAnnotationComponent *container,
                                                   t_dictionary *d)
{
    if (!container || !d)
        return;
    symbol *type = nullptr;
    int64_t line = 1, col = -1;
    const char *msg = nullptr, *description = nullptr;
    dictionary_getsym(d, _sym_type, &type);
    dictionary_getlong(d, gensym("line"), &line);
    dictionary_getlong(d, gensym("col"), &col);
    dictionary_getstring(d, gensym("msg"), &msg);
    dictionary_getstring(d, _sym_description, &description);
    // Equal names give the same symbol, so comparing pointers is enough. A missing or unknown type
    // counts as an error.
    auto *a = container->addAnnotation(type == gensym("warning") ? JedCodeAnnotation::warning
                                                                 : JedCodeAnnotation::error,
                                       juce::String::fromUTF8(msg ? msg : ""), (int)line, (int)col);
    if (description && *description) {
        a->setDescription(juce::String::fromUTF8(description));
        // addAnnotation() has already placed the band with the message alone; this has it painted
        // again with the description.
        a->updateComponents();
    }
}
