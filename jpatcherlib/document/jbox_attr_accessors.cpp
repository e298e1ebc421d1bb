// The flat accessors of boxes for externals: one function per box
// attribute, and the combined rectangle, position and size setters that
// act on the patching and presentation forms at once or on the form a view
// shows. Every call goes through the attribute interface, so the
// attribute's own getter and setter (and the notifications they send) run.
// Main thread.

#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/symbol.h"

namespace {

// Attribute names that are looked up here and have no shared _sym_ constant in use in these
// accessors. Keeping the symbols saves a table lookup on each call.
struct BoxNames {
    symbol *canhilite = gensym("canhilite"), *drawfirstin = gensym("drawfirstin"),
           *drawinlast = gensym("drawinlast"), *growboth = gensym("growboth"),
           *growy = gensym("growy"), *nogrow = gensym("nogrow"), *hinttrack = gensym("hinttrack"),
           *mousedragdelta = gensym("mousedragdelta"), *outline = gensym("outline"),
           *patching_size = gensym("patching_size"),
           *presentation_size = gensym("presentation_size");
};

const BoxNames &names()
{
    // Built on the first call and not at load time, so no gensym runs before the first accessor is
    // used.
    static const BoxNames n;
    return n;
}

// Answers 0 for an object that isn't a box, which a caller can't tell from an attribute that is
// off.
long get_char(object *box, symbol *name)
{
    return jbox_isbox(box) ? object_attr_getchar(box, name) : 0;
}

// Answers -1 for an object that isn't a box, otherwise the attribute call's own error code. The
// attribute's setter decides what is finally stored, so a flag may read back as 1 after a larger
// value was given.
long set_char(object *box, symbol *name, char value)
{
    return jbox_isbox(box) ? object_attr_setchar(box, name, value) : -1;
}

// Reads a two-number attribute into a local array first. *a and *b are written only once both
// numbers have arrived, so on -1 the caller's variables keep their values.
long get_pair(object *box, symbol *name, double *a, double *b)
{
    double v[2];
    if (!jbox_isbox(box) || !a || !b || object_attr_getdouble_array(box, name, 2, v) != 2)
        return -1;
    *a = v[0];
    *b = v[1];
    return 0;
}

// Sends both numbers in a single attribute call, so the setter moves or resizes the box once, not
// once per coordinate.
long set_pair(object *box, symbol *name, double a, double b)
{
    const double v[2] = {a, b};
    return jbox_isbox(box) ? object_attr_setdouble_array(box, name, 2, v) : -1;
}

// The rectangle attribute the view shows the box in.
symbol *rect_for_view(object *view)
{
    if (!view)
        return _sym_patching_rect;
    // Wrapped in an atom so that jbox_whichviewrect makes the choice, and views are judged by the
    // same rule here as in messages.
    atom a;
    atom_setobj(&a, view);
    return jbox_whichviewrect(nullptr, 1, &a, nullptr);
}

}  // namespace

KIV_EXPORT long jbox_get_canhilite(object *box) { return get_char(box, names().canhilite); }
KIV_EXPORT long jbox_get_drawfirstin(object *box) { return get_char(box, names().drawfirstin); }
KIV_EXPORT long jbox_get_drawinlast(object *box) { return get_char(box, names().drawinlast); }
KIV_EXPORT long jbox_get_growboth(object *box) { return get_char(box, names().growboth); }
KIV_EXPORT long jbox_get_growy(object *box) { return get_char(box, names().growy); }
KIV_EXPORT long jbox_get_nogrow(object *box) { return get_char(box, names().nogrow); }
KIV_EXPORT long jbox_get_hinttrack(object *box) { return get_char(box, names().hinttrack); }
KIV_EXPORT long jbox_set_hinttrack(object *box, char track)
{
    return set_char(box, names().hinttrack, track);
}
KIV_EXPORT long jbox_get_mousedragdelta(object *box)
{
    return get_char(box, names().mousedragdelta);
}
KIV_EXPORT long jbox_set_mousedragdelta(object *box, char delta)
{
    return set_char(box, names().mousedragdelta, delta);
}
KIV_EXPORT long jbox_get_outline(object *box) { return get_char(box, names().outline); }
KIV_EXPORT long jbox_set_outline(object *box, char outline)
{
    return set_char(box, names().outline, outline);
}
// For the box attribute this reaches set_ignoreclick, which stores 0 or 1 and tells the patcher on
// each call, changed or not.
KIV_EXPORT long jbox_set_ignoreclick(object *box, char ignoreclick)
{
    return set_char(box, _sym_ignoreclick, ignoreclick);
}

KIV_EXPORT symbol *jbox_get_fontname(object *box)
{
    return jbox_isbox(box) ? object_attr_getsym(box, _sym_fontname) : nullptr;
}

// The box table offers the font attributes only to classes with a text field or font flag. Where
// they exist, the setter measures the text before the change and reshapes the box afterwards, so
// setting a font can also change the box's size.
KIV_EXPORT long jbox_set_fontname(object *box, symbol *name)
{
    return jbox_isbox(box) ? object_attr_setsym(box, _sym_fontname, name) : -1;
}

KIV_EXPORT double jbox_get_fontsize(object *box)
{
    return jbox_isbox(box) ? object_attr_getfloat(box, _sym_fontsize) : 0;
}

KIV_EXPORT long jbox_set_fontsize(object *box, double size)
{
    return jbox_isbox(box) ? object_attr_setfloat(box, _sym_fontsize, size) : -1;
}

KIV_EXPORT long jbox_set_color(object *box, const t_jrgba *c)
{
    // The null test on c belongs to the same condition, so a missing colour and an object that
    // isn't a box both give -1.
    return jbox_isbox(box) && c ? object_attr_setcolor(box, _sym_color, c) : -1;
}

// Another name for jbox_set_hint: the text is stored directly, not through the hint attribute.
KIV_EXPORT void jbox_set_hintstring(object *box, const char *text) { jbox_set_hint(box, text); }

KIV_EXPORT long jbox_get_presentation_position(object *box, double *x, double *y)
{
    return get_pair(box, _sym_presentation_position, x, y);
}

KIV_EXPORT long jbox_set_presentation_position(object *box, double x, double y)
{
    return set_pair(box, _sym_presentation_position, x, y);
}

KIV_EXPORT long jbox_get_patching_size(object *box, double *width, double *height)
{
    return get_pair(box, names().patching_size, width, height);
}

KIV_EXPORT long jbox_set_patching_size(object *box, double width, double height)
{
    return set_pair(box, names().patching_size, width, height);
}

KIV_EXPORT long jbox_get_presentation_size(object *box, double *width, double *height)
{
    return get_pair(box, names().presentation_size, width, height);
}

KIV_EXPORT long jbox_set_presentation_size(object *box, double width, double height)
{
    return set_pair(box, names().presentation_size, width, height);
}

// Takes the name of a rectangle attribute and asks the attribute for it, where jbox_getrect reads
// the box's two fields directly.
KIV_EXPORT long jbox_get_rect_for_sym(object *box, symbol *which, t_rect *r)
{
    return jbox_isbox(box) ? object_attr_get_rect(box, which, r) : -1;
}

KIV_EXPORT long jbox_set_rect_for_sym(object *box, symbol *which, const t_rect *r)
{
    return jbox_isbox(box) ? object_attr_set_rect(box, which, r) : -1;
}

// Changes only the form the view is showing: a presenting view moves the presentation rectangle,
// while any other view, or none, moves the patching one.
KIV_EXPORT long jbox_set_rect_for_view(object *box, object *view, const t_rect *r)
{
    return jbox_set_rect_for_sym(box, rect_for_view(view), r);
}

// Sets both forms, presentation first, the same order as the "rect" attribute. An error there
// stops the call before the patching rectangle is touched; an error in the second step leaves the
// presentation rectangle already changed.
KIV_EXPORT long jbox_set_rect(object *box, const t_rect *r)
{
    long err = jbox_set_rect_for_sym(box, _sym_presentation_rect, r);
    return err ? err : jbox_set_rect_for_sym(box, _sym_patching_rect, r);
}

// Moves both forms to the same point and keeps each form's own size. With a patching size of 100
// by 22 and a presentation size of 60 by 60, a move to 30, 40 leaves both sizes alone. The second
// step goes to jbox_setrect through jbox_set_patching_position.
KIV_EXPORT long jbox_set_position(object *box, double x, double y)
{
    long err = jbox_set_presentation_position(box, x, y);
    return err ? err : jbox_set_patching_position(box, x, y);
}

// Resizes both forms and keeps each form's own position. As in jbox_set_rect, the patching form is
// reached only if the presentation form took the size.
KIV_EXPORT long jbox_set_size(object *box, double width, double height)
{
    long err = jbox_set_presentation_size(box, width, height);
    return err ? err : jbox_set_patching_size(box, width, height);
}
