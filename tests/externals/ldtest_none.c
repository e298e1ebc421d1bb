/* A test external with neither entry point: its only function has another
   name, so the loader must refuse it. */

#include "kiv/types.h"

KIV_EXPORT void ldtest_none_setup(void *bundle) { (void)bundle; }
