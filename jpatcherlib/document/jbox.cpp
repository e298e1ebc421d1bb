// The box: the record user-interface classes embed after their header, its
// class set-up and lifecycle (jbox_initclass, jbox_new, jbox_ready,
// jbox_free), redraw requests, and the inlets and outlets of the held object
// with the order in which an outlet reaches its cords. Main thread only.

#include "kiv/jbox.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/cordorder.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/atombuf.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/obex.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/textfield.h"

#include <algorithm>
#include <string>
#include <cstdlib>
#include <unordered_map>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <atomic>
#include <unordered_set>
#include <vector>

void jbox_storetext(char **slot, const char *text)
{
    char *copy = nullptr;
    if (text && *text) {
        size_t n = strlen(text);
        copy = (char *)sysmem_newptr((t_ptr_size)n + 1);
        if (copy)
            memcpy(copy, text, n + 1);
    }
    if (*slot)
        sysmem_freeptr(*slot);
    *slot = copy;
}

void jbox_tellpatcher(t_jbox *b, symbol *what)
{
    if (b->b_patcher && (b->b_boxstate & JBOX_STATE_READY))
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, what);
}

namespace {

std::unordered_set<kivclass *> &box_classes()
{
    static std::unordered_set<kivclass *> classes;
    return classes;
}
void apply_entry(t_jbox *b, t_dictionary *d, symbol *key)
{
    long argc = 0;
    atom *argv = nullptr;
    if (dictionary_getatoms(d, key, &argc, &argv) == 0 && argc > 0)
        object_attr_setvalueof(b, key, argc, argv);
}

// The keys of a dictionary as they stand when it is made.
class GivenKeys
{
public:
    explicit GivenKeys(t_dictionary *from) : d(from)
    {
        dictionary_getkeys(d, &count, &keys);
        for (long i = 0; keys && i < count; i++)
            mask |= bit(keys[i]);
    }
    ~GivenKeys() { dictionary_freekeys(d, count, keys); }
    GivenKeys(const GivenKeys &) = delete;
    GivenKeys &operator=(const GivenKeys &) = delete;
    // Most keys asked for are not given: a bit of each given key's address
    // turns them away without a pass over the keys.
    bool has(symbol *key) const
    {
        return (mask & bit(key)) && std::find(keys, keys + count, key) != keys + count;
    }

private:
    static uint64_t bit(const symbol *key) { return uint64_t{1} << (((uintptr_t)key >> 4) & 63); }
    t_dictionary *d;
    long count = 0;
    symbol **keys = nullptr;
    uint64_t mask = 0;
};

bool class_is_textbox(symbol *name)
{
    return name == _sym_newobj || name == _sym_message || name == _sym_comment;
}

}  // namespace
// ---- Class set-up ----

KIV_EXPORT long jbox_initclass(kivclass *c, long flags)
{
    if (!c)
        return -1;
    c->flags |= CLASS_FLAG_BOX;
    class_set_ui(c);
    class_obexoffset_set(c, (long)offsetof(t_jbox, b_obex));
    box_classes().insert(c);
    jbox_attrs_register(c, flags);
    // No box gets smaller than this through a size change.
    class_attr_addattr_parse(c, _sym_patching_size, "min", _sym_float64, 0, "10. 10.");
    class_addmethod(c, as_method(jbox_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(jbox_notify), "notify", ATOM_CANT, 0);
    jbox_addmessages(c);
    if (g_jpatcher_hooks.box_adddragmessages)
        g_jpatcher_hooks.box_adddragmessages(c);
    jbox_addtextmessages(c, flags);
    // Text boxes look alike unless their class paints itself (a later
    // "paint" replaces this one).
    if (flags & JBOX_TEXTFIELD)
        class_addmethod(c, as_method(jbox_paint_textbox), "paint", ATOM_CANT, 0);
    return 0;
}

namespace {

// Asked many times per box while a patcher loads, mostly of one class after
// another of the same: the last box class found answers without the set. A
// class never leaves the set, so the one kept stays a box's.
std::atomic<kivclass *> g_last_box_class{nullptr};

// The box test, here for both the exported test and the cast, which would
// otherwise reach it through a call of the exported name.
inline bool is_box(object *x)
{
    if (!x || x->magic != OBJECT_MAGIC)
        return false;
    kivclass *c = object_class_inline(x);
    if (c && c == g_last_box_class.load(std::memory_order_relaxed))
        return true;
    if (!box_classes().count(c))
        return false;
    g_last_box_class.store(c, std::memory_order_relaxed);
    return true;
}

}  // namespace

KIV_EXPORT long jbox_isbox(object *x) { return is_box(x) ? 1 : 0; }

t_jbox *jbox_cast(object *x) { return is_box(x) ? (t_jbox *)x : nullptr; }

// ---- The text field, made when first asked for ----

namespace {

// A box of a class that defers its text field keeps only its text until
// something draws, measures, edits or reads the field: a patcher loaded and
// never shown holds no fields. The record sits in b_pending and is gone
// once the field is made.
struct waiting_text {
    char ready;  // jbox_ready ran
    char text[1];
};

struct deferring_class {
    kivclass *c;
    jbox_fieldsetup setup;
};
std::vector<deferring_class> &deferring_classes()
{
    static std::vector<deferring_class> all;
    return all;
}

const deferring_class *deferring(kivclass *c)
{
    for (const deferring_class &k : deferring_classes())
        if (k.c == c)
            return &k;
    return nullptr;
}

// Only boxes of a deferring class use b_pending this way; for others the
// word is left to the class.
waiting_text *waiting_field(const t_jbox *b)
{
    if (b->b_textfield || !b->b_pending || !deferring(object_class(const_cast<object *>(&b->b_ob))))
        return nullptr;
    return (waiting_text *)b->b_pending;
}

bool defer_field(t_jbox *b, const char *text)
{
    if (!deferring(object_class(b)))
        return false;
    const size_t n = text ? strlen(text) : 0;
    auto *w = (waiting_text *)sysmem_newptr((t_ptr_size)(offsetof(waiting_text, text) + n + 1));
    if (!w)
        return false;
    w->ready = 0;
    memcpy(w->text, text ? text : "", n + 1);
    b->b_pending = w;
    return true;
}

void make_field(t_jbox *b, const char *text, const waiting_text *w)
{
    atom owner;
    atom_setobj(&owner, b);
    b->b_textfield = (object *)object_new_typed(_sym_nobox, _sym_textfield, 1, &owner);
    if (!b->b_textfield)
        return;
    if (text && *text)
        textfield_settext((t_textfield *)b->b_textfield, text);
    if (!w)
        return;
    if (const deferring_class *k = deferring(object_class(b)))
        k->setup((t_textfield *)b->b_textfield);
    if (w->ready)
        object_attr_setchar(b->b_textfield, gensym("ready"), 1);
}

}  // namespace

void jbox_deferfield(kivclass *c, jbox_fieldsetup setup)
{
    if (c && setup && !deferring(c))
        deferring_classes().push_back({c, setup});
}

t_textfield *jbox_textfield(t_jbox *b)
{
    if (!b)
        return nullptr;
    if (waiting_text *w = waiting_field(b)) {
        make_field(b, w->text, w);
        if (b->b_textfield) {
            sysmem_freeptr(w);
            b->b_pending = nullptr;
        }
    }
    return (t_textfield *)b->b_textfield;
}

bool jbox_hastextfield(const t_jbox *b) { return b && (b->b_textfield || waiting_field(b)); }

const char *jbox_waitingtext(const t_jbox *b)
{
    const waiting_text *w = b ? waiting_field(b) : nullptr;
    return w ? w->text : nullptr;
}

// ---- Lifecycle ----

namespace {

// The patcher and the dictionary a box is made with: a dictionary
// constructor's one dictionary holds its patcher under "#P"; other classes
// take the patcher first and the dictionary after it.
void box_arguments(kivclass *c, long argc, atom *argv, object **patcher, t_dictionary **d)
{
    if (c->flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR) {
        *d = (t_dictionary *)object_dictionaryarg(argc, argv);
        if (*d)
            dictionary_getobject(*d, _sym_pound_P, patcher);
        if (!*patcher)
            error("no patcher in box dictionary constructor");
        return;
    }
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ)
        *patcher = (object *)atom_getobj(argv);
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_OBJ)
        *d = (t_dictionary *)object_dictionaryarg(argc - 1, argv + 1);
}

// The box's defaults: the class's flags, the patcher's font, and style-aware
// attributes inheriting.
void init_box_fields(t_jbox *b, long flags, const jpatcher_record *p, object *patcher)
{
    b->b_patcher = p ? patcher : nullptr;
    b->b_patching_rect = b->b_presentation_rect = {0, 0, 0, 0};
    b->b_hidden = p && p->hidenewboxes ? 1 : 0;
    b->b_varname = b->b_id = b->b_prototypename = _sym_nothing;
    b->b_hint = b->b_annotation = nullptr;
    b->b_flags = flags;
    b->b_drawfirstin = (flags & JBOX_DRAWFIRSTIN) ? 1 : 0;
    b->b_drawborder = (flags & JBOX_NODRAWBOX) ? 0 : 1;
    b->b_drawinlast = (flags & JBOX_DRAWINLAST) ? 1 : 0;
    b->b_nogrow = (flags & JBOX_NOGROW) ? 1 : 0;
    b->b_growy = (flags & JBOX_GROWY) ? 1 : 0;
    b->b_growboth = (flags & JBOX_GROWBOTH) ? 1 : 0;
    b->b_ignoreclick = (flags & JBOX_IGNORELOCKCLICK) ? 1 : 0;
    b->b_canhilite = (flags & JBOX_HILITE) ? 1 : 0;
    b->b_background = (flags & JBOX_BACKGROUND) ? 1 : 0;
    b->b_mousedragdelta = (flags & JBOX_MOUSEDRAGDELTA) ? 1 : 0;
    b->b_drawiolocked = (flags & JBOX_DRAWIOLOCKED) ? 1 : 0;
    b->b_drawframe = (flags & JBOX_DRAWBACKGROUND) ? 1 : 0;
    b->b_color = {1, 1, 1, 1};
    b->b_useimagebuffer = 1;
    b->b_fontname = p ? p->fontname : gensym("Arial");
    b->b_fontsize = p ? p->fontsize : 12.0;
    b->b_fontface = p ? (char)p->fontface : 0;
    b->b_textjustification = p ? (char)p->textjustification : 0;
    b->b_boxstate = JBOX_STATE_LAYOUTPENDING;
    b->b_textinfo = 0;
    // Style-aware attributes start inheriting; a saved value that differs
    // from what they inherit then becomes the box's own.
    if (g_jpatcher_hooks.box_initstyle)
        g_jpatcher_hooks.box_initstyle(&b->b_ob);
}

// What the box's dictionary gives that is used once the box is in its
// patcher.
struct box_entries {
    symbol *given_id = nullptr;
    const char *text = nullptr;
    std::string shown;  // the text with frozen arguments put in
    symbol *orderbefore = nullptr;
    int64_t orderfront = 0;
};

// The text of a saved box: "text" as a string or a symbol, else its text
// field's.
const char *saved_text(t_dictionary *d)
{
    const char *text = nullptr;
    if (dictionary_getstring(d, _sym_text, &text) == 0)
        return text;
    symbol *t = nullptr;
    if (dictionary_getsym(d, _sym_text, &t) == 0 && t)
        text = t->name;
    object *tf = nullptr;
    if (!text && dictionary_getdictionary(d, _sym_textfield, &tf) == 0 && tf &&
        dictionary_getstring((t_dictionary *)tf, _sym_text, &text) != 0 &&
        dictionary_getsym((t_dictionary *)tf, _sym_text, &t) == 0 && t)
        text = t->name;
    return text;
}

// Applies the saved entries the box has attributes for.
void read_box_dictionary(t_jbox *b, t_dictionary *d, box_entries &e)
{
    e.text = saved_text(d);
    symbol *cls = nullptr;
    if (e.text && dictionary_getsym(d, _sym_kivclass, &cls) == 0 && cls == _sym_newobj)
        b->b_newobjtext = 1;
    if (e.text) {
        e.shown = jbox_frozen_replacetext(b, e.text);
        e.text = e.shown.c_str();
    }
    jbox_frozen_replaceentries(b, d);
    // Older dictionaries give "rect" for the patching rectangle.
    if (!dictionary_hasentry(d, _sym_patching_rect) && dictionary_hasentry(d, _sym_rect)) {
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(d, _sym_rect, &n, &v) == 0 && n >= 4)
            dictionary_appendatoms(d, _sym_patching_rect, n, v);
    }
    // A box gives few of the many entries looked for here, and each missing
    // one would cost a lookup: the keys it gives are read once.
    GivenKeys given(d);
    for (symbol *key : {_sym_patching_rect, _sym_patching_position, _sym_presentation})
        if (given.has(key))
            apply_entry(b, d, key);
    if (given.has(_sym_presentation_rect)) {
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(d, _sym_presentation_rect, &n, &v) == 0 && n >= 4 &&
            atom_getfloat(v + 2) > 0 && atom_getfloat(v + 3) > 0)
            object_attr_setvalueof(b, _sym_presentation_rect, n, v);
    }
    if (given.has(_sym_presentation_position))
        apply_entry(b, d, _sym_presentation_position);
    for (symbol *key :
         {_sym_hint, _sym_hidden, _sym_fontname, _sym_fontface, _sym_fontsize, _sym_color})
        if (given.has(key) && object_attr_get(b, key))
            apply_entry(b, d, key);
    dictionary_getsym(d, _sym_id, &e.given_id);
    for (symbol *key : {_sym_background, _sym_ignoreclick, _sym_annotation})
        if (given.has(key))
            apply_entry(b, d, key);
    symbol *proto = nullptr;
    if (given.has(_sym_prototypename) && dictionary_getsym(d, _sym_prototypename, &proto) == 0 &&
        proto)
        b->b_prototypename = proto;
    if (given.has(_sym_orderbefore))
        dictionary_getsym(d, _sym_orderbefore, &e.orderbefore);
    if (given.has(_sym_orderfront))
        dictionary_getlong(d, _sym_orderfront, &e.orderfront);
    jbox_keeptextinfo(b, d);
}

// Links the box into its patcher, in the saved stacking order.
void link_into_patcher(t_jbox *b, jpatcher_record *p, object *patcher, const box_entries &e)
{
    jpatcher_linkbox(p, &b->b_ob);
    object *before = e.orderbefore
                         ? jpatcher_getboxfromid(patcher, jpatcher_mappedid(patcher, e.orderbefore))
                         : nullptr;
    if (before && before != &b->b_ob)
        jbox_orderbefore(&b->b_ob, before);
    else if (e.orderfront)
        jbox_bringtofront(&b->b_ob);
}

}  // namespace

KIV_EXPORT long jbox_new(t_jbox *b, long flags, long argc, atom *argv)
{
    if (!b)
        return 0;
    symbol *newest = _sym_g_kiv_newest;
    object *saved_newest = newest->thing;

    kivclass *c = object_class(b);
    object *patcher = nullptr;
    t_dictionary *d = nullptr;
    box_arguments(c, argc, argv, &patcher, &d);
    jpatcher_record *p = jpatcher_cast(patcher);

    object_obex_chuck(b, _sym_pound_B);
    object_obex_storeflags(b, _sym_pound_B, &b->b_ob, CONTAINER_FLAG_REFERENCE);
    init_box_fields(b, flags, p, patcher);

    box_entries e;
    if (d)
        read_box_dictionary(b, d, e);
    if (p)
        b->b_id = jpatcher_claimid(p, &b->b_ob, e.given_id);
    if (d && p)
        apply_entry(b, d, _sym_varname);
    jbox_frozen_fromdictionary(b, d);

    if (flags & JBOX_TEXTFIELD) {
        if (!defer_field(b, e.text))
            make_field(b, e.text, nullptr);
        if (d && jbox_hastextfield(b))
            apply_entry(b, d, _sym_textcolor);
    }
    if (p)
        link_into_patcher(b, p, patcher, e);
    newest->thing = saved_newest;

    if (!class_is_textbox(class_nameget(c)))
        object_register(_sym_box, symbol_unique(), b);
    return p ? 0 : -1;
}

KIV_EXPORT void jbox_ready(t_jbox *b)
{
    if (!b)
        return;
    jbox_frozen_ready(b);
    if (b->b_textfield)
        object_attr_setchar(b->b_textfield, gensym("ready"), 1);
    else if (auto *w = waiting_field(b))
        w->ready = 1;
    if (b->b_patcher)
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, _sym_newobject);
    _sym_g_kiv_newest_box->thing = &b->b_ob;
    b->b_boxstate |= JBOX_STATE_READY;
}

KIV_EXPORT void jbox_free(t_jbox *b)
{
    if (!b)
        return;
    if (jpatcher_record *p = jpatcher_cast(b->b_patcher)) {
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, _sym_free);
        jpatcher_unlinkbox(p, &b->b_ob);
    }
    if (_sym_g_kiv_newest_box->thing == &b->b_ob)
        _sym_g_kiv_newest_box->thing = nullptr;
    jbox_frozen_free(b);
    if (b->b_textfield)
        object_free(b->b_textfield);
    b->b_textfield = nullptr;
    if (waiting_text *w = waiting_field(b)) {
        sysmem_freeptr(w);
        b->b_pending = nullptr;
    }
    if (b->b_boxatoms)
        atombuf_free((t_atombuf *)b->b_boxatoms);
    b->b_boxatoms = nullptr;
    jbox_storetext(&b->b_hint, nullptr);
    jbox_storetext(&b->b_annotation, nullptr);
    b->b_patcher = nullptr;
}

namespace {

// The views that show a box inside a sub-patcher box belong to the patcher
// of that sub-patcher box.
void queue_redraw(t_jbox *b)
{
    object *patcher = b->b_patcher;
    for (int hops = 0; patcher && hops < 1024; hops++) {
        jpatcher_record *p = jpatcher_cast(patcher);
        object *holder = p ? p->vnewobj : nullptr;
        if (!holder || jbox_boxclass(holder) != _sym_bpatcher)
            break;
        patcher = jbox_get_patcher(holder);
    }
    jpatcher_queueredraw(patcher);
}

}  // namespace

KIV_EXPORT void jbox_redraw(t_jbox *b)
{
    if (!b)
        return;
    b->b_redrawmode = 2;
    queue_redraw(b);
}

KIV_EXPORT void jbox_redrawcontents(t_jbox *b)
{
    if (!b)
        return;
    if (b->b_redrawmode != 2)
        b->b_redrawmode = 1;
    queue_redraw(b);
}

// ---- Inlets and outlets ----

KIV_EXPORT long jbox_getnuminlets(object *box)
{
    object *o = jbox_get_object(box);
    return o ? inlet_count_connectable(o) : 0;
}

KIV_EXPORT long jbox_getnumoutlets(object *box)
{
    object *o = jbox_get_object(box);
    return o ? outlet_count(o) : 0;
}

KIV_EXPORT void *jbox_getinlet(object *box, long index)
{
    object *o = jbox_get_object(box);
    if (!o || index < 0 || index >= inlet_count_connectable(o))
        return nullptr;
    return inlet_nth_connectable(o, index);
}

KIV_EXPORT void *jbox_getoutlet(object *box, long index)
{
    object *o = jbox_get_object(box);
    return o && index >= 0 ? outlet_nth(o, index) : nullptr;
}

KIV_EXPORT symbol *jbox_getoutlettype(object *box, long index)
{
    outlet *o = (outlet *)jbox_getoutlet(box, index);
    if (!o)
        return nullptr;
    return o->type ? o->type : _sym_nothing;
}

KIV_EXPORT object *jbox_fromobject(object *x)
{
    if (!x)
        return nullptr;
    if (jbox_isbox(x))
        return x;
    object *box = nullptr;
    if (object_obex_lookup(x, _sym_pound_B, &box) == 0 && jbox_isbox(box))
        return box;
    return nullptr;
}

KIV_EXPORT void jbox_sortoutlet(object *owner, void *outlet_record)
{
    outlet *o = (outlet *)outlet_record;
    if (!o || o->magic != OBJECT_MAGIC || !o->connections || !o->connections->next)
        return;
    if (cordorder_defer(owner))
        return;  // sorted once when the patcher's bulk bracket closes
    struct Entry {
        dll *c;
        double x, y;
    };
    std::vector<Entry> entries;
    kivclass *inlet_class = inlet_getclass();
    // The receiving place: the box's position, plus the tab's x when the
    // cord ends on an inlet other than the first.
    for (dll *c = o->connections; c; c = c->next) {
        object *r = c->receiver;
        long index = 0;
        if (r && object_class(r) == inlet_class) {
            index = inlet_ordinal((inlet *)r) + 1;
            r = ((inlet *)r)->owner;
        }
        t_rect rect = {0, 0, 0, 0}, tab = {0, 0, 0, 0};
        if (object *box = jbox_fromobject(r)) {
            rect = ((t_jbox *)box)->b_patching_rect;
            if (index > 0 && jbox_ioplacement(box, nullptr, index, &tab, nullptr, 0) == 0)
                rect.x += std::round(tab.x);
        }
        entries.push_back({c, rect.x, rect.y});
    }
    // Rightmost first; at one x the lowest first; equal places keep their
    // order (newest first).
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if ((long)a.x != (long)b.x)
            return (long)a.x > (long)b.x;
        return a.y > b.y;
    });
    critical_enter(0);
    for (size_t i = 0; i < entries.size(); i++) {
        entries[i].c->prev = i ? entries[i - 1].c : nullptr;
        entries[i].c->next = i + 1 < entries.size() ? entries[i + 1].c : nullptr;
    }
    o->connections = entries[0].c;
    outlet_cache_clear(o);
    critical_exit(0);
}
