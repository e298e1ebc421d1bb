// The clue window: one "jclue" object ("nobox") that owns a locked, floating
// patcher holding two comment boxes, a bold headline over a body text. It
// shows whatever the clue store (jpatcherlib/clue) last took from a writer;
// the store tells it of every write through its hook. Made the first time
// it is shown; closing it only hides it, so the next show reuses the same
// object and patcher. Its place and whether it opens at start-up are
// preferences. Main thread.

#include "core/internal/callcast.h"
#include "core/internal/kivobj.h"
#include "jpatcherlib/clue/jclue_store.h"
#include "jpatcherlib/shell/jwind.h"
#include "kiv/commonsyms.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jclue_window.h"
#include "kiv/jgraphics.h"
#include "kiv/jmenu.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"
#include "kiv/translation.h"

#include <algorithm>

namespace {

struct t_jclue {
    object ob;
    object *patcher;      // the window's patcher
    object *textbox;      // the body
    object *headlinebox;  // the bold line above it
    object *view;         // the patcher's first view once listened to
    char embedded;        // the patcher was told "imbed"
    char listening;       // listening to the view is arranged
    char usertext;        // the last text was the user's own
};

kivclass *g_class = nullptr;
kivclass *g_textclass = nullptr;
t_jclue *g_instance = nullptr;

// Lasts beyond the window: where it stood and whether it opens at start-up.
double g_rect[4] = {200, 200, 140, 300};
char g_startup = 0;
constexpr double kMinimumSide = 50;
constexpr double kHeadlineHeight = 18;

t_jrgba g_system_background{0.980392, 1.0, 0.807843, 1.0};
t_jrgba g_user_background{1.0, 0.890196, 0.654902, 1.0};
t_jrgba g_text_colour{0, 0, 0, 1};

// ---- the text boxes ----

// The window's boxes are comments; a build without the comment box class
// uses this plain text box, which paints only its text.
struct t_cluetext {
    t_jbox box;
};

void *cluetext_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_cluetext *)object_alloc(g_textclass);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_TEXTFIELD | JBOX_FONTATTR, argc, argv);
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}

void cluetext_free(t_cluetext *x) { jbox_free(&x->box); }

void cluetext_paint(t_cluetext *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    auto *tf = (t_textfield *)jbox_get_textfield((object *)x);
    if (!g || !tf)
        return;
    double left = 0, top = 0, right = 0, bottom = 0;
    textfield_get_textmargins(tf, &left, &top, &right, &bottom);
    jgraphics_translate(g, left, top);
    textfield_paint(tf, view);
    jgraphics_translate(g, -left, -top);
}

// Comments have no frame.
void cluetext_getdrawparams(t_cluetext *, object *, t_jboxdrawparams *params)
{
    params->d_borderthickness = 0;
}

const char *text_class()
{
    if (class_findbyname(_sym_box, _sym_comment))
        return "comment";
    if (!g_textclass) {
        kivclass *c = class_new("jcluetext", as_method(cluetext_new), as_method(cluetext_free),
                                sizeof(t_cluetext), nullptr, ATOM_GIMME, 0);
        c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(c, JBOX_TEXTFIELD | JBOX_FONTATTR);
        class_addmethod(c, as_method(cluetext_paint), "paint", ATOM_CANT, 0);
        class_addmethod(c, as_method(cluetext_getdrawparams), "getdrawparams", ATOM_CANT, 0);
        class_register(_sym_box, c);
        g_textclass = c;
    }
    return "jcluetext";
}

void send_colour(object *box, const t_jrgba &c)
{
    if (!box)
        return;
    atom a[4];
    atom_setfloat(a, c.red);
    atom_setfloat(a + 1, c.green);
    atom_setfloat(a + 2, c.blue);
    atom_setfloat(a + 3, c.alpha);
    object_method_typed(box, _sym_textcolor, 4, a, nullptr);
}

const char *system_font()
{
    symbol *s = preferences_defaultsystemfontname();
    return s && *s->name ? s->name : "Arial";
}

// ---- the window ----

void window_message(object *patcher, const char *a, const char *b = nullptr)
{
    atom args[2];
    atom_setsym(args, S(a));
    if (b)
        atom_setsym(args + 1, S(b));
    object_method_typed(patcher, _sym_window, b ? 2 : 1, args, nullptr);
}

void read_colours();

object *make_patcher(t_jclue *x)
{
    read_colours();
    const t_jrgba &bg = g_system_background;
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
        "@noedit 1 @toolbarid \"\"",
        g_rect[0], g_rect[1], g_rect[2], g_rect[3], str_tr("Clue"), bg.red, bg.green, bg.blue,
        bg.alpha);
    object *patcher = jwind_newfixedpatcher(d);
    if (!patcher)
        return nullptr;
    jpatcher_set_bgcolor(patcher, &bg);
    object_attach_byptr_register(x, patcher, _sym_nobox);
    window_message(patcher, "flags", "float");
    window_message(patcher, "exec");
    object_attr_setlong(patcher, _sym_noedit, 1);
    return patcher;
}

void make_objects(t_jclue *x)
{
    const char *cls = text_class();
    const char *font = system_font();
    const double width = g_rect[2], height = g_rect[3];
    x->headlinebox = newobject_sprintf(x->patcher,
                                       "@kivclass %s @patching_rect %.6f %.6f %.6f %.6f "
                                       "@fontname %s \t\t@fontsize 12.76 @fontface 1 "
                                       "@bgcolor 1. 1. 1. 0.",
                                       cls, 0.0, 0.0, width, kHeadlineHeight, font);
    send_colour(x->headlinebox, g_text_colour);
    x->textbox = newobject_sprintf(x->patcher,
                                   "@kivclass %s @patching_rect %.6f %.6f %.6f %.6f "
                                   "@fontname %s \t\t@fontsize 12.76 @bgcolor 1. 1. 1. 0.",
                                   cls, 0.0, 20.0, width, height - kHeadlineHeight, font);
    send_colour(x->textbox, g_text_colour);
}

bool view_rect(object *view, t_rect &r)
{
    long count = 0;
    atom *atoms = nullptr;
    if (!view || object_attr_getvalueof(view, _sym_rect, &count, &atoms) != 0 || count < 4) {
        sysmem_freeptr(atoms);
        return false;
    }
    r = {atom_getfloat(atoms), atom_getfloat(atoms + 1), atom_getfloat(atoms + 2),
         atom_getfloat(atoms + 3)};
    sysmem_freeptr(atoms);
    return true;
}

// The headline spans the view's width; the body fills the rest below it.
void resize_text(t_jclue *x)
{
    t_rect vr;
    if (!x->view || !view_rect(x->view, vr))
        return;
    t_rect hr{0, 0, vr.width, kHeadlineHeight};
    if (x->headlinebox) {
        jbox_set_rect_for_view(x->headlinebox, x->view, &hr);
        jbox_get_rect_for_view(x->headlinebox, x->view, &hr);
    }
    t_rect tr{hr.x, hr.y + hr.height + 2, hr.width, vr.height};
    if (x->textbox)
        jbox_set_rect_for_view(x->textbox, x->view, &tr);
}

// The store took a text: show it, on the background of its kind.
void show_written()
{
    t_jclue *x = g_instance;
    if (!x || !x->patcher)
        return;
    long kind = jclue_lastkind();
    jpatcher_set_bgcolor(x->patcher, kind ? &g_user_background : &g_system_background);
    x->usertext = kind ? 1 : 0;
    if (x->headlinebox)
        jbox_settext(x->headlinebox, jclue_lastheadline().c_str());
    if (x->textbox)
        jbox_settext(x->textbox, jclue_lasttext().c_str());
    object_notify(x, _sym_attr_modified, object_attr_get(x, S("headline")));
    object_notify(x, _sym_attr_modified, object_attr_get(x, _sym_text));
    if (x->view)
        resize_text(x);
}

void listen(t_jclue *x, symbol *, long, atom *)
{
    if (g_instance != x || !x->patcher || x->view)
        return;
    if (object *view = jpatcher_get_firstview(x->patcher)) {
        object_attach_byptr_register(x, view, _sym_nobox);
        x->view = view;
    }
    x->listening = 1;
}

void forget(t_jclue *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    x->headlinebox = x->textbox = nullptr;
}

void *jclue_new(void)
{
    auto *x = (t_jclue *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->patcher = make_patcher(x);
    if (x->patcher)
        make_objects(x);
    return x;
}

void jclue_free(t_jclue *x)
{
    forget(x);
    if (object *p = x->patcher) {
        x->patcher = nullptr;
        object_free(p);
    }
    if (g_instance == x)
        g_instance = nullptr;
}

long jclue_notify(t_jclue *x, symbol *, symbol *msg, object *sender, void *data)
{
    // A closed window takes its patcher with it; the object stays, and the
    // next show builds the window again where this one stood.
    if (msg == _sym_free && sender == x->patcher) {
        forget(x);
        x->patcher = nullptr;
        x->embedded = x->listening = 0;
        return 0;
    }
    if (msg == _sym_free && sender == x->view) {
        object_detach_byptr(x, x->view);
        x->view = nullptr;
        x->listening = 0;
        return 0;
    }
    if (msg != _sym_attr_modified || !x->view || sender != x->view)
        return 0;
    symbol *name = data ? (symbol *)object_method((object *)data, _sym_getname) : nullptr;
    if (name == _sym_rect) {
        resize_text(x);
    } else if (name == _sym_visible) {
        if (!object_attr_getlong(x->view, _sym_visible)) {
            t_rect r;
            if (view_rect(x->view, r)) {
                g_rect[0] = r.x;
                g_rect[1] = r.y;
                g_rect[2] = std::max(kMinimumSide, r.width);
                g_rect[3] = std::max(kMinimumSide, r.height);
            }
            object *kiv = _sym_kiv->thing;
            if (!kiv || !object_attr_getlong(kiv, _sym_quitting))
                g_startup = 0;
        } else {
            g_startup = 1;
        }
    }
    return 0;
}

void jclue_updatelookandfeel(t_jclue *x)
{
    for (object *box : {x->headlinebox, x->textbox})
        if (box)
            object_attr_setsym(box, _sym_fontname, S(system_font()));
}

symbol *box_text(object *box)
{
    auto *tf = box ? (t_textfield *)jbox_get_textfield(box) : nullptr;
    const char *text = tf ? textfield_getptr(tf) : nullptr;
    return S(text ? text : "");
}

long text_get(t_jclue *x, object *attr, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return KIV_ERR_OUT_OF_MEM;
    symbol *name = (symbol *)object_method(attr, _sym_getname);
    atom_setsym(*argv, box_text(name == S("headline") ? x->headlinebox : x->textbox));
    *argc = 1;
    return 0;
}

// What the window shows comes from the writers only.
long text_set(t_jclue *, void *, long, atom *) { return -1; }

// ---- preferences ----

long rect_get(void *, void *, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc_array(4, count, atoms, &alloc) != 0 || *count < 4)
        return KIV_ERR_OUT_OF_MEM;
    double r[4] = {g_rect[0], g_rect[1], g_rect[2], g_rect[3]};
    t_rect vr;
    if (g_instance && g_instance->patcher &&
        view_rect(jpatcher_get_firstview(g_instance->patcher), vr)) {
        r[0] = vr.x;
        r[1] = vr.y;
        r[2] = vr.width;
        r[3] = vr.height;
    }
    for (int i = 0; i < 4; i++)
        atom_setfloat(*atoms + i, r[i]);
    *count = 4;
    return 0;
}

long rect_set(void *, void *, long count, atom *atoms)
{
    if (count < 4 || !atoms)
        return KIV_ERR_GENERIC;
    g_rect[0] = atom_getfloat(atoms);
    g_rect[1] = atom_getfloat(atoms + 1);
    g_rect[2] = std::max(kMinimumSide, atom_getfloat(atoms + 2));
    g_rect[3] = std::max(kMinimumSide, atom_getfloat(atoms + 3));
    return 0;
}

void read_colour(const char *name, t_jrgba &c)
{
    t_jrgba found;
    if (jcolor_getcolor(S(name), &found, nullptr) == 0)
        c = found;
}

// The window's colours from the interface definition, read once: at start-up
// with a display, else when the first clue window is made, so that a
// headless start need not read the definition for them.
void read_colours()
{
    static bool read = false;
    if (read)
        return;
    read = true;
    read_colour("clue_system_background", g_system_background);
    read_colour("clue_user_background", g_user_background);
    read_colour("clue_text", g_text_colour);
}

// "showclue" takes an optional integer, which changes nothing.
void kiv_showclue(object *, symbol *, long, atom *) { jclue_show(); }

// "jargon" TERM: the term's explanation ("definejargon") in the clue window
// under the term; "clear" or a first atom that is no symbol empties it, and
// an undefined term changes nothing.
void kiv_jargon(object *, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    symbol *term = argv[0].type == ATOM_SYM ? argv[0].value.sym : nullptr;
    if (!term || term == _sym_clear) {
        jclue_writetext(0, "", "");
        return;
    }
    const char *text = nullptr;
    t_dictionary *jargon = kivobj_jargon();
    if (jargon && dictionary_getstring(jargon, term, &text) == 0 && text)
        jclue_writetext(0, term->name, text);
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void jclue_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("jclue", as_method(jclue_new), as_method(jclue_free), sizeof(t_jclue),
                            nullptr, 0);
    class_addmethod(c, as_method(jclue_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(jclue_updatelookandfeel), "updatelookandfeel", ATOM_CANT, 0);
    for (const char *name : {"headline", "text"})
        if (object *a = (object *)attribute_new(name, _sym_symbol, 0, as_method(text_get),
                                                as_method(text_set)))
            class_addattr(c, a);
    class_register(_sym_nobox, c);
    g_class = c;
    if (kivapplication_isheadless())
        jclue_parsejsonstrings_atfirstneed();
    else
        jclue_parsejsonstrings();
    preferences_define("cluewindow_rect", "atom", "Clue Window Location", "rect", "Clue", 0,
                       as_method(rect_get), as_method(rect_set), 0);
    preferences_defineoption("cluewindow_startup", "Clue Window at Startup", "Clue", &g_startup,
                             nullptr, 0);
    if (!kivapplication_isheadless())
        read_colours();
    g_jclue_window_hooks.written = show_written;
    kivobj_sethandler("showclue", as_method(kiv_showclue));
    kivobj_sethandler("jargon", as_method(kiv_jargon));
}

KIV_EXPORT object *jclue_getinstance(void)
{
    jclue_initclass();
    if (!g_instance)
        g_instance = (t_jclue *)object_new(_sym_nobox, S("jclue"));
    return (object *)g_instance;
}

KIV_EXPORT void jclue_show(void)
{
    t_jclue *x = (t_jclue *)jclue_getinstance();
    if (x && !x->patcher && (x->patcher = make_patcher(x)))
        make_objects(x);
    if (!x || !x->patcher)
        return;
    object *kiv = _sym_kiv->thing;
    object *active = kiv ? (object *)object_attr_getobj(kiv, _sym_activewindow) : nullptr;
    object_method(x->patcher, _sym_vis);
    if (!x->embedded) {
        jpatcher_patchernotify(x->patcher, _sym_imbed);
        x->embedded = 1;
    }
    if (active)
        object_method(active, _sym_bringtofront);
    if (object *view = jpatcher_get_firstview(x->patcher)) {
        object_attr_setobj(view, _sym_owner, (object *)x);
        object_attr_setlong(view, _sym_listwindow, 0);
    }
    if (!x->listening)
        defer_low(x, as_method(listen), nullptr, 0, nullptr);
    jclue_writetext(jclue_lastkind(), jclue_lastheadline().c_str(), jclue_lasttext().c_str());
    g_startup = 1;
}

KIV_EXPORT void jclue_shutdown(void)
{
    if (g_instance)
        object_free(g_instance);
    g_instance = nullptr;
}

KIV_END_C
