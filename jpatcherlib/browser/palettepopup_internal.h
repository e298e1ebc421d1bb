// The palette popup's record (palettepopup.cpp), for code that looks into
// the open popup from outside its messages. Main thread.
#pragma once

#include "jpatcherlib/browser/PalettePopupLayout.h"

#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"

#include <vector>

struct PalettePopupCategory {
    symbol *name = nullptr;
    t_jrgba color{1, 1, 1, 1};  // the tab label's; icons take opaque black without one
    bool hascolor = false;
    std::vector<object *> icons;  // "svgcolor" boxes, owned by the window patcher
    object *label = nullptr;      // its tab label comment
    object *screen = nullptr;     // its click screen, with two or more categories
    palettelayout::Rect tab;
};

struct t_palettepopup {
    object ob;
    object *patcher, *view;
    object *title, *description, *divider, *underline;
    std::vector<PalettePopupCategory> *categories;
    palettelayout::Grid grid;
    object *ownerview;         // null once it has gone
    t_dictionary *definition;  // the cache's
    long current;
    long largest;
    symbol *command;  // null when opened without one
    bool freeing;
};

// The popup opened last of those alive; null when none is.
t_palettepopup *palettepopup_newest(void);
// How many popups are alive.
long palettepopup_count(void);
