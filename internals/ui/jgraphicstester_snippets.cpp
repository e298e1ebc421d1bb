// The tester box's thirty drawing snippets, kept as a table of plain
// functions over the drawing API. The "unit" ones scale the context to the
// box and draw in a unit square with 0.04-wide lines, so they fill any box.
// Main thread.

#include "internals/ui/jgraphicstester_snippets.h"

#include "kiv/console.h"
#include "kiv/locatefile.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstring>

namespace {

// The data of the box being painted, lent by tester_paint for the length of one snippet call and
// null otherwise. Snippets that need it test it first and draw nothing, or an empty text, without
// it.
const TesterData *g_current = nullptr;
constexpr double kPi = 3.14159265358979323846;

// After this call 1, 1 is the far corner of the box, and widths count in the same units: in a 200
// by 200 box the 0.04 line is 8 pixels wide. Call it once per context, as the scale multiplies
// onto the one already there.
void unit(t_jgraphics *g, double w, double h)
{
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
}

void square_outline(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    // The square is centred on the origin, not on the box, so under an identity matrix just one
    // quarter of it shows, with its corner at the middle of the box. Moving it by half a box with
    // "translate" brings all of it in.
    jgraphics_rectangle(g, -0.5, -0.5, 1, 1);
    jgraphics_stroke(g);
}

// Draws the same two end angles either way round: the plain arc covers the 135 degrees from 45 to
// 180, the negative one the other 225. A dot marks the centre, and two thin lines run to the ends
// of the arc.
void arc_with_radii(t_jgraphics *g, double w, double h, bool negative)
{
    unit(g, w, h);
    const double xc = 0.5, yc = 0.5, radius = 0.4;
    const double a1 = 45.0 * kPi / 180.0, a2 = 180.0 * kPi / 180.0;
    (negative ? jgraphics_arc_negative : jgraphics_arc)(g, xc, yc, radius, a1, a2);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_arc(g, xc, yc, 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 0.03);
    jgraphics_move_to(g, xc, yc);
    // The end points are worked out by hand from the angles, about 0.783, 0.783 for 45 degrees and
    // 0.1, 0.5 for 180, so the lines show whether the arc begins and ends where it should.
    jgraphics_line_to(g, xc + radius * std::cos(a1), yc + radius * std::sin(a1));
    jgraphics_move_to(g, xc, yc);
    jgraphics_line_to(g, xc + radius * std::cos(a2), yc + radius * std::sin(a2));
    jgraphics_stroke(g);
}

void arc(t_jgraphics *g, double w, double h) { arc_with_radii(g, w, h, false); }
void arc_negative(t_jgraphics *g, double w, double h) { arc_with_radii(g, w, h, true); }

void curved_rectangle(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    const double x0 = 0.1, y0 = 0.1, x1 = 0.9, y1 = 0.9, r = 0.2;
    jgraphics_move_to(g, x0, y0 + r);
    // Both control points sit on the corner itself, which makes a tighter bend than a circle. The
    // first curve, from 0.1, 0.3 to 0.3, 0.1, passes through 0.125, 0.125; a quarter circle of
    // radius 0.2 would pass near 0.159.
    jgraphics_curve_to(g, x0, y0, x0, y0, x0 + r, y0);
    jgraphics_line_to(g, x1 - r, y0);
    jgraphics_curve_to(g, x1, y0, x1, y0, x1, y0 + r);
    jgraphics_line_to(g, x1, y1 - r);
    jgraphics_curve_to(g, x1, y1, x1, y1, x1 - r, y1);
    jgraphics_line_to(g, x0 + r, y1);
    jgraphics_curve_to(g, x0, y1, x0, y1, x0, y1 - r);
    jgraphics_close_path(g);
    jgraphics_set_source_rgb(g, 0.5, 0.5, 1);
    // The path is kept for the outline that follows. The stroke is half transparent, so the fill
    // shows through its inner half.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.5, 0, 0, 0.5);
    jgraphics_stroke(g);
}

void curve(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_curve_to(g, 0.4, 0.9, 0.6, 0.1, 0.9, 0.5);
    jgraphics_stroke(g);
    // Marks the curve's two handles: each red line joins an end point to its control point, using
    // the same numbers as the curve above.
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_set_line_width(g, 0.03);
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_line_to(g, 0.4, 0.9);
    jgraphics_move_to(g, 0.6, 0.1);
    jgraphics_line_to(g, 0.9, 0.5);
    jgraphics_stroke(g);
}

// Adds an outline to the path without painting it: 0.5, 0.1 to 0.9, 0.9, across to 0.5, 0.9, then
// a curve up to 0.5, 0.5. The callers choose whether to close it, which adds the straight edge
// back to 0.5, 0.1.
void open_path(t_jgraphics *g)
{
    jgraphics_move_to(g, 0.5, 0.1);
    jgraphics_line_to(g, 0.9, 0.9);
    jgraphics_rel_line_to(g, -0.4, 0.0);
    jgraphics_curve_to(g, 0.2, 0.9, 0.2, 0.5, 0.5, 0.5);
}

// Paints the current path twice, so the fill must preserve it; the stroke comes second to lie on
// top, and uses the path up.
void fill_blue_stroke_black(t_jgraphics *g)
{
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_stroke(g);
}

void two_closed_paths(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    open_path(g);
    jgraphics_close_path(g);
    // Starts a second outline in the same path, a diamond through 0.25, 0.1, then 0.45, 0.3, then
    // 0.25, 0.5 and 0.05, 0.3. One fill and one stroke then paint both shapes.
    jgraphics_move_to(g, 0.25, 0.1);
    jgraphics_rel_line_to(g, 0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, -0.2);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void closed_path(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    open_path(g);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void gradients(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    // Runs from white at the top edge to black at the bottom.
    t_jpattern *linear = jgraphics_pattern_create_linear(0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(linear, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(linear, 1, 0, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_set_source(g, linear);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(linear);
    // The small inner circle lies up and left of the disc's centre, which gives the look of a lit
    // ball. The farthest point of the disc is about 0.44 from 0.4, 0.4, inside the outer radius of
    // 0.5, so its edge stays short of full black.
    t_jpattern *radial = jgraphics_pattern_create_radial(0.45, 0.4, 0.1, 0.4, 0.4, 0.5);
    jgraphics_pattern_add_color_stop_rgba(radial, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(radial, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, radial);
    jgraphics_arc(g, 0.5, 0.5, 0.3, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(radial);
}

// The sample image of the image snippets, from the search path.
t_jsurface *prototype_image()
{
    // The buffer is writable because the lookup takes the name as an in and out argument. The
    // caller owns the surface returned and must destroy it.
    char name[512] = "prototypes1.png";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0)
        if (t_jsurface *s = jgraphics_image_surface_create_from_file(name, path))
            return s;
    // Reached when the file isn't found and also when it is found but can't be loaded. The callers
    // then draw nothing.
    post("can't find prototypes1.png");
    return nullptr;
}

// Turns the unit square by degrees about its centre.
void rotate_about_centre(t_jgraphics *g, double degrees)
{
    // The calls act on drawn points in reverse order: the centre moves to the origin, the turn
    // happens there, and the centre moves back. Without the outer two the square would swing about
    // its corner.
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, degrees * kPi / 180.0);
    jgraphics_translate(g, -0.5, -0.5);
}

// Stretches the whole image over the unit square, whatever its proportions, so the context must
// have been through unit first.
void draw_fitted(t_jgraphics *g, t_jsurface *s)
{
    const double iw = (double)jgraphics_image_surface_get_width(s);
    const double ih = (double)jgraphics_image_surface_get_height(s);
    jgraphics_image_surface_draw(g, s, t_rect{0, 0, iw, ih}, t_rect{0, 0, 1, 1});
}

void rotated_image(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    t_jsurface *s = prototype_image();
    if (!s)
        return;
    // The turn must be set before the draw, and the surface is this function's own to destroy,
    // unlike the box's image in tester_snippet_image.
    rotate_about_centre(g, 45);
    draw_fitted(g, s);
    jgraphics_surface_destroy(s);
}

void image_pattern(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    t_jsurface *s = prototype_image();
    if (!s)
        return;
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    jgraphics_pattern_set_extend(p, JGRAPHICS_EXTEND_REPEAT);
    // The scale leads from drawing units to image pixels, so one unit spans five images. With a
    // picture 100 pixels wide, 0.2 units make 100 pixels, one tile, and the repeat mode fills in
    // the others.
    jgraphics_pattern_scale(p, 5.0 * (double)jgraphics_image_surface_get_width(s),
                            5.0 * (double)jgraphics_image_surface_get_height(s));
    rotate_about_centre(g, 45);
    jgraphics_translate(g, 0.5, 0.5);
    // A square turned by 45 degrees reaches out by half its diagonal. With side 0.707 that is 0.5,
    // so its corners just touch the edges of the box.
    jgraphics_scale(g, std::sqrt(0.5), std::sqrt(0.5));
    jgraphics_translate(g, -0.5, -0.5);
    jgraphics_set_source(g, p);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(s);
}

void stroked_open_path(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    open_path(g);
    jgraphics_stroke(g);
}

// Thin red lines for the true geometry, drawn over the thick strokes.
void red_guides(t_jgraphics *g)
{
    jgraphics_set_source_rgb(g, 1, 0.2, 0.2);
    jgraphics_set_line_width(g, 0.01);
}

void caps(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.12);
    const t_jgraphics_line_cap kinds[3] = {JGRAPHICS_LINE_CAP_BUTT, JGRAPHICS_LINE_CAP_ROUND,
                                           JGRAPHICS_LINE_CAP_SQUARE};
    // The cap counts at the moment of the stroke, so each line needs a stroke of its own. All
    // three run from 0.2 to 0.8; the butt one ends there, while the round and square ones reach
    // half a line width further, to 0.14 and 0.86.
    for (int i = 0; i < 3; ++i) {
        jgraphics_set_line_cap(g, kinds[i]);
        jgraphics_move_to(g, 0.25 + 0.25 * i, 0.2);
        jgraphics_line_to(g, 0.25 + 0.25 * i, 0.8);
        jgraphics_stroke(g);
    }
    red_guides(g);
    for (int i = 0; i < 3; ++i) {
        jgraphics_move_to(g, 0.25 + 0.25 * i, 0.2);
        jgraphics_line_to(g, 0.25 + 0.25 * i, 0.8);
    }
    jgraphics_stroke(g);
}

void joins(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.16);
    const long kinds[3] = {0, 2, 1};  // mitre, bevel, round
    for (int i = 0; i < 3; ++i) {
        // As with the caps, one stroke per join style. The three roofs have their feet at y 0.33,
        // 0.58 and 0.83, and each peak is 0.2 higher.
        jgraphics_set_line_join(g, (t_jgraphics_line_join)kinds[i]);
        const double y = 0.33 + 0.25 * i;
        jgraphics_move_to(g, 0.3, y);
        jgraphics_rel_line_to(g, 0.2, -0.2);
        jgraphics_rel_line_to(g, 0.2, 0.2);
        jgraphics_stroke(g);
    }
}

void dashes(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    // Lengths alternate between drawn and skipped: 0.2 on, 0.05 off, 0.05 on, 0.05 off, repeating
    // every 0.35 units along the path.
    double dash[4] = {0.2, 0.05, 0.05, 0.05};
    jgraphics_set_dash(g, dash, 4, 0);
    open_path(g);
    jgraphics_stroke(g);
}

void long_lines(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    const double colours[4][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        jgraphics_set_source_rgb(g, colours[i][0], colours[i][1], colours[i][2]);
        // The ends lie far outside the box: at a height of 200 pixels they are two million pixels
        // away, so what shows depends on the clipping of huge coordinates.
        jgraphics_move_to(g, 0.2 + 0.2 * i, -10000);
        jgraphics_line_to(g, 0.2 + 0.2 * i, 10000);
        jgraphics_stroke(g);
    }
}

void segments(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.12);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    // All three lines go into one path and are stroked together. Each move starts a separate
    // piece, so every line still gets its own round ends.
    for (int i = 0; i < 3; ++i) {
        jgraphics_move_to(g, 0.2, 0.25 + 0.25 * i);
        jgraphics_line_to(g, 0.8, 0.25 + 0.25 * i);
    }
    jgraphics_stroke(g);
}

void self_intersecting(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_line_width(g, 0.22);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_line_join(g, JGRAPHICS_LINE_JOIN_ROUND);
    // The first and last legs cross at 0.5, 0.5. They belong to one path and one stroke.
    jgraphics_move_to(g, 0.3, 0.3);
    jgraphics_line_to(g, 0.7, 0.7);
    jgraphics_line_to(g, 0.7, 0.3);
    jgraphics_line_to(g, 0.3, 0.7);
    jgraphics_stroke(g);
}

void clock_face(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    jgraphics_set_source_rgb(g, 1, 1, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    // Moves the origin to the centre, so the hands and the rim are given as offsets from it, with
    // y growing downwards.
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_set_line_width(g, 0.1);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_arc(g, 0, 0, 0.4, 0, 2 * kPi);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 1, 1, 0.6);
    // A pale dot on the rim straight below the centre, at the six.
    jgraphics_arc(g, 0, 0.4, 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 0, 1, 0.6);
    jgraphics_move_to(g, 0, 0);
    // The long hand is 0.4 units and points to the ten, the short one is 0.2 and points just
    // before the three, so the clock reads about ten to three. Both share one stroke, so the
    // translucent blue isn't doubled where they meet.
    jgraphics_line_to(g, -0.346, -0.2);
    jgraphics_move_to(g, 0, 0);
    jgraphics_line_to(g, 0.199, -0.021);
    jgraphics_stroke(g);
}

// Shared by group and offscreen, which should give the same picture by different routes. The
// outline takes its width from unit, so the target context must have been through it.
void green_square(t_jgraphics *g)
{
    jgraphics_rectangle(g, 0.2, 0.2, 0.6, 0.6);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_stroke(g);
}

void red_background(t_jgraphics *g)
{
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
}

void group(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    red_background(g);
    // The square is drawn into a layer of its own and then faded as a whole. Its inside comes out
    // as half green over half red, 0.5, 0.5, 0, and the outline doesn't let the green beneath it
    // through, as it would if each part were faded alone.
    jgraphics_push_group(g);
    green_square(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

void offscreen(t_jgraphics *g, double w, double h)
{
    unit(g, w, h);
    red_background(g);
    // Rounded to whole pixels and at least 1, since a surface can't have a size of zero.
    const int sw = (int)std::lround(std::fmax(w, 1.0)), sh = (int)std::lround(std::fmax(h, 1.0));
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, sw, sh);
    if (!s)
        return;
    t_jgraphics *og = jgraphics_create(s);
    // The new context has its own matrix and knows nothing of the scale set on g, so it is scaled
    // to the surface's pixels here.
    unit(og, sw, sh);
    green_square(og);
    // Drawing is finished and its context let go before the surface is used as a source.
    jgraphics_destroy(og);
    t_jpattern *p = jgraphics_pattern_create_for_surface(s);
    // g is in unit coordinates and the surface in pixels; the scale makes 1 unit span the full sw
    // by sh pixels.
    jgraphics_pattern_scale(p, sw, sh);
    jgraphics_set_source(g, p);
    jgraphics_paint_with_alpha(g, 0.5);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(s);
}

// Works in pixels. The two squares sit in opposite corners and overlap when the box is under 200
// both ways. In a 128 by 128 box the second starts at 28, so the area from 28 to 100 is covered
// twice, and the even-odd rule leaves it empty.
void even_odd(t_jgraphics *g, double w, double h)
{
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_rectangle(g, 0, 0, 100, 100);
    jgraphics_rectangle(g, w - 100, h - 100, 100, 100);
    jgraphics_set_source_rgb(g, 0.2, 0.8, 0);
    jgraphics_fill(g);
}

void hatched_rounded(t_jgraphics *g, double w, double h)
{
    const int sw = (int)std::lround(std::fmax(w, 1.0)), sh = (int)std::lround(std::fmax(h, 1.0));
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, sw, sh);
    if (!s)
        return;
    t_jgraphics *hg = jgraphics_create(s);
    jgraphics_set_source_rgb(hg, 0.3, 0.3, 0.8);
    jgraphics_set_line_width(hg, 2);
    // Each line climbs at 45 degrees from the bottom to the top edge. Starting sh to the left of
    // the surface is what covers the upper left corner; for 128 by 128 that makes 32 lines, from
    // -128 to 120.
    for (double x = -sh; x < sw; x += 8) {
        jgraphics_move_to(hg, x, sh);
        jgraphics_line_to(hg, x + sh, 0);
    }
    jgraphics_stroke(hg);
    jgraphics_destroy(hg);
    const double corner = std::fmin(w, h);
    jgraphics_set_source_surface(g, s, 0, 0);
    // The inset of 1 is half the line width of 2, so the outline's outer edge falls on the edge of
    // the box and isn't cut.
    jgraphics_rectangle_rounded(g, 1, 1, w - 2, h - 2, corner, corner);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 2);
    jgraphics_stroke(g);
    // Destroyed last: it is g's source for the fill, until the black set for the outline takes its
    // place.
    jgraphics_surface_destroy(s);
}

void antialiasing(t_jgraphics *g, double w, double h)
{
    // With a width of 1, the line at y 10 covers 9.5 to 10.5 and so half of two rows, while the
    // one at 20.5 covers exactly 20 to 21. The two diagonals show the steps in between.
    jgraphics_set_line_width(g, 1);
    jgraphics_move_to(g, 10, 10);  // between pixel centres: two half-lit rows
    jgraphics_line_to(g, w - 10, 10);
    jgraphics_move_to(g, 10, 20.5);  // on pixel centres: one row
    jgraphics_line_to(g, w - 10, 20.5);
    jgraphics_move_to(g, 10, 30);
    jgraphics_line_to(g, w - 10, h - 10);
    jgraphics_move_to(g, 10, h - 10);
    jgraphics_line_to(g, w - 10, 30);
    jgraphics_stroke(g);
}

// Sets each of the 65536 pixels singly on every paint, then stretches the result over the box. A
// pixel missed or misplaced would show as a break in the even blue.
void pixel_surface(t_jgraphics *g, double w, double h)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
    if (!s)
        return;
    const t_jrgba c = {0.1, 0.1, 1, 1};
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            jgraphics_image_surface_set_pixel(s, x, y, c);
    jgraphics_image_surface_draw(g, s, t_rect{0, 0, 256, 256}, t_rect{0, 0, w, h});
    jgraphics_surface_destroy(s);
}

// Draws the box's text nine times, once for each pairing of horizontal and vertical justification,
// with a frame round every cell.
void text_grid(t_jgraphics *g, double w, double h)
{
    const char *text = g_current && g_current->text ? g_current->text->name : "";
    t_jfont *font = jfont_create("Arial", 0, 0, 16);
    t_jtextlayout *layout = jtextlayout_create();
    const long across[3] = {JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                            JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED,
                            JGRAPHICS_TEXT_JUSTIFICATION_RIGHT};
    const long down[3] = {JGRAPHICS_TEXT_JUSTIFICATION_TOP, JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED,
                          JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM};
    const double cw = w / 3.0, ch = h / 3.0;
    jgraphics_set_line_width(g, 1);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // One layout is set anew for each cell. The two justifications are separate flags
            // joined into one value, so column 2 of row 0 is right and top.
            jtextlayout_set(layout, text, font, col * cw, row * ch, cw, ch, across[col] | down[row],
                            0);
            jtextlayout_draw(layout, g);
            // The half pixel puts the 1-wide frame on whole pixels if the cells have whole sizes:
            // a 100-wide cell gets edges at 0.5 and 99.5. The frames gather in the path and are
            // stroked together after the loop.
            jgraphics_rectangle(g, col * cw + 0.5, row * ch + 0.5, cw - 1, ch - 1);
        }
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_stroke(g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// Moves on one step per paint: the kept picture shifts right by a pixel and a new column is
// written at the left.
void scrolling(t_jgraphics *g, double w, double h)
{
    if (!g_current || !g_current->scroller)
        return;
    // References to the box's own fields, so a surface made here is still there at the next paint
    // and is released by tester_free.
    t_jsurface *&s = *g_current->scroller;
    long &row = *g_current->scrollRow;
    const int sw = (int)std::lround(std::fmax(w, 1.0)), sh = (int)std::lround(std::fmax(h, 1.0));
    if (s && (jgraphics_image_surface_get_width(s) != sw ||
              jgraphics_image_surface_get_height(s) != sh)) {
        jgraphics_surface_destroy(s);
        // Cleared at once, so that if the new surface can't be made the box isn't left holding a
        // destroyed one.
        s = nullptr;
    }
    if (!s) {
        s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, sw, sh);
        if (!s)
            return;
        t_jgraphics *fg = jgraphics_create(s);
        // A fresh surface starts as even grey and the dark pixel starts again from the top.
        jgraphics_set_source_rgb(fg, 0.7, 0.7, 0.7);
        jgraphics_paint(fg);
        jgraphics_destroy(fg);
        row = 0;
    }
    jgraphics_image_surface_scroll(s, 0, 0, sw, sh, 1, 0, nullptr);
    for (int y = 0; y < sh; ++y) {
        // One dark pixel per column, a row lower each time, and back to the top after sh paints.
        // After three paints the dark pixels are at column 2 row 0, column 1 row 1 and column 0
        // row 2: a diagonal that travels right.
        const double v = y == row % sh ? 0.3 : 0.9;
        jgraphics_image_surface_set_pixel(s, 0, y, t_jrgba{v, v, v, 1});
    }
    ++row;
    jgraphics_image_surface_draw_fast(g, s);
}

// Ignores the box size: the letter is a fixed 8 points, placed near the top left corner.
void small_bold_f(t_jgraphics *g, double, double)
{
    jgraphics_select_font_face(g, "Arial", 0, 1);
    jgraphics_set_font_size(g, 8);
    jgraphics_set_source_rgb(g, 0.5, 0.5, 0.5);
    jgraphics_move_to(g, 5, 13);
    jgraphics_show_text(g, "f");
}

void thick_rounded(t_jgraphics *g, double w, double h)
{
    jgraphics_set_line_width(g, 50);
    // The line is centred on the rectangle, so it reaches 25 to each side and covers from 25 to 75
    // in from the edge. In a 128-pixel box the rectangle itself is 28 wide.
    jgraphics_rectangle_rounded(g, 50, 50, w - 100, h - 100, 10, 10);
    jgraphics_stroke(g);
}

void herding_cats(t_jgraphics *g, double w, double h)
{
    jgraphics_select_font_face(g, "Arial", 0, 0);
    jgraphics_set_font_size(g, 16);
    double tw = 0, th = 0;
    // Measured after the font and size are chosen, as the result depends on both.
    jgraphics_text_measure(g, "herding cats", &tw, &th);
    for (int i = 0; i < 2; ++i) {
        // Centres the words in each half of the box. With h 128 and a text height of 16, the first
        // line sits at y 40, filling 24 to 40 of the upper 64, and the second is 64 lower.
        jgraphics_move_to(g, (w - tw) / 2.0, (h / 2.0 + th) / 2.0 + i * h / 2.0);
        jgraphics_show_text(g, "herding cats");
    }
}

// The oval is laid out in device space, the ellipse in user space: at half
// scale the two part.
void oval_and_ellipse(t_jgraphics *g, double w, double h)
{
    // Must come before both shapes, as the difference between them shows only under a scale. In a
    // 128 by 128 box the green ellipse spans 5 to 59 in pixels, the red oval 10 to 118.
    jgraphics_scale(g, 0.5, 0.5);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_oval(g, 10, 10, w - 20, h - 20);
    jgraphics_fill(g);
    jgraphics_set_source_rgb(g, 0, 0.8, 0);
    jgraphics_ellipse(g, 10, 10, w - 20, h - 20);
    jgraphics_set_line_width(g, 4);
    jgraphics_stroke(g);
}

// The position is the number the "int" message takes, so a new snippet in the middle renumbers
// those after it. Entry 0 is also what "paintmeth rectangle" asks for. If kTesterSnippets outgrows
// the list, the extra entries are null.
const t_tester_snippet kSnippets[kTesterSnippets] = {
    square_outline,
    arc,
    arc_negative,
    curved_rectangle,
    curve,
    two_closed_paths,
    closed_path,
    gradients,
    rotated_image,
    image_pattern,
    stroked_open_path,
    caps,
    joins,
    dashes,
    long_lines,
    segments,
    self_intersecting,
    clock_face,
    group,
    offscreen,
    even_odd,
    hatched_rounded,
    antialiasing,
    pixel_surface,
    text_grid,
    scrolling,
    small_bold_f,
    thick_rounded,
    herding_cats,
    oval_and_ellipse,
};

}  // namespace

// Keeps the pointer and copies nothing, so the caller must pass null again before its data goes
// away.
void tester_set_current(const TesterData *data) { g_current = data; }

// Gives null for a number outside the table, which tester_paint takes as no snippet.
t_tester_snippet tester_snippet(int index)
{
    return index >= 0 && index < kTesterSnippets ? kSnippets[index] : nullptr;
}

// Not in the table: a successful "read" selects it. The image belongs to the box, so it isn't
// destroyed here.
void tester_snippet_image(t_jgraphics *g, double w, double h)
{
    if (!g_current || !g_current->image)
        return;
    unit(g, w, h);
    draw_fitted(g, g_current->image);
}

// Fits the drawing to the height of the box and repeats it to the right with gaps of 5. A 50 by
// 100 drawing in a 300 by 200 box doubles to 100 wide and is drawn at 0, 105 and 210, the last one
// running past the edge.
void tester_snippet_svg(t_jgraphics *g, double w, double h)
{
    if (!g_current || !g_current->svg)
        return;
    double sw = 0, sh = 0;
    jsvg_get_size(g_current->svg, &sw, &sh);
    // Guards the division by sh, and keeps the step above zero so that the loop ends.
    if (sw <= 0 || sh <= 0 || h <= 0)
        return;
    const double scale = h / sh, step = sw * scale + 5.0;
    for (double x = 0; x < w; x += step) {
        t_rect r = {x, 0, sw * scale, h};
        jgraphics_draw_jsvg(g, g_current->svg, &r, 1.0);
    }
}
