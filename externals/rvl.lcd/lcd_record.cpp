// Recording rvl.lcd's drawing messages: each message becomes one element of
// the display list (or, while a region is recorded, of the recording list),
// its atoms cut to 16-bit integers. Messages may come from any thread: the
// append happens inside the global critical region, where the replay also
// takes the list.

#include "lcd.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/fontinfo.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <cstdio>
#include <cstring>

namespace {

// The messages recorded as they come: name, code, most values, and whether
// the first argument must be a name.
struct Recorded {
    const char *name;
    uint16_t code;
    // Counts the values after the name when there is one, so "drawpict" keeps its name and eight
    // more. For the filled and framed shapes it is the geometry plus four colour values: 4 + 4 or
    // 6 + 4.
    short limit;
    bool named;
};

const Recorded kRecorded[] = {
    {"reset", kReset, 0, false},
    {"clear", kClear, 0, false},
    {"penmode", kPenMode, 1, false},
    {"pensize", kPenSize, 2, false},
    {"textmode", kTextMode, 1, false},
    {"ascii", kAscii, 256, false},
    {"frgb", kFrgb, 4, false},
    {"brgb", kBrgb, 4, false},
    {"oprgb", kOprgb, 3, false},
    {"move", kMove, 2, false},
    {"line", kLine, 2, false},
    {"moveto", kMoveTo, 2, false},
    {"lineto", kLineTo, 2, false},
    {"setpixel", kSetPixel, 6, false},
    {"scrollrect", kScrollRect, 6, false},
    {"linesegment", kLineSegment, 8, false},
    {"paintrect", kPaintRect, 8, false},
    {"framerect", kFrameRect, 8, false},
    {"paintoval", kPaintOval, 8, false},
    {"frameoval", kFrameOval, 8, false},
    {"paintroundrect", kPaintRoundRect, 10, false},
    {"frameroundrect", kFrameRoundRect, 10, false},
    {"paintarc", kPaintArc, 10, false},
    {"framearc", kFrameArc, 10, false},
    {"paintpoly", kPaintPoly, 256, false},
    {"framepoly", kFramePoly, 256, false},
    {"framergn", kFrameRgn, 5, true},
    {"paintrgn", kPaintRgn, 5, true},
    {"noclip", kNoClip, 0, false},
    {"cliprect", kClipRect, 4, false},
    {"clipoval", kClipOval, 4, false},
    {"cliproundrect", kClipRoundRect, 6, false},
    {"clippoly", kClipPoly, 256, false},
    {"cliprgn", kClipRgn, 2, true},
    {"drawpict", kDrawPict, 8, true},
    {"tilepict", kTilePict, 8, true},
    {"getpenloc", kGetPenLoc, 0, false},
    {"getpixel", kGetPixel, 2, false},
};
constexpr size_t kRecordedCount = sizeof kRecorded / sizeof kRecorded[0];
// Entry i is the symbol of kRecorded[i]'s name, filled in by lcd_addmessages(). Incoming messages
// are then matched by comparing pointers, as gensym() gives one symbol for each spelling.
symbol *s_recorded[kRecordedCount];

// The style words of "textface", one bit each in this order.
const char *const kFaces[] = {"bold",   "italic",   "underline", "outline",
                              "shadow", "condense", "extend"};

int16_t to16(const atom *a)
{
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        return (int16_t)(uint16_t)atom_getlong(a);
    case ATOM_FLOAT:
        return (int16_t)(uint16_t)(int64_t)atom_getfloat(a);
    default:
        return 0;
    }
}

// The element passes to the list here. The target pointers select the display list or the
// recording list, and they must be read inside the region because record_region() and
// close_region() switch them there.
void append(t_rvl_lcd *x, lcd_elem *e)
{
    critical_enter(0);
    if (*x->target_last)
        (*x->target_last)->next = e;
    else
        *x->target_first = e;
    *x->target_last = e;
    critical_exit(0);
}

void record_message(void *box, symbol *s, long argc, atom *argv)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x)
        return;
    // One handler serves every message of the table and finds its entry by the selector it was
    // called with.
    for (size_t i = 0; i < kRecordedCount; i++) {
        if (s_recorded[i] != s)
            continue;
        const Recorded &r = kRecorded[i];
        // The leading name is stored apart from the values and does not count towards the limit. A
        // message that needs a name but does not start with a symbol is ignored.
        if (!r.named) {
            lcd_record(x, r.code, nullptr, argc, argv, r.limit);
        } else if (argc > 0 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv)) {
            lcd_record(x, r.code, atom_getsym(argv), argc - 1, argv + 1, r.limit);
        }
        return;
    }
}

void record_font(void *box, symbol *, long argc, atom *argv)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x || argc < 1)
        return;
    // A font can be given by name or by number. "font Geneva 12" records the name Geneva and the
    // single value 12; without a size the element has no value and the replay keeps the size it
    // has.
    symbol *name =
        atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : fontinfo_getname(atom_getlong(argv));
    lcd_record(x, kFont, name, argc - 1, argv + 1, 1);
}

void record_textface(void *box, symbol *, long argc, atom *argv)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x)
        return;
    // "textface bold underline" gives 1 + 4 = 5. The result replaces the whole face, so a message
    // without any known word returns to plain text; unknown words are skipped.
    long bits = 0;
    for (long i = 0; i < argc; i++) {
        if (atom_gettype(argv + i) != ATOM_SYM)
            continue;
        for (size_t k = 0; k < sizeof kFaces / sizeof kFaces[0]; k++)
            if (!strcmp(atom_getsym(argv + i)->name, kFaces[k]))
                bits |= 1L << k;
    }
    atom a;
    atom_setlong(&a, bits);
    lcd_record(x, kTextFace, nullptr, 1, &a, 1);
}

// One "ascii" element per argument, of the argument's text and one space.
void record_write(void *box, symbol *, long argc, atom *argv)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x)
        return;
    for (long i = 0; i < argc && i < 256; i++) {
        // Starts empty, so an argument of another type adds an element without characters. When a
        // long symbol is cut to 255 characters, its closing space is lost with the rest.
        char text[256] = "";
        // Cut, not overrun: a symbol may be longer than the buffer.
        switch (atom_gettype(argv + i)) {
        case ATOM_SYM:
            snprintf(text, sizeof text, "%s ", atom_getsym(argv + i)->name);
            break;
        case ATOM_FLOAT:
            snprintf(text, sizeof text, "%lf ", atom_getfloat(argv + i));
            break;
        case ATOM_LONG:
            snprintf(text, sizeof text, "%ld ", (long)atom_getlong(argv + i));
            break;
        default:
            break;
        }
        atom codes[256];
        long n = 0;
        // Bytes are stored as signed values, 0xC3 as -61; the replay takes the low eight bits back
        // out.
        for (; text[n] && n < 256; n++)
            atom_setlong(codes + n, (signed char)text[n]);
        lcd_record(x, kAscii, nullptr, n, codes, 256);
    }
}

// Becomes an ordinary "frgb" element of three values, so the colour is looked up now, not at the
// replay, and is opaque.
void record_color(void *box, long index)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x)
        return;
    long rgb[3];
    lcd_colormessage_rgb(lcd_colorindex(index), rgb);
    atom a[3];
    for (int k = 0; k < 3; k++)
        atom_setlong(a + k, rgb[k]);
    lcd_record(x, kFrgb, nullptr, 3, a, 4);
}

void record_region(void *box)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x)
        return;
    // Test and switch share one critical region, so two threads cannot both start a recording.
    // From here until close_region() new elements go to the recording list, and lcd_draw() leaves
    // the display list waiting.
    critical_enter(0);
    bool already = x->recording != 0;
    if (!already) {
        x->recording = 2;
        x->target_first = &x->rfirst;
        x->target_last = &x->rlast;
    }
    critical_exit(0);
    if (already)
        object_error((object *)box, "lcd: already recording");
}

// Regions are not built: ending the recording drops what it collected, so
// the display list draws again and the collected messages do not pile up.
void close_region(void *box, symbol *, long, atom *)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x)
        return;
    object_post((object *)box, "lsd_closergn: not supported yet");
    critical_enter(0);
    // The collected chain is detached inside the region and freed after it. The targets go back to
    // the display list whether or not a recording was under way.
    lcd_elem *dropped = x->rfirst;
    x->rfirst = x->rlast = nullptr;
    x->recording = 0;
    x->target_first = &x->first;
    x->target_last = &x->last;
    critical_exit(0);
    lcd_freechain(dropped);
}

// The region list is never filled: there is nothing to remove.
void delete_region(void *, symbol *, long, atom *) {}
void clear_regions(void *) {}

}  // namespace

// The chain must no longer be reachable from the object. Names are symbols and are not freed with
// their elements.
void lcd_freechain(lcd_elem *e)
{
    while (e) {
        lcd_elem *next = e->next;
        sysmem_freeptr(e);
        e = next;
    }
}

void lcd_record(t_rvl_lcd *x, uint16_t code, symbol *sym, long argc, atom *argv, long limit)
{
    long n = argc < limit ? argc : limit;
    if (n < 0)
        n = 0;
    // argv is declared with one value but extends past the struct: four values take the offset of
    // argv plus 8 bytes. There is room for at least one value, and since the memory is not
    // cleared, each field is set below.
    auto *e = (lcd_elem *)sysmem_newptr(
        (long)(offsetof(lcd_elem, argv) + sizeof(int16_t) * (size_t)(n > 0 ? n : 1)));
    if (!e) {
        object_post((object *)x->ob.box, "lcd_error: getbytes returned 0 getting Lelem");
        return;
    }
    e->argc = (int16_t)n;
    e->next = nullptr;
    e->code = code;
    e->sym = sym;
    for (long i = 0; i < n; i++)
        e->argv[i] = to16(argv + i);
    // Appended only when complete, because the replay may take the element, and free it, as soon
    // as it is in the list.
    append(x, e);
}

void lcd_addmessages(kivclass *c)
{
    // The same loop fills s_recorded and registers the names, which keeps the two in step. A new
    // message of this kind needs a line in kRecorded, a code, and that code's entry in the
    // replay's table of minimums.
    for (size_t i = 0; i < kRecordedCount; i++) {
        s_recorded[i] = gensym(kRecorded[i].name);
        class_addmethod(c, as_method(record_message), kRecorded[i].name, ATOM_GIMME, 0);
    }
    class_addmethod(c, as_method(record_font), "font", ATOM_GIMME, 0);
    class_addmethod(c, as_method(record_textface), "textface", ATOM_GIMME, 0);
    class_addmethod(c, as_method(record_write), "write", ATOM_GIMME, 0);
    class_addmethod(c, as_method(record_color), "color", ATOM_LONG, 0);
    class_addmethod(c, as_method(record_region), "recordregion", 0);
    class_addmethod(c, as_method(close_region), "closeregion", ATOM_GIMME, 0);
    class_addmethod(c, as_method(delete_region), "deleteregion", ATOM_GIMME, 0);
    class_addmethod(c, as_method(clear_regions), "clearregions", 0);
}
