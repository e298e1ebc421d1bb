// The run-only preset box's bubbles: the grid its slots are laid out in,
// the slot under the pointer, each slot's display state and where the
// hover caption of a bubble goes. Plain geometry, shared by the box's paint
// and mouse handlers and its tests.

#include "kiv/runedit.h"

#include <algorithm>

KIV_EXPORT void preset_grid(double w, double h, long bubblesize, long spacing, long margin,
                            t_preset_grid *g)
{
    g->bubblesize = std::max(2L, bubblesize);
    g->margin = std::max(0L, margin);
    g->cell = g->bubblesize + std::max(0L, spacing);
    g->columns = std::max(0L, (long)((w - g->margin) / g->cell));
    g->rows = std::max(0L, (long)((h - g->margin) / g->cell));
}

KIV_EXPORT void preset_bubblerect(const t_preset_grid *g, long s, t_rect *r)
{
    long columns = std::max(1L, g->columns);
    long col = (s - 1) % columns, row = (s - 1) / columns;
    *r = {(double)(col * g->cell + g->margin), (double)(row * g->cell + g->margin),
          (double)g->bubblesize, (double)g->bubblesize};
}

KIV_EXPORT long preset_pointtoslot(const t_preset_grid *g, double x, double y)
{
    if (g->columns < 1 || g->rows < 1)
        return 0;
    double cx = (x - g->margin) / g->cell;
    long column = cx <= 0 ? 1 : (long)std::min(cx, (double)(g->columns - 1)) + 1;
    double cy = (y - g->margin) / g->cell;
    if (cy <= 0)
        return column;
    return column + g->columns * (long)std::min(cy, (double)(g->rows - 1));
}

KIV_EXPORT long preset_slotstate(long s, long stored, long pressed, long current, long storing)
{
    if (stored)
        return s == pressed ? PRESET_CLICKED : s == current ? PRESET_ACTIVE : PRESET_STORED;
    return storing && s == pressed ? PRESET_CLICKED : PRESET_EMPTY;
}

KIV_EXPORT void preset_captionrect(const t_rect *b, double tw, double th, double w, double h,
                                   long spacing, t_rect *r, long *ellipsis)
{
    double size = b->width;
    *ellipsis = 0;
    // The caption's top is the bubble's, moved up so that the text ends at
    // the box's foot.
    auto top = [&](double height) { return std::min(b->y, h - height); };
    if (size > tw + 1 && size > th + 2) {
        *r = *b;
        return;
    }
    if (tw < size && th < size) {
        double x = b->x + size + tw + 5 > w - 2 ? b->x - size - spacing : b->x + size + spacing;
        *r = {x, top(size), size, size};
        return;
    }
    *ellipsis = 1;
    double right = b->x + size;
    double height = std::max(th, size);
    double x = right + tw + 5 > w - 2 ? b->x - tw - spacing : right + spacing;
    double width = tw;
    if (x < 5) {
        if (w - right > b->x) {
            x = right + spacing;
            width = w - 2 - x;
        } else {
            x = 2;
            width = b->x - 2 - spacing;
        }
    }
    *r = {x, top(height), width, height};
}
