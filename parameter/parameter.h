// The parameter layer's start-up and shutdown, which the object layer calls
// (class_parameter_init and object_parameter_alloc, which it also calls, are
// exported in kiv/parameter.h). Main thread.

#pragma once

#include "kiv/types.h"

// From obex_init and obex_shutdown.
void parameter_init(void);
void parameter_free(void);
