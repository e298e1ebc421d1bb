// The text editor window's content (JedFrameComponent.h).

#include "jpatcherlib/codeedit/JedFrameComponent.h"

#include "jpatcherlib/codeedit/jedtext.h"
#include "jpatcherlib/view/frame/FindBar.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

// Shows a status line under a code editor and lays out the window content around it.
// JedLineComponent follows the editor's mouse events and change messages, keeps the last line
// numbers it saw and repaints when one changes; the error text is not kept but asked of the owner
// for painting and for mouse tests. JedFrameComponent holds the text editor by plain pointer and
// owns the find bar and the status line, which are made and dropped together. The status line
// refers to the editor inside the stack, so deleteEditorComponents() has to run before that stack
// is destroyed.
JedLineComponent::JedLineComponent(object *o, JedCodeEditorComponent &e) : owner(o), editor(e)
{
    // The editor's own events only: its children (the caret, scroll bars)
    // are not lines of text.
    editor.addMouseListener(this, false);
    editor.addChangeListener(this);
    getCaretPosition();
}

JedLineComponent::~JedLineComponent()
{
    editor.removeMouseListener(this);
    editor.removeChangeListener(this);
}

// Stores the new line as it compares, so a second call after the same move answers false. Lines
// count from 0 here; lineText() adds 1.
bool JedLineComponent::getCaretPosition()
{
    int line = editor.getCaretPos().getLineNumber();
    if (line == caretLine)
        return false;
    caretLine = line;
    return true;
}

juce::String JedLineComponent::getErrorStatus() const
{
    char *status = nullptr;
    if (owner)
        object_method(owner, gensym("geterrorstatus"), &status);
    return status ? juce::String::fromUTF8(status) : juce::String();
}

static juce::Font status_font() { return juce::Font("Arial", 12.5f, juce::Font::bold); }

// In a component 400 wide, text of 120 gives 135, while text of 190 gives 205, which is over half,
// so the status takes all 400.
int JedLineComponent::errorStatusWidth(const juce::String &status) const
{
    int w = status_font().getStringWidth(status) + 15;
    return w > getWidth() / 2 ? getWidth() : w;
}

// Only a status with "line" in it, in upper or lower case, can be clicked.
bool JedLineComponent::mouseOverErrorStatus(const juce::MouseEvent &e) const
{
    juce::String status = getErrorStatus();
    return status.containsIgnoreCase("line") && e.x > getWidth() - errorStatusWidth(status);
}

void JedLineComponent::selectErrorStatusLine()
{
    long n = jedtext::error_status_line(getErrorStatus().toRawUTF8());
    if (n != -1 && owner)
        object_method(owner, gensym("selectline"), n);
}

void JedLineComponent::mouseMove(const juce::MouseEvent &e)
{
    // Events come from this component and from the editor it listens to; only the latter say which
    // text line is under the mouse.
    if (e.eventComponent == this) {
        bool over = mouseOverErrorStatus(e);
        if (over != overErrorStatus) {
            overErrorStatus = over;
            repaint();
        }
        setMouseCursor(over ? juce::MouseCursor::PointingHandCursor
                            : juce::MouseCursor::NormalCursor);
        return;
    }
    auto local = e.getEventRelativeTo(&editor);
    int line = editor.getPositionAt(local.x, local.y).getLineNumber();
    if (line != cursorLine) {
        cursorLine = line;
        repaint();
    }
}

void JedLineComponent::mouseExit(const juce::MouseEvent &)
{
    if (overErrorStatus) {
        overErrorStatus = false;
        repaint();
    }
    if (cursorLine != -1) {
        cursorLine = -1;
        repaint();
    }
}

void JedLineComponent::mouseUp(const juce::MouseEvent &e)
{
    // A click in the editor can move the caret too, and keyPressed() sends its change message for
    // keys only, so the line is read again here.
    if (e.eventComponent != this) {
        if (getCaretPosition())
            repaint();
        return;
    }
    if (mouseOverErrorStatus(e))
        selectErrorStatusLine();
}

void JedLineComponent::changeListenerCallback(juce::ChangeBroadcaster *)
{
    if (getCaretPosition())
        repaint();
}

juce::String JedLineComponent::lineText() const
{
    juce::String text;
    if (cursorLine != -1)
        text << TRANS("Cursor Line") << ": " << (cursorLine + 1) << "   ";
    if (caretLine != -1)
        text << TRANS("Insertion Point Line") << ": " << (caretLine + 1);
    return text;
}

void JedLineComponent::paint(juce::Graphics &g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll(juce::Colour(210, 210, 210));
    g.setColour(juce::Colour(83, 83, 83));
    g.drawLine(0.f, 0.f, (float)W, 0.f);
    juce::Font font = status_font();
    g.setFont(font);
    g.setColour(juce::Colours::black);
    juce::String text = lineText();
    if (text.isNotEmpty())
        g.drawText(text, 10, 0, font.getStringWidth(text) + 5, H, juce::Justification::centredLeft,
                   true);
    juce::String status = getErrorStatus();
    if (status.isNotEmpty()) {
        int w = errorStatusWidth(status);
        if (overErrorStatus)
            g.setFont(font.withStyle(juce::Font::bold | juce::Font::underlined));
        // The box ends 15 pixels before the right edge, the margin errorStatusWidth() added.
        g.drawText(status, W - w, 0, w - 15, H, juce::Justification::centredRight, true);
    }
}

// ---------------------------------------------------------------------------

JedFrameComponent::JedFrameComponent(object *o, JedTextEditor *e) : owner(o)
{
    makeEditorComponents(e);
}

JedFrameComponent::~JedFrameComponent() { deleteEditorComponents(); }

// Expects a non-null editor, and deleteEditorComponents() first when parts already exist, or the
// former stack would stay a child.
void JedFrameComponent::makeEditorComponents(JedTextEditor *e)
{
    editor = e;
    JedCodeAnnotationComponent *stack = editor->getAnnotationComponent();
    addAndMakeVisible(stack);
    // The text editor's find bar offers no Select All: one match is selected
    // at a time.
    find = std::make_unique<FindComponent>(false);
    find->setFindMaster(owner);
    addChildComponent(*find);
    status = std::make_unique<JedLineComponent>(owner, *stack->getEditor());
    addAndMakeVisible(*status);
    resized();
}

void JedFrameComponent::deleteEditorComponents()
{
    // The status line goes first, because its destructor takes its listeners off the editor in the
    // stack.
    status.reset();
    find.reset();
    if (editor)
        if (auto *stack = editor->annotationsIfMade())
            removeChildComponent(stack);
    editor = nullptr;
}

bool JedFrameComponent::isFindVisible() const { return find && find->isVisible(); }

void JedFrameComponent::setFindVisible(bool visible)
{
    if (!find)
        return;
    find->setVisible(visible);
    find->activateFind(visible);
    resized();
}

// At height 300 with the find bar shown, the bar takes 26 pixels, the stack 254 from y 26, and the
// status line starts at 280.
void JedFrameComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    const int f = isFindVisible() ? 26 : 0;
    if (find)
        find->setBounds(0, 0, W, f);
    if (editor)
        if (auto *stack = editor->annotationsIfMade())
            stack->setBounds(0, f, W, juce::jmax(0, H - 20 - f));
    if (status)
        status->setBounds(0, H - 20, W, 20);
}
