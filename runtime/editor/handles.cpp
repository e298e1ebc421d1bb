// Where the run-only patcher component puts its small handles: the menu
// button on a patch cord, the sizing handles of a box, and which cursor a
// handle of the scaling frame shows. Plain geometry shared by the
// components and the tests.

#include "jpatcherlib/view/patcherview_hooks.h"
#include "kiv/runedit.h"

#include <cmath>

namespace {

constexpr double kButtonDiameter = 12;

// Where each handle sits along the box, by handle 0 (top-left) to 7
// (left): on the left border, the middle or the right border; on the top
// border, the middle or the bottom border. In patching mode the corners sit
// just inside the frame instead of on the border.
enum Along { kStart, kMiddle, kEnd };
const Along kAcross[8] = {kStart, kMiddle, kEnd, kEnd, kEnd, kMiddle, kStart, kStart};
const Along kDown[8] = {kStart, kStart, kStart, kMiddle, kEnd, kEnd, kEnd, kMiddle};

const long kCursors[9] = {BOXCURSOR_TOPLEFT,   BOXCURSOR_UPDOWN,    BOXCURSOR_TOPRIGHT,
                          BOXCURSOR_LEFTRIGHT, BOXCURSOR_TOPLEFT,   BOXCURSOR_UPDOWN,
                          BOXCURSOR_TOPRIGHT,  BOXCURSOR_LEFTRIGHT, BOXCURSOR_HAND};

}  // namespace

KIV_EXPORT void patchline_menubuttonrect(long npoints, const double *xy, t_rect *r)
{
    *r = {0, 0, 0, 0};
    long best = -1;
    double longest = 0;
    for (long i = 0; xy && i + 1 < npoints; i++) {
        const double d = std::hypot(xy[2 * i + 2] - xy[2 * i], xy[2 * i + 3] - xy[2 * i + 1]);
        if (d > longest)
            longest = d, best = i;
    }
    // The button needs room for itself and 20 units of cord around it.
    if (best < 0 || longest < kButtonDiameter + 1 + 20)
        return;
    const double mx = (xy[2 * best] + xy[2 * best + 2]) / 2;
    const double my = (xy[2 * best + 1] + xy[2 * best + 3]) / 2;
    *r = {mx - kButtonDiameter / 2, my - kButtonDiameter / 2, kButtonDiameter + 2,
          kButtonDiameter + 2};
}

KIV_EXPORT long boxsizing_handlerect(long handle, const t_rect *inner, double border, double zoom,
                                     long presentation, t_rect *r)
{
    if (handle < 0 || handle > 7 || (!presentation && handle != 4) || !inner || !r)
        return -1;
    // A handle never shrinks below two pixels, however far out the zoom.
    const double s = 8 * zoom < 2 && zoom > 0 ? 2 / zoom : 8;
    const double w = inner->width, h = inner->height, b = border;
    const double across[3] = {b / 2 - s / 2, w / 2 - s / 2, w - b / 2 - s / 2};
    double down[3] = {b / 2 - s / 2, h / 2 - s / 2, h - b / 2 - s / 2};
    // The top corners and the foot row of patching mode; handle 1 stays
    // on the border.
    if (!presentation) {
        down[kEnd] = h - s - b - 1;
        if (handle != 1)
            down[kStart] = b + 1;
    }
    *r = {inner->x + across[kAcross[handle]], inner->y + down[kDown[handle]], s, s};
    return 0;
}

KIV_EXPORT long boxscaling_cursor(long handle)
{
    return handle >= 0 && handle <= 8 ? kCursors[handle] : (long)BOXCURSOR_UNCHANGED;
}

namespace {

// The run-only patcher component places its cord menu button by this rule.
const bool g_hooked = [] {
    g_patcherview_runonly_hooks.cordbuttonrect = patchline_menubuttonrect;
    return true;
}();

}  // namespace
