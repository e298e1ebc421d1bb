// Layer jpatcherlib/view/gestures. The selection of a patcher component seen from
// the mouse: adding, removing and toggling boxes and cords, selecting by
// area against the state boxes had when a rubber band began, and the sizing
// handles that a selected box shows in an unlocked view. Main thread only.

#pragma once

#include "jpatcherlib/view/canvas/ZoomableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class BoxComponent;
class PatcherComponent;

// Which edges a sizing mode moves (0 top-left, clockwise to 7 left).
inline bool sizing_left(int m) { return m == 0 || m == 6 || m == 7; }
inline bool sizing_right(int m) { return m == 2 || m == 3 || m == 4; }
inline bool sizing_top(int m) { return m == 0 || m == 1 || m == 2; }
inline bool sizing_bottom(int m) { return m == 4 || m == 5 || m == 6; }

void selection_select(PatcherComponent &pc, object *box, bool add);
void selection_deselect(PatcherComponent &pc, object *box);
bool selection_isselected(const PatcherComponent &pc, object *box);
void selection_selectline(PatcherComponent &pc, object *line, bool add);
void selection_deselectline(PatcherComponent &pc, object *line);
bool selection_islineselected(const PatcherComponent &pc, object *line);
void selection_deselectall(PatcherComponent &pc);
// The box alone, no cords: one change, none when it is so already.
void selection_selectonly(PatcherComponent &pc, object *box);
// Marks what is selected now as "selected_at_drag_start".
void selection_markdragstart(PatcherComponent &pc);

// The boxes a rubber band can select, bucketed by where they lie (world
// pixels), made when the band begins: the boxes do not move while it is
// drawn, and each step then looks only near the edges that moved.
class BoxGrid
{
public:
    explicit BoxGrid(PatcherComponent &pc);
    // Calls f once for each box that meets one area and not the other.
    void changes(const juce::Rectangle<int> &before, const juce::Rectangle<int> &after,
                 const std::function<void(BoxComponent &, bool hitBefore, bool hitAfter)> &f);

private:
    static constexpr int kCell = 64;
    static int cell(int v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); }
    static int64_t key(int cx, int cy) { return ((int64_t)cx << 32) ^ (uint32_t)cy; }
    struct Entry {
        BoxComponent *box;
        juce::Rectangle<int> inset;  // the box without its margin
    };
    std::vector<Entry> entries;
    std::unordered_map<int64_t, std::vector<int>> cells;
};

// Selects the boxes (and cords) that meet the area (world pixels); with
// toggle, those whose state differs from the one the band began with.
// Given the band's grid and its previous area, only the boxes that entered
// or left it are looked at.
void selection_selectwithin(PatcherComponent &pc, bool boxes, bool lines,
                            const juce::Rectangle<int> &area, bool toggle, BoxGrid *grid = nullptr,
                            const juce::Rectangle<int> *previous = nullptr);

extern const juce::Identifier PROP_SELECTED_AT_DRAG_START;

// A square on a selected box's border that sizes the box when dragged. Its
// position is where it sits; its mode what a drag does (a box that grows
// in width only sizes sideways from its corners).
class BoxSizingComponent : public ZoomableComponent, private juce::ComponentListener
{
public:
    BoxSizingComponent(BoxComponent &box, int position, int mode);
    ~BoxSizingComponent() override;

    BoxComponent &getBoxComponent() const { return box; }
    int getPosition() const { return position; }
    int getMode() const { return mode; }
    // Handle side in canvas units: 8, or 2/zoom when that is too small.
    static double handleSize(double zoom);

    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void paint(juce::Graphics &g, const juce::AffineTransform &canvasToWorld) override;
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseDrag(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;

private:
    void componentMovedOrResized(juce::Component &, bool, bool) override
    {
        updateComponentBounds();
    }

    BoxComponent &box;
    int position, mode;
};

// The handles a selected box shows: (position, mode) pairs for its grow
// flags in this view; none while the view is locked.
std::vector<std::pair<int, int>> selection_handlemodes(PatcherComponent &pc, object *box);
