// Layer jpatcherlib/hosting; uses: kernel, graphics, view popups.
// The host device window's record, shared by the window object
// (tarskwind.cpp) and its drawing surface (TarskDeviceComponent.cpp).
// Main thread.

#pragma once

#include "kiv/hosting.h"
#include "kiv/object.h"

class TarskDeviceComponent;

struct _tarskwind {
    object ob;
    void *obex;
    TarskDeviceComponent *component;  // owned; null only while freeing
    object *assoc;                    // the patcher view shown
    long devicerects[8];              // x0 y0 w0 h0 x1 y1 w1 h1
    long devicerectcount;             // the numbers set, up to 8
    object *windowhandle;             // the host's window: a ChildWindowHost
};

// The surface of a host device window, or null for anything else.
TarskDeviceComponent *tarskwind_getcomponent(object *x);
