// Kernel-internal parts of the legacy class layer: the start-up of its heaps,
// the legacy object-creation receiver bound to "#N", the low-memory flag and
// the tagged blocks of the 8-byte heap. The exported layer is
// include/kiv/legacy.h.

#pragma once

#include "kiv/legacy.h"

// Makes the two heaps and the symbol "willfree"; later calls do nothing. The
// heaps are also made on first use.
void utils_init(void);

// The legacy object-creation receiver: the record bound to "#N", whose
// message list holds the legacy box constructors (called without a
// receiver). Made on first call from the built-in objects' definition
// function, or with no constructors until those exist. Null while it is
// being made.
object *legacy_newobject(void);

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
