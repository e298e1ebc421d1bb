// Layer jpatcherlib/view/canvas. The "jglbox" object: an OpenGL drawing surface
// inside a box, one component per view, contained in the box's component.
// Main thread.

#pragma once

void jglbox_initclass();
