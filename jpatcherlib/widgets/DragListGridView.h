// Layer jpatcherlib/widgets; uses: the toolkit and the kernel's object type.
// DragListGridView: the picture grid a two-view "draglist" shows beside its
// list: its owner's items as square pictures. The grid itself belongs to the
// file browser's boxes, a layer above; it registers its maker here when the
// library loads, and a draglist without a maker shows its list alone. Main
// thread.
#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DragListGridView : public juce::Viewport
{
public:
    // Fills the grid again with one item per owner item.
    virtual void updateContent() = 0;
};

// Makes the grid of a draglist, its owner box and the patcher view.
using DragListGridMaker = DragListGridView *(*)(object *draglist, object *owner, object *view);

void draglist_setgridmaker(DragListGridMaker maker);
