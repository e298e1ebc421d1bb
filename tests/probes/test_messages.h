// The messages only the tests send (pictures of a view, a find bar typed
// into): each probe file that defines some adds them to its classes as they
// are made, through the "messages" test hook that test_messages.cpp sets.
#pragma once

#include "kiv/types.h"

namespace probes {

void add_dataview_messages(kivclass *c);
void add_codeedit_messages(kivclass *c);
void add_uibox_messages(kivclass *c);
void add_hookrecord_messages(kivclass *c);

}  // namespace probes
