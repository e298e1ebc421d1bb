// Layer jpatcherlib/view/popups. A palette window ("jpatcherholder",
// HolderWindow.cpp) as code outside it reaches it: the click screen over
// its patcher view takes a user's gestures over a box and tells what it
// shows. Each call does nothing and answers null, false or -1 for an object
// that is no palette window. Main thread.
#pragma once

#include "kiv/object.h"

class BoxComponent;
class PatcherComponent;

// The component of the patcher view the window shows.
PatcherComponent *jpatcherholder_patcher(object *holder);

// The mouse moves over bc (null: over no box).
void jpatcherholder_moveover(object *holder, BoxComponent *bc);
// A click (twice: a double click) on bc: the handler's answer.
long jpatcherholder_click(object *holder, BoxComponent *bc, bool twice);
// A key pressed on the screen: whether the screen used it.
bool jpatcherholder_key(object *holder, int code);

// What the screen shows now.
struct HolderScreenShows {
    object *trackingbox;      // the box it follows; null for none
    BoxComponent *tracked;    // the component it follows; null for none
    bool caption;             // a caption shows
    bool prototype;           // the numbered pill shows, with
    double prototypevalue;    //   its number
    double prototyperect[4];  //   and its rectangle on the canvas
    double aspect;            // the window's fixed aspect ratio; 0 for none
};
bool jpatcherholder_shows(object *holder, HolderScreenShows &shows);
