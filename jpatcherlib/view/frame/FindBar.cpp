// The find bar: a text field, Select All / Prev / Next links, Done, and two
// result labels. Every user action becomes one message to the find master,
// which may be a view or a text editor object; nothing is sent while there
// is no master. Main thread.

#include "jpatcherlib/view/frame/FindBar.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/look/KivLookAndFeel.h"
#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/patcherview.h"

#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"

#include <cstdint>

namespace {

juce::Font label_font() { return KivLookAndFeel::systemFont(14.0f, juce::Font::plain); }
juce::Font link_font() { return KivLookAndFeel::systemFont(14.0f, juce::Font::bold); }

void make_link(juce::HyperlinkButton &b, const juce::String &text, juce::Button::Listener *l)
{
    b.setButtonText(text);  // the URL stays empty: a click only notifies
    b.setColour(juce::HyperlinkButton::textColourId, juce::Colours::white);
    // The false keeps the font at 14 points instead of scaling it to the button's height, so the
    // widths fitted in resized depend on the text alone.
    b.setFont(link_font(), false, juce::Justification::centredLeft);
    b.addListener(l);
}

}  // namespace

FindComponentLabel::FindComponentLabel(FindComponent &b, const juce::String &name)
    : juce::Label(name, {}), bar(b)
{
    setFont(label_font());
    setColour(juce::Label::textColourId, juce::Colours::white);
}

void FindComponentLabel::mouseDown(const juce::MouseEvent &)
{
    bar.findComponentLabelClicked(*this);
}

void FindComponentLabel::changeWidthToFitText(int height)
{
    // resized passes the bar's height less 6, which is negative for a bar lower than 6 pixels; the
    // label then keeps its size.
    if (height < 0)
        return;
    // The height is set first because the next line reads it back. At height 20, a text 50 pixels
    // wide gives 50 + 20 + 6 = 76, and an empty text still gives 26.
    setSize(std::max(1, getWidth()), height);
    setSize(getFont().getStringWidth(getText()) + getHeight() + 6, getHeight());
}

FindComponent::FindComponent(bool showSelectAll)
    : selectAllButton(std::make_unique<juce::HyperlinkButton>()), doneButton("Done"),
      resultLabel1(*this, "TopResults"), resultLabel2(*this, "SubpatcherResults"),
      selectAllVisible(showSelectAll)
{
    if (kiv_isrunonly()) {
        // The run-only bar's field is a plain white rounded field with a
        // soft outline, its text set in from the rounded ends.
        textField.setBackgroundColour(juce::Colours::white);
        textField.setOutline(juce::Colours::white.contrasting().withAlpha(0.5f), 1.4f);
        textField.getTextEditor().setIndents(8, 3);
        textField.getTextEditor().setFont(juce::Font("Arial", 14.0f, juce::Font::plain));
    } else {
        textField.setShowsSearchIcon(true);
        textField.setShowsClearButton(true);
        juce::Colour field = juce::Colours::white;
        jcolor_getjucecolor(gensym("toolbar_enabled_off"), field);
        textField.setBackgroundColour(field);
    }
    textField.getTextEditor().setColour(juce::TextEditor::textColourId, juce::Colours::black);
    textField.getTextEditor().addListener(this);
    textField.setListener(this);
    make_link(*selectAllButton, "Select All", this);
    make_link(prevButton, "Prev", this);
    make_link(nextButton, "Next", this);
    doneButton.addListener(this);
    resultLabel2.setFont(label_font().withStyle(juce::Font::underlined));
    addAndMakeVisible(resultLabel1);
    addAndMakeVisible(resultLabel2);
    addAndMakeVisible(textField);
    // The button object exists either way, so resized can measure it while it is not a child.
    if (selectAllVisible)
        addAndMakeVisible(*selectAllButton);
    addAndMakeVisible(prevButton);
    addAndMakeVisible(nextButton);
    // Added last, so it lies above the result labels and gets the clicks where resultLabel2's box
    // reaches under it.
    addAndMakeVisible(doneButton);
    // This comes after the children are set up because the change of height runs resized, which
    // measures them. At width 0 the text field gets its minimum of 100.
    setSize(0, 26);
}

FindComponent::~FindComponent()
{
    // The editor is a member and outlives this destructor's body, so the listener is taken off
    // while the bar is still whole.
    textField.getTextEditor().removeListener(this);
    removeAllChildren();
}

// The message carries no arguments, so a master that needs the text or the flags has to ask the
// bar for them.
void FindComponent::tell(const char *message)
{
    if (findMaster)
        object_method(findMaster, gensym(message));
}

void FindComponent::setFindEnablement(bool enabled)
{
    selectAllButton->setEnabled(enabled);
    nextButton.setEnabled(enabled);
    prevButton.setEnabled(enabled);
}

void FindComponent::setFindResult1Text(const juce::String &text)
{
    resultLabel1.setText(text, juce::dontSendNotification);
    // A new text changes the label's width, and resultLabel1 is placed from resultLabel2's left
    // edge, so the whole row is laid out again.
    resized();
}

void FindComponent::setFindResult2Text(const juce::String &text)
{
    resultLabel2.setText(text, juce::dontSendNotification);
    resized();
}

void FindComponent::setFindText(const juce::String &text)
{
    // The false suppresses the change callback, so a master that sets the text does not get
    // "findtextchanged" back for it.
    textField.getTextEditor().setText(text, false);
}

juce::String FindComponent::getFindText() const
{
    // The cast is needed only because getTextEditor is not const; the text is just read.
    return const_cast<ClearableTextEditor &>(textField).getTextEditor().getText();
}

void FindComponent::activateFind(bool active)
{
    if (!active)
        return;
    juce::TextEditor &e = textField.getTextEditor();
    // With the old text selected, the next typing replaces it. Focus is taken only when the editor
    // is on screen, as JUCE cannot give it to a hidden component.
    e.selectAll();
    if (e.isShowing())
        e.grabKeyboardFocus();
}

void FindComponent::setSelectAllVisible(bool visible)
{
    if (visible == selectAllVisible)
        return;
    selectAllVisible = visible;
    if (visible)
        addAndMakeVisible(*selectAllButton);
    else
        removeChildComponent(selectAllButton.get());
    resized();
}

void FindComponent::findComponentLabelClicked(FindComponentLabel &label)
{
    if (!findMaster)
        return;
    const char *message = &label == &resultLabel1 ? "findresults1clicked" : "findresults2clicked";
    // The method is looked up and called through a typed pointer so that the coordinates travel as
    // real doubles. A master's handler must therefore take exactly an object and two doubles. A
    // label at (100, 50) that is 20 high gives the point (100, 70).
    method m = zgetfn(findMaster, gensym(message));
    if (!m)
        return;
    // A point under the label, on the screen, for a menu to open at.
    const juce::Rectangle<int> r = label.getScreenBounds();
    using LabelClick = void *(*)(object *, double, double);
    reinterpret_cast<LabelClick>(m)(findMaster, (double)r.getX(), (double)r.getBottom());
}

// Escape sends the same message as the Done button. The bar does not hide itself; that happens
// through the host's setFindVisible.
void FindComponent::textEditorEscapeKeyPressed(juce::TextEditor &) { tell("finddoneclicked"); }

void FindComponent::textEditorReturnKeyPressed(juce::TextEditor &) { tell("findreturnkeypressed"); }

void FindComponent::textEditorTextChanged(juce::TextEditor &) { tell("findtextchanged"); }

void FindComponent::buttonClicked(juce::Button *b)
{
    if (b == selectAllButton.get())
        tell("findselectallclicked");
    else if (b == &nextButton)
        tell("findnextclicked");
    else if (b == &prevButton)
        tell("findprevclicked");
    else if (b == &doneButton)
        tell("finddoneclicked");
}

void FindComponent::paint(juce::Graphics &g)
{
    auto *top = getTopLevelComponent();
    KivLookAndFeel::getInstance().paintBarBackground(g, getWidth(), getHeight(), false,
                                                     KivLookAndFeel::isActive(top));
}

void FindComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    for (juce::HyperlinkButton *b : {selectAllButton.get(), &prevButton, &nextButton}) {
        // The height goes first, because changeWidthToFitText alters only the width. All widths
        // must be final before the positions below are computed from them.
        b->setSize(b->getWidth(), h - 6);
        b->changeWidthToFitText();
    }
    doneButton.setSize(13, 13);
    resultLabel1.changeWidthToFitText(h - 6);
    resultLabel2.changeWidthToFitText(h - 6);
    // Select All's width counts even while it is not shown, so the field
    // does not jump when it comes and goes.
    const int room = w - 40 - selectAllButton->getWidth() - nextButton.getWidth() -
                     prevButton.getWidth() - doneButton.getWidth();
    // The steps meet: a third of 300 is the minimum of 100, and a third of 752 is 250, the
    // maximum. For example, a room of 600 gives a field of 200.
    const int fieldWidth = room < 300 ? 100 : room >= 753 ? 250 : room / 3;
    textField.setBounds(5, 3, fieldWidth, h - 6);
    selectAllButton->setTopLeftPosition(fieldWidth + 10, 3);
    prevButton.setTopLeftPosition(fieldWidth + selectAllButton->getWidth() + 15, 3);
    nextButton.setTopLeftPosition(prevButton.getX() + prevButton.getWidth() + 5, 3);
    doneButton.setTopLeftPosition(w - 5 - 13, (h - 13) / 2);
    // The labels are placed from the right edge inwards. resultLabel2's box covers the Done
    // button's place, but its text is left-aligned and the 26 extra pixels of width at the usual
    // height keep it clear of the button.
    resultLabel2.setTopLeftPosition(w - 5 - resultLabel2.getWidth(), 3);
    resultLabel1.setTopLeftPosition(resultLabel2.getX() - resultLabel1.getWidth(), 3);
}

PatcherFrameFindHost::PatcherFrameFindHost(PatcherFrameComponent &f, object *v) : frame(f), view(v)
{
    // The frame may have no view; the bar then works without being registered as anyone's host.
    if (view)
        patcherview_setfindhost(view, this);
}

// This undoes the constructor's registration, so that the view is not left with a pointer to a
// destroyed host.
PatcherFrameFindHost::~PatcherFrameFindHost()
{
    // A view that is being freed has let go of its host already.
    if (view)
        patcherview_releasefindhost(view, this);
}

void PatcherFrameFindHost::setFindVisible(bool visible, bool selectAll)
{
    // Select All is settled before the bar is shown. activateFind has to come after the frame's
    // call, since it takes the focus only if the editor is already showing.
    bar.setSelectAllVisible(selectAll);
    frame.setFindVisible(visible, selectAll);
    bar.activateFind(visible);
}
