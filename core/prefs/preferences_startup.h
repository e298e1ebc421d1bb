// Start-up and shutdown steps of the preferences, defaults and translation
// modules, called from kiv_startup / kiv_shutdown in their fixed places, and
// the one way these modules reach the "kiv" receiver. The steps that both
// start-up orders run and only start-up calls (the preference messages, the
// simple preferences, the file's preload) are declared with start-up's own
// steps in core/internal/kivobj.h.

#pragma once

#include "kiv/class.h"
#include "kiv/object.h"

// The "kiv" receiver and its class. Everything the preference modules do to
// the receiver goes through these three calls.
object *prefs_kiv(void);
kivclass *prefs_kivclass(void);
// Attaches the handler of the "kiv" message `selector` (arguments as a list).
void prefs_kiv_sethandler(const char *selector, method fn);

// The messages of the font map, shortcut, Extras and template tables.
void kivobject_addtablemethods(void);

void preferences_shutdown(void);
void translation_shutdown(void);
