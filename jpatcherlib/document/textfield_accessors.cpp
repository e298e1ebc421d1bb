// The flat accessors of the box text field for externals: one getter and
// setter per attribute, through the attribute interface so that the field
// hears its own change (it is a client of itself). Main thread.

#include "kiv/attribute_access.h"
#include "kiv/jpatcher.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"

namespace {

// Each member holds the interned symbol of the attribute spelled the same way, so the macro below
// can paste one token into both the function name and the member lookup. An attribute used there
// without a member here does not compile.
struct FieldNames {
    symbol *autofixwidth = gensym("autofixwidth"), *justification = gensym("justification"),
           *underline = gensym("underline"), *wantstab = gensym("wantstab"),
           *wantsreturn = gensym("wantsreturn"), *autoscroll = gensym("autoscroll"),
           *useellipsis = gensym("useellipsis"), *wordwrap = gensym("wordwrap"),
           *readonly = gensym("readonly"), *noactivate = gensym("noactivate"),
           *selectallonedit = gensym("selectallonedit"), *editonclick = gensym("editonclick"),
           *emptytext = gensym("emptytext"), *owner = gensym("owner"), *bgcolor = gensym("bgcolor"),
           *textcolor = gensym("textcolor"), *textmargins = gensym("textmargins");
};

const FieldNames &names()
{
    // The symbols are interned once, on the first accessor call; later calls reuse the same struct
    // instead of looking names up again.
    static const FieldNames n;
    return n;
}

// A null field reads as 0, which a caller cannot tell from an attribute whose value is 0.
char get_char(t_textfield *tf, symbol *name) { return tf ? object_attr_getchar(tf, name) : 0; }

// A null field gives -1; otherwise the result is whatever the attribute call returns.
long set_char(t_textfield *tf, symbol *name, char value)
{
    return tf ? object_attr_setchar(tf, name, value) : -1;
}

}  // namespace

// TEXTFIELD_CHAR_ACCESSORS(wordwrap) expands to textfield_get_wordwrap and textfield_set_wordwrap,
// both using names().wordwrap. The exported names come from this pasting, so a text search for a
// full one finds no definition here.
#define TEXTFIELD_CHAR_ACCESSORS(attr)                                                             \
    KIV_EXPORT char textfield_get_##attr(t_textfield *tf) { return get_char(tf, names().attr); }   \
    KIV_EXPORT long textfield_set_##attr(t_textfield *tf, char value)                              \
    {                                                                                              \
        return set_char(tf, names().attr, value);                                                  \
    }

TEXTFIELD_CHAR_ACCESSORS(autofixwidth)
TEXTFIELD_CHAR_ACCESSORS(justification)
TEXTFIELD_CHAR_ACCESSORS(underline)
TEXTFIELD_CHAR_ACCESSORS(wantstab)
TEXTFIELD_CHAR_ACCESSORS(wantsreturn)
TEXTFIELD_CHAR_ACCESSORS(autoscroll)
TEXTFIELD_CHAR_ACCESSORS(useellipsis)
TEXTFIELD_CHAR_ACCESSORS(wordwrap)
TEXTFIELD_CHAR_ACCESSORS(readonly)
TEXTFIELD_CHAR_ACCESSORS(noactivate)
TEXTFIELD_CHAR_ACCESSORS(selectallonedit)
TEXTFIELD_CHAR_ACCESSORS(editonclick)

#undef TEXTFIELD_CHAR_ACCESSORS

KIV_EXPORT symbol *textfield_get_emptytext(t_textfield *tf)
{
    return tf ? object_attr_getsym(tf, names().emptytext) : nullptr;
}

KIV_EXPORT long textfield_set_emptytext(t_textfield *tf, symbol *text)
{
    return tf ? object_attr_setsym(tf, names().emptytext, text) : -1;
}

KIV_EXPORT object *textfield_get_owner(t_textfield *tf)
{
    return tf ? (object *)object_attr_getobj(tf, names().owner) : nullptr;
}

KIV_EXPORT long textfield_get_bgcolor(t_textfield *tf, t_jrgba *c)
{
    return tf ? object_attr_getcolor(tf, names().bgcolor, c) : -1;
}

KIV_EXPORT long textfield_set_bgcolor(t_textfield *tf, const t_jrgba *c)
{
    return tf ? object_attr_setcolor(tf, names().bgcolor, c) : -1;
}

KIV_EXPORT long textfield_get_textcolor(t_textfield *tf, t_jrgba *c)
{
    return tf ? object_attr_getcolor(tf, names().textcolor, c) : -1;
}

KIV_EXPORT long textfield_set_textcolor(t_textfield *tf, const t_jrgba *c)
{
    return tf ? object_attr_setcolor(tf, names().textcolor, c) : -1;
}

// The four outputs are required: one null pointer is enough to return -1 before the attribute is
// read.
KIV_EXPORT long textfield_get_textmargins(t_textfield *tf, double *left, double *top, double *right,
                                          double *bottom)
{
    t_rect m;
    if (!tf || !left || !top || !right || !bottom)
        return -1;
    long err = object_attr_get_rect(tf, names().textmargins, &m);
    // The outputs are written on success alone, so after an error the caller's values are
    // untouched. The rect merely carries four margins: width holds the right one and height the
    // bottom one, not sizes.
    if (err == 0) {
        *left = m.x;
        *top = m.y;
        *right = m.width;
        *bottom = m.height;
    }
    return err;
}

KIV_EXPORT long textfield_set_textmargins(t_textfield *tf, double left, double top, double right,
                                          double bottom)
{
    // Margins of 4, 2, 6 and 3 travel as x 4, y 2, width 6 and height 3, with no subtraction, to
    // match the getter.
    const t_rect m = {left, top, right, bottom};
    return tf ? object_attr_set_rect(tf, names().textmargins, &m) : -1;
}
