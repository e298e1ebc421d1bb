/*
 * Gives jpatcher_drop_initclass an empty body, so calling it changes nothing.
 */
#include "jpatcherlib/jpatcher_extras.h"
void jpatcher_drop_initclass(kivclass *) {}
