// The replay of rvl.lcd: takes the display list inside the global critical
// region and draws it, on the main thread, onto the persistent surface
// through the QuickDraw-style layer; then frees it. Also the two 256-colour
// tables that colour indices and the "color" message read.

#include "lcd.h"

#include "kiv/atom.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"

#include <algorithm>
#include <cmath>

namespace {

// The system's 8-bit colour table: a 6 x 6 x 6 cube (red slowest) without its
// black corner, then red, green, blue and grey ramps, then black.
const uint16_t kCube16[6] = {0xFFFF, 0xCCCC, 0x9999, 0x6666, 0x3333, 0x0000};
// The cube's inner levels 0xCCCC, 0x9999, 0x6666 and 0x3333 are absent here because the cube
// already supplies them; that leaves ten steps for each ramp, brightest first.
const uint16_t kRamp16[10] = {0xEEEE, 0xDDDD, 0xBBBB, 0xAAAA, 0x8888,
                              0x7777, 0x5555, 0x4444, 0x2222, 0x1111};
// The same colours as the "color" message holds them, to three decimals.
const double kCubeD[6] = {1.0, 0.8, 0.6, 0.4, 0.2, 0.0};
const double kRampD[10] = {0.933, 0.867, 0.733, 0.667, 0.533, 0.467, 0.333, 0.267, 0.133, 0.067};

// Entry `index` of the table made from one set of levels.
template <typename T> void table_entry(long index, const T *cube, const T *ramp, T out[3])
{
    // A cube index reads as three base-6 digits, digit 0 being full: 100 gives 2, 4, 4 and so
    // 0x9999, 0x3333, 0x3333. Index 215 would be 5, 5, 5, the black corner, so the cube stops one
    // entry early and black is found at 255.
    if (index < 215) {
        out[0] = cube[index / 36];
        out[1] = cube[index / 6 % 6];
        out[2] = cube[index % 6];
        return;
    }
    out[0] = out[1] = out[2] = 0;
    if (index == 255)
        return;
    // Entries 215 to 254 are four ramps of ten. Index 237 lies 22 past the start: ramp 2 (blue),
    // level 2, so 0xBBBB in blue alone. Ramp 3 sets all three components, which makes grey.
    long ramp_no = (index - 215) / 10, level = (index - 215) % 10;
    if (ramp_no == 3)
        out[0] = out[1] = out[2] = ramp[level];
    else
        out[ramp_no] = ramp[level];
}

// Needs three readable values at v; n counts from v, not from the start of the element, and
// without a fourth value the colour is opaque.
t_jrgba rgba255(const int16_t *v, long n)
{
    return t_jrgba{v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, n >= 4 ? v[3] / 255.0 : 1.0};
}

// The colour carried from value k on, when there is one: three or four
// values are red, green, blue and alpha; one or two an index.
void colour_from(t_rvl_lcd *x, const lcd_elem *e, long k)
{
    long n = e->argc;
    if (n <= k)
        return;
    t_jrgba c;
    // With k = 4, seven values give red, green and blue, eight add alpha, and five or six use
    // argv[4] alone as an index. The colour stays the foreground for the elements that follow;
    // only setpixel() puts the old one back.
    if (n > k + 2) {
        c = rgba255(e->argv + k, n - k);
    } else {
        RGBColor rgb = lcd_indexcolor(lcd_colorindex(e->argv[k]));
        c = t_jrgba{rgb.red / 65535.0, rgb.green / 65535.0, rgb.blue / 65535.0, 1.0};
    }
    qd_SetForeJColor(x->qd, c);
}

Rect rect_of(const int16_t *v)
{
    Rect r;
    qd_SetRect(&r, v[0], v[1], v[2], v[3]);
    return r;
}

// The mean of the three op colour components as a fraction of full, used as the foreground's alpha
// in pen mode 32: "oprgb 255 0 0" gives 65535 / 196605, one third.
double blend_alpha(const t_rvl_lcd *x)
{
    return ((double)x->opcolor[0] + x->opcolor[1] + x->opcolor[2]) / (3.0 * 65535.0);
}

// Puts pen, mode, op colour and colours back both in the layer and in the fields the next replay
// starts from. The font name and size survive. White becomes the background before the erase,
// since a QuickDraw erase fills with the background colour.
void reset(t_rvl_lcd *x, const t_rect *bounds)
{
    qd_PenNormal(x->qd);
    x->penwidth = x->penheight = 1;
    x->penmode = 0;
    x->opcolor[0] = x->opcolor[1] = x->opcolor[2] = 0;
    const RGBColor black = {0, 0, 0}, white = {65535, 65535, 65535};
    qd_RGBForeColor(x->qd, &black);
    qd_RGBBackColor(x->qd, &white);
    x->qd->forecolor.alpha = x->qd->backcolor.alpha = 1;
    qd_SetForeJColor(x->qd, x->qd->forecolor);
    qd_SetBackJColor(x->qd, x->qd->backcolor);
    qd_MoveTo(x->qd, 0, 0);
    Rect r;
    qd_TRectToRectZero(bounds, &r);
    qd_EraseRect(x->qd, &r);
    x->qd->textsize = x->fontsize;
}

// Only mode 32 changes how this code draws: it takes the foreground's alpha from the op colour.
// Any other mode makes the foreground opaque again, also dropping an alpha that a colour message
// had set.
void penmode(t_rvl_lcd *x, int16_t mode)
{
    x->penmode = mode;
    x->qd->forecolor.alpha = mode == 32 ? blend_alpha(x) : 1.0;
    x->qd->backcolor.alpha = 1.0;
    qd_SetForeJColor(x->qd, x->qd->forecolor);
    qd_SetBackJColor(x->qd, x->qd->backcolor);
}

// Scales 0 to 255 up to 0 to 65535 by 257 (128 becomes 32896, 255 becomes 65535) and clamps what
// lies outside. In mode 32 the new alpha applies at once; otherwise the values wait for the next
// switch to that mode.
void opcolor(t_rvl_lcd *x, const int16_t *v)
{
    for (int k = 0; k < 3; k++)
        x->opcolor[k] = v[k] <= 0 ? 0 : v[k] >= 255 ? 65535 : (uint16_t)(v[k] * 257);
    if (x->penmode == 32) {
        x->qd->forecolor.alpha = blend_alpha(x);
        qd_SetForeJColor(x->qd, x->qd->forecolor);
    }
}

void text(t_rvl_lcd *x, const lcd_elem *e)
{
    char bytes[257];
    // At most 256 characters, so that the terminating zero still fits in the 257 bytes.
    long n = std::min<long>(e->argc, 256);
    // Characters may be recorded as signed values: a byte 0xC3 arrives as -61, and masking with
    // 0xFF gives 0xC3 back.
    for (long i = 0; i < n; i++)
        bytes[i] = (char)(e->argv[i] & 0xFF);
    bytes[n] = 0;
    t_jfont *font =
        jfont_create(x->fontname ? x->fontname->name : "Geneva", (x->qd->textface & 2) ? 1 : 0,
                     (x->qd->textface & 1) ? 1 : 0, x->qd->textsize);
    t_jtextlayout *tl = jtextlayout_create();
    if (!font || !tl) {
        jtextlayout_destroy(tl);
        jfont_destroy(font);
        return;
    }
    // This first layout at 0, 0 serves only for measuring. The text is laid out again below, once
    // the ascent and the pen position are known, because the layout is placed by its top edge and
    // the pen marks the base line.
    jtextlayout_set(tl, bytes, font, 0, 0, 8192, 8192,
                    JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_TOP,
                    JGRAPHICS_TEXTLAYOUT_NOWRAP);
    double width = 0, height = 0;
    long lines = 0;
    jtextlayout_measuretext(tl, 0, -1, 1, &width, &height, &lines);
    t_jgraphics_font_extents ext{};
    jfont_extents(font, &ext);
    double px, py;
    qd_GetPenLoc(x->qd, &px, &py);
    // The pen is the left end of the text's base line.
    jtextlayout_set(tl, bytes, font, px, py - ext.ascent, 8192, 8192,
                    JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_TOP,
                    JGRAPHICS_TEXTLAYOUT_NOWRAP);
    // The pen moves on by the measured width and keeps its height, so the next text element
    // continues on the same line.
    qd_MoveTo(x->qd, px + width, py);
    t_jrgba fg = x->qd->forecolor;
    jtextlayout_settextcolor(tl, &fg);
    jtextlayout_draw(tl, x->g);
    jtextlayout_destroy(tl);
    jfont_destroy(font);
}

// The toolkit blends 8-bit colours in 256ths, which leaves a translucent
// fill one level short where the result is full (white under any colour's
// own full channel comes out 254). A rectangle needs no coverage, so a
// translucent one is blended here exactly instead.
void paint_rect(t_rvl_lcd *x, const Rect &r)
{
    const t_jrgba c = x->qd->forecolor;
    // Cut to the surface, because the pixels are locked and written directly below.
    const long left = std::max<long>(r.left, 0), top = std::max<long>(r.top, 0);
    const long right = std::min<long>(r.right, x->width),
               bottom = std::min<long>(r.bottom, x->height);
    // Opaque, fully transparent and wholly outside rectangles need no exact blend and take the
    // layer's ordinary fill.
    if (!(c.alpha > 0 && c.alpha < 1) || right <= left || bottom <= top) {
        qd_PaintRect(x->qd, &r);
        return;
    }
    int line = 0, step = 0;
    unsigned char *d = jgraphics_image_surface_lockpixels(
        x->surface, (int)left, (int)top, (int)(right - left), (int)(bottom - top), &line, &step);
    // The loop below assumes four bytes a pixel; with any other step, or no lock, the ordinary
    // fill is used, after unlocking what was locked.
    if (!d || step != 4) {
        if (d)
            jgraphics_image_surface_unlockpixels(x->surface, d);
        qd_PaintRect(x->qd, &r);
        return;
    }
    // Premultiplied pixels, blue, green, red and alpha in memory order.
    const double a = c.alpha, keep = 1 - a;
    // White at alpha 0.5 over opaque white gives 127.5 + 255 * 0.5 = 255 in every channel, so a
    // full result stays full.
    const double source[4] = {c.blue * a * 255, c.green * a * 255, c.red * a * 255, a * 255};
    for (long row = 0; row < bottom - top; ++row) {
        unsigned char *p = d + row * line;
        for (long col = 0; col < right - left; ++col, p += 4)
            for (int k = 0; k < 4; ++k)
                p[k] = (unsigned char)std::clamp(std::lround(source[k] + p[k] * keep), 0L, 255L);
    }
    jgraphics_image_surface_unlockpixels(x->surface, d);
}

// The given colour holds for this pixel only. The code's minimum of five values means that
// colour_from() finds at least three here, so a colour index never occurs.
void setpixel(t_rvl_lcd *x, const lcd_elem *e)
{
    t_jrgba saved;
    qd_GetForeJColor(x->qd, &saved);
    colour_from(x, e, 2);
    Rect r;
    qd_SetRect(&r, e->argv[0], e->argv[1], (short)(e->argv[0] + 1), (short)(e->argv[1] + 1));
    paint_rect(x, r);
    qd_SetForeJColor(x->qd, saved);
}

// Only the part of the rectangle on the surface moves: the surface's own
// scroll must never be asked to read or write outside its pixels.
void scroll(t_rvl_lcd *x, const lcd_elem *e)
{
    const int16_t *v = e->argv;
    long left = std::max<long>(v[0], 0), top = std::max<long>(v[1], 0);
    long right = std::min<long>(v[2], x->width), bottom = std::min<long>(v[3], x->height);
    if (right <= left || bottom <= top)
        return;
    int dx = e->argc > 4 ? v[4] : 0, dy = e->argc > 5 ? v[5] : 0;
    t_jpath *uncovered = nullptr;
    jgraphics_image_surface_scroll(x->surface, (int)left, (int)top, (int)(right - left),
                                   (int)(bottom - top), dx, dy, &uncovered);
    if (!uncovered)
        return;
    // The strip that the move laid bare is filled with the background colour. The path belongs to
    // this function, which destroys it after use.
    const t_jrgba &bg = x->qd->backcolor;
    jgraphics_new_path(x->g);
    jgraphics_append_path(x->g, uncovered);
    jgraphics_set_source_rgba(x->g, bg.red, bg.green, bg.blue, bg.alpha);
    jgraphics_fill(x->g);
    jgraphics_path_destroy(uncovered);
    // The fill left the background as the context's source, so the foreground is set again through
    // the layer before anything else is drawn.
    qd_SetForeJColor(x->qd, x->qd->forecolor);
}

void polygon(t_rvl_lcd *x, const lcd_elem *e, bool fill)
{
    const int16_t *v = e->argv;
    qd_OpenPoly(x->qd);
    qd_MoveTo(x->qd, v[0], v[1]);
    // The first pair is the starting point, so six values give two lines and an odd last value is
    // ignored. With three values there is a start but no line.
    long pairs = e->argc >= 4 ? e->argc / 2 - 1 : 0;
    for (long i = 1; i <= pairs; i++)
        qd_LineTo(x->qd, v[2 * i], v[2 * i + 1]);
    t_jpath *poly = qd_ClosePoly(x->qd);
    if (!poly)
        return;
    if (fill)
        qd_PaintPoly(x->qd, poly);
    else
        qd_FramePoly(x->qd, poly);
    qd_KillPoly(x->qd, poly);
}

// Takes at most five values, the size of the array. It runs during the replay but outside the
// critical region, and the chain being drawn is already detached: a drawing message sent in
// response to this output joins the new list and waits for the next replay.
void reply(t_rvl_lcd *x, const char *selector, long n, const long *values)
{
    if (!x->dumpout)
        return;
    atom a[5];
    for (long i = 0; i < n; i++)
        atom_setlong(a + i, values[i]);
    outlet_anything((outlet *)x->dumpout, gensym(selector), (short)n, a);
}

// The query is itself an element of the list, so it answers with the pen as the elements before it
// left it.
void penloc(t_rvl_lcd *x)
{
    double px, py;
    qd_GetPenLoc(x->qd, &px, &py);
    const long v[2] = {(long)(px + 0.5), (long)(py + 0.5)};
    reply(x, "penloc", 2, v);
}

// A point outside the surface answers black with its own coordinates, and a missing coordinate
// counts as 0. Dividing by 257 brings 65535 back to 255.
void getpixel(t_rvl_lcd *x, const lcd_elem *e, const t_rect *bounds)
{
    long px = e->argc > 0 ? e->argv[0] : 0, py = e->argc > 1 ? e->argv[1] : 0;
    RGBColor c = {0, 0, 0};
    if (px >= 0 && px < bounds->width && py >= 0 && py < bounds->height)
        qd_GetCPixel(x->surface, &c, (double)px, (double)py);
    const long v[5] = {c.red / 257, c.green / 257, c.blue / 257, px, py};
    reply(x, "pixel", 5, v);
}

// The fewest values each code draws with, by code; -1 draws nothing
// (text mode, clipping, regions, and the codes of no message).
const int8_t kMinimum[] = {
    0, 0, 1, 2, 0, 1, -1, -1, 0,  3,  3,  3,  2,  2,  2,  2,  5,  4, 4, 4, 4,
    4, 4, 6, 6, 6, 6, 3,  3,  -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0,
};
// The table is indexed by code, so entries must stay in the order of LcdCode. The check names the
// last code: one added after it needs this line changed too, or minimum_of() returns -1 for it and
// nothing is drawn.
static_assert(sizeof kMinimum == kGetPixel + 1, "one entry per code");

int minimum_of(uint16_t code) { return code < sizeof kMinimum ? kMinimum[code] : -1; }

void draw_element(t_rvl_lcd *x, const lcd_elem *e, const t_rect *bounds)
{
    // An element's memory holds only the values it was recorded with, so this test is what makes
    // the fixed indices into v below valid. A message that came with too few values is dropped
    // without a word.
    int minimum = minimum_of(e->code);
    if (minimum < 0 || e->argc < minimum)
        return;
    const int16_t *v = e->argv;
    t_qd *qd = x->qd;
    Rect r;
    switch (e->code) {
    case kReset:
        reset(x, bounds);
        break;
    case kClear:
        qd_TRectToRectZero(bounds, &r);
        qd_EraseRect(qd, &r);
        qd->textsize = x->fontsize;
        break;
    case kPenMode:
        penmode(x, v[0]);
        break;
    case kPenSize:
        // Kept in the object as well, because each replay sets the pen size again from these
        // fields.
        x->penwidth = v[0];
        x->penheight = v[1];
        qd_PenSize(qd, v[0], v[1]);
        break;
    case kFont:
        // A font message without a size changes only the font and leaves the current size.
        if (e->argc >= 1)
            qd->textsize = x->fontsize = v[0];
        x->fontname = e->sym;
        break;
    case kTextFace:
        qd->textface = v[0];
        break;
    case kAscii:
        text(x, e);
        break;
    case kFrgb:
        qd_SetForeJColor(qd, rgba255(v, e->argc));
        break;
    case kBrgb:
        qd_SetBackJColor(qd, rgba255(v, e->argc));
        break;
    case kOprgb:
        opcolor(x, v);
        break;
    case kMove:
        qd_Move(qd, v[0], v[1]);
        break;
    case kLine:
        qd_Line(qd, v[0], v[1]);
        break;
    case kMoveTo:
        qd_MoveTo(qd, v[0], v[1]);
        break;
    case kLineTo:
        qd_LineTo(qd, v[0], v[1]);
        break;
    case kSetPixel:
        setpixel(x, e);
        break;
    case kScrollRect:
        scroll(x, e);
        break;
    case kLineSegment:
        // The end points are values 0 to 3, so a colour can start at 4.
        colour_from(x, e, 4);
        qd_MoveTo(qd, v[0], v[1]);
        qd_LineTo(qd, v[2], v[3]);
        break;
    case kPaintRect:
    case kFrameRect:
    case kPaintOval:
    case kFrameOval:
        colour_from(x, e, 4);
        r = rect_of(v);
        if (e->code == kPaintRect)
            paint_rect(x, r);
        else if (e->code == kFrameRect)
            qd_FrameRect(qd, &r);
        else if (e->code == kPaintOval)
            qd_PaintOval(qd, &r);
        else
            qd_FrameOval(qd, &r);
        break;
    case kPaintRoundRect:
    case kFrameRoundRect:
    case kPaintArc:
    case kFrameArc:
        // Four values for the rectangle and two for the corner size or the angles come first, so a
        // colour starts at value 6.
        colour_from(x, e, 6);
        r = rect_of(v);
        if (e->code == kPaintRoundRect)
            qd_PaintRoundRect(qd, &r, v[4], v[5]);
        else if (e->code == kFrameRoundRect)
            qd_FrameRoundRect(qd, &r, v[4], v[5]);
        else if (e->code == kPaintArc)
            qd_PaintArc(qd, &r, v[4], v[5]);
        else
            qd_FrameArc(qd, &r, v[4], v[5]);
        break;
    case kPaintPoly:
    case kFramePoly:
        polygon(x, e, e->code == kPaintPoly);
        break;
    case kDrawPict:
        lcd_drawpict(x, e);
        break;
    case kTilePict:
        lcd_tilepict(x, e, bounds);
        break;
    case kGetPenLoc:
        penloc(x);
        break;
    case kGetPixel:
        getpixel(x, e, bounds);
        break;
    default:
        break;
    }
}

}  // namespace

// Keeps the low eight bits, so values wrap instead of being clamped: 256 names entry 0 and -1
// names entry 255.
long lcd_colorindex(long value) { return value & 255; }

RGBColor lcd_indexcolor(long index)
{
    uint16_t c[3];
    table_entry<uint16_t>(index & 255, kCube16, kRamp16, c);
    return RGBColor{c[0], c[1], c[2]};
}

void lcd_colormessage_rgb(long index, long rgb[3])
{
    double c[3];
    table_entry<double>(index & 255, kCubeD, kRampD, c);
    // The product is truncated, so these numbers can differ by one from the 16-bit table: the
    // first red of the ramp is 0.933 * 255 = 237.9, hence 237, while 0xEEEE / 257 is 238.
    for (int k = 0; k < 3; k++)
        rgb[k] = (long)(c[k] * 255.0);
}

void lcd_draw(t_rvl_lcd *x)
{
    if (!x->surface || !x->qd)
        return;
    // Noted even when a recording then stops the replay; encode_png() takes the picture's size
    // from these two.
    x->lastwidth = x->width;
    x->lastheight = x->height;
    t_qd *qd = x->qd;
    qd_SetForeJColor(qd, x->fg);
    qd_SetBackJColor(qd, x->bg);
    qd_PenSize(qd, x->penwidth, x->penheight);
    // Remembers whether the replay began in mode 32, since an element may change the mode before
    // the colours are saved at the end.
    bool blend = x->penmode == 32;
    if (blend)
        qd->forecolor.alpha = blend_alpha(x);
    qd_SetForeJColor(qd, qd->forecolor);
    qd_SetBackJColor(qd, qd->backcolor);
    // While a region is recorded nothing is drawn and the list waits.
    critical_enter(0);
    const bool recording = x->recording != 0;
    // Detaching the whole chain makes it this function's own. Drawing then needs no critical
    // region, and messages arriving meanwhile start a fresh list.
    lcd_elem *chain = recording ? nullptr : x->first;
    if (!recording)
        x->first = x->last = nullptr;
    critical_exit(0);
    if (recording)
        return;
    const t_rect bounds = {0, 0, (double)x->width, (double)x->height};
    for (lcd_elem *e = chain; e; e = e->next)
        draw_element(x, e, &bounds);
    // The colours the last element left are what the next replay starts with. If mode 32 was left
    // on the way, the saved alphas go back to 1 so that the blend does not carry over.
    qd_GetForeJColor(qd, &x->fg);
    qd_GetBackJColor(qd, &x->bg);
    if (blend && x->penmode != 32)
        x->fg.alpha = x->bg.alpha = 1;
    // Freed only now, because the loop reads each element's next after drawing it.
    lcd_freechain(chain);
}
