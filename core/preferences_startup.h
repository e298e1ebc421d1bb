// Start-up and shutdown steps of the preferences, defaults and translation
// modules, called from kiv_startup / kiv_shutdown in their fixed places.

#pragma once

#include "kiv/class.h"

void simpleprefs_init(void);
long preferences_preload(void);
void preferences_shutdown(void);
void translation_shutdown(void);

// The "kiv" messages of the font map, shortcut and skin tables.
void kivobject_addtablemethods(kivclass *c);
