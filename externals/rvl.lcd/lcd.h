// The inner object of rvl.lcd, shared by its files: the recording of drawing
// messages (lcd_record.cpp), their replay onto the surface (lcd_draw.cpp),
// the pictures (lcd_pict.cpp) and the box (rvl.lcd.cpp). The display list
// and the picture list change only inside the global critical region; the
// surface, its context and drawing state are touched on the main thread
// alone (replay, resize, matrix copies, pictures).

#pragma once

#include "kiv/jgraphics.h"
#include "kiv/jqd.h"
#include "kiv/rvlmatrix.h"

#include <cstdint>

// One recorded drawing message, freed after its replay.
struct lcd_elem {
    int16_t argc;
    lcd_elem *next;
    uint16_t code;
    symbol *sym;  // the font, picture or region name, else null
    int16_t argv[1];
};

// One picture read from an image file; it holds one reference to the surface.
struct lcd_pict {
    char named;  // 1 named by a symbol, 0 by an integer
    long iname;
    symbol *sname;
    symbol *file;
    t_jsurface *surface;
    short path;
    lcd_pict *next;
};

struct t_rvl_lcd {
    t_rvl_object ob;
    // Attributes of the operator.
    int64_t dim[2];
    int64_t outputmode;
    // Recording.
    int16_t recording;  // 0 normal, 2 recording a region
    lcd_elem *first, *last;
    lcd_elem *rfirst, *rlast;
    lcd_elem **target_first, **target_last;
    lcd_pict *pfirst, *plast;
    // The colours and pen a replay starts from.
    t_jrgba fg, bg;
    uint16_t opcolor[3];
    int16_t penmode;
    int16_t penwidth, penheight;
    int16_t fontsize;
    symbol *fontname;
    // The drawing surface.
    t_jsurface *surface;
    t_jgraphics *g;
    t_qd *qd;
    int64_t width, height;
    int64_t lastwidth, lastheight;  // as of the last replay
    void *dumpout;
};

// Operation codes of the display list.
enum LcdCode : uint16_t {
    kReset = 0,
    kClear = 1,
    kPenMode = 2,
    kPenSize = 3,
    kFont = 4,
    kTextFace = 5,
    kTextMode = 6,
    kAscii = 8,
    kFrgb = 9,
    kBrgb = 10,
    kOprgb = 11,
    kMove = 12,
    kLine = 13,
    kMoveTo = 14,
    kLineTo = 15,
    kSetPixel = 16,
    kScrollRect = 17,
    kLineSegment = 18,
    kPaintRect = 19,
    kFrameRect = 20,
    kPaintOval = 21,
    kFrameOval = 22,
    kPaintRoundRect = 23,
    kFrameRoundRect = 24,
    kPaintArc = 25,
    kFrameArc = 26,
    kPaintPoly = 27,
    kFramePoly = 28,
    kFrameRgn = 29,
    kPaintRgn = 30,
    kNoClip = 31,
    kClipRect = 32,
    kClipOval = 33,
    kClipRoundRect = 34,
    kClipPoly = 36,
    kClipRgn = 37,
    kDrawPict = 38,
    kTilePict = 39,
    kGetPenLoc = 40,
    kGetPixel = 41,
};

// Handlers of any shape as the general method shape.
template <typename Fn> method as_method(Fn fn) { return (method)(void (*)(void))fn; }

// ---- lcd_record.cpp ----

// Registers the drawing messages on the box class; each forwards to the
// box's inner object.
void lcd_addmessages(kivclass *boxclass);
// Frees a chain of elements.
void lcd_freechain(lcd_elem *e);
// Records one element of that code from the atoms (at most `limit` values);
// the symbol, when given, is the element's name.
void lcd_record(t_rvl_lcd *x, uint16_t code, symbol *sym, long argc, atom *argv, long limit);

// ---- lcd_draw.cpp ----

// Replays and empties the display list onto the surface.
void lcd_draw(t_rvl_lcd *x);
// Entry `index` (0 to 255) of the 256-colour table, each component 0 to 65535.
RGBColor lcd_indexcolor(long index);
// The "color" table's entry as red, green, blue 0 to 255.
void lcd_colormessage_rgb(long index, long rgb[3]);
// The colour index a signed value names, 0 to 255.
long lcd_colorindex(long value);

// ---- lcd_pict.cpp ----

void lcd_addpictmessages(kivclass *boxclass);
void lcd_drawpict(t_rvl_lcd *x, const lcd_elem *e);
void lcd_tilepict(t_rvl_lcd *x, const lcd_elem *e, const t_rect *bounds);
void lcd_freepicts(lcd_pict *p);

// ---- rvl.lcd.cpp ----

// The inner object of a box of this class, null for another object.
t_rvl_lcd *lcd_of(void *box);
