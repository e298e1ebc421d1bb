// The Object Explorer class (include/kiv/explorer.h). Main thread.
#pragma once

#include "kiv/object.h"

constexpr long kExplorerTags = 6;

// The explorer's record, for code that looks into one from outside its
// messages.
struct t_explorer {
    object ob;
    object *patcher;  // the window patcher; null until built and after it closed
    object *view;
    object *catlabel, *countbox, *showlabel, *catbutton, *search;
    object *content;  // "iconpalette" (mode 1) or "obc" (mode 2)
    object *details;  // "markup"
    object *kiv;
    object *ownerview;    // set when the explorer sits in a patcher's drawer
    object *dividers[3];  // below the filter row, below the tags, above the details
    long mode;            // 1 icons, 2 names by category
    long iconwidth, iconheight, xsize, ysize;
    char detailsshown, detailsprepared;
    object *tags[kExplorerTags];
    char tagstate[kExplorerTags];
    symbol *searchtext;
    object *query;  // the current query kind; null without a file database
    symbol *querylabel;
    char querymenuopen, querymenupending, categorymenuopen;
    object *target;  // the patcher view boxes go into
    double tx, ty;   // its point, canvas coordinates
};

// The explorer x is; null for another object.
t_explorer *explorer_cast(void *x);
// What choosing an item of the category menu and of the Patchers tag's
// query menu does (the item's id).
void explorer_choosecategory(t_explorer *x, long id);
void explorer_choosequery(t_explorer *x, long id);

// Makes and registers "explorer" in "box"; later calls do nothing.
void explorer_initclass(void);
