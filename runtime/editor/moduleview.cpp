// Module mode of sub-patcher boxes on screen, in the run-only program: the
// grey frame with its pads and buttons drawn over the box's contents, the
// hover of outlet pads and buttons, moving the module by its title band,
// and the drag from an outlet pad that shows the inlets able to take it and
// connects to the nearest one on release. While a drag is under way a
// "module_helper" box spanning the visible canvas draws the rubber band.
// The state of each module lives here, keyed by its box, and is dropped
// when the box is freed. Main thread only.

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jbpatcher_module.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// What one module shows and which gesture it is in. A set helper means a cord drag, moving means a
// move by the title band, and mousedown starts at most one of them per press. The pad arrays hold
// MODULE_PAD states as bytes, which is why memset can fill the outlets.
struct ModuleState {
    object *helper = nullptr;  // the rubber band while a drag is under way
    // Canvas position of the pressed outlet pad's centre, the fixed end of the rubber band.
    double startx = 0, starty = 0;
    unsigned char inlets[MODULE_MAXPADS] = {};
    unsigned char outlets[MODULE_MAXPADS];
    long current = -1;  // pressed or hovered outlet
    bool moving = false, delhover = false, exphover = false, expanded = false;
    // The box's rectangle when the move began; with the press point below it is what move_to_press
    // measures from.
    t_rect startrect{};
    double pressx = 0, pressy = 0;
    // The open editor panel's view, found by its registered name: the view
    // goes by itself when the patcher it shows is freed.
    symbol *panel = nullptr;
    ModuleState() { std::memset(outlets, MODULE_PAD_NORMAL, sizeof outlets); }
};

// The states are held by pointer, so a reference to one stays good when the map grows. That
// matters during a drag: module_mousedrag keeps its own state while hilite_destinations may add
// entries for other modules.
std::unordered_map<object *, std::unique_ptr<ModuleState>> g_modules;

// The destination the last search found.
object *g_dstbox = nullptr;
// One pair serves all modules. A press clears it, each drag step overwrites it and the release
// uses it, then clears it again.
long g_dstinlet = -1;

// The box header has to stay first, because the code casts freely between object and helper
// pointers. The helper owns neither source nor view; the end point is in canvas units.
struct t_module_helper {
    t_jbox box;
    object *source;
    object *view;
    double endx, endy;
};

kivclass *g_helper_class = nullptr;

// Looking up a box that has no entry creates one, so code that merely asks about a module uses
// find on the map instead.
ModuleState &state(object *box)
{
    auto &s = g_modules[box];
    if (!s)
        s = std::make_unique<ModuleState>();
    return *s;
}

// The module's paint and mouse handlers ask this on each call, so a changed attribute takes effect
// at the next event.
bool on(object *box) { return object_attr_getlong(box, gensym("modulemode")) != 0; }

// Ports beyond MODULE_MAXPADS get no pad, which also keeps pad indexes within the state arrays.
long pad_count(long ports) { return std::min<long>(ports, MODULE_MAXPADS); }

bool inside(const t_rect &r, t_pt p)
{
    // The left and top edges count as inside, the right and bottom edges do not, so rectangles
    // that touch never both claim a point.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void redraw(object *box) { jbox_redraw((t_jbox *)box); }

bool box_rect(object *box, object *view, t_rect &r)
{
    // With a view the rectangle is the one that view uses; without one the patching rectangle
    // stands in. Callers give up when this returns false.
    return view ? jbox_get_rect_for_view(box, view, &r) == 0 : jbox_get_patching_rect(box, &r) == 0;
}

// The point is relative to the box, like the pad rectangles. In a box of 100 by 60 with two
// outlets the pads cover x 4 to 14 and 86 to 96, y 46 to 56, so (90, 50) gives outlet 1.
long outlet_under(object *box, object *view, t_pt p)
{
    t_rect r{};
    if (!box_rect(box, view, r))
        return -1;
    long n = pad_count(jbox_getnumoutlets(box));
    for (long i = 0; i < n; i++) {
        t_rect pad;
        module_calcpos(n, i, r.width, r.height, 1, &pad);
        if (inside(pad, p))
            return i;
    }
    return -1;
}

bool has_panel(object *box) { return jbpatcher_module_panelbox(box) != nullptr; }

// The hover of the two buttons follows the point; each change redraws.
void track_buttons(object *box, object *view, t_pt p)
{
    ModuleState &s = state(box);
    t_rect r{}, del, exp;
    if (!box_rect(box, view, r))
        return;
    module_buttonrects(r.width, &del, &exp);
    // Without an editor panel there is no expander, so its area must not light up.
    bool d = inside(del, p), e = has_panel(box) && inside(exp, p);
    if (d != s.delhover || e != s.exphover) {
        s.delhover = d;
        s.exphover = e;
        redraw(box);
    }
}

// Every other module of the source's patcher shows which of its inlets take
// the outlet: hidden when it does not, selected for the destination, else
// the mode's state (normal during a drag, hidden after it).
void hilite_destinations(object *src, long outlet, object *dst, long inlet, long mode)
{
    object *patcher = jbox_get_patcher(src);
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b)) {
        if (b == src || !isbpatcher(b) || !on(b))
            continue;
        ModuleState &s = state(b);
        long n = pad_count(jbox_getnuminlets(b));
        for (long i = 0; i < n; i++) {
            long st = MODULE_PAD_HIDDEN;
            // The inlets are judged afresh on every call. A negative outlet hides them all, and
            // the release passes the hidden mode with no destination to clear every pad after a
            // drag.
            if (outlet >= 0 && jbpatcher_module_isconnectableinlet(src, outlet, b, i))
                st = b == dst && i == inlet ? (long)MODULE_PAD_SELECTED : mode;
            s.inlets[i] = (unsigned char)st;
        }
        redraw(b);
    }
}

void fill_pad(t_jgraphics *g, const t_rect &r, long st)
{
    t_jrgba c;
    module_padcolor(st, &c);
    jgraphics_rectangle_rounded(g, r.x, r.y, r.width, r.height, 2, 2);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_fill(g);
}

// A button: a disc in its colour with white strokes over it.
void draw_button(t_jgraphics *g, double x, bool hover, const t_jrgba &lit, const double *strokes,
                 int nstrokes)
{
    const t_jrgba grey{0.8, 0.8, 0.8, 1};
    jgraphics_ellipse(g, x, 3, 11, 11);
    jgraphics_set_source_jrgba(g, hover ? &lit : &grey);
    jgraphics_fill(g);
    const t_jrgba white{1, 1, 1, 1};
    jgraphics_set_source_jrgba(g, &white);
    jgraphics_set_line_width(g, 1.5);
    // Each stroke is four numbers, x and y of its start and then of its end. The x values count
    // from the button's left edge, the y values from the top of the box: at x = 70 the stroke 2,
    // 8.5, 8, 8.5 runs from (72, 8.5) to (78, 8.5).
    for (int i = 0; i < nstrokes; i++) {
        const double *k = strokes + 4 * i;
        jgraphics_move_to(g, x + k[0], k[1]);
        jgraphics_line_to(g, x + k[2], k[3]);
        jgraphics_stroke(g);
    }
}

void module_paintoverchildren(object *box, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || !on(box) || !box_rect(box, view, r))
        return;
    ModuleState &s = state(box);
    const double w = r.width, h = r.height;
    const t_jrgba frame{0.5, 0.5, 0.5, 1};
    jgraphics_set_source_jrgba(g, &frame);
    // The four bands go into one path and are filled together. They must be drawn before the pads
    // and buttons, which lie on top of them.
    jgraphics_rectangle(g, 0, 0, w, MODULE_BAND);
    jgraphics_rectangle(g, 0, 0, MODULE_SIDEBAND, h);
    jgraphics_rectangle(g, 0, h - MODULE_BAND, w, MODULE_BAND);
    jgraphics_rectangle(g, w - MODULE_SIDEBAND, 0, MODULE_SIDEBAND, h);
    jgraphics_fill(g);
    bool candidates = false;
    long ni = pad_count(jbox_getnuminlets(box)), no = pad_count(jbox_getnumoutlets(box));
    for (long i = 0; i < ni; i++) {
        // Inlet pads are shown only while some drag could end on them, so one visible inlet tells
        // that a drag is under way.
        if (s.inlets[i] == MODULE_PAD_HIDDEN)
            continue;
        t_rect pad;
        module_calcpos(ni, i, w, h, 0, &pad);
        fill_pad(g, pad, s.inlets[i]);
        candidates = true;
    }
    for (long i = 0; i < no; i++) {
        t_rect pad;
        module_calcpos(no, i, w, h, 1, &pad);
        fill_pad(g, pad, s.outlets[i]);
    }
    // While a drag shows its candidates the buttons stay out of the way.
    if (candidates)
        return;
    if (has_panel(box)) {
        // A plus while collapsed, a minus while expanded.
        const double strokes[] = {2, 8.5, 8, 8.5, 5, 5.5, 5, 11.5};
        draw_button(g, w - 30, s.exphover, {0.6, 0.9, 0.2, 1}, strokes, s.expanded ? 1 : 2);
    }
    const double cross[] = {3, 6, 8, 11.5, 8, 6, 3, 11.5};
    draw_button(g, w - 16, s.delhover, {0.9, 0.2, 0.2, 1}, cross, 2);
}

void module_mousemove(object *box, object *view, t_pt p, long)
{
    if (!on(box))
        return;
    ModuleState &s = state(box);
    long k = outlet_under(box, view, p);
    // During a drag the current outlet must stay the pressed one, since the search and the
    // connection use it; hover is therefore frozen while the helper exists.
    if (k != s.current && !s.helper) {
        if (s.current >= 0)
            s.outlets[s.current] = MODULE_PAD_NORMAL;
        if (k >= 0)
            s.outlets[k] = MODULE_PAD_HOVER;
        s.current = k;
        redraw(box);
    }
    track_buttons(box, view, p);
}

void module_mouseleave(object *box, object *, t_pt, long)
{
    if (!on(box))
        return;
    ModuleState &s = state(box);
    if (s.helper)
        return;
    // Worked out before the fields are reset, so that leaving a module with nothing lit causes no
    // redraw.
    bool changed = s.current >= 0 || s.delhover || s.exphover;
    if (s.current >= 0)
        s.outlets[s.current] = MODULE_PAD_NORMAL;
    s.current = -1;
    s.delhover = s.exphover = false;
    if (changed)
        redraw(box);
}

// The rubber band: a box over the whole visible canvas, in front of the rest.
object *make_helper(object *box, object *view)
{
    // This area is used when there is no view, or when the view does not report four numbers with
    // a positive width and height.
    t_rect vis{0, 0, 4000, 4000};
    double d[4] = {};
    if (view && object_attr_getdouble_array(view, _sym_visiblecanvasrect, 4, d) == 4 && d[2] > 0 &&
        d[3] > 0)
        vis = {d[0], d[1], d[2], d[3]};
    object *patcher = jbox_get_patcher(box);
    object *helper = patcher ? newobject_sprintf(patcher,
                                                 "@kivclass module_helper @patching_rect %.6f "
                                                 "%.6f %.6f %.6f",
                                                 vis.x, vis.y, vis.width, vis.height)
                             : nullptr;
    if (!helper)
        return nullptr;
    auto *h = (t_module_helper *)helper;
    ModuleState &s = state(box);
    // The start point must be in the state already. The band begins with both ends there and so
    // has no length until the first drag step.
    h->source = box;
    h->view = view;
    h->endx = s.startx;
    h->endy = s.starty;
    object_method(helper, _sym_bringtofront);
    return helper;
}

void module_mousedown(object *box, object *view, t_pt p, long)
{
    if (!on(box))
        return;
    ModuleState &s = state(box);
    t_rect r{}, del, exp;
    if (!box_rect(box, view, r))
        return;
    module_buttonrects(r.width, &del, &exp);
    // The title band is dealt with before the outlets, so a press there never starts a cord. A
    // press on a button does nothing yet; the buttons act on release.
    if (p.y < MODULE_BAND) {
        if (!inside(del, p) && !(has_panel(box) && inside(exp, p))) {
            // The press is kept in canvas units, because the box, and with it the origin of later
            // points, moves during the drag.
            s.pressx = p.x + r.x;
            s.pressy = p.y + r.y;
            s.startrect = r;
            s.moving = true;
        }
        return;
    }
    long k = outlet_under(box, view, p);
    if (k < 0)
        return;
    if (s.current >= 0 && s.current != k)
        s.outlets[s.current] = MODULE_PAD_NORMAL;
    s.current = k;
    s.outlets[k] = MODULE_PAD_SELECTED;
    t_rect pad;
    module_calcpos(pad_count(jbox_getnumoutlets(box)), k, r.width, r.height, 1, &pad);
    // The centre of the pad, 5 units in from its corner. For a box at (100, 50), 100 by 60, the
    // first outlet gives (109, 101).
    s.startx = r.x + pad.x + 5;
    s.starty = r.y + r.height - 14 + 5;
    // Forgets the result of any earlier search, so a press and release without a drag in between
    // connects nothing.
    g_dstbox = nullptr;
    g_dstinlet = -1;
    redraw(box);
    hilite_destinations(box, k, nullptr, -1, MODULE_PAD_NORMAL);
    s.helper = make_helper(box, view);
}

void move_to_press(object *box, object *view, ModuleState &s, t_pt p)
{
    t_rect r{};
    if (!box_rect(box, view, r))
        return;
    // The point is relative to where the box is now; the move is measured
    // in canvas units from the press.
    t_rect to = s.startrect;
    // The new place is worked out from the press each time, so steps do not add up errors. Box at
    // (100, 50), press at (20, 5): the press is (120, 55) on the canvas. A drag to (35, 10) gives
    // 100 + 35 + 100 - 120 = 115. If the pointer then rests, the point reads 20 in the moved box,
    // and 100 + 20 + 115 - 120 is 115 again.
    to.x += p.x + r.x - s.pressx;
    to.y += p.y + r.y - s.pressy;
    // Just the rectangle of the mode on screen is changed; the other mode keeps its layout.
    if (view && patcherview_get_presentation(view))
        jbox_set_presentation_rect(box, &to);
    else
        jbox_set_patching_rect(box, &to);
}

void module_mousedrag(object *box, object *view, t_pt p, long)
{
    if (!on(box))
        return;
    ModuleState &s = state(box);
    if (s.moving) {
        move_to_press(box, view, s, p);
        return;
    }
    if (!s.helper) {
        track_buttons(box, view, p);
        return;
    }
    t_rect r{};
    if (!box_rect(box, view, r))
        return;
    // Brings the point from box to canvas units, which the search and the helper's end point both
    // use.
    double cx = p.x + r.x, cy = p.y + r.y;
    jbpatcher_module_find_nearest(box, s.current, cx, cy, &g_dstbox, &g_dstinlet);
    hilite_destinations(box, s.current, g_dstbox, g_dstinlet, MODULE_PAD_NORMAL);
    auto *h = (t_module_helper *)s.helper;
    h->endx = cx;
    h->endy = cy;
    redraw(s.helper);
}

// Has the signature that defer_low calls; the extra arguments are not used.
void deferred_delete(object *box, symbol *, long, atom *) { jbpatcher_module_delete(box); }

void close_panel(ModuleState &s)
{
    // The name is cleared before the view is freed, and a view that has already gone is simply not
    // found. Calling this with no panel open does nothing.
    symbol *name = s.panel;
    s.panel = nullptr;
    if (name)
        if (auto *panel = (object *)object_findregistered(_sym_nobox, name))
            object_free(panel);
}

// The editor panel floats under the module, borderless, showing exactly the
// area of the module's "editorpanel" box (in presentation when that box is
// in the presentation) and following the module's window.
void open_panel(object *box, object *view, ModuleState &s)
{
    // A module has one panel at most, so the old one goes before a new one is made.
    close_panel(s);
    object *panelbox = jbpatcher_module_panelbox(box);
    object *patcher = panelbox ? jbox_get_patcher(panelbox) : nullptr;
    t_rect r{};
    if (!patcher || !box_rect(box, view, r))
        return;
    long sx = 0, sy = 0;
    // The module's lower left corner in screen coordinates becomes the panel's upper left corner.
    patcherview_canvas_to_screen(view, r.x, r.y + r.height, &sx, &sy);
    const bool presentation = jbox_get_presentation(panelbox) != 0;
    t_rect area{};
    if (presentation)
        jbox_get_presentation_rect(panelbox, &area);
    else
        jbox_get_patching_rect(panelbox, &area);
    t_dictionary *holder = dictionary_sprintf(
        "@autodismiss 0 @followownerview 1 @bordercolor 0.2 0.2 0.2 0. @borderthickness 0. "
        "@bordercornersize 2.");
    if (holder && view)
        dictionary_appendobject_flags(holder, gensym("ownerview"), view, 1);
    atom a[3];
    // The view's arguments are read by position: the patcher to show, the kind of window holder,
    // and the dictionary with the holder's settings. The dictionary is freed here whether or not a
    // view came back.
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym("jpopupholder"));
    atom_setobj(a + 2, holder);
    object *panel = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 3, a);
    if (holder)
        object_free(holder);
    if (!panel)
        return;
    if (presentation) {
        patcherview_set_presentation(panel, 1);
        object_attr_setlong(patcher, _sym_boxanimatetime, 0);
    }
    // Position comes from the module on screen, size from the panel box. With the scroll bars off
    // and the view scrolled to the box's corner, just that area is seen.
    const t_rect shown{double(sx), double(sy), area.width, area.height};
    patcherview_set_rect(panel, &shown);
    object_attr_setchar(panel, _sym_enablehscroll, 0);
    object_attr_setchar(panel, _sym_enablevscroll, 0);
    patcherview_set_visible(panel, 1);
    t_pt at{area.x, area.y};
    object_method(panel, _sym_scrollto, &at, (void *)0);
    // The view is registered under a fresh name and only the name is kept; close_panel finds the
    // view by it later.
    s.panel = symbol_unique();
    object_register(_sym_nobox, s.panel, panel);
}

void module_mouseup(object *box, object *view, t_pt p, long)
{
    if (!on(box))
        return;
    ModuleState &s = state(box);
    // A release ends a move, ends a cord drag or works a button, in that order; the first two
    // return before the buttons are looked at.
    if (s.moving) {
        move_to_press(box, view, s, p);
        s.moving = false;
        return;
    }
    if (s.helper) {
        object_free(s.helper);
        s.helper = nullptr;
        // Saved because the current outlet is reset before the connection is made, and both the
        // clearing of the pads and the connection need it.
        long outlet = s.current;
        hilite_destinations(box, outlet, nullptr, -1, MODULE_PAD_HIDDEN);
        std::fill(std::begin(s.outlets), std::end(s.outlets), (unsigned char)MODULE_PAD_NORMAL);
        s.current = -1;
        redraw(box);
        // The destination is the one from the last drag step; the release point is not searched
        // again.
        if (g_dstbox && outlet >= 0)
            jbpatcher_module_connect(box, outlet, g_dstbox, g_dstinlet);
        g_dstbox = nullptr;
        g_dstinlet = -1;
        return;
    }
    t_rect r{}, del, exp;
    if (!box_rect(box, view, r))
        return;
    module_buttonrects(r.width, &del, &exp);
    if (inside(del, p)) {
        // After the mouse handler has returned: the box is still in use.
        defer_low(box, as_method(deferred_delete), nullptr, 0, nullptr);
        return;
    }
    s.delhover = false;
    if (has_panel(box) && inside(exp, p)) {
        s.expanded = !s.expanded;
        if (s.expanded)
            open_panel(box, view, s);
        else
            close_panel(s);
    } else
        s.exphover = false;
    redraw(box);
}

void helper_paint(t_module_helper *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    // The source is looked up in the map instead of being used directly, so a helper whose module
    // has no state draws nothing.
    auto it = g_modules.find(x->source);
    t_rect r{};
    if (!g || it == g_modules.end() || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const t_jrgba black{0, 0, 0, 1};
    jgraphics_set_source_jrgba(g, &black);
    jgraphics_set_line_width(g, 1);
    // Both ends are in canvas units and are shifted by the helper's own corner. With the helper at
    // (100, 40), a start of (209, 150) is drawn at (109, 110).
    jgraphics_move_to(g, it->second->startx - r.x, it->second->starty - r.y);
    jgraphics_line_to(g, x->endx - r.x, x->endy - r.y);
    jgraphics_stroke(g);
}

void *helper_new(symbol *, long argc, atom *argv)
{
    if (!object_dictionaryarg(argc, argv))
        return nullptr;
    auto *x = (t_module_helper *)object_alloc(g_helper_class);
    if (!x)
        return nullptr;
    // The box part is set up before the dictionary's attributes are applied to it, and jbox_ready
    // comes last. Source, view and end point start empty here; make_helper fills them once the
    // object exists.
    jbox_new(&x->box, JBOX_NODRAWBOX, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->source = x->view = nullptr;
    x->endx = x->endy = 0;
    attr_dictionary_process(x, (t_dictionary *)object_dictionaryarg(argc, argv));
    jbox_ready(&x->box);
    return x;
}

void helper_free(t_module_helper *x) { jbox_free(&x->box); }

void helper_initclass()
{
    // This runs each time module methods are added to a class, so a second call must not register
    // the helper class again.
    if (g_helper_class)
        return;
    kivclass *c = class_new("module_helper", as_method(helper_new), as_method(helper_free),
                            sizeof(t_module_helper), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {{"paint", as_method(helper_paint), ATOM_CANT}};
    class_addmethods(c, messages);
    class_register(_sym_box, c);
    // Stored only after registration, so a class that could not be created leaves this null and a
    // later call tries again.
    g_helper_class = c;
}

}  // namespace

// The handlers are added to the class as a whole, so boxes that are not in module mode receive
// these calls too; each handler checks the mode first.
KIV_EXPORT void jbpatcher_module_addmethods(kivclass *c)
{
    const class_methodentry messages[] = {
        {"paintoverchildren", as_method(module_paintoverchildren), ATOM_CANT},
        {"mousemove", as_method(module_mousemove), ATOM_CANT},
        {"mouseleave", as_method(module_mouseleave), ATOM_CANT},
        {"mousedown", as_method(module_mousedown), ATOM_CANT},
        {"mousedrag", as_method(module_mousedrag), ATOM_CANT},
        {"mouseup", as_method(module_mouseup), ATOM_CANT},
    };
    class_addmethods(c, messages);
    helper_initclass();
}

KIV_EXPORT void jbpatcher_module_free(object *box)
{
    auto it = g_modules.find(box);
    if (it == g_modules.end())
        return;
    // Helper and panel are freed while the state still names them; erasing comes last because it
    // destroys the state. The shared destination is cleared as well, so a drag from another module
    // cannot connect to a box that is gone.
    if (it->second->helper)
        object_free(it->second->helper);
    close_panel(*it->second);
    if (g_dstbox == box)
        g_dstbox = nullptr;
    g_modules.erase(it);
}

KIV_EXPORT long jbpatcher_module_padstate(object *box, long isoutlet, long index)
{
    // Keeps the index within the state arrays; it is not compared with the box's real number of
    // ports.
    if (index < 0 || index >= MODULE_MAXPADS)
        return -1;
    auto it = g_modules.find(box);
    // A module nobody has touched is answered with its starting look, without creating a state for
    // it.
    if (it == g_modules.end())
        return isoutlet ? MODULE_PAD_NORMAL : MODULE_PAD_HIDDEN;
    return isoutlet ? it->second->outlets[index] : it->second->inlets[index];
}

namespace {

// The sub-patcher box reaches its module handlers through the document's
// hooks, filled as the library loads.
const bool g_hooked = [] {
    // The document side calls through these two pointers, one to add the handlers and one when a
    // box is freed. The initialiser exists for this effect; the flag it sets carries no
    // information.
    g_jpatcher_hooks.bpatcher_addmodulemethods = jbpatcher_module_addmethods;
    g_jpatcher_hooks.bpatcher_modulefreed = jbpatcher_module_free;
    return true;
}();

}  // namespace
