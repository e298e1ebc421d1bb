// The "obc" box: the Object Explorer's list of object classes by name,
// one section per category with a row per class (its name, its digest and
// the generic object icon). It keeps the categories of its last filtering
// and its attributes; each patcher view gets its own
// ObjectsByCategoryComponent, which the view owns and deletes, so the box
// remembers the newest one only until that view goes. Main thread.
#pragma once

#include "jpatcherlib/browser/CategoryList.h"

#include "kiv/jbox.h"

class ObjectsByCategoryComponent;

struct t_obc {
    t_jbox box;
    ObjectsByCategoryComponent *component;  // the current view's; null without one
    symbol *selectedname;
    symbol *fontname;
    symbol *dragrole;
    double scrollpos;
    CategoryList *categories;  // owned
};

void obc_initclass(void);

// What the list's components report to their box.
void obc_setselected(t_obc *x, symbol *name);
void obc_tell(t_obc *x, symbol *message, void *data);
// Remembers whether a section is open, for every "obc" box.
void obc_savedisclosure(symbol *category, bool open);
// The remembered state of a section: 1 open, 0 closed, -1 never saved.
long obc_disclosure(symbol *category);
