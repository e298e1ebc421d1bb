// Object references: a small kernel object that stands for another object.
// Its "decorator" answers the object it refers to, so every message the
// reference itself does not understand reaches that object.

#pragma once

#include "kiv/types.h"

// Makes and registers the "object_reference" class (in "nobox"); a second
// call does nothing. Called by obex_init.
void objref_initclass(void);

// A reference to the object (the class's constructor); null when the class
// does not exist yet.
object *objref_new(object *target);
