// Layer jpatcherlib/view; uses: the kernel's event contexts. What the view
// module's own parts share of the view's services: the event context that
// brackets one toolkit event (the toolkit has no hook of its own for this,
// so our components open one in each callback that reaches the kernel), the
// arithmetic of a box's picture and the pictures of the content. Main
// thread only.
#pragma once

#include "kiv/jgraphics.h"
#include "kiv/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The toolkit's event types, as the listener is told them.
enum {
    patcherviewEventMouse = 0,
    patcherviewEventKeyboard = 1,
    patcherviewEventCommand = 2,
    patcherviewEventPaint = 3,
    patcherviewEventWindow = 4
};

// The variant of the user-interface event context for an event type: mouse
// 512, keyboard 768, command 256, paint 770, window 771; others 0.
long patcherview_eventcontext_variant(int eventType);

// Begins and ends the user-interface event contexts; nested begins end in
// the reverse order. The one listener lives for the whole run.
class PatcherviewEventContextListener
{
public:
    virtual ~PatcherviewEventContextListener() = default;
    // parameter: the window object bound to the event's native window.
    virtual void eventContextBegin(int eventType, object *parameter);
    virtual void eventContextEnd();

private:
    std::vector<bool> begun;  // whether each open begin got a context
};

PatcherviewEventContextListener *patcherview_eventcontextlistener();

// One toolkit event, bracketed for as long as the guard lives.
class PatcherviewEventContext
{
public:
    PatcherviewEventContext(int eventType, object *parameter);
    ~PatcherviewEventContext();
    PatcherviewEventContext(const PatcherviewEventContext &) = delete;
    PatcherviewEventContext &operator=(const PatcherviewEventContext &) = delete;
};

// The area of a box's picture in its box component at zoom 4: the margin
// and the box's size, each four times, rounded.
juce::Rectangle<int> patcherview_boximagearea(double margin, double width, double height);

// A picture of the content (of the canvas rectangle when it has a size;
// invalid when it is empty or too large). It is taken with the selection
// look off, unless asShown; with selectionOnly the boxes not selected and
// the cords not between two selected boxes are left out for its length.
class PatcherComponent;
juce::Image patcherview_picture(PatcherComponent &pc, const t_rect *rect, bool selectionOnly,
                                bool asShown = false);

// The toolkit's start (once, by the class's registration) and end; the quit
// task ends the magnifier, the toolkit and the unsaved-work record. Kept
// inside the library: the toolkit's names are not part of its interface.
void patcherview_initjuce();
void patcherview_uninitjuce();
void patcherview_quittask();

// Forgets the mouse listeners of a view that goes.
void patcherview_services_forget(object *view);
