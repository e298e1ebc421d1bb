// Services around drawing: rectangle and point geometry, placing a rectangle
// near another, modifier and key-code conversions, mouse and monitor queries
// (with no display: no modifiers held and one 1920 x 1080 monitor), and the
// rendering settings that the "kiv" object and the preferences change. The
// geometry and conversions are pure; the settings are atomics.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include "kiv/console.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

// The tests run from cheapest to costliest, and the later ones depend on the earlier: an unset or
// empty DISPLAY ends the query before the toolkit is touched. The callers below ask this before
// they use the toolkit's desktop, and fall back to fixed answers on false.
bool jg::have_display()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    // Looks for the message manager without making one, so a mere query never starts the toolkit
    // in a process that has not done so itself.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return false;
    install_display_error_handler();
    return juce::Desktop::getInstance().getDisplays().displays.size() > 0;
}

namespace {

// Each setting is read and written on its own; nothing keeps two of them consistent with each
// other. The on/off ones hold exactly 0 or 1, since their setters store a comparison with zero.
std::atomic<long> g_refreshrate{16};
std::atomic<double> g_scrollmultiplier{1.0};
std::atomic<long> g_debugrepaints{0};
std::atomic<long> g_coalesce{1};
std::atomic<long> g_mainthreadrepaints{1};
std::atomic<double> g_maxsubpixelheight{0.0};
std::atomic<long> g_nativetext{0};
std::atomic<long> g_nativetexttransparent{0};

using jg::have_display;

// Never returns an empty list: the fallback monitor stands in when there is no display or the
// toolkit lists none. The point lookup below relies on this when it takes the first area without a
// check.
juce::Array<juce::Rectangle<int>> monitor_areas(long workarea)
{
    juce::Array<juce::Rectangle<int>> areas;
    if (have_display())
        for (const juce::Displays::Display &d : juce::Desktop::getInstance().getDisplays().displays)
            areas.add(workarea ? d.userArea : d.totalArea);
    if (areas.isEmpty())
        areas.add({0, 0, 1920, 1080});
    return areas;
}

t_rect rect_of(juce::Rectangle<int> r)
{
    return {(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()};
}

}  // namespace

// ---- Geometry ----

KIV_EXPORT long jgraphics_ptinrect(t_pt pt, t_rect r)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on the border of two adjoining rectangles is in just one. For {0, 0, 10, 10}, (0, 0) is
    // inside and (10, 5) is not.
    return pt.x >= r.x && pt.x < r.x + r.width && pt.y >= r.y && pt.y < r.y + r.height ? 1 : 0;
}

KIV_EXPORT long jgraphics_rectintersectsrect(const t_rect *a, const t_rect *b)
{
    // Written as "not greater than zero" so that a NaN size is turned away along with zero and
    // negative ones.
    if (!a || !b || !(a->width > 0) || !(a->height > 0))
        return 0;
    // True is -1 here, not 1, so test the result against zero. The comparisons are strict:
    // rectangles that only share an edge do not intersect.
    return a->x + a->width > b->x && a->y + a->height > b->y && b->x + b->width > a->x &&
                   b->y + b->height > a->y
               ? -1
               : 0;
}

KIV_EXPORT long jgraphics_rectcontainsrect(const t_rect *o, const t_rect *i)
{
    if (!o || !i)
        return 0;
    // Shared edges count as contained, so a rectangle contains itself. True is -1, as for the
    // intersection.
    return i->x >= o->x && i->y >= o->y && i->x + i->width <= o->x + o->width &&
                   i->y + i->height <= o->y + o->height
               ? -1
               : 0;
}

KIV_EXPORT long jgraphics_pt_aboveline(double px, double py, double x1, double y1, double x2,
                                       double y2)
{
    // A vertical line has no single y at px, and the slope below would divide by zero.
    if (x1 == x2)
        return 0;
    // Compares the line's y at px with py; as y grows downwards, a smaller py is above. For the
    // line (0, 0) to (10, 10) and the point (5, 2), the line is at 5, and 5 > 2 gives 1.
    return (y2 - y1) * (px - x1) / (x2 - x1) + y1 > py ? 1 : 0;
}

KIV_EXPORT long jgraphics_points_sameside(double ax, double ay, double bx, double by, double x1,
                                          double y1, double x2, double y2)
{
    // A cross product whose sign tells the side of the line and which is zero on it. The product
    // of two such values is positive only when both points are strictly on one side, so a point on
    // the line gives 0.
    auto side = [&](double px, double py) { return (px - x1) * (y1 - y2) + (py - y1) * (x2 - x1); };
    return side(ax, ay) * side(bx, by) > 0 ? 1 : 0;
}

KIV_EXPORT long jgraphics_lines_intersect(double *ix, double *iy, double x1, double y1, double x2,
                                          double y2, double x3, double y3, double x4, double y4)
{
    juce::Line<float> a((float)x1, (float)y1, (float)x2, (float)y2),
        b((float)x3, (float)y3, (float)x4, (float)y4);
    juce::Point<float> p;
    const bool hit = a.intersects(b, p);
    // Written on a miss too, so only the return value tells whether the point is a real crossing.
    if (ix)
        *ix = p.x;
    if (iy)
        *iy = p.y;
    return hit ? 1 : 0;
}

KIV_EXPORT long jgraphics_line_intersectsrect(double *ix, double *iy, const t_rect *r, double x1,
                                              double y1, double x2, double y2)
{
    if (!r)
        return 0;
    const double l = r->x, t = r->y, rt = r->x + r->width, b = r->y + r->height;
    const double edges[4][4] = {{l, t, rt, t}, {l, t, l, b}, {rt, t, rt, b}, {l, b, rt, b}};
    // Tests top, left, right, then bottom, and the first hit supplies the point: a vertical line
    // right through reports its crossing with the top. A segment that stays inside without
    // reaching an edge gives 0.
    for (const auto &e : edges)
        if (jgraphics_lines_intersect(ix, iy, x1, y1, x2, y2, e[0], e[1], e[2], e[3]))
            return 1;
    return 0;
}

KIV_EXPORT void jgraphics_position_one_rect_near_another_rect_but_keep_inside_a_third_rect(
    t_rect *r, const t_rect *n, const t_rect *b)
{
    if (!r || !n || !b)
        return;
    const double w = r->width, h = r->height;
    double x = 0, y = 0;
    // Tries below, above, right and left of n, in that order, and needs strictly more room than r
    // takes. With b {0, 0, 100, 100}, n {10, 80, 20, 10} and r 30 x 15, only 10 is left below, but
    // 80 above, so r goes to (10, 65). If no side has room, x and y stay 0 and the limits below
    // place r.
    if (b->y + b->height - (n->y + n->height) > h) {
        x = n->x;
        y = n->y + n->height;
    } else if (n->y - b->y > h) {
        x = n->x;
        y = n->y - h;
    } else if (b->x + b->width - (n->x + n->width) > w) {
        x = n->x + n->width;
        y = n->y;
    } else if (n->x - b->x > w) {
        x = n->x - w;
        y = n->y;
    }
    if (x < b->x)
        x = b->x;
    if (x + w > b->x + b->width)
        x = b->x + b->width - w;
    if (y < b->y)
        y = b->y;
    if (y + h > b->y + b->height)
        y = b->y + b->height - h;
    r->x = x;
    r->y = y;
}

KIV_EXPORT void rect_positionrect(const t_rect *a, t_rect *r, long flags, double m, double x,
                                  double y)
{
    if (!a || !r)
        return;
    const double w = r->width, h = r->height;
    // The pair (-1, -1) stands for "no point given" and selects the centre of a.
    if (x == -1 && y == -1) {
        x = a->x + a->width / 2;
        y = a->y + a->height / 2;
    }
    // Later flags override earlier ones on the same axis, and an axis without a flag keeps r's own
    // position. Flags 1 and 4 with m 5, the point (100, 50) and r 40 x 20 give (80, 55).
    if (flags & 1)
        r->x = x - w / 2;
    if (flags & 2)
        r->y = y - h / 2;
    if (flags & 4)
        r->y = y + m;
    if (flags & 8)
        r->y = y - (m + h);
    if (flags & 16)
        r->x = x - (m + w);
    if (flags & 32)
        r->x = x + m;
    if (flags & 64)
        r->x = a->x + a->width - w;
    if (flags & 256)
        r->x = a->x;
    if (flags & 512)
        r->y = a->y;
    if (flags & 128)
        r->y = a->y + a->height - h;
    t_rect screen;
    // The point, not r, picks the monitor, so r is pulled back to the screen the point is on. A
    // rectangle over an edge ends 10 inside it: x 1850 with width 100 on a screen 1920 wide
    // becomes 1810.
    jmonitor_getdisplayrect_forpoint(1, {x, y}, &screen);
    if (r->x < screen.x)
        r->x = screen.x + 10;
    if (r->x + w > screen.x + screen.width)
        r->x = screen.x + screen.width - w - 10;
    if (r->y < screen.y)
        r->y = screen.y + 10;
    if (r->y + h > screen.y + screen.height)
        r->y = screen.y + screen.height - h - 10;
}

// ---- Input ----

long kiv_modifiers_from_juce_modifier_keys(juce::ModifierKeys m, long autorepeat)
{
    long out = 0;
    // Outside macOS the toolkit treats command and control as the same key, so holding control
    // sets both 1 and 4.
    if (m.isCommandDown())
        out |= 1;
    if (m.isShiftDown())
        out |= 2;
    if (m.isCtrlDown())
        out |= 4;
    if (m.isAltDown())
        out |= 8;
    if (m.isLeftButtonDown())
        out |= 16;
    if (m.isRightButtonDown())
        out |= 32;
    if (m.isMiddleButtonDown())
        out |= 64;
    if (m.isPopupMenu())
        out |= 128;
    // The toolkit's modifiers carry no repeat state, so the caller has to supply it.
    if (autorepeat)
        out |= 512;
    return out;
}

KIV_EXPORT long jkeyboard_getcurrentmodifiers(void)
{
    return have_display()
               ? kiv_modifiers_from_juce_modifier_keys(juce::ModifierKeys::currentModifiers, 0)
               : 0;
}

KIV_EXPORT long jkeyboard_getcurrentmodifiers_realtime(void)
{
    // Asks the system for the keys held now, whereas the function above gives the state the
    // toolkit last recorded from an event.
    return have_display() ? kiv_modifiers_from_juce_modifier_keys(
                                juce::ModifierKeys::getCurrentModifiersRealtime(), 0)
                          : 0;
}

KIV_EXPORT void jmouse_getposition_global(int *x, int *y)
{
    // Starts at (0, 0), which is the answer without a display.
    juce::Point<int> p;
    if (have_display())
        p = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
}

KIV_EXPORT void jmouse_setposition_global(int x, int y)
{
    if (have_display())
        juce::Desktop::setMousePosition({x, y});
}

// ---- Monitors ----

KIV_EXPORT long jmonitor_getnumdisplays(void) { return monitor_areas(1).size(); }

KIV_EXPORT void jmonitor_getdisplayrect(long workarea, long index, t_rect *rect)
{
    if (!rect)
        return;
    auto areas = monitor_areas(workarea);
    *rect = index >= 0 && index < areas.size() ? rect_of(areas[(int)index]) : t_rect{0, 0, 0, 0};
}

KIV_EXPORT void jmonitor_getdisplayrect_foralldisplays(long workarea, t_rect *rect)
{
    if (!rect)
        return;
    juce::Rectangle<int> all;
    // The first area replaces the empty start. Monitors of 1920 x 1080 at 0 and 1280 x 1024 at x
    // 1920 give {0, 0, 3200, 1080}.
    for (auto r : monitor_areas(workarea))
        all = all.isEmpty() ? r : all.getUnion(r);
    *rect = rect_of(all);
}

KIV_EXPORT void jmonitor_getdisplayrect_forpoint(long workarea, t_pt pt, t_rect *rect)
{
    if (!rect)
        return;
    auto areas = monitor_areas(workarea);
    // The cast drops the fraction towards zero before the test. A point on no monitor gets the
    // first one, so the result is a real area for any point.
    const juce::Point<int> p((int)pt.x, (int)pt.y);
    for (auto r : areas)
        if (r.contains(p)) {
            *rect = rect_of(r);
            return;
        }
    *rect = rect_of(areas[0]);
}

// ---- Rendering settings ----

KIV_EXPORT void jgraphics_setrefreshrate(long ms)
{
    // Zero and negative intervals are ignored and the former rate stays.
    if (ms > 0)
        g_refreshrate = ms;
}
KIV_EXPORT long jgraphics_getrefreshrate(void) { return g_refreshrate; }
KIV_EXPORT void jgraphics_setscrollmultiplier(double m) { g_scrollmultiplier = m; }
KIV_EXPORT double jgraphics_getscrollmultiplier(void) { return g_scrollmultiplier; }
KIV_EXPORT void jgraphics_setdebugrepaints(long on) { g_debugrepaints = on != 0; }
KIV_EXPORT long jgraphics_getdebugrepaints(void) { return g_debugrepaints; }
KIV_EXPORT void jgraphics_setcoalescerepaintrectangles(long on) { g_coalesce = on != 0; }
KIV_EXPORT long jgraphics_getcoalescerepaintrectangles(void) { return g_coalesce; }
KIV_EXPORT void jgraphics_settriggerrepaintsfrommainthread(long on)
{
    if (!on)
        post("warning: triggering repaints from secondary thread!");
    g_mainthreadrepaints = on != 0;
}
KIV_EXPORT long jgraphics_gettriggerrepaintsfrommainthread(void) { return g_mainthreadrepaints; }
KIV_EXPORT void jgraphics_setmaxcharheightforsubpixelantialiasing(double h)
{
    g_maxsubpixelheight = h;
}
KIV_EXPORT double jgraphics_getmaxcharheightforsubpixelantialiasing(void)
{
    return g_maxsubpixelheight;
}
KIV_EXPORT void jgraphics_setnativetextrendering(long on) { g_nativetext = on != 0; }
KIV_EXPORT long jgraphics_getnativetextrendering(void) { return g_nativetext; }
KIV_EXPORT void jgraphics_setnativetextrenderingtotransparentimages(long on)
{
    g_nativetexttransparent = on != 0;
}
KIV_EXPORT long jgraphics_getnativetextrenderingtotransparentimages(void)
{
    return g_nativetexttransparent;
}
