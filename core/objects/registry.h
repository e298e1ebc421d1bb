// Kernel-internal parts of registration: the record classes made at start-up,
// the two steps of an object's release that belong to registration, the
// splitting of single-symbol names, and the kernel's tracing flag. The
// exported layer is include/kiv/registry.h; the tracing flag, which boxes
// read too, is in core/internal/methodtable.h.

#pragma once

#include "core/internal/methodtable.h"
#include "kiv/registry.h"

#include <cstdint>

// Makes the registration record classes; a second call does nothing. Called
// by obex_init after the registration tables exist.
void registry_initclasses(void);

// A release that leaves references: the registration count of the object
// (when it is registered) falls by one.
void registry_release_count(object *x);

// The object is being freed: it stops being a client of every object it is
// attached to, and its subscriptions are dropped.
void registry_detach_all(object *x);

// Splits "obj:" + name space + ":" + name; true (both written) only when an
// object is registered there.
bool registry_singlesym_split(symbol *s, symbol **name_space, symbol **name);
