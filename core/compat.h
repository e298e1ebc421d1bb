// Kernel-internal part of the entry points kept for older versions: the
// "kiv" receiver's messages that belong to the old file database. The
// exported layer is include/kiv/compat.h.

#pragma once

// Gives "db.reset" its answer (0: the database it reset is served elsewhere
// now). Once, during start-up, after the receiver exists.
void compat_kivhandlers(void);
