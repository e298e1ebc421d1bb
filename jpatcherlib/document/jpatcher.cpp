// The patcher class "jpatcher": the record, its making (empty, from a patcher
// dictionary, or from the older text form's rectangle), its defaults, the
// "pop" that ends a load, its box and cord bookkeeping (ids, scripting
// names), the traversal messages the object layer sends, and its release in
// the order that keeps every box's free method able to reach its patcher.
// Main thread only.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/jpatcher_services.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "kiv/jpatcher_messages.h"
#include "jpatcherlib/document/jpatchline_internal.h"
#include "jpatcherlib/document/jpatcher_windows.h"
#include "jpatcherlib/document/newobj.h"
#include "core/internal/layerhooks.h"
#include "core/internal/files.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/eventcontext.h"
#include "kiv/commonsyms.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

kivclass *g_jpatcher_class = nullptr;
long g_patcher_counter = 0;
// Finds a patcher by its "pat-" id. The pointers are not owned, so jpatcher_free must erase the
// entry or a lookup would return freed memory.
std::unordered_map<symbol *, object *> *g_patcher_ids = nullptr;

symbol *sym(const char *s) { return gensym(s); }

}  // namespace

const jpatcher_symbols &jpatcher_syms(void)
{
    // Filled in by position, so the order here must follow the fields of jpatcher_symbols exactly.
    // The symbols are made once, at the first call.
    static const jpatcher_symbols s = {sym("#PD"),
                                       sym("loadmess"),
                                       sym("patcherargs"),
                                       sym("numinlets"),
                                       sym("numoutlets"),
                                       sym("outlettype"),
                                       sym("appversion"),
                                       sym("textjustification"),
                                       sym("patchlineupdate"),
                                       sym("getnextloadbang"),
                                       sym("setnextloadbang"),
                                       sym("clean"),
                                       sym("aftersnapshotrestore")};
    return s;
}

// Answers the record only for an object of this class and null for anything else, null included.
// Until jpatcher_initclass has stored the class it answers null for every object. Callers use it
// both as a test and as a cast.
jpatcher_record *jpatcher_cast(object *x)
{
    return x && g_jpatcher_class && x->magic == OBJECT_MAGIC &&
                   object_class_inline(x) == g_jpatcher_class
               ? (jpatcher_record *)x
               : nullptr;
}

namespace {

// Runs before a dictionary is read, so each value here stands only where the document brings none
// of its own.
void jpatcher_initdefaults(jpatcher_record *p)
{
    p->rect = {0, 0, 640, 480};
    p->openrect = {0, 0, 0, 0};
    p->title = p->name = p->filename = _sym_nothing;
    p->path = 0;
    p->locked_bgcolor = p->editing_bgcolor = {1, 1, 1, 1};
    p->bgcolor_set = p->editing_bgcolor_set = 0;
    p->patchlinecolor = {0.3, 0.3, 0.3, 1.0};
    p->boguscolor = {0.7, 0.7, 0.7, 1.0};
    p->cansave = 1;
    p->gridsize[0] = p->gridsize[1] = 15.0;
    p->boxanimatetime = 200;
    p->enablehscroll = p->enablevscroll = 1;
    p->openinpresentation = 0;
    p->toolbarvisible = 1;
    p->statusbarvisible = 2;
    p->objectsnaponopen = 1;
    p->showrootpatcherontab = 1;
    p->save_frozen_text = 1;
    p->zoomfactor = 1.0;
    p->fileversion = 1;
    p->gridonopen = p->gridsnaponopen = 0;
    // A missing or empty preference falls back to Arial, and a size of zero or below falls back to
    // 12.
    symbol *font = preferences_defaultfontname();
    p->fontname = font && font != _sym_nothing ? font : gensym("Arial");
    double size = preferences_defaultfontsize();
    p->fontsize = size > 0 ? size : 12.0;
    p->fontface = 0;
    p->bglocked = 0;
    for (long &pin : p->toolbarpins)
        pin = 0;
    p->toolbars_unpinned_last_save = 0;
    p->tallnewobj = 0;
    p->devicewidth = 0;
    p->description = p->digest = p->tags = p->subpatcher_template = _sym_nothing;
    p->defaultfocusbox = p->globalpatchername = _sym_nothing;
    p->workspacedisabled = p->isolateaudio = 0;
    p->textjustification = 0;
    p->classnamespace = _sym_box;
    p->inlettargetwidth = 7.0;
    p->inletscaleratio = 0.85;
    p->inletinset = 6.0;
}

void jpatcher_newid(jpatcher_record *p)
{
    if (!g_patcher_ids)
        g_patcher_ids = new std::unordered_map<symbol *, object *>();
    // A patcher has one id at a time: the old entry goes before the new one is made. The counter
    // is raised first, so the first id is "pat-1", and no number is used twice.
    if (p->patcherid)
        g_patcher_ids->erase(p->patcherid);
    char text[32];
    snprintf(text, sizeof text, "pat-%ld", ++g_patcher_counter);
    p->patcherid = gensym(text);
    (*g_patcher_ids)[p->patcherid] = &p->ob;
}

// Ends a load: "#P" and "#B" go back to what they were when the patcher was
// made, and the patcher waits in the loadbang queue.
void jpatcher_pop(jpatcher_record *p, long show)
{
    _sym_pound_P->thing = p->loadparent;
    _sym_pound_B->thing = p->loadbox;
    // The flag can only raise visibility. With zero, the value read from the dictionary or the
    // arguments is kept.
    if (show)
        p->visible = 1;
    // Cleared before the patcher enters the queue, since from here on it counts as complete. In
    // the old text form this runs when the closing "pop" message arrives.
    p->importing = 0;
    if (g_jpatcher_hooks.loadbang_queueobject)
        g_jpatcher_hooks.loadbang_queueobject(&p->ob);
}

// A loading context (the loader finishing a patcher file, or a patcher
// being made) is open on this thread.
bool loading_context_open()
{
    // Contexts form a chain from the innermost outwards, and a loading context anywhere in it
    // counts, not just the top one.
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_CLASS_LOADING)
            return true;
    return false;
}

bool atom_is_number(const atom *a)
{
    return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT;
}

// Entries the patcher's loader handed over for its object extension (a
// device's volume and file name, its collective, host objects). A table
// handed over for this patcher is taken once; a sub-patcher takes what its
// loading parent passed down. The values stay their owner's: the extension
// holds them as references.
void jpatcher_takeobexprototype(jpatcher_record *p)
{
    static symbol *const s_inherited = gensym("##obexprototype##");
    static symbol *const s_vol = gensym("###pluginvol###");
    static symbol *const s_filename = gensym("###pluginfilename###");
    static symbol *const s_interface = gensym("##pluginterface##");
    static symbol *const s_plugcontext = gensym("plugcontext");
    static symbol *const s_collective = _sym_collective;
    static symbol *const s_defaults = _sym_defaults;
    static symbol *const s_RP = gensym("#RP");
    // Entries with this flag are passed on to the sub-patchers.
    constexpr long kInheritedFlag = 0x200;

    t_hashtab *table = (t_hashtab *)loader_takeobexprototype();
    // Remembers where the table came from. A table taken from the loader is filtered for
    // sub-patchers below; an inherited one has been filtered already and is passed on as it is.
    const bool consumed = table != nullptr;
    if (!table && p->loadparent) {
        object *inherited = nullptr;
        if (object_obex_lookup(p->loadparent, s_inherited, &inherited) == 0)
            table = (t_hashtab *)inherited;
    }
    if (!table)
        return;
    object *value = nullptr;
    for (symbol *key : {s_vol, s_filename})
        if (hashtab_lookup(table, key, &value) == 0)
            object_obex_storeflags(p, key, value, CONTAINER_FLAG_DATA);
    // Given to the patcher and then taken out of the table, so the loop below does not store the
    // collective a second time.
    if (hashtab_lookup(table, s_collective, &value) == 0 && value) {
        jpatcher_setcoll(&p->ob, value);
        hashtab_chuckkey(table, s_collective);
    }
    // The patcher's own object defaults apply unless a host says otherwise.
    long plugcontext = 2;
    object *host = nullptr;
    // Only a host object in the table can change the value from 2, and as long as it is 2 the
    // "defaults" entry is skipped in the loop.
    if (hashtab_lookup(table, s_interface, &host) == 0 && host)
        plugcontext = (long)object_attr_getlong(host, s_plugcontext);
    t_hashtab *passed = consumed ? hashtab_new(0) : nullptr;
    long count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(table, &count, &keys);
    for (long i = 0; i < count; ++i) {
        long flags = 0;
        if (hashtab_lookupflags(table, keys[i], &value, &flags) != 0)
            continue;
        if (keys[i] == s_defaults && plugcontext == 2)
            continue;
        object_obex_storeflags(p, keys[i], value, flags | CONTAINER_FLAG_REFERENCE);
        // Of the entries handed over, only those with the inherited flag reach the new table. An
        // entry without it is known to this patcher but not to its sub-patchers.
        if (passed && (flags & kInheritedFlag))
            hashtab_storeflags(passed, keys[i], value, flags | CONTAINER_FLAG_REFERENCE);
    }
    if (keys)
        sysmem_freeptr(keys);
    if (passed) {
        // Records which patcher took the table from the loader, so that each sub-patcher finds it
        // under "#RP" when it goes through the inherited entries.
        hashtab_storeflags(passed, s_RP, &p->ob, CONTAINER_FLAG_REFERENCE);
        object_obex_store(p, s_inherited, (object *)passed);
    } else {
        // Stored as a reference because the table belongs to a patcher further up; releasing it
        // with this sub-patcher would pull it away from the others.
        object_obex_storeflags(p, s_inherited, (object *)table, CONTAINER_FLAG_REFERENCE);
    }
}

// Makes a patcher from one dictionary, from at least four numbers, or empty. Global state is
// changed on the way ("#P", the current scheduler, the loading context) and must be put back
// before returning, so an early return added after those steps would have to undo them too.
void *jpatcher_new(symbol *, long argc, atom *argv)
{
    jpatcher_record *p = (jpatcher_record *)object_alloc(g_jpatcher_class);
    if (!p)
        return nullptr;
    if (!object_register(_sym_nobox, symbol_unique(), p)) {
        object_free(p);
        return nullptr;
    }
    // Both are saved now, because jpatcher_pop puts these saved values back and the free method
    // uses the first one as well.
    p->loadparent = _sym_pound_P->thing;
    p->loadbox = _sym_pound_B->thing;
    // Something other than a patcher may be bound to "#P"; only a real patcher may act as loading
    // parent, since the parent link is taken from it below.
    if (!jpatcher_cast(p->loadparent))
        p->loadparent = nullptr;
    // Objects made while the dictionary is read find their patcher through this binding, so it has
    // to be set before any box is created.
    _sym_pound_P->thing = &p->ob;
    p->creating = 1;
    // Clocks that the patcher's objects make while it loads belong to the
    // scheduler of the top-level patcher; a sub-patcher shares its loader's.
    static symbol *const s_S = gensym("#S");
    bool opened_context = false;
    t_scheduler *previous_scheduler = nullptr;
    if (p->loadparent) {
        if (t_scheduler *shared = scheduler_fromobject(p->loadparent))
            object_obex_storeflags(p, s_S, (object *)shared, CONTAINER_FLAG_REFERENCE);
    } else {
        // Opened only when no loading context exists yet. The flag makes sure that the end of this
        // function closes only a context opened here.
        if (!loading_context_open())
            opened_context = eventcontext_begin(EVENTCONTEXT_CLASS_LOADING,
                                                EVENTCONTEXT_VARIANT_CONSTRUCTION, 0, &p->ob);
        if (t_scheduler *own = scheduler_new()) {
            object_attr_setobj(own, _sym_owner, p);
            p->scheduler = (object *)own;
            object_obex_storeflags(p, s_S, p->scheduler, CONTAINER_FLAG_REFERENCE);
            // Chained, so the global poll runs the clocks of every opened
            // patcher: on the timer thread in overdrive, else the main loop.
            scheduler_chaintoglobal(own, 1);
            // The patcher's own scheduler is current while its objects are made, and the former
            // one is kept to be set again at the end.
            previous_scheduler = scheduler_set(own);
        }
    }
    p->boxes = linklist_new();
    p->lines = linklist_new();
    p->views = linklist_new();
    // Views and, below, pvars are only referred to: freeing the lists leaves their members alone.
    // Boxes and cords are different, and jpatcher_free releases them one by one.
    linklist_flags(p->views, CONTAINER_FLAG_REFERENCE);
    p->pvars = linklist_new();
    linklist_flags(p->pvars, CONTAINER_FLAG_REFERENCE);
    p->names = new std::unordered_map<symbol *, object *>();
    p->ids = new std::unordered_map<symbol *, object *>();
    p->idmap = new std::unordered_map<symbol *, symbol *>();
    p->loadbang_serial = -1;
    jpatcher_initdefaults(p);
    if (g_jpatcher_hooks.patcher_initstyle)
        g_jpatcher_hooks.patcher_initstyle(&p->ob);
    // Comes before the dictionary is read, so boxes made from it can already find the handed-over
    // entries in the patcher.
    jpatcher_takeobexprototype(p);
    jpatcher_windows_attachdefaults(&p->ob);
    jpatcher_newid(p);
    p->locked = 1;
    p->visible = 0;
    // Linked before the contents are made, so a nested object can walk up to the top patcher
    // during its own creation.
    p->parent = p->loadparent;
    if (p->parent && jbox_isbox(p->loadbox))
        p->vnewobj = p->loadbox;

    t_dictionary *d = (argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ)
                          ? (t_dictionary *)object_dictionaryarg(argc, argv)
                          : nullptr;
    if (d) {
        // The visible and locked entries are applied afterwards, over the values set earlier in
        // this function: a new patcher is locked and not visible unless the dictionary says
        // otherwise.
        jpatcher_fromdictionary(p, d);
        int64_t v = 0;
        if (dictionary_getlong(d, _sym_visible, &v) == 0)
            p->visible = v ? 1 : 0;
        if (dictionary_getlong(d, _sym_locked, &v) == 0)
            p->locked = v ? 1 : 0;
    } else if (argc >= 4 && argv && atom_is_number(argv) && atom_is_number(argv + 1) &&
               atom_is_number(argv + 2) && atom_is_number(argv + 3)) {
        // The numbers are x, y, width and height, then optionally locked and visible: 10 20 300
        // 200 0 1 gives a 300 by 200 patcher at 10, 20 that is unlocked and visible. Fewer than
        // four numbers leave the defaults.
        p->rect = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                   atom_getfloat(argv + 3)};
        if (argc >= 5 && atom_is_number(argv + 4))
            p->locked = atom_getlong(argv + 4) ? 1 : 0;
        if (argc >= 6 && atom_is_number(argv + 5))
            p->visible = atom_getlong(argv + 5) ? 1 : 0;
        p->oldformat = 1;
        if (!p->loadparent)
            p->path = path_getdefault();
        // Old text read from a document goes on to the lines that fill this
        // patcher and ends them with "pop"; made any other way, the patcher
        // is complete at once.
        p->importing = g_layer_hooks.loadbang_held && g_layer_hooks.loadbang_held() ? 1 : 0;
    }
    // A patcher still being filled from old text keeps its "#P" binding, so the lines that follow
    // reach it; every other one finishes its load here.
    if (!p->importing)
        jpatcher_pop(p, 0);
    // The scheduler exists only where it was made current above, so this undoes exactly that
    // change and leaves a sub-patcher's loader undisturbed.
    if (p->scheduler)
        scheduler_set(previous_scheduler);
    if (opened_context)
        eventcontext_end();
    p->creating = 0;
    p->loadingcontext = 0;
    return p;
}

// Runs "freebang" of every object, nested sub-patchers first; once per
// patcher.
void jpatcher_freebang(jpatcher_record *p)
{
    if (p->freebangdone)
        return;
    // Set before the walk, so a patcher reached again through a nested object does not start over.
    p->freebangdone = 1;
    // Works on a copy of the list, because a "freebang" method may itself add or remove boxes.
    std::vector<object *> boxes = jpatcher_items(p->boxes);
    for (object *box : boxes) {
        object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
        long index = 0;
        while (object *sub = object_subpatcher(o, &index, nullptr))
            if (jpatcher_record *q = jpatcher_cast(sub); q && q != p)
                jpatcher_freebang(q);
    }
    for (object *box : boxes) {
        object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
        if (zgetfn(o, _sym_freebang))
            object_method(o, _sym_freebang);
    }
}

// The order matters. "freebang" runs while everything still exists, then the cords go, then the
// boxes, then the scheduler, and the id and name tables last, since freeing boxes still uses them.
// The record itself is only stripped here of what it holds.
void jpatcher_free(jpatcher_record *p)
{
    if (p->boxes)
        jpatcher_freebang(p);
    const jpatcher_hooks &h = g_jpatcher_hooks;
    if (h.loadbang_deleteobject)
        h.loadbang_deleteobject(&p->ob);
    if (h.patcherfreed)
        h.patcherfreed(&p->ob);
    if (h.patcher_dropstyles)
        h.patcher_dropstyles(&p->ob);
    p->freeing = 1;
    if (p->assoc)
        object_method(p->assoc, _sym_pclose, p);
    object_notify(p, _sym_free, nullptr);
    if (p->views)
        object_free(p->views);
    p->views = nullptr;
    // Tells jpatcher_unlinkbox and jpatcher_removeline that the loops below have already taken the
    // item off its list, so they skip that step and do only the rest of their clean-up.
    p->freeinglists = 1;
    // Cords first, so that no box is freed while a cord still plugs into it.
    if (p->lines) {
        // The first item is fetched anew each time and the size is read again, so cords that
        // disappear as a side effect of freeing another cause no trouble. Taking it off the list
        // before freeing keeps a freed pointer out of the list.
        while (linklist_getsize(p->lines) > 0) {
            object *line = (object *)linklist_getindex(p->lines, 0);
            linklist_chuckindex(p->lines, 0);
            object_free(line);
        }
        object_free(p->lines);
        p->lines = nullptr;
    }
    if (p->boxes) {
        while (linklist_getsize(p->boxes) > 0) {
            object *box = (object *)linklist_getindex(p->boxes, 0);
            linklist_chuckindex(p->boxes, 0);
            object_free(box);
        }
        object_free(p->boxes);
        p->boxes = nullptr;
    }
    p->freeinglists = 0;
    // After the boxes, because clocks their objects made belong to this scheduler. The "#S"
    // reference is removed first, so nobody can look up a scheduler that is going away. A
    // sub-patcher has none of its own and skips this.
    if (p->scheduler) {
        object_obex_chuck(p, gensym("#S"));
        object_free(p->scheduler);
        p->scheduler = nullptr;
    }
    if (p->pvars)
        object_free(p->pvars);
    p->pvars = nullptr;
    jpatcher_setglobalname(p, _sym_nothing);
    // Needed for a patcher freed before its load ended, when "#P" still names it; later patchers
    // would otherwise take a freed object as their parent.
    if (_sym_pound_P->thing == &p->ob)
        _sym_pound_P->thing = p->loadparent;
    delete p->names;
    delete p->ids;
    delete p->idmap;
    p->names = nullptr;
    p->ids = nullptr;
    p->idmap = nullptr;
    if (p->newobjlog)
        object_free(p->newobjlog);
    delete p->deferred;
    p->deferred = nullptr;
    delete p->deferred_seen;
    p->deferred_seen = nullptr;
    // Drops the table of cords by box, which would otherwise outlive the record that points to it.
    jpatcher_cordsmoved(p);
    if (p->appversion)
        object_free(p->appversion);
    if (g_patcher_ids && p->patcherid)
        g_patcher_ids->erase(p->patcherid);
    jpatcher_services_free(p);
    jpatcher_freeextra(p);
}

}  // namespace

KIV_EXPORT long jpatcher_isloadingcontext(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !p->creating)
        return 0;
    // Asked once while the patcher is made; the answer holds until then.
    if (!p->loadingcontext)
        p->loadingcontext = loading_context_open() ? 2 : 1;
    return p->loadingcontext == 2;
}

namespace {

// Index 0 is the patcher itself: a window's patcher is reached this way.
object *jpatcher_subpatcher(jpatcher_record *p, long index, void *)
{
    // Any other index answers null, which ends a caller's loop after one step.
    return index == 0 ? &p->ob : nullptr;
}

object *jpatcher_getvnewobj(jpatcher_record *p) { return p->vnewobj; }
object *jpatcher_getparent(jpatcher_record *p) { return p->parent; }

// Calls fn for the patcher and then for every sub-patcher of its boxes not
// yet in the table, recording each; a non-zero answer sets *stop and ends
// the walk.
void jpatcher_traverseunique(jpatcher_record *p, method fn, void *argument, t_hashtab *seen,
                             long *stop)
{
    object *found = nullptr;
    // A patcher already in the table is passed over, so one that can be reached through several
    // boxes is visited once, and a loop in the nesting cannot run for ever.
    if (!seen || !stop || *stop || hashtab_lookup(seen, (symbol *)p, &found) == 0)
        return;
    // The table serves as a set: the patcher's address stands in as the key and is never read as a
    // symbol. It is entered before the callback runs, so the callback sees the patcher as already
    // visited.
    hashtab_storeflags(seen, (symbol *)p, (object *)p, CONTAINER_FLAG_DATA);
    typedef long (*visit_fn)(object *, void *);
    // The detour through a plain function type changes the generic method pointer to its real
    // signature. The callback must take an object and a pointer and answer a long.
    if (fn && reinterpret_cast<visit_fn>(reinterpret_cast<void (*)(void)>(fn))(&p->ob, argument)) {
        *stop = 1;
        return;
    }
    for (object *box : jpatcher_items(p->boxes)) {
        if (*stop)
            break;
        object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
        long index = 0;
        // The object moves the index on by itself; starting from 0, the loop ends when it answers
        // null. An object holding several patchers is thus followed into each one.
        while (object *sub = object_subpatcher(o, &index, argument)) {
            if (jpatcher_record *q = jpatcher_cast(sub))
                jpatcher_traverseunique(q, fn, argument, seen, stop);
            if (*stop)
                break;
        }
    }
}

void jpatcher_getnextloadbang(jpatcher_record *p, object **next)
{
    if (next)
        *next = p->nextloadbang;
}
// The link that lets patchers be chained for loading. The patcher only stores the pointer and
// neither owns nor checks it.
void jpatcher_setnextloadbang(jpatcher_record *p, object *next) { p->nextloadbang = next; }
void jpatcher_clean(jpatcher_record *p)
{
    if (g_jpatcher_hooks.markclean)
        g_jpatcher_hooks.markclean(&p->ob);
}
void jpatcher_popmsg(jpatcher_record *p, long show) { jpatcher_pop(p, show); }

long jpatcher_newobject_msg(jpatcher_record *p, symbol *s, long argc, atom *argv, atom *rv)
{
    return jpatcher_newobject(&p->ob, s, argc, argv, rv);
}

long jpatcher_appendtodictionary_msg(jpatcher_record *p, t_dictionary *d)
{
    return jpatcher_appendtodictionary(&p->ob, d);
}

void jpatcher_loadbang_msg(jpatcher_record *p) { jpatcher_loadbang(p); }

// A rectangle that has a size, or only a position (a zero width or height,
// or none at all).
bool template_rect(t_dictionary *t, symbol *key, t_rect *r)
{
    *r = {0, 0, 0, 0};
    return dictionary_gettrect(t, key, r) == 0 && r->width != 0 && r->height != 0;
}

void put_pair(t_dictionary *d, symbol *key, double a, double b)
{
    atom v[2];
    atom_setfloat(v, a);
    atom_setfloat(v + 1, b);
    dictionary_appendatoms(d, key, 2, v);
}

void put_rect(t_dictionary *d, symbol *key, double x, double y, double w, double h)
{
    t_rect r = {x, y, w, h};
    dictionary_appendtrect(d, key, &r);
}

// Replaces each named box by the template box of the dictionary, keeping
// the old box's id (so its cords find the new one), place in the drawing
// order, position and, with the keep flag, its hint, annotation and flags.
long jpatcher_replace(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    // The arguments are the dictionary, then optionally an integer as keep flag, then the boxes as
    // objects or names. Errors in the dictionary answer before any box is touched.
    if (argc < 2 || !argv || atom_gettype(argv) != ATOM_OBJ)
        return -1;
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(1, argv);
    if (!d)
        return -1;
    long n = 0;
    atom *boxes = nullptr;
    long err = dictionary_getatoms(d, _sym_boxes, &n, &boxes);
    if (err || n < 1)
        return err ? err : -1;
    // Only the first entry of "boxes" serves as the template, and every named box is replaced by
    // it.
    t_dictionary *first = (t_dictionary *)object_dictionaryarg(1, boxes);
    object *tmpl = nullptr;
    if (!first)
        return -1;
    if ((err = dictionary_getdictionary(first, _sym_box, &tmpl)) != 0 || !tmpl)
        return err ? err : -1;
    t_dictionary *T = (t_dictionary *)tmpl;
    t_rect tpatch, tpres;
    // The sizes are read before the loop, because each round deletes or overwrites these entries
    // in the same template.
    const bool patch_sized = template_rect(T, _sym_patching_rect, &tpatch);
    const bool pres_sized = template_rect(T, _sym_presentation_rect, &tpres);
    long at = 1;
    long keep = 0;
    if (at < argc && atom_gettype(argv + at) == ATOM_LONG)
        keep = (long)atom_getlong(argv + at++);
    for (; at < argc; at++) {
        object *old = nullptr;
        if (atom_gettype(argv + at) == ATOM_OBJ) {
            object *o = (object *)atom_getobj(argv + at);
            old = jbox_isbox(o) ? o : nullptr;
        } else if (atom_gettype(argv + at) == ATOM_SYM) {
            old = jpatcher_resolvebox(&p->ob, atom_getsym(argv + at), nullptr);
        }
        // A name that finds nothing, or a box standing in another patcher, is skipped without
        // ending the run. The result is 0 even if no box was replaced.
        if (!old || jbox_get_patcher(old) != &p->ob)
            continue;
        std::vector<atom> cords;
        for (object *o : jpatcher_items(p->lines))
            if (jpatchline_get_box1(o) == old || jpatchline_get_box2(o) == old) {
                cords.emplace_back();
                atom_setobj(&cords.back(), o);
            }
        atom *linedicts = nullptr;
        // The cords are written out while both their ends still exist; once the old box is gone
        // there would be nothing to describe them from.
        jpatcher_linestodictionaries(&p->ob, (long)cords.size(), cords.data(), &linedicts);
        t_rect patching{}, presentation{};
        jbox_getrect(old, _sym_patching_rect, &patching);
        jbox_get_presentation_rect(old, &presentation);
        const bool inpresentation = jbox_get_presentation(old) != 0;
        // The neighbour in the drawing order has to be read now, since the old box leaves the list
        // before the new one is made.
        object *next = jbox_get_nextobject(old);

        // The new box asks for the id that the old one gives up when it is freed. The cord
        // dictionaries name boxes by id, so they fit the new box unchanged.
        dictionary_appendsym(T, _sym_id, jbox_get_id(old));
        symbol *varname = jbox_get_varname(old);
        if (varname && varname != _sym_nothing)
            dictionary_appendsym(T, _sym_varname, varname);
        // With the keep flag the old box's values overwrite those in the template. Empty
        // annotation and hint are left out, so a template's own text stands in that case.
        if (keep) {
            const char *annotation = jbox_get_annotation(old), *hint = jbox_get_hint(old);
            if (annotation && *annotation)
                dictionary_appendstring(T, _sym_annotation, annotation);
            if (hint && *hint)
                dictionary_appendstring(T, _sym_hint, hint);
            dictionary_appendlong(T, _sym_background, jbox_get_background(old));
            dictionary_appendlong(T, _sym_hidden, jbox_get_hidden(old));
            dictionary_appendlong(T, _sym_ignoreclick, jbox_get_ignoreclick(old));
        }
        dictionary_deleteentry(T, _sym_patching_rect);
        dictionary_deleteentry(T, _sym_patching_position);
        // The place comes from the old box and the size from the template: an old box at 50, 60
        // and a template of 100 by 20 give 50, 60, 100, 20. Without a template size only the
        // position is written, leaving the size to the new box.
        if (patch_sized)
            put_rect(T, _sym_patching_rect, patching.x, patching.y, tpatch.width, tpatch.height);
        else
            put_pair(T, _sym_patching_position, patching.x, patching.y);
        dictionary_deleteentry(T, _sym_presentation_rect);
        dictionary_deleteentry(T, _sym_presentation_position);
        dictionary_deleteentry(T, _sym_presentation);
        if (inpresentation) {
            // A template with no presentation size lends its patching size, and if that is missing
            // too, only the position is carried over.
            double w = pres_sized ? tpres.width : tpatch.width,
                   h = pres_sized ? tpres.height : tpatch.height;
            if (w != 0 && h != 0)
                put_rect(T, _sym_presentation_rect, presentation.x, presentation.y, w, h);
            else
                put_pair(T, _sym_presentation_position, presentation.x, presentation.y);
            dictionary_appendlong(T, _sym_presentation, 1);
        }
        dictionary_deleteentry(T, _sym_orderbefore);
        dictionary_deleteentry(T, _sym_orderfront);
        // The new box is placed before the old one's follower, or in front of all when there was
        // none.
        if (next)
            dictionary_appendsym(T, _sym_orderbefore, jbox_get_id(next));
        else
            dictionary_appendlong(T, _sym_orderfront, 1);
        // Its cords go with it; they come back from their dictionaries.
        for (const atom &cord : cords)
            object_free((object *)atom_getobj(&cord));
        // The views hear of it while the box still exists, so they can still compare or ask it.
        // The box is then freed before pasting, because a live box would keep hold of the id and
        // the new one would get another.
        jpatcher_notifyviews(&p->ob, _sym_boxnotify, _sym_free, old);
        object_free(old);
        if (linedicts) {
            std::vector<atom> present;
            // Entries that did not become a dictionary are left out, so the paste sees usable
            // cords only.
            for (size_t i = 0; i < cords.size(); i++)
                if (atom_gettype(linedicts + i) == ATOM_OBJ)
                    present.push_back(linedicts[i]);
            dictionary_appendatoms(d, _sym_lines, (long)present.size(), present.data());
            sysmem_freeptr(linedicts);
        }
        jpatcher_pastefromdictionary(&p->ob, d);
        // The same dictionary serves the next box, which must not receive the cords of this one.
        dictionary_deleteentry(d, _sym_lines);
    }
    return 0;
}

// Copies every box and cord of the other patcher into this one (without
// "appversion", so boxes made meanwhile see the default version), with the
// local styles its boxes may name.
void jpatcher_pastefrompatcher(jpatcher_record *p, object *other)
{
    jpatcher_record *q = jpatcher_cast(other);
    // Pasting a patcher into itself is refused, as is anything that is not a patcher.
    if (!q || q == p)
        return;
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    // The styles go in with the boxes, so a style name that is local to the other patcher can
    // still be found here.
    jpatcher_stylestodictionary(&q->ob, d);
    jpatcher_doappendboxes(q, d, 0);
    jpatcher_doappendlines(q, d, 0);
    jpatcher_pastefromdictionary(&p->ob, d);
    object_free(d);
}

void jpatcher_addpvar(jpatcher_record *p, object *o)
{
    // An object already listed is not added again, so a single jpatcher_deletepvar is enough to
    // forget it.
    if (o && linklist_objptr2index(p->pvars, o) < 0)
        linklist_append(p->pvars, o);
}

void jpatcher_deletepvar(jpatcher_record *p, object *o)
{
    if (o)
        linklist_chuckobject(p->pvars, o);
}

// The object is only referred to. jpatcher_free sends it "pclose" with the patcher, so it has to
// be set back to null before the object goes away earlier than the patcher.
void jpatcher_setassoc(jpatcher_record *p, object *o) { p->assoc = o; }
object *jpatcher_getassoc(jpatcher_record *p) { return p->assoc; }

}  // namespace

// Builds and registers the class once and answers the same class afterwards. The methods come from
// several helpers, and the optional groups are added only when the upper layer has filled in the
// hook.
kivclass *jpatcher_initclass(void)
{
    if (g_jpatcher_class)
        return g_jpatcher_class;
    jpatcher_syms();
    kivclass *c = class_new("jpatcher", as_method(jpatcher_new), as_method(jpatcher_free),
                            sizeof(jpatcher_record), nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    class_obexoffset_set(c, (long)offsetof(jpatcher_record, obex));
    class_addmethod(c, as_method(jpatcher_subpatcher), "subpatcher", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_getvnewobj), "getvnewobj", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_getparent), "getparent", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_traverseunique), "traverseunique", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_newobject_msg), "newobject", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(jpatcher_appendtodictionary_msg), "appendtodictionary", ATOM_CANT,
                    0);
    class_addmethod(c, as_method(jpatcher_loadbang_msg), "loadbang", 0);
    class_addmethod(c, as_method(jpatcher_getnextloadbang), "getnextloadbang", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_setnextloadbang), "setnextloadbang", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_clean), "clean", 0);
    class_addmethod(c, as_method(jpatcher_popmsg), "pop", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(jpatcher_setassoc), "setassoc", ATOM_OBJ, 0);
    class_addmethod(c, as_method(jpatcher_getassoc), "getassoc", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_replace), "replace", ATOM_GIMME, 0);
    class_addmethod(c, as_method(jpatcher_getoverriddenprototype), "getoverriddenprototype",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_pastefrompatcher), "pastefrompatcher", ATOM_OBJ, 0);
    class_addmethod(c, as_method(jpatcher_addpvar), "addpvar", ATOM_OBJ, 0);
    class_addmethod(c, as_method(jpatcher_deletepvar), "deletepvar", ATOM_OBJ, 0);
    jpatcher_addconnectmethods(c);
    jpatcher_addattributes(c);
    jpatcher_addstateattributes(c);
    jpatcher_globalnames();
    if (g_jpatcher_hooks.patcher_addeditmethods)
        g_jpatcher_hooks.patcher_addeditmethods(c);
    jpatcher_registerinternals(c);
    jpatcher_services_initclass(c);
    jpatcher_addtraversalmessages(c);
    jpatcher_addcolorattributes(c);
    jpatcher_addboxordermessages(c);
    jpatcher_addquerymessages(c);
    jpatcher_addholdermessages(c);
    if (g_jpatcher_hooks.patcher_addstylemethods)
        g_jpatcher_hooks.patcher_addstylemethods(c);
    // A patcher's inlets are those of its inlet boxes alone.
    c->noinlet = 1;
    class_register(_sym_nobox, c);
    // Stored before the box and cord classes are set up, so from here on jpatcher_cast recognises
    // patchers and a repeated call returns at once.
    g_jpatcher_class = c;
    jpatchline_initclass();
    jbogus_initclass();
    jnewobj_initclass();
    inletoutlet_initclass();
    if (g_jpatcher_hooks.patcher_addwindowmethods)
        g_jpatcher_hooks.patcher_addwindowmethods(c);
    return c;
}

KIV_EXPORT void jpatcher_library_init(void) { jpatcher_initclass(); }

KIV_EXPORT object *jpatcher_new_fromdictionary(t_dictionary *d)
{
    if (!jpatcher_initclass())
        return nullptr;
    atom a;
    atom_setobj(&a, d);
    // A null dictionary is passed as zero arguments, which makes an empty patcher instead of
    // handing on an atom with a null object.
    return (object *)object_new_typed(_sym_nobox, _sym_jpatcher, d ? 1 : 0, &a);
}

// ---- Boxes, ids and names ----

void jpatcher_linkbox(jpatcher_record *p, object *box)
{
    // Background boxes stay below the others; a new box goes to the front
    // of its layer.
    if (jbox_get_background(box) || !jbox_isbox(box)) {
        // Counts the background boxes at the head of the list. With two of them followed by three
        // others, a new background box goes in at index 2, above its own kind and below the rest.
        long at = 0;
        for (object *o : jpatcher_items(p->boxes)) {
            if (!jbox_get_background(o))
                break;
            at++;
        }
        if (jbox_get_background(box))
            linklist_insertindex(p->boxes, box, at);
        else
            linklist_append(p->boxes, box);
    } else {
        linklist_append(p->boxes, box);
    }
}

// Removes every trace of a box that the patcher keeps: list entry, id, name, last object and edit
// log. It runs when a box goes away, so a new field that points to boxes needs a line here too.
void jpatcher_unlinkbox(jpatcher_record *p, object *box)
{
    // While the patcher frees its lists, the loop there has already taken the box off, and the
    // list must not be changed a second time.
    if (!p->freeinglists && p->boxes)
        linklist_chuckobject(p->boxes, box);
    symbol *id = jbox_get_id(box);
    if (id && p->ids)
        jpatcher_releaseid(p, box, id);
    symbol *name = jbox_get_varname(box);
    if (name && p->names)
        jpatcher_releasename(p, box, name);
    if (p->lastobject == box)
        p->lastobject = nullptr;
    // A freed box is never reached through the newest-box slot: its memory
    // may already hold another object.
    if (_sym_g_kiv_newest_box->thing == box)
        _sym_g_kiv_newest_box->thing = nullptr;
    jpatcher_walk_forget(box);
    if (p->newobjlog)
        linklist_chuckobject(p->newobjlog, box);
}

symbol *jpatcher_claimid(jpatcher_record *p, object *box, symbol *wanted)
{
    // A wanted id is granted when nobody has it, or when it is known but has no box. A null or
    // empty wish goes straight to the counter.
    auto held = wanted ? p->ids->find(wanted) : p->ids->end();
    if (wanted && wanted != _sym_nothing && (held == p->ids->end() || !held->second)) {
        (*p->ids)[wanted] = box;
        return wanted;
    }
    // The counter only grows and skips every id the patcher has known, so new
    // ids fill the gaps between the numbers a document brought (obj-1, obj-2
    // and obj-5 read: obj-3, obj-4, obj-6 next) but never name a box that was
    // removed: recorded edits still refer to it by that id.
    symbol *made = nullptr;
    do {
        char text[40];
        snprintf(text, sizeof text, "obj-%ld", ++p->idcounter);
        made = gensym(text);
    } while (p->ids->count(made));
    (*p->ids)[made] = box;
    // The box had to take another id, so the old one is noted with its replacement. Cords being
    // pasted still name the old id and are led to the right box by this.
    if (wanted && wanted != _sym_nothing) {
        (*p->idmap)[wanted] = made;
        if (p->pastemap)
            dictionary_appendsym(p->pastemap, wanted, made);
    }
    return made;
}

// A released id stays known without a box: only a box that asks for it by
// name (an undone removal) takes it again.
void jpatcher_releaseid(jpatcher_record *p, object *box, symbol *id)
{
    auto it = p->ids->find(id);
    // The id is given up only if this very box holds it. A box that never got its wish must not
    // release the id of the one that did.
    if (it != p->ids->end() && it->second == box)
        it->second = nullptr;
}

symbol *jpatcher_claimname(jpatcher_record *p, object *box, symbol *wanted)
{
    auto it = p->names->find(wanted);
    // A free name, or one this box has already, is granted as it is. Asking again for one's own
    // name therefore changes nothing.
    if (it == p->names->end() || it->second == box) {
        (*p->names)[wanted] = box;
        return wanted;
    }
    std::string base = wanted->name;
    size_t open = base.rfind('[');
    // A trailing bracket part is cut off before counting, so a taken "slider[3]" leads to
    // "slider[1]" and not to "slider[3][1]".
    if (!base.empty() && base.back() == ']' && open != std::string::npos)
        base.resize(open);
    // Takes the lowest free number: with "slider" and "slider[1]" in use the next one is
    // "slider[2]". A numbered name this box already holds is given back to it. The loop ends
    // because only finitely many names are taken.
    for (long counter = 1;; counter++) {
        symbol *candidate = gensym((base + "[" + std::to_string(counter) + "]").c_str());
        auto at = p->names->find(candidate);
        if (at == p->names->end()) {
            (*p->names)[candidate] = box;
            (*p->idmap)[wanted] = candidate;
            return candidate;
        }
        if (at->second == box)
            return candidate;
    }
}

void jpatcher_releasename(jpatcher_record *p, object *box, symbol *name)
{
    auto it = p->names->find(name);
    // Unlike an id, a name is erased altogether and the next box may have it at once. The check on
    // the holder protects a name that has passed to another box.
    if (it != p->names->end() && it->second == box)
        p->names->erase(it);
}

// ---- Cords ----

void jpatcher_cordsmoved(jpatcher_record *p)
{
    if (!p)
        return;
    delete p->cords;
    p->cords = nullptr;
}

void jpatcher_addline(jpatcher_record *p, object *line)
{
    // New cords go to the head of the list, so walking it meets the newest first.
    linklist_insertindex(p->lines, line, 0);
    p->lastline = line;
    jpatcher_cordsmoved(p);
}

void jpatcher_removeline(jpatcher_record *p, object *line)
{
    if (!p->freeinglists && p->lines)
        linklist_chuckobject(p->lines, line);
    if (p->lastline == line)
        p->lastline = nullptr;
    jpatcher_cordsmoved(p);
}

std::vector<object *> jpatcher_cordsof(jpatcher_record *p, object *box)
{
    std::vector<object *> found;
    if (!p || !p->lines || !box)
        return found;
    // Built for all boxes in one pass at the first question after a change; further questions are
    // a single lookup.
    if (!p->cords) {
        p->cords = new std::unordered_map<object *, std::vector<object *>>();
        for (object *line : jpatcher_items(p->lines)) {
            object *a = jpatchline_get_box1(line), *b = jpatchline_get_box2(line);
            if (a)
                (*p->cords)[a].push_back(line);
            // A cord from a box to itself is entered once, so it does not appear twice in that
            // box's answer.
            if (b && b != a)
                (*p->cords)[b].push_back(line);
        }
    }
    auto it = p->cords->find(box);
    if (it != p->cords->end())
        found = it->second;
    // The answer is a copy, so a caller can delete the cords in it one after another although each
    // deletion throws the table away.
    return found;
}

// ---- Boxes joining, notices, patcher ids ----

KIV_EXPORT long jpatcher_addbox(object *patcher, object *box)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    // Refuses a null box, the patcher itself and anything without a class before the box is read
    // further.
    if (!p || !box || box == patcher || !object_class(box))
        return KIV_ERR_INVALID_PTR;
    if (jbox_isbox(box)) {
        t_jbox *b = (t_jbox *)box;
        // Adding a box to the patcher it is in already succeeds without doing anything; moving it
        // straight from another patcher is refused.
        if (b->b_patcher)
            return b->b_patcher == patcher ? 0 : KIV_ERR_INVALID_PTR;
        b->b_patcher = patcher;
        // The box may end up with another id than it brought, so the result has to be stored back.
        // The id is settled before the box appears in the list.
        b->b_id = jpatcher_claimid(p, box, b->b_id);
        jpatcher_linkbox(p, box);
        // The box most recently made ready, which "objectname" names.
        _sym_g_kiv_newest_box->thing = box;
        return 0;
    }
    // A box stands in one patcher, and patchers nest as a tree: anything
    // else would be owned twice.
    jpatcher_record *nested = jpatcher_cast(box);
    // The second test refuses to put the top patcher inside one of its own descendants, which
    // would close the nesting into a ring with no top.
    if (jbox_get_patcher(box) || (nested && jpatcher_get_toppatcher(patcher) == box))
        return KIV_ERR_INVALID_PTR;
    linklist_append(p->boxes, box);
    // An object that is not a box has no patcher field, so its patcher is kept under "#P" in its
    // object extension.
    object_obex_store(box, _sym_pound_P, patcher);
    if (nested) {
        nested->parent = patcher;
        return 0;
    }
    // The patchers a box holds are sub-patchers of this one.
    long index = 0;
    while (object *sub = object_subpatcher(box, &index, nullptr)) {
        if (jpatcher_record *q = jpatcher_cast(sub); q && q != p) {
            q->parent = patcher;
            // Remembers which object holds the sub-patcher, so it can reach its holder as well as
            // its parent.
            q->vnewobj = box;
        }
    }
    return 0;
}

KIV_EXPORT void jpatcher_boxnotify(object *patcher, object *box, symbol *name)
{
    if (patcher && box && name)
        jpatcher_notifyviews(patcher, _sym_boxnotify, name, box);
}

std::vector<symbol *> jpatcher_allids(void)
{
    // The comparison skips the four characters of "pat-" and compares numbers, so "pat-9" comes
    // before "pat-10", which comparing the text would reverse.
    std::vector<symbol *> ids;
    if (g_patcher_ids)
        for (const auto &entry : *g_patcher_ids)
            ids.push_back(entry.first);
    // Oldest first: "pat-%ld" numbers grow with every patcher.
    std::sort(ids.begin(), ids.end(),
              [](symbol *a, symbol *b) { return atol(a->name + 4) < atol(b->name + 4); });
    return ids;
}

KIV_EXPORT object *jpatcher_frompatcherid(symbol *id)
{
    if (!g_patcher_ids || !id)
        return nullptr;
    auto it = g_patcher_ids->find(id);
    // An id whose patcher is gone was erased with it and answers null, so an id can be kept where
    // a pointer could not.
    return it == g_patcher_ids->end() ? nullptr : it->second;
}

// A snapshot of the list, which lets the callers above add or free items while they walk it. The
// objects are not copied, so one freed on the way must not be used again from the same vector.
std::vector<object *> jpatcher_items(t_linklist *list)
{
    std::vector<object *> items((size_t)std::max(0L, linklist_getsize(list)));
    // Cut to the number actually copied, so no unfilled null entries remain at the end.
    if (!items.empty())
        items.resize((size_t)linklist_makearray(list, (void **)items.data(), (long)items.size()));
    return items;
}

t_dictionary *jpatcher_pastemap(jpatcher_record *p) { return p ? p->pastemap : nullptr; }

// The kernel makes patchers (vpatcher_new) through its hook table.
namespace {
// Runs when the program is loaded, before any patcher exists, and only stores the function's
// address; the class itself is made at the first call. The constant is there solely to have an
// initialiser to run.
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.jpatcher_initclass = jpatcher_initclass;
    return true;
}();
}  // namespace
