// Patch cord animation and probes (kiv/jpatchline_animate.h). The patcher
// animator steps timed entries on a clock every 33 ms and calls each
// target's "animate"; it watches the objects it animates so that a cord
// freed mid-run drops its entries and record instead of being called. A
// cord's own record drives its drawing path (a loose end moving in, a
// decaying wiggle, a retraction that ends with the cord freed); the shared
// curved-cords animator redraws every cord while the preference turns the
// curves on or off. Typed cords ("signal", matrices, textures) have their
// own painters; a probed signal cord's dashes crawl. Times are the global
// scheduler's, which follows the system timer. Main thread only.

#include "kiv/jpatchline_animate.h"
#include "kiv/commonsyms.h"

#include "jpatcherlib/document/freewatch.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/mess.h"
#include "kiv/obex.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

constexpr double kTick = 33.0;

void changed(jpatchline_record *l)
{
    jpatcher_notifyviews(l->patcher, _sym_linenotify, _sym_linechanged, &l->ob);
}

// ---- The patcher animator ----

// One animator per patcher, kept in the patcher's extension and freed with
// it; each has one frame clock for all of its animations. The records of
// every animator sit in one list, each naming its animator, so a target can
// be found and dropped wherever it runs.
struct t_animator;

using animate_fn = void (*)(object *, void *, long, double);

struct Entry {
    uint64_t id;
    t_animator *owner;
    object *target;
    void *record;
    method animate;  // the target's "animate" when the record was added
    double start, duration;
};

struct t_animator {
    object ob;
    object *patcher;
    t_clock *clock;
    double now;
};

kivclass *g_animator_class = nullptr;
// Serves objects that can hold no extension (and a null patcher).
t_animator *g_shared_animator = nullptr;
std::vector<Entry> g_entries;
uint64_t g_next_id = 1;

symbol *animator_key()
{
    static symbol *const s = gensym("##patcheranimator##");
    return s;
}

double now_ms()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

bool has_target(object *target)
{
    return std::any_of(g_entries.begin(), g_entries.end(),
                       [&](const Entry &e) { return e.target == target; });
}

void target_gone(object *target);

// Takes out the entries that match; the watch of a target goes with its
// last entry.
template <class Match> void drop_entries_if(Match match, bool unwatch)
{
    std::vector<object *> targets;
    for (const Entry &e : g_entries)
        if (match(e))
            targets.push_back(e.target);
    g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(), match), g_entries.end());
    if (unwatch)
        for (object *t : targets)
            if (!has_target(t))
                freewatch_remove(t, target_gone);
}

void drop_entries(object *target, bool unwatch)
{
    drop_entries_if([&](const Entry &e) { return e.target == target; }, unwatch);
}

// A cord freed mid-run drops its entries and record, so nothing calls into
// it afterwards.
void target_gone(object *target)
{
    drop_entries(target, false);
    if (jpatchline_record *l = jpatchline_cast(target)) {
        delete l->animation;
        l->animation = nullptr;
    }
}

// The fraction of an animation at a frame: elapsed / duration, and 1 with
// finished set once the duration is over (at once for a duration of 0).
double frame_fraction(double elapsed, double duration, long &finished)
{
    if (elapsed < duration) {
        finished = 0;
        return std::clamp(elapsed / duration, 0.0, 1.0);
    }
    finished = 1;
    return 1.0;
}

void animator_frame(t_animator *x)
{
    x->now = now_ms();
    std::vector<Entry> run;
    for (const Entry &e : g_entries)
        if (e.owner == x)
            run.push_back(e);
    for (const Entry &e : run) {
        auto at = std::find_if(g_entries.begin(), g_entries.end(),
                               [&](const Entry &k) { return k.id == e.id; });
        if (at == g_entries.end())
            continue;  // removed by an earlier call of this frame
        if (!e.animate) {
            drop_entries_if([&](const Entry &k) { return k.id == e.id; }, true);
            continue;
        }
        long finished = 0;
        const double fraction = frame_fraction(x->now - e.start, e.duration, finished);
        if (finished)
            drop_entries_if([&](const Entry &k) { return k.id == e.id; }, true);
        as_fn<animate_fn>(e.animate)(e.target, e.record, finished, fraction);
    }
    if (std::any_of(g_entries.begin(), g_entries.end(),
                    [&](const Entry &k) { return k.owner == x; }))
        clock_fdelay(x->clock, kTick);
}

void animator_free(t_animator *x)
{
    drop_entries_if([&](const Entry &e) { return e.owner == x; }, true);
    if (x->clock)
        clock_free(x->clock);
    if (x == g_shared_animator)
        g_shared_animator = nullptr;
}

void *animator_new(object *patcher)
{
    auto *x = (t_animator *)object_alloc(g_animator_class);
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->now = now_ms();
    // The frame runs in the scheduler's poll, on the main thread unless
    // overdrive moves the scheduler to the timer thread.
    x->clock = clock_new(x, as_method(animator_frame));
    return x;
}

void animator_initclass()
{
    if (g_animator_class)
        return;
    g_animator_class =
        class_new("jpatcheranimator", as_method(animator_new), as_method(animator_free),
                  sizeof(t_animator), nullptr, ATOM_CANT, 0);
    class_register(_sym_nobox, g_animator_class);
    gensym("animate");
    animator_key();
}

bool is_animator(object *x)
{
    static symbol *const s_name = gensym("jpatcheranimator");
    return x && g_animator_class && object_classname(x) == s_name;
}

// The patcher's animator, made when make is set; the shared one for what
// can hold no extension.
t_animator *animator_for(object *patcher, bool make)
{
    animator_initclass();
    if (is_animator(patcher))
        return (t_animator *)patcher;
    object *found = nullptr;
    if (patcher && object_obex_lookup(patcher, animator_key(), &found) == 0 && found)
        return (t_animator *)found;
    if (!make)
        return nullptr;
    if (patcher && object_obex_enforce(patcher)) {
        auto *x = (t_animator *)animator_new(patcher);
        if (x && object_obex_store(patcher, animator_key(), &x->ob) != 0) {
            object_free(&x->ob);
            x = nullptr;
        }
        if (x)
            return x;
    }
    if (!g_shared_animator)
        g_shared_animator = (t_animator *)animator_new(nullptr);
    return g_shared_animator;
}

// ---- A cord's own animation ----

void anim_stop(jpatchline_record *l)
{
    jpatcheranimator_remove(l->patcher, &l->ob);
    delete l->animation;
    l->animation = nullptr;
}

jpatchline_animation *anim_start(jpatchline_record *l, long duration)
{
    anim_stop(l);
    l->animation = new jpatchline_animation{};
    if (jpatcheranimator_add(l->patcher, &l->ob, l->animation, (double)duration) != 0) {
        delete l->animation;
        l->animation = nullptr;
    }
    return l->animation;
}

void cord_animate(jpatchline_record *l, jpatchline_animation *rec, long finished, double value)
{
    if (!rec || rec != l->animation)
        return;
    rec->progress = value;
    if (!finished) {
        changed(l);
        return;
    }
    const bool retract = rec->retract != 0;
    delete l->animation;
    l->animation = nullptr;
    if (retract)
        object_free(&l->ob);
    else
        changed(l);
}

void remove_bend(jpatchline_record *l, long i)
{
    if (l->nummidpoints < 1 || i < 0 || i >= l->nummidpoints)
        return;
    std::copy(l->midpoints + 2 * (i + 1), l->midpoints + 2 * l->nummidpoints, l->midpoints + 2 * i);
    l->nummidpoints--;
}

// ---- The curved-cords animator ----

struct t_curvedanimator {
    object ob;
    t_clock *clock;
    t_qelem *qelem;
    double start, duration, progress;
    char running;
};

kivclass *g_curved_class = nullptr;
t_curvedanimator *g_curved = nullptr;

long repaint_patcher(object *patcher, void *)
{
    for (object *line = jpatcher_get_firstline(patcher); line; line = jpatchline_get_nextline(line))
        if (jpatchline_record *l = jpatchline_cast(line))
            changed(l);
    return 0;
}

void curved_dorepaint(t_curvedanimator *) { patcher_eachdo(as_method(repaint_patcher), nullptr); }

void curved_tick(t_curvedanimator *x)
{
    const double elapsed = now_ms() - x->start;
    if (elapsed < x->duration) {
        x->progress = elapsed / x->duration;
        clock_fdelay(x->clock, kTick);
    } else {
        x->progress = 1.0;
        x->running = 0;
    }
    qelem_set(x->qelem);
}

void curved_free(t_curvedanimator *x)
{
    clock_free(x->clock);
    qelem_free(x->qelem);
}

t_curvedanimator *curved_animator()
{
    if (g_curved)
        return g_curved;
    if (!g_curved_class) {
        g_curved_class = class_new("jpatchlineanimator", nullptr, as_method(curved_free),
                                   sizeof(t_curvedanimator), nullptr, 0);
        class_register(_sym_nobox, g_curved_class);
    }
    g_curved = (t_curvedanimator *)object_alloc(g_curved_class);
    if (g_curved) {
        g_curved->clock = clock_new(g_curved, as_method(curved_tick));
        g_curved->qelem = qelem_new(g_curved, as_method(curved_dorepaint));
    }
    return g_curved;
}

// ---- Painters ----

struct Painter {
    jpatchline_paintfn fn;
    double a, b;
};
std::map<symbol *, Painter> &painters()
{
    static std::map<symbol *, Painter> table;
    return table;
}

constexpr double kCordWidth = 3.0, kOutlineWidth = 0.5;

t_jrgba cord_colour(jpatchline_record *l, const char *deflt, const t_jrgba *fixed)
{
    t_jrgba c{};
    if (l->owncolor)
        c = l->color;
    else if (fixed)
        c = *fixed;
    else
        jpatcher_getdefaultcolor(l->patcher, gensym(deflt), &c);
    // Without a default of its kind the cord keeps the patcher's cord
    // colour rather than vanishing.
    if (c.alpha == 0 && !l->owncolor && !fixed)
        jpatchline_getcolor(&l->ob, &c);
    return c;
}

void stroke(t_jgraphics *g, t_jpath *path, const t_jrgba &c, double width, double *dashes,
            int ndashes)
{
    jgraphics_new_path(g);
    jgraphics_append_path(g, path);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_set_line_width(g, width);
    jgraphics_set_dash(g, dashes, ndashes, 0);
    jgraphics_stroke(g);
    jgraphics_set_dash(g, nullptr, 0, 0);
}

void outline(t_jgraphics *g, t_jpath *path, const t_jrgba &c, double width)
{
    t_jpath *edge = jgraphics_path_createstroked(path, JGRAPHICS_LINE_JOIN_MITER,
                                                 JGRAPHICS_LINE_CAP_BUTT, width);
    if (!edge)
        return;
    stroke(g, edge, c, kOutlineWidth, nullptr, 0);
    jgraphics_path_destroy(edge);
}

// The body (colour, then dashes in the other colour) and its outline.
void paint_typed(object *line, t_jgraphics *g, const t_jrgba &body, const t_jrgba &dash,
                 std::vector<double> dashes, const t_jrgba &edge)
{
    t_jpath *path = jpatchline_newpath(line);
    if (!path)
        return;
    const double w = kCordWidth > 1 ? kCordWidth - 1 : kCordWidth;
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_BUTT);
    stroke(g, path, body, w, nullptr, 0);
    stroke(g, path, dash, w, dashes.data(), (int)dashes.size());
    outline(g, path, edge, w);
    jgraphics_path_destroy(path);
}

void paint_signal(object *line, t_jgraphics *g, long, long)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return;
    const t_jrgba c = cord_colour(l, "default_sigplcolor", nullptr);
    const t_jrgba grey{180 / 255.0, 180 / 255.0, 180 / 255.0, 1.0};
    std::vector<double> dashes{4, 4};
    if (l->probephase != 0) {
        double f = (l->probephase % 16) / 16.0;
        if (f == 0)
            f = 0.01;
        dashes.assign(32, 4.0);
        dashes.front() = 8 * f;
        dashes.back() = 8 * (1 - f);
    }
    paint_typed(line, g, c, jgraphics_jrgba_contrasting(&c, 0.75), dashes, grey);
}

void paint_matrixlike(object *line, t_jgraphics *g, const char *deflt, const t_jrgba *fixed)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return;
    const t_jrgba c = cord_colour(l, deflt, fixed);
    const t_jrgba contrast = jgraphics_jrgba_contrasting(&c, 0.75);
    paint_typed(line, g, contrast, c, {4, 2}, contrast);
}

void paint_matrix(object *line, t_jgraphics *g, long, long)
{
    paint_matrixlike(line, g, "default_matrixplcolor", nullptr);
}

void paint_texture(object *line, t_jgraphics *g, long, long)
{
    const t_jrgba fixed{142 / 255.0, 198 / 255.0, 243 / 255.0, 1.0};
    paint_matrixlike(line, g, nullptr, &fixed);
}

// ---- Messages ----

}  // namespace

// A view calls this while the user drops a new cord's loose end on a box:
// the loose end (a bend point) becomes the drop point the completed end
// moves in from, for the "wiggletime" preference's milliseconds when a
// user-interface event is being served.
KIV_EXPORT long jpatchline_completeconnection(object *line, object *box, long index)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return -1;
    const t_eventcontext *ctx = eventcontext_get();
    const long duration =
        ctx && ctx->kind == EVENTCONTEXT_CLASS_UI ? preferences_getlong("wiggletime") : 0;
    double dropx = 0, dropy = 0;
    long which = -1;
    if (box && !l->connected && (l->box1 != nullptr) != (l->box2 != nullptr)) {
        which = l->box1 ? 1 : 0;
        const long ok = which ? jpatchline_getendpoint(line, &dropx, &dropy)
                              : jpatchline_getstartpoint(line, &dropx, &dropy);
        if (ok == 0 && l->nummidpoints > 0)
            remove_bend(l, which ? l->nummidpoints - 1 : 0);
    }
    const long result = jpatchline_plugin_ends(line, box, index);
    if (result != 0)
        return result;
    if (duration > 0 && which >= 0)
        jpatchline_startcompletionanimation(line, duration, dropx, dropy, which);
    else
        anim_stop(l);
    return result;
}

namespace {

void msg_showprobe(jpatchline_record *l, long *redraw, double value)
{
    jpatchline_showprobe(&l->ob, redraw, value);
}

void msg_exitprobe(jpatchline_record *l, long *redraw) { jpatchline_exitprobe(&l->ob, redraw); }

}  // namespace

void jpatchline_pathphase(jpatchline_record *l, long curved_pref, double *w, double *t,
                          long *curved)
{
    *w = 1.0, *t = 1.0, *curved = curved_pref ? 1 : 0;
    if (g_curved && g_curved->running && g_curved->progress < 1) {
        *w = g_curved->progress, *curved = 1;
    } else if (const jpatchline_animation *a = l ? l->animation : nullptr) {
        *curved = 1;
        if (a->retract) {
            *t = a->progress;
        } else if (a->progress < a->leadin) {
            *t = a->progress / a->leadin;
        } else {
            *w = a->leadin >= 1 ? 1.0 : (a->progress - a->leadin) / (1 - a->leadin);
        }
    }
}

namespace {

// The kind of cord the painters are keyed by: its outlet's type, else the
// cord's own default.
symbol *paint_key(const jpatchline_record *l)
{
    symbol *key = nullptr;
    if (l->outlet)
        key = ((outlet *)l->outlet)->type;
    return key ? key : l->defpaintmethod;
}

// A signal cord keeps its probe whoever paints it: the run-only program
// puts its own signal painter in the table.
bool is_signal(const jpatchline_record *l) { return l && paint_key(l) == _sym_signal; }

}  // namespace

jpatchline_painter jpatchline_findpainter(jpatchline_record *l)
{
    symbol *key = paint_key(l);
    if (!key)
        return nullptr;
    auto found = painters().find(key);
    return found == painters().end() ? nullptr : found->second.fn;
}

void jpatchline_curvedchanged(long on)
{
    const long duration = jpatchlineanimator_duration(on, jkeyboard_getcurrentmodifiers());
    t_curvedanimator *x = curved_animator();
    const t_eventcontext *ctx = eventcontext_get();
    if (!x || (ctx && ctx->kind == EVENTCONTEXT_CLASS_STARTUP))
        return;
    x->start = now_ms();
    x->progress = 0;
    x->duration = (double)duration;
    x->running = 1;
    clock_fdelay(x->clock, 0);
}

void jpatchline_addanimationmethods(kivclass *c)
{
    class_addmethod(c, as_method(cord_animate), "animate", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_showprobe), "showprobe", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_exitprobe), "exitprobe", ATOM_CANT, 0);
    class_addattr(c, (object *)attr_offset_new("defpaintmethod", _sym_symbol, 0, nullptr, nullptr,
                                               offsetof(jpatchline_record, defpaintmethod)));
    jpatchline_addpaintmethod(_sym_signal, paint_signal, 3.0, 3.0);
    jpatchline_addpaintmethod(_sym_rvl_matrix, paint_matrix, 3.0, 3.0);
    jpatchline_addpaintmethod(_sym_rvl_gl_texture, paint_texture, 3.0, 3.0);
}

KIV_BEGIN_C

KIV_EXPORT object *jpatcheranimator_get(object *patcher)
{
    t_animator *x = animator_for(patcher, true);
    return x ? &x->ob : nullptr;
}

KIV_EXPORT long jpatcheranimator_add(object *animator, object *target, void *record,
                                     double duration)
{
    t_animator *x = animator_for(animator, true);
    if (!x || !target)
        return -1;
    const bool idle = std::none_of(g_entries.begin(), g_entries.end(),
                                   [&](const Entry &e) { return e.owner == x; });
    if (!has_target(target))
        freewatch_add(target, target_gone);
    static symbol *const s_animate = gensym("animate");
    g_entries.push_back(
        {g_next_id++, x, target, record, zgetfn(target, s_animate), now_ms(), duration});
    if (idle)
        clock_fdelay(x->clock, 0);
    return 0;
}

KIV_EXPORT void jpatcheranimator_remove(object *animator, object *target)
{
    // Only looks: a patcher being freed gets no new animator from here.
    if (t_animator *x = animator_for(animator, false))
        drop_entries_if([&](const Entry &e) { return e.owner == x && e.target == target; }, true);
    else
        drop_entries(target, true);
}

KIV_EXPORT long jpatcheranimator_count(void) { return (long)g_entries.size(); }

KIV_EXPORT long jpatchline_startretractanimation(object *line, long duration)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return -1;
    jpatchline_animation *a = anim_start(l, duration);
    if (!a)
        return -1;
    if (l->box1) {
        jpatchline_getendpoint(line, &a->dropx, &a->dropy);
        remove_bend(l, l->nummidpoints - 1);
        a->endanimated = 1;
    } else {
        jpatchline_getstartpoint(line, &a->dropx, &a->dropy);
        remove_bend(l, 0);
        a->startanimated = 1;
    }
    a->retract = 1;
    changed(l);
    return 0;
}

KIV_EXPORT long jpatchline_startcompletionanimation(object *line, long duration, double dropx,
                                                    double dropy, long which)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return -1;
    if (duration <= 0) {
        anim_stop(l);
        return 0;
    }
    jpatchline_animation *a = anim_start(l, duration);
    if (!a)
        return -1;
    a->dropx = dropx, a->dropy = dropy;
    double x = 0, y = 0;
    const long ok =
        which ? jpatchline_getendpoint(line, &x, &y) : jpatchline_getstartpoint(line, &x, &y);
    (which ? a->endanimated : a->startanimated) = 1;
    const double d2 = (x - dropx) * (x - dropx) + (y - dropy) * (y - dropy);
    a->leadin = ok == 0 && d2 <= 100 ? 0.0 : 0.25;
    changed(l);
    return 0;
}

KIV_EXPORT void jpatchline_stopanimation(object *line)
{
    if (jpatchline_record *l = jpatchline_cast(line))
        anim_stop(l);
}

KIV_EXPORT long jpatchline_isanimating(object *line)
{
    jpatchline_record *l = jpatchline_cast(line);
    return l && l->animation ? 1 : 0;
}

KIV_EXPORT double jpatchlineanimator_getprogress(void) { return g_curved ? g_curved->progress : 0; }

KIV_EXPORT long jpatchlineanimator_isrunning(void) { return g_curved && g_curved->running; }

KIV_EXPORT long jpatchlineanimator_duration(long on, long modifiers)
{
    if (modifiers & 2)
        return 2500;
    return on ? 1000 : 500;
}

KIV_EXPORT void jpatchline_addpaintmethod(symbol *type, jpatchline_paintfn fn, double a, double b)
{
    if (!type)
        return;
    painters()[type] = {fn, a, b};
}

KIV_EXPORT void jpatchline_showprobe(object *line, long *redraw, double value)
{
    jpatchline_record *l = jpatchline_cast(line);
    long again = 0;
    if (is_signal(l)) {
        if (value != 0) {
            l->probephase = (signed char)(l->probephase >= 31 ? 0 : l->probephase + 1);
            again = 1;
        } else {
            again = l->probephase == 0;
        }
    }
    if (redraw)
        *redraw = again;
}

KIV_EXPORT void jpatchline_exitprobe(object *line, long *redraw)
{
    jpatchline_record *l = jpatchline_cast(line);
    const bool signal = is_signal(l);
    if (signal)
        l->probephase = 0;
    if (redraw)
        *redraw = signal ? 1 : 0;
}

KIV_EXPORT long jpatchline_getprobephase(object *line)
{
    jpatchline_record *l = jpatchline_cast(line);
    return l ? l->probephase : 0;
}

KIV_END_C
