// The standalone builder's registration entries. Kiv builds no standalone
// programs, so there is nothing to register: externals that call them at
// load time get an entry that does nothing.

#include "kiv/collective.h"

KIV_EXPORT void appbuilder_register(void) {}

KIV_EXPORT void appbuilder_keyword(void) {}
