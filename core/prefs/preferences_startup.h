// Start-up and shutdown steps of the preferences, defaults and translation
// modules, called from kiv_startup / kiv_shutdown in their fixed places, and
// the one way these modules reach the "kiv" receiver.

#pragma once

#include "kiv/class.h"
#include "kiv/object.h"

// The "kiv" receiver and its class. Everything the preference modules do to
// the receiver goes through these three calls.
object *prefs_kiv(void);
kivclass *prefs_kivclass(void);
// Attaches the handler of the "kiv" message `selector` (arguments as a list).
void prefs_kiv_sethandler(const char *selector, method fn);

// Attaches the handlers of the preference messages to the receiver.
void preferences_kivhandlers(void);
// The messages of the font map, shortcut, Extras and template tables.
void kivobject_addtablemethods(void);

void simpleprefs_init(void);
long preferences_preload(void);
void preferences_shutdown(void);
void translation_shutdown(void);
