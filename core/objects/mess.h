// Kernel-internal parts of typed dispatch: the lookup and the call that
// typedmess is made of (outlets, inlets, object creation and typed method
// calls use them apart), the type check and conversion, the scan of an
// object's own message list, and the newest-object variable. The exported
// layer is include/kiv/mess.h; the newest-object variable, which the box
// constructor reads, is in core/internal/methodtable.h.

#pragma once

#include "core/internal/methodtable.h"
#include "kiv/mess.h"

// The entry that handles s on x, or null (reported). With exact set, a
// selector that is neither a method nor an attribute is refused at once,
// before registered names and "anything" are tried.
messlist *typedmess_lookup(object *x, symbol *s, long exact);

// Checks, converts and calls as typedmess does with an entry already found;
// the method's result or 0.
void *typedmess_fun(object *x, messlist *entry, symbol *s, long argc, atom *argv);

// Converts argv to the entry's declared types into converted (room for
// eight). 0 all good, -1 a bad argument, -2 extra arguments (converted
// holds those that matched), -3 missing arguments.
long typedmess_checkandconverttypes(const messlist *entry, long argc, const atom *argv,
                                    long *converted_count, atom *converted);

// The entry of x's own message list whose selector is s, or null.
messlist *getml(object *x, symbol *s);
