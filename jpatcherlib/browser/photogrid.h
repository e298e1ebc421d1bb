// The "photogrid" box: query results as a grid of square thumbnails, fed by
// the same controllers as the "results" list (the fixed prefix "results")
// plus "getnthresult", or, without a controller, a plain grid of dropped
// picture files. The box loads the results one per turn of the low-priority
// queue and keeps the list of what it loaded; each view's grid has its own
// item components made from that list, and the box forgets a view's grid
// when the view deletes it. Main thread.
#pragma once

#include "jpatcherlib/widgets/ViewComponents.h"

#include "kiv/jbox.h"
#include "kiv/jgraphics.h"

#include <vector>

class PhotoGridComponent;
#include "kiv/defer.h"

// One loaded item: its bare name, folder and full path on this system.
struct PhotoEntry {
    juce::String name;
    short path = 0;
    juce::String fullpath;
};

struct t_photogrid {
    t_jbox box;
    ViewComponents<PhotoGridComponent> *components;            // owned; one for each view
    juce::Component::SafePointer<PhotoGridComponent> *newest;  // owned
    std::vector<PhotoEntry> *entries;                          // owned: what was loaded
    object *view;        // the view attached to while one shows the box
    object *controller;  // attached; null once freed or when none was bound
    symbol *controllername;
    object *imagesupplier;
    t_jrgba bgcolor, imagebgcolor;
    long count, next;  // the loader's progress
    t_qelem *loader;
    symbol *kind;
    long itemsize;
    char centeringmode, scalingmode, playpreview, readpending, multiselect;
};

// Asks the box's own message (its controller's answer) for the item.
void photogrid_mouse(t_photogrid *x, long index, long clicks, long down);
void photogrid_mousetrack(t_photogrid *x, long index);
// The item's text and information; *mustfree set when the caller is to
// release both strings with sysmem_freeptr once it has copied them.
void photogrid_gettext(t_photogrid *x, long index, char **text, char **info, char *mustfree);
