// The format palette ("formatpalette", nobox): a strip the patcher frame
// shows along a patcher view, itself a small locked patcher whose boxes
// show the style, font and colour attributes of the view's current targets
// (its selected boxes, else its selected cords, else the box being edited,
// else, with the patcher-level option on, the patcher) and change them.
// This file chooses and follows the targets, builds, lays out and refreshes
// the controls and dispatches notifications; formatpalette_edit.cpp holds
// what each control changes. Main thread only.

#include "jpatcherlib/formatpalette/formatpalette_internal.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/styles/paletteboxes.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/fontpanel.h"
#include "kiv/jedit.h"
#include "kiv/formatpalette.h"
#include "kiv/jfill.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/objectlist_edit.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/styleattr.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"
#include "kiv/translation.h"
#include "kiv/commonsyms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Control funnels into formatpalette_choosetargets: opening, a changed selection, a freed target,
// the end of a drag and the patcher-level toggle lead there, and it swaps the target list and
// rebuilds the controls from nothing. A change of the palette view's size goes through relayout
// instead, which moves the boxes that exist. The vectors keys and wells run in parallel, index for
// index, and split is the index where the second group of keys starts, or 0 for a single group.
// Clicks and changes come back through formatpalette_notify, which depends on the palette being
// attached to its boxes, view, patcher and targets. Teardown clears pointers and detaches before
// it frees, because freeing an attached object notifies the palette again.
kivclass *g_class = nullptr;
// The patcher-level option: the storage of the preference
// "showpatcherstyle".
char g_patcherlevel = 0;

// Each group of colour keys holds at most this many; the rest are left out
// (a palette strip cannot show more wells anyway).
constexpr size_t kMaxKeys = 100;

}  // namespace

// The name is looked up at each call, so a changed colour is picked up the next time controls are
// built or refreshed. A name the lookup does not find gives the fallback.
t_jrgba formatpalette_colour(const char *name, t_jrgba fallback)
{
    juce::Colour c;
    return jcolor_getjucecolor(gensym(name), c) ? jg::jrgba_from_colour(c) : fallback;
}

namespace {

t_jrgba named_colour(const char *name, t_jrgba fallback)
{
    return formatpalette_colour(name, fallback);
}

t_jrgba background() { return named_colour("formatpalette_background", {0.2, 0.2, 0.2, 1}); }
t_jrgba inherited_colour() { return named_colour("formatpalette_inherited", {0.95, 0.7, 0.2, 1}); }
t_jrgba enabled_on() { return named_colour("toolbar_enabled_on", {0.26, 0.6, 0.86, 1}); }
t_jrgba enabled_off() { return named_colour("toolbar_enabled_off", {0.75, 0.75, 0.75, 1}); }

// Takes the member itself by reference and leaves it null, so a second call for the same box does
// nothing and later code can test the pointer. The detach comes before the delete, so the palette
// is no longer a client of the box when it goes.
void free_box(t_formatpalette *x, object *&box)
{
    if (!box)
        return;
    // Without the patcher the box went with it: only the pointer is left.
    if (x->patcher) {
        object_detach_byptr(x, box);
        jpatcher_deleteobj(x->patcher, box);
    }
    box = nullptr;
}

// The message carries eight floats: opaque black, then the replacement colour. With the fall-back
// of enabled_on that is 0 0 0 1 0.26 0.6 0.86 1. A null icon is ignored, so callers need not check
// whether it was made.
void remap(object *svg, const char *table, const t_jrgba &to)
{
    if (!svg)
        return;
    atom a[8];
    const double v[8] = {0, 0, 0, 1, to.red, to.green, to.blue, to.alpha};
    for (int i = 0; i < 8; ++i)
        atom_setfloat(a + i, v[i]);
    object_method_typed(svg, S(table), 8, a, nullptr);
}

void set_text(object *comment, const std::string &text)
{
    if (!comment)
        return;
    // A label holds blanks ("  ˅") that a "set" of atoms would quote: the
    // text goes into the comment's field as it stands.
    if (auto *tf = (t_textfield *)jbox_get_textfield(comment)) {
        textfield_settext(tf, text.c_str());
        // The text went straight into the field, past the box's own messages, so the redraw is
        // asked for here.
        jbox_redraw((t_jbox *)comment);
        return;
    }
    atom a;
    atom_setsym(&a, gensym(text.c_str()));
    object_method_typed(comment, _sym_set, 1, &a, nullptr);
}

// Accepts a null box, which lets relayout name every possible control without asking which of them
// the present targets called for.
void set_rect(object *box, double l, double t, double w, double h)
{
    if (!box)
        return;
    const t_rect r{l, t, w, h};
    jbox_set_patching_rect(box, &r);
}

// The width in whole pixels that all horizontal layout starts from. The view's current rectangle
// comes first; an unusable or zero width falls back to the patcher's default rectangle, and with
// neither the result is 0.
long view_width(t_formatpalette *x)
{
    t_rect r{};
    if (x->view && patcherview_get_rect(x->view, &r) == 0 && r.width > 0)
        return (long)r.width;
    if (x->patcher && jpatcher_get_defrect(x->patcher, &r) == 0)
        return (long)r.width;
    return 0;
}

// Reserves the stretch from left to right, in palette coordinates, of the bar along the top edge
// for the key. formatpalette_sendoverride then sets the state under the same key, so callers add
// the rectangle first.
void add_override(t_formatpalette *x, symbol *key, double left, double right)
{
    if (!x->overridebar)
        return;
    atom a[4];
    atom_setsym(a, key);
    atom_setfloat(a + 1, left);
    atom_setfloat(a + 2, right);
    atom_setlong(a + 3, -1);
    object_method_typed(x->overridebar, S("addrect"), 4, a, nullptr);
}

// ---- Font controls: their rectangles, taken from the right ----

struct FontRects {
    bool name, size, face, justify;
    t_rect nameRect, sizeRect, faceRect, justifyRect;
    long left;  // the leftmost control's left edge: the wells' right limit
};

// Each control that some target has an attribute for takes its slot from the right edge inwards.
// At width 600 with all four, right starts at 571, then justification sits at 506, face at 456,
// size at 406 and name at 286, so left is 286. With the name alone it would sit at 451. The order
// of the blocks fixes the order on screen, and a control that is not shown keeps an empty
// rectangle.
FontRects font_rects(t_formatpalette *x)
{
    FontRects f{};
    t_objectlist *t = x->targets;
    f.name = t && objectlist_attr_anyowner(t, _sym_fontname);
    f.size = t && objectlist_attr_anyowner(t, _sym_fontsize);
    f.face = t && objectlist_attr_anyowner(t, _sym_fontface);
    f.justify = t && objectlist_attr_anyowner(t, S("textjustification"));
    // The 29 pixels keep the font controls clear of the close button, whose left edge is 19 pixels
    // from the right.
    double right = std::floor((double)view_width(x) - 29);
    if (f.justify) {
        right -= 65;
        f.justifyRect = {right, 10, 60, 14};
    }
    if (f.face) {
        right -= 50;
        f.faceRect = {right, 7, 40, 20};
    }
    if (f.size) {
        right -= 50;
        f.sizeRect = {right, 7, 45, 20};
    }
    if (f.name) {
        right -= 120;
        f.nameRect = {right, 7, 115, 20};
    }
    f.left = (long)right;
    return f;
}

// ---- Colour keys ----

symbol *attr_attr_sym(object *o, symbol *attr, symbol *attrattr)
{
    // Null stands for a failed call, an empty value and a value that is not a symbol alike. The
    // array is released on each of these paths, whether or not its content was used.
    long n = 0;
    atom *a = nullptr;
    symbol *s = nullptr;
    if (object_attr_attr_getvalueof(o, attr, attrattr, &n, &a) == 0 && n > 0 && a &&
        atom_gettype(a) == ATOM_SYM)
        s = atom_getsym(a);
    if (a)
        sysmem_freeptr(a);
    return s;
}

// Sorts the targets' colour attributes into those that take part in styles and the rest, and
// stores the styled group first. One well stands for one key, so the result decides how many wells
// place_wells makes and in which order.
void collect_keys(t_formatpalette *x)
{
    x->keys->clear();
    x->split = 0;
    long n = 0;
    symbol **names = nullptr;
    objectlist_getallobjattributes(x->targets, &n, &names);
    std::vector<symbol *> all(names, names + (names ? n : 0));
    if (names)
        sysmem_freeptr(names);
    std::sort(all.begin(), all.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    std::vector<symbol *> styled, plain;
    for (symbol *name : all) {
        object *owner = objectlist_attr_findowner(x->targets, name);
        if (!owner)
            return;  // nothing to show for a name no one shows
        // A fill is a colour attribute too, whether or not its class says
        // "rgba" of it.
        if (attr_attr_sym(owner, name, _sym_style) != _sym_rgba &&
            !object_attr_getfill(owner, name))
            continue;
        object *styler = x->hasstyles ? objectlist_styleattr_find(x->targets, name) : nullptr;
        if (styler) {
            // Styled attributes are filed under their style map name, falling back to the
            // attribute's own name. Several attributes can map to one key, and the search below
            // keeps them to a single well.
            symbol *key = object_attr_stylemapname(styler, name);
            if (!key)
                key = name;
            if (std::find(styled.begin(), styled.end(), key) == styled.end() &&
                styled.size() < kMaxKeys)
                styled.push_back(key);
        } else if (plain.size() < kMaxKeys) {
            plain.push_back(name);
        }
    }
    const auto by_name = [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; };
    // The loop ran in the order of attribute names, but a styled key may be a different, mapped
    // name, so the group is sorted again by what it now holds.
    std::sort(styled.begin(), styled.end(), by_name);
    std::sort(plain.begin(), plain.end(), by_name);
    // The split is set when both groups have members. Three styled and two plain keys give 3, the
    // index of the first plain key; five plain keys alone give 0, and everything then counts as
    // the first group.
    x->split = !styled.empty() && !plain.empty() ? (long)styled.size() : 0;
    x->keys->insert(x->keys->end(), styled.begin(), styled.end());
    x->keys->insert(x->keys->end(), plain.begin(), plain.end());
}

// The preview or label of the key's attribute on the targets that have
// it: theirs when they agree, else the palette patcher's own attribute's,
// else the fall-back.
symbol *agreed(t_formatpalette *x, symbol *key, symbol *which, symbol *fallback)
{
    // Objects are first matched by the style map key, and if that gives no list, by an attribute
    // of that very name. The filtered list is a new one and is freed below.
    t_objectlist *have = nullptr;
    objectlist_filter_styleattr(x->targets, key, &have);
    if (!have)
        objectlist_filter_attr(x->targets, key, &have);
    symbol *found = nullptr;
    bool differ = false;
    for (long i = 0; have && i < have->count; ++i) {
        object *o = have->objects[i];
        // Targets of different classes may call the attribute behind one key by different names,
        // so the name is asked of each object anew.
        symbol *attr = object_attr_attrname_forstylemap(o, key);
        symbol *v = attr_attr_sym(o, attr, which);
        // The first object sets the value the others are compared with, and a missing value counts
        // as a value: one target without a label beside one with a label is a disagreement.
        if (i == 0)
            found = v;
        else if (v != found)
            differ = true;
    }
    if (have)
        objectlist_free(have);
    if (differ) {
        symbol *own = x->patcher ? attr_attr_sym(x->patcher, key, which) : nullptr;
        found = own && *own->name ? own : nullptr;
    }
    return found && *found->name ? found : fallback;
}

// ---- Well fitting and placing ----

void place_wells(t_formatpalette *x, bool create)
{
    const long count = (long)x->keys->size();
    long xpos = x->wellx;
    const t_jrgba bg = background();
    for (long i = 0; i < count; ++i) {
        symbol *key = (*x->keys)[i];
        if (i == x->split && i > 0) {
            if (create && !x->divider) {
                x->divider = newobject_sprintf(x->patcher,
                                               "@kivclass tarsk.line @patching_rect %.2f %.2f "
                                               "%.2f %.2f @linecolor 0.9 0.9 0.9 1.0 "
                                               "@justification 1",
                                               (double)xpos, 7., 20., 20.);
            }
            set_rect(x->divider, (double)xpos, 7, 20, 20);
            // The divider shows when at least one well of the second group does. Hidden, it takes
            // no room either, so xpos moves on under the same condition.
            if (x->divider)
                jbox_set_hidden(x->divider, x->split < x->visible ? 0 : 1);
            if (x->split < x->visible)
                xpos += x->spacing + 20;
        }
        // Wells that do not fit are still made, but hidden, so that a wider palette can reveal
        // them without a rebuild.
        const long hidden = i >= x->visible ? 1 : 0;
        if (create) {
            symbol *mapped = nullptr;
            // The key may be a mapped name, so whether the well edits a fill or a plain colour is
            // asked of the real attribute on an object that has it. The answer is kept with the
            // well for formatpalette_refreshwells.
            object *owner = objectlist_styleattr_findmapped(x->targets, key, &mapped);
            const long isfill = owner && mapped ? (object_attr_getfill(owner, mapped) ? 1 : 0) : 0;
            symbol *preview = agreed(x, key, _sym_preview, _sym_default);
            symbol *label = agreed(x, key, _sym_label, key);
            object *well = newobject_sprintf(
                x->patcher,
                "@kivclass colorwell @patching_rect %.2f %.2f %.2f %.2f @colorattrname %s "
                "@bgcolor %.2f %.2f %.2f %.2f @preview %s @captiontext %s @draggable 1 "
                "@dragrole color @isfillattr %ld @hidden %d",
                (double)xpos, 7., 20., 20., formatpalette_quoted(key->name).c_str(), bg.red,
                bg.green, bg.blue, bg.alpha, formatpalette_quoted(preview->name).c_str(),
                formatpalette_quoted(label->name).c_str(), isfill, (int)hidden);
            if (well) {
                object_attr_setobj(well, S("captionview"), x->targetview);
                object_attr_setsym(well, S("stylemapname"), key);
                // The attachment is what brings the well's colour changes and transaction messages
                // to formatpalette_notify.
                object_attach_byptr_register(x, well, _sym_nobox);
            }
            // Pushed even when the box could not be made: leaving out an entry would shift the
            // later wells against their keys. Users of the vector therefore test the box for null.
            x->wells->push_back({well, (char)isfill});
        } else if (object *well = (*x->wells)[i].box) {
            set_rect(well, (double)xpos, 7, 20, 20);
            jbox_set_hidden(well, hidden);
        }
        // Override marks belong to the first group. With styles in play each of its wells is
        // marked; without them the first target decides, by whether its attribute carries a
        // "defaultattr" setting.
        const bool first_group = i < x->split || x->split == 0;
        bool marked = first_group && x->hasstyles;
        if (first_group && !x->hasstyles) {
            object *first = objectlist_getfirst(x->targets);
            marked = first && object_attr_attr_get(first, key, S("defaultattr"));
        }
        if (marked && !hidden) {
            add_override(x, key, (double)xpos, (double)xpos + 20);
            formatpalette_sendoverride(x, key, true, nullptr);
        }
        xpos += x->spacing + 20;
    }
}

// ---- Building the controls ----

void free_controls(t_formatpalette *x)
{
    for (t_fpwell &w : *x->wells)
        free_box(x, w.box);
    x->wells->clear();
    x->keys->clear();
    x->split = 0;
    // The list holds the addresses of the members, not their values, so that free_box can set each
    // member to null.
    for (object **b :
         {&x->divider, &x->stylelabel, &x->styleclick, &x->fontlabel, &x->fontclick, &x->sizelabel,
          &x->sizeclick, &x->boldlabel, &x->italiclabel, &x->faceclick, &x->justify[0],
          &x->justify[1], &x->justify[2], &x->background, &x->overridebar})
        free_box(x, *b);
}

object *label_box(t_formatpalette *x, const t_rect &r, const char *extra)
{
    return newobject_sprintf(x->patcher,
                             "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f @fontname %s "
                             "@fontsize %.2f @textcolor 0.9 0.9 0.9 1 %s",
                             r.x, r.y, r.width, r.height, formatpalette_systemfont().c_str(), 12.,
                             extra);
}

// The click box is laid over the same rectangle as a label and takes the clicks for it. The
// palette is set as its listener and receives them as "clickscreen_mousedown".
object *click_box(t_formatpalette *x, const t_rect &r)
{
    object *b =
        newobject_sprintf(x->patcher, "@kivclass clickscreen @patching_rect %.2f %.2f %.2f %.2f",
                          r.x, r.y, r.width, r.height);
    if (b)
        object_attr_setobj(b, S("listener"), &x->ob);
    return b;
}

// Marks the stretch of the top bar above each font control, drawn in a little from its edges: a
// name control at 286, 115 wide, gets 287 to 399. Without styled targets there is nothing to
// compare with, so nothing is marked.
void font_overrides(t_formatpalette *x, const FontRects &f)
{
    if (!x->hasstyles)
        return;
    const struct {
        bool shown;
        const t_rect *r;
        const char *key;
        double width;
    } rows[] = {{f.name, &f.nameRect, "fontname", 0},
                {f.size, &f.sizeRect, "fontsize", 0},
                {f.face, &f.faceRect, "fontface", 0},
                {f.justify, &f.justifyRect, "textjustification", 58}};
    for (const auto &row : rows) {
        if (!row.shown)
            continue;
        const double right = row.width ? row.r->x + row.width : row.r->x + row.r->width - 2;
        add_override(x, S(row.key), row.r->x + 1, right);
        formatpalette_sendoverride(x, S(row.key), false,
                                   objectlist_attr_findowner(x->targets, S(row.key)));
    }
}

// Works out spacing and the number of visible wells from the room between wellx and wellright,
// less a margin of 10. With wellx 130 and wellright 286 that leaves 146 pixels; five keys in one
// group then get a spacing of 9, as 5 times 29 is 145.
void fit(t_formatpalette *x)
{
    formatpalette_fitwells((long)x->keys->size(), x->split, x->wellright - x->wellx - 10,
                           &x->spacing, &x->visible);
}

// Expects targets, hasstyles, patcherlevel and keys to be settled and the old controls to be gone,
// since it overwrites the members without freeing them. The boxes get their values afterwards from
// the refresh functions.
void build_controls(t_formatpalette *x)
{
    const long W = view_width(x);
    const t_jrgba bg = background(), inh = inherited_colour();
    // The bar comes first because font_overrides and place_wells add their rectangles to it, and
    // both skip that silently while it is null.
    x->overridebar = newobject_sprintf(
        x->patcher,
        "@kivclass rectbar @patching_rect %.2f %.2f %.2f %.2f @bgcolor %.2f %.2f %.2f %.2f "
        "@color %.2f %.2f %.2f %.2f @gradient 0.17 @expand 0",
        0., 0., (double)W, 4., bg.red, bg.green, bg.blue, bg.alpha, inh.red, inh.green, inh.blue,
        inh.alpha);
    if (x->overridebar)
        object_attach_byptr_register(x, x->overridebar, _sym_nobox);
    const bool level = x->patcherlevel != 0;
    if (x->hasstyles) {
        // At the patcher level the toggle is shown at 8 to 23, so the style label moves from 8 to
        // 28. The wells begin 2 pixels after the label's end: at 150, or at 130 without the
        // toggle.
        const t_rect r{level ? 28. : 8., 7, 120, 20};
        x->stylelabel = label_box(x, r, "@fontface 1");
        x->styleclick = click_box(x, r);
        x->wellx = level ? 150 : 130;
    } else {
        x->wellx = level ? 40 : 20;
    }
    const FontRects f = font_rects(x);
    // Must be set before fit, which reads it as the wells' right limit.
    x->wellright = f.left;
    if (f.name) {
        x->fontlabel = label_box(x, f.nameRect, "@fontface 1");
        x->fontclick = click_box(x, f.nameRect);
    }
    if (f.size) {
        x->sizelabel = label_box(x, f.sizeRect, "@fontface 1");
        x->sizeclick = click_box(x, f.sizeRect);
    }
    if (f.face) {
        const t_rect &r = f.faceRect;
        x->boldlabel = label_box(x, {r.x, r.y, 20, r.height}, "@fontface 1 @text B");
        x->italiclabel = label_box(x, {r.x + 20, r.y, 20, r.height}, "@fontface 2 @text I");
        x->faceclick = click_box(x, r);
    }
    if (f.justify) {
        const char *files[3] = {"leftjustify.svg", "centerjustify.svg", "rightjustify.svg"};
        for (int i = 0; i < 3; ++i) {
            x->justify[i] = newobject_sprintf(
                x->patcher,
                "@kivclass svgcolor @patching_rect %.2f %.2f %.2f %.2f @filename %s @draggable 0",
                f.justifyRect.x + 20 * i, f.justifyRect.y, 20., f.justifyRect.height, files[i]);
            // Attached so that a press on an icon arrives as "mousedown". The position in the
            // array, 0 to 2 from left to right, is the value formatpalette_notify then writes.
            if (x->justify[i])
                object_attach_byptr_register(x, x->justify[i], _sym_nobox);
        }
    }
    font_overrides(x, f);
    fit(x);
    place_wells(x, true);
}

void make_background(t_formatpalette *x)
{
    t_rect r{};
    jpatcher_get_defrect(x->patcher, &r);
    const t_jrgba bg = background();
    x->background = newobject_sprintf(
        x->patcher,
        "@kivclass stripey @patching_rect 0 0 %.2f %.2f @bgcolor %.2f %.2f %.2f %.2f @color %.2f "
        "%.2f %.2f %.2f @hilitecolor 1 1 1 1 @thickness 7",
        r.width, r.height, bg.red, bg.green, bg.blue, bg.alpha, bg.red, bg.green, bg.blue,
        bg.alpha);
    // Behind every control.
    if (x->background)
        object_method(x->background, _sym_sendtoback);
}

// Hands the targets to the shared font panel so that it works on the same objects as the palette.
// The array belongs to this function and is valid for the length of the call.
void set_fontpanel_target(t_formatpalette *x)
{
    object *panel = fontpanel_getinstance();
    if (!panel || !x->targets)
        return;
    long n = 0;
    atom *a = nullptr;
    objectlist_toatoms(x->targets, &n, &a);
    object_method(panel, _sym_set, (void *)n, a, x->targetview);
    if (a)
        sysmem_freeptr(a);
}

void show_toggle(t_formatpalette *x, bool shown)
{
    if (x->toggle)
        jbox_set_hidden(x->toggle, shown ? 0 : 1);
}

// ---- Reading the view ----

// The view's attribute as a new array of atoms (none: count 0).
long read_objects(object *view, symbol *name, atom **out)
{
    long n = 0;
    *out = nullptr;
    if (object_attr_getvalueof(view, name, &n, out) != 0 || n <= 0) {
        if (*out)
            sysmem_freeptr(*out);
        *out = nullptr;
        return 0;
    }
    return n;
}

// ---- The palette object ----

void relayout(t_formatpalette *x)
{
    const long W = view_width(x);
    t_rect pr{};
    if (x->view)
        patcherview_get_rect(x->view, &pr);
    set_rect(x->closebutton, (double)W - 19, 10, 13, 13);
    set_rect(x->background, 0, 0, (double)W, pr.height > 0 ? pr.height : 30);
    set_rect(x->overridebar, 0, 0, (double)W, 4);
    // With no control on show, as when the patcher-level option is off, there is nothing further
    // to place.
    if (x->targets && (x->stylelabel || !x->wells->empty() || x->fontlabel || x->sizelabel ||
                       x->faceclick || x->justify[0])) {
        const FontRects f = font_rects(x);
        x->wellright = f.left;
        set_rect(x->fontlabel, f.nameRect.x, f.nameRect.y, f.nameRect.width, f.nameRect.height);
        set_rect(x->fontclick, f.nameRect.x, f.nameRect.y, f.nameRect.width, f.nameRect.height);
        set_rect(x->sizelabel, f.sizeRect.x, f.sizeRect.y, f.sizeRect.width, f.sizeRect.height);
        set_rect(x->sizeclick, f.sizeRect.x, f.sizeRect.y, f.sizeRect.width, f.sizeRect.height);
        set_rect(x->boldlabel, f.faceRect.x, f.faceRect.y, 20, f.faceRect.height);
        set_rect(x->italiclabel, f.faceRect.x + 20, f.faceRect.y, 20, f.faceRect.height);
        set_rect(x->faceclick, f.faceRect.x, f.faceRect.y, f.faceRect.width, f.faceRect.height);
        for (int i = 0; i < 3; ++i)
            set_rect(x->justify[i], f.justifyRect.x + 20 * i, f.justifyRect.y, 20,
                     f.justifyRect.height);
        font_overrides(x, f);
        // The wells start at wellx, which does not depend on the width, so they need moving only
        // when fit arrives at another spacing or another number of visible wells. A few pixels
        // more or less often change neither.
        const long spacing = x->spacing, visible = x->visible;
        fit(x);
        if (spacing != x->spacing || visible != x->visible)
            place_wells(x, false);
    }
    show_toggle(x, x->patcherlevel != 0 || !x->targets);
}

// Runs from the low-priority queue, after the click has been dealt with. The target view may have
// gone in the meantime, so it is tested again; the view is then asked with its "formatpalette"
// message.
void deferred_close(t_formatpalette *x, symbol *, long, atom *)
{
    if (x->targetview)
        object_method(x->targetview, S("formatpalette"));
}

void show_toggle_caption(t_formatpalette *x)
{
    if (!x->caption || !x->toggle || !x->view)
        return;
    // Hiding first makes a caption already on show come back with the present wording.
    object_method(x->caption, _sym_hide);
    t_rect box{}, in{};
    jbox_get_patching_rect(x->toggle, &box);
    patcherview_get_rect(x->view, &in);
    // The toggle's rectangle is relative to the palette's canvas, so the view's own position is
    // added: a toggle at 8, 9 in a view at 100, 50 gives 108, 59.
    double rect[4] = {box.x + in.x, box.y + in.y, box.width, box.height};
    // The wording names what a click will do, the opposite of the present state.
    const char *text = g_patcherlevel ? "Hide Patcher-Level Format" : "Show Patcher-Level Format";
    object_method(x->caption, _sym_show, x->view, rect, str_tr(text), nullptr, nullptr, (long)0,
                  (long)1);
}

// The option is one variable for all palettes and is stored as a preference. It must be flipped
// before the targets are chosen again, because formatpalette_choosetargets reads it to decide
// between the full controls and the bare toggle.
void flip_patcherlevel(t_formatpalette *x)
{
    g_patcherlevel = g_patcherlevel ? 0 : 1;
    preferences_setchar("showpatcherstyle", g_patcherlevel);
    if (x->caption)
        object_method(x->caption, _sym_hide);
    if (x->toggle)
        object_method(x->toggle, _sym_int, (long)g_patcherlevel);
    show_toggle_caption(x);
    formatpalette_choosetargets(x);
}

// Clears the pointers and nothing else; the caller detaches from the view first if it still
// exists.
void forget_targetview(t_formatpalette *x)
{
    x->targetview = nullptr;
    x->targetpatcher = nullptr;
}

// Moves the palette over to another patcher view that its own window has come to show. Activating
// a different window changes nothing, so the palette keeps its targets while the user works
// elsewhere.
void follow_activewindow(t_formatpalette *x)
{
    object *kiv = _sym_kiv->thing;
    if (!x->targetview || !kiv)
        return;
    object *window = (object *)object_attr_getobj(kiv, _sym_activewindow);
    object *mine = (object *)object_attr_getobj(x->targetview, _sym_window);
    if (!window || window != mine)
        return;
    object *assoc = (object *)object_method(window, _sym_getassoc);
    if (!assoc || assoc == x->targetview || object_classname(assoc) != _sym_patcherview)
        return;
    // A view that is active in the target's own drawer is a side panel, not a replacement, so the
    // palette stays with the main view.
    if (object *drawer = (object *)object_attr_getobj(x->targetview, S("drawercontroller")))
        if ((object *)object_attr_getobj(drawer, S("activeview")) == assoc)
            return;
    // The old view is let go before the new one is attached; otherwise its selection changes would
    // go on arriving here.
    object_detach_byptr(x, x->targetview);
    x->targetview = assoc;
    object_attach_byptr_register(x, assoc, _sym_nobox);
    formatpalette_choosetargets(x);
}

// Sorts by message first and by sender second. Messages and senders it does not know fall through
// to a result of 0.
long formatpalette_notify(t_formatpalette *x, symbol *, symbol *msg, void *sender, void *data)
{
    object *from = (object *)sender;
    if (msg == _sym_free) {
        // The patcher also tells its clients of each box of it that goes
        // (data: the box); only its own going has no data.
        if (from == x->patcher && data)
            return 0;
        if (from == x->patcher) {
            // The patcher is already on its way out, so both pointers are cleared before the
            // palette frees itself: free_box and formatpalette_free then leave the boxes and the
            // patcher alone. After object_free x is gone, and the code below must not touch it.
            object_detach_byptr(x, from);
            x->patcher = nullptr;
            x->view = nullptr;
            object_free(&x->ob);
        } else if (from == x->targetview || from == x->targetpatcher) {
            // The target view and its patcher are given up together, whichever goes first. If it
            // was the patcher, the view is still there and has to be detached.
            if (x->targetview && from != x->targetview)
                object_detach_byptr(x, x->targetview);
            forget_targetview(x);
        } else if (from == x->caption) {
            x->caption = nullptr;
        } else if (x->targets && objectlist_contains(x->targets, from)) {
            // The object leaves the list before the new choice, so nothing walks a list with a
            // dead pointer in it. The flag makes that choice pass over selected cords once.
            objectlist_remove(x->targets, from);
            x->skipcords = 1;
            formatpalette_choosetargets(x);
        }
        return 0;
    }
    if (msg == _sym_attr_modified) {
        symbol *name = data ? (symbol *)object_method(data, _sym_getname) : nullptr;
        if (from == x->view) {
            if (name == _sym_rect)
                relayout(x);
        } else if (from == x->targetview) {
            // During a drag the selection can change many times, and each change could rebuild the
            // controls. They are ignored here, and "enddrag" makes the choice once.
            if (!x->dragging &&
                (name == _sym_selectedboxes || name == _sym_selectedlines || name == _sym_editbox))
                formatpalette_choosetargets(x);
        } else if (x->targets && objectlist_contains(x->targets, from)) {
            formatpalette_attrmodified(x, from, name);
        } else if (from == _sym_kiv->thing && name == _sym_activewindow) {
            follow_activewindow(x);
        }
        return 0;
    }
    if (msg == _sym_mousedown) {
        if (from == x->closebutton) {
            // Closing takes away the very button that is still sending this notification, so it
            // waits until the click has returned.
            defer_low(x, as_method(deferred_close), nullptr, 0, nullptr);
        } else if (from == x->toggle) {
            flip_patcherlevel(x);
        } else {
            for (long i = 0; i < 3; ++i)
                if (from == x->justify[i]) {
                    atom a;
                    atom_setlong(&a, i);
                    formatpalette_write(x, S("textjustification"), true, 1, &a);
                }
        }
        return 0;
    }
    if (msg == S("colorchange")) {
        formatpalette_colorchange(x, from);
    } else if (msg == S("colorwell_begintransaction")) {
        // The pair of messages brackets a run of colour changes from one well, so the editing half
        // is told of its start and its end.
        formatpalette_welltransaction(x, true);
    } else if (msg == S("colorwell_endtransaction")) {
        formatpalette_welltransaction(x, false);
    } else if (msg == _sym_startdrag && from == x->targetview) {
        x->dragging = 1;
    } else if (msg == _sym_enddrag && from == x->targetview) {
        x->dragging = 0;
        formatpalette_choosetargets(x);
    } else if (msg == S("rectbar_modified") && from == x->overridebar) {
        formatpalette_overridemodified(x, (symbol *)data);
    }
    return 0;
}

void formatpalette_clickscreen_mousedown(t_formatpalette *x, object *screen, object *view,
                                         long modifiers, double px, double py)
{
    formatpalette_clickscreen(x, screen, view, modifiers, px, py);
}

void formatpalette_clickscreen_mouseup(t_formatpalette *, object *, object *, long, double, double)
{}

// Every out pointer may be null. The targets are given when both count and atoms are asked for;
// otherwise whichever of the two is present is reset to empty. The array is a new one, of the kind
// this code releases with sysmem_freeptr.
void formatpalette_getfonttarget(t_formatpalette *x, long *count, atom **atoms, object **view)
{
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    if (x->targets && count && atoms)
        objectlist_toatoms(x->targets, count, atoms);
    if (view)
        *view = x->targetview;
}

long formatpalette_istarget(t_formatpalette *x, object *o)
{
    return x->targets && o && objectlist_contains(x->targets, o) ? 1 : 0;
}

void formatpalette_boxmouseenter(t_formatpalette *x, object *box)
{
    if (box && box == x->toggle)
        show_toggle_caption(x);
}

void formatpalette_boxmouseleave(t_formatpalette *x, object *box)
{
    if (box && box == x->toggle && x->caption)
        object_method(x->caption, _sym_hide);
}

// Opening: the palette patcher over the target view's canvas origin, its
// view, the close button and the patcher-level toggle; then the targets.
bool open_palette(t_formatpalette *x)
{
    t_rect tr{};
    patcherview_get_rect(x->targetview, &tr);
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(x->targetview, 0, 0, &sx, &sy);
    // Three pixels are left free on each side: a target view 606 wide gives a palette of 600. A
    // view narrower than 6 gives 0, not a negative width.
    const double width = std::max(0.0, tr.width - 6);
    const t_jrgba bg = background();
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
        "@toolbarvisible 0 @noedit 1",
        (double)sx + 3, (double)sy + 3, width, 30., bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = jpatcher_new_fromdictionary(d);
    if (!x->patcher)
        return false;
    jpatcher_set_title(x->patcher, gensym_tr("Palette"));
    object_attr_setlong(x->patcher, _sym_locked, 1);
    object_attr_setlong(x->patcher, _sym_enablehscroll, 0);
    object_attr_setlong(x->patcher, _sym_enablevscroll, 0);
    object_attach_byptr_register(x, x->patcher, _sym_nobox);
    jpatcher_addboxlistener(x->patcher, &x->ob);
    atom a[2];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, _sym_nothing);
    x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 2, a);
    if (!x->view)
        return false;
    object_attr_setobj(x->view, _sym_owner, &x->ob);
    object_attr_setlong(x->view, _sym_locked, 1);
    object_attach_byptr_register(x, x->view, _sym_nobox);
    // The attachment to the application object is what reports a changed active window to
    // follow_activewindow.
    if (object *kiv = _sym_kiv->thing)
        object_attach_byptr_register(x, kiv, _sym_nobox);
    x->closebutton =
        newobject_sprintf(x->patcher, "@kivclass closebutton @patching_rect %.2f %.2f %.2f %.2f",
                          width - 19, 10., 13., 13.);
    if (x->closebutton)
        object_attach_byptr_register(x, x->closebutton, _sym_nobox);
    x->toggle = newobject_sprintf(x->patcher,
                                  "@kivclass svgcolor @patching_rect %.2f %.2f %.2f %.2f "
                                  "@filename patcherstyle.svg @togglemode 0 @draggable 0",
                                  8., 9., 15., 15.);
    if (x->toggle) {
        // The icon gets a separate colour for each of its two states, so that sending it 0 or 1 is
        // enough to show the option.
        remap(x->toggle, "remap_on", enabled_on());
        remap(x->toggle, "remap_off", enabled_off());
        object_attach_byptr_register(x, x->toggle, _sym_nobox);
        object_method(x->toggle, _sym_int, (long)g_patcherlevel);
    }
    // Comes last because it builds boxes in the patcher, measures the view and shows or hides the
    // toggle, so all three must exist.
    formatpalette_choosetargets(x);
    return true;
}

void *formatpalette_new(object *targetview)
{
    auto *x = (t_formatpalette *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // Both vectors must exist before open_palette, which ends by choosing targets and filling
    // them.
    x->keys = new std::vector<symbol *>;
    x->wells = new std::vector<t_fpwell>;
    x->caption = (object *)object_new(_sym_nobox, _sym_caption);
    if (x->caption)
        object_attach_byptr_register(x, x->caption, _sym_nobox);
    x->targetview = targetview;
    object_attach_byptr_register(x, targetview, _sym_nobox);
    x->targetpatcher = patcherview_get_patcher(targetview);
    object_register(_sym_nobox, symbol_unique(), x);
    if (!open_palette(x)) {
        // Runs formatpalette_free, so whatever open_palette had already made is released there.
        object_free(&x->ob);
        return nullptr;
    }
    return x;
}

void formatpalette_free(t_formatpalette *x)
{
    // The renamer's popup belongs to this palette: it goes too.
    if (object *renamer = x->renamer) {
        // The link is cut from both sides before the renamer is freed, so neither reaches for the
        // other while it goes.
        x->renamer = nullptr;
        renamer_forgetpalette(renamer);
        object_free(renamer);
    }
    // The boxes go while their patcher still exists. If the patcher went first, x->patcher is null
    // and free_box merely clears the pointers.
    free_controls(x);
    free_box(x, x->closebutton);
    free_box(x, x->toggle);
    if (x->caption) {
        object_detach_byptr(x, x->caption);
        object_free(x->caption);
        x->caption = nullptr;
    }
    if (x->targetview) {
        // Detached first, so nothing the view does in answer comes back to a palette being freed.
        // x->view is still set here, which lets the target view tell which palette closed.
        object_detach_byptr(x, x->targetview);
        object_method(x->targetview, S("formatpalette_closed"), x->view);
    }
    forget_targetview(x);
    // With the target view forgotten, this finds no objects, so it detaches from the old targets
    // and frees their list. It still uses keys and wells, which is why they are deleted further
    // down.
    formatpalette_choosetargets(x);
    if (object *p = x->patcher) {
        // The members are cleared and the patcher detached before it is freed. Otherwise its
        // "free" notification would reach formatpalette_notify, which answers it by freeing the
        // palette a second time.
        x->patcher = nullptr;
        x->view = nullptr;
        object_detach_byptr(x, p);
        jpatcher_removeboxlistener(p, &x->ob);
        object_free(p);
    }
    if (object *kiv = _sym_kiv->thing)
        object_detach_byptr(x, kiv);
    delete x->keys;
    delete x->wells;
    x->keys = nullptr;
    x->wells = nullptr;
}

// May be called any number of times. g_class is set once the class is registered, so if the class
// could not be made, the next call tries again.
void initclasses()
{
    if (g_class)
        return;
    kivclass *c =
        class_new("formatpalette", as_method(formatpalette_new), as_method(formatpalette_free),
                  sizeof(t_formatpalette), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    const class_methodentry messages[] = {
        {"notify", as_method(formatpalette_notify), ATOM_CANT},
        {"clickscreen_mousedown", as_method(formatpalette_clickscreen_mousedown), ATOM_CANT},
        {"clickscreen_mouseup", as_method(formatpalette_clickscreen_mouseup), ATOM_CANT},
        {"getfonttarget", as_method(formatpalette_getfonttarget), ATOM_CANT},
        {"istarget", as_method(formatpalette_istarget), ATOM_CANT},
        {"stylerenamed", as_method(formatpalette_stylerenamed), ATOM_CANT},
        {"boxmouseenter", as_method(formatpalette_boxmouseenter), ATOM_CANT},
        {"boxmouseleave", as_method(formatpalette_boxmouseleave), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_class = c;
    renamer_initclass();
    stripey_initclass();
    formatpalette_definepreferences();
}

// The view reaches the palette through its tool hooks (the palette sits a
// layer above the view).
[[maybe_unused]] const bool g_hooks = [] {
    // Set during static initialisation, before any class exists; formatpalette_show makes the
    // classes itself on first use.
    g_view_tool_hooks.formatpalette_show = formatpalette_show;
    return true;
}();

}  // namespace

// ---- Attribute text ----

std::string formatpalette_quoted(const char *text)
{
    // Names go into attribute text that is split at blanks, so they are quoted, and quotes and
    // backslashes within are escaped: a"b becomes "a\"b". Null gives a pair of quotes with nothing
    // between.
    std::string out = "\"";
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out + "\"";
}

std::string formatpalette_systemfont()
{
    symbol *f = preferences_defaultsystemfontname();
    return formatpalette_quoted(f && *f->name ? f->name : "Arial");
}

// ---- Arithmetic ----

void formatpalette_fitwells(long count, long split, long avail, long *spacing, long *visible)
{
    *spacing = 1;
    *visible = 0;
    // Less than the width of one well, negative values included: none is visible and the spacing
    // stays at 1.
    if (avail < 20)
        return;
    // The divider takes as much room as a well, so it counts as one more place.
    const long places = count + (split ? 1 : 0);
    // Tries the widest gap first and stops at the first that lets all wells in. Five keys with a
    // divider are 6 places; in 146 pixels a gap of 4 is the first to fit, as 6 times 24 is 144 and
    // 6 times 25 is 150.
    for (long s = 20; s >= 2; --s)
        if (places * (20 + s) <= avail) {
            *spacing = s;
            *visible = count;
            return;
        }
    // Not all fit even with a gap of 2, so the wells are packed 1 pixel apart, 21 each, and the
    // rest are hidden. Ten keys in 146 pixels show 6, or 5 when the divider needs a place.
    long fit = avail / 21;
    if (split)
        fit = std::max(0L, fit - 1);
    *visible = std::min(count, fit);
}

namespace {

// Without a font every text measures 0, so formatpalette_shorten leaves the name whole instead of
// failing.
double measure(t_jfont *font, const std::string &text)
{
    double w = 0, h = 0;
    if (font)
        jfont_text_measure(font, text.c_str(), &w, &h);
    return w;
}

}  // namespace

std::string formatpalette_shorten(const char *text)
{
    static const std::string arrow = kMenuArrow;
    static const std::string ellipsis = "\xE2\x80\xA6";  // U+2026
    std::string s = text ? text : "";
    symbol *family = preferences_defaultsystemfontname();
    t_jfont *font = jfont_create(family && *family->name ? family->name : "Arial", 0, 0, 12);
    const double tail = measure(font, arrow);
    // Character starts, so that a cut never splits a UTF-8 sequence.
    std::vector<size_t> starts;
    // A UTF-8 continuation byte has the top bits 10 and is skipped, so a two-byte letter such as é
    // adds one entry, at its first byte.
    for (size_t i = 0; i < s.size(); ++i)
        if (((unsigned char)s[i] & 0xC0) != 0x80)
            starts.push_back(i);
    std::string shown = s;
    // Each round cuts the original text anew, k characters from its end, so a single ellipsis is
    // ever added. The limit of 112 includes the arrow and stays within the 115 pixels of the font
    // name control. When nothing fits, the ellipsis alone remains, and the loop ends with the
    // characters.
    for (size_t k = 1; measure(font, shown) + tail > 112 && k <= starts.size(); ++k)
        shown = s.substr(0, starts[starts.size() - k]) + ellipsis;
    if (font)
        jfont_destroy(font);
    return shown + arrow;
}

long formatpalette_toggleface(long face, long bold)
{
    // Bit 1 is bold and bit 2 italic. Bold on face 2 gives 3; bold again gives 2. Switching a
    // style off keeps just the other one's bit.
    if (bold)
        return face & 1 ? face & 2 : face | 1;
    return face & 2 ? face & 1 : face | 2;
}

// ---- Shared with the editing half ----

object *formatpalette_controller(t_formatpalette *x)
{
    if (x->patcherlevel)
        return x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
    object *first = x->targets ? objectlist_getfirst(x->targets) : nullptr;
    if (!first)
        return nullptr;
    object *patcher = nullptr;
    // A patch cord is not a box, so its patcher is found through the box at its first end.
    if (object_classname(first) == _sym_jpatchline)
        patcher = jbox_get_patcher(jpatchline_get_box1(first));
    else if (object_classname(first) == _sym_jpatcher)
        patcher = first;
    else
        patcher = jbox_get_patcher(first);
    return patcher ? jpatcher_get_controller(patcher) : nullptr;
}

// Reads the present selection, compares it with the list in use and, if it differs, tears down the
// old controls and builds new ones. It is cheap to call when nothing changed, so the notifications
// call it freely. The array found is freed on every way out.
void formatpalette_choosetargets(t_formatpalette *x)
{
    atom *found = nullptr;
    long n = 0;
    bool level = false;
    object *view = x->targetview;
    if (view) {
        n = read_objects(view, _sym_selectedboxes, &found);
        if (n == 0) {
            // The flag set when a target was freed is used up here, so cords are passed over for a
            // single choice. If boxes are selected it stays set for a later call.
            if (x->skipcords)
                x->skipcords = 0;
            else
                n = read_objects(view, _sym_selectedlines, &found);
        }
        if (n > 0) {
            show_toggle(x, false);
        } else {
            n = read_objects(view, _sym_editbox, &found);
            if (n > 0 && atom_gettype(found) == ATOM_OBJ && atom_getobj(found)) {
                n = 1;
                show_toggle(x, false);
            } else if (x->targetpatcher) {
                // The array may exist without holding a usable object, so it is released before
                // the one-atom replacement takes its place.
                if (found)
                    sysmem_freeptr(found);
                found = (atom *)sysmem_newptr(sizeof(atom));
                atom_setobj(found, x->targetpatcher);
                n = 1;
                level = true;
                show_toggle(x, true);
            } else {
                n = 0;
            }
        }
    } else {
        show_toggle(x, false);
    }
    if (!level) {
        // A palette without targets matches an empty selection. The test is left out at the
        // patcher level, because there the target can stay the same while the option has flipped
        // and the controls must come or go.
        const bool same =
            x->targets ? objectlist_atom_sameobjects(x->targets, n, found) != 0 : n == 0;
        if (same) {
            if (found)
                sysmem_freeptr(found);
            return;
        }
    }
    free_controls(x);
    if (x->targets) {
        // Detached before the list is freed; otherwise the palette would go on hearing from
        // objects it no longer shows.
        objectlist_detach(x->targets, &x->ob);
        objectlist_free(x->targets);
        x->targets = nullptr;
    }
    // Cleared before the returns below, so that a palette left without controls does not pass for
    // one at the patcher level.
    x->patcherlevel = 0;
    if (n > 0) {
        x->targets = objectlist_new_fromatoms(n, found, 0);
        if (x->targets)
            objectlist_attach(x->targets, &x->ob);
    }
    if (found)
        sysmem_freeptr(found);
    if (!x->targets)
        return;
    if (level && !g_patcherlevel)
        return;  // only the toggle and the close button
    x->patcherlevel = level ? 1 : 0;
    // The steps from here on build on each other: collect_keys and build_controls read hasstyles,
    // the wells are made from the keys, and the refresh functions fill the controls that were
    // made.
    x->hasstyles = objectlist_anyhasstyle(x->targets) ? 1 : 0;
    collect_keys(x);
    build_controls(x);
    make_background(x);
    formatpalette_refreshwells(x);
    formatpalette_refreshstyle(x);
    formatpalette_refreshfont(x, nullptr);
    set_fontpanel_target(x);
}

// Tells the bar whether the key's value overrides the style. For a colour key the owner argument
// is replaced by one looked up here; other callers pass theirs, and a null owner reports 0.
void formatpalette_sendoverride(t_formatpalette *x, symbol *key, bool colourkey, object *owner)
{
    if (!x->overridebar || !key)
        return;
    symbol *attr = key;
    if (colourkey) {
        symbol *mapped = nullptr;
        owner = x->targets ? objectlist_styleattr_findmapped(x->targets, key, &mapped) : nullptr;
        if (mapped)
            attr = mapped;
    }
    long state = 0;
    // An override is a value that is neither inherited nor equal to what the style would give, so
    // setting an attribute by hand to the style's own value does not count. The test uses the
    // object's attribute name, while the bar is addressed by the key.
    if (owner)
        state = !object_attr_getinherited(owner, attr) && !object_attr_equalsstyle(owner, attr);
    atom a[2];
    atom_setsym(a, key);
    atom_setlong(a + 1, state);
    object_method_typed(x->overridebar, _sym_set, 2, a, nullptr);
}

bool formatpalette_iskey(t_formatpalette *x, symbol *name)
{
    return std::find(x->keys->begin(), x->keys->end(), name) != x->keys->end();
}

void formatpalette_refreshstyle(t_formatpalette *x)
{
    if (!x->stylelabel || !x->targets)
        return;
    object *holder = objectlist_attr_findowner(x->targets, _sym_style);
    symbol *style = holder ? object_attr_getsym(holder, _sym_style) : nullptr;
    std::string text;
    if (!style || !*style->name)
        text = str_tr("no style");
    else if (object_style_hasoverrides(holder))
        text = std::string(style->name) + "+";
    else
        text = style->name;
    set_text(x->stylelabel, formatpalette_shorten(text.c_str()));
}

void formatpalette_refreshfont(t_formatpalette *x, symbol *attr)
{
    if (!x->targets)
        return;
    // A null attr refreshes all the font controls; otherwise just the one named. Symbols are
    // unique per text, so comparing pointers compares names.
    const auto wants = [attr](const char *name) { return !attr || attr == gensym(name); };
    if (x->fontlabel && wants("fontname")) {
        object *o = objectlist_attr_findowner(x->targets, _sym_fontname);
        symbol *name = o ? object_attr_getsym(o, _sym_fontname) : nullptr;
        set_text(x->fontlabel, formatpalette_shorten(name ? name->name : ""));
        formatpalette_sendoverride(x, _sym_fontname, false, o);
    }
    if (x->sizelabel && wants("fontsize")) {
        object *o = objectlist_attr_findowner(x->targets, _sym_fontsize);
        const double size = o ? object_attr_getfloat(o, _sym_fontsize) : 0;
        char text[64];
        // Whole sizes are shown without a decimal point: 12.0 reads 12, while 9.5 reads 9.5.
        if (size == std::floor(size))
            std::snprintf(text, sizeof text, "%ld%s", (long)size, kMenuArrow);
        else
            std::snprintf(text, sizeof text, "%.1f%s", size, kMenuArrow);
        set_text(x->sizelabel, text);
        formatpalette_sendoverride(x, _sym_fontsize, false, o);
    }
    if ((x->boldlabel || x->italiclabel) && wants("fontface")) {
        object *o = objectlist_attr_findowner(x->targets, _sym_fontface);
        const long face = o ? (long)object_attr_getlong(o, _sym_fontface) : 0;
        const t_jrgba on = enabled_on(), off = enabled_off();
        if (x->boldlabel)
            object_attr_setjrgba(x->boldlabel, _sym_textcolor, face & 1 ? &on : &off);
        if (x->italiclabel)
            object_attr_setjrgba(x->italiclabel, _sym_textcolor, face & 2 ? &on : &off);
        formatpalette_sendoverride(x, _sym_fontface, false, o);
    }
    if (x->justify[0] && wants("textjustification")) {
        object *o = objectlist_attr_findowner(x->targets, S("textjustification"));
        const long j = o ? (long)object_attr_getlong(o, S("textjustification")) : 0;
        // The icons never change state, so the chosen one is lit by giving its "off" drawing the
        // "on" colour. A value outside 0 to 2 lights none.
        for (long i = 0; i < 3; ++i)
            remap(x->justify[i], "remap_off", i == j ? enabled_on() : enabled_off());
        formatpalette_sendoverride(x, S("textjustification"), false, o);
    }
}

void formatpalette_refreshwells(t_formatpalette *x)
{
    if (!x->targets)
        return;
    for (size_t i = 0; i < x->wells->size() && i < x->keys->size(); ++i) {
        const t_fpwell &w = (*x->wells)[i];
        symbol *key = (*x->keys)[i];
        if (!w.box)
            continue;
        symbol *attr = key;
        object *owner = objectlist_styleattr_findmapped(x->targets, key, &attr);
        if (!owner) {
            // No target has the key as a mapped style name, so it is taken as a plain attribute
            // name. attr is set back to the key, whatever the failed lookup left in it.
            attr = key;
            owner = objectlist_attr_findowner(x->targets, key);
        }
        if (!owner)
            continue;
        if (w.isfill) {
            t_jfill fill{};
            long n = 0;
            atom *a = nullptr;
            // A fill may come as a dictionary, which is turned into a record first. When the value
            // has no such object, the attribute is asked for the record directly; if that fails
            // too, the well keeps what it shows.
            if (object_attr_getvalueof(owner, attr, &n, &a) == 0 && n > 0 &&
                atom_gettype(a) == ATOM_OBJ && atom_getobj(a)) {
                fill_fromdictionary((t_dictionary *)atom_getobj(a), &fill);
                object_method(w.box, _sym_set, &fill, (long)1, (long)1);
            } else if (object_attr_getfillrecord(owner, attr, &fill) == 0) {
                object_method(w.box, _sym_set, &fill, (long)1, (long)1);
            }
            if (a)
                sysmem_freeptr(a);
        } else {
            t_jrgba c{};
            if (object_attr_getjrgba(owner, attr, &c) == 0)
                object_attr_setjrgba(w.box, _sym_color, &c);
        }
        if ((long)i < x->split || x->split == 0)
            formatpalette_sendoverride(x, key, true, nullptr);
    }
}

// ---- Entry point ----

void formatpalette_initclass(void) { initclasses(); }

void formatpalette_definepreferences(void)
{
    // Has a guard of its own, apart from the one in initclasses, so it may be called before or
    // without the classes. The option is given the address of g_patcherlevel, the same variable
    // flip_patcherlevel changes and stores.
    static bool defined = false;
    if (defined)
        return;
    defined = true;
    preferences_defineoption("showpatcherstyle", "Show Patcher Style", "Patching", &g_patcherlevel,
                             nullptr, 0);
}

KIV_EXPORT object *formatpalette_show(object *targetview)
{
    if (!targetview)
        return nullptr;
    initclasses();
    // The constructor takes raw arguments, so the view is passed as it is, not as an atom.
    auto *x = (t_formatpalette *)object_new(_sym_nobox, S("formatpalette"), targetview);
    if (!x)
        return nullptr;
    object_method(x->view, S("makevisible"));
    // The caller gets the palette's view, not the palette, which can be reached through the view's
    // owner attribute. Null means that no target was given or that the palette could not be
    // opened.
    return x->view;
}
