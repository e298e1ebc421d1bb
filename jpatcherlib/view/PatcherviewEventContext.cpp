// The user-interface event context around one toolkit event
// (patcherview_services.h). The toolkit tells nobody when it starts and ends
// handling an event, so our components open a guard in each callback that
// can reach the kernel; nested guards end in the reverse order.

#include "jpatcherlib/view/patcherview_services.h"

#include "kiv/eventcontext.h"

long patcherview_eventcontext_variant(int eventType)
{
    static const long kVariants[] = {EVENTCONTEXT_VARIANT_MOUSE, EVENTCONTEXT_VARIANT_KEYBOARD,
                                     EVENTCONTEXT_VARIANT_COMMAND, EVENTCONTEXT_VARIANT_PAINT,
                                     EVENTCONTEXT_VARIANT_WINDOW};
    return eventType >= 0 && eventType < 5 ? kVariants[eventType] : (long)EVENTCONTEXT_VARIANT_NONE;
}

void PatcherviewEventContextListener::eventContextBegin(int eventType, object *parameter)
{
    begun.push_back(eventcontext_begin(EVENTCONTEXT_CLASS_UI,
                                       patcherview_eventcontext_variant(eventType), 0,
                                       parameter) != nullptr);
}

void PatcherviewEventContextListener::eventContextEnd()
{
    if (begun.empty())
        return;
    const bool ended = begun.back();
    begun.pop_back();
    if (ended)
        eventcontext_end();
}

PatcherviewEventContextListener *patcherview_eventcontextlistener()
{
    static PatcherviewEventContextListener listener;
    return &listener;
}

PatcherviewEventContext::PatcherviewEventContext(int eventType, object *parameter)
{
    patcherview_eventcontextlistener()->eventContextBegin(eventType, parameter);
}

PatcherviewEventContext::~PatcherviewEventContext()
{
    patcherview_eventcontextlistener()->eventContextEnd();
}
