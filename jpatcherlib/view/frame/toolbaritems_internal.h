// Layer jpatcherlib/view/frame. What the files of the toolbar item classes share:
// the patcher view of the toolbar item component that made an item object,
// and the registration of each file's classes. Main thread.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The patcher view shown by the frame that holds the item, or null.
object *toolbaritem_ownerview(juce::Component *owner);
// The outermost patcher of the owner's view, or null.
object *toolbaritem_toppatcher(juce::Component *owner);

// The object a drag of a toolbar item out of its toolbar carries: it
// answers "getname" with the item's name (the last one asked for).
object *toolbaritem_dragsource(symbol *name);

// "toolbartransport", "toolbarcalendar", "toolbarembedsnapshot",
// "toolbarmeterslider" and "toolbaraudiopower", once.
void toolbaritems_controls_initclasses();
