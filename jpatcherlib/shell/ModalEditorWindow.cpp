// The box editor window (see ModalEditorWindow.h).

#include "jpatcherlib/shell/ModalEditorWindow.h"

#include "core/internal/layerhooks.h"
#include "jpatcherlib/shell/jwind.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "kiv/jgraphics.h"
#include "kiv/translation.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

namespace {

constexpr int kOffset = 25;  // from the box's top-left

// The fallback is what comes back when the lookup leaves c unwritten.
juce::Colour interface_colour(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

juce::String translated(const char *text) { return juce::String::fromUTF8(str_tr(text)); }

}  // namespace

// buttonClicked, not the editor's listener calls, is the one place that ends the modal loop;
// Return and Escape reach it by clicking the buttons.
ModalEditorComponent::ModalEditorComponent(ModalEditorWindow &w, const juce::String &text,
                                           const juce::String &prompttext, bool returnconfirms)
    : ok(translated("OK")), cancel(translated("Cancel")), window(w)
{
    editor.setFont(juce::Font(juce::String::fromUTF8(preferences_defaultsystemfontname()->name),
                              13.0f, juce::Font::plain));
    editor.setMultiLine(true, true);
    // With returnconfirms set, Return adds no line and arrives at textEditorReturnKeyPressed
    // instead.
    editor.setReturnKeyStartsNewLine(!returnconfirms);
    editor.setScrollbarsShown(true);
    editor.setIndents(1, 1);
    editor.setText(text, false);
    editor.addListener(this);
    addAndMakeVisible(editor);
    for (juce::TextButton *b : {&ok, &cancel}) {
        // buttonClicked tells the two buttons apart by this name, so it has to stay equal to the
        // translated label.
        b->setName(b->getButtonText());
        b->addListener(this);
        addAndMakeVisible(*b);
    }
    prompt.setText(prompttext, juce::dontSendNotification);
    prompt.setColour(juce::Label::textColourId,
                     interface_colour("toolbar_enabled_off", juce::Colours::darkgrey));
    addAndMakeVisible(prompt);
}

void ModalEditorComponent::resized()
{
    // The buttons hang from the right and bottom edges and the editor takes the rest. At 400 by
    // 250 the editor ends at x 378 and y 203, the buttons start at y 214, Cancel spans x 267 to
    // 318 and OK 326 to 377.
    const int w = getWidth(), h = getHeight();
    editor.setBounds(21, 44, w - 43, h - 91);
    ok.setBounds(w - 74, h - 36, 51, 18);
    cancel.setBounds(w - 133, h - 36, 51, 18);
    prompt.setBounds(21, 17, prompt.getFont().getStringWidth(prompt.getText()) + 7, 18);
}

void ModalEditorComponent::paint(juce::Graphics &g)
{
    g.fillAll(interface_colour("projectwindow_background", juce::Colour(0xffe8e8e8)));
}

void ModalEditorComponent::mouseDown(const juce::MouseEvent &)
{
    downposition = window.getPosition();
}

void ModalEditorComponent::mouseDrag(const juce::MouseEvent &e)
{
    // The offset counts from the press, not from the previous drag event, so it is added to the
    // position held since mouseDown; adding it to the current position would count earlier
    // movement twice.
    window.setTopLeftPosition(downposition + e.getOffsetFromDragStart());
}

void ModalEditorComponent::buttonClicked(juce::Button *b)
{
    if (b->getName() == translated("OK"))
        window.exitModalState(1);
    else if (b->getName() == translated("Cancel"))
        window.exitModalState(0);
}

void ModalEditorComponent::textEditorReturnKeyPressed(juce::TextEditor &)
{
    // Called only when Return does not start a new line.
    ok.triggerClick();
}

void ModalEditorComponent::textEditorEscapeKeyPressed(juce::TextEditor &) { cancel.triggerClick(); }

// In a work area of 1920 by 1040 at the origin, a parent at (1800, 900) gives (1825, 925). The
// right edge would be 2243 and the bottom 1185, so the window moves back to (1502, 780).
juce::Point<int> ModalEditorWindow::placeFor(juce::Point<int> parenttopleft)
{
    juce::Point<int> p = parenttopleft + juce::Point<int>(kOffset, kOffset);
    // An area left at zero size skips both corrections below.
    t_rect area = {0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(1, t_pt{(double)p.x, (double)p.y}, &area);
    if (area.width > 0 && p.x + width > area.x + area.width)
        p.x = (int)(area.x + area.width) - width;
    if (area.height > 0 && p.y + height > area.y + area.height)
        p.y = (int)(area.y + area.height) - height;
    return p;
}

ModalEditorWindow::ModalEditorWindow(juce::Component *parentcomponent, const juce::String &text,
                                     const juce::String &prompt, bool flag)
    : juce::ResizableWindow({},
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour(
                                juce::ResizableWindow::backgroundColourId),
                            true),
      juce::ComponentMovementWatcher(parentcomponent), parent(parentcomponent)
{
    setWantsKeyboardFocus(false);
    setResizable(true, true);
    content = new ModalEditorComponent(*this, text, prompt, flag);
    // False keeps the content from setting the window's size; setBounds below does that and lays
    // the content out.
    setContentOwned(content, false);
    juce::Point<int> topleft = parent ? parent->getScreenPosition() : juce::Point<int>();
    setBounds(juce::Rectangle<int>(width, height).withPosition(placeFor(topleft)));
}

// The content holds a reference to this window, so it is deleted while the window is still whole.
ModalEditorWindow::~ModalEditorWindow() { clearContentComponent(); }

bool ModalEditorWindow::edit(juce::Component *parent, const juce::String &text,
                             const juce::String &prompt, bool returnconfirms, juce::String &edited)
{
    if (layer_dialog_suppress() || !jwind_canshow())
        return false;
    ModalEditorWindow window(parent, text, prompt, returnconfirms);
    window.setVisible(true);
    // The loop returns the value given to exitModalState. Any result but 1 counts as Cancel and
    // leaves edited untouched.
    if (window.runModalLoop() != 1)
        return false;
    window.getEditorText(edited);
    return true;
}

void ModalEditorWindow::paint(juce::Graphics &g)
{
    g.fillAll(interface_colour("projectwindow_background", juce::Colour(0xffe8e8e8)));
}

// Following recomputes the place from the parent, so it replaces one reached by dragging. The safe
// pointer turns null once the parent is deleted, and toFront(false) raises the window without
// taking the keyboard focus.
void ModalEditorWindow::componentMovedOrResized(bool moved, bool)
{
    if (moved && parent) {
        setTopLeftPosition(parent->getScreenPosition() + juce::Point<int>(kOffset, kOffset));
        toFront(false);
    }
}
