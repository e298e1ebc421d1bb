// The jboxview record of a box whose object shows a view inside it
// (kiv/jboxview.h): its visibility and the four remembered sizes that
// hiding and showing the view swap, with the box's "growboth" and
// "drawinlast" restored when the view is hidden (a size of -1 is not set);
// the eight view attributes it adds to the box; one content view per
// patcher view that shows the box; and dragging the content with
// command-shift. Main thread.

#include "kiv/jboxview.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/patcher_boxes.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commands.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_views.h"
#include "kiv/registry.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// A size counts as usable only when both numbers are given. One with a single number, such as 200
// by -1, is neither set nor unset, so swap_size will not restore it and jboxview_updatesize will
// not ask for defaults.
struct Size {
    double w = -1, h = -1;
    bool set() const { return w != -1 && h != -1; }
    bool unset() const { return w == -1 && h == -1; }
};

// One record per box, kept in the box's obex under record_key() and reached through record(). It
// owns the content views in the map and frees them; the patcher views used as keys are only
// attached to, for their notifications.
struct t_jboxview {
    object ob;
    object *box;
    char savedGrowBoth, savedDrawInLast;
    char viewVisibility;
    std::map<object *, object *> *views;  // patcher view -> content view
    double offset[2];
    bool dragging;
    double dragLast[2];
    char lockedDragScroll, clickThrough, enableHScroll, enableVScroll, bgMode, border;
    // The view pair holds the sizes used while the view is shown, the plain pair those used while
    // it is hidden. Patching and presentation rectangles are remembered separately.
    Size viewPatching, viewPresentation, plainPatching, plainPresentation;
};

kivclass *g_jboxview_class = nullptr;

symbol *record_key()
{
    static symbol *const s = gensym("jboxview");
    return s;
}

// A missing object or a missing method both answer 0, so callers can treat "does not know the
// message" as "no". The method is called directly with the object as its only argument.
long ask(object *o, const char *message)
{
    method m = o ? zgetfn(o, gensym(message)) : nullptr;
    return m ? (long)(intptr_t)as_fn<void *(*)(object *)>(m)(o) : 0;
}

void *jboxview_new(object *box)
{
    auto *x = (t_jboxview *)object_alloc(g_jboxview_class);
    if (!x)
        return nullptr;
    x->box = box;
    auto *b = (t_jbox *)box;
    // Both flags are captured here, when the record is made, and jboxview_updatesize puts them
    // back whenever the view is hidden. Changes made to them later are not remembered.
    x->savedGrowBoth = b->b_growboth;
    x->savedDrawInLast = b->b_drawinlast;
    object *o = jbox_get_object(box);
    // An object without "defaultvisibility" starts with its view hidden.
    x->viewVisibility =
        o && zgetfn(o, gensym("defaultvisibility")) ? (char)(ask(o, "defaultvisibility") != 0) : 0;
    x->views = new std::map<object *, object *>();
    x->offset[0] = x->offset[1] = 0;
    x->dragging = false;
    x->lockedDragScroll = x->clickThrough = x->enableHScroll = x->enableVScroll = x->border = 0;
    x->bgMode = o && zgetfn(o, gensym("isakvdtilde")) && ask(o, "isakvdtilde") ? 1 : 0;
    x->viewPatching = x->viewPresentation = x->plainPatching = x->plainPresentation = Size();
    return x;
}

// The record is detached from each patcher view before the content view is freed. The map pointer
// is cleared at the end, and jboxview_notify checks it before looking up a sender.
void jboxview_free(t_jboxview *x)
{
    for (auto &[view, content] : *x->views) {
        object_detach_byptr(x, view);
        object_free(content);
    }
    delete x->views;
    x->views = nullptr;
}

// Gives null for a null box and for a box that has no record yet. The box methods and exported
// functions below rely on this to do nothing for boxes that show no view.
t_jboxview *record(object *box)
{
    object *found = nullptr;
    if (box && object_obex_lookup(box, record_key(), &found) == 0)
        return (t_jboxview *)found;
    return nullptr;
}

Size size_of(const t_rect &r) { return {r.width, r.height}; }

// Remembers the current size in `remember` and takes `restore` when it is
// set, else the current width with no height (when asked to).
void swap_size(object *box, bool presentation, Size &remember, const Size &restore,
               bool zeroHeightWhenUnset)
{
    t_rect r{};
    if (presentation)
        jbox_get_presentation_rect(box, &r);
    else
        jbox_get_patching_rect(box, &r);
    // The old size must be stored before r is changed. A box of 100 by 20 with a restore size of
    // 300 by 200 leaves 100 by 20 in remember and becomes 300 by 200 at the same position, since
    // only width and height of r are replaced.
    remember = size_of(r);
    if (restore.set()) {
        r.width = restore.w;
        r.height = restore.h;
    } else if (zeroHeightWhenUnset) {
        // With nothing to restore, the width stays and the height goes to 0: 100 by 20 becomes 100
        // by 0.
        r.height = 0;
    } else {
        // The rectangle is left as it is, but its size has already been remembered.
        return;
    }
    if (presentation)
        jbox_set_presentation_rect(box, &r);
    else
        jbox_set_patching_rect(box, &r);
}

// ---- The eight view attributes of the box ----

struct ViewAttr {
    const char *name, *type;
    long count;
    const char *label, *category, *style;
    // The member pointer lets one getter and one setter serve every byte attribute. A null here
    // selects the branch that handles the two offset doubles.
    char t_jboxview::*field;  // the byte attributes; null for the offset
};

// This table drives creation, lookup, disabling, caching and saving of the attributes, so a row
// added here takes part in all of them. The names must match the attribute names exactly, because
// view_attr compares their text.
const ViewAttr kViewAttrs[] = {
    {"viewvisibility", "char", 1, "Show View in Patcher", "Appearance", "onoff",
     &t_jboxview::viewVisibility},
    {"offset", "float64", 2, "Offset", "Appearance", nullptr, nullptr},
    {"lockeddragscroll", "char", 1, "Enable Drag-Scrolling when Locked", "Behavior", "onoff",
     &t_jboxview::lockedDragScroll},
    {"clickthrough", "char", 1, "Click-through", "Behavior", "onoff", &t_jboxview::clickThrough},
    {"enablehscroll", "char", 1, "Enable Horizontal Scrollbar", "Behavior", "onoff",
     &t_jboxview::enableHScroll},
    {"enablevscroll", "char", 1, "Enable Vertical Scrollbar", "Behavior", "onoff",
     &t_jboxview::enableVScroll},
    {"bgmode", "char", 1, "Background Mode", "Appearance", "enumindex", &t_jboxview::bgMode},
    {"border", "char", 1, "Border", "Appearance", "onoff", &t_jboxview::border},
};

const ViewAttr *view_attr(symbol *name)
{
    for (const ViewAttr &a : kViewAttrs)
        if (name && std::strcmp(a.name, name->name) == 0)
            return &a;
    return nullptr;
}

symbol *attr_name(void *attr) { return (symbol *)object_method(attr, _sym_getname); }

bool object_is(object *box, const char *cls)
{
    object *o = jbox_get_object(box);
    // Comparing pointers is enough, as gensym gives the same symbol for the same name.
    return o && object_classname(o) == gensym(cls);
}

bool is_host_box(object *box) { return object_is(box, "vst~"); }
bool is_embedded_patcher_box(object *box) { return object_is(box, "bpatcher"); }

// Every content view is told the offset, as a direct call.
void send_offset(t_jboxview *x, object *content)
{
    if (method m = zgetfn(content, gensym("updateoffset")))
        as_fn<void (*)(object *, double, double)>(m)(content, x->offset[0], x->offset[1]);
}

// Fails with -1 when the box has no record or the attribute is not in the table. When no array is
// passed in, the one allocated here is for the caller to free, as jboxview_appendtodictionary
// does.
long get_viewattr(object *box, void *attr, long *argc, atom **argv)
{
    t_jboxview *x = record(box);
    const ViewAttr *a = view_attr(attr_name(attr));
    if (!x || !a)
        return -1;
    char alloc = 0;
    if (atom_alloc_array(a->count, argc, argv, &alloc))
        return -1;
    if (a->field) {
        atom_setlong(*argv, x->*(a->field));
    } else {
        atom_setfloat(*argv, x->offset[0]);
        atom_setfloat(*argv + 1, x->offset[1]);
    }
    *argc = a->count;
    return 0;
}

long set_viewattr(object *box, void *attr, long argc, atom *argv)
{
    t_jboxview *x = record(box);
    const ViewAttr *a = view_attr(attr_name(attr));
    // Too few values are refused before anything is stored, so an offset given only one number
    // stays unchanged. Extra values are ignored.
    if (!x || !a || argc < a->count || !argv)
        return -1;
    if (!a->field) {
        x->offset[0] = atom_getfloat(argv);
        x->offset[1] = atom_getfloat(argv + 1);
        // The offset is shared by all content views of the box, so each one is told, not just the
        // one being dragged in.
        for (auto &[view, content] : *x->views)
            send_offset(x, content);
        return 0;
    }
    const char v = (char)atom_getlong(argv);
    if (a->field == &t_jboxview::viewVisibility) {
        // Both sides are compared as on or off, so setting 5 when the value is 1 is no change. The
        // box is not resized here; jboxview_updatesize does that.
        if ((v != 0) != (x->viewVisibility != 0)) {
            x->viewVisibility = v != 0;
            jboxview_enableattributes(box, x->viewVisibility);
        }
        return 0;
    }
    // The other bytes are only stored here. The scrollbar flags reach the content views through
    // jboxview_updateviews, or when a new content view is set up.
    x->*(a->field) = v;
    return 0;
}

// The attributes, with the labels, styles and visibility the inspector
// shows for this kind of box; all are saved with the box.
void add_view_attributes(object *box)
{
    const bool host = is_host_box(box);
    for (const ViewAttr &a : kViewAttrs) {
        const std::string n = a.name;
        const bool scrolls =
            n == "lockeddragscroll" || n == "enablehscroll" || n == "enablevscroll";
        if (host && scrolls)
            continue;  // a host box has no scrolling of its own
        // Single values and the offset pair need different constructors, but share the same
        // accessors. The struct offsets passed are 0 because the values live in the record, not in
        // the box, and the accessors find them there.
        t_attr *attr = a.count == 1
                           ? attribute_new(a.name, gensym(a.type), 0, as_method(get_viewattr),
                                           as_method(set_viewattr))
                           : (t_attr *)attr_offset_array_new(a.name, gensym(a.type), a.count, 0,
                                                             as_method(get_viewattr),
                                                             as_method(set_viewattr), 0, 0);
        if (!attr || object_addattr(box, (object *)attr) != 0)
            continue;
        symbol *s = gensym(a.name);
        const char *label = n == "viewvisibility" && host ? "Show Controls in Patcher" : a.label;
        object_attr_addattr_parse(box, s, "save", _sym_long, 0, "1");
        object_attr_addattr_format(box, s, "label", _sym_symbol, 0, "s", gensym_tr(label));
        object_attr_addattr_format(box, s, "category", _sym_symbol, 0, "s", gensym_tr(a.category));
        if (a.style)
            object_attr_addattr_format(box, s, "style", _sym_symbol, 0, "s", gensym(a.style));
        // The order of the names gives the stored number: 0 is transparent, 1 the patcher's
        // colour, 2 the override. jboxview_boxnotify tests for 2, so reordering them would change
        // its meaning.
        if (n == "bgmode") {
            atom items[3];
            atom_setsym(items, gensym_tr("Transparent"));
            atom_setsym(items + 1, gensym_tr("Patcher Background Color"));
            atom_setsym(items + 2, gensym_tr("Override Background Color"));
            object_attr_addattr_atoms(box, s, "enumvals", _sym_atom, 0, 3, items);
        }
        // These attributes still exist and are saved; they are only kept out of sight for the
        // kinds of box named here.
        const bool invisible = (n == "viewvisibility" && is_embedded_patcher_box(box)) ||
                               ((n == "clickthrough" || n == "bgmode") && host);
        if (invisible)
            object_attr_addattr_parse(box, s, "invisible", _sym_long, 0, "1");
    }
}

// ---- Notifications of the patcher views the record is attached to ----

void *jboxview_notify(t_jboxview *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The sender is a patcher view and data is the attribute that changed. Other messages, and
    // senders that have no content view here, are ignored.
    if (msg != _sym_attr_modified || !data || !x->views)
        return nullptr;
    auto found = x->views->find((object *)sender);
    if (found == x->views->end())
        return nullptr;
    symbol *name = attr_name(data);
    if (name == _sym_zoomfactor) {
        // Only the content view that belongs to the sender follows its zoom, but the offset is
        // then sent again to every content view.
        object_attr_setfloat(found->second, _sym_zoomfactor,
                             object_attr_getfloat(sender, _sym_zoomfactor));
        for (auto &[view, content] : *x->views)
            send_offset(x, content);
    } else if (name == _sym_presentation) {
        object *o = jbox_get_object(x->box);
        // The box's object, not the content view, is told about the mode change, along with the
        // content view it concerns.
        if (method m = o ? zgetfn(o, gensym("notify_presentation")) : nullptr)
            as_fn<void (*)(object *, long, object *)>(m)(
                o, object_attr_getlong(sender, _sym_presentation), found->second);
    }
    return nullptr;
}

// ---- The box methods ----

object *content_for(t_jboxview *x, object *view)
{
    // Accepting a null record lets callers pass the result of record() straight in.
    if (!x || !x->views)
        return nullptr;
    auto found = x->views->find(view);
    return found == x->views->end() ? nullptr : found->second;
}

void box_internalnewpatcherview(object *box, object *view)
{
    t_jboxview *x = record(box);
    if (!x || !jboxview_getviewvisibility(box) || !view)
        return;
    object *o = jbox_get_object(box);
    // A content view already made for this patcher view is used again. The attach happens only
    // when a new one is made, so the record is attached once per patcher view, and jboxview_notify
    // then hears of its zoom and presentation changes.
    object *entry = content_for(x, view);
    if (!entry && o) {
        if (method m = zgetfn(o, gensym("getboxview")))
            entry = (object *)as_fn<void *(*)(object *, object *)>(m)(o, view);
        if (entry)
            object_attach_byptr(x, view);
    }
    // Without a content view there is nothing to show, so the box is asked to fix its width, if it
    // can, and nothing is stored in the map.
    if (!entry) {
        if (zgetfn(box, _sym_bfixwidth))
            object_method(box, _sym_bfixwidth);
        return;
    }
    const double zoom = object_attr_getfloat(view, _sym_zoomfactor);
    // The content view gets its lock, scrollbars and zoom before its component is handed to the
    // patcher view, so it is already configured when it is placed in the box.
    object_attr_setlong(entry, _sym_locked, 1);
    object_attr_setlong(entry, _sym_enablehscroll, x->enableHScroll);
    object_attr_setlong(entry, _sym_enablevscroll, x->enableVScroll);
    object_attr_setfloat(entry, _sym_zoomfactor, zoom);
    (*x->views)[view] = entry;
    void *component = nullptr;
    if (method m = zgetfn(entry, _sym_patchercomponent))
        as_fn<void *(*)(object *, void **)>(m)(entry, &component);
    if (component)
        object_method(view, _sym_setcontainedcomponent, box, component);
    // The offset and the presentation mode are otherwise sent only when they change, so a new
    // content view has to be given the current ones here.
    send_offset(x, entry);
    if (method m = o ? zgetfn(o, gensym("notify_presentation")) : nullptr)
        as_fn<void (*)(object *, long, object *)>(m)(
            o, object_attr_getlong(view, _sym_presentation), entry);
    object_method(entry, _sym_vis);
    if (object_attr_getobj(entry, _sym_patcher))
        jboxview_updateviews(box);
}

void box_freepatcherview(object *box, object *view)
{
    t_jboxview *x = record(box);
    // Visibility is not checked: a content view made while the view was shown must still be freed
    // if the view has been hidden since.
    object *entry = ask(jbox_get_object(box), "candisplayview") ? content_for(x, view) : nullptr;
    if (!entry)
        return;
    // The content view's holder may answer through its argument or return.
    object *holder = nullptr;
    if (zgetfn(entry, _sym_getholder)) {
        void *returned = object_method(entry, _sym_getholder, &holder);
        if (!holder)
            holder = (object *)returned;
    }
    // The holder is obtained from the content view, so it has to be released before that view is
    // freed below.
    if (holder && zgetfn(holder, gensym("release")))
        object_method(holder, gensym("release"));
    // The map entry goes first, so content_for can no longer hand out the content view that is
    // about to be freed.
    x->views->erase(view);
    object_detach_byptr(x, view);
    object_free(entry);
}

long box_displaycontainingview(object *box) { return jboxview_getviewvisibility(box); }

void box_mousedown(object *box, object *view, double px, double py, long modifiers)
{
    t_jboxview *x = record(box);
    // A drag begins only where this patcher view has a content view. In a locked patcher it also
    // needs "lockeddragscroll"; in an unlocked one the two keys are enough.
    if (!x || !ask(jbox_get_object(box), "candisplayview") || !content_for(x, view))
        return;
    // Both bits must be set; either key alone leaves the click to do nothing here.
    if ((modifiers & 3) != 3)  // command and shift
        return;
    if (object_attr_getlong(view, _sym_locked) && !x->lockedDragScroll)
        return;
    x->dragLast[0] = px, x->dragLast[1] = py;
    x->dragging = true;
}

void box_mousedrag(object *box, object *, double px, double py)
{
    t_jboxview *x = record(box);
    if (!x || !x->dragging)
        return;
    // Only the movement since the last event is added. With an offset of 10, 0 and a last point of
    // 100, 50, a pointer at 104, 47 gives 14, -3.
    double offset[2] = {x->offset[0] + (px - x->dragLast[0]), x->offset[1] + (py - x->dragLast[1])};
    // Setting the attribute, not the field, takes the change through set_viewattr, which stores it
    // and passes it to every content view.
    object_attr_setdouble_array(box, _sym_offset, 2, offset);
    // Without moving the last point, the next event would add this movement a second time.
    x->dragLast[0] = px, x->dragLast[1] = py;
    // The hover help follows the drag, so the user sees where the content
    // stands without looking for it.
    char text[128];
    sprintf_tr(text, sizeof text, "X Offset %ld, Y Offset %ld", (long)offset[0], (long)offset[1]);
    jclue_writetext(0, str_tr("Move bpatcher Contents"), text);
}

void box_mouseup(object *box, object *)
{
    if (t_jboxview *x = record(box))
        x->dragging = false;
}

void box_clearsizecache(object *box)
{
    if (ask(jbox_get_object(box), "candisplayview"))
        jboxview_clearsizecache(box);
}

}  // namespace

// The class pointer is set only after registration, so a failed class_new leaves it null and a
// later call tries again.
KIV_EXPORT void jboxview_initclass(void)
{
    if (g_jboxview_class)
        return;
    kivclass *c = class_new("jboxview", as_method(jboxview_new), as_method(jboxview_free),
                            sizeof(t_jboxview), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(jboxview_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_jboxview_class = c;
    record_key();
    gensym("cached_jboxview_attributes");
    gensym("notify_presentation");
}

// This is more than a question: the first call for a box whose object can show a view also makes
// the record and adds the attributes. The answer is 1 even when the record could not be made or
// stored, so other functions check record() for themselves.
KIV_EXPORT long jboxview_candisplayview(object *box)
{
    object *o = box ? jbox_get_object(box) : nullptr;
    if (!o || !ask(o, "candisplayview"))
        return 0;
    if (!record(box)) {
        jboxview_initclass();
        object *x = (object *)object_new(_sym_nobox, record_key(), box);
        // The attributes are added only once the record is stored, because their getter and setter
        // find it through the box. A record that could not be stored is freed here, since nothing
        // else holds it.
        if (x && object_obex_store(box, record_key(), x) != 0)
            object_free(x);
        else if (x)
            add_view_attributes(box);
    }
    return 1;
}

KIV_EXPORT object *jboxview_get(object *box) { return (object *)record(box); }

KIV_EXPORT long jboxview_getviewvisibility(object *box)
{
    t_jboxview *x = record(box);
    return x && ask(jbox_get_object(box), "candisplayview") ? x->viewVisibility : 0;
}

// Changes the flag alone. jboxview_updatesize is what applies it to the box's size and to the
// enabled state of the attributes.
KIV_EXPORT void jboxview_setviewvisibility(object *box, long visible)
{
    if (t_jboxview *x = record(box))
        x->viewVisibility = visible != 0;
}

// Call this after the visibility has changed, and once per change. A plain box of 100 by 20 with a
// view size of 300 by 200 remembers 100 by 20 and grows; hiding it remembers 300 by 200 and
// shrinks back. A second call while visible would remember 300 by 200 as the plain size.
KIV_EXPORT void jboxview_updatesize(object *box)
{
    t_jboxview *x = record(box);
    if (!x)
        return;
    auto *b = (t_jbox *)box;
    if (x->viewVisibility) {
        // Default sizes are asked for only while none of the four is known, so a size the user has
        // given the box is not overwritten. The object writes the numbers through the pointers,
        // and any it leaves at -1 stay not set.
        if (x->viewPatching.unset() && x->viewPresentation.unset() && x->plainPatching.unset() &&
            x->plainPresentation.unset()) {
            object *o = jbox_get_object(box);
            if (method m = o ? zgetfn(o, gensym("boxview_getdefaultsize")) : nullptr)
                as_fn<void (*)(object *, double *, double *, double *, double *)>(m)(
                    o, &x->viewPatching.w, &x->viewPatching.h, &x->viewPresentation.w,
                    &x->viewPresentation.h);
        }
        swap_size(box, false, x->plainPatching, x->viewPatching, false);
        swap_size(box, true, x->plainPresentation, x->viewPresentation, false);
    } else {
        b->b_growboth = x->savedGrowBoth;
        b->b_drawinlast = x->savedDrawInLast;
        // If the box has never been shown plain there is no size to go back to, so its height is
        // set to 0 and its width kept.
        swap_size(box, false, x->viewPatching, x->plainPatching, true);
        swap_size(box, true, x->viewPresentation, x->plainPresentation, true);
    }
    jboxview_enableattributes(box, x->viewVisibility);
}

// With all four sizes forgotten, the next jboxview_updatesize while visible asks the object for
// its default sizes again.
KIV_EXPORT void jboxview_clearsizecache(object *box)
{
    if (t_jboxview *x = record(box))
        x->viewPatching = x->viewPresentation = x->plainPatching = x->plainPresentation = Size();
}

KIV_EXPORT object *jboxview_getforview(object *box, object *view)
{
    return content_for(record(box), view);
}

KIV_EXPORT void jboxview_enableattributes(object *box, long visible)
{
    if (!record(box))
        return;
    for (const ViewAttr &a : kViewAttrs)
        object_attr_setdisabled(box, gensym(a.name), visible ? 0 : 1);
    // The loop has just disabled this one too when hiding. It must stay enabled, or the view could
    // not be turned on again from its own attribute.
    object_attr_setdisabled(box, gensym("viewvisibility"), 0);
}

// Keeps the view attributes found in d on the box until jboxview_applycachedattributes can set
// them, which needs the record to exist.
KIV_EXPORT void jboxview_cacheattributes(object *box, t_dictionary *d)
{
    if (!box || !d)
        return;
    t_dictionary *cached = dictionary_new();
    for (const ViewAttr &a : kViewAttrs) {
        long count = 0;
        atom *atoms = nullptr;
        // The view attributes are numbers. An array or dictionary nested in
        // a damaged document's value belongs to the document: the cache's
        // copy would outlive it and free it a second time, so such a value
        // is not cached.
        if (dictionary_getatoms(d, gensym(a.name), &count, &atoms) == 0 && count > 0 &&
            !atoms_holdobject(count, atoms))
            dictionary_appendatoms(cached, gensym(a.name), count, atoms);
    }
    // Once stored, the dictionary belongs to the box. An empty one, or one that could not be
    // stored, is freed below.
    if (dictionary_getentrycount(cached) > 0 &&
        object_obex_store(box, gensym("cached_jboxview_attributes"), (object *)cached) == 0)
        return;
    object_free(cached);
}

KIV_EXPORT void jboxview_applycachedattributes(object *box)
{
    t_jboxview *x = record(box);
    object *found = nullptr;
    if (!x || object_obex_lookup(box, gensym("cached_jboxview_attributes"), &found) != 0 || !found)
        return;
    auto *cached = (t_dictionary *)found;
    for (const ViewAttr &a : kViewAttrs) {
        long count = 0;
        atom *atoms = nullptr;
        // The values pass through set_viewattr, so a cached offset also reaches content views that
        // already exist.
        if (dictionary_getatoms(cached, gensym(a.name), &count, &atoms) == 0 && count > 0)
            object_attr_setvalueof(box, gensym(a.name), count, atoms);
    }
    // The entry is taken out of the box before the dictionary is freed, so the box keeps no
    // pointer to freed memory and a second call finds nothing.
    object_obex_chuck(box, gensym("cached_jboxview_attributes"));
    object_free(cached);
    // set_viewattr updates the enabled state only when the visibility really changes, so it is
    // brought in line here for a cached value equal to the current one.
    jboxview_enableattributes(box, x->viewVisibility);
}

KIV_EXPORT void jboxview_appendtodictionary(object *box, t_dictionary *d)
{
    if (!record(box) || !d)
        return;
    for (const ViewAttr &a : kViewAttrs) {
        long count = 0;
        atom *atoms = nullptr;
        // Values are read through the attributes, so a box is saved with what get_viewattr
        // answers, the offset as two numbers.
        if (object_attr_getvalueof(box, gensym(a.name), &count, &atoms) == 0 && count > 0)
            dictionary_appendatoms(d, gensym(a.name), count, atoms);
        sysmem_freeptr(atoms);
    }
}

KIV_EXPORT void jboxview_updateviews(object *box)
{
    t_jboxview *x = record(box);
    if (!x || !jboxview_getviewvisibility(box))
        return;
    // Hidden boxes are skipped above; content views made later take the flags from the record when
    // they are set up.
    for (auto &[view, content] : *x->views) {
        object_attr_setlong(content, _sym_enablehscroll, x->enableHScroll);
        object_attr_setlong(content, _sym_enablevscroll, x->enableVScroll);
    }
}

KIV_EXPORT void jboxview_boxnotify(object *box)
{
    t_jboxview *x = record(box);
    if (!x || !jboxview_getviewvisibility(box))
        return;
    object *o = jbox_get_object(box);
    object *patcher = nullptr;
    // The box may hold a patcher directly or an object that can name its subpatcher. Either one is
    // told to redraw; with neither, only the colour step below applies.
    if (o && object_classname(o) == _sym_jpatcher)
        patcher = o;
    else if (o && zgetfn(o, _sym_subpatcher))
        patcher = (object *)object_method(o, _sym_subpatcher, 0L, nullptr);
    if (patcher)
        jpatcher_patchernotify(patcher, _sym_redraw);
    // The box's own background colour has an effect only in override mode, so its attribute is
    // disabled in the others.
    if (x->bgMode != 2)
        object_attr_setdisabled(box, _sym_bgcolor, 1);
}

// These methods go on the box's class, so they receive the box and not the record. Each one looks
// up what it needs and does nothing for a box without a record.
KIV_EXPORT void jboxview_addboxmethods(kivclass *c)
{
    if (!c)
        return;
    class_addmethod(c, as_method(box_internalnewpatcherview), "internalnewpatcherview", ATOM_CANT,
                    0);
    class_addmethod(c, as_method(box_freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_displaycontainingview), "displaycontainingview", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_mousedrag), "mousedrag", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_mouseup), "mouseup", ATOM_CANT, 0);
    class_addmethod(c, as_method(box_clearsizecache), "clearsizecache", ATOM_CANT, 0);
}
