// The "dict.view" box and the "dvwindow" box (internals/ui/dictview.cpp), shared
// with the tree component that shows the dictionary
// (internals/ui/DictionaryViewComponent.cpp). Main thread.
#pragma once

#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"

class DictionaryViewComponent;

struct t_dictview {
    t_jbox box;
    void *root;                          // the root item of the component's tree
    DictionaryViewComponent *component;  // owned; null without a patcher view
    t_dictionary *dict;                  // shown; held unless notowned
    symbol *name;
    t_jrgba bgcolor;
    t_jrgba stripecolor;
    t_jrgba textcolor;
    char notowned;
};

// Posts the warning for a value the tree cannot show.
void dictview_warn_unknown(t_dictview *x, const char *classname);

// The classes "dict.view" (alias "dictionaryview") and "dvwindow"; later
// calls do nothing.
void dictionaryview_initclass(void);
