// The popup_ functions (popup.h): the view is asked by message for the
// box's component, so the bubble needs nothing of the view's classes.

#include "jpatcherlib/widgets/popup.h"

#include "jpatcherlib/widgets/PopupComponent.h"

#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

Popper *popup_new() { return new Popper(); }

void popup_show(Popper *popper, object *box, object *patcherview, const char *text)
{
    if (!popper)
        return;
    if (!popper->component && patcherview && box) {
        juce::Component *patcherComponent = nullptr;
        object_method(patcherview, _sym_patchercomponent, &patcherComponent);
        juce::Component *boxComponent = nullptr;
        if (patcherComponent)
            object_method(patcherview, _sym_boxcomponent, box, &boxComponent);
        if (boxComponent)
            popper->component = new PopupComponent(boxComponent);
    }
    if (popper->component)
        popper->component->show(juce::String::fromUTF8(text ? text : ""));
}

void popup_free(Popper *popper)
{
    if (!popper)
        return;
    delete popper->component.getComponent();
    delete popper;
}
