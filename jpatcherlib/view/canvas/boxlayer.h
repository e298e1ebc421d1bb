// Layer jpatcherlib/view/canvas. The "boxlayer" object: one named off-screen image
// of one box in one view, drawn once and copied until it is declared
// invalid. Owned by the layer table of its BoxComponent; main thread.

#pragma once

#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/types.h"

struct t_boxlayer {
    object ob;
    symbol *name;
    double width, height;  // canvas units, as last started
    double zoom;           // the view's zoom when last started
    double scale;          // the zoom capped at 4: pixels per canvas unit
    t_jsurface *surface;   // null until drawn
    t_jgraphics *context;  // open between start and end
    long invalid;
};

void boxlayer_initclass();
