// Flat accessors of patchers and patch cords for externals and the other
// subsystems. They go through the attribute interface, so an attribute's
// own getter and setter (and the notifications they send) run. Main thread.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/fontinfo.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

namespace {

symbol *S(const char *name) { return gensym(name); }

bool get4(object *x, const char *name, double *v)
{
    return object_attr_getdouble_array(x, S(name), 4, v) == 4;
}

long set4(object *x, const char *name, double a, double b, double c, double d)
{
    const double v[4] = {a, b, c, d};
    return object_attr_setdouble_array(x, S(name), 4, v);
}

}  // namespace

KIV_EXPORT long jpatcher_is_patcher(object *x) { return jpatcher_cast(x) ? 1 : 0; }

KIV_EXPORT long jpatcher_is_box_namespace(object *patcher)
{
    symbol *ns =
        jpatcher_cast(patcher) ? object_attr_getsym(patcher, S("classnamespace")) : nullptr;
    return !ns || ns == jpatcher_syms().emptysym || ns == jpatcher_syms().box;
}

KIV_EXPORT long jpatcher_get_currentfileversion(void) { return 1; }

KIV_EXPORT object *jpatcher_get_box(object *patcher)
{
    return jpatcher_cast(patcher) ? (object *)object_attr_getobj(patcher, S("box")) : nullptr;
}

KIV_EXPORT object *jpatcher_get_firstview(object *patcher)
{
    return jpatcher_cast(patcher) ? (object *)object_attr_getobj(patcher, S("firstview")) : nullptr;
}

KIV_EXPORT symbol *jpatcher_get_kivclass(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, S("kivclass")) : nullptr;
}

KIV_EXPORT symbol *jpatcher_get_parentclass(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, S("parentclass")) : nullptr;
}

KIV_EXPORT symbol *jpatcher_get_filename(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, S("filename")) : nullptr;
}

KIV_EXPORT symbol *jpatcher_get_default_fontname(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, S("fontname")) : nullptr;
}

KIV_EXPORT double jpatcher_get_default_fontsize(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getfloat(patcher, S("fontsize")) : 0;
}

KIV_EXPORT long jpatcher_get_default_fontface(object *patcher)
{
    return jpatcher_cast(patcher) ? (long)object_attr_getlong(patcher, S("fontface")) : 0;
}

KIV_EXPORT long jpatcher_set_title(object *patcher, symbol *title)
{
    return jpatcher_cast(patcher) ? object_attr_setsym(patcher, S("title"), title) : -1;
}

KIV_EXPORT long jpatcher_get_bglocked(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getchar(patcher, S("bglocked")) : 0;
}

KIV_EXPORT long jpatcher_set_bglocked(object *patcher, char locked)
{
    return jpatcher_cast(patcher) ? object_attr_setchar(patcher, S("bglocked"), locked ? 1 : 0)
                                  : -1;
}

KIV_EXPORT long jpatcher_get_dirty(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getchar(patcher, S("dirty")) : 0;
}

KIV_EXPORT long jpatcher_get_fileversion(object *patcher)
{
    return jpatcher_cast(patcher) ? (long)object_attr_getlong(patcher, S("fileversion")) : 0;
}

// The patcher class has no "imprint" attribute of its own to ask.
KIV_EXPORT long jpatcher_get_imprint(object *) { return 0; }

KIV_EXPORT long jpatcher_set_rect(object *patcher, const t_rect *r)
{
    if (!jpatcher_cast(patcher) || !r)
        return -1;
    return set4(patcher, "rect", r->x, r->y, r->width, r->height);
}

KIV_EXPORT long jpatcher_get_defrect(object *patcher, t_rect *r)
{
    double v[4];
    if (!jpatcher_cast(patcher) || !r || !get4(patcher, "defrect", v))
        return -1;
    *r = {v[0], v[1], v[2], v[3]};
    return 0;
}

KIV_EXPORT long jpatcher_get_bgcolor(object *patcher, t_jrgba *c)
{
    double v[4];
    if (!jpatcher_cast(patcher) || !c || !get4(patcher, "locked_bgcolor", v))
        return -1;
    *c = {v[0], v[1], v[2], v[3]};
    return 0;
}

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

KIV_EXPORT long jpatcher_set_gridsize(object *patcher, double x, double y)
{
    if (!jpatcher_cast(patcher))
        return -1;
    const double v[2] = {x, y};
    return object_attr_setdouble_array(patcher, S("gridsize"), 2, v);
}

// "locked" refuses setting from outside; the patcher's own locking code
// changes it and tells the views.
KIV_EXPORT long jpatcher_set_locked(object *patcher, char locked)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return -1;
    p->locked = locked ? 1 : 0;
    jpatcher_notifyviews(patcher, jpatcher_syms().patchernotify, S("locked"), patcher);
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

KIV_EXPORT long jpatchline_get_pending(object *line)
{
    jpatchline_record *x = jpatchline_cast(line);
    return x && !x->box2 ? 1 : 0;
}

KIV_EXPORT object *jpatchline_get_wiretap(object *line)
{
    return jpatchline_cast(line) ? (object *)object_attr_getobj(line, S("wiretap")) : nullptr;
}

KIV_EXPORT double jpatchline_get_straightthresh(object *line)
{
    return jpatchline_cast(line) ? object_attr_getfloat(line, S("straightthresh")) : 0;
}

KIV_EXPORT long jpatchline_set_straightthresh(object *line, double thresh)
{
    return jpatchline_cast(line) ? object_attr_setfloat(line, S("straightthresh"), thresh) : -1;
}

KIV_EXPORT long jpatchline_get_straightstart(object *line)
{
    return jpatchline_cast(line) ? object_attr_getchar(line, S("straightstart")) : 0;
}

KIV_EXPORT long jpatchline_set_straightstart(object *line, char straight)
{
    return jpatchline_cast(line) ? object_attr_setchar(line, S("straightstart"), straight) : -1;
}

KIV_EXPORT long jpatchline_get_straightend(object *line)
{
    return jpatchline_cast(line) ? object_attr_getchar(line, S("straightend")) : 0;
}

KIV_EXPORT long jpatchline_set_straightend(object *line, char straight)
{
    return jpatchline_cast(line) ? object_attr_setchar(line, S("straightend"), straight) : -1;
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
    return jpatcher_cast(patcher) ? object_attr_getsym(patcher, S("filepath")) : nullptr;
}

KIV_EXPORT long jpatcher_get_noedit(object *patcher)
{
    return jpatcher_cast(patcher) ? object_attr_getchar(patcher, S("noedit")) : 0;
}

KIV_EXPORT long jpatcher_set_dirty(object *patcher, char dirty)
{
    return jpatcher_cast(patcher) ? object_attr_setchar(patcher, S("dirty"), dirty ? 1 : 0) : -1;
}

// The old text format's "window setfont" is not kept, so no patcher has a
// font of its own in force: the name is the font number's and the size is
// left as given.
KIV_EXPORT long jpatcher_getboxfont(object *patcher, long fontnumber, double *, symbol **fontname)
{
    if (!jpatcher_cast(patcher))
        return -1;
    if (fontname)
        *fontname = fontinfo_getname(fontnumber);
    return fontnumber;
}
