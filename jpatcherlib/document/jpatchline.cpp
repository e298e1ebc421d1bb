// The patch cord "jpatchline": made from its dictionary or from its two
// ends, it plugs the kernel connection in (placeholder boxes grow the
// inlet or outlet it needs), asks the source box to re-sort that outlet's
// connections right to left, keeps bend points, colour, hidden and disabled
// states, writes its dictionary, and unplugs when freed. The patcher's views
// hear every change as a "linenotify". Main thread only.

#include "jpatcherlib/document/jpatchline_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/wiretap.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>

namespace {

kivclass *g_line_class = nullptr;
constexpr long kMaxMidpoints = 512;  // 1024 values

void line_notify(jpatchline_record *x, symbol *what)
{
    if (x->listed)
        jpatcher_notifyviews(x->patcher, _sym_linenotify, what, &x->ob);
}

void line_patchlineupdate(jpatchline_record *x, long added)
{
    if (!x->box1 || !x->box2)
        return;
    const jpatcher_symbols &S = jpatcher_syms();
    object *src = jbox_get_object(x->box1), *dst = jbox_get_object(x->box2);
    for (object *o : {src, dst}) {
        method m = o ? zgetfn(o, S.patchlineupdate) : nullptr;
        if (m)
            as_fn<long (*)(object *, object *, long, object *, long, object *, long)>(m)(
                o, &x->ob, added, src, (long)x->outletnum, dst, (long)x->inletnum);
    }
}

long line_plugin(jpatchline_record *x)
{
    if (!x->box1 || !x->box2)
        return -1;
    x->outlet = x->inlet = nullptr;
    void *o = jbox_getoutlet(x->box1, (long)x->outletnum);
    if (!o && jbox_get_bogus(x->box1))
        o = jbogus_makeoutlet(x->box1, (long)x->outletnum);
    void *i = jbox_getinlet(x->box2, (long)x->inletnum);
    if (!i && jbox_get_bogus(x->box2))
        i = jbogus_makeinlet(x->box2, (long)x->inletnum);
    if (!o || !i)
        return -1;
    if (!x->disabled && outlet_add((outlet *)o, i) != 0) {
        symbol *dstclass = object_classname(jbox_get_object(x->box2));
        object_error(jbox_get_object(x->box1), str_tr("error connecting outlet %d to %s inlet %d"),
                     (int)x->outletnum + 1, dstclass ? dstclass->name : "?", (int)x->inletnum + 1);
        return -1;
    }
    x->connected = 1;
    x->outlet = o;
    x->inlet = i;
    if (x->watch && x->watch->flags)
        jpatchline_addwiretap(&x->ob, (long)x->watch->number, (long)x->watch->flags);
    jbox_sortoutlet(x->box1, o);
    jpatchline_straightenends(x);
    line_notify(x, _sym_linechanged);
    line_patchlineupdate(x, 1);
    return 0;
}

void line_unplug(jpatchline_record *x)
{
    if (x->outlet && x->inlet) {
        x->connected = 0;
        line_patchlineupdate(x, 0);
        if (!x->disabled)
            outlet_rm((outlet *)x->outlet, x->inlet);
        x->outlet = x->inlet = nullptr;
    }
    line_notify(x, _sym_linechanged);
}

// A box named by an atom: a box object, or a symbol that is a box id (after
// the paste's id changes) or a scripting name.
object *line_resolve(object *patcher, const atom *a)
{
    if (atom_gettype(a) == ATOM_OBJ) {
        object *o = (object *)atom_getobj(a);
        return jbox_isbox(o) ? o : nullptr;
    }
    if (atom_gettype(a) != ATOM_SYM)
        return nullptr;
    symbol *id = jpatcher_mappedid(patcher, atom_getsym(a));
    if (object *box = jpatcher_getboxfromid(patcher, id))
        return box;
    return jpatcher_getnamedbox(patcher, atom_getsym(a));
}

// Reads one end of a cord from its entry; 1 when the dictionary has the
// entry (of any length), else 0.
long line_end(object *patcher, t_dictionary *d, symbol *key, object **box, int64_t *index)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, key, &n, &v) != 0)
        return 0;
    if (n >= 2) {
        *box = line_resolve(patcher, v);
        *index = atom_getlong(v + 1);
    }
    return 1;
}

bool midpoints_reserve(jpatchline_record *x, long count)
{
    if (count <= x->capacity)
        return true;
    double *grown =
        (double *)sysmem_resizeptr(x->midpoints, (t_ptr_size)(count * 2 * sizeof(double)));
    if (!grown)
        return false;
    x->midpoints = grown;
    x->capacity = (int32_t)count;
    return true;
}

long line_set_midpoints(jpatchline_record *x, void *, long argc, atom *argv)
{
    long pairs = argc / 2;
    if (pairs > kMaxMidpoints)
        pairs = kMaxMidpoints;
    if (!midpoints_reserve(x, pairs))
        return -1;
    double dx = 0, dy = 0;
    jpatcher_getoffset(x->patcher, &dx, &dy);
    for (long i = 0; i < pairs; i++) {
        x->midpoints[2 * i] = atom_getfloat(argv + 2 * i) + dx;
        x->midpoints[2 * i + 1] = atom_getfloat(argv + 2 * i + 1) + dy;
    }
    x->nummidpoints = pairs;
    jpatchline_straightenends(x);
    line_notify(x, _sym_linechanged);
    return 0;
}

long line_get_midpoints(jpatchline_record *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    long n = x->nummidpoints * 2;
    if (atom_alloc_array(n > 0 ? n : 1, argc, argv, &alloc))
        return -1;
    for (long i = 0; i < n; i++)
        atom_setfloat(*argv + i, x->midpoints[i]);
    *argc = n;
    return 0;
}

// An index out of range takes the last bend point; a cord without any
// stays as it is.
long line_removesegment(jpatchline_record *x, long i)
{
    if (x->nummidpoints < 1)
        return 0;
    if (i < 0 || i >= x->nummidpoints)
        i = x->nummidpoints - 1;
    for (long k = i; k + 1 < x->nummidpoints; k++) {
        x->midpoints[2 * k] = x->midpoints[2 * k + 2];
        x->midpoints[2 * k + 1] = x->midpoints[2 * k + 3];
    }
    x->nummidpoints--;
    line_notify(x, _sym_linechanged);
    return 0;
}

// "insertsegment" i x y: an index outside the bend points appends.
long line_insertsegment_msg(jpatchline_record *x, long i, double px, double py)
{
    return jpatchline_insertsegment(&x->ob, i, px, py);
}

long line_set_hidden(jpatchline_record *x, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    x->hidden = atom_getlong(argv) ? 1 : 0;
    line_notify(x, _sym_hidden);
    return 0;
}

long line_set_disabled(jpatchline_record *x, void *, long argc, atom *argv)
{
    if (!argc || !argv)
        return -1;
    jpatchline_set_disabled(&x->ob, atom_getlong(argv));
    return 0;
}

long line_set_color(jpatchline_record *x, void *, long argc, atom *argv)
{
    if (argc < 3 || !argv)
        return -1;
    t_jrgba c = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                 argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    jpatchline_setcolor(&x->ob, &c);
    return 0;
}

void *jpatchline_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return nullptr;
    if (atom_gettype(argv) != ATOM_OBJ || !jpatcher_cast((object *)atom_getobj(argv))) {
        error("jpatchline_new: missing patcher");
        return nullptr;
    }
    object *patcher = (object *)atom_getobj(argv);
    t_dictionary *d = nullptr;
    object *box1 = nullptr, *box2 = nullptr;
    int64_t outletnum = 0, inletnum = 0;
    // Whether the dictionary gives more than the two ends: most cords don't,
    // and then the optional entries are not looked for one by one.
    bool more = false;
    if (argc >= 2 && atom_gettype(argv + 1) == ATOM_OBJ &&
        object_classname((object *)atom_getobj(argv + 1)) == _sym_dictionary) {
        d = (t_dictionary *)atom_getobj(argv + 1);
        long ends = line_end(patcher, d, _sym_source, &box1, &outletnum);
        ends += line_end(patcher, d, _sym_destination, &box2, &inletnum);
        more = dictionary_getentrycount(d) > ends;
    } else {
        long at = 1;
        if (argc - at >= 2) {
            box1 = line_resolve(patcher, argv + at);
            outletnum = atom_getlong(argv + at + 1);
            at += 2;
        }
        if (argc - at >= 2) {
            box2 = line_resolve(patcher, argv + at);
            inletnum = atom_getlong(argv + at + 1);
        }
    }
    bool out_of_range = false;
    if (box1 && !jbox_get_bogus(box1) && outletnum + 1 > jbox_getnumoutlets(box1)) {
        object_error(box1, "%s", str_tr("patchcord outlet out of range: deleting patchcord"));
        out_of_range = true;
    }
    if ((!box1 && !box2) || (box1 && outletnum < 0) || (box2 && inletnum < 0))
        return nullptr;

    jpatchline_record *x = (jpatchline_record *)object_alloc(g_line_class);
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->box1 = box1;
    x->box2 = box2;
    x->outletnum = outletnum;
    x->inletnum = inletnum;
    // Bend points get their memory when the first is set: most cords have
    // none, and a patcher holds thousands of cords.
    x->capacity = 0;
    x->straightthresh = 6.0;
    jpatcher_get_patchlinecolor(patcher, &x->color);
    if (box1 && box2) {
        if (out_of_range || jpatchline_plugin_ends(&x->ob, nullptr, 0) != 0) {
            object_free(x);
            return nullptr;
        }
    }
    if (more) {
        for (symbol *key : {_sym_hidden, _sym_color, _sym_midpoints, _sym_disabled}) {
            long n = 0;
            atom *v = nullptr;
            if (dictionary_getatoms(d, key, &n, &v) != 0)
                continue;
            if (key == _sym_hidden && n)
                line_set_hidden(x, nullptr, n, v);
            else if (key == _sym_color)
                line_set_color(x, nullptr, n, v);
            else if (key == _sym_midpoints)
                line_set_midpoints(x, nullptr, n, v);
            else if (key == _sym_disabled && n)
                line_set_disabled(x, nullptr, n, v);
        }
    }
    jpatcher_addline(jpatcher_cast(patcher), &x->ob);
    x->listed = 1;
    line_notify(x, _sym_newobject);
    int64_t number = 0, flags = 0;
    if (more && dictionary_getlong(d, _sym_watchpoint_id, &number) == 0 &&
        dictionary_getlong(d, _sym_watchpoint_flags, &flags) == 0)
        jpatchline_addwiretap(&x->ob, (long)number, (long)flags);
    return x;
}

void line_dropwiretap(jpatchline_record *x);

void jpatchline_free(jpatchline_record *x)
{
    // The watchpoint goes first, while the connection it watches exists.
    line_dropwiretap(x);
    if (x->connected && x->box1 && x->box2) {
        if (x->probing)
            jpatchline_probemessage(&x->ob, _sym_endprobe, nullptr);
        x->probing = 0;
        line_unplug(x);
    }
    line_notify(x, _sym_free);
    if (x->listed)
        jpatcher_removeline(jpatcher_cast(x->patcher), &x->ob);
    if (x->midpoints)
        sysmem_freeptr(x->midpoints);
    x->midpoints = nullptr;
    delete x->watch;
    x->watch = nullptr;
}

// The watchpoint object goes; what was asked for stays.
void line_dropwiretap(jpatchline_record *x)
{
    object *w = jpatchline_wiretap(x);
    if (!w)
        return;
    x->watch->wiretap = nullptr;
    object_detach_byptr(x, w);
    wiretap_remove(w);
    object_free(w);
}

void line_removewiretap(jpatchline_record *x)
{
    if (x->watch)
        x->watch->flags = x->watch->number = 0;
    line_dropwiretap(x);
    line_notify(x, _sym_removewiretap);
}

void line_disablewiretap(jpatchline_record *x)
{
    if (object *w = jpatchline_wiretap(x)) {
        wiretap_set_flags(w, 0);
        x->watch->flags = 0;
    }
    line_notify(x, _sym_linechanged);
}

void line_addwiretap_msg(jpatchline_record *x, long number, long flags)
{
    jpatchline_addwiretap(&x->ob, number, flags);
}

long line_get_wiretap_info(jpatchline_record *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(2, argc, argv, &alloc))
        return -1;
    atom_setlong(*argv, x->watch ? x->watch->number : 0);
    atom_setlong(*argv + 1, x->watch ? x->watch->flags : 0);
    *argc = 2;
    return 0;
}

long line_set_wiretap_info(jpatchline_record *x, void *, long argc, atom *argv)
{
    if (argc < 2 || !argv)
        return 0;
    long number = (long)atom_getlong(argv), flags = (long)atom_getlong(argv + 1);
    if (!number && !flags)
        line_removewiretap(x);
    else
        jpatchline_addwiretap(&x->ob, number, flags);
    return 0;
}

long line_get_wiretap(jpatchline_record *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(1, argc, argv, &alloc))
        return -1;
    atom_setobj(*argv, jpatchline_wiretap(x));
    *argc = 1;
    return 0;
}

// Only the cord's own watchpoint reporting a new last message concerns it.
void line_notify_msg(jpatchline_record *x, symbol *s, symbol *msg, void *sender, void *data)
{
    object *w = jpatchline_wiretap(x);
    if (!w || sender != w || msg != _sym_attr_modified || !data)
        return;
    symbol *name = (symbol *)object_method((object *)data, _sym_getname);
    if (name == _sym_lastmessage)
        line_notify(x, gensym("watchpoint_gotmessage"));
    (void)s;
}

void line_startprobe(jpatchline_record *x)
{
    x->probing = 1;
    jpatchline_probemessage(&x->ob, _sym_startprobe, nullptr);
}

void line_endprobe(jpatchline_record *x)
{
    if (!x->probing)
        return;
    jpatchline_probemessage(&x->ob, _sym_endprobe, nullptr);
    x->probing = 0;
}

// The method "<type>_<name>" of the object behind the source outlet, or
// null.
method line_probemethod(jpatchline_record *x, const char *name, object **owner, long *ordinal)
{
    if (!x->box1 || !x->outlet)
        return nullptr;
    outlet *o = (outlet *)x->outlet;
    symbol *type = o->type;
    *owner = jbox_get_object(x->box1);
    *ordinal = (long)x->outletnum;
    if (!type || !*owner)
        return nullptr;
    char text[512];
    snprintf(text, sizeof text, "%s_%s", type->name, name);
    return zgetfn(*owner, gensym(text));
}

void line_getprobevalue(jpatchline_record *x, object *, long *count, atom **atoms)
{
    if (!count || !atoms)
        return;
    *count = 0;
    object *owner = nullptr;
    long ordinal = 0;
    method m = line_probemethod(x, "probevalue", &owner, &ordinal);
    if (!m)
        return;
    long status = -1, n = 0;
    atom *v = nullptr;
    as_fn<void (*)(object *, long, long, long *, long *, atom **)>(m)(owner, -1, ordinal, &status,
                                                                      &n, &v);
    if (status == 0) {
        *count = n;
        *atoms = v;
    }
}

long line_appendtodictionary_msg(jpatchline_record *x, t_dictionary *d)
{
    return jpatchline_appendtodictionary(&x->ob, d);
}

#define LINE_AT(f) (long)offsetof(jpatchline_record, f)

}  // namespace

KIV_EXPORT long jpatchline_insertsegment(object *line, long i, double x, double y)
{
    jpatchline_record *l = jpatchline_cast(line);
    if (!l)
        return KIV_ERR_GENERIC;
    const long n = l->nummidpoints;
    if (n >= kMaxMidpoints || (n >= l->capacity && !midpoints_reserve(l, l->capacity + 20)))
        return KIV_ERR_OUT_OF_MEM;
    if (i < 0 || i >= n)
        i = n;
    std::memmove(l->midpoints + 2 * i + 2, l->midpoints + 2 * i,
                 (size_t)(n - i) * 2 * sizeof(double));
    l->midpoints[2 * i] = x;
    l->midpoints[2 * i + 1] = y;
    l->nummidpoints++;
    line_notify(l, _sym_linechanged);
    return 0;
}

jpatchline_record *jpatchline_cast(object *x)
{
    return x && g_line_class && x->magic == OBJECT_MAGIC && object_class(x) == g_line_class
               ? (jpatchline_record *)x
               : nullptr;
}

kivclass *jpatchline_initclass(void)
{
    if (g_line_class)
        return g_line_class;
    kivclass *c = class_new("jpatchline", as_method(jpatchline_new), as_method(jpatchline_free),
                            sizeof(jpatchline_record), nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    class_obexoffset_set(c, LINE_AT(obex));
    class_addmethod(c, as_method(jpatchline_completeconnection), "completeconnection", ATOM_OBJ,
                    ATOM_LONG, 0);
    class_addmethod(c, as_method(line_appendtodictionary_msg), "appendtodictionary", ATOM_CANT, 0);
    jpatchline_addgeometrymethods(c);
    class_addmethod(c, as_method(line_removesegment), "removesegment", ATOM_LONG, 0);
    class_addmethod(c, as_method(line_insertsegment_msg), "insertsegment", ATOM_LONG, ATOM_FLOAT,
                    ATOM_FLOAT, 0);
    symbol *float64 = _sym_float64, *chr = _sym_char, *obj = _sym_object, *lng = _sym_long;
    class_addattr(c, (object *)attr_offset_array_new("midpoints", float64, 2 * kMaxMidpoints, 0,
                                                     as_method(line_get_midpoints),
                                                     as_method(line_set_midpoints), 0, 0));
    class_addattr(c, (object *)attr_offset_new("hidden", chr, 0, nullptr,
                                               as_method(line_set_hidden), LINE_AT(hidden)));
    class_addattr(c, (object *)attr_offset_new("disabled", chr, 0, nullptr,
                                               as_method(line_set_disabled), LINE_AT(disabled)));
    class_addattr(c, (object *)attr_offset_array_new("patchlinecolor", float64, 4, 0, nullptr,
                                                     as_method(line_set_color), 0, LINE_AT(color)));
    class_addattr(c, (object *)attr_offset_new("box1", obj, ATTR_FLAG_NOSET, nullptr, nullptr,
                                               LINE_AT(box1)));
    class_addattr(c, (object *)attr_offset_new("box2", obj, ATTR_FLAG_NOSET, nullptr, nullptr,
                                               LINE_AT(box2)));
    class_addattr(c, (object *)attr_offset_new("outletnum", lng, ATTR_FLAG_NOSET, nullptr, nullptr,
                                               LINE_AT(outletnum)));
    class_addattr(c, (object *)attr_offset_new("inletnum", lng, ATTR_FLAG_NOSET, nullptr, nullptr,
                                               LINE_AT(inletnum)));
    class_addmethod(c, as_method(line_addwiretap_msg), "addwiretap", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_removewiretap), "removewiretap", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_disablewiretap), "disablewiretap", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_notify_msg), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_startprobe), "startprobe", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_endprobe), "endprobe", ATOM_CANT, 0);
    class_addmethod(c, as_method(line_getprobevalue), "getprobevalue", ATOM_CANT, 0);
    class_addattr(c, (object *)attr_offset_array_new("wiretap_info", lng, 2, 0,
                                                     as_method(line_get_wiretap_info),
                                                     as_method(line_set_wiretap_info), 0, 0));
    class_addattr(c, (object *)attr_offset_new("straightthresh", float64, 0, nullptr, nullptr,
                                               LINE_AT(straightthresh)));
    class_addattr(c, (object *)attr_offset_new("wiretap", obj, ATTR_FLAG_NOSET,
                                               as_method(line_get_wiretap),
                                               as_method(attr_setreadonly), 0));
    jpatchline_addstateattributes(c);
    class_register(_sym_nobox, c);
    g_line_class = c;
    return c;
}

// Sets the missing end from box and index, when given, and plugs the cord in.
long jpatchline_plugin_ends(object *line, object *box, long index)
{
    jpatchline_record *x = jpatchline_cast(line);
    if (!x)
        return -1;
    if (x->connected) {
        error("jpatchline_completeconnection: connection already completed.");
        return -1;
    }
    if (box) {
        if (x->box1 && !x->box2) {
            x->box2 = box;
            x->inletnum = index;
        } else if (!x->box1) {
            x->box1 = box;
            x->outletnum = index;
        }
        jpatcher_cordsmoved(jpatcher_cast(x->patcher));
    }
    if (!x->box1 || !x->box2) {
        error("jpatchline_completeeconnection: not enough information.");
        return -1;
    }
    if (!jbox_getinlet(x->box2, (long)x->inletnum) && !jbox_get_bogus(x->box2)) {
        object_error(x->box2, "%s", str_tr("patchcord inlet out of range: deleting patchcord"));
        return -1;
    }
    return line_plugin(x);
}

KIV_EXPORT long jpatchline_appendtodictionary(object *line, t_dictionary *d)
{
    jpatchline_record *x = jpatchline_cast(line);
    if (!x || !d)
        return -1;
    atom end[2];
    atom_setsym(end, x->box1 ? jbox_get_id(x->box1) : _sym_nothing);
    atom_setlong(end + 1, x->outletnum);
    dictionary_appendatoms(d, _sym_source, 2, end);
    atom_setsym(end, x->box2 ? jbox_get_id(x->box2) : _sym_nothing);
    atom_setlong(end + 1, x->inletnum);
    dictionary_appendatoms(d, _sym_destination, 2, end);
    dictionary_appendlong(d, _sym_hidden, x->hidden);
    if (x->owncolor) {
        atom c[4];
        atom_setfloat(c, x->color.red);
        atom_setfloat(c + 1, x->color.green);
        atom_setfloat(c + 2, x->color.blue);
        atom_setfloat(c + 3, x->color.alpha);
        dictionary_appendatoms(d, _sym_color, 4, c);
    }
    if (x->nummidpoints > 0) {
        long n = x->nummidpoints * 2;
        atom *v = (atom *)sysmem_newptr((t_ptr_size)(n * (long)sizeof(atom)));
        if (v) {
            for (long i = 0; i < n; i++)
                atom_setfloat(v + i, x->midpoints[i]);
            dictionary_appendatoms(d, _sym_midpoints, n, v);
            sysmem_freeptr(v);
        }
    }
    if (object *w = jpatchline_wiretap(x)) {
        long number = wiretap_get_id(w);
        long flags = wiretap_get_flags(w);
        dictionary_appendlong(d, _sym_watchpoint_id, number);
        dictionary_appendlong(d, _sym_watchpoint_flags, flags);
    }
    dictionary_appendlong(d, _sym_disabled, x->disabled);
    return 0;
}

KIV_EXPORT long jpatchline_addwiretap(object *line, long number, long flags)
{
    jpatchline_record *x = jpatchline_cast(line);
    if (!x)
        return -1;
    if (!x->watch)
        x->watch = new jpatchline_watch{};
    x->watch->flags = flags;
    x->watch->number = number;
    if (object *w = x->watch->wiretap) {
        wiretap_set_flags(w, flags);
        line_notify(x, _sym_linechanged);
        return 0;
    }
    if (!x->outlet || !x->box1 || !x->box2)
        return 0;
    object *w = wiretap_new(x->outlet, jbox_get_object(x->box1), jbox_get_object(x->box2), x->inlet,
                            x->patcher, &x->ob, number, flags);
    if (!w)
        return -1;
    x->watch->wiretap = w;
    x->watch->number = wiretap_get_id(w);
    object_attach_byptr_register(x, w, _sym_nobox);
    line_notify(x, _sym_addwiretap);
    return 0;
}

KIV_EXPORT long jpatchline_probemessage(object *line, symbol *name, atom *)
{
    jpatchline_record *x = jpatchline_cast(line);
    if (!x || !name)
        return -1;
    object *owner = nullptr;
    long ordinal = 0;
    method m = line_probemethod(x, name->name, &owner, &ordinal);
    if (!m)
        return -1;
    as_fn<void (*)(object *)>(m)(owner);
    return 0;
}

void jpatchline_renumber(jpatchline_record *x)
{
    if (!x->connected)
        return;
    for (long i = 0; x->box2 && i < jbox_getnuminlets(x->box2); i++)
        if (jbox_getinlet(x->box2, i) == x->inlet) {
            x->inletnum = i;
            break;
        }
    for (long i = 0; x->box1 && i < jbox_getnumoutlets(x->box1); i++)
        if (jbox_getoutlet(x->box1, i) == x->outlet) {
            x->outletnum = i;
            break;
        }
    jbox_sortoutlet(x->box1, x->outlet);
    line_notify(x, _sym_linechanged);
}

KIV_EXPORT object *jpatchline_get_box1(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x ? x->box1 : nullptr;
}

KIV_EXPORT long jpatchline_get_outletnum(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x ? (long)x->outletnum : -1;
}

KIV_EXPORT object *jpatchline_get_box2(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x ? x->box2 : nullptr;
}

KIV_EXPORT long jpatchline_get_inletnum(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x ? (long)x->inletnum : -1;
}

KIV_EXPORT object *jpatchline_get_nextline(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    jpatcher_record *p = x ? jpatcher_cast(x->patcher) : nullptr;
    void *next = nullptr;
    if (p)
        linklist_next(p->lines, line, &next);
    return (object *)next;
}

KIV_EXPORT long jpatchline_get_hidden(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x ? x->hidden : 0;
}

KIV_EXPORT void jpatchline_set_hidden(object *line, long hidden)
{
    if (jpatchline_record *x = jpatchline_cast(line)) {
        atom a;
        atom_setlong(&a, hidden);
        line_set_hidden(x, nullptr, 1, &a);
    }
}

KIV_EXPORT long jpatchline_get_connected(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x ? x->connected : 0;
}

KIV_EXPORT long jpatchline_get_disabled(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x ? x->disabled : 0;
}

KIV_EXPORT void jpatchline_set_disabled(object *line, long disabled)
{
    jpatchline_record *x = jpatchline_cast(line);
    if (!x)
        return;
    char on = disabled ? 1 : 0;
    if (on == x->disabled)
        return;
    x->disabled = on;
    if (x->outlet && x->inlet) {
        if (on)
            outlet_rm((outlet *)x->outlet, x->inlet);
        else if (outlet_add((outlet *)x->outlet, x->inlet) == 0)
            jbox_sortoutlet(x->box1, x->outlet);
    } else if (!on && x->box1 && x->box2) {
        line_plugin(x);
    }
    if (void *o = x->box1 ? jbox_getoutlet(x->box1, (long)x->outletnum) : nullptr)
        outlet_notify((outlet *)o);
}

KIV_EXPORT long jpatchline_get_nummidpoints(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x ? x->nummidpoints : 0;
}

KIV_EXPORT void jpatchline_getcolor(object *line, t_jrgba *c)
{
    jpatchline_record *x = jpatchline_cast(line);
    if (!x || !c)
        return;
    if (x->owncolor)
        *c = x->color;
    else
        jpatcher_get_patchlinecolor(x->patcher, c);
}

KIV_EXPORT void jpatchline_setcolor(object *line, const t_jrgba *c)
{
    jpatchline_record *x = jpatchline_cast(line);
    if (!x || !c)
        return;
    t_jrgba deflt;
    jpatcher_get_patchlinecolor(x->patcher, &deflt);
    x->color = *c;
    x->owncolor = memcmp(&deflt, c, sizeof deflt) != 0 ? 1 : 0;
    line_notify(x, _sym_color);
}
