// The console window's object-freed hook, called while an object the console
// holds lines about is released. The console keeps nothing that must be
// cleared at that moment, so the hook does nothing; it stays as the place
// where the window would react.

#include "jpatcherlib/jkivwindow_hooks.h"

void jkivwindow_objectfreed(object *) {}
