// Hooks of the console window that the object layer calls. The console keeps
// lines attributed to objects; it learns here that one of them is going away.

#pragma once

#include "kiv/types.h"

// Called during an object's release when its extension's "posted" flag is set.
void jkivwindow_objectfreed(object *x);

// Queues one post for the console's rows without mirroring it: the kernel's
// posting functions mirror their lines themselves and reach the queue here;
// object_poststring, what externals call, is this and the mirror.
void console_queue_line(object *x, long kind, long flags, const char *text);
