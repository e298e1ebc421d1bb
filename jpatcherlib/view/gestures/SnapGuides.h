// Layer jpatcherlib/view/gestures. Snapping of moved and sized boxes: to the edges
// and centres of other boxes, to neighbours at the box snap margin, and to
// the grid, with the thin alignment guides that show what a box snapped to.
// Main thread only.

#pragma once

#include "jpatcherlib/view/canvas/ZoomableComponent.h"
#include "kiv/jgraphics.h"

#include <vector>

class BoxComponent;
class PatcherComponent;
class PatcherMouse;

// A one-unit line between two canvas points in the feedback layer.
class AlignmentGuideComponent : public ZoomableComponent
{
public:
    AlignmentGuideComponent(PatcherComponent &pc, double x1, double y1, double x2, double y2);
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;

private:
    double x1, y1, x2, y2;
};

// The gap kept between neighbouring boxes ("patcher_boxsnapmargin", 2 by
// default, never below 0).
long snap_margin();
// The view's switches, swapped as a pair while Command is held.
void snap_switches(PatcherComponent &pc, bool command, bool &grid, bool &objects);
// The edges of the reference box a snap may change, and whether the boxes
// move as a whole (a move is snapMoves | snapLeft | snapTop).
enum SnapEdges { snapLeft = 1, snapTop = 2, snapRight = 4, snapBottom = 8, snapMoves = 16 };
// Snaps the boxes by the reference box, changing only the edges given. With
// apply, the boxes' rectangles change (inside the gesture's transaction);
// the guides are remade either way.
void snap_boxes(PatcherComponent &pc, PatcherMouse &mouse, const std::vector<BoxComponent *> &boxes,
                BoxComponent *reference, int edges, bool apply);
// The object's size limits applied to the rectangle, the box untouched.
void box_limits(object *box, symbol *which, t_rect &r);
