// The drawing API's test scenes: shapes and strokes, transforms and clips,
// sources and patterns, text, and SVG with the QuickDraw-style layer.

#include "support/jgraphics_scenes.h"

#include "kiv/jqd.h"

#include <cmath>

namespace kivtest {

namespace {

constexpr double kPi = 3.14159265358979323846;

void shapes(t_jgraphics *g)
{
    jgraphics_set_source_rgb(g, 0.2, 0.4, 0.8);
    jgraphics_rectangle(g, 10, 10, 50, 30);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0.9, 0.3, 0.1, 0.7);
    jgraphics_rectangle_rounded(g, 40, 25, 60, 40, 16, 12);
    // Keeps the path after filling, so the stroke below outlines the same rounded rectangle in
    // black.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 2);
    jgraphics_stroke(g);
    jgraphics_ellipse(g, 120, 10, 70, 40);
    jgraphics_set_source_rgb(g, 0.1, 0.7, 0.3);
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 6);
    const t_jgraphics_line_cap caps[3] = {JGRAPHICS_LINE_CAP_BUTT, JGRAPHICS_LINE_CAP_ROUND,
                                          JGRAPHICS_LINE_CAP_SQUARE};
    // Three thick lines at y = 85, 100 and 115 with the same end points, so the caps alone make
    // their lengths differ.
    for (int i = 0; i < 3; ++i) {
        jgraphics_set_line_cap(g, caps[i]);
        jgraphics_move_to(g, 20, 85 + i * 15);
        jgraphics_line_to(g, 80, 85 + i * 15);
        jgraphics_set_source_rgb(g, 0.3 * i, 0.2, 0.5);
        jgraphics_stroke(g);
    }
    jgraphics_set_line_width(g, 3);
    jgraphics_set_line_join(g, JGRAPHICS_LINE_JOIN_ROUND);
    jgraphics_move_to(g, 100, 140);
    jgraphics_curve_to(g, 120, 70, 160, 150, 190, 80);
    jgraphics_set_source_rgb(g, 0.6, 0.1, 0.6);
    jgraphics_stroke(g);
    // Angles are in radians: 1.5 * kPi sweeps three quarters of the circle and leaves it open.
    jgraphics_arc(g, 150, 110, 20, 0, 1.5 * kPi);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    // Six units drawn, three skipped. The dash stays set on the context, so this outline comes
    // last, after the solid strokes.
    double dashes[2] = {6, 3};
    jgraphics_set_dash(g, dashes, 2, 0);
    jgraphics_rectangle(g, 5, 75, 90, 70);
    jgraphics_stroke(g);
}

void transforms(t_jgraphics *g)
{
    // Rotates in steps of 30 degrees about (50, 75), because the translation comes first and the
    // rectangle is centred on the origin. At i = 3 the 60 x 20 rectangle is scaled to 78 x 12 and
    // stands upright. Save and restore keep one turn's transform from adding to the next.
    for (int i = 0; i < 6; ++i) {
        jgraphics_save(g);
        jgraphics_translate(g, 50, 75);
        jgraphics_rotate(g, i * kPi / 6);
        jgraphics_scale(g, 1.0 + i * 0.1, 0.6);
        jgraphics_rectangle(g, -30, -10, 60, 20);
        jgraphics_set_source_rgba(g, i / 6.0, 0.3, 1 - i / 6.0, 0.5);
        jgraphics_fill(g);
        jgraphics_restore(g);
    }
    jgraphics_save(g);
    // The paint and the diagonal lines below cover the whole surface but show just inside this 80
    // x 60 area. The restore lifts the clip, which the shapes further down need because they lie
    // outside it.
    jgraphics_clip(g, 110, 20, 80, 60);
    jgraphics_set_source_rgb(g, 0.95, 0.85, 0.2);
    jgraphics_paint(g);
    jgraphics_set_source_rgb(g, 0.1, 0.1, 0.1);
    jgraphics_diagonal_line_fill(g, 5, 0, 0, 200, 150);
    jgraphics_restore(g);
    jgraphics_set_source_rgb(g, 0.8, 0.1, 0.1);
    // The step of 16.5 puts every second square on a half pixel in x (110, 126.5, 143, ...), and y
    // = 95.5 does so for all of them, so partly covered edge pixels are drawn too.
    for (int i = 0; i < 5; ++i)
        jgraphics_rectangle_fill_fast(g, 110 + i * 16.5, 95.5, 12, 12);
    jgraphics_rectangle_draw_fast(g, 108, 92, 84, 18, 1);
    jgraphics_line_draw_fast(g, 110, 130, 190, 140, 2);
    jgraphics_oval(g, 10, 120, 40, 20);
    jgraphics_set_source_rgb(g, 0.2, 0.6, 0.2);
    jgraphics_fill(g);
}

void patterns(t_jgraphics *g)
{
    // The gradient runs from x = 10 to x = 90, exactly the width of the rectangle it fills: red at
    // the left, yellow at x = 50, blue at the right.
    t_jpattern *lin = jgraphics_pattern_create_linear(10, 0, 90, 0);
    jgraphics_pattern_add_color_stop_rgba(lin, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(lin, 0.5, 1, 1, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(lin, 1, 0, 0, 1, 1);
    jgraphics_set_source(g, lin);
    jgraphics_rectangle(g, 10, 10, 80, 50);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(lin);

    // Both circles are centred on (145, 35), the centre of the ellipse below, and the outer radius
    // of 30 matches its edge, so it shades from white in the middle to blue at the rim.
    t_jpattern *rad = jgraphics_pattern_create_radial(145, 35, 0, 145, 35, 30);
    jgraphics_pattern_add_color_stop_rgba(rad, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(rad, 1, 0.1, 0.3, 0.6, 1);
    jgraphics_set_source(g, rad);
    jgraphics_ellipse(g, 115, 5, 60, 60);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(rad);

    jgraphics_save(g);
    jgraphics_translate(g, 10, 75);
    // The 16 x 16 rectangle covers 64 x 64 units of the surface, from (10, 75) to (74, 139).
    jgraphics_scale(g, 4, 4);
    jgraphics_set_source_shared(g, 0);
    jgraphics_rectangle(g, 0, 0, 16, 16);
    jgraphics_fill(g);
    jgraphics_restore(g);

    t_jsurface *tile = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 10, 10);
    t_jgraphics *tg = jgraphics_create(tile);
    jgraphics_set_source_rgb(tg, 0.2, 0.7, 0.9);
    jgraphics_ellipse(tg, 1, 1, 8, 8);
    jgraphics_fill(tg);
    jgraphics_destroy(tg);
    // The tile's corner is placed at (90, 80), but the rectangle is 40 x 60 and the tile 10 x 10,
    // so the result also depends on what the source gives beyond the tile's edges.
    jgraphics_set_source_surface(g, tile, 90, 80);
    jgraphics_rectangle(g, 90, 80, 40, 60);
    jgraphics_fill(g);
    jgraphics_surface_destroy(tile);

    // Both shapes are drawn opaque into the group and blended once at half strength. Where they
    // overlap, the dark ellipse hides the pink square; painting each at 0.5 directly would let the
    // square show through.
    jgraphics_push_group(g);
    jgraphics_set_source_rgb(g, 0.9, 0.2, 0.5);
    jgraphics_rectangle(g, 140, 80, 40, 40);
    jgraphics_fill(g);
    jgraphics_set_source_rgb(g, 0.2, 0.2, 0.2);
    jgraphics_ellipse(g, 155, 95, 40, 40);
    jgraphics_fill(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

void text(t_jgraphics *g)
{
    t_jfont *font = jfont_create("Arial", 0, 0, 13);
    t_jtextlayout *tl = jtextlayout_create();
    t_jrgba ink = {0.1, 0.1, 0.4, 1};
    jtextlayout_settextcolor(tl, &ink);
    const long justs[3] = {JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                           JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED,
                           JGRAPHICS_TEXT_JUSTIFICATION_RIGHT};
    // Each backdrop has the same box as the text laid over it, so the justification can be seen
    // against its edges. One layout serves all rows, set anew each time.
    for (int i = 0; i < 3; ++i) {
        jgraphics_set_source_rgb(g, 0.9, 0.9, 0.95);
        jgraphics_rectangle_fill_fast(g, 10, 8 + i * 22, 180, 18);
        jtextlayout_set(tl, "Patch cords", font, 10, 8 + i * 22, 180, 18, justs[i] | 32, 1);
        jtextlayout_draw(tl, g);
    }
    jtextlayout_set(tl, "A long line of text that is cut with an ellipsis", font, 10, 76, 120, 18,
                    1, 3);
    jtextlayout_draw(tl, g);
    jtextlayout_set(tl, "Wrapped text runs over two or more lines", font, 130, 76, 65, 60, 1, 0);
    jtextlayout_draw(tl, g);
    jgraphics_select_font_face(g, "Times New Roman", 1, 1);
    jgraphics_set_font_size(g, 18);
    jgraphics_set_source_rgb(g, 0.6, 0.1, 0.1);
    jgraphics_move_to(g, 10, 125);
    jgraphics_show_text(g, "Kiv ");
    jgraphics_set_source_rgb(g, 0.1, 0.5, 0.1);
    // Continues from the point where the previous string ended, so the two colours form one line
    // of text; a move in between would break it.
    jgraphics_show_text(g, "draws");
    jgraphics_save(g);
    jgraphics_translate(g, 20, 145);
    // Turns about the translated origin, where the baseline starts, by 0.1 radian (just under 6
    // degrees), so the end of the text rises.
    jgraphics_rotate(g, -0.1);
    jgraphics_select_font_face(g, "Courier New", 0, 0);
    jgraphics_set_font_size(g, 11);
    jgraphics_move_to(g, 0, 0);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_show_text(g, "monospaced 0123");
    jgraphics_restore(g);
    // The layout was given the font, so it is destroyed first.
    jtextlayout_destroy(tl);
    jfont_destroy(font);
}

// A red disc with a black ring and a green square on top. The red must stay equal to the colour
// svg_and_qd remaps, or the second icon would look like the first.
const char *const kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">"
    "<circle cx=\"16\" cy=\"16\" r=\"14\" fill=\"#ff0000\" stroke=\"#000000\" stroke-width=\"2\"/>"
    "<rect x=\"10\" y=\"10\" width=\"12\" height=\"12\" fill=\"#00ff00\"/></svg>";

void svg_and_qd(t_jgraphics *g)
{
    t_jsvg *svg = jsvg_create_from_xmlstring(kIcon);
    t_rect r = {5, 5, 90, 60};
    jgraphics_draw_jsvg(g, svg, &r, 1.0);
    // Maps pure red to purple and writes the result as a separate image into copy, so the disc
    // changes while green and black, which are not listed, stay. The copy and the original are
    // destroyed separately.
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    t_jrgba red = {1, 0, 0, 1}, purple = {0.5, 0.2, 0.7, 1};
    jsvg_remap_addcolor(remap, &red, &purple);
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(remap, &copy);
    t_rect r2 = {105, 5, 90, 60};
    jgraphics_draw_jsvg(g, copy, &r2, 0.8);
    jsvg_destroy(copy);
    jsvg_remap_destroy(remap);
    jsvg_destroy(svg);

    t_qd *qd = qd_new(g);
    Rect rect;
    // Takes left, top, right and bottom, unlike jgraphics_rectangle's width and height: this one
    // is 50 wide and 35 high.
    qd_SetRect(&rect, 10, 75, 60, 110);
    {
        // Components run from 0 to 65535, so 50000 is about 0.76 of full blue.
        const RGBColor c = {0, 20000, 50000};
        qd_RGBForeColor(qd, &c);
    }
    qd_PaintRect(qd, &rect);
    qd_PenSize(qd, 3, 3);
    qd_Black(qd);
    qd_FrameOval(qd, &rect);
    qd_SetRect(&rect, 70, 75, 120, 125);
    qd_White(qd);
    {
        const RGBColor c = {50000, 30000, 0};
        qd_RGBForeColor(qd, &c);
    }
    // Takes a start angle and a sweep, both in degrees: from 30 through 240 to 270.
    qd_PaintArc(qd, &rect, 30, 240);
    qd_Black(qd);
    qd_FrameArc(qd, &rect, 30, 240);
    qd_PenNormal(qd);
    // The moves and lines up to qd_ClosePoly are recorded as a polygon instead of drawn. The same
    // polygon is then painted and framed before it is released.
    qd_OpenPoly(qd);
    qd_MoveTo(qd, 130, 140);
    qd_LineTo(qd, 160, 75);
    qd_LineTo(qd, 190, 140);
    t_jpath *tri = qd_ClosePoly(qd);
    {
        const RGBColor c = {0, 40000, 10000};
        qd_RGBForeColor(qd, &c);
    }
    qd_PaintPoly(qd, tri);
    qd_Black(qd);
    qd_FramePoly(qd, tri);
    qd_KillPoly(qd, tri);
    qd_MoveTo(qd, 10, 140);
    qd_LineTo(qd, 110, 140);
    object_free(qd);
}

// Many small overlapping shapes of every kind, some across the surface's
// edges and a clip's, under translations and a scale: each fill's coverage
// at its edges, where a fill clipped to the shape's own pixels would show
// a fault first.
void crowd(t_jgraphics *g)
{
    // A fixed seed gives the same sequence of numbers on every run, which comparing pixels with
    // stored images needs.
    unsigned seed = 7;
    // Unsigned arithmetic wraps, and 16 bits of the state are spread over lo to hi, both ends
    // included. The first call gives 27733 of 65535, so the first x is about 73.9.
    auto next = [&seed](double lo, double hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * ((seed >> 8) & 0xffff) / 65535.0;
    };
    const double dashes[2] = {3, 2};
    for (int i = 0; i < 240; ++i) {
        const double x = next(-15, 195), y = next(-15, 145), w = next(0.5, 30), h = next(0.5, 20);
        jgraphics_set_source_rgba(g, next(0, 1), next(0, 1), next(0, 1), next(0.3, 1));
        jgraphics_set_line_width(g, next(0.3, 4));
        // Nothing is saved here, so the clip and the shift hold for all later shapes. The clip is
        // set before the shift and so stays in surface coordinates.
        if (i == 120) {
            jgraphics_clip(g, 30, 20, 130.5, 100.5);
            jgraphics_translate(g, 0.25, 0.6);
        }
        // Adds to the shift above: from here on (100, 50) lands on (80.25, 55.6).
        if (i == 180)
            jgraphics_scale(g, 0.8, 1.1);
        // Kinds 0 to 5 come up 27 times and the others 26. Adding or moving a call of next() in
        // any case changes every shape after it, and with them the reference image.
        switch (i % 9) {
        case 0:
            jgraphics_rectangle(g, x, y, w, h);
            jgraphics_fill(g);
            break;
        case 1:
            jgraphics_rectangle(g, x, y, w, h);
            jgraphics_stroke(g);
            break;
        case 2:
            jgraphics_rectangle_rounded(g, x, y, w, h, 6, 6);
            jgraphics_fill(g);
            break;
        case 3:
            jgraphics_arc(g, x, y, w / 2, 0, 1.5 * kPi);
            jgraphics_stroke(g);
            break;
        case 4:
            jgraphics_move_to(g, x, y);
            jgraphics_curve_to(g, x + w, y - h, x, y + 2 * h, x + w, y + h);
            jgraphics_stroke(g);
            break;
        case 5:
            jgraphics_set_dash(g, (double *)dashes, 2, 0);
            jgraphics_move_to(g, x, y);
            jgraphics_line_to(g, x + w, y + h);
            jgraphics_stroke(g);
            // Back to solid lines, or the strokes of the other cases would be dashed from here on.
            jgraphics_set_dash(g, nullptr, 0, 0);
            break;
        case 6:
            jgraphics_line_draw_fast(g, x, y, x + w, y + h, next(0.5, 3));
            break;
        case 7:
            jgraphics_ellipse(g, x, y, w, h);
            jgraphics_fill_with_alpha(g, 0.6);
            break;
        default:
            jgraphics_move_to(g, x, y);
            jgraphics_line_to(g, x + w, y);
            jgraphics_line_to(g, x, y + h);
            jgraphics_close_path(g);
            // Reached when i % 9 is 8, so i = 8 uses winding and i = 17 even-odd. A plain triangle
            // fills alike under both.
            jgraphics_set_fill_rule(g, i % 2 ? JGRAPHICS_FILL_RULE_EVEN_ODD
                                             : JGRAPHICS_FILL_RULE_WINDING);
            jgraphics_fill(g);
            break;
        }
    }
}

const Scene kScenes[] = {
    {"shapes", shapes}, {"transforms", transforms}, {"patterns", patterns},
    {"text", text},     {"svg_qd", svg_and_qd},     {"crowd", crowd},
};

}  // namespace

const Scene *jgraphics_scenes(int *count)
{
    *count = (int)(sizeof kScenes / sizeof kScenes[0]);
    // The array is static, so the caller must not free it.
    return kScenes;
}

// Paints the white background and resets the source to black before the scene draws, then destroys
// the context but not the surface, which the caller must destroy.
t_jsurface *render_scene(const Scene &scene)
{
    t_jsurface *s =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kSceneWidth, kSceneHeight);
    t_jgraphics *g = jgraphics_create(s);
    jgraphics_set_source_rgb(g, 1, 1, 1);
    jgraphics_paint(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    scene.draw(g);
    jgraphics_destroy(g);
    return s;
}

}  // namespace kivtest
