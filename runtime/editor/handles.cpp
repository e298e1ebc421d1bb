// Where the run-only patcher component puts its small handles: the menu
// button on a patch cord, the sizing handles of a box, and which cursor a
// handle of the scaling frame shows. Plain geometry shared by the
// components and the tests.

#include "kiv/runedit.h"

#include <cmath>

namespace {

constexpr double kButtonDiameter = 12;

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
    double dx = 0, dy = 0;
    switch (handle) {
    case 0:
    case 6:
    case 7:
        dx = b / 2 - s / 2;
        break;
    case 1:
    case 5:
        dx = w / 2 - s / 2;
        break;
    default:
        dx = w - b / 2 - s / 2;
        break;
    }
    switch (handle) {
    case 1:
        dy = b / 2 - s / 2;
        break;
    case 3:
    case 7:
        dy = h / 2 - s / 2;
        break;
    case 4:
    case 5:
    case 6:
        dy = presentation ? h - b / 2 - s / 2 : h - s - b - 1;
        break;
    default:
        dy = presentation ? b / 2 - s / 2 : b + 1;
        break;
    }
    *r = {inner->x + dx, inner->y + dy, s, s};
    return 0;
}

KIV_EXPORT long boxscaling_cursor(long handle)
{
    switch (handle) {
    case 1:
    case 5:
        return BOXCURSOR_UPDOWN;
    case 3:
    case 7:
        return BOXCURSOR_LEFTRIGHT;
    case 2:
    case 6:
        return BOXCURSOR_TOPRIGHT;
    case 0:
    case 4:
        return BOXCURSOR_TOPLEFT;
    case 8:
        return BOXCURSOR_HAND;
    default:
        return BOXCURSOR_UNCHANGED;
    }
}
