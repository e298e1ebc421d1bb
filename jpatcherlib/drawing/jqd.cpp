// The QuickDraw-style layer: one "qd" state object per drawing context holds
// the pen, the colours and the polygon or region being recorded, and every
// call draws through the drawing API. Externals call it by name. One thread
// at a time per state object.

#include "kiv/jqd.h"

#include "kiv/boxcolor.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/symbol.h"

#include "core/internal/callcast.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

kivclass *g_qd_class = nullptr;

// Made by name, a state object starts without a context; qd_initialize aims it.
void *qd_new_unaimed(void *) { return qd_new(nullptr); }

bool recording(const t_qd *x) { return x->recording != 0; }

// 65535 becomes 1.0. RGBColor has no alpha, so the result is opaque.
t_jrgba from_rgb(const RGBColor &c)
{
    return {c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0, 1.0};
}

// Clamps each component to 0 to 1 and rounds to the nearest step: 0.5 gives 32767.5 + 0.5 = 32768,
// and 1.7 gives 65535. The rounding brings a colour made by from_rgb back to the same 16-bit
// values. Alpha is dropped.
RGBColor to_rgb(const t_jrgba &c)
{
    auto comp = [](double v) {
        return (uint16_t)(long)((v < 0 ? 0.0 : v > 1 ? 1.0 : v) * 65535.0 + 0.5);
    };
    return {comp(c.red), comp(c.green), comp(c.blue)};
}

// Fills and strokes use the context's source colour, not the forecolor field, so the field has to
// be pushed to the context after a change of colour or a borrowed source.
void use_fore(t_qd *x) { jgraphics_set_source_jrgba(x->g, &x->forecolor); }

}  // namespace

KIV_EXPORT void qd_initclass(void)
{
    if (g_qd_class)
        return;
    g_qd_class = class_new("qd", as_method(qd_new_unaimed), nullptr, sizeof(t_qd), nullptr, 0, 0);
    class_register(_sym_nobox, g_qd_class);
}

KIV_EXPORT t_qd *qd_new(t_jgraphics *g)
{
    // Registers the class on first use, so a caller needs no separate setup.
    qd_initclass();
    auto *x = (t_qd *)object_alloc(g_qd_class);
    if (!x)
        return nullptr;
    // Clears the fields behind the object header, which object_alloc has filled in and which must
    // survive. This comes before qd_initialize, which does not set the text fields and so relies
    // on the clear.
    std::memset((char *)x + sizeof(object), 0, sizeof(t_qd) - sizeof(object));
    qd_initialize(x, g);
    x->opcolor.alpha = 0;
    return x;
}

// May be called again to aim the state at another context. Pen, colours and recording start
// afresh, while the text settings and the alpha of opcolor stay as they are. The colours go into
// the fields alone: g is stored but not drawn to, so it may be null here.
KIV_EXPORT void qd_initialize(t_qd *x, t_jgraphics *g)
{
    if (!x)
        return;
    x->g = g;
    x->penx = x->peny = 0;
    x->penwidth = x->penheight = 1;
    x->forecolor = x->backcolor = {0, 0, 0, 1};
    x->recording = 0;
    x->clientwords[0] = x->clientwords[1] = x->clientwords[2] = 0;
    x->opcolor.red = x->opcolor.green = x->opcolor.blue = 0;
}

// The context is not copied, so dst goes on drawing into its own g. The copied forecolor is not
// pushed there either; that happens at the next use_fore.
KIV_EXPORT void qd_copystate(t_qd *dst, const t_qd *src)
{
    if (!dst || !src)
        return;
    dst->penx = src->penx;
    dst->peny = src->peny;
    dst->penwidth = src->penwidth;
    dst->penheight = src->penheight;
    dst->forecolor = src->forecolor;
    dst->backcolor = src->backcolor;
    dst->recording = src->recording;
    dst->clientwords[0] = src->clientwords[0];
    dst->clientwords[1] = src->clientwords[1];
    dst->textfont = src->textfont;
    dst->textsize = src->textsize;
    dst->textface = src->textface;
    dst->opcolor = src->opcolor;
}

// ---- Pen and lines ----

KIV_EXPORT void qd_PenNormal(t_qd *x) { x->penwidth = x->penheight = 1; }

KIV_EXPORT void qd_PenSize(t_qd *x, double width, double height)
{
    x->penwidth = width;
    x->penheight = height;
}

KIV_EXPORT void qd_GetPenSize(t_qd *x, double *width, double *height)
{
    if (width)
        *width = x->penwidth;
    if (height)
        *height = x->penheight;
}

KIV_EXPORT void qd_GetPenLoc(t_qd *x, double *px, double *py)
{
    if (px)
        *px = x->penx;
    if (py)
        *py = x->peny;
}

KIV_EXPORT void qd_MoveTo(t_qd *x, double h, double v)
{
    // While recording, the position also starts a new stretch of the path. The pen fields follow
    // in both cases, so relative moves keep working.
    if (recording(x))
        jgraphics_move_to(x->g, h, v);
    x->penx = h;
    x->peny = v;
}

KIV_EXPORT void qd_Move(t_qd *x, double dh, double dv) { qd_MoveTo(x, x->penx + dh, x->peny + dv); }

// Draws between the given points and leaves the pen position alone; qd_LineTo is what moves it.
KIV_EXPORT void qd_LineSegment(t_qd *x, double x1, double y1, double x2, double y2)
{
    if (recording(x)) {
        jgraphics_move_to(x->g, x1, y1);
        jgraphics_line_to(x->g, x2, y2);
        return;
    }
    // The pen hangs below and to the right of the coordinate.
    const double half = x->penwidth / 2;
    // With a pen of 2, a line from 10,10 to 20,10 is stroked from 11,11 to 21,11. The square caps
    // add 1 at each end, so it covers 10 to 22 across and 10 to 12 down, the area swept by a 2 by
    // 2 pen.
    jgraphics_new_path(x->g);
    jgraphics_move_to(x->g, x1 + half, y1 + half);
    jgraphics_line_to(x->g, x2 + half, y2 + half);
    jgraphics_set_line_width(x->g, x->penwidth);
    jgraphics_set_line_cap(x->g, x1 == x2 || y1 == y2 ? JGRAPHICS_LINE_CAP_SQUARE
                                                      : JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_stroke(x->g);
}

KIV_EXPORT void qd_LineTo(t_qd *x, double h, double v)
{
    // A recorded line continues from the path's current point; a drawn one starts at the stored
    // pen position. The pen ends at h, v in both cases.
    if (recording(x))
        jgraphics_line_to(x->g, h, v);
    else
        qd_LineSegment(x, x->penx, x->peny, h, v);
    x->penx = h;
    x->peny = v;
}

KIV_EXPORT void qd_Line(t_qd *x, double dh, double dv) { qd_LineTo(x, x->penx + dh, x->peny + dv); }

// ---- Colours ----

KIV_EXPORT void qd_SetForeJColor(t_qd *x, t_jrgba c)
{
    x->forecolor = c;
    use_fore(x);
}

KIV_EXPORT void qd_RGBForeColor(t_qd *x, const RGBColor *c)
{
    if (c)
        qd_SetForeJColor(x, from_rgb(*c));
}

KIV_EXPORT void qd_White(t_qd *x) { qd_SetForeJColor(x, {1, 1, 1, 1}); }
KIV_EXPORT void qd_Black(t_qd *x) { qd_SetForeJColor(x, {0, 0, 0, 1}); }

KIV_EXPORT void qd_BoxcolorIndexForeColor(t_qd *x, short index)
{
    // Indices run from 1 to 16 while the colour table is asked from 0, hence the - 1 below.
    // Anything outside the range falls back to 1.
    if (index < 1 || index > 16)
        index = 1;
    t_rgbcolor c;
    box_getcolor(nullptr, index - 1, &c);
    qd_SetForeJColor(x, from_rgb({c.red, c.green, c.blue}));
}

// Kept in the field until an erase call needs it; the context's source colour does not change
// here.
KIV_EXPORT void qd_SetBackJColor(t_qd *x, t_jrgba c) { x->backcolor = c; }

KIV_EXPORT void qd_RGBBackColor(t_qd *x, const RGBColor *c)
{
    if (c)
        x->backcolor = from_rgb(*c);
}

KIV_EXPORT void qd_SetOpJColor(t_qd *x, t_jrgba c) { x->opcolor = c; }

KIV_EXPORT void qd_OpColor(t_qd *x, const RGBColor *c)
{
    // The conversion sets alpha to 1; qd_SetOpJColor is the way to keep another alpha.
    if (c)
        x->opcolor = from_rgb(*c);
}

KIV_EXPORT void qd_GetForeJColor(t_qd *x, t_jrgba *c)
{
    if (c)
        *c = x->forecolor;
}

KIV_EXPORT void qd_GetBackJColor(t_qd *x, t_jrgba *c)
{
    if (c)
        *c = x->backcolor;
}

KIV_EXPORT void qd_GetOpJColor(t_qd *x, t_jrgba *c)
{
    if (c)
        *c = x->opcolor;
}

KIV_EXPORT void qd_GetForeColor(t_qd *x, RGBColor *c)
{
    if (c)
        *c = to_rgb(x->forecolor);
}

KIV_EXPORT void qd_GetBackColor(t_qd *x, RGBColor *c)
{
    if (c)
        *c = to_rgb(x->backcolor);
}

KIV_EXPORT void qd_GetPortOpColor(t_qd *x, RGBColor *c)
{
    if (c)
        *c = to_rgb(x->opcolor);
}

KIV_EXPORT void qd_RGBColorToJRGBA(const RGBColor *in, t_jrgba *out)
{
    if (in && out)
        *out = from_rgb(*in);
}

KIV_EXPORT void qd_JRGBAToRGBColor(const t_jrgba *in, RGBColor *out)
{
    if (in && out)
        *out = to_rgb(*in);
}

// ---- Rectangles and points ----

KIV_EXPORT void qd_SetRect(Rect *r, short left, short top, short right, short bottom)
{
    // Rect lists its fields as top, left, bottom, right, unlike the parameters.
    if (r)
        *r = {top, left, bottom, right};
}

// Both sides move, so the width shrinks by twice dh, and a negative dh widens it. Nothing stops
// the edges from crossing: a width of 10 with dh 6 leaves right 2 below left.
KIV_EXPORT void qd_InsetRect(Rect *r, short dh, short dv)
{
    if (!r)
        return;
    r->left = (int16_t)(r->left + dh);
    r->right = (int16_t)(r->right - dh);
    r->top = (int16_t)(r->top + dv);
    r->bottom = (int16_t)(r->bottom - dv);
}

KIV_EXPORT void qd_OffsetRect(Rect *r, short dh, short dv)
{
    if (!r)
        return;
    r->left = (int16_t)(r->left + dh);
    r->right = (int16_t)(r->right + dh);
    r->top = (int16_t)(r->top + dv);
    r->bottom = (int16_t)(r->bottom + dv);
}

KIV_EXPORT long qd_EqualRect(const Rect *a, const Rect *b)
{
    // A null on either side counts as unequal, even when both are null.
    return a && b && a->top == b->top && a->left == b->left && a->bottom == b->bottom &&
           a->right == b->right;
}

// The four edges belong to the rectangle: with sides at 0 and 10, a point at 10 is inside and one
// at 11 is not.
KIV_EXPORT long qd_PtInRect(Point pt, const Rect *r)
{
    return r && r->left <= pt.h && pt.h <= r->right && r->top <= pt.v && pt.v <= r->bottom;
}

// Takes edges but stores origin and size: left 10 and right 30 become x 10 and width 20.
KIV_EXPORT void qd_SetTRect(t_rect *r, double left, double top, double right, double bottom)
{
    if (r)
        *r = {left, top, right - left, bottom - top};
}

KIV_EXPORT void qd_InsetTRect(t_rect *r, double dx, double dy)
{
    // The origin moves by dx and the width loses 2 * dx, which keeps the centre in place: x 0 and
    // width 100 with dx 10 give x 10 and width 80.
    if (r)
        *r = {r->x + dx, r->y + dy, r->width - 2 * dx, r->height - 2 * dy};
}

KIV_EXPORT void qd_OffsetTRect(t_rect *r, double dx, double dy)
{
    if (r) {
        r->x += dx;
        r->y += dy;
    }
}

KIV_EXPORT long qd_EqualTRect(const t_rect *a, const t_rect *b)
{
    // The doubles are compared exactly, with no tolerance.
    return a && b && a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

KIV_EXPORT long qd_TPtInTRect(const t_rect *r, double x, double y)
{
    return r && r->x <= x && x <= r->x + r->width && r->y <= y && y <= r->y + r->height;
}

KIV_EXPORT void qd_TRectToRect(const t_rect *in, Rect *out)
{
    // The far edges are summed before the fraction is cut: x 10.6 with width 5.6 gives left 10 and
    // right 16 (from 16.2), an integer width of 6 rather than 5.
    if (in && out)
        *out = {(int16_t)in->y, (int16_t)in->x, (int16_t)(in->y + in->height),
                (int16_t)(in->x + in->width)};
}

KIV_EXPORT void qd_RectToTRect(const Rect *in, t_rect *out)
{
    if (in && out)
        *out = {(double)in->left, (double)in->top, (double)(in->right - in->left),
                (double)(in->bottom - in->top)};
}

KIV_EXPORT void qd_TRectToRectZero(const t_rect *in, Rect *out)
{
    // Keeps the size and drops the position; bottom and right equal height and width because the
    // origin is 0.
    if (in && out)
        *out = {0, 0, (int16_t)in->height, (int16_t)in->width};
}

KIV_EXPORT void qd_TRectToTRectZero(const t_rect *in, t_rect *out)
{
    if (in && out)
        *out = {0, 0, in->width, in->height};
}

KIV_EXPORT void qd_PointToTPt(Point in, t_pt *out)
{
    if (out)
        *out = {(double)in.h, (double)in.v};
}

KIV_EXPORT void qd_TPtToPoint(t_pt in, Point *out)
{
    // Adding a half before the cut rounds a positive coordinate to the nearest integer, so 2.6
    // becomes 3. Point lists v before h, so y comes first.
    if (out)
        *out = {(int16_t)(long)(in.y + 0.5), (int16_t)(long)(in.x + 0.5)};
}

// ---- Shapes ----

namespace {

t_rect trect(const Rect *r)
{
    return {(double)r->left, (double)r->top, (double)(r->right - r->left),
            (double)(r->bottom - r->top)};
}

void stroke_with_pen(t_qd *x)
{
    // The line width lives in the context, so the state's pen width has to be set there before the
    // stroke.
    jgraphics_set_line_width(x->g, x->penwidth);
    jgraphics_stroke(x->g);
}

// An arc in degrees clockwise from 12 o'clock; inset narrows the radii by
// half the pen.
void arc_path(t_qd *x, const Rect *r, double start, double arc, bool inset, bool wedge)
{
    const t_rect t = trect(r);
    // Angles of the path start at 3 o'clock and grow clockwise, as y points down, so 12 o'clock is
    // 1.5 pi. A start of 90 with an arc of 90 runs from 2 pi to 2.5 pi, that is from 3 to 6
    // o'clock.
    const double a1 = start * kPi / 180 + 1.5 * kPi, a2 = a1 + arc * kPi / 180;
    // A stroke spreads half its width to each side of the path, so the smaller radii keep the
    // outline within the rectangle.
    const double shrink = inset ? x->penwidth / 2 : 0;
    const double cx = t.x + t.width / 2, cy = t.y + t.height / 2;
    jgraphics_new_path(x->g);
    jgraphics_ovalarc(x->g, cx, cy, t.width / 2 - shrink, t.height / 2 - shrink, a1, a2);
    // Joining the curve to the centre makes a pie slice; without this the path stays an open
    // curve.
    if (wedge) {
        jgraphics_line_to(x->g, cx, cy);
        jgraphics_close_path(x->g);
    }
}

}  // namespace

KIV_EXPORT void qd_FrameRect(t_qd *x, const Rect *r)
{
    if (!r)
        return;
    const t_rect t = trect(r);
    jgraphics_rectangle_draw_fast(x->g, t.x, t.y, t.width, t.height, x->penwidth);
}

KIV_EXPORT void qd_PaintTRect(t_qd *x, const t_rect *r)
{
    if (r)
        jgraphics_rectangle_fill_fast(x->g, r->x, r->y, r->width, r->height);
}

KIV_EXPORT void qd_PaintRect(t_qd *x, const Rect *r)
{
    if (!r)
        return;
    const t_rect t = trect(r);
    qd_PaintTRect(x, &t);
}

KIV_EXPORT void qd_EraseTRect(t_qd *x, const t_rect *r)
{
    if (!r)
        return;
    // The source colour is borrowed for the fill. Without the use_fore at the end, later shapes
    // would come out in the background colour.
    jgraphics_set_source_jrgba(x->g, &x->backcolor);
    jgraphics_rectangle_fill_fast(x->g, r->x, r->y, r->width, r->height);
    use_fore(x);
}

KIV_EXPORT void qd_EraseRect(t_qd *x, const Rect *r)
{
    if (!r)
        return;
    const t_rect t = trect(r);
    qd_EraseTRect(x, &t);
}

KIV_EXPORT void qd_FrameOval(t_qd *x, const Rect *r)
{
    if (!r)
        return;
    const t_rect t = trect(r);
    const double w = x->penwidth;
    jgraphics_new_path(x->g);
    // Inset by half the pen on each side so that the stroke stays in the rectangle: for a width of
    // 20 and a pen of 2 the path is 18 wide, and its outer edge reaches 20 again.
    jgraphics_ellipse(x->g, t.x + w / 2, t.y + w / 2, t.width - w, t.height - w);
    stroke_with_pen(x);
}

KIV_EXPORT void qd_PaintTOval(t_qd *x, const t_rect *r)
{
    if (!r)
        return;
    jgraphics_new_path(x->g);
    jgraphics_ellipse(x->g, r->x, r->y, r->width, r->height);
    jgraphics_fill(x->g);
}

KIV_EXPORT void qd_PaintOval(t_qd *x, const Rect *r)
{
    if (!r)
        return;
    const t_rect t = trect(r);
    qd_PaintTOval(x, &t);
}

KIV_EXPORT void qd_FrameRoundRect(t_qd *x, const Rect *r, short ovalwidth, short ovalheight)
{
    if (!r)
        return;
    const t_rect t = trect(r);
    const double w = x->penwidth;
    jgraphics_new_path(x->g);
    jgraphics_rectangle_rounded(x->g, t.x + w / 2, t.y + w / 2, t.width - w, t.height - w,
                                ovalwidth, ovalheight);
    stroke_with_pen(x);
}

KIV_EXPORT void qd_PaintRoundRect(t_qd *x, const Rect *r, short ovalwidth, short ovalheight)
{
    if (!r)
        return;
    const t_rect t = trect(r);
    const double w = x->penwidth;
    jgraphics_new_path(x->g);
    jgraphics_rectangle_rounded(x->g, t.x + w / 2, t.y + w / 2, t.width - w, t.height - w,
                                ovalwidth, ovalheight);
    jgraphics_fill_preserve(x->g);
    jgraphics_stroke(x->g);
}

KIV_EXPORT void qd_PaintRoundTRect(t_qd *x, const t_rect *r, double ovalwidth, double ovalheight)
{
    if (!r)
        return;
    jgraphics_new_path(x->g);
    // Uses the full rectangle, since the shape is filled without a stroke around it.
    jgraphics_rectangle_rounded(x->g, r->x, r->y, r->width, r->height, ovalwidth, ovalheight);
    jgraphics_fill(x->g);
}

KIV_EXPORT void qd_FrameArc(t_qd *x, const Rect *r, double startangle, double arcangle)
{
    if (!r)
        return;
    // Inset and without a wedge: the curve alone is stroked, with no lines to the centre.
    arc_path(x, r, startangle, arcangle, true, false);
    stroke_with_pen(x);
}

KIV_EXPORT void qd_FramePie(t_qd *x, const Rect *r, double startangle, double arcangle)
{
    if (!r)
        return;
    arc_path(x, r, startangle, arcangle, false, true);
    jgraphics_stroke(x->g);
}

KIV_EXPORT void qd_PaintArc(t_qd *x, const Rect *r, double startangle, double arcangle)
{
    if (!r)
        return;
    // The wedge is asked for here, so the fill covers the slice down to the centre and not just
    // the part between the curve and its chord.
    arc_path(x, r, startangle, arcangle, false, true);
    jgraphics_fill(x->g);
}

// ---- Polygons and regions ----

KIV_EXPORT void qd_OpenPoly(t_qd *x)
{
    // One recording at a time: opening during another is ignored, and the first one goes on
    // collecting.
    if (recording(x))
        return;
    x->recording = 1;
    // From here qd_MoveTo and the line calls build the context's current path. Shape calls that
    // begin with a new path would discard it, so they belong outside a recording. The stored pen
    // position is not put into the path.
    jgraphics_new_path(x->g);
}

KIV_EXPORT t_jpath *qd_ClosePoly(t_qd *x)
{
    // 1 marks a polygon and 2 a region. Closing the wrong kind, or closing with nothing open,
    // returns null and leaves the state as it was.
    if (x->recording != 1)
        return nullptr;
    jgraphics_close_path(x->g);
    // The copy outlives the context's current path; the caller keeps it and releases it with
    // qd_KillPoly.
    t_jpath *p = jgraphics_copy_path(x->g);
    x->clientwords[2] = 0;
    x->recording = 0;
    return p;
}

KIV_EXPORT void qd_OpenRgn(t_qd *x)
{
    if (recording(x))
        return;
    x->recording = 2;
    jgraphics_new_path(x->g);
}

KIV_EXPORT t_jpath *qd_CloseRgn(t_qd *x)
{
    // A polygon being recorded is not ended by this call, since its mark is 1.
    if (x->recording != 2)
        return nullptr;
    jgraphics_close_path(x->g);
    t_jpath *p = jgraphics_copy_path(x->g);
    x->recording = 0;
    return p;
}

KIV_EXPORT void qd_FramePoly(t_qd *x, t_jpath *poly)
{
    // Starts from an empty path so that leftovers of earlier drawing are not stroked too. The
    // polygon is appended, not used up, and can be drawn again.
    jgraphics_new_path(x->g);
    jgraphics_append_path(x->g, poly);
    stroke_with_pen(x);
}

KIV_EXPORT void qd_PaintPoly(t_qd *x, t_jpath *poly)
{
    jgraphics_new_path(x->g);
    jgraphics_append_path(x->g, poly);
    jgraphics_fill(x->g);
}

KIV_EXPORT void qd_FrameRgn(t_qd *x, t_jpath *rgn)
{
    jgraphics_new_path(x->g);
    jgraphics_append_path(x->g, rgn);
    jgraphics_stroke(x->g);
}

// Regions and polygons are the same t_jpath type, so one fill serves both.
KIV_EXPORT void qd_PaintRgn(t_qd *x, t_jpath *rgn) { qd_PaintPoly(x, rgn); }

KIV_EXPORT void qd_KillPoly(t_qd *, t_jpath *poly) { jgraphics_path_destroy(poly); }
KIV_EXPORT void qd_DisposeRgn(t_qd *, t_jpath *rgn) { jgraphics_path_destroy(rgn); }

// ---- Pixels ----

KIV_EXPORT void qd_GetCPixel(t_jsurface *s, RGBColor *c, double x, double y)
{
    if (!c)
        return;
    t_jrgba colour;
    // The coordinates are cut to whole pixels, not rounded: an x of 3.9 reads column 3.
    jgraphics_image_surface_get_pixel(s, (int)x, (int)y, &colour);
    *c = to_rgb(colour);
}

KIV_EXPORT void qd_SetCPixel(t_jsurface *s, int x, int y, const RGBColor *c)
{
    // The pixel is written opaque, as from_rgb sets alpha to 1.
    if (c)
        jgraphics_image_surface_set_pixel(s, x, y, from_rgb(*c));
}
