// The pop-up menu box ("umenu"): a list of text items of which one is
// chosen, shown as the chosen item's text with a small arrow. A click in a
// locked view pops up the items as a real menu; picking one chooses it,
// sends its index from the left outlet and its text from the right one and
// notifies "modified" to attached clients (the lesson browser filters by
// it). "append" adds an item, "clear" empties the list, a number chooses
// and sends, "set" chooses without output. "activename" is the chosen
// item's text ("" when none). Main thread.

#include "internals/ui/umenu.h"
#include "internals/ui/uiclass.h"

#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "kiv/jpopupmenu_box.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct t_umenu {
    t_jbox box;
    outlet *indexout, *textout;
    symbol **items;  // sysmem array of count item texts
    long count;
    long chosen;  // -1: none
    t_jrgba bgcolor;
    t_jrgba textcolor;
    // A folder dropped on a patcher names itself here; kept and saved (the
    // menu does not list the folder's files yet).
    symbol *prefix;
    long autopopulate, depth;
};

kivclass *g_umenu_class;

// The text of an item given as atoms: the atoms joined by single spaces.
symbol *item_text(long argc, const atom *argv)
{
    std::string text;
    for (long i = 0; i < argc; ++i) {
        char *s = nullptr;
        long size = 0;
        atom_gettext(1, argv + i, &size, &s, 0);
        if (!text.empty())
            text += ' ';
        text += s ? s : "";
        sysmem_freeptr(s);
    }
    return gensym(text.c_str());
}

symbol *chosen_text(const t_umenu *x)
{
    return x->chosen >= 0 && x->chosen < x->count ? x->items[x->chosen] : _sym_nothing;
}

// Holds item n; a number outside the items is refused. Answers whether n
// is now chosen.
bool umenu_choose(t_umenu *x, int64_t n)
{
    if (n < 0 || n >= x->count)
        return false;
    if (x->chosen != (long)n) {
        x->chosen = (long)n;
        jbox_redraw(&x->box);
    }
    return true;
}

void umenu_output(t_umenu *x)
{
    if (x->chosen < 0)
        return;
    atom a;
    atom_setsym(&a, chosen_text(x));
    outlet_anything(x->textout, _sym_symbol, 1, &a);
    outlet_int(x->indexout, x->chosen);
}

void umenu_int(t_umenu *x, int64_t n)
{
    if (umenu_choose(x, n))
        umenu_output(x);
}
void umenu_float(t_umenu *x, double f) { umenu_int(x, (int64_t)f); }
void umenu_bang(t_umenu *x) { umenu_output(x); }

void umenu_set(t_umenu *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && argv && (atom_gettype(argv) == ATOM_LONG || atom_gettype(argv) == ATOM_FLOAT))
        umenu_choose(x, atom_getlong(argv));
}

void umenu_append(t_umenu *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return;
    auto **grown = (symbol **)sysmem_resizeptr(x->items, (x->count + 1) * (long)sizeof(symbol *));
    if (!grown)
        return;
    x->items = grown;
    x->items[x->count++] = item_text(argc, argv);
    if (x->count == 1)
        jbox_redraw(&x->box);
}

void umenu_clear(t_umenu *x)
{
    sysmem_freeptr(x->items);
    x->items = nullptr;
    x->count = 0;
    x->chosen = -1;
    jbox_redraw(&x->box);
}

long umenu_activename_get(t_umenu *x, void *, long *argc, atom **argv)
{
    return attr_answersym(chosen_text(x), argc, argv);
}

long umenu_count_get(t_umenu *x, void *, long *argc, atom **argv)
{
    return attr_answerlong(x->count, argc, argv);
}

// The items as a real menu under the box, the chosen one checked; picking
// one chooses it, sends it and tells the clients.
long umenu_mousedown(t_umenu *x, object *view, t_pt, long)
{
    if (x->count == 0)
        return 1;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return 1;
    for (long i = 0; i < x->count; ++i)
        jpopupmenu_additem(menu, (int)i + 1, x->items[i]->name, nullptr, i == x->chosen, 0,
                           nullptr);
    const int picked = jpopupmenu_popup_nearbox(menu, &x->box.b_ob, view, (int)x->chosen + 1);
    jpopupmenu_destroy(menu);
    if (picked > 0 && umenu_choose(x, picked - 1)) {
        umenu_output(x);
        object_notify(x, _sym_modified, nullptr);
    }
    return 1;
}

void umenu_paint(t_umenu *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    jgraphics_rectangle_rounded(g, .5, .5, r.width - 1., r.height - 1., 6., 6.);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_fill(g);
    // The arrow at the right says the box opens a menu.
    const double ax = r.width - 12., ay = r.height / 2.;
    jgraphics_move_to(g, ax - 4., ay - 2.);
    jgraphics_line_to(g, ax + 4., ay - 2.);
    jgraphics_line_to(g, ax, ay + 3.);
    jgraphics_close_path(g);
    jgraphics_set_source_jrgba(g, &x->textcolor);
    jgraphics_fill(g);
    t_jfont *font = jbox_createfont(&x->box.b_ob);
    if (!font)
        return;
    t_jtextlayout *tl = jtextlayout_create();
    jtextlayout_set(tl, chosen_text(x)->name, font, 6., 0., r.width - 26., r.height,
                    JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED,
                    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    jtextlayout_settextcolor(tl, &x->textcolor);
    jtextlayout_draw(tl, g);
    jtextlayout_destroy(tl);
    jfont_destroy(font);
}

long umenu_color_set(t_umenu *x, t_attr *attr, long count, atom *atoms)
{
    jgraphics_attr_setrgba(x, attr, count, atoms);
    jbox_redraw(&x->box);
    return 0;
}

void umenu_assist(t_umenu *, void *, long kind, long n, char *out)
{
    if (out)
        snprintf(out, 512, "%s",
                 kind == 1 ? "Choose an Item by Number"
                           : (n == 0 ? "Chosen Index" : "Chosen Text"));
}

void *umenu_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_umenu *)object_alloc(g_umenu_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH | JBOX_FONTATTR, argc,
             argv);
    x->box.b_object = &x->box.b_ob;
    x->chosen = -1;
    x->prefix = _sym_nothing;
    x->bgcolor = {0.85, 0.85, 0.85, 1.};
    x->textcolor = {0., 0., 0., 1.};
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 100., 22.);
    // Outlets are made right to left.
    x->textout = (outlet *)outlet_new(x, nullptr);
    x->indexout = (outlet *)outlet_new(x, "int");
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void umenu_free(t_umenu *x)
{
    sysmem_freeptr(x->items);
    jbox_free(&x->box);
}

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void umenu_initclass(void)
{
    if (g_umenu_class)
        return;
    kivclass *c = class_new("umenu", as_method(umenu_new), as_method(umenu_free), sizeof(t_umenu),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"bang", as_method(umenu_bang), ATOM_NONE},
        {"int", as_method(umenu_int), ATOM_LONG},
        {"float", as_method(umenu_float), ATOM_FLOAT},
        {"set", as_method(umenu_set), ATOM_GIMME},
        {"append", as_method(umenu_append), ATOM_GIMME},
        {"clear", as_method(umenu_clear), ATOM_NONE},
        {"mousedown", as_method(umenu_mousedown), ATOM_CANT},
        {"assist", as_method(umenu_assist), ATOM_CANT},
        {"paint", as_method(umenu_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_attr(c,
             (t_attr *)attribute_new("activename", _sym_symbol, 0, as_method(umenu_activename_get),
                                     as_method(attr_setreadonly)));
    add_attr(c, (t_attr *)attribute_new("count", _sym_long, 0, as_method(umenu_count_get),
                                        as_method(attr_setreadonly)));
    const method color = as_method(umenu_color_set);
    // The box has no text field to keep a text colour in: its own takes the
    // place of the font attributes' one.
    add_attr(c, attr_offset_array_new("textcolor", _sym_float64, 4, 0, nullptr, color, 0,
                                      (long)offsetof(t_umenu, textcolor)));
    add_attr(c, attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr, color, 0,
                                      (long)offsetof(t_umenu, bgcolor)));
    add_attr(c, attr_offset_new("prefix", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_umenu, prefix)));
    add_attr(c, attr_offset_new("autopopulate", _sym_long, 0, nullptr, nullptr,
                                (long)offsetof(t_umenu, autopopulate)));
    add_attr(c, attr_offset_new("depth", _sym_long, 0, nullptr, nullptr,
                                (long)offsetof(t_umenu, depth)));
    add_saved(c, "prefix", "Folder", nullptr);
    add_saved(c, "autopopulate", "Fill from Folder", nullptr);
    add_saved(c, "depth", "Folder Depth", nullptr);
    add_saved(c, "bgcolor", "Background Color", "rgba");
    add_saved(c, "textcolor", "Text Color", "rgba");
    class_register(_sym_box, c);
    g_umenu_class = c;
}
