// The attribute editor box ("attrui"): shows one attribute, named by its
// "attr", of the box its outlet is connected to, and changes it by sending
// "<attr> <value>" out of its outlet. In a locked view a drag up or down
// steps a number (whole steps, hundredths from the value's right half), a
// click flips an on/off attribute; "bang" sends the value shown again, a
// number sends "<attr> <number>". With no box connected it shows the
// attribute's name alone. Main thread.

#include "internals/ui/attrui.h"
#include "internals/ui/uiclass.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Displays and edits an attribute that lives in another object. Nothing about that object is
// cached: each paint, bang, press and drag finds it again through the patch lines and reads a
// fresh copy of the value. Changes are never written to it directly but leave through the outlet
// in attrui_send, and the redraw that follows reads back what the object then holds. A press
// stores the start height, value and step that later drags count from. The class must be
// registered before a box can be made, as attrui_new allocates from it.
struct t_attrui {
    t_jbox box;
    outlet *out;
    symbol *attr;  // the attribute shown; the empty symbol for none
    t_jrgba bgcolor;
    t_jrgba textcolor;
    double drag_from_y;
    double drag_from;
    double drag_step;
    char dragging;  // the press was on a number
};

// Null until attrui_initclass has succeeded.
kivclass *g_attrui_class;

// The object that holds the attribute: the object in the first box the
// outlet is connected to, or that box itself; null when neither has it.
object *attrui_target(t_attrui *x)
{
    if (!x->attr || x->attr == _sym_nothing)
        return nullptr;
    object *patcher = jbox_get_patcher(&x->box.b_ob);
    for (object *l = patcher ? jpatcher_get_firstline(patcher) : nullptr; l;
         l = jpatchline_get_nextline(l)) {
        // Only lines that leave this box's first outlet count.
        if (jpatchline_get_box1(l) != &x->box.b_ob || jpatchline_get_outletnum(l) != 0)
            continue;
        object *box = jpatchline_get_box2(l);
        object *o = box ? jbox_get_object(box) : nullptr;
        // The object is asked before its box, so it wins when both have an attribute of this name.
        // If neither has it the walk goes on to the next line, so a later connected box can still
        // answer.
        if (o && object_attr_get(o, x->attr))
            return o;
        if (box && object_attr_get(box, x->attr))
            return box;
    }
    return nullptr;
}

// The attribute's value now, as atoms; empty when nothing holds it.
std::vector<atom> attrui_value(t_attrui *x)
{
    std::vector<atom> v;
    object *o = attrui_target(x);
    long n = 0;
    atom *a = nullptr;
    // The atoms arrive in memory that is ours to free; they are copied out first so callers need
    // not release anything.
    if (o && object_attr_getvalueof(o, x->attr, &n, &a) == 0 && a)
        v.assign(a, a + n);
    if (a)
        sysmem_freeptr(a);
    return v;
}

bool attrui_onoff(t_attrui *x, object *target)
{
    long n = 0;
    atom *a = nullptr;
    bool onoff = false;
    // Asks for the "style" of the attribute itself, not its value; an attribute without one counts
    // as a plain number.
    if (object_attr_attr_getvalueof(target, x->attr, _sym_style, &n, &a) == 0 && n > 0 && a)
        onoff = atom_getsym(a) == _sym_onoff;
    if (a)
        sysmem_freeptr(a);
    return onoff;
}

void attrui_send(t_attrui *x, long count, atom *atoms)
{
    // The attribute's name is the message sent, so without one there is nothing to send.
    if (!x->attr || x->attr == _sym_nothing)
        return;
    outlet_anything(x->out, x->attr, (short)count, atoms);
    // Comes after the send, so that painting shows the value the target really took, even if it
    // limited the one sent.
    jbox_redraw(&x->box);
}

void attrui_bang(t_attrui *x)
{
    std::vector<atom> v = attrui_value(x);
    // With no target or no value, bang sends nothing.
    if (!v.empty())
        attrui_send(x, (long)v.size(), v.data());
}

// Numbers are sent as they come, without looking for a target, so they go out even when no value
// can be shown.
void attrui_float(t_attrui *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    attrui_send(x, 1, &a);
}

void attrui_int(t_attrui *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    attrui_send(x, 1, &a);
}

long attrui_mousedown(t_attrui *x, object *view, t_pt pt, long)
{
    // Cleared first, so that after a press that returns early below, the drags that follow do
    // nothing.
    x->dragging = 0;
    object *target = attrui_target(x);
    std::vector<atom> v = attrui_value(x);
    if (!target || v.empty())
        return 1;
    // The first atom alone decides: text cannot be stepped, and of several numbers only the first
    // is used.
    const long type = atom_gettype(v.data());
    if (type != ATOM_LONG && type != ATOM_FLOAT)
        return 1;
    if (attrui_onoff(x, target)) {
        // Any value other than 0 becomes 0, and 0 becomes 1. No drag begins, so moving the mouse
        // cannot flip it again.
        attrui_int(x, atom_getlong(v.data()) ? 0 : 1);
        return 1;
    }
    t_rect r{};
    jbox_get_rect_for_view(&x->box.b_ob, view, &r);
    x->dragging = 1;
    x->drag_from_y = pt.y;
    x->drag_from = atom_getfloat(v.data());
    // Fine steps need a float value and a press in the right quarter of the box: in one 150 wide,
    // x above 112.5. Whole numbers step by 1 everywhere.
    x->drag_step = type == ATOM_FLOAT && pt.x > r.width * 0.75 ? 0.01 : 1.;
    return 1;
}

long attrui_mousedrag(t_attrui *x, object *, t_pt pt, long)
{
    if (!x->dragging)
        return 1;
    // Counted from the press, not from the last drag, so errors do not add up and going back to
    // the start restores the value. y grows downward, so up is positive: pressed at y 100 on 2.0
    // with step 0.01, y 88 gives 12 steps and 2.12.
    const double steps = std::round(x->drag_from_y - pt.y);
    const double v = x->drag_from + steps * x->drag_step;
    std::vector<atom> now = attrui_value(x);
    // The type is looked up again at each drag, so a whole-number attribute gets an int message;
    // if the value can no longer be read, a float goes out.
    if (!now.empty() && atom_gettype(now.data()) == ATOM_LONG)
        attrui_int(x, (int64_t)v);
    else
        attrui_float(x, v);
    return 1;
}

// "name value" as shown: the attribute's label when it has one.
std::string attrui_text(t_attrui *x)
{
    if (!x->attr || x->attr == _sym_nothing)
        return "(no attribute)";
    std::string text = x->attr->name;
    std::vector<atom> v = attrui_value(x);
    // Without a value the bare name is shown, and no label is looked up.
    if (v.empty())
        return text;
    object *target = attrui_target(x);
    long n = 0;
    atom *label = nullptr;
    // The label replaces the name only when it is text and not empty.
    if (target && object_attr_attr_getvalueof(target, x->attr, _sym_label, &n, &label) == 0 &&
        n > 0 && label && atom_gettype(label) == ATOM_SYM && *atom_getsym(label)->name)
        text = atom_getsym(label)->name;
    if (label)
        sysmem_freeptr(label);
    text += "  ";
    // At most eight atoms are shown, with one space between them: label "Size" and value 10 20
    // read "Size  10 20".
    for (size_t i = 0; i < v.size() && i < 8; i++) {
        char *s = atom_string(&v[i]);
        text += (i ? " " : "") + std::string(s ? s : "");
        if (s)
            sysmem_freeptr(s);
    }
    return text;
}

void attrui_paint(t_attrui *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const t_jrgba bg = uiclass::colour(x, _sym_bgcolor, x->bgcolor);
    const t_jrgba fg = uiclass::colour(x, _sym_textcolor, x->textcolor);
    uiclass::fill(g, r, bg);
    uiclass::select_font(g, &x->box.b_ob);
    t_jgraphics_font_extents e{};
    jgraphics_font_extents(g, &e);
    jgraphics_set_source_jrgba(g, &fg);
    // Centres the line of text by its baseline: height 22, ascent 11 and descent 3 give (22 - 14)
    // / 2 + 11 = 15.
    jgraphics_move_to(g, 5., (r.height - (e.ascent + e.descent)) / 2. + e.ascent);
    jgraphics_show_text(g, attrui_text(x).c_str());
    jgraphics_set_source_rgba(g, 0.2, 0.2, 0.2, 1.);
    jgraphics_set_line_width(g, 1.);
    // The half-unit inset centres the one-wide line inside the edge, so none of it falls outside
    // the box.
    jgraphics_rectangle(g, 0.5, 0.5, r.width - 1., r.height - 1.);
    jgraphics_stroke(g);
}

long attrui_attr_set(t_attrui *x, void *, long count, atom *atoms)
{
    symbol *s =
        count > 0 && atoms && atom_gettype(atoms) == ATOM_SYM ? atom_getsym(atoms) : nullptr;
    // Anything but a symbol, or no argument at all, clears the choice to the empty symbol.
    x->attr = s ? s : _sym_nothing;
    jbox_redraw(&x->box);
    return 0;
}

void attrui_assist(t_attrui *x, void *, long kind, long, char *out)
{
    // The caller's buffer must hold 512 bytes. The inlet's text has no %s, so the extra argument
    // is ignored there.
    if (out)
        snprintf(out, 512, kind == 1 ? "bang Sends the Value Again" : "%s Messages",
                 x->attr && *x->attr->name ? x->attr->name : "Attribute");
}

void *attrui_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_attrui *)object_alloc(g_attrui_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_FONTATTR, argc, argv);
    // The box is its own object: no separate object sits inside it.
    x->box.b_object = &x->box.b_ob;
    // Defaults are set before attr_dictionary_process, so that values saved in the dictionary
    // replace them.
    x->attr = _sym_nothing;
    x->bgcolor = uiclass::kBoxFill;
    x->textcolor = {0., 0., 0., 1.};
    x->out = (outlet *)outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    uiclass::sane_size(&x->box.b_ob, d, 150., 22.);
    jbox_ready(&x->box);
    return x;
}

void attrui_free(t_attrui *x) { jbox_free(&x->box); }

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void attrui_initclass(void)
{
    if (g_attrui_class)
        return;
    kivclass *c = class_new("attrui", as_method(attrui_new), as_method(attrui_free),
                            sizeof(t_attrui), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"bang", as_method(attrui_bang), ATOM_NONE},
        {"int", as_method(attrui_int), ATOM_LONG},
        {"float", as_method(attrui_float), ATOM_FLOAT},
        {"mousedown", as_method(attrui_mousedown), ATOM_CANT},
        {"mousedrag", as_method(attrui_mousedrag), ATOM_CANT},
        {"assist", as_method(attrui_assist), ATOM_CANT},
        {"paint", as_method(attrui_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_attr(c, attr_offset_new("attr", _sym_symbol, 0, nullptr, as_method(attrui_attr_set),
                                (long)offsetof(t_attrui, attr)));
    add_saved(c, "attr", "Attribute", nullptr);
    // Each colour is registered as four doubles starting at its offset, so t_jrgba must keep its
    // four components together.
    const struct {
        const char *name, *label;
        long offset;
    } colours[] = {
        {"bgcolor", "Background Color", (long)offsetof(t_attrui, bgcolor)},
        {"textcolor", "Text Color", (long)offsetof(t_attrui, textcolor)},
    };
    for (const auto &k : colours) {
        add_attr(c, attr_offset_array_new(k.name, _sym_float64, 4, 0, nullptr,
                                          as_method(uiclass::set_colour), 0, k.offset));
        add_saved(c, k.name, k.label, "rgba");
    }
    class_register(_sym_box, c);
    // Set last, so a failed class_new leaves it null and a later call tries again.
    g_attrui_class = c;
}
