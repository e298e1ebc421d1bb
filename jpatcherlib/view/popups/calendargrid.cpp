// The "calendargrid" box (see kiv/calendargrid.h). The box is seven columns
// by seven rows: the header, then 42 day cells whose days come from the
// calendar's month arithmetic. Day states are never stored: the model is
// asked again at every paint and click, and only for days of the month
// shown. The grid does not go back before January 2009 nor past today's
// month. Main thread.

#include "kiv/calendargrid.h"

#include "jpatcherlib/styles/paletteboxes.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/calendar.h"
#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "kiv/method.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/sysdate.h"
#include "kiv/translation.h"

#include <cstddef>
#include <cstdio>

namespace {

// Draws one month as a grid of days and turns clicks into a change of month or a day's menu.
// Painting also works out the two arrows' rectangles and whether they are enabled, and stores them
// here; the mouse-up handler tests against these, so the arrows answer only after a paint. A
// mouse-down maps the point to a cell, asks the model for that day's menu and sends back the
// choice. It marks the cell while the menu is open and leaves a flag that makes the next mouse-up
// outside the arrows redraw the box.
struct t_calendargrid {
    // Must stay the first member: the struct's own pointer is also handed to the object system as
    // the object.
    t_jbox box;
    t_jrgba bgcolor, color, elementcolor;
    long year, month;            // shown, month 1 to 12
    long todayyear, todaymonth;  // when the box was made
    // Runs from 0 to 41 while a menu is open; 0 is a real cell, so the idle value has to be -1.
    long menucell;               // the cell whose menu is open, -1 for none
    // Each is x, y, width, height in the box's own coordinates.
    double leftarrow[4], rightarrow[4];
    object *model;
    long weekstart;  // 1 Sunday, 2 Monday
    char redrawaftermenu, leftenabled, rightenabled;
};

kivclass *g_class = nullptr;
const char *const kMonths[12] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};

// Returns 0 for a day outside the month shown or when there is no model. Otherwise the model
// writes its answer through the last argument, which must point to a long.
long daystate(t_calendargrid *x, const t_calendar_day &d)
{
    long state = 0;
    if (d.inmonth && x->model)
        object_method(x->model, gensym("getdaystate"), (void *)d.year, (void *)d.month,
                      (void *)d.day, &state);
    return state;
}

// Reads the clock at each call, so the ring moves on at the first paint after midnight. Year and
// month are compared too, or the same day number in other months would match.
bool is_today(const t_calendar_day &d)
{
    t_datetime now = {};
    systime_datetime(&now);
    return d.year == (long)now.year && d.month == (long)now.month && d.day == (long)now.day;
}

void text_centred(t_jgraphics *g, const char *text, double x, double y, double w, double h)
{
    double tw = 0, th = 0;
    jgraphics_text_measure(g, text, &tw, &th);
    // The text is placed by its baseline, 3 pixels above the bottom of the centred text: with y 0,
    // h 28 and th 14 that is 21 - 3 = 18.
    jgraphics_move_to(g, x + (w - tw) / 2, y + (h + th) / 2 - 3);
    jgraphics_show_text(g, text);
}

// r holds x, y, width, height. The tip lies halfway down the side the arrow points to; a disabled
// arrow is still drawn, but grey.
void triangle(t_jgraphics *g, const double r[4], bool left, bool enabled)
{
    const t_jrgba white = {1, 1, 1, 1}, grey = {0.5, 0.5, 0.5, 1};
    if (left) {
        jgraphics_move_to(g, r[0], r[1] + r[3] / 2);
        jgraphics_line_to(g, r[0] + r[2], r[1]);
        jgraphics_line_to(g, r[0] + r[2], r[1] + r[3]);
    } else {
        jgraphics_move_to(g, r[0] + r[2], r[1] + r[3] / 2);
        jgraphics_line_to(g, r[0], r[1]);
        jgraphics_line_to(g, r[0], r[1] + r[3]);
    }
    jgraphics_close_path(g);
    jgraphics_set_source_jrgba(g, enabled ? &white : &grey);
    jgraphics_fill(g);
}

void calendargrid_paint(t_calendargrid *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r;
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    // Seven rows share the height, header included: a box of 200 by 200 has cells of about 28.6 by
    // 28.6.
    const double w = r.width, h = r.height, cw = w / 7, ch = h / 7;
    const t_jrgba white = {1, 1, 1, 1}, grey = {0.5, 0.5, 0.5, 1};
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_fill(g);
    jgraphics_set_source_jrgba(g, &white);
    jgraphics_set_line_width(g, 1);
    // The upright lines start at ch, below the header. The lines at k = 0 are the left and top
    // edges; the header's fill comes later and covers the top one.
    for (int k = 0; k < 7; k++) {
        jgraphics_move_to(g, k * cw, ch);
        jgraphics_line_to(g, k * cw, h);
        jgraphics_move_to(g, 0, k * ch);
        jgraphics_line_to(g, w, k * ch);
    }
    jgraphics_stroke(g);
    const t_jrgba top = jgraphics_jrgba_brighter(&x->bgcolor, 0.1);
    const t_jrgba bottom = jgraphics_jrgba_darker(&x->color, 0.1);
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, ch);
    jgraphics_pattern_add_color_stop_rgba(p, 0, top.red, top.green, top.blue, top.alpha);
    jgraphics_pattern_add_color_stop_rgba(p, 1, bottom.red, bottom.green, bottom.blue,
                                          bottom.alpha);
    jgraphics_rectangle(g, 0, 0, w, ch);
    jgraphics_set_source(g, p);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);

    const char *font = jbox_get_fontname(&x->box.b_ob)->name;
    char title[64];
    snprintf(title, sizeof title, "%s %ld", str_tr(kMonths[(x->month - 1) % 12]), x->year);
    jgraphics_select_font_face(g, font, 0, 0);
    jgraphics_set_font_size(g, 14);
    double tw = 0, t = 0;
    // Only the height t is used below. The font must be chosen before this, as the measure depends
    // on it.
    jgraphics_text_measure(g, title, &tw, &t);
    jgraphics_set_source_jrgba(g, &white);
    text_centred(g, title, 0, 0, w, ch);
    // The arrow is t - 6 high, so this top centres it on the header's middle, h / 14. With h 200
    // and t 16 it runs from about 9.3 to 19.3, around 14.3.
    const double arrowtop = h / 14 - t / 2 + 3;
    // Both arrows are placed from the box's centre and not from the title's width, so they stay
    // put from month to month. With w 200 they start at x 25.5 and 166.5.
    const double left[4] = {w / 2 - 52.5 - 22, arrowtop, 6, t - 6};
    const double right[4] = {w / 2 + 52.5 + 14, arrowtop, 6, t - 6};
    for (int i = 0; i < 4; i++) {
        x->leftarrow[i] = left[i];
        x->rightarrow[i] = right[i];
    }
    // Year and month become one running number, so December 2023 (24288) and January 2024 (24289)
    // are neighbours. Both tests are strict: the arrow is off once the limit month itself is
    // shown.
    x->leftenabled = x->year * 12 + x->month > 2009 * 12 + 1;
    x->rightenabled = x->year * 12 + x->month < x->todayyear * 12 + x->todaymonth;
    triangle(g, x->leftarrow, true, x->leftenabled);
    triangle(g, x->rightarrow, false, x->rightenabled);

    jgraphics_set_font_size(g, 12);
    for (long i = 0; i < 42; i++) {
        t_calendar_day d;
        calendar_cellday(x->year, x->month, i, x->weekstart, &d);
        const long state = daystate(x, d);
        // The added ch skips the header: cell 16 is in column 2 and day row 2, so its top is at 3
        // * ch.
        const double cx = (i % 7) * cw, cy = (i / 7) * ch + ch;
        // State 1 takes the first event colour and any other nonzero state the second; zero leaves
        // the cell without fill or mark.
        if (state) {
            // While its menu is open the day stands out from its kind's colour.
            const t_jrgba &kind = state == 1 ? x->color : x->elementcolor;
            const t_jrgba fill = i == x->menucell ? jgraphics_jrgba_brighter(&kind, 0.2) : kind;
            // Inset by half a pixel on each side, so the fill does not cover the grid lines.
            jgraphics_rectangle(g, cx + 0.5, cy + 0.5, cw - 1, cw - 1);
            jgraphics_set_source_jrgba(g, &fill);
            jgraphics_fill(g);
            jgraphics_move_to(g, cx + 0.4 * cw, cy + 0.75 * cw);
            jgraphics_line_to(g, cx + 0.6 * cw, cy + 0.75 * cw);
            jgraphics_line_to(g, cx + 0.5 * cw, cy + 0.85 * cw);
            jgraphics_close_path(g);
            jgraphics_set_source_jrgba(g, &white);
            jgraphics_fill(g);
        }
        char number[8];
        snprintf(number, sizeof number, "%ld", d.day);
        // Chosen again for each cell, because the last argument follows the day's state.
        jgraphics_select_font_face(g, font, 0, state ? 1 : 0);
        jgraphics_set_source_jrgba(g, d.inmonth ? &white : &grey);
        text_centred(g, number, cx, cy, cw, ch);
        if (is_today(d)) {
            jgraphics_set_line_width(g, 2);
            // The line is 2 wide and its path lies 1 inside, so the ring's outer edge meets the
            // cell's edge.
            jgraphics_rectangle(g, cx + 1, cy + 1, cw - 2, cw - 2);
            jgraphics_set_source_jrgba(g, &white);
            jgraphics_stroke(g);
        }
    }
}

// The point is relative to the box's corner, while the rectangle's x and y are needed only to
// place the menu. A box without a model ignores the press, and the size check keeps the divisions
// below from dividing by zero.
void calendargrid_mousedown(t_calendargrid *x, object *view, t_pt pt, long)
{
    t_rect r;
    if (!x->model || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0 || r.width <= 0 ||
        r.height <= 0)
        return;
    const long row = (long)(pt.y / (r.height / 7)), column = (long)(pt.x / (r.width / 7));
    if (row < 1 || row > 6 || column < 0 || column > 6)
        return;
    // Taking 7 off drops the header row: in a box of 200 by 200 the point (100, 100) is row 3,
    // column 3, so cell 17.
    const long cell = row * 7 + column - 7;
    t_calendar_day d;
    calendar_cellday(x->year, x->month, cell, x->weekstart, &d);
    if (!d.inmonth || !daystate(x, d))
        return;
    t_calendar_date date = {(int32_t)d.year, (int32_t)d.month, (int32_t)d.day};
    t_jpopupmenu *menu = nullptr;
    object_method(x->model, gensym("calendarmenu"), &date, &menu);
    if (!menu)
        return;
    // Set before the redraw, so the cell is painted brighter while the menu is open.
    x->menucell = cell;
    jbox_redraw(&x->box);
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, r.x + column * r.width / 7, r.y + row * r.height / 7, &sx,
                                 &sy);
    t_rect below = {(double)sx, (double)sy, r.width / 7, r.height / 7};
    const int chosen = jpopupmenu_popup_belowrect(menu, below, 0);
    // The choice is sent while the menu still exists; the menu is destroyed here in either case,
    // chosen or not.
    if (chosen > 0)
        object_method(x->model, gensym("menuresult"), (void *)(intptr_t)chosen);
    jpopupmenu_destroy(menu);
    x->menucell = -1;
    // The cell still looks marked at this point. The redraw that clears it is left to the mouse-up
    // handler.
    x->redrawaftermenu = 1;
}

// Grows the rectangle by 4 on each side, so an arrow 6 wide can be hit over 14 pixels.
bool inside_grown(const double r[4], t_pt pt)
{
    return pt.x >= r[0] - 4 && pt.x <= r[0] + r[2] + 4 && pt.y >= r[1] - 4 &&
           pt.y <= r[1] + r[3] + 4;
}

void calendargrid_mouseup(t_calendargrid *x, object *, t_pt pt, long)
{
    if (x->leftenabled && inside_grown(x->leftarrow, pt)) {
        // The year goes first, because it tests the old month: January 2024 becomes 2023 and then
        // month 12. In the other order the year would never drop.
        x->year -= x->month == 1;
        x->month = x->month == 1 ? 12 : x->month - 1;
        jbox_redraw(&x->box);
    } else if (x->rightenabled && inside_grown(x->rightarrow, pt)) {
        // Year before month here too: December 2023 becomes 2024 and then month 1.
        x->year += x->month == 12;
        x->month = x->month == 12 ? 1 : x->month + 1;
        jbox_redraw(&x->box);
    } else if (x->redrawaftermenu) {
        x->redrawaftermenu = 0;
        jbox_redraw(&x->box);
    }
}

void *calendargrid_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_calendargrid *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    t_datetime now = {};
    systime_datetime(&now);
    x->year = x->todayyear = now.year;
    x->month = x->todaymonth = now.month;
    x->menucell = -1;
    x->weekstart = sysdateformat_firstweekday();
    // The default size and the start values come before the dictionary's attributes, so they
    // cannot overwrite what the dictionary sets.
    paletteboxes::default_size(&x->box, d, 200, 200);
    attr_dictionary_process(x, d);
    object_attach_byptr_register(x, x, _sym_nobox);
    jbox_ready(&x->box);
    return x;
}

// Frees the box part alone; the model is not released here.
void calendargrid_free(t_calendargrid *x) { jbox_free(&x->box); }

// Changes reported here are ignored, so a change in the model shows only at the next paint.
long calendargrid_notify(t_calendargrid *, symbol *, symbol *, void *, void *) { return 0; }

}  // namespace

KIV_EXPORT void calendargrid_initclass(void)
{
    if (g_class)
        return;
    kivclass *c =
        class_new("calendargrid", as_method(calendargrid_new), as_method(calendargrid_free),
                  sizeof(t_calendargrid), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // The constructor takes its arguments as a dictionary and gives up without one, so the class
    // has to carry this flag.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"paint", as_method(calendargrid_paint), ATOM_CANT},
        {"mousedown", as_method(calendargrid_mousedown), ATOM_CANT},
        {"mouseup", as_method(calendargrid_mouseup), ATOM_CANT},
        {"notify", as_method(calendargrid_notify), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // The same 200 by 200 as the default size in calendargrid_new(); change both together.
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    // The inner quotes keep a label with spaces together as one symbol when the text is parsed.
    const struct {
        const char *name, *label;
        size_t offset;
    } colours[] = {{"bgcolor", "\"Background Color\"", offsetof(t_calendargrid, bgcolor)},
                   {"color", "\"Event 1 Color\"", offsetof(t_calendargrid, color)},
                   {"elementcolor", "\"Event 2 Color\"", offsetof(t_calendargrid, elementcolor)}};
    for (const auto &col : colours) {
        paletteboxes::add_colour(c, col.name, (long)col.offset);
        class_attr_addattr_parse(c, gensym(col.name), "label", _sym_symbol, 0, col.label);
    }
    paletteboxes::add_attr(c, attr_offset_new("model", _sym_object, 0, nullptr, nullptr,
                                              (long)offsetof(t_calendargrid, model)));
    class_register(_sym_box, c);
    // Set last, once the class is registered, so a failed class_new() leaves it null and a later
    // call tries again.
    g_class = c;
}
