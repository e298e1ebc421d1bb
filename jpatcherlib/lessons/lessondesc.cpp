// The lesson step popup ("lessondesc") and its title bar ("lessondescui"):
// one small floating panel beside an open lesson's patcher with the
// introduction to lessons, the text of the current step or, at the end of
// the movie, the completion panel with Save, Close and Replay. A locked
// patcher in a popup holder that follows the owner view; dragging the title
// bar moves it, and every later popup of the run goes where the user left
// the last one. The lesson window makes one per step it shows and hears its
// "free". Main thread.

#include "jpatcherlib/lessons/lessonwindow.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "jpatcherlib/lessons/lesson_record.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Owns patcher and popup, which lessondesc_free releases. The owner view, the lesson window and
// the box pointers are borrowed. When patcher, popup or ownerview is freed first,
// lessondesc_notify clears its pointer, so code that runs later has to test these for null.
struct t_lessondesc {
    object ob;
    object *patcher;
    object *popup;
    object *ownerview;
    long areawidth;
    object *markup;
    object *titlebar;
    // 1000 is the completion panel, -1 the introduction, and other values show x->text under the
    // title "Step n".
    long step;
    symbol *text;
    object *save, *close, *replay;  // click screens of the completion panel
    object *closebutton;
    object *window;
    // Set once a deferred free is queued and never cleared, so one popup queues at most one.
    char freeing;
};

// The box comes first, so a pointer to this struct also serves as a pointer to its box.
struct t_lessondescui {
    t_jbox box;
    long stepnumber;
    // The lessondesc, set by make_contents once the box exists; popup_of checks its class before
    // use.
    object *parent;
    double downx, downy;  // the mouse on the screen at the last press
    t_rect downrect;      // the popup view's rectangle then
};

// Also the "already registered" mark of lessondesc_initclass and the class popup_of compares
// against.
kivclass *g_desc = nullptr;
kivclass *g_ui = nullptr;

// Where popups go, for the rest of the run: set by dragging one.
double g_across = 20, g_down = 10;
// Size of the introduction picture, shared by all popups; 0 until it has been read.
double g_introwidth = 0, g_introheight = 0;

const char *system_font() { return lesson_systemfont(); }

// The alpha of the looked-up colour is replaced by 1, so every part of the panel is painted
// opaque.
t_jrgba named_colour(const char *name)
{
    t_jrgba c = lesson_colour(name);
    c.alpha = 1;
    return c;
}

object *box_object(object *box) { return box ? jbox_get_object(box) : nullptr; }

// Has to run before make_contents, which sizes the introduction from these numbers. If the picture
// isn't found the width stays 0 and the next popup looks again.
void read_intro_size()
{
    if (g_introwidth > 0)
        return;
    char name[KIV_PATH_MAX] = "lessonintro.svg";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    if (t_jsvg *svg = jsvg_create_from_file(name, path)) {
        jsvg_get_size(svg, &g_introwidth, &g_introheight);
        jsvg_destroy(svg);
    }
}

// The popup's size for a step text: 220 wide, its lines of 12-point text
// 204 wide with one line more and room for the title bar.
void lessondesc_stepsize(const char *text, double *width, double *height)
{
    t_jfont *font = jfont_create(system_font(), 0, 0, 12);
    double w = 0, h = 0, mw = 0, mh = 0;
    long lines = 0;
    // 204 is the panel's 220 less the markup box's border of 8 on each side. With 3 wrapped lines
    // and an "M" 14.4 high, the height becomes (3 + 1) * 14 + 32 = 88.
    jfont_text_measuretext_wrapped(font, text ? text : "", 204, 0, &w, &h, &lines);
    jfont_text_measure(font, "M", &mw, &mh);
    jfont_destroy(font);
    *width = 220;
    *height = (double)(lines + 1) * std::round(mh) + 32;
}

// ---- the popup ----

void free_deferred(t_lessondesc *x, symbol *, long, atom *) { object_free(x); }

// Frees x from the queue rather than at once, because the callers run inside a notification from
// an object that the free would take down. One closing can be reported more than once, for
// instance by the view being hidden and then freed; only the first report queues anything.
void free_later(t_lessondesc *x)
{
    if (x->freeing)
        return;
    x->freeing = 1;
    defer_low(x, as_method(free_deferred), nullptr, 0, nullptr);
}

// Null once the owner view has gone, which can happen between a click and its deferred task.
object *lesson_patcher(t_lessondesc *x)
{
    return x->ownerview ? patcherview_get_patcher(x->ownerview) : nullptr;
}

void save_deferred(t_lessondesc *x, symbol *, long, atom *)
{
    if (x->ownerview)
        object_method(x->ownerview, S("windsaveas"));
}

void close_deferred(t_lessondesc *x, symbol *, long, atom *)
{
    if (object *p = lesson_patcher(x)) {
        // The button promises to close without saving, so the dirty flag is cleared before the
        // close is sent; in the other order the patcher would still count as changed.
        object_attr_setlong(p, _sym_dirty, 0);
        object_method(p, _sym_wclose);
    }
}

void replay_deferred(t_lessondesc *x, symbol *, long, atom *)
{
    if (x->window)
        object_method(x->window, S("replay"));
}

// Finds the button by comparing the sender with the three stored screens; an unknown sender does
// nothing. The task is deferred because Close can take down this popup, and with it the screen
// that is still handling the mouse.
void lessondesc_clickscreen_mouseup(t_lessondesc *x, object *screen, object *, long, double, double)
{
    method task = screen == x->save     ? as_method(save_deferred)
                  : screen == x->close  ? as_method(close_deferred)
                  : screen == x->replay ? as_method(replay_deferred)
                                        : nullptr;
    if (task)
        defer_low(x, task, nullptr, 0, nullptr);
}

// A press does nothing by itself: the buttons act on release.
void lessondesc_clickscreen_mousedown(t_lessondesc *, object *, object *, long, double, double) {}

// Every way the popup can end arrives here and leads to free_later: its patcher, view or owner
// view is freed, the close button is pressed, or the view is hidden.
void *lessondesc_notify(t_lessondesc *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free && sender == x->patcher) {
        object_detach_byptr(x, x->patcher);
        // The view shows this patcher, so both pointers are dropped together and lessondesc_free
        // releases neither.
        x->patcher = x->popup = nullptr;
        free_later(x);
    } else if (msg == _sym_free && sender == x->popup) {
        x->popup = nullptr;
        free_later(x);
    } else if (msg == _sym_free && sender == x->ownerview) {
        x->ownerview = nullptr;
        free_later(x);
    } else if (msg == _sym_mousedown && sender == x->closebutton) {
        // This arrives because make_contents attached x to the close button.
        free_later(x);
    } else if (msg == _sym_attr_modified && sender == x->popup && data &&
               (symbol *)object_method(data, _sym_getname) == _sym_visible &&
               !object_attr_getlong(x->popup, _sym_visible)) {
        free_later(x);
    }
    return nullptr;
}

long lessondesc_isvisible(t_lessondesc *x)
{
    return x->popup && object_attr_getlong(x->popup, _sym_visible) ? 1 : 0;
}

// The popup view goes first: its holder paints from the patcher.
void lessondesc_free(t_lessondesc *x)
{
    // The close button is a box inside the patcher, so x must detach from it while the patcher
    // still exists.
    for (object *o : {x->ownerview, x->closebutton})
        if (o)
            object_detach_byptr(x, o);
    lesson_release(&x->ob, &x->popup);
    lesson_release(&x->ob, &x->patcher);
}

// Passes the four numbers, then the text, then the font name, so fmt must take them in that order.
object *make(t_lessondesc *x, const char *fmt, double a, double b, double c, double d,
             const char *text = "")
{
    return box_object(newobject_sprintf(x->patcher, fmt, a, b, c, d, text, system_font()));
}

// Fills the patcher for the kind of step and hands back the panel's size, which place needs.
// "front" is the box to raise over the title bar, whose rectangle covers the whole panel.
void make_contents(t_lessondesc *x, double *W, double *H)
{
    const char *font = system_font();
    object *front = nullptr;
    if (x->step == 1000) {
        *W = 385, *H = 142;
        const char *button = "@kivclass comment @patching_rect %.1f %.1f %.1f %.1f "
                             "@text \"%s\" @fontname \"%s\" @fontsize 13 @textcolor 1 1 1 1 "
                             "@textjustification 1";
        const char *screen = "@kivclass clickscreen @patching_rect %.1f %.1f %.1f %.1f";
        const struct {
            const char *label, *note;
            double x, w, nx, nw;
            object **screen;
        } parts[] = {{"Save", "your work in a new file", 26, 99, 27, 97, &x->save},
                     {"Close", "without saving your patcher", 146, 99, 146, 99, &x->close},
                     {"Replay", "the lesson video", 266, 99, 281, 90, &x->replay}};
        // Each button is a label at 42 down, a note at 75 and a click screen with the label's
        // exact rectangle, so a click on the note does nothing. The literals in the screen's call
        // are written 42.0 and 26.0 because %.1f needs doubles.
        for (const auto &p : parts) {
            make(x, button, p.x, 42, p.w, 26, str_tr(p.label));
            make(x, button, p.nx, 75, p.nw, 38, str_tr(p.note));
            *p.screen = box_object(newobject_sprintf(x->patcher, screen, p.x, 42.0, p.w, 26.0));
            // Makes x the receiver of the screen's clickscreen_mousedown and clickscreen_mouseup.
            if (*p.screen)
                object_attr_setobj(*p.screen, S("listener"), &x->ob);
        }
    } else if (x->step == -1) {
        *W = g_introwidth + 20, *H = g_introheight + 46;
        // The size leaves a margin of 10 at the sides and below, and 36 above for the title: a 300
        // by 200 picture gives a 320 by 246 panel.
        front = box_object(newobject_sprintf(x->patcher,
                                             "@kivclass svgcolor @patching_rect 10 36 %.1f %.1f "
                                             "@draggable 0 @filename lessonintro.svg",
                                             g_introwidth, g_introheight));
    } else {
        lessondesc_stepsize(x->text->name, W, H);
    }
    // 13 wide and starting 19 from the right edge, the button keeps a gap of 6.
    x->closebutton = box_object(newobject_sprintf(
        x->patcher, "@kivclass closebutton @patching_rect %.1f 5 13 13", *W - 19));
    if (x->closebutton)
        object_attach_byptr_register(x, x->closebutton, _sym_box);
    x->titlebar = box_object(newobject_sprintf(
        x->patcher, "@kivclass lessondescui @patching_rect 0 0 %.1f %.1f @stepnumber %ld", *W, *H,
        x->step));
    if (x->titlebar)
        object_attr_setobj(x->titlebar, _sym_parent, &x->ob);
    // For a step 88 high this box is 72 high; less the border of 8 above and below, 56 remains,
    // the four 14-high lines counted by lessondesc_stepsize. Change the border, the 24 or the 16
    // only together with the 32 there.
    x->markup = box_object(newobject_sprintf(
        x->patcher,
        "@kivclass markup @patching_rect 0 24 %.1f %.1f @border 8 @fontname \"%s\" "
        "@fontsize 12 @textcolor 1 1 1 1",
        *W, *H - 16, font));
    if (x->step != -1 && x->step != 1000 && x->markup) {
        front = x->markup;
        object_method(x->markup, S("prepend2"), x->text->name);
    }
    // "bringtofront" takes its boxes as atoms.
    if (front) {
        atom a;
        atom_setobj(&a, front);
        object_method_typed(x->patcher, _sym_bringtofront, 1, &a, nullptr);
    }
}

// Sets the patcher's rectangle, so it has to run before popup_view opens a view on it.
void place(t_lessondesc *x, double W, double H)
{
    t_rect owner{};
    patcherview_get_rect(x->ownerview, &owner);
    const double edge = owner.x + (double)x->areawidth;
    // g_across measures from the lesson area's right edge to the popup's right edge. With the
    // owner at 100, an area 800 wide and W 220, the edge is 900 and the popup spans 700 to 920.
    double r[4] = {edge + g_across - W, owner.y + g_down, W, H};
    // The introduction ignores the remembered place: it is centred on the edge, 30 down.
    if (x->step == -1)
        r[0] = edge - W / 2, r[1] = owner.y + 30;
    object_attr_setdouble_array(x->patcher, _sym_defrect, 4, r);
}

// A view of the patcher in a popup holder that follows the owner view, made
// by the holder's name: the holder lives in a layer above the lessons.
object *popup_view(object *patcher, t_dictionary *attrs, object *ownerview, object *owner)
{
    // Flag 1: the dictionary only lends the owner view.
    dictionary_appendobject_flags(attrs, S("ownerview"), ownerview, 1);
    atom a[3];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, S("jpopupholder"));
    atom_setobj(a + 2, (object *)attrs);
    auto *view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 3, a);
    // The dictionary is used up here even when no view was made, so the caller must not touch it
    // again.
    object_free(attrs);
    if (!view)
        return nullptr;
    // x attaches to the view only after this function returns, so it doesn't hear these two
    // changes.
    object_attr_setobj(view, _sym_owner, owner);
    object_attr_setlong(view, _sym_visible, 1);
    return view;
}

// ---- the title bar ----

const char *title_of(long number, char *buf, size_t size)
{
    // The result points into buf only for numbered steps, so the caller must keep buf alive while
    // it uses the title.
    if (number == 1000)
        return str_tr("Lesson Completed");
    if (number == -1)
        return str_tr("How to Use Lessons");
    snprintf(buf, size, "%s %ld", str_tr("Step"), number);
    return buf;
}

void lessondescui_paint(t_lessondescui *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    char buf[64];
    const char *title = title_of(x->stepnumber, buf, sizeof buf);
    t_jfont *font = jfont_create(system_font(), 0, 1, 12);
    double tw = 0, th = 0;
    jfont_text_measure(font, title, &tw, &th);
    const double w = r.width, h = r.height;
    const t_jrgba bar = named_colour("lesson_step_titlebar"),
                  top = named_colour("lesson_step_topgradient"),
                  bottom = named_colour("lesson_step_bottomgradient");
    // The title strip's share of the height: text 14 high in a box 88 high gives 22 / 88 = 0.25.
    // The cap keeps the stop within the gradient when the box is lower than the strip.
    const double split = h > 0 ? std::min(1.0, (th + 8) / h) : 0;
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    jgraphics_pattern_add_color_stop_rgba(p, 0, bar.red, bar.green, bar.blue, 1);
    jgraphics_pattern_add_color_stop_rgba(p, split, bar.red, bar.green, bar.blue, 1);
    // A second stop at the same offset makes a hard edge between the strip and the gradient below
    // it.
    jgraphics_pattern_add_color_stop_rgba(p, split, top.red, top.green, top.blue, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, bottom.red, bottom.green, bottom.blue, 1);
    jgraphics_rectangle_rounded(g, 0, 0, w, h, 20, 20);
    jgraphics_set_source(g, p);
    // Keeps the path, so the border stroke below follows the same outline.
    jgraphics_fill_preserve(g);
    jgraphics_pattern_destroy(p);
    const t_jrgba border = named_colour("lesson_step_border");
    jgraphics_set_source_jrgba(g, &border);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    const t_jrgba circle = named_colour("lesson_step_circle");
    // The badge is 16 wider than the title, which is drawn 8 in, leaving 8 on either side.
    jgraphics_rectangle_rounded(g, 0, 0, tw + 16, th + 8, 20, 20);
    jgraphics_set_source_jrgba(g, &circle);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_select_jfont(g, font);
    jgraphics_move_to(g, 8, th + 2);
    jgraphics_show_text(g, title);
    jfont_destroy(font);
}

// Null when the parent is unset or of another class, or when its view has gone.
object *popup_of(t_lessondescui *x)
{
    auto *d = x->parent && g_desc && object_class(x->parent) == g_desc ? (t_lessondesc *)x->parent
                                                                       : nullptr;
    return d ? d->popup : nullptr;
}

void lessondescui_mousedown(t_lessondescui *x, object *view, t_pt pt, long)
{
    long sx = 0, sy = 0;
    // Screen positions are used because the canvas itself moves with the popup during a drag.
    patcherview_canvas_to_screen(view, pt.x, pt.y, &sx, &sy);
    x->downx = (double)sx, x->downy = (double)sy;
    if (object *popup = popup_of(x))
        patcherview_get_rect(popup, &x->downrect);
}

// Works from the rectangle and mouse at the press, not from the previous event, so errors don't
// add up. A press at (500, 300) now at (530, 290) moves a popup from (700, 110) to (730, 100). It
// also serves as "mouseup".
void lessondescui_mousedrag(t_lessondescui *x, object *view, t_pt pt, long)
{
    object *popup = popup_of(x);
    // The class is known to be right once popup is non-null, and that is tested before d is used.
    auto *d = (t_lessondesc *)x->parent;
    if (!popup || !d || !d->ownerview)
        return;
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, pt.x, pt.y, &sx, &sy);
    t_rect r = x->downrect;
    r.x += (double)sx - x->downx;
    r.y += (double)sy - x->downy;
    patcherview_set_rect(popup, &r);
    t_rect owner{};
    patcherview_get_rect(d->ownerview, &owner);
    // Remembered relative to the owner view, so the next popup keeps its place even if the window
    // has moved. A right edge at 950 with the owner's at 900 stores 50.
    g_across = (r.x + r.width) - (owner.x + owner.width);
    g_down = r.y - owner.y;
}

void *lessondescui_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_lessondescui *)object_alloc(g_ui);
    if (!x)
        return nullptr;
    // Drawn first in and last in, no frame, growing both ways, and the
    // mouse's drag is given as positions.
    jbox_new(&x->box, 558, argc, argv);
    // Makes the box its own object, which is what jbox_get_object is asked for in box_object.
    x->box.b_object = &x->box.b_ob;
    // Reads attributes such as stepnumber after the box is set up and before it is declared ready.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void lessondescui_free(t_lessondescui *x) { jbox_free(&x->box); }

}  // namespace

// Null without an owner view, or when the object or its patcher can't be made. If only the view
// fails, the object is still returned and "isvisible" answers 0.
object *lessondesc_new(object *ownerview, object *window, long number, const char *text,
                       long areawidth)
{
    lessondesc_initclass();
    if (!ownerview)
        return nullptr;
    read_intro_size();
    auto *x = (t_lessondesc *)object_alloc(g_desc);
    if (!x)
        return nullptr;
    x->ownerview = ownerview;
    x->window = window;
    x->step = number;
    x->text = gensym(text ? text : "");
    x->areawidth = areawidth;
    // The 1000 by 1000 rectangle is provisional, as place sets the real one. The background is
    // transparent so that only the title bar's rounded panel shows.
    t_dictionary *d =
        dictionary_sprintf("@defrect 0 0 1000 1000 @bgcolor 1. 1. 1. 0. "
                           "@presentation 0 @boxfadetime 0 @noedit 1 @toolbarid \"\"");
    x->patcher = jpatcher_new_toolwindow(d, (object *)x);
    if (!x->patcher) {
        object_free(x);
        return nullptr;
    }
    // Lets lessondesc_notify hear the owner view being freed.
    object_attach_byptr_register(x, ownerview, _sym_nobox);
    double W = 220, H = 100;
    // The order matters: the contents decide the size, the size decides the place, and the view is
    // opened last.
    make_contents(x, &W, &H);
    place(x, W, H);
    // The popup takes no keys: the keyboard stays with the patcher the
    // lesson is about, where the steps ask the user to type.
    t_dictionary *attrs = dictionary_sprintf("@autodismiss 0 @followownerview 1 "
                                             "@borderthickness 0. @bordercornersize 2. "
                                             "@candragbackground 1 @ignorekeypresses 1");
    x->popup = attrs ? popup_view(x->patcher, attrs, ownerview, &x->ob) : nullptr;
    if (x->popup)
        object_attach_byptr_register(x, x->popup, _sym_nobox);
    return &x->ob;
}

// Called by each lessondesc_new; after the first time it returns at once.
void lessondesc_initclass()
{
    if (g_desc)
        return;
    kivclass *c = class_new("lessondesc", nullptr, as_method(lessondesc_free), sizeof(t_lessondesc),
                            nullptr, 0);
    class_addmethod(c, as_method(lessondesc_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessondesc_isvisible), "isvisible", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessondesc_clickscreen_mouseup), "clickscreen_mouseup", ATOM_CANT,
                    0);
    class_addmethod(c, as_method(lessondesc_clickscreen_mousedown), "clickscreen_mousedown",
                    ATOM_CANT, 0);
    class_addattr(c, (object *)attr_offset_new("step", _sym_long, 0, nullptr, nullptr,
                                               (long)offsetof(t_lessondesc, step)));
    // The popup object isn't a box, while its title bar is registered among the boxes so that the
    // patcher can create it by name.
    class_register(_sym_nobox, c);
    g_desc = c;

    kivclass *u =
        class_new("lessondescui", as_method(lessondescui_new), as_method(lessondescui_free),
                  sizeof(t_lessondescui), nullptr, ATOM_GIMME, 0);
    // The constructor takes its arguments as a dictionary, which lessondescui_new insists on.
    u->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(u, 0);
    // Release runs the drag code once more, so the final mouse position is the one kept.
    const class_methodentry messages[] = {
        {"paint", as_method(lessondescui_paint), ATOM_CANT},
        {"mousedown", as_method(lessondescui_mousedown), ATOM_CANT},
        {"mousedrag", as_method(lessondescui_mousedrag), ATOM_CANT},
        {"mouseup", as_method(lessondescui_mousedrag), ATOM_CANT},
    };
    class_addmethods(u, messages);
    class_addattr(u, (object *)attr_offset_new("stepnumber", _sym_long, 0, nullptr, nullptr,
                                               (long)offsetof(t_lessondescui, stepnumber)));
    class_addattr(u, (object *)attr_offset_new("parent", _sym_object, 0, nullptr, nullptr,
                                               (long)offsetof(t_lessondescui, parent)));
    class_register(_sym_box, u);
    // lessondescui_new allocates from this, so it must be set before the first title bar is made.
    g_ui = u;
}
