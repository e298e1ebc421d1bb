// The "rectbar" box: a thin bar of clickable rectangles, each with an id and
// a state (0 to 7) shown as a colour; the hovered one grows to the box's
// height and may show a play triangle, and a click may flip its state. The
// format palette uses one as its override bar. Its clients hear
// "rectbar_track" and "rectbar_click" (data: the view) and
// "rectbar_modified" (data: the rectangle's id). Main thread.

#include "jpatcherlib/styles/paletteboxes.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/translation.h"

#include <cstddef>

namespace {

// The most rectangles a bar holds; an "addrect" of a new id beyond them is
// dropped.
constexpr long kMaxRects = 49;

// One rectangle of the bar. Its index in the rects array is its identity for hovering and for the
// state supplier, while clients name it by id.
struct t_barrect {
    symbol *id;
    double left, right;  // box coordinates
    char state;
};

// Only the first count entries of rects are valid. They keep the order in which they were added,
// so an index stays good until "clear".
struct t_rectbar {
    t_jbox box;
    t_jrgba colors[8];  // by state: "bgcolor", "color" ... "color6", "playcolor"
    // Non-zero lets the hovered rectangle take the whole box height, in painting and in hit
    // testing alike.
    char expand;
    char toggle;
    char playbutton;
    // Height of the thin bar in box coordinates, measured from the top of the box.
    char normalheight;
    // How much brighter the top edge of the bar is than "bgcolor"; 0 paints it flat.
    double gradient;
    char showcaption;
    // When set, answers "getstate" with the state to paint in place of the stored one. Not owned:
    // rectbar_free leaves it alone.
    object *statesupplier;
    long mouseover;  // -1 for none
    long number;     // "id", handed to the state supplier
    t_barrect rects[kMaxRects];
    long count;
    char mousedown;
    object *caption;  // owned
};

kivclass *g_class = nullptr;

// Filled by rectbar_initclass before the class is registered, so the handlers can use them without
// a check.
symbol *sym_track, *sym_click, *sym_modified, *sym_getstate;

// Compares symbol pointers, not text. The answer is an index into rects, or -1 for an unknown id.
long find(const t_rectbar *x, symbol *id)
{
    for (long i = 0; i < x->count; ++i)
        if (x->rects[i].id == id)
            return i;
    return -1;
}

// Arguments are id, left, right and an optional state. A known id is updated in place and keeps
// its index, so a hover on it survives a change of edges.
void rectbar_addrect(t_rectbar *x, symbol *, long argc, atom *argv)
{
    if (argc < 3 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *id = atom_getsym(argv);
    long i = find(x, id);
    if (i < 0) {
        if (x->count >= kMaxRects)
            return;
        i = x->count++;
        // A new rectangle starts at state 0, which is what it keeps when the message passes -1.
        x->rects[i] = {id, 0, 0, 0};
    }
    x->rects[i].left = atom_getfloat(argv + 1);
    x->rects[i].right = atom_getfloat(argv + 2);
    // -1 updates the edges of a rectangle and keeps what it shows.
    const long state = argc > 3 ? (long)atom_getlong(argv + 3) : 0;
    // Leaving the state out counts as 0. After "addrect a 0 20 3", "addrect a 0 30 -1" widens the
    // rectangle and keeps state 3, while "addrect a 0 30" also sets it back to 0.
    if (state != -1)
        x->rects[i].state = (char)state;
    jbox_redraw(&x->box);
}

// Changes the state of a rectangle that exists; an unknown id is ignored, not added. Clients get
// no "rectbar_modified" from here, only from a click that toggles.
void rectbar_set(t_rectbar *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    const long i = find(x, atom_getsym(argv));
    if (i < 0)
        return;
    x->rects[i].state = (char)atom_getlong(argv + 1);
    jbox_redraw(&x->box);
}

void rectbar_clear(t_rectbar *x)
{
    x->count = 0;
    // The hovered index would otherwise refer to an entry that is no longer valid. Clients are not
    // told of this change.
    x->mouseover = -1;
    jbox_redraw(&x->box);
}

// Gives the stored state, not the supplier's. An unknown id reads as 0, the same as a rectangle in
// state 0.
void rectbar_getvalue(t_rectbar *x, symbol *id, long *state)
{
    if (!state)
        return;
    const long i = find(x, id);
    *state = i < 0 ? 0 : x->rects[i].state;
}

// The first match in order of adding wins where rectangles overlap. Both edges are exclusive, so a
// point exactly on a border shared by two rectangles hits neither.
long hit(const t_rectbar *x, t_pt pt)
{
    for (long i = 0; i < x->count; ++i) {
        const t_barrect &r = x->rects[i];
        if (!(r.left < pt.x && pt.x < r.right))
            continue;
        // Only the thin bar picks a rectangle; once picked it stays hovered
        // over the grown height.
        if (!x->expand || pt.y <= x->normalheight || i == x->mouseover)
            return i;
    }
    return -1;
}

void hide_caption(t_rectbar *x)
{
    if (x->caption)
        object_method(x->caption, _sym_hide);
}

// The caption is placed over the full box height of rectangle i, which must be a valid index.
// Without a caption object, a view or either of the two rectangles, nothing is shown.
void show_caption(t_rectbar *x, object *view, long i)
{
    t_rect in{}, box{};
    if (!x->caption || !view || patcherview_get_rect(view, &in) != 0 ||
        jbox_get_rect_for_view(&x->box.b_ob, view, &box) != 0)
        return;
    const t_barrect &r = x->rects[i];
    // Adds the view's origin, the box's origin and the rectangle's left edge: 100, 20 and 30 give
    // x = 150, and edges 30 and 50 give a width of 20.
    double rect[4] = {in.x + box.x + r.left, in.y + box.y, r.right - r.left, box.height};
    object_method(x->caption, _sym_show, view, rect, gensym_tr("Set to Default Value")->name,
                  nullptr, nullptr, (long)0, (long)1);
}

// True when the hovered rectangle changed.
bool track(t_rectbar *x, symbol *message, object *view, t_pt pt)
{
    const long i = hit(x, pt);
    if (i == x->mouseover)
        return false;
    // Stored before the notification, so a client that reads "mouseover" on hearing it gets the
    // new index.
    x->mouseover = i;
    if (message)
        object_notify(x, message, view);
    jbox_redraw(&x->box);
    // The caption offers a return to the default, so a rectangle in state 0 shows none.
    if (x->showcaption && i >= 0 && x->rects[i].state != 0)
        show_caption(x, view, i);
    else
        hide_caption(x);
    return true;
}

void rectbar_mousemove(t_rectbar *x, object *view, t_pt pt, long) { track(x, sym_track, view, pt); }

void rectbar_mouseleave(t_rectbar *x, object *view, t_pt, long)
{
    if (x->mouseover < 0)
        return;
    x->mouseover = -1;
    object_notify(x, sym_track, view);
    hide_caption(x);
    jbox_redraw(&x->box);
}

void rectbar_mousedown(t_rectbar *x, object *view, t_pt pt, long)
{
    hide_caption(x);
    x->mousedown = 1;
    // track repaints by itself when the hover changes; this covers the press that changes nothing.
    if (!track(x, sym_track, view, pt))
        jbox_redraw(&x->box);
}

void rectbar_mouseup(t_rectbar *x, object *view, t_pt pt, long)
{
    x->mousedown = 0;
    // The place of the release decides which rectangle is clicked, even if the press was on
    // another. The null message moves the hover without a "rectbar_track".
    track(x, nullptr, view, pt);
    const long i = x->mouseover;
    if (i >= 0) {
        // Sent before the flip: a client that asks for the value here still gets the state from
        // before the click.
        object_notify(x, sym_click, view);
        if (x->toggle) {
            // Any non-zero state goes to 0, and 0 goes to 1. A rectangle in state 3 thus becomes 0
            // on the first click and 1, not 3, on the second.
            x->rects[i].state = x->rects[i].state ? 0 : 1;
            object_notify(x, sym_modified, x->rects[i].id);
        }
    }
    jbox_redraw(&x->box);
}

// A state outside the eight colours shows as state 0.
long state_of(const t_rectbar *x, long i)
{
    long s = x->rects[i].state;
    // The supplier is told which bar asks, by its number, and which rectangle, by its index.
    if (x->statesupplier)
        s = (long)(intptr_t)object_method(x->statesupplier, sym_getstate, x->number, i);
    return s < 0 || s > 7 ? 0 : s;
}

// Paints in layers: the bar's background, then the rectangles in order of adding, then the play
// triangle on top. Coordinates start at the box's own top left corner.
void rectbar_paint(t_rectbar *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect box{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &box) != 0)
        return;
    const double nh = x->normalheight;
    const t_jrgba &bg = x->colors[0];
    jgraphics_rectangle(g, 0, 0, box.width, nh);
    // The gradient runs from the brighter colour at the top to plain "bgcolor" at the lower edge
    // of the thin bar. The pattern is made for each paint and destroyed once the fill has used it.
    if (x->gradient != 0) {
        const t_jrgba top = jgraphics_jrgba_brighter(&bg, x->gradient);
        t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, nh);
        jgraphics_pattern_add_color_stop_rgba(p, 0, top.red, top.green, top.blue, top.alpha);
        jgraphics_pattern_add_color_stop_rgba(p, 1, bg.red, bg.green, bg.blue, bg.alpha);
        jgraphics_set_source(g, p);
        jgraphics_fill(g);
        jgraphics_pattern_destroy(p);
    } else {
        jgraphics_set_source_jrgba(g, &bg);
        jgraphics_fill(g);
    }
    for (long i = 0; i < x->count; ++i) {
        const t_barrect &r = x->rects[i];
        const bool hovered = i == x->mouseover;
        // State 0 leaves the background visible, except under the pointer with "expand" on, where
        // the rectangle is drawn in the background colour, brightened, at full height.
        if (!(hovered && x->expand) && r.state == 0)
            continue;
        const double height = hovered && x->expand ? box.height : nh;
        t_jrgba c = x->colors[state_of(x, i)];
        if (hovered)
            c = jgraphics_jrgba_brighter(&c, 0.25);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_rectangle(g, r.left, 0, r.right - r.left, height);
        jgraphics_fill(g);
    }
    // "mouseover" is also an attribute and can be set from outside, so the index is checked at
    // both ends before use.
    if (x->playbutton && x->mouseover >= 0 && x->mouseover < x->count) {
        const t_barrect &r = x->rects[x->mouseover];
        const double w = r.right - r.left, h = x->expand ? box.height : nh;
        // The triangle points right, inset by 30% at the sides and 20% at top and bottom. Edges 10
        // and 30 with a height of 20 give the corners (16, 4), (24, 10) and (16, 16).
        jgraphics_move_to(g, r.left + 0.3 * w, 0.2 * h);
        jgraphics_line_to(g, r.left + 0.7 * w, 0.5 * h);
        jgraphics_line_to(g, r.left + 0.3 * w, 0.8 * h);
        jgraphics_close_path(g);
        jgraphics_set_source_jrgba(g, &x->colors[7]);
        jgraphics_fill(g);
    }
}

void *rectbar_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_rectbar *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_GROWBOTH | JBOX_NODRAWBOX | JBOX_DRAWFIRSTIN, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // In the order of the colors array, so the index is the state; the last one also colours the
    // play triangle.
    const t_jrgba defaults[8] = {
        {0.2, 0.2, 0.2, 1.},  {0.95, 0.77, 0.2, 1.}, {0.45, 0.75, 0.95, 1.}, {0.55, 0.85, 0.45, 1.},
        {0.9, 0.45, 0.4, 1.}, {0.7, 0.55, 0.9, 1.},  {0.85, 0.85, 0.85, 1.}, {0.3, 0.85, 0.9, 1.}};
    for (int i = 0; i < 8; ++i)
        x->colors[i] = defaults[i];
    x->expand = x->toggle = x->showcaption = 1;
    x->playbutton = 0;
    x->normalheight = 5;
    x->gradient = 0;
    x->statesupplier = nullptr;
    x->mouseover = -1;
    x->number = 0;
    x->count = 0;
    x->mousedown = 0;
    x->caption = (object *)object_new(_sym_nobox, _sym_caption);
    paletteboxes::default_size(&x->box, d, 100, 6);
    // Runs after all the defaults, so that values saved in the dictionary replace them and not the
    // reverse.
    attr_dictionary_process(x, d);
    // The box hears its own attribute changes, which repaint it.
    object_attach_byptr_register(x, x, _sym_nobox);
    jbox_ready(&x->box);
    return x;
}

void rectbar_free(t_rectbar *x)
{
    if (x->caption)
        object_free(x->caption);
    // hide_caption and show_caption do nothing once this is null.
    x->caption = nullptr;
    jbox_free(&x->box);
}

// The bar's number shares its name with the box's id, which a box
// dictionary also holds ("obj-1"): only numbers set it.
long rectbar_setnumber(t_rectbar *x, void *, long argc, atom *argv)
{
    if (argc > 0 && argv && (atom_gettype(argv) == ATOM_LONG || atom_gettype(argv) == ATOM_FLOAT))
        x->number = (long)atom_getlong(argv);
    // A symbol such as "obj-1" is ignored without an error, and the number keeps its value.
    return 0;
}

void add_char(kivclass *c, const char *name, long offset)
{
    paletteboxes::add_attr(c, attr_offset_new(name, _sym_char, 0, nullptr, nullptr, offset));
}

}  // namespace

void rectbar_initclass(void)
{
    // A second call changes nothing; g_class is set only at the end, once the class is complete.
    if (g_class)
        return;
    kivclass *c = class_new("rectbar", as_method(rectbar_new), as_method(rectbar_free),
                            sizeof(t_rectbar), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    sym_track = gensym("rectbar_track");
    sym_click = gensym("rectbar_click");
    sym_modified = gensym("rectbar_modified");
    sym_getstate = gensym("getstate");
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // Entering the box is handled like a move, so a rectangle is hovered as soon as the pointer
    // comes in over it.
    const class_methodentry messages[] = {
        {"addrect", as_method(rectbar_addrect), ATOM_GIMME},
        {"set", as_method(rectbar_set), ATOM_GIMME},
        {"clear", as_method(rectbar_clear), ATOM_NONE},
        {"getvalue", as_method(rectbar_getvalue), ATOM_CANT},
        {"paint", as_method(rectbar_paint), ATOM_CANT},
        {"mousedown", as_method(rectbar_mousedown), ATOM_CANT},
        {"mouseup", as_method(rectbar_mouseup), ATOM_CANT},
        {"mouseenter", as_method(rectbar_mousemove), ATOM_CANT},
        {"mousemove", as_method(rectbar_mousemove), ATOM_CANT},
        {"mouseleave", as_method(rectbar_mouseleave), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 100. 6.");
    // The bar is thinner than the smallest box.
    class_attr_addattr_parse(c, _sym_patching_size, "min", _sym_float64, 0, "1. 1.");
    // The order must match the colors array, since entry i of this list is bound to element i
    // there.
    const char *colours[8] = {"bgcolor", "color",  "color2", "color3",
                              "color4",  "color5", "color6", "playcolor"};
    for (long i = 0; i < 8; ++i)
        paletteboxes::add_colour(c, colours[i],
                                 (long)(offsetof(t_rectbar, colors) + i * sizeof(t_jrgba)));
    add_char(c, "expand", (long)offsetof(t_rectbar, expand));
    add_char(c, "toggle", (long)offsetof(t_rectbar, toggle));
    add_char(c, "playbutton", (long)offsetof(t_rectbar, playbutton));
    add_char(c, "normalheight", (long)offsetof(t_rectbar, normalheight));
    add_char(c, "showcaption", (long)offsetof(t_rectbar, showcaption));
    paletteboxes::add_attr(c, attr_offset_new("gradient", _sym_float64, 0, nullptr, nullptr,
                                              (long)offsetof(t_rectbar, gradient)));
    // These are read while painting. "toggle" and "showcaption" only steer the mouse handling, so
    // a change of them needs no repaint.
    for (const char *look : {"expand", "playbutton", "normalheight", "gradient"})
        paletteboxes::repaints(c, look);
    paletteboxes::add_attr(c, attr_offset_new("statesupplier", _sym_object, 0, nullptr, nullptr,
                                              (long)offsetof(t_rectbar, statesupplier)));
    paletteboxes::add_attr(c, attr_offset_new("mouseover", _sym_long, 0, nullptr, nullptr,
                                              (long)offsetof(t_rectbar, mouseover)));
    // The bar's number takes the name "id" in this class; the box's own id
    // stays in the box record, which is what documents and cords use.
    paletteboxes::add_attr(c, attr_offset_new("id", _sym_long, 0, nullptr,
                                              as_method(rectbar_setnumber),
                                              (long)offsetof(t_rectbar, number)));
    class_register(_sym_box, c);
    g_class = c;
}
