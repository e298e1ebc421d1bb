// ClearableTextEditor: the editor's place between the icon and the clear
// button, the rounded field, the focus ring, and the clear button's press
// and release. Message thread.

#include "jpatcherlib/widgets/ClearableTextEditor.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

void UnfocusedTextEditor::mouseDown(const juce::MouseEvent &e)
{
    // The wish for focus must be on before the grab, since the toolkit gives focus only to a
    // component that wants it.
    if (!hasKeyboardFocus(true)) {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
    juce::TextEditor::mouseDown(e);
}

void UnfocusedTextEditor::focusLost(FocusChangeType cause)
{
    // Turned off again at each loss, so tabbing passes over the field until the next click.
    setWantsKeyboardFocus(false);
    juce::TextEditor::focusLost(cause);
}

namespace {
// The editor's listener is a private member: an explicit instantiation may
// name it, and hands its address out through the friend.
struct DesktopWatchTag {
};
// Declared here so that lookup finds it; its return type is known only once the instantiation
// below has defined it, so that must come before any call.
auto desktopWatchMember(DesktopWatchTag);
template <auto Member> struct DesktopWatch {
    friend auto desktopWatchMember(DesktopWatchTag) { return Member; }
};
template struct DesktopWatch<&juce::TextEditor::globalMouseListener>;
}  // namespace

void stopDesktopMouseWatch(juce::TextEditor &editor)
{
    // Bound by reference, because the desktop knows its listeners by address and a copy would not
    // match.
    const auto &watch = editor.*desktopWatchMember(DesktopWatchTag{});
    // The listener's own base is private; a C-style cast may still reach it.
    juce::Desktop::getInstance().removeGlobalMouseListener((juce::MouseListener *)&watch);
}

namespace {
juce::Colour highlight()
{
    return kivwidgets::namedColour("standardappletexthilite", juce::Colour(165, 205, 255));
}
}  // namespace

ClearableTextEditor::ClearableTextEditor(bool unfocused)
{
    if (unfocused)
        editor = std::make_unique<UnfocusedTextEditor>();
    else
        editor = std::make_unique<juce::TextEditor>();
    // The editor's own background and outlines are transparent so that the rounded field painted
    // beneath shows through, corners included.
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::highlightColourId, highlight());
    editor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->addListener(this);
    editor->setPopupMenuEnabled(false);
    editor->setIndents(3, 3);
    editor->setFont(kivwidgets::systemFont(14.0f));
    stopDesktopMouseWatch(*editor);
    addAndMakeVisible(*editor);
}

// The editor is still alive here, as members are destroyed only after this body.
ClearableTextEditor::~ClearableTextEditor() { editor->removeListener(this); }

void ClearableTextEditor::setShowsClearButton(bool show)
{
    showsClearButton = show;
    // Worked out afresh because text changes are not tracked while the button is off.
    hasText = show && editor->getText().isNotEmpty();
    repaint();
}

void ClearableTextEditor::textEditorTextChanged(juce::TextEditor &)
{
    if (!showsClearButton)
        return;
    const bool now = editor->getText().isNotEmpty();
    // Repaints only when the text turns empty or stops being empty, not at every keystroke.
    if (now != hasText) {
        hasText = now;
        repaint();
    }
}

void ClearableTextEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    int x = 0, width = w;
    // Each side gives up at most 18 pixels and never more than is left. At width 30 with both
    // shown, the icon takes 18 and the button the remaining 12, so the editor gets width 0 rather
    // than a negative one.
    if (showsSearchIcon) {
        x = juce::jmin(w, 18);
        width -= x;
    }
    if (showsClearButton)
        width -= juce::jmin(width, 18);
    editor->setBounds(x, 0, width, h);
}

void ClearableTextEditor::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // The smaller side sets the rounding: a field 200 x 20 gets radius 8.
    const float radius = (float)juce::jmin(juce::roundToInt(0.4 * h), juce::roundToInt(0.4 * w));
    // The 2-pixel inset leaves room for the focus ring, whose 2.5-pixel stroke reaches 1.25 pixels
    // beyond the field's edge.
    const juce::Rectangle<float> field(2.0f, 2.0f, (float)(w - 4), (float)(h - 4));
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(field, radius);
    if (outlineWidth > 0) {
        g.setColour(outlineColour);
        g.drawRoundedRectangle(field, radius, outlineWidth);
    }
    if (editor->hasKeyboardFocus(false)) {
        juce::Path ring;
        ring.addRoundedRectangle(field, radius);
        g.setColour(highlight());
        g.strokePath(ring, juce::PathStrokeType(2.5f, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt));
    }
    const int m = h / 2;
    if (showsSearchIcon) {
        g.setColour(iconColour);
        g.drawEllipse(7.0f, (float)(m - 5), 8.0f, 8.0f, 2.0f);
        g.drawLine(14.0f, (float)(m + 2), 18.0f, (float)(m + 6), 2.0f);
    }
    if (showsClearButton && hasText) {
        juce::Colour disc =
            kivwidgets::namedColour("patcher_io_connected_outside", juce::Colour(128, 128, 128));
        g.setColour(clearPressed ? disc.darker(0.4f) : disc);
        // This disc and inClearButton() use the same numbers and must change together, or clicks
        // would miss what is drawn.
        g.fillEllipse((float)(w - 18), (float)(m - 6), 12.0f, 12.0f);
        g.setColour(juce::Colours::white);
        g.drawLine((float)(w - 15), (float)(m - 3), (float)(w - 9), (float)(m + 3), 1.0f);
        g.drawLine((float)(w - 15), (float)(m + 3), (float)(w - 9), (float)(m - 3), 1.0f);
    }
}

bool ClearableTextEditor::inClearButton(juce::Point<int> p) const
{
    const int w = getWidth(), m = getHeight() / 2;
    // Tests the square around the disc, right and bottom edges excluded: at 200 x 20, x 182 to 193
    // and y 4 to 15.
    return p.x >= w - 18 && p.x < w - 6 && p.y >= m - 6 && p.y < m + 6;
}

void ClearableTextEditor::mouseDown(const juce::MouseEvent &e)
{
    // A press only arms the button and darkens it; the text goes at the release.
    if (inClearButton(e.getPosition())) {
        clearPressed = true;
        repaint();
    }
}

void ClearableTextEditor::mouseUp(const juce::MouseEvent &e)
{
    // Releasing outside cancels the clear. The true flag sends a change message, so
    // textEditorTextChanged() hears of it and the button disappears.
    if (clearPressed && inClearButton(e.getPosition()))
        editor->setText({}, true);
    clearPressed = false;
    repaint();
}
