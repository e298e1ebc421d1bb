// Kernel-internal parts of the legacy class layer: the start-up of its heaps,
// the legacy object-creation receiver bound to "#N", the low-memory flag and
// the tagged blocks of the 8-byte heap. The exported layer is
// include/kiv/legacy.h; the start-up of the heaps and the creation
// receiver, which code above the kernel reaches, are in
// core/internal/methodtable.h.

#pragma once

#include "core/internal/methodtable.h"
#include "kiv/legacy.h"

// The receiver's entry for a selector, searched from list entry `first`
// (1: every message; the legacy box classes match from entry 3 on), or null.
messlist *legacy_newobject_entry(symbol *selector, long first);

// Sets aside the external being installed, so that a class registered
// meanwhile (a built-in class made on its first use) is not taken for one of
// the external's; legacy_install_resume puts back what this hands out.
void *legacy_install_suspend(void);
void legacy_install_resume(void *held);

// Set when class creation or the 8-byte heap ran short.
bool utils_memislow(void);

// A tagged block of the 8-byte heap, given back with dofreebytes.
void *utils_getbytes_tagged(long size);

// The program is quitting: the "kiv" receiver's quit sequence is under way
// (its "quitting" attribute), so work that would last beyond it is not begun.
bool quittask_quitting(void);
