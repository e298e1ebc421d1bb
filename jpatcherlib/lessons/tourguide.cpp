// The tour guide: reads a ".kivtour" file (title, size, colours and the
// stops, each a patcher file), opens the tour window and shows one stop at
// a time inside it, in a patcher view held by a "tourholder" that lays a
// dark overlay over the window with holes where the stop's masks are. The
// stop's "tourbutton" boxes move through the tour; while it runs, only the
// commands the current stop's masks and "pv_" buttons name stay enabled.
// The window's going frees the tour. Main thread; button actions run from
// the low-priority queue.

#include "jpatcherlib/lessons/tour.h"

#include "core/internal/callcast.h"
#include "core/internal/kivobj.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/docloader.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/lesson.h"
#include "kiv/linklist.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A stop keeps only symbols and plain values, so it does not depend on the dictionary it was read
// from. An id or patcher missing in the file is the empty symbol.
struct TourStop {
    symbol *id, *patcher;
    long locked, lockedit;
    // Derived from the file's "opaque": a stop without that key reads 0 and so is transparent.
    bool transparent;
};

// The object comes from object_alloc, not from new, so the containers are held by pointer:
// tourguide_new makes them and tourguide_free deletes them. The ob field stays first, because cast
// and the kiv calls use the same address as an object pointer.
struct t_tourguide {
    object ob;
    symbol *name;
    std::vector<TourStop> *stops;
    std::map<symbol *, long> *ids;  // the later of two stops of one id wins
    // Current and previous are indexes into stops and start at -1, before a stop was shown.
    long current, previous, direction;
    long width, height;
    symbol *title;
    long locked;
    double overlay[4], bgcolor[4];
    // The tour frees only the window, never the windowview. Both are null until open_window has
    // run, and code that can run late tests windowview before it acts.
    object *window, *windowview;
    // The stop's patcher and view are the tour's to free, in the order clear_stop keeps. The
    // holder is borrowed from the view: it is forgotten, not freed.
    object *stoppatcher, *stopview, *holder;
    // Where the holder places the stop's patcher; read before collect turns box rectangles into
    // frame coordinates.
    long originx, originy;
    std::vector<TourMask> *masks;
    std::set<symbol *> *maskcommands, *buttoncommands;
    char freeing;
};

kivclass *g_class = nullptr;
bool g_startuptour = true;  // the start-up tour shows once per run

symbol *guide_key() { return gensym("__tourguide__"); }

// Gives null for null, for an object of another class and before the class is registered, so the
// exported functions below have an answer in those cases too.
t_tourguide *cast(object *x)
{
    return x && g_class && object_class(x) == g_class ? (t_tourguide *)x : nullptr;
}

long getlong(t_dictionary *d, const char *key, long def)
{
    // Seeding v with the default makes it stand as well when there is no dictionary to ask.
    int64_t v = def;
    if (d)
        dictionary_getdeflong(d, gensym(key), &v, def);
    return (long)v;
}

// Writes only when the key holds exactly four atoms. Otherwise rgba keeps what it had, which is
// how the colours set by tourguide_new survive a file that names none.
void getcolour(t_dictionary *d, const char *key, double *rgba)
{
    long n = 0;
    atom *a = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &a) == 0 && n == 4)
        for (int i = 0; i < 4; ++i)
            rgba[i] = atom_getfloat(a + i);
}

// Fills the tour over the defaults already set. When the file cannot be found or read, the stops
// stay empty and tourguide_bang then opens nothing.
void read_tour(t_tourguide *x)
{
    char name[KIV_PATH_MAX];
    snprintf(name, sizeof name, "%s", x->name->name);
    short path = 0;
    t_fourcc type = 0;
    t_dictionary *d = nullptr;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0 ||
        dictionary_read(name, path, &d) != 0 || !d)
        return;
    symbol *title = nullptr;
    if (dictionary_getsym(d, _sym_title, &title) == 0 && title)
        x->title = title;
    x->locked = getlong(d, "locked", 1);
    getcolour(d, "overlaycolor", x->overlay);
    getcolour(d, "bgcolor", x->bgcolor);
    long n = 0;
    atom *a = nullptr;
    // Only a size of exactly two numbers counts.
    if (dictionary_getatoms(d, _sym_size, &n, &a) == 0 && n == 2) {
        x->width = (long)atom_getlong(a);
        x->height = (long)atom_getlong(a + 1);
    }
    if (dictionary_getatoms(d, S("stops"), &n, &a) == 0)
        for (long i = 0; i < n; ++i) {
            // A nested list reads as an atomarray: only a dictionary is a stop.
            if (!atomisdictionary(a + i))
                continue;
            auto *stop = (t_dictionary *)atom_getobj(a + i);
            symbol *id = _sym_nothing, *patcher = _sym_nothing;
            dictionary_getsym(stop, _sym_id, &id);
            dictionary_getsym(stop, _sym_patcher, &patcher);
            // Null symbols are replaced here, so load_stop can read the file's name without a null
            // test.
            x->stops->push_back({id ? id : _sym_nothing, patcher ? patcher : _sym_nothing,
                                 getlong(stop, "locked", 1), getlong(stop, "lockedit", 0),
                                 getlong(stop, "opaque", 0) == 0});
            (*x->ids)[x->stops->back().id] = (long)x->stops->size() - 1;
        }
    object_free(d);
}

// The field is cleared and the object detached before it is freed, so a notice sent while it goes
// matches no field in tourguide_notify. An empty field is left alone.
void release(t_tourguide *x, object **field)
{
    object *o = *field;
    if (!o)
        return;
    *field = nullptr;
    object_detach_byptr(x, o);
    object_free(o);
}

// Brings the tour back to having no stop. It must run before load_stop, which overwrites
// stoppatcher and stopview without freeing what they held. A second run finds null fields and
// empty lists and changes nothing.
void clear_stop(t_tourguide *x)
{
    // The boxes are detached while they still exist, before the patcher that owns them is released
    // below.
    for (const TourMask &m : *x->masks)
        object_detach_byptr(x, m.box);
    x->masks->clear();
    x->maskcommands->clear();
    x->buttoncommands->clear();
    // The stop's view (and its holder) goes before the patcher it shows.
    release(x, &x->stopview);
    x->holder = nullptr;
    release(x, &x->stoppatcher);
}

// Walks the stop patcher's boxes once and sorts them by class name; a symbol is unique for its
// string, so comparing pointers is enough. It needs stopview and the origin to be set, as mask
// rectangles are read through that view.
void collect(t_tourguide *x)
{
    static symbol *mask = gensym("tourmask"), *button = gensym("tourbutton");
    for (object *b = jpatcher_get_firstobject(x->stoppatcher); b; b = jbox_get_nextobject(b)) {
        object *o = jbox_get_object(b);
        symbol *cls = o ? object_classname(o) : nullptr;
        if (cls == mask) {
            symbol *command = object_attr_getsym(o, _sym_command);
            TourMask m{0, 0, 0, 0, o, nullptr};
            if (command && *command->name) {
                m.command = command;
                x->maskcommands->insert(command);
            } else {
                t_rect r{};
                jbox_get_rect_for_view(o, x->stopview, &r);
                // Shifts from the stop's coordinates to the frame's: a box at 20, 30 with an
                // origin of 0, 40 becomes a hole at 20, 70.
                m.x = r.x + (double)x->originx, m.y = r.y + (double)x->originy;
                m.width = r.width, m.height = r.height;
            }
            x->masks->push_back(m);
            // Attached so that tourguide_notify hears when the box is freed and drops its entry
            // from masks.
            object_attach_byptr_register(x, o, _sym_box);
        } else if (cls == button) {
            object_attach_byptr_register(x, o, _sym_box);
            symbol *id = object_attr_getsym(o, _sym_identifier);
            // The same prefix that button_action strips: "pv_zoom" would enter "zoom" here and
            // send "zoom" to the window view on a click, so the button's own command stays
            // enabled.
            if (id && std::strncmp(id->name, "pv_", 3) == 0)
                x->buttoncommands->insert(gensym(id->name + 3));
        }
    }
}

// Builds the stop in a fixed order: patcher, colours, view, holder, origin, then the boxes. A file
// with an empty name, or one that is not found, leaves the tour window open without a stop.
void load_stop(t_tourguide *x, symbol *file, bool transparent, long locked, long lockedit)
{
    char name[KIV_PATH_MAX];
    snprintf(name, sizeof name, "%s", file->name);
    short path = 0;
    t_fourcc type = 0;
    if (!*name || locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    // "tourpatcher" boxes made while it loads find the tour through the
    // symbol.
    symbol *key = guide_key();
    // The former value is put back right after loading, so the symbol points at this tour only
    // while fileload runs.
    object *was = key->thing;
    key->thing = &x->ob;
    x->stoppatcher = fileload(name, path);
    key->thing = was;
    if (!x->stoppatcher)
        return;
    object_attach_byptr_register(x, x->stoppatcher, _sym_nobox);
    // The stop is locked as the window is, so that its buttons take clicks;
    // its "noedit" (the lock-edit flag) keeps a stop from being unlocked
    // into editing when the tour says so.
    jpatcher_set_locked(x->stoppatcher, (char)locked);
    object_attr_setlong(x->stoppatcher, _sym_noedit, lockedit ? 1 : 0);
    if (transparent) {
        long n = 0;
        atom *c = nullptr;
        if (object_attr_getvalueof(x->stoppatcher, S("locked_bgcolor"), &n, &c) == 0 && n == 4) {
            // The window takes over the stop's locked background and the stop itself is made
            // clear, so the colour is still seen, but from the window behind.
            object_attr_setvalueof(x->window, S("locked_bgcolor"), n, c);
            object_attr_setvalueof(x->window, _sym_editing_bgcolor, n, c);
        }
        sysmem_freeptr(c);
        const double clear[4] = {0, 0, 0, 0};
        object_attr_setdouble_array(x->stoppatcher, S("locked_bgcolor"), 4, clear);
    } else {
        // This also replaces the colours that an earlier transparent stop gave the window.
        object_attr_setdouble_array(x->window, S("locked_bgcolor"), 4, x->bgcolor);
        object_attr_setdouble_array(x->window, _sym_editing_bgcolor, 4, x->bgcolor);
    }
    // The patcher only points at its tour: it must not free it.
    object_obex_storeflags(x->stoppatcher, key, &x->ob, CONTAINER_FLAG_REFERENCE);
    t_dictionary *d = dictionary_new();
    dictionary_appendobject_flags(d, S("ownerview"), x->windowview, 1);
    atom a[3];
    atom_setobj(a, x->stoppatcher);
    atom_setsym(a + 1, S("tourholder"));
    atom_setobj(a + 2, (object *)d);
    x->stopview = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 3, a);
    object_free(d);
    if (!x->stopview)
        return;
    object_attach_byptr_register(x, x->stopview, _sym_nobox);
    object_attr_setobj(x->stopview, _sym_owner, &x->ob);
    object_attr_setlong(x->windowview, S("overridelockedcommandenable"), 1);
    object_method(x->stopview, _sym_getholder, &x->holder);
    if (x->holder) {
        object_method(x->holder, S("setguide"), &x->ob);
        t_rect r{};
        object_method(x->holder, S("getpatcherrect"), &r);
        x->originx = (long)r.x, x->originy = (long)r.y;
    }
    collect(x);
    // Shown last, so that the holder knows its tour and the masks are complete when the stop first
    // appears.
    object_attr_setlong(x->stopview, _sym_visible, 1);
}

// An unknown id is reported and leaves the current stop standing. The index changes before the
// stop is loaded, so a stop whose file fails to load still counts as the current one.
void goto_stop(t_tourguide *x, symbol *id)
{
    auto it = x->ids->find(id);
    if (it == x->ids->end()) {
        object_error(&x->ob, "no tour stop %s", id ? id->name : "");
        return;
    }
    x->current = it->second;
    // Must be worked out before previous is overwritten. Going from index 2 to 3 gives -1 and from
    // 3 to 2 gives 1; the opening move from -1 to 0 gives -1, which counts as forward.
    x->direction = x->previous - x->current;
    x->previous = x->current;
    const TourStop &stop = (*x->stops)[(size_t)x->current];
    jpatcher_set_locked(x->window, (char)stop.locked);
    // The window's noedit follows the stop's locked state, while the stop patcher's own follows
    // lockedit.
    object_attr_setlong(x->window, _sym_noedit, stop.locked ? 1 : 0);
    clear_stop(x);
    load_stop(x, stop.patcher, stop.transparent, stop.locked, stop.lockedit);
}

// Leaves window null when the patcher cannot be made. Even with a window, windowview may stay
// null, and tourguide_bang then shows no stop.
void open_window(t_tourguide *x)
{
    // The text is parsed as attributes, so a title with a space is put in quotes to stay one
    // value.
    const bool quote = std::strchr(x->title->name, ' ') != nullptr;
    char text[1024];
    snprintf(text, sizeof text, "@defrect 0. 0. %ld %ld @title %s%s%s @presentation 0", x->width,
             x->height, quote ? "\"" : "", x->title->name, quote ? "\"" : "");
    t_dictionary *d = dictionary_sprintf("%s", text);
    x->window = d ? jpatcher_new_fromdictionary(d) : nullptr;
    if (d)
        object_free(d);
    if (!x->window)
        return;
    jpatcher_set_locked(x->window, (char)x->locked);
    atom a[2];
    atom_setsym(a, _sym_flags);
    atom_setsym(a + 1, _sym_nogrow);
    object_method_typed(x->window, _sym_window, 2, a, nullptr);
    atom_setsym(a, _sym_exec);
    object_method_typed(x->window, _sym_window, 1, a, nullptr);
    // From here on the window's free notice reaches tourguide_notify, which is how closing the
    // window ends the tour.
    object_attach_byptr_register(x, x->window, _sym_nobox);
    object_method(x->window, _sym_vis);
    x->windowview = jpatcher_get_firstview(x->window);
    if (x->windowview) {
        object_attr_setobj(x->windowview, _sym_owner, &x->ob);
        object_attr_setlong(x->windowview, S("drawer_cantresize"), 1);
        object_attach_byptr_register(x, x->windowview, _sym_nobox);
    }
}

// With no stops, or with the window already open, a bang does nothing, so a running tour is not
// restarted.
void tourguide_bang(t_tourguide *x)
{
    if (x->stops->empty() || x->window)
        return;
    open_window(x);
    if (x->windowview)
        goto_stop(x, x->stops->front().id);
    // Set for whichever tour gets this far, so a tour opened by name also keeps the start-up tour
    // from showing by itself later in the run.
    g_startuptour = false;
}

// The fields are cleared and the window detached before it is freed, so its going does not queue a
// second freeing of the tour through free_later. The tour no longer exists when this returns, and
// the caller must not touch it again.
void end_tour(t_tourguide *x)
{
    if (x->windowview)
        object_attr_setobj(x->windowview, _sym_owner, nullptr);
    object *w = x->window;
    x->window = x->windowview = nullptr;
    if (w) {
        object_detach_byptr(x, w);
        // Set before the stop is cleared, because the stop's going is what asks tourguide_freeing.
        x->freeing = 1;
        clear_stop(x);
        object_free(w);
    }
    object_free(x);
}

// Runs from the queue, so the window may have closed since the click; a null windowview then ends
// it here. The fixed words are tested before anything else, and a word that matches none of them
// is taken as a stop's id.
void button_action(t_tourguide *x, symbol *, long argc, atom *argv)
{
    symbol *id = argc > 0 ? atom_getsym(argv) : nullptr;
    if (!id || !x->windowview)
        return;
    const std::string s = id->name;
    const long n = (long)x->stops->size();
    if (s == "prev") {
        if (x->current >= 1)
            goto_stop(x, (*x->stops)[(size_t)x->current - 1].id);
    } else if (s == "next") {
        // With three stops the last index is 2, and 2 + 1 < 3 fails, so "next" stays there; "prev"
        // stays at index 0 in the same way.
        if (x->current + 1 < n)
            goto_stop(x, (*x->stops)[(size_t)x->current + 1].id);
    } else if (s == "end") {
        end_tour(x);
    } else if (s == "unlock" || s == "lock") {
        patcherview_set_locked(x->windowview, s == "lock");
    } else if (s == "presentation" || s == "patching") {
        patcherview_set_presentation(x->windowview, s == "presentation");
    } else if (s == "meta_lessons") {
        if (object *p = jpatcher_newdefault())
            if (object *v = jpatcher_get_firstview(p))
                object_method_typed(v, S("lessonbrowser"), 0, nullptr, nullptr);
    } else if (s == "meta_docs") {
        if (object *kiv = _sym_kiv->thing)
            object_method_typed(kiv, S("showunibrowser"), 0, nullptr, nullptr);
    } else if (s.compare(0, 3, "pv_") == 0) {
        object_method_typed(x->windowview, gensym(s.c_str() + 3), 0, nullptr, nullptr);
    } else {
        goto_stop(x, id);
    }
}

// The holder follows the window's frame after the window changed size.
void refit(t_tourguide *x, symbol *, long, atom *)
{
    // This was queued by a resize, and the stop may have gone with its holder in the meantime.
    if (x->holder)
        object_method(x->holder, S("refit"));
}

void free_later(t_tourguide *x, symbol *, long, atom *) { object_free(x); }

// Receives the notices of the objects the tour attached itself to. The free branches test for the
// tour's own fields first, so the last one is left with senders that match none of them, such as
// mask boxes.
void *tourguide_notify(t_tourguide *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("tour_mouseup") && data) {
        atom a;
        atom_setsym(&a, (symbol *)data);
        // A move frees the patcher that holds the clicked button, so it waits until this notice
        // has returned.
        defer_low(x, as_method(button_action), nullptr, 1, &a);
    } else if (msg == S("tourmask_mousedown")) {
        if (data && x->windowview)
            object_method_typed(x->windowview, (symbol *)data, 0, nullptr, nullptr);
    } else if (msg == _sym_free && sender == x->window) {
        object_detach_byptr(x, x->window);
        x->window = x->windowview = nullptr;
        // The stop is the tour's own and goes now, without sliding out; the
        // tour itself goes once the window's freeing is over.
        x->freeing = 1;
        clear_stop(x);
        defer_low(x, as_method(free_later), nullptr, 0, nullptr);
    } else if (msg == _sym_attr_modified && sender == x->windowview && data &&
               (symbol *)object_method(data, _sym_getname) == _sym_rect) {
        defer_low(x, as_method(refit), nullptr, 0, nullptr);
    } else if (msg == _sym_free && sender == x->windowview) {
        x->windowview = nullptr;
    } else if (msg == _sym_free && sender == x->stopview) {
        x->stopview = nullptr;
        // The holder belonged to the view, so its pointer is dropped too and a queued refit finds
        // null.
        x->holder = nullptr;
    } else if (msg == _sym_free && sender == x->stoppatcher) {
        x->stoppatcher = nullptr;
    } else if (msg == _sym_free) {
        for (auto it = x->masks->begin(); it != x->masks->end(); ++it)
            if (it->box == sender) {
                // Erasing invalidates the iterator, hence the break; collect enters a box only
                // once, so there is nothing further to find.
                x->masks->erase(it);
                break;
            }
    }
    return nullptr;
}

// The tour's own commands: none, so every command the current stop does not
// name is disabled while the tour runs.
long tourguide_updatecommand(t_tourguide *x, symbol *command, long *handled)
{
    const bool named = x->maskcommands->count(command) || x->buttoncommands->count(command);
    if (handled)
        *handled = named ? 0 : 1;
    return named ? 0 : object_commandenabled(&x->ob, command);
}

// Where the tour stands: the current stop's index (-1 before the first), the
// tour window's patcher and the stop's patcher and view (null when none).
void tourguide_getstate(t_tourguide *x, long *current, object **window, object **stoppatcher,
                        object **stopview)
{
    *current = x->current;
    *window = x->window;
    *stoppatcher = x->stoppatcher;
    *stopview = x->stopview;
}

// Puts the tester patcher in the place of the current stop without touching current, so a later
// "next" or "prev" counts from the stop shown before.
void tourguide_dblclick(t_tourguide *x)
{
    if (!x->windowview)
        return;
    clear_stop(x);
    load_stop(x, S("tourtester.kivpat"), false, 1, 0);
}

// After end_tour or the window's own closing, window is already null and only the lists are left
// to delete. A tour freed with its window still open frees the window here. The lists go last, as
// clear_stop still walks them.
void tourguide_free(t_tourguide *x)
{
    x->freeing = 1;
    clear_stop(x);
    if (x->windowview)
        object_detach_byptr(x, x->windowview);
    if (x->window)
        release(x, &x->window);
    delete x->stops;
    delete x->ids;
    delete x->masks;
    delete x->maskcommands;
    delete x->buttoncommands;
}

void *tourguide_new(symbol *name)
{
    auto *x = (t_tourguide *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->name = name ? name : _sym_nothing;
    x->stops = new std::vector<TourStop>;
    x->ids = new std::map<symbol *, long>;
    x->masks = new std::vector<TourMask>;
    x->maskcommands = new std::set<symbol *>;
    x->buttoncommands = new std::set<symbol *>;
    x->current = x->previous = -1;
    x->width = 800, x->height = 600;
    x->title = gensym_tr("Welcome");
    x->locked = 1;
    const double overlay[4] = {0, 0, 0, 0.4}, bg[4] = {0.33, 0.33, 0.31, 1};
    std::copy(overlay, overlay + 4, x->overlay);
    std::copy(bg, bg + 4, x->bgcolor);
    // Read after the defaults are in place, so whatever the file leaves out keeps them, such as
    // 800 by 600 and locked.
    read_tour(x);
    return x;
}

void kiv_startuptour(object *kiv, symbol *, long, atom *);

}  // namespace

// "showtour" (a tour file's name): a new tour, started; a tour that could
// not be read does nothing. The answer is 0 either way.
long kiv_showtour(object *, symbol *name)
{
    if (!name || !*name->name)
        return 0;
    atom a;
    atom_setsym(&a, name);
    object *tour = (object *)object_new_typed(_sym_box, S("tourguide"), 1, &a);
    if (!tour)
        return 0;
    object_method(tour, _sym_bang);
    // A tour whose window did not open has nothing that would free it.
    if (!cast(tour)->window)
        object_free(tour);
    return 0;
}

namespace {

void kiv_startuptour(object *kiv, symbol *, long, atom *)
{
    // The flag is cleared in tourguide_bang, not here, so a start-up tour that could not be read
    // leaves it set.
    if (g_startuptour)
        kiv_showtour(kiv, S("kiv_startuptour.kivtour"));
}

// Help > Guided Tour: the start-up tour again, whenever the user asks.
void kiv_forcestartuptour(object *kiv, symbol *, long, atom *)
{
    kiv_showtour(kiv, S("kiv_startuptour.kivtour"));
}

}  // namespace

// Hands out a copy of the list, but the box pointers in it still belong to the stop patcher and
// are good only as long as that stop.
std::vector<TourMask> tourguide_masks(object *tour)
{
    t_tourguide *x = cast(tour);
    return x ? *x->masks : std::vector<TourMask>{};
}

long tourguide_direction(object *tour)
{
    t_tourguide *x = cast(tour);
    return x ? x->direction : 0;
}

// An object that is not a tour gives four zeros, an overlay that is fully clear.
void tourguide_overlaycolour(object *tour, double rgba[4])
{
    const double none[4] = {0, 0, 0, 0};
    t_tourguide *x = cast(tour);
    std::copy(x ? x->overlay : none, (x ? x->overlay : none) + 4, rgba);
}

// An object that is not a tour counts as one being freed, so the answer is true for null as well.
bool tourguide_freeing(object *tour)
{
    t_tourguide *x = cast(tour);
    return !x || x->freeing;
}

object *tourguide_window(object *tour)
{
    t_tourguide *x = cast(tour);
    return x ? x->window : nullptr;
}

void tour_initclass()
{
    // The class pointer guards against a second registration, and it is also what cast compares
    // with.
    if (g_class)
        return;
    kivclass *c = class_new("tourguide", as_method(tourguide_new), as_method(tourguide_free),
                            sizeof(t_tourguide), nullptr, ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(tourguide_bang), "bang", 0);
    class_addmethod(c, as_method(tourguide_dblclick), "dblclick", 0);
    class_addmethod(c, as_method(tourguide_getstate), "getstate", ATOM_CANT, 0);
    class_addmethod(c, as_method(tourguide_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(tourguide_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_class = c;
    tour_sethandlers();
}

// May run more than once, at the start and again from tour_initclass, each time with the same
// three handlers.
void tour_sethandlers()
{
    kivobj_sethandler("showtour", as_method(kiv_showtour));
    kivobj_sethandler("startuptour", as_method(kiv_startuptour));
    kivobj_sethandler("forcestartuptour", as_method(kiv_forcestartuptour));
}
