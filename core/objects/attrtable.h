// Kernel-internal parts of the attribute tables: the two fixed message-list
// entries typed dispatch hands out when a message names an attribute. The
// exported layer is include/kiv/attrtable.h; the hot attribute, which the
// parameters above the kernel mark, is in core/internal/attranswer.h.

#pragma once

#include "core/internal/attranswer.h"
#include "kiv/attrtable.h"

// {"g_mess_attr_getdump", object_attr_getdump, {8}} for "get" + name, and
// {"g_mess_attr_setvalueof", object_attr_setvalueof, {8}} for the name itself.
messlist *attr_getdump_entry(void);
messlist *attr_setvalueof_entry(void);

// Stores the attribute in x's own table (made on first use) without telling
// x's clients; 0, or an error when x cannot hold a table.
long attrtable_add_quiet(void *x, object *attr);
