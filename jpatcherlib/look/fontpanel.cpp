// The font panel object (see kiv/fontpanel.h). It is attached to the "kiv"
// object, whose attributes carry the active window and the font panel
// window's choices, and to its current window, whose selection changes are
// its targets' changes. The window is our stand-in for a platform font
// panel: FontPanelComponent in a window, reporting choices by setting the
// "kiv" object's "fontpanelfont..." attributes. Main thread.

#include "kiv/fontpanel.h"

#include "jpatcherlib/look/FontPanelComponent.h"

#include "core/internal/files.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <memory>
#include <vector>

namespace {

// The panel's state. It holds plain pointers to its targets and window and owns neither; the block
// holding the target pointers and the two dictionaries belong to the panel. The "notify" handler
// drops window and targets together when a free message arrives, so no pointer to a freed window
// or box is kept.
struct t_fontpanel {
    object ob;
    // Count is above zero only while this block exists: set_targets frees and zeroes both first,
    // and sets the count last, after the block is filled.
    object **targets;  // sysmem block of count pointers; null when none
    int64_t count;
    object *window;    // the view or client window of the targets, or null
    // While this is 1, the window's selection changes are ignored; "enddrag" then reads the
    // targets once, instead of once for each box a drag passes over.
    int64_t dragging;  // between the window's "startdrag" and "enddrag"
    t_dictionary *recent;
    t_dictionary *favorites;
};

kivclass *g_class = nullptr;
// The one instance, made on demand by fontpanel_getinstance. Functions that must not bring a panel
// into being, such as fontpanel_shutdown, test this pointer directly.
t_fontpanel *g_panel = nullptr;

struct Names {
    symbol *fonttarget = gensym("fonttarget"), *fontname = gensym("fontname"),
           *fontface = gensym("fontface"), *fontsize = gensym("fontsize"),
           *fontcolor = gensym("fontcolor"), *textcolor = gensym("textcolor"),
           *isclient = gensym("fontpanel_isclientwindow"),
           *isfixed = gensym("fontpanel_isfixedwidth"),
           *matchinspectees = gensym("matchinspectees"), *owner = gensym("owner"),
           *getassoc = gensym("getassoc"), *activewindow = gensym("activewindow"),
           *fpname = gensym("fontpanelfontname"), *fpsize = gensym("fontpanelfontsize"),
           *fpface = gensym("fontpanelfontface"), *fpcolor = gensym("fontpanelfontcolor"),
           *quitting = gensym("quitting"), *fontinfochanged = gensym("fontinfochanged"),
           *editbox = gensym("editbox"), *startdrag = gensym("startdrag"),
           *enddrag = gensym("enddrag"), *P = gensym("#P"), *info = gensym("#fontpanelinfo"),
           *set = gensym("set"), *show = gensym("show"), *hide = gensym("hide");
};
const Names &names()
{
    // Built on the first call rather than as a namespace-scope object, so the gensym calls run
    // when a name is first needed and not while the library loads.
    static Names n;
    return n;
}

const char *const kRecentFile = "recentfonts.kivfonts";
const char *const kFavoriteFile = "favoritefonts.kivfonts";

object *kivobject() { return _sym_kiv->thing; }

// ---- the window ----

class FontPanelWindow : public juce::DocumentWindow
{
public:
    FontPanelWindow()
        : juce::DocumentWindow(TRANS("Fonts"), juce::Colour::greyLevel(0.93f),
                               juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        // The content component is handed over with setContentOwned below, so the window deletes
        // it. The raw pointer is good for as long as the window is.
        panel = new FontPanelComponent();
        panel->isFixedWidth = [](const juce::String &n) {
            return jfont_isfixedwidth(n.toRawUTF8()) != 0;
        };
        auto recent = juce::StringArray();
        panel->setFamilies(recent, juce::Font::findAllTypefaceNames());
        // A choice isn't applied here. Setting the attribute on the "kiv" object makes it notify
        // the panel, and panel_notify applies the value to the targets, so other code that sets
        // the same attribute gets the same effect.
        panel->onNameChosen = [](const juce::String &n) {
            if (object *kiv = kivobject())
                object_attr_setsym(kiv, names().fpname, gensym(n.toRawUTF8()));
        };
        panel->onSizeChosen = [](float s) {
            if (object *kiv = kivobject())
                object_attr_setfloat(kiv, names().fpsize, s);
        };
        panel->onFaceChosen = [](int f) {
            if (object *kiv = kivobject())
                object_attr_setchar(kiv, names().fpface, (char)f);
        };
        // With true, the window also takes its size from the component.
        setContentOwned(panel, true);
        setAlwaysOnTop(true);
        setTopLeftPosition(120, 120);
    }
    // Hiding deletes this window, so it happens after this call returns.
    void closeButtonPressed() override
    {
        setVisible(false);
        juce::MessageManager::callAsync(
            [] { object_method(fontpanel_getinstance(), names().hide); });
    }
    FontPanelComponent *panel;
};

std::unique_ptr<FontPanelWindow> g_window;
// Kept apart from g_window because the panel can count as shown while no window exists;
// update_panel and fontpanel_isvisible go by this flag.
bool g_shown = false;  // the panel is up (kept without a display too)

bool have_display()
{
    // The message manager is tested first, and without creating one, so that merely asking about a
    // display in a process without a GUI doesn't start the toolkit.
    return juce::MessageManager::getInstanceWithoutCreating() &&
           juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void window_show(bool show)
{
    g_shown = show;
    if (!show) {
        // Hiding destroys the window instead of just making it invisible. The next show builds a
        // new one, which panel_show must then fill through update_panel.
        g_window.reset();
        return;
    }
    if (!g_window && have_display())
        g_window = std::make_unique<FontPanelWindow>();
    if (g_window)
        g_window->setVisible(true);
}

// The keys are the font names; the values stored by add_name are ignored. A null dictionary or a
// failed lookup gives an empty list.
juce::StringArray keys_of(t_dictionary *d)
{
    juce::StringArray out;
    long n = 0;
    symbol **keys = nullptr;
    if (d && dictionary_getkeys_ordered(d, &n, &keys) == 0) {
        for (long i = 0; i < n; ++i)
            out.add(keys[i]->name);
        dictionary_freekeys(d, n, keys);
    }
    return out;
}

// ---- targets ----

void set_targets(t_fontpanel *x, long n, object **t)
{
    sysmem_freeptr(x->targets);
    x->targets = nullptr;
    x->count = 0;
    if (n <= 0 || !t)
        return;
    x->targets = (object **)sysmem_newptr((long)sizeof(object *) * n);
    if (!x->targets)
        return;
    for (long i = 0; i < n; ++i)
        x->targets[i] = t[i];
    x->count = n;
}

// Atoms that aren't objects, or hold a null object, are dropped, so the list may be shorter than
// n: object, integer, object gives two targets. This lets update_panel use the entries without
// testing each for null.
void set_targets_from_atoms(t_fontpanel *x, long n, atom *v)
{
    std::vector<object *> t;
    for (long i = 0; i < n; ++i)
        if (atom_gettype(v + i) == ATOM_OBJ && atom_getobj(v + i))
            t.push_back((object *)atom_getobj(v + i));
    set_targets(x, (long)t.size(), t.data());
}

// The targets' common font in the panel window.
void update_panel(t_fontpanel *x)
{
    // With no targets the window keeps showing the last selection.
    if (!g_shown || x->count <= 0)
        return;
    const Names &n = names();
    // The first target supplies the values shown; the others are compared with it only to find out
    // which of them differ.
    object *first = x->targets[0];
    symbol *name = object_attr_getsym(first, n.fontname);
    const char face = object_attr_getchar(first, n.fontface);
    const double size = object_attr_getfloat(first, n.fontsize);
    double colour[4] = {0, 0, 0, 1};
    object_attr_getdouble_array(first, n.textcolor, 4, colour);
    const bool fixedOnly =
        object_attr_getchar(first, n.isclient) && object_attr_getchar(first, n.isfixed);
    // Bit 1 is set when names differ, 2 for faces and 4 for sizes. If the second target differs
    // from the first in size and the third in face, mixed becomes 4, then 6. At 7 nothing more can
    // be learned, so the loop stops early.
    int mixed = 0;
    for (int64_t i = 1; i < x->count && mixed != 7; ++i) {
        object *t = x->targets[i];
        // Comparing pointers is enough, as gensym gives the same symbol for the same text.
        if (object_attr_getsym(t, n.fontname) != name)
            mixed |= 1;
        if (object_attr_getchar(t, n.fontface) != face)
            mixed |= 2;
        if (object_attr_getfloat(t, n.fontsize) != size)
            mixed |= 4;
    }
    if (!name || !*name->name || !g_window)
        return;
    // The families are set again on each update so that names added to the recent list since the
    // last one appear.
    g_window->panel->setFamilies(keys_of(x->recent), juce::Font::findAllTypefaceNames());
    g_window->panel->setSelection(name->name, (float)size, face, mixed, fixedOnly);
}

// Asks the window for its "fonttarget" value and makes that the target list. The atoms are
// allocated by the getter and freed here, which is fine since only the object pointers were
// copied. Without a window, or if the query fails, the list is emptied.
void read_targets(t_fontpanel *x)
{
    long n = 0;
    atom *v = nullptr;
    if (x->window && object_attr_getvalueof(x->window, names().fonttarget, &n, &v) == 0) {
        set_targets_from_atoms(x, n, v);
        sysmem_freeptr(v);
    } else {
        set_targets(x, 0, nullptr);
    }
    update_panel(x);
}

void forget_window(t_fontpanel *x)
{
    if (x->window)
        object_detach_byptr(x, x->window);
    x->window = nullptr;
}

// Moves the panel to another window. Null clears window and targets; a window that is neither a
// patcher view nor a client window is not attached, and the present targets remain. The panel's
// own caller passes readTargets false when it is about to supply the targets itself.
void take_window(t_fontpanel *x, object *window, bool readTargets)
{
    const Names &n = names();
    if (x->window) {
        // The same window again needs neither a second attachment nor a new read; its own
        // notifications keep the targets current.
        if (x->window == window)
            return;
        // The new window's owner may be an inspector for the very objects now targeted. If it
        // answers "matchinspectees" with nonzero, the old window and targets stay, so bringing
        // that window to the front doesn't take the font panel away from them.
        object *owner = window ? (object *)object_attr_getobj(window, n.owner) : nullptr;
        if (owner &&
            object_method(owner, n.matchinspectees, (void *)(intptr_t)x->count, x->targets))
            return;
        forget_window(x);
    }
    if (!window) {
        set_targets(x, 0, nullptr);
        return;
    }
    // For such a window the old one has already been detached, so the remaining targets no longer
    // follow any selection.
    if (object_classname(window) != _sym_patcherview && !object_attr_getchar(window, n.isclient)) {
        x->window = nullptr;  // the targets stay
        return;
    }
    x->window = window;
    object_attach_byptr_register(x, window, _sym_nobox);
    if (readTargets)
        read_targets(x);
}

// Equal means the same number of atoms and each pair equal; three stored atoms never match a
// four-atom colour. A getter that fails counts as different, so fontpanel_apply still tries to set
// that target.
bool same_value(object *t, symbol *attr, long argc, atom *argv)
{
    long n = 0;
    atom *v = nullptr;
    if (object_attr_getvalueof(t, attr, &n, &v) != 0)
        return false;
    bool same = n == argc;
    for (long i = 0; same && i < n; ++i)
        same = atom_equal(v + i, argv + i) != 0;
    sysmem_freeptr(v);
    return same;
}

// Only objects whose class is found in the box namespace are asked for "#P". Others, client
// windows among them, give null, which sends fontpanel_apply down its direct path.
object *patcher_of(object *t)
{
    object *patcher = nullptr;
    if (!t || !class_findbyname(_sym_box, object_classname(t)))
        return nullptr;
    object_obex_lookup(t, names().P, &patcher);
    return patcher;
}

void apply_and_announce(t_fontpanel *x, symbol *attr, long argc, atom *argv)
{
    // The announcement goes to each target, also to those that already had the value, but is
    // skipped when nothing was applied.
    if (fontpanel_apply(attr, argc, argv) == 1)
        for (int64_t i = 0; i < x->count; ++i)
            if (x->targets[i])
                object_method(x->targets[i], names().fontinfochanged);
}

// Everything the panel reacts to arrives here: attribute changes of the "kiv" object, which carry
// window activation and the user's choices, and messages from the attached window. The sender is
// compared by pointer to tell the two apart.
long panel_notify(t_fontpanel *x, symbol *, symbol *msg, void *sender, void *data)
{
    const Names &n = names();
    object *kiv = kivobject();
    if (msg == _sym_free) {
        forget_window(x);
        set_targets(x, 0, nullptr);
        return 0;
    }
    if (msg == _sym_attr_modified && sender && sender == (void *)kiv) {
        // For attribute changes, data is the attribute object, so its name has to be asked for.
        symbol *attr = (symbol *)object_method(data, _sym_getname);
        atom a;
        if (attr == n.activewindow) {
            object *w = (object *)object_attr_getobj(kiv, n.activewindow);
            // The active window itself isn't what the panel follows; its "getassoc" answer, such
            // as a patcher view, is.
            take_window(x, w ? (object *)object_method(w, n.getassoc) : nullptr, true);
        } else if (attr == n.fpname) {
            symbol *name = object_attr_getsym(kiv, n.fpname);
            // The name joins the recent list even when there are no targets to apply it to.
            fontpanel_addrecent(name);
            atom_setsym(&a, name);
            apply_and_announce(x, n.fontname, 1, &a);
        } else if (attr == n.fpsize) {
            atom_setfloat(&a, object_attr_getfloat(kiv, n.fpsize));
            apply_and_announce(x, n.fontsize, 1, &a);
        } else if (attr == n.fpface) {
            atom_setlong(&a, object_attr_getchar(kiv, n.fpface));
            apply_and_announce(x, n.fontface, 1, &a);
        } else if (attr == n.fpcolor) {
            long c = 0;
            atom *v = nullptr;
            if (object_attr_getvalueof(kiv, n.fpcolor, &c, &v) == 0) {
                apply_and_announce(x, n.textcolor, c, v);
                sysmem_freeptr(v);
            }
        } else if (attr == n.quitting && object_attr_getchar(kiv, n.quitting)) {
            window_show(false);
        }
        return 0;
    }
    if (sender && sender == (void *)x->window) {
        if (msg == n.startdrag) {
            x->dragging = 1;
        } else if (msg == n.enddrag) {
            x->dragging = 0;
            read_targets(x);
        } else if (msg == _sym_attr_modified && !x->dragging) {
            symbol *attr = (symbol *)object_method(data, _sym_getname);
            // These three attributes decide which objects the font applies to; changes of others
            // leave the list alone.
            if (attr == n.fonttarget || attr == _sym_selectedboxes || attr == n.editbox)
                read_targets(x);
        }
    }
    return 0;
}

void panel_set(t_fontpanel *x, long count, atom *targets, object *window)
{
    // The window must be taken first: passing a null window empties the target list, which would
    // wipe targets stored before it. The false stops the window from being asked for targets that
    // the next line replaces anyway.
    take_window(x, window, false);
    set_targets_from_atoms(x, count, targets);
    update_panel(x);
}

void panel_show(t_fontpanel *x)
{
    window_show(true);
    // Copied out because set_targets frees x->targets before it reads its argument.
    std::vector<object *> t(x->targets, x->targets + x->count);
    set_targets(x, (long)t.size(), t.data());
    update_panel(x);
}

void panel_hide(t_fontpanel *) { window_show(false); }

// A list file into *list; a damaged file leaves *list as it was.
void read_list(const char *file, short path, t_dictionary **list)
{
    // Loading goes into a separate pointer, and the old list is freed only once a new one is in
    // hand. A missing file is normal on a first run and isn't reported.
    t_dictionary *d = nullptr;
    const auto status = jsonfile_load(file, path, &d, nullptr);
    if (status == jsonfile_status::ok && d) {
        object_free(*list);
        *list = d;
    } else if (status != jsonfile_status::missing) {
        error("fontpanel: %s is not a font list; the list is unchanged", file);
    }
}

void *panel_new(void)
{
    auto *x = (t_fontpanel *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->targets = nullptr;
    x->count = 0;
    x->window = nullptr;
    x->dragging = 0;
    x->recent = dictionary_new();
    x->favorites = dictionary_new();
    // This attachment is what brings the "kiv" object's attribute changes to panel_notify.
    if (object *kiv = kivobject())
        object_attach_byptr_register(x, kiv, _sym_nobox);
    return x;
}

// The dictionary serves as an ordered set, with the font name as key and an empty value. A null or
// empty name is ignored, and a name already present isn't added again.
void add_name(t_dictionary *d, symbol *name)
{
    if (d && name && *name->name && !dictionary_hasentry(d, name))
        dictionary_appendsym(d, name, _sym_nothing);
}

// ---- client windows: the font attributes kept in a dictionary of the window ----

t_dictionary *info_of(object *window)
{
    object *d = nullptr;
    if (object_obex_lookup(window, names().info, &d) == 0 && d)
        return (t_dictionary *)d;
    t_dictionary *made = dictionary_new();
    object_obex_store(window, names().info, (object *)made);
    return made;
}

// One getter serves all the declared font attributes; the attribute's name picks the entry. If
// nothing has been stored yet it returns 0 without touching argc and argv. Otherwise the atoms are
// copied into the caller's array, so that a caller freeing its array doesn't disturb the
// dictionary.
long info_get(object *x, object *attr, long *argc, atom **argv)
{
    symbol *name = (symbol *)object_method(attr, _sym_getname);
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(info_of(x), name, &n, &v) != 0 || n <= 0)
        return 0;
    char alloc = 0;
    if (atom_alloc_array(n, argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (long i = 0; i < n; ++i)
        (*argv)[i] = v[i];
    *argc = n;
    return 0;
}

long info_set(object *x, object *attr, long argc, atom *argv)
{
    symbol *name = (symbol *)object_method(attr, _sym_getname);
    // An empty value is ignored, so the stored one survives.
    if (argc > 0 && argv)
        dictionary_appendatoms(info_of(x), name, argc, argv);
    return 0;
}

// A client window is its own font target. The panel thus reads and writes the font attributes on
// the window itself, through info_get and info_set.
long fonttarget_get(object *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(1, argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setobj(*argv, x);
    *argc = 1;
    return 0;
}

long isclient_get(object *, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(1, argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // Having this attribute answer 1 is what makes take_window accept a window that isn't a
    // patcher view.
    atom_setlong(*argv, 1);
    *argc = 1;
    return 0;
}

long showfontpanel(object *w)
{
    long n = 0;
    atom *v = nullptr;
    object_attr_getvalueof(w, names().fonttarget, &n, &v);
    object *panel = fontpanel_getinstance();
    // "set" comes before "show" so the targets are in place when the window is made and filled.
    // The panel copies the object pointers, so v can be freed afterwards; if the query failed, n
    // and v are still 0 and null and the panel gets no targets.
    object_method(panel, names().set, (void *)(intptr_t)n, v, w);
    object_method(panel, names().show);
    sysmem_freeptr(v);
    return 1;
}

long hidefontpanel(object *)
{
    object_method(fontpanel_getinstance(), names().hide);
    return 1;
}

void add_attr(kivclass *c, t_attr *a)
{
    // The class keeps the attribute once it is added; if adding fails, it still belongs to this
    // function.
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

}  // namespace

KIV_EXPORT void fontpanel_initclass(void)
{
    if (g_class)
        return;
    kivclass *c =
        class_new("fontpanel", as_method(panel_new), nullptr, sizeof(t_fontpanel), nullptr, 0);
    if (!c)
        return;
    const class_methodentry messages[] = {
        {"set", as_method(panel_set), ATOM_CANT},
        {"show", as_method(panel_show), ATOM_CANT},
        {"hide", as_method(panel_hide), ATOM_CANT},
        {"notify", as_method(panel_notify), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    // Set last, so a non-null g_class means the methods are in place and the class is registered.
    // If class_new fails it stays null, and a later call tries again.
    g_class = c;
}

KIV_EXPORT object *fontpanel_getinstance(void)
{
    if (g_panel)
        return (object *)g_panel;
    fontpanel_initclass();
    if (!g_class)
        return nullptr;
    // g_panel must be set before fontpanel_readlists, which works on it and does nothing while it
    // is null. The quit task is installed only when a panel exists, so the lists are written back
    // at quit.
    g_panel = (t_fontpanel *)panel_new();
    if (g_panel) {
        fontpanel_readlists();
        quittask_install(as_method(fontpanel_shutdown), nullptr);
    }
    return (object *)g_panel;
}

KIV_EXPORT void fontpanel_readlists(void)
{
    t_fontpanel *x = g_panel;
    short path = 0;
    if (!x || preferences_path("", 1, &path) != 0)
        return;
    read_list(kRecentFile, path, &x->recent);
    read_list(kFavoriteFile, path, &x->favorites);
}

KIV_EXPORT void fontpanel_shutdown(void)
{
    // The window is closed even when there is no panel or no preferences folder to write to.
    window_show(false);
    t_fontpanel *x = g_panel;
    short path = 0;
    if (!x || preferences_path("", 1, &path) != 0)
        return;
    dictionary_write(x->recent, kRecentFile, path);
    dictionary_write(x->favorites, kFavoriteFile, path);
}

KIV_EXPORT void fontpanel_addrecent(symbol *name)
{
    if (fontpanel_getinstance())
        add_name(g_panel->recent, name);
}

KIV_EXPORT void fontpanel_addfavorite(symbol *name)
{
    if (fontpanel_getinstance())
        add_name(g_panel->favorites, name);
}

KIV_EXPORT t_dictionary *fontpanel_getrecent(void)
{
    // This is the panel's own dictionary, not a copy. fontpanel_readlists may free and replace it,
    // so fetch it again after that call.
    return fontpanel_getinstance() ? g_panel->recent : nullptr;
}

KIV_EXPORT t_dictionary *fontpanel_getfavorites(void)
{
    return fontpanel_getinstance() ? g_panel->favorites : nullptr;
}

KIV_EXPORT void fontpanel_refresh(void)
{
    if (fontpanel_getinstance())
        update_panel(g_panel);
}

KIV_EXPORT long fontpanel_isvisible(void) { return g_shown ? 1 : 0; }

// A null name or a proportional font is replaced by the default fixed-width font; a fixed-width
// one comes back unchanged.
KIV_EXPORT symbol *fontpanel_enforce_fixedwidth(symbol *name)
{
    if (name && jfont_isfixedwidth(name->name))
        return name;
    return gensym(jfont_get_default_fixedwidth_name());
}

KIV_EXPORT long fontpanel_gettargets(object ***targets)
{
    if (!fontpanel_getinstance())
        return 0;
    // The caller gets the panel's own array, which the next change of targets frees; it must not
    // be freed or kept. Pass null to learn just the count.
    if (targets)
        *targets = g_panel->targets;
    return (long)g_panel->count;
}

KIV_EXPORT object *fontpanel_getwindow(void)
{
    return fontpanel_getinstance() ? g_panel->window : nullptr;
}

// Sets one attribute on the targets and returns 1 if anything was set. Boxes in a patcher go
// through its controller in a transaction; other targets are set directly. The first target's
// patcher decides which way is used for the whole list.
KIV_EXPORT long fontpanel_apply(symbol *attr, long argc, atom *argv)
{
    t_fontpanel *x = (t_fontpanel *)fontpanel_getinstance();
    if (!x || !attr || x->count <= 0)
        return 0;
    object *patcher = patcher_of(x->targets[0]);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (controller) {
        // Targets that already have the value are left out, and if none remain, no transaction is
        // opened. With three boxes at size 12 and one at 14, choosing 12 changes a single box;
        // choosing it again returns 0.
        std::vector<object *> marked;
        for (int64_t i = 0; i < x->count; ++i)
            if (x->targets[i] && !same_value(x->targets[i], attr, argc, argv))
                marked.push_back(x->targets[i]);
        if (marked.empty())
            return 0;
        // One transaction around the loop makes the change to several boxes a single step under
        // one name.
        jpatchercontroller_begintransaction(controller, str_tr("changefont"));
        for (object *t : marked)
            jpatchercontroller_setattr(controller, attr, -1, argc, argv, 1, &t);
        jpatchercontroller_endtransaction(controller);
        return 1;
    }
    long result = 0;
    for (int64_t i = 0; i < x->count; ++i)
        if (x->targets[i]) {
            object_attr_setvalueof(x->targets[i], attr, argc, argv);
            // Unlike the controller path, this doesn't compare values first, so setting an equal
            // value also gives 1.
            result = 1;
        }
    return result;
}

// Gives a window class what the panel asks of its windows. The values live in the window's
// dictionary, not in its struct, which is why the offsets are 0 and the class needs no fields for
// them.
KIV_EXPORT void fontpanel_clientwindow_initclass(kivclass *c)
{
    if (!c)
        return;
    const Names &n = names();
    add_attr(c, attr_offset_new("fonttarget", _sym_object, ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET,
                                as_method(fonttarget_get), nullptr, 0));
    struct Declared {
        const char *name;
        symbol *type;
        long size;
    } declared[] = {{"fontname", _sym_symbol, 1},
                    {"fontface", _sym_char, 1},
                    {"fontsize", _sym_float64, 1},
                    {"fontcolor", _sym_float64, 4},
                    {"fontpanel_isfixedwidth", _sym_char, 1}};
    for (const auto &d : declared)
        add_attr(c, attr_offset_array_new(d.name, d.type, d.size, 0, as_method(info_get),
                                          as_method(info_set), 0, 0));
    add_attr(c, attr_offset_new("fontpanel_isclientwindow", _sym_char,
                                ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET, as_method(isclient_get),
                                nullptr, 0));
    class_addmethod(c, as_method(showfontpanel), "showfontpanel", ATOM_CANT, 0);
    class_addmethod(c, as_method(hidefontpanel), "hidefontpanel", ATOM_CANT, 0);
    (void)n;
}

KIV_EXPORT void fontpanel_clientwindow_getfontinfo(object *window, symbol **name, double *size,
                                                   char *face)
{
    const Names &n = names();
    // Each result pointer may be null when the caller doesn't want that value.
    if (name)
        *name = object_attr_getsym(window, n.fontname);
    if (size)
        *size = object_attr_getfloat(window, n.fontsize);
    if (face)
        *face = object_attr_getchar(window, n.fontface);
}

KIV_EXPORT void fontpanel_clientwindow_setfontinfo(object *window, symbol *name, long face,
                                                   double size)
{
    const Names &n = names();
    object_attr_setsym(window, n.fontname, name);
    object_attr_setfloat(window, n.fontsize, size);
    object_attr_setchar(window, n.fontface, (char)face);
    // The panel is refreshed only if this window is its sole target. g_panel is tested directly,
    // so setting font info doesn't create a panel.
    if (g_panel && g_panel->count == 1 && g_panel->targets[0] == window)
        update_panel(g_panel);
}
