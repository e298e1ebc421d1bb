// Layer jpatcherlib/view/canvas. A run of boxes or cords that lie next to each
// other in a layer's stacking order, held in one container whose bounds
// cover them. The toolkit visits every child of a component for each
// repaint; with a layer's items held in runs of at most a few dozen, a
// repaint walks the layer's runs and then only the items of the runs that
// meet the dirty area, so a one-box move costs the same in a patcher of any
// size. Stacking order stays exact: a layer paints its runs in order and a
// run its items in order. Made and owned by its PatcherLayerComponent; the
// items are owned by the PatcherComponent. Main thread only.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ZoomController;

class LayerRunComponent : public juce::Component
{
public:
    // Items a run takes before a new one is begun, and the most it holds
    // before it is split in two (items put behind others go into the run
    // of the one they go behind).
    static constexpr int itemsPerRun = 48, mostItemsPerRun = 2 * itemsPerRun;
    // Room left around the items, so that small moves do not refit the run.
    static constexpr int slack = 32;

    explicit LayerRunComponent(ZoomController &zoom);
    ~LayerRunComponent() override;

    // The component's bounds in its layer's pixels (world pixels), whether
    // it is held in a run or directly by the layer.
    static juce::Rectangle<int> boundsInLayer(const juce::Component &c);

    // Moves c into this run just behind the item behind (null: in front of
    // every item), keeping its place in the layer.
    void take(juce::Component &c, juce::Component *behind);
    // Grows the run over its items when one lies outside it, keeping every
    // item's place in the layer. While the zoom controller defers fits (a
    // change that places every item), fitAll does it once afterwards.
    void fit();
    static void fitAll(juce::Component &root);

    void childBoundsChanged(juce::Component *) override { fit(); }
    void childrenChanged() override { fit(); }

private:
    void shiftItems(juce::Point<int> by);

    ZoomController &zoomController;
    bool fitting = false;

    JUCE_DECLARE_NON_COPYABLE(LayerRunComponent)
};
