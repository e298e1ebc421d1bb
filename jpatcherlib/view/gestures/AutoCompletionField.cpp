// The box text field's side of object-name completion: while an object box
// is typed into, its text field owns the completion popup, hands it the
// keys it needs (arrows and Tab while a list is shown, Space to accept the
// suggestion, every other key after the editor took it), each click in the
// editor and each change of the text, and deletes it when the edit ends. The popup never takes the
// keyboard focus, so typing stays in the box. Main thread.

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/BoxTextEditor.h"
#include "jpatcherlib/view/gestures/CompletionComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"

#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"

namespace {

// What answers the popup's questions for a box: the object's own answer to
// "autocompletion", else the box itself when its class speaks the
// completion protocol (the object box does).
object *completion_provider(object *box)
{
    if (!box)
        return nullptr;
    if (zgetfn(box, gensym("autocompletion")))
        return (object *)object_method(box, gensym("autocompletion"));
    if (zgetfn(box, gensym("autocompletion_query")) && zgetfn(box, gensym("tokenmode")))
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

void BoxComponent::showAutocompletion()
{
    if (textfield)
        textfield->showAutocompletion();
}
