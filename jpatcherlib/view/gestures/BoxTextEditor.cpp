// Editing a box's text in place (see BoxTextEditor.h), and the box and
// patcher component operations around it: the current edit box of a
// patcher component tree, beginning and ending an edit by box, caret and
// highlight, and the clipboard commands while a box is edited. Main thread.

#include "jpatcherlib/view/gestures/BoxTextEditor.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/BoxTextEditor_shared.h"
#include "jpatcherlib/view/gestures/CompletionComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/MouseHider.h"
#include "jpatcherlib/view/canvas/PatcherKeys.h"
#include "core/internal/callcast.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"

#include <algorithm>

namespace {

object *controller_of(object *patcher) { return jpatcher_get_controller(patcher); }

}  // namespace

// ---- The editor ----

TextfieldTextEditor::TextfieldTextEditor(BoxComponent &box, TextfieldComponent &field)
    : juce::TextEditor(juce::String()), boxComponent(box), textfield(field)
{}

bool TextfieldTextEditor::keyPressed(const juce::KeyPress &key)
{
    juce::KeyPress k = key;
    juce::Component::SafePointer<TextfieldTextEditor> self(this);
    const int code = key.getKeyCode();
    if (code == ' ' && key.getTextCharacter() == ' ')
        textfield.handleSpaceBar();
    // Escape first closes a shown completion list; with none it ends the
    // edit as Return does.
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey ||
         code == juce::KeyPress::tabKey || code == juce::KeyPress::escapeKey) &&
        textfield.handleCompletionKey(key))
        return true;
    const bool pass = boxComponent.keyPressedFilter(k);
    if (!pass || !self)
        return true;
    object *tf = textfield.getTextfield();
    object *box = boxComponent.getObject();
    bool wantsReturn = field_flag(tf, "wantsreturn");
    const bool wantsTab = field_flag(tf, "wantstab");
    const bool isReturn = k.getKeyCode() == juce::KeyPress::returnKey;
    const bool shiftReturn = isReturn && k.getModifiers().isShiftDown();
    if (shiftReturn) {
        if (object_classname(box) != _sym_newobj)
            wantsReturn = !wantsReturn;
        k = juce::KeyPress(juce::KeyPress::returnKey);
    }
    const bool isTab = k.getKeyCode() == juce::KeyPress::tabKey;
    const bool isEscape = k.getKeyCode() == juce::KeyPress::escapeKey;
    if ((!wantsReturn && isReturn) || (!wantsTab && isTab) || isEscape) {
        // The edit may make the object anew: this editor, its box component
        // and the box itself can be gone afterwards.
        PatcherComponent &owner = boxComponent.getPatcherComponent();
        if (owner.getLocked()) {
            boxComponent.endEdit();
            return true;
        }
        object *patcher = owner.getPatcher();
        const bool wasNewobj = object_classname(box) == _sym_newobj;
        t_dictionary *moniker = jpatcher_monikerforobject(patcher, box);
        boxComponent.endEdit();
        object *found = moniker ? jpatcher_objectformoniker(patcher, (object *)moniker) : nullptr;
        if (moniker)
            object_free(moniker);
        if (isReturn && found)
            owner.setSelectedBoxes({found});
        if (preferences_getlong("patchingmechanics") && !owner.getPresentation() && wasNewobj &&
            shiftReturn) {
            owner.keyPressedFromContentComponent(
                juce::KeyPress('N', juce::ModifierKeys::shiftModifier, 'N'));
            return true;
        }
        if (!owner.hasKeyboardFocus(false) && owner.hasKeyboardFocus(true))
            owner.grabKeyboardFocus();
        else if (owner.isShowing())
            owner.getContentComponent().grabKeyboardFocus();
        return true;
    }
    // A command key whose character is a control code (Ctrl+I comes as a
    // tab) is the window's key command, never text for the box.
    if (k.getModifiers().isCommandDown() && k.getTextCharacter() > 0 && k.getTextCharacter() < ' ')
        return false;
    const bool used = juce::TextEditor::keyPressed(k);
    if (self)
        textfield.flushTextChange();
    if (self && code != juce::KeyPress::tabKey)
        textfield.completionKeyPressed(key);
    return used;
}

// The object hears which character and word the click put the caret at
// (the last ones when it went to the end), then the completion list
// follows the caret.
void TextfieldTextEditor::mouseDown(const juce::MouseEvent &e)
{
    juce::Component::SafePointer<TextfieldTextEditor> self(this);
    juce::TextEditor::mouseDown(e);
    if (!self)
        return;
    const juce::String text = getText();
    if (text.isEmpty())
        return;
    const int index = getCaretPosition();
    const int at = juce::jlimit(0, text.length() - 1, index);
    int from = at, to = at;
    if (!juce::CharacterFunctions::isWhitespace(text[at])) {
        while (from > 0 && !juce::CharacterFunctions::isWhitespace(text[from - 1]))
            from--;
        while (to < text.length() && !juce::CharacterFunctions::isWhitespace(text[to]))
            to++;
    }
    boxComponent.textfieldComponentMouseDownOnCharacter(index, (int)text[at],
                                                        text.substring(from, to));
}

// ---- The text field component ----

// The box components below make their text fields through this, filled as
// the library loads.
namespace {
const bool registered = [] {
    BoxTextField::make = [](BoxComponent &box, object *tf, bool unlocked) -> BoxTextField * {
        return new TextfieldComponent(box, tf, unlocked);
    };
    return true;
}();
}  // namespace

TextfieldComponent::TextfieldComponent(BoxComponent &box, object *tf, bool unlocked)
    : boxComponent(box), textfield(tf), editWhenUnlocked(unlocked)
{
    setMouseCursor(juce::MouseCursor::IBeamCursor);
    updateMouseInterception();
}

TextfieldComponent::~TextfieldComponent()
{
    // The box component is half gone: it is not drawn or asked again.
    boxComponent.getPatcherComponent().forgetEditBox(&boxComponent);
    if (editor) {
        editor->removeListener(this);
        textfield_seteditview((t_textfield *)textfield, nullptr);
    }
}

// Clicks reach the text only while it is edited; otherwise they are the
// box's. (Message boxes keep the text field's "editonclick" default, so a
// click that opened the editor in a locked view would stop them sending.)
void TextfieldComponent::updateMouseInterception()
{
    const bool takes = editor != nullptr;
    setInterceptsMouseClicks(takes, takes);
}

void TextfieldComponent::resized()
{
    if (editor) {
        editor->setBounds(getLocalBounds());
        initTextEditorFont();
    }
}

void TextfieldComponent::createTextEditor()
{
    textChanged = false;
    editor = std::make_unique<TextfieldTextEditor>(boxComponent, *this);
    TextfieldTextEditor &e = *editor;
    e.setIndents(0, 0);
    e.setBorder(juce::BorderSize<int>(0));
    addAndMakeVisible(e);
    e.addListener(this);
    e.setPopupMenuEnabled(false);
    e.setReadOnly(field_flag(textfield, "readonly"));
    e.setMultiLine(true, field_flag(textfield, "wordwrap"));
    e.setReturnKeyStartsNewLine(true);
    e.setTabKeyUsedAsCharacter(true);
    e.setScrollbarsShown(false);
    e.setScrollToShowCursor(field_flag(textfield, "autoscroll"));
    const long j = object_attr_getlong(textfield, S("justification"));
    int just = (j & 2)   ? juce::Justification::right
               : (j & 4) ? juce::Justification::horizontallyCentred
                         : juce::Justification::left;
    just |= (j & 16)   ? juce::Justification::bottom
            : (j & 32) ? juce::Justification::verticallyCentred
                       : juce::Justification::top;
    e.setJustification(juce::Justification(just));
    e.setBounds(getLocalBounds());
    initTextEditorFont();
    object *view = boxComponent.getPatcherComponent().getView();
    const char *text = textfield_getptr_forview((t_textfield *)textfield, view);
    e.setText(juce::String::fromUTF8(text ? text : ""), false);
}

void TextfieldComponent::initTextEditorFont()
{
    if (!editor)
        return;
    object *box = boxComponent.getObject();
    // The font the box draws its text in, so that the text stands where it
    // stood and keeps its height (descenders included) while it is typed.
    t_jfont *drawn = textfield_createfont((t_textfield *)textfield);
    if (!drawn)
        return;
    juce::Font font = jfont_get_juce_font(drawn);
    jfont_destroy(drawn);
    font.setHeight(font.getHeight() * (float)boxComponent.getPatcherComponent().getZoomFactor());
    const int caret = editor->getCaretPosition();
    const juce::Range<int> region = editor->getHighlightedRegion();
    double c[4] = {0, 0, 0, 1};
    object_attr_getdouble_array(box, _sym_textcolor, 4, c);
    const juce::Colour text =
        juce::Colour::fromFloatRGBA((float)c[0], (float)c[1], (float)c[2], (float)c[3]);
    // A light text needs a highlight it stays readable on.
    const juce::Colour highlight =
        text.getBrightness() > 0.6f ? juce::Colour(0xff5e9ee8) : juce::Colour(0xffb4d5fe);
    editor->setColour(juce::TextEditor::textColourId, text);
    editor->setColour(juce::TextEditor::highlightedTextColourId, text);
    editor->setColour(juce::CaretComponent::caretColourId, text);
    editor->setColour(juce::TextEditor::highlightColourId, highlight);
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentWhite);
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentWhite);
    editor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    editor->setFont(font);
    editor->applyFontToAllText(font);
    editor->setCaretPosition(caret);
    if (!region.isEmpty())
        editor->setHighlightedRegion(region);
}

void TextfieldComponent::beginEdit(const juce::KeyPress *key)
{
    if (editor) {
        if (editor->isShowing())
            editor->grabKeyboardFocus();
        return;
    }
    const bool selectAll = field_flag(textfield, "selectallonedit");
    createTextEditor();
    createAutoCompletion();
    if (selectAll)
        editor->setHighlightedRegion({0, editor->getTotalNumChars()});
    editor->setCaretVisible(true);
    updateMouseInterception();
    if (editor->isShowing())
        editor->grabKeyboardFocus();
    textChanged = false;
    PatcherComponent &owner = boxComponent.getPatcherComponent();
    textfield_seteditview((t_textfield *)textfield, owner.getView());
    if (owner.getCurrentEditBox() && owner.getCurrentEditBox() != &boxComponent)
        owner.getCurrentEditBox()->endEdit();
    owner.setCurrentEditBox(&boxComponent);
    if (key && key->getKeyCode() != juce::KeyPress::returnKey && editor)
        editor->keyPressed(*key);
}

bool TextfieldComponent::canCutOrCopy() const
{
    return editor && !editor->getHighlightedRegion().isEmpty();
}

void TextfieldComponent::textEditorTextChanged(juce::TextEditor &) { flushTextChange(); }

void TextfieldComponent::flushTextChange()
{
    if (!editor)
        return;
    const juce::String now = editor->getText();
    const char *had = textfield_getptr((t_textfield *)textfield);
    if (now == juce::String::fromUTF8(had ? had : ""))
        return;
    MouseHider::getInstance().hideUntilMouseMoves();
    if (!textChanged) {
        object *patcher = boxComponent.getPatcherComponent().getPatcher();
        if (editWhenUnlocked)
            if (object *c = controller_of(patcher))
                jpatchercontroller_beginentertext(c, boxComponent.getObject());
        textChanged = true;
    }
    boxComponent.textfieldComponentNotifyTextChanged(now.toRawUTF8());
    completionTextChanged();
}

void TextfieldComponent::textEditorReturnKeyPressed(juce::TextEditor &) { boxComponent.endEdit(); }

void TextfieldComponent::endEdit()
{
    if (!editor)
        return;
    deleteAutoCompletion();
    // Typing that the toolkit has not announced yet is taken in first, so
    // that a quick Return loses nothing.
    flushTextChange();
    editor->removeListener(this);
    editor.reset();
    PatcherComponent &owner = boxComponent.getPatcherComponent();
    if (owner.getCurrentEditBox() == &boxComponent)
        owner.setCurrentEditBox(nullptr);
    object *view = owner.getView();
    textfield_seteditview((t_textfield *)textfield, nullptr);
    updateMouseInterception();
    object *box = boxComponent.getObject();
    object *patcher = owner.getPatcher();
    const bool changed = textChanged;
    textChanged = false;
    if (!changed) {
        call_if_present(box, _sym_entertext);
        return;
    }
    long fix = 0;
    if (!owner.getLocked()) {
        fix = preferences_getlong("autofixwidth") ? field_flag(textfield, "autofixwidth") : 0;
        if (juce::ModifierKeys::getCurrentModifiers().isCommandDown())
            fix = !fix;
    }
    // From here on this component may be deleted: the controller can make
    // the object anew, with a new box and box component.
    object *c = controller_of(patcher);
    if (editWhenUnlocked && c) {
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_entertext(c, box, fix, nullptr);
        jpatchercontroller_setpatcherview(c, nullptr);
    } else {
        call_if_present(box, _sym_enter);
    }
    if (view && zgetfn(view, _sym_updatefind))
        object_method(view, _sym_updatefind);
}

namespace {

// What answers the popup's questions for a box: the object's own answer to
// "autocompletion", else the box itself when its class speaks the
// completion protocol (the object box does).
object *completion_provider(object *box)
{
    if (!box)
        return nullptr;
    if (zgetfn(box, _sym_autocompletion))
        return (object *)object_method(box, _sym_autocompletion);
    if (zgetfn(box, _sym_autocompletion_query) && zgetfn(box, gensym("tokenmode")))
        return box;
    return nullptr;
}

}  // namespace

void TextfieldComponent::createAutoCompletion()
{
    completion.reset();
    if (!editor || boxComponent.getPatcherComponent().getLocked())
        return;
    object *provider = completion_provider(boxComponent.getObject());
    if (!provider)
        return;
    double l = 0, t = 0, r = 0, b = 0;
    textfield_get_textmargins((t_textfield *)textfield, &l, &t, &r, &b);
    completion = std::make_unique<AutoCompletionComponent>(&boxComponent, *editor, provider, b);
}

void TextfieldComponent::deleteAutoCompletion() { completion.reset(); }

void TextfieldComponent::showAutocompletion()
{
    if (completion && !boxComponent.getPatcherComponent().getLocked())
        completion->tryToComplete(false);
}

bool TextfieldComponent::handleSpaceBar()
{
    if (completion && completion->isOnDesktop())
        completion->handleSpaceBar();
    return false;
}

// Arrows and Tab choose in a shown list instead of moving the caret or
// ending the edit.
bool TextfieldComponent::handleCompletionKey(const juce::KeyPress &key)
{
    if (!completion || !completion->listBoxVisible())
        return false;
    completion->notifyKeyPressed(key);
    return true;
}

void TextfieldComponent::completionKeyPressed(const juce::KeyPress &key)
{
    if (completion)
        completion->notifyKeyPressed(key);
}

void TextfieldComponent::completionTextChanged()
{
    if (completion)
        completion->notifyTextChanged();
}

// A click may move the caret into another word: the list follows it.
void TextfieldComponent::completionMouseDown()
{
    if (completion)
        completion->notifyMouseDown();
}
