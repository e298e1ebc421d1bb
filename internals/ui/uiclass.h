// Small helpers the box classes of this folder share while they build their
// attribute tables.

#pragma once

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/styleattr.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"

#include <cmath>
#include <initializer_list>

namespace uiclass {

// Adds an attribute to the class; one the class refuses is freed.
inline void add_attr(kivclass *c, t_attr *a)
{
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

// Marks an attribute saved, with its inspector label and, when given, style.
inline void add_saved(kivclass *c, const char *name, const char *label, const char *style)
{
    symbol *s = gensym(name);
    class_attr_addattr_parse(c, s, "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, s, "label", _sym_symbol, 0, label);
    if (style)
        class_attr_addattr_parse(c, s, "style", _sym_symbol, 0, style);
}

// Hands a value the box changed itself to its parameter, when it is one.
// Only a parameter has "valueof", and a set of a missing attribute does
// nothing: the lookup inside the set is the test, made once.
inline void tell_parameter(void *x, double value)
{
    static symbol *const valueof = gensym("valueof");
    object_attr_setfloat(x, valueof, value);
}

// The light grey the number boxes, buttons and toggles are filled with.
constexpr t_jrgba kBoxFill = {0.94, 0.94, 0.94, 1.};

// The setter of a box's colour attributes: the colour, then the box drawn
// again in it.
inline long set_colour(void *x, void *attr, long argc, atom *argv)
{
    const long err = jgraphics_attr_setrgba(x, attr, argc, argv);
    jbox_redraw((t_jbox *)x);
    return err;
}

// Makes a saved colour attribute follow the box's style, under the style key
// `key` when its own name is not one (null: its own name).
inline void add_styled(kivclass *c, const char *name, const char *key)
{
    symbol *s = gensym(name);
    class_attr_setstyle(c, s);
    if (key)
        class_attr_stylemap(c, s, gensym(key));
}

// Makes the box's common font attributes follow its style.
inline void add_styled_fonts(kivclass *c)
{
    for (symbol *font : {_sym_fontname, _sym_fontsize, _sym_fontface})
        class_attr_setstyle(c, font);
}

// A colour as the box shows it now: the attribute's value, which a style-aware
// attribute reads through the box's style, its patcher and the default style;
// the box's own field when the attribute answers nothing.
inline t_jrgba colour(void *x, symbol *name, const t_jrgba &own)
{
    t_jrgba c = own;
    return object_attr_getjrgba(x, name, &c) == 0 ? c : own;
}

// Fills the box's rectangle r with the colour c.
inline void fill(t_jgraphics *g, const t_rect &r, const t_jrgba &c)
{
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
}

// Selects the box's own font for the text it draws itself.
inline void select_font(t_jgraphics *g, object *box)
{
    symbol *font = jbox_get_fontname(box);
    const double size = jbox_get_fontsize(box);
    jgraphics_select_font_face(g, font && font->name && *font->name ? font->name : "Sans Serif", 0,
                               0);
    jgraphics_set_font_size(g, size > 0. ? size : 12.);
}

// Paints the box's text field inside its margins, in the text colour the
// box shows now: a style-aware "textcolor" reads through the box's style,
// while the field paints with the colour it holds, which follows here.
inline void paint_text(object *box, object *view, t_jgraphics *g)
{
    auto *tf = (t_textfield *)jbox_get_textfield(box);
    if (!tf)
        return;
    t_jrgba held{0., 0., 0., 1.};
    textfield_get_textcolor(tf, &held);
    const t_jrgba shown = colour(box, _sym_textcolor, held);
    if (!jrgba_compare(&shown, &held))
        textfield_set_textcolor(tf, &shown);
    double left = 0, top = 0, right = 0, bottom = 0;
    textfield_get_textmargins(tf, &left, &top, &right, &bottom);
    jgraphics_translate(g, left, top);
    textfield_paint(tf, view);
    jgraphics_translate(g, -left, -top);
}

// A box's size is kept to what a screen can show: with no rectangle in its
// dictionary d, or a width or height that is not a positive number up to
// kLargest, the box takes the default size (its place is kept).
inline void sane_size(object *box, t_dictionary *d, double width, double height)
{
    constexpr double kLargest = 8192.;
    if (!dictionary_hasentry(d, _sym_patching_rect)) {
        jbox_set_size(box, width, height);
        return;
    }
    double w = 0., h = 0.;
    if (jbox_get_patching_size(box, &w, &h) != 0)
        return;
    const auto sane = [&](double v) { return std::isfinite(v) && v > 0. && v <= kLargest; };
    if (!sane(w) || !sane(h))
        jbox_set_patching_size(box, sane(w) ? w : width, sane(h) ? h : height);
}

}  // namespace uiclass
