// Flat accessors of patchers and patch cords for externals and the other
// subsystems. Those of attributes go through the attribute interface, so an
// attribute's own getter and setter (and the notifications they send) run;
// those of the box and cord lists, ids and offsets read the record. Main
// thread only.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "kiv/attribute_access.h"
#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"

namespace {

// True only when the attribute answered exactly four values. The callers pass an uninitialised
// array, so they must not read v after a false answer; each copies it to the caller's struct only
// once this has succeeded.
bool get4(object *x, const char *name, double *v)
{
    return object_attr_getdouble_array(x, S(name), 4, v) == 4;
}

// Packs four values in the order the attribute's setter reads them: x, y, width, height for a
// rectangle, red, green, blue, alpha for a colour. The result of the attribute call goes back
// unchanged as the caller's error code.
long set4(object *x, const char *name, double a, double b, double c, double d)
{
    const double v[4] = {a, b, c, d};
    return object_attr_setdouble_array(x, S(name), 4, v);
}

}  // namespace

KIV_EXPORT long jpatcher_is_patcher(object *x) { return jpatcher_cast(x) ? 1 : 0; }

// The test fails open: an object that is not a patcher leaves ns null and so counts as the box
// namespace, as does a patcher whose namespace is null or empty. A caller that needs a real
// patcher has to ask jpatcher_is_patcher as well.
KIV_EXPORT long jpatcher_is_box_namespace(object *patcher)
{
    symbol *ns =
        jpatcher_cast(patcher) ? object_attr_getsym(patcher, S("classnamespace")) : nullptr;
    return !ns || ns == _sym_nothing || ns == _sym_box;
}

KIV_EXPORT long jpatcher_get_currentfileversion(void) { return 1; }

KIV_EXPORT object *jpatcher_get_box(object *patcher)
{
    return jpatcher_cast(patcher) ? (object *)object_attr_getobj(patcher, _sym_box) : nullptr;
}

KIV_EXPORT object *jpatcher_get_firstview(object *patcher)
{
    return jpatcher_cast(patcher) ? (object *)object_attr_getobj(patcher, _sym_firstview) : nullptr;
}

KIV_EXPORT symbol *jpatcher_get_kivclass(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, _sym_kivclass) : nullptr;
}

KIV_EXPORT symbol *jpatcher_get_parentclass(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, _sym_parentclass) : nullptr;
}

KIV_EXPORT symbol *jpatcher_get_filename(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, _sym_filename) : nullptr;
}

// Asked through the attribute rather than read from the record's fontname, because the style
// module makes the font attributes style-aware and the answer may then differ from the stored
// field. The same holds for the size and face below.
KIV_EXPORT symbol *jpatcher_get_default_fontname(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, _sym_fontname) : nullptr;
}

KIV_EXPORT double jpatcher_get_default_fontsize(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getfloat(patcher, _sym_fontsize) : 0;
}

KIV_EXPORT long jpatcher_get_default_fontface(object *patcher)
{
    return jpatcher_cast(patcher) ? (long)object_attr_getlong(patcher, _sym_fontface) : 0;
}

// The attribute's setter turns the value into text, cuts it to 511 characters and tells the views,
// so jpatcher_get_title may answer a shorter symbol than the one given here.
KIV_EXPORT long jpatcher_set_title(object *patcher, symbol *title)
{
    return jpatcher_cast(patcher) ? object_attr_setsym(patcher, _sym_title, title) : -1;
}

KIV_EXPORT long jpatcher_get_bglocked(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getchar(patcher, _sym_bglocked) : 0;
}

// Any non-zero char is folded to 1. The attribute's setter ends in jpatcher_setbglocked, which
// stores the flag and tells the views even when the value is the same as before.
KIV_EXPORT long jpatcher_set_bglocked(object *patcher, char locked)
{
    return jpatcher_cast(patcher) ? object_attr_setchar(patcher, _sym_bglocked, locked ? 1 : 0)
                                  : -1;
}

KIV_EXPORT long jpatcher_get_dirty(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getchar(patcher, _sym_dirty) : 0;
}

KIV_EXPORT long jpatcher_get_fileversion(object *patcher)
{
    return jpatcher_cast(patcher) ? (long)object_attr_getlong(patcher, S("fileversion")) : 0;
}

// The patcher class has no "imprint" attribute of its own to ask.
KIV_EXPORT long jpatcher_get_imprint(object *) { return 0; }

// The "rect" setter stores the rectangle and, when the patcher has a first view, passes it on to
// that view, so this can also change an open window. Writing p->rect directly would leave the view
// where it was.
KIV_EXPORT long jpatcher_set_rect(object *patcher, const t_rect *r)
{
    if (!jpatcher_cast(patcher) || !r)
        return -1;
    return set4(patcher, "rect", r->x, r->y, r->width, r->height);
}

// "defrect" is registered on the same field as "rect" but without a getter that asks the view, so
// this answers the stored rectangle. On failure *r is left untouched.
KIV_EXPORT long jpatcher_get_defrect(object *patcher, t_rect *r)
{
    double v[4];
    if (!jpatcher_cast(patcher) || !r || !get4(patcher, "defrect", v))
        return -1;
    *r = {v[0], v[1], v[2], v[3]};
    return 0;
}

// The colour here is the canvas of a locked patcher (locked_bgcolor), not the record's bgcolor
// field, which is the colour behind boxes. jpatcher_set_bgcolor writes the same attribute, so the
// two form a pair.
KIV_EXPORT long jpatcher_get_bgcolor(object *patcher, t_jrgba *c)
{
    double v[4];
    if (!jpatcher_cast(patcher) || !c || !get4(patcher, "locked_bgcolor", v))
        return -1;
    *c = {v[0], v[1], v[2], v[3]};
    return 0;
}

// Going through the attribute also marks the colour as set (bgcolor_set) and tells the views;
// storing into the record alone would do neither.
KIV_EXPORT long jpatcher_set_bgcolor(object *patcher, const t_jrgba *c)
{
    if (!jpatcher_cast(patcher) || !c)
        return -1;
    return set4(patcher, "locked_bgcolor", c->red, c->green, c->blue, c->alpha);
}

KIV_EXPORT long jpatcher_get_editing_bgcolor(object *patcher, t_jrgba *c)
{
    double v[4];
    if (!jpatcher_cast(patcher) || !c || !get4(patcher, "editing_bgcolor", v))
        return -1;
    *c = {v[0], v[1], v[2], v[3]};
    return 0;
}

// The steps are filtered one by one in jpatcher_setgridsize: a step is taken when it is exactly 0
// or above 1, otherwise the old one stays. With a grid of 10 by 10, a call with 15 and 0.5 leaves
// 15 by 10, and jpatcher_get_gridsize then answers that.
KIV_EXPORT long jpatcher_set_gridsize(object *patcher, double x, double y)
{
    if (!jpatcher_cast(patcher))
        return -1;
    const double v[2] = {x, y};
    return object_attr_setdouble_array(patcher, _sym_gridsize, 2, v);
}

// "locked" refuses setting from outside; the patcher's own locking code
// changes it and tells the views.
KIV_EXPORT long jpatcher_set_locked(object *patcher, char locked)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return -1;
    // Stored before the views are told, so that a listener reading the state back sees the new
    // value. The notification goes out even when the state did not change, and may be held while a
    // bulk bracket is open.
    p->locked = locked ? 1 : 0;
    jpatcher_notifyviews(patcher, _sym_patchernotify, _sym_locked, patcher);
    return 0;
}

KIV_EXPORT long jpatchline_get_color(object *line, t_jrgba *c)
{
    if (!jpatchline_cast(line) || !c)
        return -1;
    jpatchline_getcolor(line, c);
    return 0;
}
KIV_EXPORT void jpatchline_set_color(object *line, const t_jrgba *c)
{
    jpatchline_setcolor(line, c);
}

// A cord is pending while it has no second box. An object that is not a cord answers 0, the same
// as a finished cord.
KIV_EXPORT long jpatchline_get_pending(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x && !x->box2 ? 1 : 0;
}

KIV_EXPORT object *jpatchline_get_wiretap(object *line)
{
    return jpatchline_cast(line) ? (object *)object_attr_getobj(line, _sym_wiretap) : nullptr;
}

KIV_EXPORT double jpatchline_get_straightthresh(object *line)
{
    return jpatchline_cast(line) ? object_attr_getfloat(line, _sym_straightthresh) : 0;
}

KIV_EXPORT long jpatchline_set_straightthresh(object *line, double thresh)
{
    return jpatchline_cast(line) ? object_attr_setfloat(line, _sym_straightthresh, thresh) : -1;
}

// ---- The record: boxes, cords, ids, the view state ----

KIV_EXPORT object *jpatcher_get_parentpatcher(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->parent : nullptr;
}

// Climbs until a patcher has no parent. For a patcher two levels down, two hops reach the top and
// the third look finds no parent and stops. An object that is not a patcher has no parent either,
// so it comes back as it is, and null gives null.
KIV_EXPORT object *jpatcher_get_toppatcher(object *patcher)
{
    object *top = patcher;
    // Parents form a tree; the bound keeps a malformed chain from looping.
    for (int hops = 0; hops < 4096; hops++) {
        object *parent = jpatcher_get_parentpatcher(top);
        if (!parent)
            break;
        top = parent;
    }
    return top;
}

// The box list runs back to front, so index 0 is the box drawn first, behind the others. The size
// is asked first so that an empty patcher answers null.
KIV_EXPORT object *jpatcher_get_firstobject(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p && linklist_getsize(p->boxes) ? (object *)linklist_getindex(p->boxes, 0) : nullptr;
}

// The frontmost box, taken from the end of the drawing order; this is not the record's lastobject
// field.
KIV_EXPORT object *jpatcher_get_lastobject(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    void *last = nullptr;
    if (p)
        linklist_last(p->boxes, &last);
    return (object *)last;
}

// One step towards the front. The box finds its list through its own patcher, so a loop that frees
// boxes has to fetch the next one before it frees the current one. A box without a patcher answers
// null.
KIV_EXPORT object *jbox_get_nextobject(object *box)
{
    jpatcher_record *p = jpatcher_cast(jbox_get_patcher(box));
    void *next = nullptr;
    if (p)
        linklist_next(p->boxes, box, &next);
    return (object *)next;
}

KIV_EXPORT object *jbox_get_prevobject(object *box)
{
    jpatcher_record *p = jpatcher_cast(jbox_get_patcher(box));
    void *prev = nullptr;
    if (p)
        linklist_prev(p->boxes, box, &prev);
    return (object *)prev;
}

// Cords are kept newest first, so this is the cord added last, the reverse of the sense "first"
// has for boxes.
KIV_EXPORT object *jpatcher_get_firstline(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p && linklist_getsize(p->lines) ? (object *)linklist_getindex(p->lines, 0) : nullptr;
}

KIV_EXPORT long jpatcher_get_count(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? linklist_getsize(p->boxes) : 0;
}

KIV_EXPORT long jpatcher_get_linecount(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? linklist_getsize(p->lines) : 0;
}

// The table is keyed by symbol pointer, so the id must be the interned symbol and no text is
// compared. The lookup uses find, as indexing the map would add an empty entry for each id that is
// missing. The patcher keeps ownership of the box.
KIV_EXPORT object *jpatcher_getboxfromid(object *patcher, symbol *id)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !id)
        return nullptr;
    auto it = p->ids->find(id);
    return it == p->ids->end() ? nullptr : it->second;
}

// Scripting names live in a table apart from the ids, so a box's id does not find it here unless
// it is also its name.
KIV_EXPORT object *jpatcher_getnamedbox(object *patcher, symbol *name)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !name)
        return nullptr;
    auto it = p->names->find(name);
    return it == p->names->end() ? nullptr : it->second;
}

// With a paste map holding "obj-3" to "obj-12", asking for "obj-3" gives "obj-12", while "obj-4",
// which is not in the map, comes back unchanged. The caller can therefore use the answer without
// checking whether a paste is running. Only one step is followed: the result is not looked up
// again.
KIV_EXPORT symbol *jpatcher_mappedid(object *patcher, symbol *id)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !id)
        return id;
    // Every cord of a document asks for both its ends, and a document whose
    // boxes all kept their own ids leaves the map empty.
    if (p->pastemap && dictionary_getentrycount(p->pastemap) > 0) {
        symbol *to = nullptr;
        if (dictionary_getsym(p->pastemap, id, &to) == 0 && to)
            return to;
        return id;
    }
    return id;
}

KIV_EXPORT symbol *jpatcher_get_patcherid(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->patcherid : nullptr;
}

KIV_EXPORT long jpatcher_get_locked(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->locked : 0;
}

KIV_EXPORT long jpatcher_get_visible(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->visible : 0;
}

KIV_EXPORT symbol *jpatcher_get_name(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->name : nullptr;
}

KIV_EXPORT symbol *jpatcher_get_title(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->title : nullptr;
}

// Reads the stored rectangle, whereas the "rect" attribute asks the first view while there is one.
// The two can differ when the view's rectangle has not been written back to the record.
KIV_EXPORT long jpatcher_get_rect(object *patcher, t_rect *r)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !r)
        return -1;
    *r = p->rect;
    return 0;
}

KIV_EXPORT long jpatcher_get_gridsize(object *patcher, double *x, double *y)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !x || !y)
        return -1;
    *x = p->gridsize[0];
    *y = p->gridsize[1];
    return 0;
}

// The style hook is optional and is asked first; a non-zero answer means that it has filled *c.
// Otherwise the stored colour overwrites the whole struct, so nothing the hook may have left there
// remains.
KIV_EXPORT long jpatcher_get_patchlinecolor(object *patcher, t_jrgba *c)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !c)
        return -1;
    // A colour the patcher was given is its own; while it inherits, a style
    // that names one colours the cords.
    if (g_jpatcher_hooks.patcher_stylecordcolor &&
        g_jpatcher_hooks.patcher_stylecordcolor(patcher, c))
        return 0;
    *c = p->patchlinecolor;
    return 0;
}

KIV_EXPORT symbol *jpatcher_get_classnamespace(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->classnamespace : nullptr;
}

KIV_EXPORT void jpatcher_setoffset(object *patcher, double x, double y)
{
    if (jpatcher_record *p = jpatcher_cast(patcher)) {
        p->offset[0] = x;
        p->offset[1] = y;
    }
}

// Each output is optional, unlike in jpatcher_get_gridsize, which refuses the call when either is
// null. Without a patcher the offset reads as 0, 0, so the outputs asked for are set in either
// case.
KIV_EXPORT void jpatcher_getoffset(object *patcher, double *x, double *y)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (x)
        *x = p ? p->offset[0] : 0;
    if (y)
        *y = p ? p->offset[1] : 0;
}

KIV_EXPORT long jpatchline_get_straightstart(object *line)
{
    return jpatchline_cast(line) ? object_attr_getchar(line, _sym_straightstart) : 0;
}

// The char goes to the attribute as given, without the folding to 0 or 1 that
// jpatcher_set_bglocked does.
KIV_EXPORT long jpatchline_set_straightstart(object *line, char straight)
{
    return jpatchline_cast(line) ? object_attr_setchar(line, _sym_straightstart, straight) : -1;
}

KIV_EXPORT long jpatchline_get_straightend(object *line)
{
    return jpatchline_cast(line) ? object_attr_getchar(line, _sym_straightend) : 0;
}

KIV_EXPORT long jpatchline_set_straightend(object *line, char straight)
{
    return jpatchline_cast(line) ? object_attr_setchar(line, _sym_straightend, straight) : -1;
}

KIV_EXPORT long jpatchline_get_startpoint(object *line, double *x, double *y)
{
    return jpatchline_getstartpoint(line, x, y);
}

KIV_EXPORT long jpatchline_get_endpoint(object *line, double *x, double *y)
{
    return jpatchline_getendpoint(line, x, y);
}

KIV_EXPORT symbol *jpatcher_get_filepath(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, _sym_filepath) : nullptr;
}

KIV_EXPORT long jpatcher_get_noedit(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getchar(patcher, _sym_noedit) : 0;
}

// The attribute table gives "dirty" a setter that accepts the value and changes nothing, as the
// state follows the edit serial numbers. Through that setter a successful return does not mean
// that jpatcher_get_dirty will answer the value passed here.
KIV_EXPORT long jpatcher_set_dirty(object *patcher, char dirty)
{
    return jpatcher_cast(patcher) ? object_attr_setchar(patcher, _sym_dirty, dirty ? 1 : 0) : -1;
}
