// Kernel-internal parts of the class registry: the table of name spaces,
// made by obex_init before any class is registered. The exported calls are
// in include/kiv/class.h.

#pragma once

#include "kiv/class.h"

// Makes the name-space table; false when it cannot be made.
bool classreg_init(void);

// Whether the name-space table exists (class_register refuses before).
bool classreg_ready(void);

// Takes the class out of every name space that holds it under its name, so a
// freed class is never found again.
void classreg_forget(kivclass *c);

// How many times a class joined or left a name space through the registry:
// what a cache of a name space's names compares to know it is current.
long classreg_changes(void);
