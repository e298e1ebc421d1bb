// The "tab" box: a row of named tabs, one of them selected, and the
// "tarsk.line" box: a thin line. The inspector windows put one of each above
// their inspector box. The tab row reports every selection to its clients
// as "attr_modified" of "activetab" and "activetabname", also when the same
// tab is chosen again: an inspector made afresh learns its first view that
// way. Main thread.

#include "jpatcherlib/inspector/tabbox.h"

#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"

#include <cstddef>
#include <string>

namespace {

// Implements the tab row and the line as two box classes, each with a constructor, a paint method
// and attributes. Messages, attribute setters and mouse presses that choose a tab all end in
// select_index, which checks the range, stores the index and calls report to touch the attributes
// and redraw. Replacing the names through tabs_set is the exception: it picks the index itself and
// only redraws. Painting and hit testing share tab_width, so a press lands on the tab drawn there.
// tabbox_initclasses must run before a box of either class is made, since the constructors
// allocate from the class pointers it sets.
constexpr long kMaxTabs = 64;
constexpr char kMenuMark[] = "\xE2\x96\xBE";  // U+25BE, as UTF-8

// The t_jbox has to stay the first member: the record is used as a plain box object, and
// tabbox_press casts the object pointer straight back.
struct t_tabbox {
    t_jbox box;
    // Only the first ntabs entries are valid. Names past the 64th are dropped by tabs_set.
    symbol *tabs[kMaxTabs];
    long ntabs;
    long activetab;  // -1: none
    t_jrgba tabcolor;
    t_jrgba htabcolor;
    t_jrgba textcolor;  // of the tabs not selected
    char mode;
    char valign;
    char segmented;
    char colorselectedtext;
    tabbox_dragfn dragfn;
    // Handed back as the first argument of dragfn. The row does not own it, and tab_free leaves it
    // alone.
    object *dragobj;
};

struct t_linebox {
    t_jbox box;
    t_jrgba linecolor;
};

kivclass *g_tab_class;
kivclass *g_line_class;

void report(t_tabbox *x)
{
    object_attr_touch(x, _sym_activetab);
    object_attr_touch(x, _sym_activetabname);
    jbox_redraw(&x->box);
}

// An index outside the row is ignored: the selection stays as it was.
void select_index(t_tabbox *x, long index)
{
    if (index < 0 || index >= x->ntabs)
        return;
    // Stored before the report, because activetabname has no field of its own: its getter works
    // the name out from this index.
    x->activetab = index;
    report(x);
}

// Compares pointers, which is enough because equal names share one symbol. With duplicate names
// the first wins, so later ones can be reached by index only. The -1 for an unknown name is then
// ignored by select_index.
long index_of(t_tabbox *x, symbol *name)
{
    for (long i = 0; i < x->ntabs; i++)
        if (x->tabs[i] == name)
            return i;
    return -1;
}

void tab_int(t_tabbox *x, long index) { select_index(x, index); }

void tab_symbol(t_tabbox *x, symbol *name) { select_index(x, index_of(x, name)); }

void tab_setdragcallback(t_tabbox *x, tabbox_dragfn fn, object *obj)
{
    x->dragfn = fn;
    x->dragobj = obj;
}

// All tabs are equally wide: four tabs in a box 300 wide get 75 each. An empty row gives 0 instead
// of dividing by zero, and tabbox_press treats that as a miss.
double tab_width(t_tabbox *x, double boxwidth) { return x->ntabs ? boxwidth / x->ntabs : 0; }

void tab_mousedown(t_tabbox *x, object *view, t_pt pt, long)
{
    // Without a view of its own the box is as wide as in its patcher.
    t_rect r{};
    if (!view || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        jbox_get_patching_rect(&x->box.b_ob, &r);
    // Shares the path of outside callers, so a mouse press selects and calls the drag function
    // just as they do.
    tabbox_press(&x->box.b_ob, pt.x, r.width);
}

// Draws in the box's own coordinates, starting at (0, 0); only the width and height of the
// rectangle are used.
void tab_paint(t_tabbox *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const double w = tab_width(x, r.width);
    symbol *font = jbox_get_fontname(&x->box.b_ob);
    // Falls back to Lato when the box has no font name or an empty one.
    jgraphics_select_font_face(g, font && *font->name ? font->name : "Lato", 0, 1);
    jgraphics_set_font_size(g, jbox_get_fontsize(&x->box.b_ob));
    for (long i = 0; i < x->ntabs; i++) {
        const bool on = i == x->activetab;
        jgraphics_rectangle(g, i * w, 0, w, r.height);
        jgraphics_set_source_jrgba(g, on ? &x->htabcolor : &x->tabcolor);
        jgraphics_fill(g);
        // Edges are drawn between tabs only, so the first has none at its left. The half-pixel
        // shift keeps a line one unit wide on a single pixel column.
        if (x->segmented && i > 0) {
            const t_jrgba edge = {0, 0, 0, 0.3};
            jgraphics_set_source_jrgba(g, &edge);
            jgraphics_move_to(g, i * w + 0.5, 0);
            jgraphics_line_to(g, i * w + 0.5, r.height);
            jgraphics_set_line_width(g, 1);
            jgraphics_stroke(g);
        }
        // A trailing menu mark is drawn as a triangle: the interface fonts
        // lack its glyph.
        std::string text = x->tabs[i]->name;
        // The mark takes three bytes in UTF-8. The size test comes first because size() - 3 is
        // unsigned and would wrap round for a shorter name.
        const bool menu = text.size() >= 3 && text.compare(text.size() - 3, 3, kMenuMark) == 0;
        if (menu)
            text.resize(text.size() - 3);
        double tw = 0, th = 0;
        jgraphics_text_measure(g, text.c_str(), &tw, &th);
        // The triangle is half as wide as the text is high. It is kept apart from tw, which was
        // measured without the mark, so that both can be centred as one group.
        const double mark = menu ? th / 2 : 0;
        // A selected tab's text takes the row's colour on its highlight.
        const t_jrgba dark = {0.1, 0.1, 0.1, 1};
        jgraphics_set_source_jrgba(g, on && x->colorselectedtext ? &dark : &x->textcolor);
        // This is the baseline. With a row 30 high and text 14 high, valign gives (30 + 14) / 2 -
        // 3 = 19; without it the text sits at the top, with its baseline at 14.
        const double ty = x->valign ? (r.height + th) / 2 - 3 : th;
        // For the second tab of width 100, with text 40 wide and a mark of 7, the text starts at
        // 100 + (100 - 40 - 7) / 2 = 126.5 and the triangle at 166.5.
        const double tx = i * w + (w - tw - mark) / 2;
        jgraphics_move_to(g, tx, ty);
        jgraphics_show_text(g, text.c_str());
        if (menu) {
            // A quarter of the mark above the middle, because the triangle is half a mark high and
            // so ends up centred in the row.
            const double mx = tx + tw, my = r.height / 2 - mark / 4;
            jgraphics_move_to(g, mx, my);
            jgraphics_line_to(g, mx + mark, my);
            jgraphics_line_to(g, mx + mark / 2, my + mark / 2);
            jgraphics_close_path(g);
            jgraphics_fill(g);
        }
    }
}

long tabs_get(t_tabbox *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    // Asks for at least one atom, so an empty row still yields a valid array; the count is set to
    // the true number of tabs afterwards.
    if (atom_alloc_array(x->ntabs > 0 ? x->ntabs : 1, argc, argv, &alloc))
        return -1;
    for (long i = 0; i < x->ntabs; i++)
        atom_setsym(*argv + i, x->tabs[i]);
    *argc = x->ntabs;
    return 0;
}

long tabs_set(t_tabbox *x, void *, long argc, atom *argv)
{
    // The name must be fetched before the loop overwrites the array it lives in.
    symbol *old = x->activetab >= 0 && x->activetab < x->ntabs ? x->tabs[x->activetab] : nullptr;
    x->ntabs = 0;
    // Empty names are skipped, so a tab's index can be lower than the position of its atom in the
    // list.
    for (long i = 0; i < argc && x->ntabs < kMaxTabs; i++)
        if (symbol *s = atom_getsym(argv + i); s && s != _sym_nothing)
            x->tabs[x->ntabs++] = s;
    // The tab of the same name stays selected.
    x->activetab = old ? index_of(x, old) : -1;
    // When the old name is gone the first tab takes over. With B selected in A B C, a new list C B
    // keeps B at index 1, while D E selects D at index 0. An empty list leaves -1.
    if (x->activetab < 0 && x->ntabs > 0)
        x->activetab = 0;
    jbox_redraw(&x->box);
    return 0;
}

// Goes through select_index to get the range check and the report. An index outside the row
// changes nothing, yet the setter still answers 0.
long activetab_set(t_tabbox *x, void *, long argc, atom *argv)
{
    if (argc > 0)
        select_index(x, (long)atom_getlong(argv));
    return 0;
}

long activetabname_get(t_tabbox *x, void *, long *argc, atom **argv)
{
    // The index is checked against the row before it is used, so with no selection the answer is
    // the empty symbol instead of a read outside the array.
    return attr_answersym(x->activetab >= 0 && x->activetab < x->ntabs ? x->tabs[x->activetab]
                                                                       : _sym_nothing,
                          argc, argv);
}

long activetabname_set(t_tabbox *x, void *, long argc, atom *argv)
{
    if (argc > 0)
        tab_symbol(x, atom_getsym(argv));
    return 0;
}

void *tab_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    // The box can only be built from a dictionary; without one the constructor gives up before
    // allocating anything.
    if (!d)
        return nullptr;
    auto *x = (t_tabbox *)object_alloc(g_tab_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Set before the dictionary is processed, because tabs_set reads it to find the name to keep.
    x->activetab = -1;
    x->tabcolor = {0.3, 0.3, 0.3, 1};
    x->htabcolor = {0.6, 0.6, 0.6, 1};
    x->textcolor = {0.9, 0.9, 0.9, 1};
    // Comes after the built-in colours so that saved values override them.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void tab_free(t_tabbox *x) { jbox_free(&x->box); }

// Expects the offset of a t_jrgba, whose four doubles match the float64 array of 4. The text in
// def repeats the colour that the constructor sets, so the two must be changed together.
void add_rgba(kivclass *c, const char *name, long offset, const char *def)
{
    class_addattr(c, (object *)attr_offset_array_new(name, _sym_float64, 4, 0, nullptr,
                                                     as_method(jgraphics_attr_setrgba), 0, offset));
    class_attr_addattr_parse(c, S(name), "style", _sym_symbol, 0, "rgba");
    class_attr_addattr_parse(c, S(name), "paint", _sym_long, 0, "1");
    class_attr_addattr_parse(c, S(name), "default", _sym_float64, 0, def);
}

void make_tab_class()
{
    kivclass *c = class_new("tab", as_method(tab_new), as_method(tab_free), sizeof(t_tabbox),
                            nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    // The row's font comes from the box's own font attributes.
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"int", as_method(tab_int), ATOM_LONG},
        {"symbol", as_method(tab_symbol), ATOM_SYM},
        {"setdragcallback", as_method(tab_setdragcallback), ATOM_CANT},
        {"mousedown", as_method(tab_mousedown), ATOM_CANT},
        {"paint", as_method(tab_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_addattr(c, (object *)attr_offset_new("tabs", _sym_symbol, 0, as_method(tabs_get),
                                               as_method(tabs_set), 0));
    // Reading takes the field directly, as there is no getter; writing goes through activetab_set,
    // so that the index cannot leave the row.
    class_addattr(c, (object *)attr_offset_new("activetab", _sym_long, 0, nullptr,
                                               as_method(activetab_set),
                                               offsetof(t_tabbox, activetab)));
    class_addattr(c, (object *)attr_offset_new("activetabname", _sym_symbol, 0,
                                               as_method(activetabname_get),
                                               as_method(activetabname_set), 0));
    add_rgba(c, "tabcolor", offsetof(t_tabbox, tabcolor), "0.3 0.3 0.3 1.");
    add_rgba(c, "htabcolor", offsetof(t_tabbox, htabcolor), "0.6 0.6 0.6 1.");
    // These attributes have no accessors and are read and written straight at their offsets, so
    // each field has to remain a char to match the declared type.
    for (auto [name, offset] :
         {std::pair{"mode", offsetof(t_tabbox, mode)},
          std::pair{"valign", offsetof(t_tabbox, valign)},
          std::pair{"segmented", offsetof(t_tabbox, segmented)},
          std::pair{"colorselectedtext", offsetof(t_tabbox, colorselectedtext)}})
        class_addattr(
            c, (object *)attr_offset_new(name, _sym_char, 0, nullptr, nullptr, (long)offset));
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 300. 30.");
    class_register(_sym_box, c);
    g_tab_class = c;
}

void line_paint(t_linebox *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    // Along the longer side, through the middle of the box.
    jgraphics_set_source_jrgba(g, &x->linecolor);
    jgraphics_set_line_width(g, 1);
    // A square box counts as horizontal. At the default size of 100 x 2 the line runs from (0, 1)
    // to (100, 1).
    if (r.width >= r.height) {
        jgraphics_move_to(g, 0, r.height / 2);
        jgraphics_line_to(g, r.width, r.height / 2);
    } else {
        jgraphics_move_to(g, r.width / 2, 0);
        jgraphics_line_to(g, r.width / 2, r.height);
    }
    jgraphics_stroke(g);
}

void *line_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_linebox *)object_alloc(g_line_class);
    if (!x)
        return nullptr;
    // The line is all it draws: a box outline round it would show as a
    // second line.
    jbox_new(&x->box, JBOX_NODRAWBOX, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->linecolor = {0.5, 0.5, 0.5, 1};
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void line_free(t_linebox *x) { jbox_free(&x->box); }

void make_line_class()
{
    kivclass *c = class_new("tarsk.line", as_method(line_new), as_method(line_free),
                            sizeof(t_linebox), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(line_paint), "paint", ATOM_CANT, 0);
    add_rgba(c, "linecolor", offsetof(t_linebox, linecolor), "0.5 0.5 0.5 1.");
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 100. 2.");
    class_register(_sym_box, c);
    g_line_class = c;
}

}  // namespace

// May be called repeatedly: each class is made once, guarded by its own pointer.
void tabbox_initclasses(void)
{
    if (!g_tab_class)
        make_tab_class();
    if (!g_line_class)
        make_line_class();
}

long tabbox_press(object *box, double x, double boxwidth)
{
    // The class check has to come before the cast below, since any box may be passed in.
    if (!box || object_classname(box) != S("tab"))
        return -1;
    auto *t = (t_tabbox *)box;
    const double w = tab_width(t, boxwidth);
    // With four tabs in 300, a press at 160 gives 160 / 75, cut to index 2. The right edge is
    // excluded: x = 300 is a miss.
    const long index = w > 0 && x >= 0 && x < boxwidth ? (long)(x / w) : -1;
    if (index >= 0 && index < t->ntabs)
        select_index(t, index);
    // Called after the selection has changed, and for misses too, with a null name and offset 0.
    // For index 2 of tabs 75 wide the offset is 150.
    if (t->dragfn)
        t->dragfn(t->dragobj, box, index >= 0 && index < t->ntabs ? t->tabs[index] : nullptr,
                  index >= 0 ? index * w : 0);
    return index >= 0 && index < t->ntabs ? index : -1;
}
