// The "dict.view" box shows a named dictionary as a read-only tree and
// follows its "modified" notifications; "dvwindow" opens a window holding a
// dict.view of its own dictionary. The box owns the tree component it makes
// for a patcher view and drops it when that view goes, so no component of a
// freed view is ever touched. Main thread: "dictionary" and "bang" are
// deferred to it.

#include "internals/ui/dictview.h"
#include "internals/ui/uiclass.h"
#include "kiv/commonsyms.h"
#include "core/internal/methodtable.h"

#include "internals/ui/DictionaryViewComponent.h"
#include "core/internal/testcontrol.h"
#include "core/internal/callcast.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictobj.h"
#include "kiv/filedialog.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"
#include "kiv/variant.h"

#include <cstdio>

namespace {

symbol *sym(const char *s) { return gensym(s); }

// Each class pointer stays null until its class is registered. The "new" functions allocate from
// them, and g_dictview_class is also the test that makes a second call of dictionaryview_initclass
// return at once.
kivclass *g_dictview_class = nullptr;
kivclass *g_dvwindow_class = nullptr;

// Without a patcher view there is no component, so a change of dictionary then just updates
// x->dict.
void regenerate(t_dictview *x)
{
    if (x->component)
        x->component->regenerateTree();
}

// Undoes what dictview_show did: the attachment first, then the reference. A dictionary lent
// through "setdictionary" has neither, so it is just forgotten. Clearing x->dict makes a second
// call harmless.
void release_shown(t_dictview *x)
{
    if (!x->dict)
        return;
    if (!x->notowned) {
        object_detach_byptr(x, x->dict);
        dictobj_release(x->dict);
    }
    x->dict = nullptr;
}

// The target of the deferral in dictview_dictionary. A name that is not registered leaves the
// dictionary on show in place; an empty name, or an argument that is not a symbol, does so without
// an error.
void dictview_show(t_dictview *x, symbol *, long argc, atom *argv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    t_dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        if (name != _sym_nothing)
            object_error(&x->box.b_ob, "no dictionary named %s", name->name);
        return;
    }
    // The new dictionary is already retained here. When the same one is shown again, which is what
    // every "modified" leads to, the box's count goes 1, 2, 1 and never touches 0 between. The
    // attachment comes after this call, or the detach inside it would undo the new one.
    release_shown(x);
    x->dict = d;
    x->notowned = 0;
    x->name = name;
    object_attach_byptr_register(x, d, _sym_dictionary);
    regenerate(x);
}

// A null name becomes the empty symbol, so the atom holds a valid symbol for dictview_show to
// compare.
void dictview_dictionary(t_dictview *x, symbol *name)
{
    atom a;
    atom_setsym(&a, name ? name : _sym_nothing);
    defer(x, as_method(dictview_show), nullptr, 1, &a);
}

// Goes by name and not by pointer, so a dictionary registered since under the same name is picked
// up.
void dictview_bang(t_dictview *x)
{
    if (x->name && x->name != _sym_nothing)
        dictview_dictionary(x, x->name);
}

// Shows a dictionary that the caller owns, as the dictionary window does. The box takes no
// reference and does not attach to it, and notowned tells release_shown so. The old dictionary
// must be released before the flag changes, since the flag describes the one still held.
void dictview_setdictionary(t_dictview *x, t_dictionary *d)
{
    release_shown(x);
    x->dict = d;
    x->notowned = 1;
    regenerate(x);
}

long dictview_notify(t_dictview *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The sender must be the dictionary now on show; other notifications go to the box's common
    // handler.
    if (msg == _sym_modified && sender && sender == (void *)x->dict) {
        dictview_bang(x);
        return 0;
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

// With several views of one box, only the component made last is kept.
void dictview_newpatcherview(t_dictview *x, object *view)
{
    delete x->component;
    x->component = new DictionaryViewComponent(x);
    // Points into the component's tree, so it has to be renewed or cleared whenever the component
    // is.
    x->root = x->component->getRootItem();
    x->component->setVisible(true);
    if (view)
        object_method(view, _sym_setcontainedcomponent, x->component);
}

void dictview_freepatcherview(t_dictview *x, object *)
{
    delete x->component;
    x->component = nullptr;
    x->root = nullptr;
}

// Answers both "patcherview_vis" and "patcherview_invis": the component lives from
// "newpatcherview" to "freepatcherview", and showing or hiding the view changes nothing.
void dictview_nothing(t_dictview *, object *) {}

void dictview_assist(t_dictview *, void *, long kind, long n, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 && n == 0 ? str_tr("Dictionary Input") : "");
}

void *dictview_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_dictview *)object_alloc(g_dictview_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0x43, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // The defaults come before attr_dictionary_process, so that values saved with the patcher
    // replace them. The component, root and dict are not set here; the other methods count on them
    // starting as null.
    x->name = _sym_nothing;
    x->bgcolor = t_jrgba{1., 1., 1., 1.};
    x->stripecolor = t_jrgba{.93, .93, .93, 1.};
    x->textcolor = t_jrgba{0., 0., 0., 1.};
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void dictview_free(t_dictview *x)
{
    // The component goes first, because it was built on this box and shows its dictionary, which
    // is let go last.
    delete x->component;
    x->component = nullptr;
    jbox_free(&x->box);
    release_shown(x);
}

using uiclass::add_attr;

// Adds one colour attribute of four doubles starting at "offset" in the box. The attribute must be
// added before its label, style, preview and save flag, which find it by name.
void add_colour(kivclass *c, const char *name, long offset, const char *label, const char *preview)
{
    add_attr(c, attr_offset_array_new(name, _sym_float64, 4, 0, nullptr,
                                      as_method(jgraphics_attr_setrgba), 0, offset));
    class_attr_addattr_parse(c, sym(name), "label", _sym_symbol, 0, label);
    class_attr_addattr_parse(c, sym(name), "style", _sym_symbol, 0, "rgba");
    class_attr_addattr_parse(c, sym(name), "preview", _sym_symbol, 0, preview);
    class_attr_addattr_parse(c, sym(name), "save", _sym_long, 0, "1");
}

// ---- The dictionary window ----

struct t_dvwindow {
    t_jbox box;
    // Null while no window is open; dvwindow_dblclick makes it and dvwindow_notify clears it.
    object *patcher;
    // The view and the dict.view belong to the patcher, so this box never frees them and drops
    // both pointers when the patcher goes.
    object *view;
    object *dictview;
    t_dictionary *dict;  // owned
};

// Shared by all dvwindow boxes. A width of 0 means no window has been moved or resized yet, and
// dvwindow_dblclick then uses its own default.
t_rect g_last_window{0, 0, 0, 0};

// What a new dvwindow holds until "read" loads a file.
const char *const kSample =
    "{\"orphan\": \"billy\", \"height\": 45, \"food\": {\"breakfast\": \"eggs\", "
    "\"calories\": 100, \"quality\": \"poor\", \"lunch\": {\"special\": \"waffles\", "
    "\"ismainmeal\": 0, \"hockey\": {\"slapshot\": 100, \"exciting\": [{\"battleship\": "
    "\"fever\"}, 38]}, \"bruno\": [1, \"foo\", 66.5, -1]}, \"dinner\": \"rice\"}, "
    "\"sports\": 19}";

// An empty or null name asks with a file dialog, and cancelling it changes nothing. A given name
// is copied first because the search works on a writable buffer.
void dvwindow_read(t_dvwindow *x, symbol *s)
{
    char name[2048] = "";
    short path = 0;
    t_fourcc type = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
    if (s && s != _sym_nothing) {
        snprintf(name, sizeof name, "%s", s->name);
        if (locatefile_extended(name, &path, &type, &type, 1) != 0) {
            object_error(&x->box.b_ob, "file not found: %s", s->name);
            return;
        }
    } else if (open_dialog(name, &path, &type, &type, 1) != 0) {
        return;
    }
    // Read into a local, so a file that cannot be read or parsed leaves the present dictionary
    // alone.
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d)
        return;
    if (x->dict)
        object_free(x->dict);
    x->dict = d;
}

// The dict.view fills the window's view; a view that moved or changed size
// also leaves its rectangle (the patcher's area, without the window's bars,
// as a patcher's rectangle is given) for the next window to open at.
void dvwindow_fit(t_dvwindow *x, bool remember)
{
    t_rect r;
    if (!x->view || patcherview_get_rect(x->view, &r) != 0 || r.width <= 0 || r.height <= 0)
        return;
    if (remember)
        g_last_window = r;
    if (x->dictview) {
        // The box's rectangle is relative to the window's content, so the origin is dropped: a
        // view at 200, 200 of size 600 by 400 gives 0, 0, 600, 400.
        t_rect fill = {0, 0, r.width, r.height};
        jbox_set_patching_rect(x->dictview, &fill);
    }
}

// One window for each box: while its patcher exists, another double click just brings it to the
// front.
void dvwindow_dblclick(t_dvwindow *x)
{
    if (x->patcher) {
        object_method(x->patcher, _sym_front);
        return;
    }
    t_rect r = g_last_window.width > 0 ? g_last_window : t_rect{200, 200, 600, 400};
    t_dictionary *pd = dictionary_new();
    double rect[4] = {r.x, r.y, r.width, r.height};
    atom a[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, rect[i]);
    dictionary_appendatoms(pd, _sym_rect, 4, a);
    dictionary_appendsym(pd, _sym_title, sym(str_tr("Dictionary")));
    x->patcher = jpatcher_new_fromdictionary(pd);
    object_free(pd);
    if (!x->patcher)
        return;
    // Attached so that dvwindow_notify hears when the user closes the window; otherwise x->patcher
    // would dangle.
    object_attach_byptr_register(x, x->patcher, _sym_nobox);
    object_attr_setlong(x->patcher, _sym_locked, 1);
    object_attr_setlong(x->patcher, sym("enablehscroll"), 0);
    object_attr_setlong(x->patcher, sym("enablevscroll"), 0);
    // The size of 100 by 100 is a placeholder that dvwindow_fit replaces once the view is known.
    // "dictionaryview" is the alias of "dict.view".
    t_dictionary *bd = dictionary_fromjson(
        "{\"box\": {\"kivclass\": \"dictionaryview\", \"patching_rect\": [0, 0, 100, 100]}}");
    // rv starts zeroed, so if no box is made it does not read as an object and x->dictview becomes
    // null.
    atom arg, rv{};
    atom_setobj(&arg, bd);
    jpatcher_newobject(x->patcher, _sym_newobject, 1, &arg, &rv);
    object_free(bd);
    x->dictview = atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
    if (x->dictview)
        object_method(x->dictview, sym("setdictionary"), x->dict);
    object_method(x->patcher, _sym_vis);
    // The window's view tells where the window stands and how big it is.
    x->view = jpatcher_get_firstview(x->patcher);
    if (x->view) {
        object_attach_byptr_register(x, x->view, _sym_nobox);
        // Opening is not a move by the user, so the rectangle is not remembered.
        dvwindow_fit(x, false);
    }
}

long dvwindow_notify(t_dvwindow *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The view may announce its end with either message. The first one clears x->view, so a second
    // no longer matches here.
    if ((msg == _sym_free || msg == sym("willfree")) && sender && sender == x->view) {
        object_detach_byptr(x, x->view);
        x->view = nullptr;
        return 0;
    }
    // The view and the dict.view go with their patcher. With all three cleared, the next double
    // click builds a new window.
    if (msg == _sym_free && sender == x->patcher) {
        if (x->view)
            object_detach_byptr(x, x->view);
        x->patcher = nullptr;
        x->view = nullptr;
        x->dictview = nullptr;
        return 0;
    }
    // For this message "data" is the attribute that changed, and its name is asked for so that
    // only "rect" refits the box. The refit sets the dict.view's rectangle, to which this box is
    // not attached, so it does not come back here.
    if (msg == _sym_attr_modified && sender && sender == x->view && data &&
        (symbol *)object_method((object *)data, _sym_getname) == _sym_rect) {
        dvwindow_fit(x, true);
        return 0;
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *dvwindow_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_dvwindow *)object_alloc(g_dvwindow_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->dict = dictionary_fromjson(kSample);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void dvwindow_free(t_dvwindow *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    if (x->patcher) {
        // Detached before it is freed, so that the patcher's "free" does not call back into a box
        // being torn down.
        object_detach_byptr(x, x->patcher);
        object_free(x->patcher);
    }
    jbox_free(&x->box);
    // Freed after the patcher, since the dict.view inside it borrows this dictionary.
    if (x->dict)
        object_free(x->dict);
}

}  // namespace

void dictview_warn_unknown(t_dictview *x, const char *classname)
{
    object_warn(&x->box.b_ob, "unknown dictionary element type %s", classname);
}

void dictionaryview_initclass(void)
{
    if (g_dictview_class)
        return;
    kivclass *c = class_new("dict.view", as_method(dictview_new), as_method(dictview_free),
                            sizeof(t_dictview), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    // The common box methods go in first, so that the class's own "notify" takes their place; it
    // passes on what it does not handle.
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"dictionary", as_method(dictview_dictionary), ATOM_SYM},
        {"bang", as_method(dictview_bang), ATOM_NONE},
        {"setdictionary", as_method(dictview_setdictionary), ATOM_CANT},
        {"notify", as_method(dictview_notify), ATOM_CANT},
        {"newpatcherview", as_method(dictview_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(dictview_freepatcherview), ATOM_CANT},
        {"patcherview_vis", as_method(dictview_nothing), ATOM_CANT},
        {"patcherview_invis", as_method(dictview_nothing), ATOM_CANT},
        {"assist", as_method(dictview_assist), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // The run-only program's box paints with fixed colours and has none of
    // these.
    if (!kiv_isrunonly()) {
        add_colour(c, "bgcolor", (long)offsetof(t_dictview, bgcolor), "Background Color",
                   "rect_fill");
        add_colour(c, "stripecolor", (long)offsetof(t_dictview, stripecolor), "Background Color 2",
                   "rect_fill");
        add_colour(c, "textcolor", (long)offsetof(t_dictview, textcolor), "Text Color",
                   "text_letter");
    }
    testcontrol_addmethods(c);
    class_register(_sym_box, c);
    // dvwindow_dblclick makes its box by this name.
    class_alias(c, sym("dictionaryview"));
    g_dictview_class = c;

    kivclass *w = class_new("dvwindow", as_method(dvwindow_new), as_method(dvwindow_free),
                            sizeof(t_dvwindow), nullptr, ATOM_GIMME, 0);
    if (!w)
        return;
    w->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(w, 0);
    class_addmethod(w, as_method(dvwindow_dblclick), "dblclick", ATOM_CANT, 0);
    // With ATOM_DEFSYM a bare "read" arrives with the empty symbol, which opens the file dialog.
    class_addmethod(w, as_method(dvwindow_read), "read", ATOM_DEFSYM, 0);
    class_addmethod(w, as_method(dvwindow_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_box, w);
    g_dvwindow_class = w;
}
