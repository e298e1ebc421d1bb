// The circular box menu's rules: the ring's size, the segment under a
// point, the strip of a box that calls the ring up, the menu bar it shows,
// how enumerated item ids are packed, and where a segment's popup goes on
// the display. Shared by the ring component and its tests.

#include "kiv/runedit.h"

#include <algorithm>
#include <cmath>

namespace {

const long kEnumFlag = 0x40000000;

}  // namespace

KIV_EXPORT void circlemenu_size(long big, double *diameter, double *thickness)
{
    *diameter = big ? 44 : 34;
    *thickness = big ? 10 : 8;
}

KIV_EXPORT long circlemenu_segment(double x, double y, double w, double h)
{
    long dx = (long)(x - w / 2), dy = (long)(y - h / 2);
    double a = std::atan2((double)dx, (double)dy) + M_PI;
    long k = (long)(a / (M_PI / 3)) % 6;
    return 5 - k;
}

KIV_EXPORT long circlemenu_overbutton(const t_rect *box, double x, double y)
{
    if (box->height < 8)
        return 0;
    double strip = std::min(8.0, 0.2 * box->width);
    return box->x <= x && x < box->x + strip && box->y + 0.25 * box->height <= y &&
           y < box->y + 0.75 * box->height;
}

KIV_EXPORT const char *circlemenu_barname(long files, long prototypes)
{
    if (files && prototypes)
        return "_menus_wonderwheel_box_files_and_prototypes";
    if (files)
        return "_menus_wonderwheel_box_files";
    if (prototypes)
        return "_menus_wonderwheel_box_prototypes";
    return "_menus_wonderwheel_box_blank";
}

KIV_EXPORT long circlemenu_enumid(long index, long itemid)
{
    return (index << 16) | itemid | kEnumFlag;
}

KIV_EXPORT void circlemenu_decodeid(long result, long *itemid, long *index)
{
    *itemid = result & 0xffff;
    *index = (result >> 16) & ~(1L << 14);
}

KIV_EXPORT void circlemenu_popupposition(long segment, const t_rect *ring, double pw, double ph,
                                         const t_rect *d, double *px, double *py, long *warp,
                                         double *warpx, double *warpy)
{
    double W = ring->width, H = ring->height;
    double a = (segment + 0.5) * M_PI / 3;
    double ax = ring->x + W / 2 + (W / 2) * std::sin(a);
    double ay = ring->y + H / 2 - (H / 2) * std::cos(a);
    // Segments 0-2 open to the right of the anchor, 3-5 to its left; the
    // outer ones of each side above or below it.
    static const double dxs[6] = {0, 0, 0, -1, -1, -1};
    static const double dys[6] = {-1, -0.5, 0, 0, -0.5, -1};
    long s = ((segment % 6) + 6) % 6;
    double x = ax + dxs[s] * pw, y = ay + dys[s] * ph;
    double L = d->x, T = d->y, DW = d->width, DH = d->height;
    double ringcentre = ring->y + H / 2;
    *warp = 0;
    auto vertical = [&](bool mayWarp) {
        if (y < ringcentre) {
            y = ring->y - ph;
            if (y < T) {
                y = std::min(ring->y + H, T + DH - ph);
                if (mayWarp) {
                    *warp = 1;
                    *warpx = x + pw / 2;
                    *warpy = y + 10;
                }
            }
        } else {
            y = ring->y + H;
            if (y + ph > T + DH)
                y = std::max(ring->y - ph, T + 5);
        }
    };
    if (x < L) {
        x = L + 5;
        vertical(true);
    } else if (x + pw > L + DW) {
        x = L + DW - pw - 5;
        vertical(false);
    } else if (y + ph > T + DH || y < T) {
        y = y + ph > T + DH ? T + DH - ph - 5 : T + 5;
        if (x >= ring->x + W / 2) {
            x = ring->x + W;
            if (x + pw > L + DW)
                x = std::max(ring->x - pw, L + 5);
        } else {
            x = ring->x - pw;
            if (x < L)
                x = ring->x + W;
        }
    }
    *px = x;
    *py = y;
}
