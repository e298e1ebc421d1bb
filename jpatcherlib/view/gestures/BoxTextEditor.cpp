// Editing a box's text in place (see BoxTextEditor.h), and the box and
// patcher component operations around it: the current edit box of a
// patcher component tree, beginning and ending an edit by box, caret and
// highlight, and the clipboard commands while a box is edited. Main thread.

#include "jpatcherlib/view/gestures/BoxTextEditor.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/CompletionComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/gestures/PatcherKeys.h"
#include "core/objects/callcast.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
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

symbol *S(const char *s) { return gensym(s); }

bool field_flag(object *tf, const char *name) { return object_attr_getlong(tf, S(name)) != 0; }

// The wider a box may grow while the user types into it, when the text
// field fixes its width itself.
constexpr double kMaxGrowWidth = 600;

object *controller_of(object *patcher) { return jpatcher_get_controller(patcher); }

void call_if_present(object *box, symbol *name)
{
    if (box && zgetfn(box, name))
        object_method(box, name, box);
}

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
        if (object_classname(box) != S("newobj"))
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
        const bool wasNewobj = object_classname(box) == S("newobj");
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
    symbol *name = jbox_get_fontname(box);
    const long face = object_attr_getlong(box, S("fontface"));
    int style = juce::Font::plain;
    if (face == 1 || face == 3)
        style |= juce::Font::bold;
    if (face == 2 || face == 3)
        style |= juce::Font::italic;
    const double size = jbox_get_fontsize(box) > 0 ? jbox_get_fontsize(box) : 12.0;
    const float height = (float)(size * boxComponent.getPatcherComponent().getZoomFactor() *
                                 (jgraphics_getfontscale() > 0 ? jgraphics_getfontscale() : 1.0));
    const juce::Font font(name && *name->name ? name->name : "Courier", height, style);
    const int caret = editor->getCaretPosition();
    const juce::Range<int> region = editor->getHighlightedRegion();
    double c[4] = {0, 0, 0, 1};
    object_attr_getdouble_array(box, S("textcolor"), 4, c);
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
    if (getPeer())
        juce::Desktop::getInstance().getMainMouseSource().hideCursor();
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
        call_if_present(box, S("entertext"));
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
        call_if_present(box, S("enter"));
    }
    if (view && zgetfn(view, S("updatefind")))
        object_method(view, S("updatefind"));
}

// ---- The box component's text operations ----

void BoxComponent::initTextEditing()
{
    object *tf = jbox_get_textfield(box);
    if (!tf)
        return;
    textfield = std::make_unique<TextfieldComponent>(*this, tf, field_flag(tf, "editwhenunlocked"));
    addAndMakeVisible(textfield.get());
    layoutTextfield();
}

void BoxComponent::layoutTextfield()
{
    if (!textfield)
        return;
    double l = 0, t = 0, r = 0, b = 0;
    textfield_get_textmargins((t_textfield *)textfield->getTextfield(), &l, &t, &r, &b);
    const double z = getPatcherComponent().getZoomFactor();
    const int m = getScaledMargin();
    const int x = m + (int)std::lround(l * z), y = m + (int)std::lround(t * z);
    const int w = getWidth() - m - x - (int)std::lround(r * z);
    const int h = getHeight() - m - y - (int)std::lround(b * z);
    textfield->setBounds(x, y, std::max(0, w), std::max(0, h));
}

juce::TextEditor *BoxComponent::getTextEditor() const
{
    return textfield ? textfield->getEditor() : nullptr;
}

bool BoxComponent::beginEdit(const juce::KeyPress *key)
{
    if (!textfield || isViewHolder())
        return false;
    if (!getPatcherComponent().getLocked() && !textfield->getEditWhenUnlocked())
        return false;
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    textfield->beginEdit(key);
    repaint();
    return true;
}

void BoxComponent::endEdit()
{
    if (!textfield || isViewHolder())
        return;
    juce::Component::SafePointer<BoxComponent> self(this);
    notify_canhilite(getPatcherComponent().getLocked());
    const bool hadFocus = hasKeyboardFocus(true);
    textfield->endEdit();
    if (self && hadFocus)
        grabKeyboardFocus();
}

bool BoxComponent::isEditing() const { return textfield && textfield->isEditing(); }

bool BoxComponent::canCutOrCopyTextEditing() const
{
    return textfield && textfield->canCutOrCopy();
}

void BoxComponent::menu_copy()
{
    if (juce::TextEditor *e = getTextEditor())
        e->copy();
}

void BoxComponent::menu_cut()
{
    if (juce::TextEditor *e = getTextEditor()) {
        e->copy();
        e->cut();
        textfieldComponentNotifyTextChangedFromMenuCommand();
    }
}

void BoxComponent::menu_paste()
{
    if (juce::TextEditor *e = getTextEditor()) {
        e->paste();
        textfieldComponentNotifyTextChangedFromMenuCommand();
    }
}

void BoxComponent::menu_clear()
{
    if (juce::TextEditor *e = getTextEditor()) {
        e->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
        textfieldComponentNotifyTextChangedFromMenuCommand();
    }
}

void BoxComponent::setTextCaretPosition(int position)
{
    if (juce::TextEditor *e = getTextEditor())
        e->setCaretPosition(position);
}

void BoxComponent::setTextHighlightedRegion(int start, int count)
{
    if (juce::TextEditor *e = getTextEditor()) {
        if (count < 0)
            count = e->getTotalNumChars();
        e->setHighlightedRegion({start, std::max(start, start + count)});
    }
}

void BoxComponent::insertText(const char *text)
{
    juce::TextEditor *e = getTextEditor();
    if (!e || !text)
        return;
    e->clear();
    e->setCaretPosition(0);
    const juce::String s = juce::String::fromUTF8(text);
    e->insertTextAtCaret(s);
    // Characters, not bytes: the caret goes to the end of a text with
    // accents too.
    e->setCaretPosition(s.length());
    textfield->flushTextChange();
}

void BoxComponent::textfieldComponentNotifyTextChanged(const char *text)
{
    if (!textfield)
        return;
    auto *tf = (t_textfield *)textfield->getTextfield();
    textfield_settext(tf, text ? text : "");
    if (!textfield->getEditWhenUnlocked())
        return;
    object *view = getPatcherComponent().getView();
    t_rect r;
    if (!getBoxRect(r))
        return;
    double W = r.width, H = r.height;
    if (preferences_getlong("autofixwidth") && textfield_get_autofixwidth(tf)) {
        const juce::Rectangle<double> v = getPatcherComponent().getVisibleCanvasRect();
        W = std::min(kMaxGrowWidth, v.getRight() - r.x - 5);
    }
    long lines = 0;
    double minW = 0, minH = 0;
    textfield_getlayoutinfo(tf, 1, &W, &H, &lines, &minW, &minH);
    if (minW > r.width) {
        W = r.width = minW;
        textfield_getlayoutinfo(tf, 1, &W, &H, &lines, &minW, &minH);
    }
    if (W > r.width)
        r.width = W + 3.0;
    if (minH > H)
        H = minH;
    r.height = H;
    jbox_set_rect_for_view(box, view, &r);
    updateComponentBounds();
}

void BoxComponent::textfieldComponentNotifyTextChangedFromMenuCommand()
{
    if (textfield)
        textfield->flushTextChange();
    call_if_present(box, S("textchangedfrommenu"));
}

void BoxComponent::textfieldComponentMouseDownOnCharacter(int index, int character,
                                                          const juce::String &word)
{
    juce::Component::SafePointer<BoxComponent> self(this);
    if (method m = zgetfn(box, S("mousedownonchar")))
        as_fn<void (*)(object *, object *, long, long, const char *)>(m)(box, box, index, character,
                                                                         word.toRawUTF8());
    if (self && textfield)
        textfield->completionMouseDown();
}

bool BoxComponent::keyPressedFilter(juce::KeyPress &key)
{
    method m = zgetfn(box, S("keyfilter"));
    if (!m)
        return true;
    // The object reads and changes the key in the system's own terms.
    long keycode = patcherkeys_keycode(key), character = patcherkeys_character(key);
    long modifiers = patcherkeys_modifiers(key, patcherkeys_isrepeat(key));
    object *view = getPatcherComponent().getView();
    const long pass = as_fn<long (*)(object *, object *, long *, long *, long *)>(m)(
        box, view, &keycode, &modifiers, &character);
    key = patcherkeys_keypress(keycode, modifiers, character);
    return pass != 0;
}

// ---- The patcher component's edit box ----

void PatcherComponent::beginEditBox(object *box, const char *text)
{
    BoxComponent *bc = patcherkeys_debuggerholds() ? nullptr : boxComponentFromBox(box);
    if (!bc)
        return;
    setSelectedBoxes({});
    setSelectedLines({});
    bc->beginEdit(nullptr);
    if (text)
        bc->insertText(text);
}

BoxComponent *PatcherComponent::endEditBox()
{
    if (!editBox)
        return nullptr;
    t_dictionary *moniker = jpatcher_monikerforobject(patcher, editBox->getObject());
    editBox->endEdit();
    object *found = moniker ? jpatcher_objectformoniker(patcher, (object *)moniker) : nullptr;
    if (moniker)
        object_free(moniker);
    return found ? boxComponentFromBox(found) : nullptr;
}

void PatcherComponent::setCurrentEditBox(BoxComponent *bc)
{
    PatcherComponent &top = getTopLevelPatcherComponent();
    // One box is edited in a whole tree of patcher components.
    if (bc && top.editHolder && top.editHolder.getComponent() != this) {
        PatcherComponent *other = top.editHolder.getComponent();
        top.editHolder = nullptr;
        if (other->editBox)
            other->editBox->endEdit();
        other->editBox = nullptr;
    }
    if (editBox && editBox != bc) {
        editBox->invalidateFrame();
        editBox->repaint();
    }
    editBox = bc;
    if (bc)
        top.editHolder = this;
    else if (top.editHolder.getComponent() == this)
        top.editHolder = nullptr;
    object_attr_touch(view, S("editbox"));
}

void PatcherComponent::endEditInTree()
{
    PatcherComponent &top = getTopLevelPatcherComponent();
    PatcherComponent *holder = top.editHolder.getComponent();
    if (!holder)
        holder = this;
    if (BoxComponent *bc = holder->editBox)
        bc->endEdit();
}

void PatcherComponent::forgetEditBox(BoxComponent *bc)
{
    if (!bc || editBox != bc)
        return;
    editBox = nullptr;
    PatcherComponent &top = getTopLevelPatcherComponent();
    if (top.editHolder.getComponent() == this)
        top.editHolder = nullptr;
    object_attr_touch(view, S("editbox"));
}

void PatcherComponent::setEditBoxCaretPosition(int position)
{
    if (editBox)
        editBox->setTextCaretPosition(position);
}

void PatcherComponent::setEditBoxHighlightedRegion(int start, int count)
{
    if (editBox)
        editBox->setTextHighlightedRegion(start, count);
}
