// Where the run-only program's caption bubbles and popup holders go on a
// monitor: a caption centred under its anchor (above it at the monitor's
// foot), a popup centred under the toolbar button that opened it, kept on
// the monitor and moved beside the button rather than over it.

#include "jpatcherlib/view/patcherview_hooks.h"

#include "kiv/runedit.h"

#include <algorithm>

namespace {

bool meets(const t_rect &a, const t_rect &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool inside(const t_rect &a, const t_rect &m)
{
    return a.x >= m.x && a.y >= m.y && a.x + a.width <= m.x + m.width &&
           a.y + a.height <= m.y + m.height;
}

}  // namespace

KIV_EXPORT void caption_placement(const t_rect *anchor, double textwidth, double fontheight,
                                  long statusbarvisible, const t_rect *m, t_rect *r)
{
    double w = textwidth + 5, h = fontheight + 4;
    double x = anchor->x + anchor->width / 2 - textwidth / 2;
    x = std::max(x, m->x);
    if (x + w > m->x + m->width)
        x = m->x + m->width - w - 5;
    double y = anchor->y + anchor->height + 2;
    if (y + h > m->y + m->height)
        y = anchor->y - fontheight - 26 + (statusbarvisible ? 0 : 20);
    *r = {x, y, w, h};
}

KIV_EXPORT void popupholder_placement(const t_rect *anchor, long first, const t_rect *m, t_rect *p)
{
    bool anchored = anchor && anchor->width > 0 && anchor->height > 0;
    if (first && anchored) {
        p->x = anchor->x + anchor->width / 2 - p->width / 2;
        p->y = anchor->y + anchor->height;
    }
    // A popup is moved only when more than 20 pixels of an edge are off
    // the monitor, so that a popup the user has dragged a little past the
    // edge stays where it is. A popup too small to shrink counts by its
    // centre.
    double sx = std::min(20.0, p->width / 2), sy = std::min(20.0, p->height / 2);
    t_rect inner{p->x + sx, p->y + sy, p->width - 2 * sx, p->height - 2 * sy};
    if (inside(inner, *m))
        return;
    p->x = std::max(std::min(p->x, m->x + m->width - p->width), m->x);
    p->y = std::max(std::min(p->y, m->y + m->height - p->height), m->y);
    if (anchored && meets(*p, *anchor)) {
        double right = anchor->x + anchor->width + 5;
        p->x = right + p->width <= m->x + m->width ? right : anchor->x - 5 - p->width;
    }
}

namespace {

// The popup holders place themselves through the view's hooks.
const bool g_hooked = [] {
    g_patcherview_runonly_look_hooks.popup_placement = popupholder_placement;
    return true;
}();

}  // namespace
