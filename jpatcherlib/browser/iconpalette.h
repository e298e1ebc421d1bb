// The "iconpalette" box: the Object Explorer's grid of object icons under
// collapsible category headers. The box keeps the categories of its last
// filtering and its attributes; each patcher view gets its own
// ContainedComponent, which the view owns and deletes, so the box remembers
// the newest one only until that view goes. Main thread.
#pragma once

#include "jpatcherlib/browser/CategoryList.h"

#include "kiv/jbox.h"

class ContainedComponent;

struct t_iconpalette {
    t_jbox box;
    ContainedComponent *component;  // the current view's; null without one
    symbol *dragrole;
    long xsize, ysize;  // one icon's cell, at least 1 each
    symbol *selectedname;
    symbol *fontname;
    double scrollpos;
    CategoryList *categories;  // owned
};

void iconpalette_initclass(void);

// What the palette's components report to their box.
void iconpalette_setselected(t_iconpalette *x, symbol *action);
void iconpalette_tell(t_iconpalette *x, symbol *message, void *data);
// Remembers whether a category header is open, for every palette.
void iconpalette_savedisclosure(symbol *category, bool open);
// The remembered state of a category: 1 open, 0 closed, -1 never saved.
long iconpalette_disclosure(symbol *category);
