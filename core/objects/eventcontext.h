// Kernel-only parts of event contexts: what the freeing of objects and the
// running of deferred calls tell the calling thread's chain. The exported
// layer is include/kiv/eventcontext.h.
#pragma once

#include "kiv/eventcontext.h"

// The object is being freed: no context of this thread names it any more.
void eventcontext_objectfreed(object *x);
// A deferred call's carrier is running its call: the current context, when
// it names the carrier, names the call's target instead.
void eventcontext_replaceobject(object *carrier, object *target);
