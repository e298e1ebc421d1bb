// The canvas behind boxes and cords: background, device area and grid.

#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherKeys_shared.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "kiv/commonsyms.h"
#include "kiv/jpopupmenu.h"
#include "kiv/mess.h"
#include "kiv/attribute_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include <cmath>

namespace {

juce::Colour colour_of(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

// One tile side for a cell: the whole number of cells nearest to 512
// pixels, and how far that tile is from a whole number of cells. A cell of
// 512 pixels or more is a tile of its own with no drift, so that the grid
// anchor does not slide with the scroll position.
void tile_for(double cell, int &tile, double &drift)
{
    if (cell >= 512) {
        tile = roundHalfUp(cell);
        drift = 0;
        return;
    }
    // The caller must pass a cell above zero, since it divides here. A cell of 22.5 gives n = 23
    // and 517.5 pixels, so the tile is 518 wide and the drift is 0.5; a cell of 15 gives 34 cells
    // in exactly 510 pixels and no drift.
    const int n = roundHalfUp(512 / cell);
    tile = roundHalfUp(n * cell);
    drift = tile - n * cell;
}

}  // namespace

PatcherContentComponent::PatcherContentComponent(PatcherComponent &o) : owner(o)
{
    setWantsKeyboardFocus(true);
    setFocusContainerType(FocusContainerType::focusContainer);
}

// The canvas deletes its children itself, so each must be heap-allocated and must not be deleted
// by another owner as well.
PatcherContentComponent::~PatcherContentComponent() { deleteAllChildren(); }

juce::Colour PatcherContentComponent::editingColour() const
{
    // A nonzero result from the getter means c can't be relied on, so white stands in. Painting
    // and the brush cache both take their colour from here, which keeps grid and background
    // matched.
    t_jrgba c;
    if (jpatcher_get_editing_bgcolor(owner.getPatcher(), &c) == 0)
        return colour_of(c);
    return juce::Colours::white;
}

void PatcherContentComponent::paint(juce::Graphics &g)
{
    if (owner.getLocked())
        paintLocked(g);
    else
        paintUnlocked(g);
}

void PatcherContentComponent::paintLocked(juce::Graphics &g)
{
    g.fillAll(owner.getCurrentBackgroundColour());
}

void PatcherContentComponent::paintUnlocked(juce::Graphics &g)
{
    object *patcher = owner.getPatcher();
    const juce::Colour colour = editingColour();
    // The device area appears only when the view's current mode, presentation or patching, is the
    // one the patcher opens in.
    const bool showDevice =
        (object_attr_getchar(patcher, _sym_openinpresentation) != 0) == owner.getPresentation();
    int ox = 0, oy = 0;
    owner.canvasToComponentPosition(*this, 0, 0, ox, oy);
    // An rx of 0 means "no right edge known" and becomes the full width below; ry starts at the
    // full height for the same purpose.
    int rx = 0, ry = getHeight();
    if (showDevice) {
        const double dw = object_attr_getfloat(patcher, gensym("devicewidth"));
        const double dh = object_attr_getfloat(patcher, gensym("deviceheight"));
        t_rect open = {0, 0, 0, 0};
        object_attr_get_rect(patcher, _sym_openrect, &open);
        if (dw != 0 || dh != 0 || open.width > 0 || open.height > 0) {
            // Each axis falls back on its own: a device width of 0 takes the open rectangle's
            // width even if a device height is set.
            owner.canvasToComponentPosition(*this, dw != 0 ? dw : open.width,
                                            dh != 0 ? dh : open.height, rx, ry);
            if (ry == 0)
                ry = getHeight();
        }
    }
    if (rx == 0)
        rx = getWidth();
    const juce::Rectangle<int> device(ox, oy, rx - ox, ry - oy);
    if (showDevice) {
        juce::RectangleList<int> outside(getLocalBounds());
        outside.subtract(device);
        g.setColour(colour.contrasting(0.05f));
        g.fillRectList(outside);
    }
    g.setColour(colour);
    g.fillRect(device);

    // Must run before the cell sizes and drifts are read, because this call refreshes them for the
    // current zoom and grid.
    makeGridBrushImageCurrent();
    if (cellWidth > 0 && cellHeight > 0 && gridBrush.isValid()) {
        const juce::Rectangle<int> visible = owner.getViewport().getViewArea();
        double ix = 0, iy = 0;
        // The pattern repeats every cell, so only the fractional part of the origin matters. An
        // origin at 100 with cells of 15 is 6.67 cells, which leaves an offset of 10 pixels.
        const double fx = std::modf(ox / cellWidth, &ix), fy = std::modf(oy / cellHeight, &iy);
        const int tw = gridBrush.getWidth(), th = gridBrush.getHeight();
        // Each tile left of the view adds its drift to the error, so that sum is taken off. With
        // 518-pixel tiles, a drift of 0.5 and the view at 1036, two tiles were passed and the
        // anchor moves back 1 pixel. The division is deliberately on integers: it counts whole
        // tiles.
        const int ax = roundHalfUp(fx * cellWidth) - roundHalfUp(driftX * (visible.getX() / tw));
        const int ay = roundHalfUp(fy * cellHeight) - roundHalfUp(driftY * (visible.getY() / th));
        g.setTiledImageFill(gridBrush, ax, ay, 1.0f);
        g.fillRect(visible);
    }
    // Drawn after the grid so the grid can't cover it, and one pixel outside the device area on
    // each side.
    if (showDevice) {
        g.setColour(colour.contrasting(0.7f));
        g.drawRect(ox - 1, oy - 1, std::max(0, device.getWidth() + 2),
                   std::max(0, device.getHeight() + 2), 1);
    }
}

void PatcherContentComponent::makeGridBrushImageCurrent()
{
    const juce::Colour colour = editingColour();
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(owner.getPatcher(), &gx, &gy);
    if (gx == 0 || gy == 0) {
        // Zero cells tell the painter to skip the grid. They also differ from any later valid
        // size, so the brush is rebuilt once the grid returns.
        cellWidth = cellHeight = 0;
        return;
    }
    const double zoom = owner.getZoomFactor();
    const double gw = gx * zoom, gh = gy * zoom;
    if (gw <= 0 || gh <= 0)
        return;
    t_patcherview *v = patcherview_cast(owner.getView());
    const bool lines = v && v->grid != 0;
    // Exact comparison of doubles works here, as unchanged grid size and zoom give the same
    // product each time.
    if (gridBrush.isValid() && gw == cellWidth && gh == cellHeight && lines == cachedLines &&
        colour == cachedColour)
        return;
    int tw = 0, th = 0;
    tile_for(gw, tw, driftX);
    tile_for(gh, th, driftY);
    // The image starts out transparent, so the background already painted shows between the marks.
    gridBrush = juce::Image(juce::Image::ARGB, std::max(1, tw), std::max(1, th), true);
    cellWidth = gw;
    cellHeight = gh;
    cachedLines = lines;
    cachedColour = colour;
    ++brushBuilds;
    juce::Graphics g(gridBrush);
    if (lines) {
        g.setColour(colour.contrasting(0.1f));
        // Each position is rounded from k * gw instead of adding up a rounded cell, so errors
        // don't accumulate: cells of 22.5 put lines at 0, 23, 45 and 68. A line falling on tw is
        // left to the next tile, whose first line it is.
        for (int k = 0, x = 0; (x = roundHalfUp(k * gw)) < tw; k++)
            g.drawVerticalLine(x, 0.0f, (float)th);
        for (int k = 0, y = 0; (y = roundHalfUp(k * gh)) < th; k++)
            g.drawHorizontalLine(y, 0.0f, (float)tw);
    } else {
        g.setColour(colour.contrasting(0.2f));
        for (int i = 0, x = 0; (x = roundHalfUp(i * gw)) < tw; i++)
            for (int j = 0, y = 0; (y = roundHalfUp(j * gh)) < th; j++)
                g.fillRect(x, y, 1, 1);
    }
}

void PatcherContentComponent::setDragActive(bool active)
{
    dragActive = active;
    repaint();
}

void PatcherContentComponent::paintOverChildren(juce::Graphics &g)
{
    if (!dragActive)
        return;
    g.setColour(juce::Colour(0, 0, 205).withAlpha(0.25f));
    // The frame follows the visible part of the canvas, so it stays in sight at any scroll
    // position, and lies over the boxes.
    g.drawRect(owner.getViewport().getViewArea(), 6);
}

bool PatcherContentComponent::keyPressed(const juce::KeyPress &key)
{
    return owner.keyPressedFromContentComponent(key);
}

bool PatcherContentComponent::keyStateChanged(bool isKeyDown)
{
    owner.keyStateChangedFromContentComponent(isKeyDown);
    // False lets the key state change travel on to the parent components even though the owner has
    // been told.
    return false;
}

// The mouse events are passed on unconverted, so their positions stay relative to this canvas, not
// to the owner.
void PatcherContentComponent::mouseEnter(const juce::MouseEvent &e) { owner.mouseEnter(e); }

void PatcherContentComponent::mouseExit(const juce::MouseEvent &e) { owner.mouseExit(e); }

void PatcherContentComponent::mouseDown(const juce::MouseEvent &e) { owner.mouseDown(e); }

void PatcherContentComponent::mouseMove(const juce::MouseEvent &e) { owner.mouseMove(e); }

void PatcherContentComponent::mouseDrag(const juce::MouseEvent &e) { owner.mouseDrag(e); }

void PatcherContentComponent::mouseUp(const juce::MouseEvent &e) { owner.mouseUp(e); }

void PatcherContentComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    owner.mouseDoubleClick(e);
}
