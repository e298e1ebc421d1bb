// The box's accessors: the exported getters and setters of a box's object,
// class, patcher, names, rectangles, layers, texts and colour, used by the
// patcher library and by externals. Main thread only.

#include "kiv/jbox.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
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
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

// ---- Accessors ----

KIV_EXPORT object *jbox_get_object(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return nullptr;
    // An empty box answers itself, so for a valid box the result is never null; a caller tells
    // "holds nothing" by comparing the result with the box.
    return b->b_object ? b->b_object : box;
}

KIV_EXPORT object *jbox_getobject(object *box) { return jbox_get_object(box); }

// Answers the class of the box itself, not of what it holds. For a placeholder box (b_bogus set)
// the class that jbogus_realclass names comes first; when that gives null, the box's own class
// name is the fallback.
symbol *jbox_boxclass(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return nullptr;
    if (b->b_bogus)
        if (symbol *real = jbogus_realclass(box))
            return real;
    return object_classname(box);
}

// What the box holds names it (an object box answers "+" or "metro"); the
// box's own class stands when it holds nothing (an empty object box holds
// only a placeholder), and a placeholder box answers the class it stands for.
KIV_EXPORT symbol *jbox_get_kivclass(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return nullptr;
    // jbox_get_object answers the box itself when b_object is null, so held != box below is the
    // test for holding something. A placeholder box skips the question, which leaves the answer to
    // jbox_boxclass.
    object *held = b->b_bogus ? nullptr : jbox_get_object(box);
    if (held && held != box && object_classname(held) != _sym_jbogus)
        return object_classname(held);
    return jbox_boxclass(box);
}

KIV_EXPORT symbol *jbox_getclassname(object *box) { return jbox_get_kivclass(box); }

// Works for more than boxes: a box answers from its b_patcher field, while another object is asked
// for the patcher stored under _sym_pound_P in its obex. Null means that neither source had one.
KIV_EXPORT object *jbox_get_patcher(object *x)
{
    if (t_jbox *b = jbox_cast(x))
        return b->b_patcher;
    object *p = nullptr;
    if (x && object_obex_lookup(x, _sym_pound_P, &p) == 0)
        return p;
    return nullptr;
}

KIV_EXPORT symbol *jbox_get_id(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_id : nullptr;
}

KIV_EXPORT symbol *jbox_get_varname(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_varname : nullptr;
}

// Gives the box a scripting name, or takes it away when name is _sym_nothing. The patcher may
// grant a different name from the one asked for, so callers that need the final name must read it
// back with jbox_get_varname. A null name is ignored and does not clear the old one.
KIV_EXPORT void jbox_set_varname(object *box, symbol *name)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !name)
        return;
    if (name == b->b_varname)
        return;
    jpatcher_record *p = jpatcher_cast(b->b_patcher);
    symbol *taken = name;
    // The new name is claimed before the old one is released. Clearing skips the claim, since
    // _sym_nothing is no name to reserve, and a box without a patcher takes the name as given.
    if (p && name != _sym_nothing)
        taken = jpatcher_claimname(p, box, name);
    // The claim can come back with the name the box already has; releasing and setting it again
    // would send two messages for no change.
    if (taken == b->b_varname)
        return;
    const bool had = b->b_varname != _sym_nothing;
    if (had) {
        // The patcher hears of the unset while b_varname still holds the old name, and the set
        // message below goes out after the new name is stored. Anything that reads the name during
        // either message sees the one that message is about.
        jbox_tellpatcher(b, _sym_varname_unset);
        if (p)
            jpatcher_releasename(p, box, b->b_varname);
    }
    b->b_varname = taken;
    if (taken != _sym_nothing)
        jbox_tellpatcher(b, _sym_varname_set);
}

KIV_EXPORT long jbox_get_bogus(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_bogus : 0;
}

// Copies one of the two stored rectangles. Any symbol other than patching_rect or
// presentation_rect gives -1 and leaves *r as it was.
KIV_EXPORT long jbox_getrect(object *box, symbol *which, t_rect *r)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !r)
        return -1;
    if (which == _sym_patching_rect)
        *r = b->b_patching_rect;
    else if (which == _sym_presentation_rect)
        *r = b->b_presentation_rect;
    else
        return -1;
    return 0;
}

// The one place in these accessors where a rectangle is stored and announced: the position, size
// and attribute setters for boxes end up here. An unknown symbol is ignored without an error,
// because the function returns nothing.
KIV_EXPORT void jbox_setrect(object *box, symbol *which, double x, double y, double width,
                             double height)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return;
    t_rect *slot = which == _sym_patching_rect       ? &b->b_patching_rect
                   : which == _sym_presentation_rect ? &b->b_presentation_rect
                                                     : nullptr;
    if (!slot)
        return;
    t_rect r = {x, y, width, height};
    // The size check gets r by address and runs before the comparison, so what is compared, stored
    // and announced is the checked rectangle, not the one asked for. If a box is 60 wide and a
    // request for 20 is checked back to 60, nothing changes and no message is sent.
    jbox_checksize(b, which, &r);
    if (slot->x == r.x && slot->y == r.y && slot->width == r.width && slot->height == r.height)
        return;
    *slot = r;
    jbox_tellpatcher(b, which);
}

KIV_EXPORT long jbox_get_patching_rect(object *box, t_rect *r)
{
    if (!box || !r)
        return -1;
    if (jbox_isbox(box))
        return jbox_getrect(box, _sym_patching_rect, r);
    // Objects that are not boxes may still carry the attribute.
    double v[4] = {0, 0, 0, 0};
    // Anything but exactly four values counts as no rectangle: the result is then all zeros, not a
    // partly filled one, and the call still returns 0. A caller can't tell a missing attribute
    // from a zero rectangle by the return value.
    if (object_attr_getdouble_array(box, _sym_patching_rect, 4, v) != 4)
        v[0] = v[1] = v[2] = v[3] = 0;
    *r = {v[0], v[1], v[2], v[3]};
    return 0;
}

KIV_EXPORT long jbox_set_patching_rect(object *box, const t_rect *r)
{
    if (!jbox_isbox(box) || !r)
        return -1;
    jbox_setrect(box, _sym_patching_rect, r->x, r->y, r->width, r->height);
    return 0;
}

KIV_EXPORT long jbox_get_presentation_rect(object *box, t_rect *r)
{
    if (!box || !r)
        return -1;
    if (jbox_isbox(box))
        return jbox_getrect(box, _sym_presentation_rect, r);
    double v[4] = {0, 0, 0, 0};
    // Same rule as for the patching rectangle: four values or all zeros, with 0 returned either
    // way.
    if (object_attr_getdouble_array(box, _sym_presentation_rect, 4, v) != 4)
        v[0] = v[1] = v[2] = v[3] = 0;
    *r = {v[0], v[1], v[2], v[3]};
    return 0;
}

KIV_EXPORT long jbox_set_presentation_rect(object *box, const t_rect *r)
{
    if (!jbox_isbox(box) || !r)
        return -1;
    jbox_setrect(box, _sym_presentation_rect, r->x, r->y, r->width, r->height);
    return 0;
}

// Without a view the patching rectangle is the answer. The view is asked for its own presentation
// attribute, which is separate from the box's b_presentation.
KIV_EXPORT long jbox_get_rect_for_view(object *box, object *view, t_rect *r)
{
    const bool presenting = view && object_attr_getlong(view, _sym_presentation) != 0;
    return presenting ? jbox_get_presentation_rect(box, r) : jbox_get_patching_rect(box, r);
}

// Puts the stored rectangles through jbox_setrect again with their own values, so that the size
// check runs on them and the patcher hears of a rectangle that came out different. Boxes whose
// layout is still pending are left alone.
KIV_EXPORT void jbox_validaterects(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (!b || (b->b_boxstate & JBOX_STATE_LAYOUTPENDING))
        return;
    t_rect r = b->b_patching_rect;
    jbox_setrect(box, _sym_patching_rect, r.x, r.y, r.width, r.height);
    // A box outside presentation keeps a zeroed presentation rectangle (see set_presentation),
    // which must not be put through the size check.
    if (b->b_presentation) {
        r = b->b_presentation_rect;
        jbox_setrect(box, _sym_presentation_rect, r.x, r.y, r.width, r.height);
    }
}

// Turns a message's first argument into a rectangle symbol: an object is taken as a view and asked
// whether it is presenting, a symbol is returned as it is, and anything else, or no argument,
// means patching_rect. The symbol isn't checked here; jbox_getrect refuses one it doesn't know.
// The first parameter is unused, so rect_for_view can pass null for it.
KIV_EXPORT symbol *jbox_whichviewrect(object *, long argc, atom *argv, object **view)
{
    // Cleared first, so *view is null on every path where no object was given.
    if (view)
        *view = nullptr;
    if (argc < 1 || !argv)
        return _sym_patching_rect;
    if (atom_gettype(argv) == ATOM_OBJ) {
        object *v = (object *)atom_getobj(argv);
        if (view)
            *view = v;
        return v && object_attr_getlong(v, _sym_presentation) ? _sym_presentation_rect
                                                              : _sym_patching_rect;
    }
    if (atom_gettype(argv) == ATOM_SYM)
        return atom_getsym(argv);
    return _sym_patching_rect;
}

KIV_EXPORT long jbox_get_patching_position(object *box, double *x, double *y)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !x || !y)
        return -1;
    *x = b->b_patching_rect.x;
    *y = b->b_patching_rect.y;
    return 0;
}

// Moves the box and hands its present size back in, so the usual size check and change test of
// jbox_setrect still apply.
KIV_EXPORT long jbox_set_patching_position(object *box, double x, double y)
{
    t_jbox *b = jbox_cast(box);
    if (!b)
        return -1;
    jbox_setrect(box, _sym_patching_rect, x, y, b->b_patching_rect.width,
                 b->b_patching_rect.height);
    return 0;
}

KIV_EXPORT long jbox_get_hidden(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_hidden : 0;
}

// Goes through the attribute, not the field, so that set_hidden runs: it turns any nonzero value
// into 1 and tells the patcher.
KIV_EXPORT void jbox_set_hidden(object *box, long hidden)
{
    if (jbox_isbox(box))
        object_attr_setlong(box, _sym_hidden, hidden);
}

KIV_EXPORT long jbox_get_background(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_background : 0;
}

KIV_EXPORT void jbox_set_background(object *box, long background)
{
    if (jbox_isbox(box))
        object_attr_setlong(box, _sym_background, background);
}

KIV_EXPORT long jbox_get_presentation(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_presentation : 0;
}

KIV_EXPORT long jbox_get_ignoreclick(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_ignoreclick : 0;
}

KIV_EXPORT const char *jbox_get_hint(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_hint : nullptr;
}

// Stores the text without telling the patcher, unlike jbox_set_annotation.
KIV_EXPORT void jbox_set_hint(object *box, const char *text)
{
    if (t_jbox *b = jbox_cast(box))
        jbox_storetext(&b->b_hint, text);
}

KIV_EXPORT const char *jbox_get_annotation(object *box)
{
    t_jbox *b = jbox_cast(box);
    return b ? b->b_annotation : nullptr;
}

KIV_EXPORT void jbox_set_annotation(object *box, const char *text)
{
    if (t_jbox *b = jbox_cast(box)) {
        jbox_storetext(&b->b_annotation, text);
        jbox_tellpatcher(b, _sym_annotation);
    }
}

KIV_EXPORT long jbox_get_color(object *box, t_jrgba *c)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !c)
        return -1;
    *c = b->b_color;
    return 0;
}

KIV_EXPORT object *jbox_get_textfield(object *box)
{
    t_jbox *b = jbox_cast(box);
    return (object *)jbox_textfield(b);
}

// A waiting text wins over the text field's content. The pointer belongs to the box or its text
// field; it is not a copy for the caller to free.
KIV_EXPORT const char *jbox_get_text(object *box)
{
    t_jbox *b = jbox_cast(box);
    if (const char *waiting = jbox_waitingtext(b))
        return waiting;
    if (!b || !b->b_textfield)
        return nullptr;
    return textfield_getptr((t_textfield *)b->b_textfield);
}

// Converts a row number to an opaque colour, scaling each byte so that 255 becomes 1.0. Rows
// outside 0 to 15 fall back to row 0, so 16 and -1 give the same colour as 0.
KIV_EXPORT void jbox_colortable(long row, t_jrgba *c)
{
    static const unsigned char kRows[16][3] = {
        {255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140},
        {255, 156, 156}, {255, 227, 23},  {40, 204, 140},  {74, 156, 97},
        {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
        {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215}};
    if (!c)
        return;
    if (row < 0 || row > 15)
        row = 0;
    *c = {kRows[row][0] / 255.0, kRows[row][1] / 255.0, kRows[row][2] / 255.0, 1.0};
}
