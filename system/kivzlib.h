// The zip service "kivzlib": registered at start-up, then found by class name
// in "nobox" (messages "zip" and "unzip"). See kivzlib.cpp. Main thread.
#pragma once

void kivzlib_initclass(void);
