// Painting: fills and strokes of the current path with the current source,
// dashes, rectangular clips, the integer fast paths that the box and list
// painters use for their many small rectangles, and hatching. Each operation
// draws through the group target's toolkit graphics; one thread at a time.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include <cmath>

// Draws on the toolkit graphics that graphics_of finds for the current state, and does nothing
// when there is none. Path points already carry the user transform, so fill_path and stroke_path
// have the base transform left to apply, and they set the source afresh before drawing. The clip
// and the fast calls take user coordinates and map them with the full transform; the fast calls
// use the state's plain colour and leave the current path alone. Line widths and dash lengths stay
// in user units until a stroke is made.
juce::PathStrokeType jg_stroke_type(float thickness, long join, long cap);

namespace {

// 1 for the identity; otherwise how far the transform moves the unit
// diagonal's end from the origin's image.
float scale_factor(const juce::AffineTransform &t)
{
    if (t.isIdentity())
        return 1.0f;
    juce::Point<float> o = juce::Point<float>(0, 0).transformedBy(t);
    // The point lies at distance 1 from the origin, so a uniform scale of 2 gives 2, while 3
    // across and 1 down gives about 2.24. Subtracting the origin's image takes out any
    // translation.
    juce::Point<float> d = juce::Point<float>(0.70710677f, 0.70710677f).transformedBy(t);
    return o.getDistanceFrom(d);
}

// The toolkit keeps the winding rule in the path, so the state's rule is copied there just before
// painting: 0 is nonzero winding, other values even-odd.
void set_winding(t_jgraphics *g) { g->path.setUsingNonZeroWinding(g->state->fillrule == 0); }

void fill_path(t_jgraphics *g, float alpha)
{
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    set_winding(g);
    jg::apply_source(g, alpha);
    // A false return means nothing was drawn, so falling through cannot paint a translucent shape
    // twice.
    if (jg::fill_solid(*out, g->path, g->state->base))
        return;
    jg::fill_device_path(*out, g->path, g->state->base);
}

// Without dashes the outline is made in final device pixels: the width takes the full transform
// and the fill none. With dashes it is made in the path's own space: width and lengths take the
// user scale and the fill adds the base. With user scale 3, base scale 2 and width 1, the first
// strokes 6 wide, the second 3, which the base doubles to 6.
void stroke_path(t_jgraphics *g, float alpha)
{
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    const auto &st = *g->state;
    if (st.dashes.empty()) {
        const float thickness = (float)st.linewidth * scale_factor(jg::full_transform(g));
        set_winding(g);
        jg::apply_source(g, alpha);
        if (st.join == 0 && st.cap == 0 && jg::stroke_solid(*out, g->path, st.base, thickness))
            return;
        // As the toolkit's strokePath makes the outline, filled through the
        // small-clip fill. The outline is made in a path kept by the thread,
        // which the stroker clears and fills, so that its room is made once
        // rather than grown point by point for every stroke.
        thread_local juce::Path outline;
        jg_stroke_type(thickness, st.join, st.cap)
            .createStrokedPath(outline, g->path, st.base,
                               out->getInternalContext().getPhysicalPixelScaleFactor());
        jg::fill_device_path(*out, outline, {});
        return;
    }
    const float s = scale_factor(st.user);
    std::vector<float> lengths(st.dashes);
    bool drawn = false;
    for (float &len : lengths) {
        // The path was mapped by the user transform as it was built, so under a scale of 2 dashes
        // of 4 and 2 must become 8 and 4.
        len *= s;
        drawn = drawn || len > 0;
    }
    // A pattern of zero lengths would never advance along the path.
    if (!drawn)
        return;
    juce::Path outline;
    jg_stroke_type((float)st.linewidth * s, st.join, st.cap)
        .createDashedStroke(outline, g->path, lengths.data(), (int)lengths.size(), {}, 1.0f);
    jg::apply_source(g, alpha);
    jg::fill_device_path(*out, outline, st.base);
}

}  // namespace

KIV_EXPORT void jgraphics_set_line_width(t_jgraphics *g, double width)
{
    g->state->linewidth = width;
}
KIV_EXPORT double jgraphics_get_line_width(t_jgraphics *g) { return g->state->linewidth; }
KIV_EXPORT void jgraphics_set_line_cap(t_jgraphics *g, t_jgraphics_line_cap cap)
{
    g->state->cap = cap;
}
KIV_EXPORT t_jgraphics_line_cap jgraphics_get_line_cap(t_jgraphics *g)
{
    return (t_jgraphics_line_cap)g->state->cap;
}
KIV_EXPORT void jgraphics_set_line_join(t_jgraphics *g, t_jgraphics_line_join join)
{
    g->state->join = join;
}
KIV_EXPORT t_jgraphics_line_join jgraphics_get_line_join(t_jgraphics *g)
{
    return (t_jgraphics_line_join)g->state->join;
}
KIV_EXPORT void jgraphics_set_fill_rule(t_jgraphics *g, t_jgraphics_fill_rule rule)
{
    g->state->fillrule = rule;
}
KIV_EXPORT t_jgraphics_fill_rule jgraphics_get_fill_rule(t_jgraphics *g)
{
    return (t_jgraphics_fill_rule)g->state->fillrule;
}

// Replaces the whole pattern; a count of 0 or a null array leaves it empty, which makes strokes
// solid. Negative and NaN entries are stored as 0, so the alternation of dash and gap is kept.
KIV_EXPORT void jgraphics_set_dash(t_jgraphics *g, double *dashes, int count, double offset)
{
    auto &st = *g->state;
    st.dashes.clear();
    if (count > 0 && dashes)
        for (int i = 0; i < count; ++i)
            st.dashes.push_back(dashes[i] > 0 ? (float)dashes[i] : 0.0f);
    st.dashoffset = offset;
}

KIV_EXPORT void jgraphics_fill_preserve_with_alpha(t_jgraphics *g, double alpha)
{
    fill_path(g, (float)alpha);
}

KIV_EXPORT void jgraphics_fill_with_alpha(t_jgraphics *g, double alpha)
{
    fill_path(g, (float)alpha);
    // Cleared even when there was nothing to draw on; the preserve variants keep the path, for
    // instance to fill and then stroke one shape.
    g->path.clear();
}

KIV_EXPORT void jgraphics_fill(t_jgraphics *g) { jgraphics_fill_with_alpha(g, 1.0); }
KIV_EXPORT void jgraphics_fill_preserve(t_jgraphics *g) { fill_path(g, 1.0f); }

KIV_EXPORT void jgraphics_stroke_preserve_with_alpha(t_jgraphics *g, double alpha)
{
    stroke_path(g, (float)alpha);
}

KIV_EXPORT void jgraphics_stroke_with_alpha(t_jgraphics *g, double alpha)
{
    stroke_path(g, (float)alpha);
    g->path.clear();
}

KIV_EXPORT void jgraphics_stroke(t_jgraphics *g) { jgraphics_stroke_with_alpha(g, 1.0); }
KIV_EXPORT void jgraphics_stroke_preserve(t_jgraphics *g) { stroke_path(g, 1.0f); }

KIV_EXPORT void jgraphics_paint_with_alpha(t_jgraphics *g, double alpha)
{
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    jg::apply_source(g, (float)alpha);
    out->fillAll();
}

KIV_EXPORT void jgraphics_paint(t_jgraphics *g) { jgraphics_paint_with_alpha(g, 1.0); }

KIV_EXPORT void jgraphics_clip(t_jgraphics *g, double x, double y, double width, double height)
{
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    const juce::AffineTransform t = jg::full_transform(g);
    juce::Point<float> p0 = juce::Point<float>((float)x, (float)y).transformedBy(t);
    juce::Point<float> p1 =
        juce::Point<float>((float)(x + width), (float)(y + height)).transformedBy(t);
    // The casts drop fractions, and the size comes from the mapped difference, not the far edge: x
    // 2.7 and width 3.6 under no transform give left 2, width 3. The result is intersected with
    // the present clip, so it cannot widen it.
    out->reduceClipRegion((int)p0.x, (int)p0.y, (int)(p1.x - p0.x), (int)(p1.y - p0.y));
}

namespace {

// The integer rectangle of two mapped corners, rounded the drawing API's way.
juce::Rectangle<int> fast_rect(t_jgraphics *g, double x, double y, double width, double height,
                               juce::Point<float> &p0)
{
    const juce::AffineTransform t = jg::full_transform(g);
    p0 = juce::Point<float>((float)x, (float)y).transformedBy(t);
    juce::Point<float> p1 =
        juce::Point<float>((float)(x + width), (float)(y + height)).transformedBy(t);
    // Size is rounded apart from position. p0 goes back unrounded so that a line width can be
    // measured from it.
    return {(int)jgraphics_round(p0.x), (int)jgraphics_round(p0.y),
            (int)jgraphics_round(p1.x - p0.x), (int)jgraphics_round(p1.y - p0.y)};
}

}  // namespace

KIV_EXPORT void jgraphics_rectangle_fill_fast(t_jgraphics *g, double x, double y, double width,
                                              double height)
{
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    juce::Point<float> p0;
    juce::Rectangle<int> r = fast_rect(g, x, y, width, height, p0);
    out->setColour(g->state->colour);
    out->fillRect(r);
}

KIV_EXPORT void jgraphics_rectangle_draw_fast(t_jgraphics *g, double x, double y, double width,
                                              double height, double linewidth)
{
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    juce::Point<float> p0;
    juce::Rectangle<int> r = fast_rect(g, x, y, width, height, p0);
    // The thickness is the horizontal travel of a corner moved by linewidth, so 1.5 under a scale
    // of 2 gives 3.
    juce::Point<float> pw = juce::Point<float>((float)(x + linewidth), (float)(y + linewidth))
                                .transformedBy(jg::full_transform(g));
    out->setColour(g->state->colour);
    out->drawRect(r, (int)jgraphics_round(pw.x - p0.x));
}

KIV_EXPORT void jgraphics_line_draw_fast(t_jgraphics *g, double x1, double y1, double x2, double y2,
                                         double linewidth)
{
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    const juce::AffineTransform t = jg::full_transform(g);
    juce::Point<float> p1 = juce::Point<float>((float)x1, (float)y1).transformedBy(t);
    juce::Point<float> p2 = juce::Point<float>((float)x2, (float)y2).transformedBy(t);
    juce::Point<float> pw =
        juce::Point<float>((float)(x1 + linewidth), (float)(y1 + linewidth)).transformedBy(t);
    out->setColour(g->state->colour);
    // The toolkit's drawLine with a thickness fills this segment's outline.
    juce::Path segment;
    segment.addLineSegment({p1.x, p1.y, p2.x, p2.y}, pw.x - p1.x);
    jg::fill_device_path(*out, segment, {});
}

KIV_EXPORT void jgraphics_diagonal_line_fill(t_jgraphics *g, double pixels, double, double y,
                                             double width, double height)
{
    // Steps below one pixel would never reach the end of the box.
    if (!(pixels > 0) || !(width > 0) || !(height > 0) || !std::isfinite(pixels))
        return;
    jgraphics_save(g);
    // One unit is now the box's width. A box 100 by 50 with pixels 2 gives lw 0.02, d 0.5, limit 4
    // and step 0.05, hence about 80 lines.
    jgraphics_scale(g, width, width);
    const double lw = pixels / width, d = height / width;
    const double limit = std::max(2 * width / height, 2 * height / width);
    // The floor holds the loop to about 100000 strokes however thin the pen.
    const double step = std::max(2.5 * lw, limit / 100000.0);
    jgraphics_set_line_width(g, lw);
    for (double t = 0; t < limit; t += step) {
        jgraphics_move_to(g, t, y);
        jgraphics_line_to(g, t - d, y + d);
        jgraphics_stroke(g);
    }
    // Puts back the scale and line width; the current path is not saved and ends empty, as each
    // stroke clears it.
    jgraphics_restore(g);
}
