// The parameter layer's entry points that the object layer calls: adding the
// parameter attributes to a parameter-capable class, attaching a parameter
// record to a new object, and the layer's start-up and shutdown. Main thread.

#pragma once

#include "kiv/types.h"

// At registration, for a box class with "getvalueof" and "setvalueof" and no
// "parameter_enable" attribute.
void class_parameter_init(kivclass *c);

// At allocation, for an object of a parameter-capable class.
void object_parameter_alloc(object *x);

// From obex_init and obex_shutdown.
void parameter_init(void);
void parameter_free(void);
