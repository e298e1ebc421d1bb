// Layer jpatcherlib/graphics; uses: the toolkit (for the screen, in drawbounds.cpp).
// The sizes a document may make the toolkit draw: every place where a stored
// number (a box or window rectangle, a font size, a zoom) becomes a component
// bound, an image or a font holds it to these bounds first. The toolkit does
// its pixel arithmetic in 32-bit ints, so one unchecked number from a
// downloaded file could ask for gigabytes or overflow. Only what is drawn is
// held: the stored attribute keeps the document's value, so a save writes
// back what was read. Pure and inline: any thread may call them.
#ifndef KIV_JPATCHERLIB_DRAWBOUNDS_H
#define KIV_JPATCHERLIB_DRAWBOUNDS_H

#include <cmath>

// The longest side, in pixels, of one box or window as drawn; a screen is
// far smaller, so nothing a user can see is cut.
constexpr double DRAWBOUNDS_SIDE = 16384;
// The farthest a coordinate reaches from the origin, in pixels: a side may be
// added to it, and the sum scaled by a zoom, with room left in an int and
// exactness left in a float (24 bits of mantissa), after a zoom.
constexpr double DRAWBOUNDS_COORDINATE = 1 << 22;
// The most pixels one image may hold (16,384 squared, 1 GiB at four bytes a
// pixel): its bytes then fit the toolkit's int arithmetic.
constexpr double DRAWBOUNDS_IMAGE_PIXELS = 16384.0 * 16384.0;
// The most pixels a box's off-screen copy may hold (16 MiB): a larger box is
// painted straight to the screen, which draws only the part that shows.
constexpr double DRAWBOUNDS_CACHE_PIXELS = 2048.0 * 2048.0;
// The largest font size drawn (at zoom 1) and the range of a view's zoom.
constexpr double DRAWBOUNDS_FONTSIZE = 1000;
constexpr double DRAWBOUNDS_ZOOM_MIN = 1.0 / 16;
constexpr double DRAWBOUNDS_ZOOM_MAX = 16;

// `v` held to [lo, hi]; a value that is not a number becomes `nan_value`.
inline double drawbounds_clamp(double v, double lo, double hi, double nan_value)
{
    if (std::isnan(v))
        return nan_value;
    return v < lo ? lo : v > hi ? hi : v;
}

// A position, in pixels.
inline double drawbounds_coordinate(double v)
{
    return drawbounds_clamp(v, -DRAWBOUNDS_COORDINATE, DRAWBOUNDS_COORDINATE, 0);
}

// A width or height, in pixels: negative ones are empty.
inline double drawbounds_side(double v) { return drawbounds_clamp(v, 0, DRAWBOUNDS_SIDE, 0); }

// A coordinate or side as the toolkit's nearest int.
inline int drawbounds_pixel(double v) { return (int)std::lround(drawbounds_coordinate(v)); }

// A font size: a negative one draws nothing, as a zero one does.
inline double drawbounds_fontsize(double v)
{
    return drawbounds_clamp(v, 0, DRAWBOUNDS_FONTSIZE, 0);
}

// A zoom factor: one that is not a number leaves the view at 1.
inline double drawbounds_zoom(double v)
{
    return drawbounds_clamp(v, DRAWBOUNDS_ZOOM_MIN, DRAWBOUNDS_ZOOM_MAX, 1);
}

// How much of a window stays on the screen, in pixels, however far out a
// document places it: enough to grab it and bring it back.
constexpr double DRAWBOUNDS_WINDOW_GRIP = 64;

// A window's rectangle (x, y, width, height) held to the screen (x, y,
// width, height: the union of the displays; a width of 0 when unknown): no
// side longer than the screen's nor than DRAWBOUNDS_SIDE, its top on the
// screen and a grip of it inside the screen's sides. Without a screen the
// origin stays within one such side of 0, where a window system's 16-bit
// positions still reach.
inline void drawbounds_window(double r[4], const double screen[4])
{
    const bool known = screen[2] > 0 && screen[3] > 0;
    const double w = known && screen[2] < DRAWBOUNDS_SIDE ? screen[2] : DRAWBOUNDS_SIDE;
    const double h = known && screen[3] < DRAWBOUNDS_SIDE ? screen[3] : DRAWBOUNDS_SIDE;
    r[2] = drawbounds_clamp(r[2], 0, w, 0);
    r[3] = drawbounds_clamp(r[3], 0, h, 0);
    if (!known) {
        r[0] = drawbounds_clamp(r[0], -DRAWBOUNDS_SIDE, DRAWBOUNDS_SIDE, 0);
        r[1] = drawbounds_clamp(r[1], -DRAWBOUNDS_SIDE, DRAWBOUNDS_SIDE, 0);
        return;
    }
    const double grip = r[2] < DRAWBOUNDS_WINDOW_GRIP ? r[2] : DRAWBOUNDS_WINDOW_GRIP;
    r[0] = drawbounds_clamp(r[0], screen[0] - r[2] + grip, screen[0] + screen[2] - grip, screen[0]);
    r[1] = drawbounds_clamp(r[1], screen[1], screen[1] + screen[3] - DRAWBOUNDS_WINDOW_GRIP,
                            screen[1]);
}

// The same for this process's screen, as the toolkit knows it (defined in
// drawbounds.cpp; main thread).
void drawbounds_window_on_screen(double r[4]);

// Whether an image of `width` by `height` pixels may be made.
inline bool drawbounds_image_fits(double width, double height)
{
    return width >= 0 && height >= 0 && width <= 2 * DRAWBOUNDS_SIDE &&
           height <= 2 * DRAWBOUNDS_SIDE && width * height <= DRAWBOUNDS_IMAGE_PIXELS;
}

// Whether a box of this many pixels keeps an off-screen copy.
inline bool drawbounds_cacheable(double width, double height)
{
    return width * height <= DRAWBOUNDS_CACHE_PIXELS;
}

#endif
