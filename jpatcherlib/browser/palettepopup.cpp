// The palette popup ("palettepopup", nobox): a small window of object icons
// that drops out of a patcher window's toolbar button. Its icons come from
// the definition file named after the toolbar command ("<command>palette.json"),
// grouped into at most six categories shown as tabs; releasing the mouse on
// an icon inserts a box of that class in the centre of the view that opened
// it. The popup owns its locked window patcher and holder view, and frees
// itself (later, on the low-priority queue) once the holder has dismissed
// itself or the patcher has gone. Main thread.

#include "core/internal/layerhooks.h"  // the menus' check marks live in the shell
#include "jpatcherlib/browser/PalettePopupLayout.h"
#include "jpatcherlib/browser/browserboxes.h"
#include "jpatcherlib/browser/palettepopup_internal.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/sysmem.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jsonfile.h"
#include "kiv/keycommands.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/palettepopup.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/refpage.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/textfield.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using palettelayout::maxCategories;
using Category = PalettePopupCategory;

// Opening runs from palettepopup_open through the definition cache to build, which turns the
// categories into icon, label and click screen boxes, lays them out and shows them in a view. From
// then on the popup is driven by what it hears: palettepopup_notify sorts messages by sender into
// icon, owner view, patcher and own view, while tab clicks arrive separately and go to select_tab.
// The definition cache, the times per command, the last tab and the list of live popups are shared
// by all popups. Endings go through release, which queues one deferred free, and palettepopup_free
// then detaches from whatever is still there before freeing it.
kivclass *g_class = nullptr;

// Every popup alive, newest last.
std::vector<t_palettepopup *> &live()
{
    static std::vector<t_palettepopup *> popups;
    return popups;
}

// Definitions are read once per program run, by file name.
std::map<symbol *, t_dictionary *> &definitions()
{
    static std::map<symbol *, t_dictionary *> cache;
    return cache;
}

// The times of one toolbar command. The far negative start of closed lets a command that has not
// been dismissed yet pass the 300 ms test in palettepopup_open, even at a clock value of 0.
struct Times {
    double opened = 0, closed = -1e9;
};
std::map<symbol *, Times> &times()
{
    static std::map<symbol *, Times> table;
    return table;
}

// The tab last chosen in any popup.
long g_lasttab = 0;

// Used for the window and as the target of each icon's white, so that white areas of an icon merge
// with the ground behind it.
constexpr t_jrgba kBackground{0.349020, 0.368627, 0.392157, 1};

// The font name ready to be spliced into attribute text. A name with a space is quoted, since it
// would otherwise be read as several words: Lucida Grande goes in with quotes, Arial without.
std::string fontname()
{
    symbol *f = preferences_defaultsystemfontname();
    std::string name = f && *f->name ? f->name : "Arial";
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

// The returned dictionary belongs to the cache and is shared by the popups that use the same file,
// so they must not free it. A failed read is not cached, so the next opening tries the file again.
t_dictionary *definition(symbol *file)
{
    auto &cache = definitions();
    if (auto it = cache.find(file); it != cache.end())
        return it->second;
    char name[KIV_PATH_MAX] = "";
    std::snprintf(name, sizeof name, "%s", file->name);
    short path = 0;
    t_fourcc type = 0;
    t_dictionary *d = nullptr;
    // A full path names its file; the shipped definitions sit with the
    // interface definition; others anywhere on the search path.
    bool found = false;
    // dictionary_read wants a file name and a path id, so a full path is split and name is cut
    // down to its last part.
    if (name[0] == '/') {
        char leaf[KIV_PATH_MAX] = "";
        found = path_frompathname(file->name, &path, leaf) == 0;
        std::snprintf(name, sizeof name, "%s", leaf);
    } else {
        // The search path is tried first; the interface folder is asked when that finds nothing.
        found = locatefile_extended(name, &path, &type, nullptr, 0) == 0 ||
                translation_getinterfacepath(name, &path) == 0;
    }
    if (!found || dictionary_read(name, path, &d) != 0 || !d)
        return nullptr;
    cache[file] = d;
    return d;
}

// A comment's text given as words, so that a text with spaces shows as it
// reads rather than as one quoted symbol.
void set_text(object *comment, symbol *text)
{
    if (!comment)
        return;
    long n = 0;
    atom *av = nullptr;
    // atom_setparse allocates the atoms, which are freed once the comment has been given them.
    // Empty text, or text that gives no atoms, falls through to a set without arguments, which
    // clears the comment.
    if (text && *text->name && atom_setparse(&n, &av, text->name) == 0 && av) {
        object_method_typed(comment, _sym_set, n, av, nullptr);
        sysmem_freeptr(av);
        return;
    }
    object_method_typed(comment, _sym_set, 0, nullptr, nullptr);
}

// Takes a null box, so layout can place boxes that could not be created, or click screens that
// were not made, without testing each one.
void place(object *box, const palettelayout::Rect &r)
{
    if (!box)
        return;
    const t_rect rect{r.x, r.y, r.width, r.height};
    jbox_set_patching_rect(box, &rect);
}

// Sends one colour replacement to an icon: four components of the colour to find, then four of the
// colour to put in its place. The table name is the message and selects the icon state it applies
// to.
void remap(object *icon, const char *table, t_jrgba from, t_jrgba to)
{
    atom a[8];
    const double v[8] = {from.red, from.green, from.blue, from.alpha,
                         to.red,   to.green,   to.blue,   to.alpha};
    for (int i = 0; i < 8; i++)
        atom_setfloat(a + i, v[i]);
    object_method_typed(icon, S(table), 8, a, nullptr);
}

// Makes a box in the window patcher, which owns it. It starts as a 1 by 1 box at -100, -100, out
// of sight until layout places it.
object *offscreen(t_palettepopup *x, const std::string &rest)
{
    return newobject_sprintf(x->patcher, "@patching_rect -100 -100 1 1 %s", rest.c_str());
}

// The class name that add_icon stored on the icon. It is both what the hover text is looked up by
// and what is inserted on release.
symbol *dataname(object *icon) { return object_attr_getsym(icon, S("dataname")); }

// The icons' boxes: the popup listens to each of them.
void add_icon(t_palettepopup *x, Category &c, long index, symbol *cls)
{
    // An empty name would ask for a file called just .svg and insert nothing useful, so it gets no
    // icon.
    if (!cls || !*cls->name)
        return;
    object *icon = newobject_sprintf(
        x->patcher,
        "@kivclass svgcolor @patching_rect -100 -100 1 1 @filename %s.svg @dataname %s "
        "@dataindex %ld",
        cls->name, cls->name, index);
    if (!icon)
        return;
    const t_jrgba black{0, 0, 0, 1}, white{1, 1, 1, 1};
    // The three states of an icon: its white takes the window colour in all of them, its black
    // takes the category colour at rest and turns white under the mouse.
    remap(icon, "remap_global", white, kBackground);
    remap(icon, "remap_off", black, c.hascolor ? c.color : black);
    remap(icon, "remap_mouseover", black, white);
    object_attach_byptr_register(x, icon, _sym_nobox);
    // is_icon knows an icon by this list, and palettepopup_free detaches from the icons through
    // it, so an attached icon has to be listed.
    c.icons.push_back(icon);
}

// Adds an icon for each symbol under the key, in the order of the definition. A missing key adds
// nothing and atoms of other types are skipped.
void add_classes(t_palettepopup *x, Category &c, long index, t_dictionary *d, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &n, &av) != 0)
        return;
    for (long i = 0; i < n; i++)
        if (atom_gettype(av + i) == ATOM_SYM)
            add_icon(x, c, index, atom_getsym(av + i));
}

void read_categories(t_palettepopup *x)
{
    long n = 0;
    atom *av = nullptr;
    // A definition without categories gives an empty list; icon_count and layout test for that
    // before they index it.
    if (dictionary_getatoms(x->definition, S("categories"), &n, &av) != 0)
        n = 0;
    // Only six tabs fit; further categories of a definition are left out.
    if (n > maxCategories)
        n = maxCategories;
    for (long i = 0; i < n; i++) {
        // A nested list reads as an atomarray: only a dictionary is a category.
        if (!atomisdictionary(av + i))
            continue;
        auto *d = (t_dictionary *)atom_getobj(av + i);
        Category c;
        // Counted by the categories kept, not by i, so skipped entries leave no gap: if entry 1 is
        // not a dictionary, entry 2 gets index 1, its place in the vector.
        const long index = (long)x->categories->size();
        c.name = _sym_nothing;
        dictionary_getsym(d, _sym_name, &c.name);
        long cn = 0;
        atom *color = nullptr;
        // A colour needs all four components. With fewer, the label keeps its white and the icons
        // their black.
        if (dictionary_getatoms(d, _sym_color, &cn, &color) == 0 && cn >= 4) {
            c.color = {atom_getfloat(color), atom_getfloat(color + 1), atom_getfloat(color + 2),
                       atom_getfloat(color + 3)};
            c.hascolor = true;
        }
        // Primary classes are added first, so they take the first places in the grid.
        add_classes(x, c, index, d, "primary_classes");
        add_classes(x, c, index, d, "secondary_classes");
        // The size of the fullest category goes into the grid calculation whichever tab is shown.
        // It has to be read before the move below empties c.
        x->largest = std::max<long>(x->largest, (long)c.icons.size());
        x->categories->push_back(std::move(c));
    }
}

// Makes a label for each category, but click screens only with two or more, since a lone category
// has nothing to switch to. Runs after read_categories, whose list it fills in.
void make_tabs(t_palettepopup *x)
{
    const bool several = x->categories->size() >= 2;
    char colour[96];
    for (Category &c : *x->categories) {
        std::snprintf(colour, sizeof colour, "%.2f %.2f %.2f %.2f", c.color.red, c.color.green,
                      c.color.blue, c.color.alpha);
        c.label = offscreen(x, "@kivclass comment @fontsize 11.6 @fontname " + fontname() +
                                   " @fontface 1 @textcolor " + colour);
        if (several) {
            c.screen = offscreen(x, "@kivclass clickscreen");
            if (c.screen)
                object_attr_setobj(c.screen, S("listener"), &x->ob);
        }
    }
}

bool has_tabs(t_palettepopup *x) { return x->categories->size() >= 2; }

// current is 0 even when there are no categories, so the empty list has to be caught before
// indexing.
long icon_count(t_palettepopup *x)
{
    if (x->categories->empty())
        return 0;
    return (long)(*x->categories)[(size_t)x->current].icons.size();
}

void layout(t_palettepopup *x, bool withtabs)
{
    // Lays out the current tab's icons, the text line and, when withtabs is set, the tabs. A call
    // without it keeps the tab rectangles of an earlier full layout, which the underline below
    // still needs.
    const long ncat = (long)x->categories->size();
    x->grid = palettelayout::grid(icon_count(x), ncat, x->largest);
    const bool tabs = has_tabs(x);
    // There is no view yet while build does its first layouts; then just the boxes are placed.
    // Later calls keep the view's position and change its size.
    if (x->view) {
        t_rect r{};
        patcherview_get_rect(x->view, &r);
        r.width = double(x->grid.width);
        r.height = double(x->grid.height);
        patcherview_set_rect(x->view, &r);
    }
    if (!x->categories->empty()) {
        const auto &icons = (*x->categories)[(size_t)x->current].icons;
        for (size_t i = 0; i < icons.size(); i++)
            place(icons[i], palettelayout::icon((long)i, x->grid, tabs));
    }
    const double y0 = palettelayout::textLine(x->grid, tabs);
    const double w = double(x->grid.width), h = double(x->grid.height);
    // The line is drawn through the middle of its box: a thin box puts it
    // along the top of the text line.
    place(x->divider, {0, y0, w, 2});
    place(x->title, {8, y0, 100, h});
    // The description starts where the title's 100 units end, at 8 + 100, and takes the rest: a
    // grid 300 wide leaves it 192.
    place(x->description, {108, y0, w - 108, h});
    if (withtabs && ncat > 0) {
        // Same size and weight as the label comments of make_tabs, so that the measured widths fit
        // the text they show. Without a font the widths are 0.
        t_jfont *font = jfont_create(preferences_defaultsystemfontname()->name, 0, 1, 11.6);
        std::vector<double> widths;
        for (const Category &c : *x->categories) {
            double tw = 0, th = 0;
            if (font)
                jfont_text_measure(font, c.name->name, &tw, &th);
            widths.push_back(tw);
        }
        if (font)
            jfont_destroy(font);
        const auto rects = palettelayout::tabs(widths, x->grid.width, y0);
        for (size_t i = 0; i < rects.size(); i++) {
            Category &c = (*x->categories)[i];
            c.tab = rects[i];
            place(c.screen, c.tab);
            place(c.label, c.tab);
            set_text(c.label, c.name);
        }
    }
    // The underline follows the stored rectangle of the current tab: a tab at x 100 and 60 wide
    // gets a line from 102 to 162.
    if (tabs) {
        const auto &t = (*x->categories)[(size_t)x->current].tab;
        place(x->underline, {t.x + 2, 25, t.width, 3});
    }
}

// Switches the visible category. The current tab and indexes outside the list are turned down, so
// a click on the open tab costs nothing.
void select_tab(t_palettepopup *x, long i)
{
    if (i == x->current || i < 0 || i >= (long)x->categories->size())
        return;
    // The old icons are parked out of sight before current changes, because layout moves the icons
    // of the current category alone and would leave these lying under the new ones.
    for (object *icon : (*x->categories)[(size_t)x->current].icons)
        place(icon, {-100, -100, 10, 10});
    x->current = i;
    // Remembered across popups, so the next one opened from a toolbar command starts from this
    // tab.
    g_lasttab = i;
    layout(x, false);
}

void show_tab_labels(t_palettepopup *x)
{
    for (const Category &c : *x->categories)
        set_text(c.label, c.name);
}

// Makes the window patcher, its boxes and its view. It returns false when there is no patcher, and
// the caller then frees the popup; a view that fails to appear still counts as built.
bool build(t_palettepopup *x)
{
    const std::string title = str_tr("Palette");
    // A translated title may have several words and would break up in the attribute text without
    // quotes.
    const std::string quoted = title.find(' ') == std::string::npos ? title : "\"" + title + "\"";
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
        "@toolbarvisible 0 @noedit 1",
        200., 200., 600., 400., quoted.c_str(), kBackground.red, kBackground.green,
        kBackground.blue, kBackground.alpha);
    x->patcher = d ? jpatcher_new_fromdictionary(d) : nullptr;
    if (!x->patcher)
        return false;
    object_attr_setlong(x->patcher, _sym_locked, 1);
    object_attr_setlong(x->patcher, _sym_enablehscroll, 0);
    object_attr_setlong(x->patcher, _sym_enablevscroll, 0);
    object_attach_byptr_register(x, x->patcher, _sym_nobox);

    const std::string text = "@kivclass comment @fontsize 11.6 @fontname " + fontname();
    x->title = offscreen(x, text + " @fontface 1 @textcolor 1 1 1 1");
    x->description = offscreen(x, text + " @fontface 0 @textcolor 1 1 1 1");
    x->divider = offscreen(x, "@kivclass tarsk.line");
    x->underline = offscreen(x, "@kivclass tarsk.line @border 2 @linecolor 0.9 0.9 0.9 1.");
    // The order matters: make_tabs works on the categories just read, and layout needs both the
    // icons and the labels to exist. This full layout also sets the tab rectangles that select_tab
    // relies on further down.
    read_categories(x);
    make_tabs(x);
    layout(x, true);
    {
        // The patcher's default rectangle takes the size worked out by the grid, replacing the 600
        // by 400 it was created with.
        t_rect r{0, 0, double(x->grid.width), double(x->grid.height)};
        atom a[4];
        atom_setfloat(a, r.x);
        atom_setfloat(a + 1, r.y);
        atom_setfloat(a + 2, r.width);
        atom_setfloat(a + 3, r.height);
        object_attr_setvalueof(x->patcher, _sym_defrect, 4, a);
    }
    // With a command the patcher is shown in a holder under the toolbar button, on the remembered
    // tab. Without one it opens as an ordinary window and its own first view is used.
    if (x->command) {
        const long remembered =
            palettelayout::rememberedTab(g_lasttab, (long)x->categories->size());
        // Tab 0 is already current, and select_tab would turn it down without laying anything out,
        // so it takes the plain layout.
        if (has_tabs(x) && remembered != 0)
            select_tab(x, remembered);
        else
            layout(x, true);
        t_dictionary *holder = dictionary_sprintf(
            "@autodismiss 1 @followownerview 1 @borderthickness 1. @bordercolor 0.85 0.85 0.85 "
            "1.0 @bordercornersize 8. @candragbackground 0 @toolbaroffset 3 "
            "@positioninsidetoolbar 1 @drawarrow 1 @animationtime 150 @animationgrowpos 1 "
            "@toolbarcmd %s",
            x->command->name);
        if (holder && x->ownerview)
            dictionary_appendobject_flags(holder, S("ownerview"), x->ownerview, 1);
        atom a[3];
        atom_setobj(a, x->patcher);
        atom_setsym(a + 1, S("jpopupholder"));
        atom_setobj(a + 2, holder);
        x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 3, a);
        // The holder dictionary is still ours after the view has been made from it.
        if (holder)
            object_free(holder);
        if (x->view) {
            object_attr_setobj(x->view, _sym_owner, &x->ob);
            patcherview_set_visible(x->view, 1);
        }
        show_tab_labels(x);
    } else {
        layout(x, true);
        object_method(x->patcher, _sym_vis);
        x->view = (object *)object_attr_getobj(x->patcher, _sym_firstview);
    }
    // Attached in both cases, since the popup learns of its dismissal from the view's visible
    // attribute.
    if (x->view)
        object_attach_byptr_register(x, x->view, _sym_nobox);
    return true;
}

// Has the argument list that defer_low calls with; the popup itself is all it uses.
void free_now(t_palettepopup *x, symbol *, long, atom *) { object_free(&x->ob); }

// Once dismissed or bereft of its patcher the popup has no further use; it
// goes later, not while the object telling it is still mid-notification.
void release(t_palettepopup *x)
{
    // One dismissal can arrive here twice. When the owner view goes, palettepopup_notify hides the
    // popup's view, whose own notice calls release, and then calls release itself; without the
    // flag two frees would be queued.
    if (x->freeing)
        return;
    x->freeing = true;
    defer_low(x, as_method(free_now), nullptr, 0, nullptr);
}

// Clears the check mark of the toolbar command. A popup opened without a command has none.
void command_off(t_palettepopup *x)
{
    if (x->command)
        layer_command_setstate(x->command, 0);
}

// Compares addresses without touching the sender, which may be any kind of object.
bool is_icon(t_palettepopup *x, void *sender)
{
    for (const Category &c : *x->categories)
        for (object *icon : c.icons)
            if (icon == sender)
                return true;
    return false;
}

void icon_entered(t_palettepopup *x, object *icon)
{
    // With a single category its label gives way to the title and description of the icon under
    // the mouse.
    if (x->categories->size() == 1)
        set_text((*x->categories)[0].label, _sym_nothing);
    symbol *cls = dataname(icon);
    if (!cls)
        return;
    std::string title = cls->name;
    // The key that inserts the class is added in brackets, set off by thin spaces: a class with
    // key b reads as its name followed by (b).
    if (symbol *key = interface_insertobj_lookup(cls))
        title += std::string("  (\u2009") + key->name + "\u2009)";
    set_text(x->title, gensym(title.c_str()));
    // The digest stays empty for a class without reference information, which clears the
    // description left by the icon before.
    symbol *digest = _sym_nothing;
    if (t_dictionary *info = object_refpage_get_class_info_fromclassname_ex(cls, _sym_box))
        dictionary_getsym(info, _sym_digest, &digest);
    set_text(x->description, digest ? digest : _sym_nothing);
    place(x->description, {108, palettelayout::textLine(x->grid, has_tabs(x)),
                           double(x->grid.width) - 108, double(x->grid.height)});
}

// Sorts by sender first, because the same message means different things from different objects:
// free from the owner view closes the popup, while free from the patcher also makes its boxes
// unusable.
long palettepopup_notify(t_palettepopup *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (is_icon(x, sender)) {
        auto *icon = (object *)sender;
        if (msg == _sym_mouseenter) {
            icon_entered(x, icon);
        } else if (msg == _sym_mouseleave) {
            set_text(x->title, _sym_nothing);
            set_text(x->description, _sym_nothing);
        } else if (msg == _sym_mouseup && x->ownerview) {
            // Inserts in the view that opened the popup. Once that view has gone, ownerview is
            // null and a release does nothing.
            atom a;
            atom_setsym(&a, dataname(icon));
            object_method_typed(x->ownerview, S("insertincenter"), 1, &a, nullptr);
        }
    } else if (sender == x->ownerview && msg == _sym_free) {
        // Cleared before the view is hidden, because hiding calls back into this method, and so
        // that palettepopup_free does not detach from a view that is gone.
        x->ownerview = nullptr;
        if (x->view)
            object_attr_setlong(x->view, _sym_visible, 0);
        release(x);
    } else if (sender == x->patcher && msg == _sym_free && !data) {
        object_detach_byptr(x, x->patcher);
        x->patcher = nullptr;
        x->view = nullptr;
        x->title = x->description = x->divider = x->underline = nullptr;
        // The icons went with the patcher. Emptying the list keeps palettepopup_free from
        // detaching from them.
        x->categories->clear();
        // The check mark has to be cleared while command is still set, as command_off does nothing
        // without it.
        command_off(x);
        x->command = nullptr;
        release(x);
    } else if (sender == x->view && msg == _sym_attr_modified) {
        symbol *name = data ? (symbol *)object_method(data, _sym_getname) : nullptr;
        if (name == _sym_visible && !object_attr_getlong(x->view, _sym_visible)) {
            command_off(x);
            // The moment of dismissal, against which palettepopup_open measures the next click on
            // the same button.
            if (x->command)
                times()[x->command].closed = (double)systime_ms();
            release(x);
        }
    }
    return 0;
}

// Finds the category by its click screen. The index found is also the tab's index; an unknown
// screen changes nothing.
void palettepopup_clickscreen_mousedown(t_palettepopup *x, object *screen)
{
    for (size_t i = 0; i < x->categories->size(); i++)
        if ((*x->categories)[i].screen == screen)
            select_tab(x, (long)i);
}

// Builds the popup if it has neither view nor patcher yet, and otherwise brings the existing view
// forward.
void palettepopup_dblclick(t_palettepopup *x)
{
    if (!x->view && !x->patcher)
        build(x);
    else if (x->view)
        object_method(x->view, _sym_vis);
}

// Takes the arguments palettepopup_open passes to object_new. The definition is borrowed from the
// cache; the owner view is attached to so that its end is heard.
void *palettepopup_new(object *ownerview, t_dictionary *definition, symbol *command)
{
    auto *x = (t_palettepopup *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->categories = new std::vector<Category>;
    x->ownerview = ownerview;
    x->definition = definition;
    x->command = command;
    if (ownerview)
        object_attach_byptr_register(x, ownerview, _sym_nobox);
    live().push_back(x);
    return x;
}

void palettepopup_free(t_palettepopup *x)
{
    // Off the list first, so palettepopup_newest cannot return a popup that is being taken apart.
    std::erase(live(), x);
    if (x->ownerview)
        object_detach_byptr(x, x->ownerview);
    for (const Category &c : *x->categories)
        for (object *icon : c.icons)
            object_detach_byptr(x, icon);
    // The holder view first: it holds a window of its own.
    if (object *view = x->view) {
        x->view = nullptr;
        object_detach_byptr(x, view);
        // With a command the view was created by build and is freed here. Without one it is the
        // patcher's own first view and goes with the patcher below.
        if (x->command)
            object_free(view);
    }
    // The patcher goes last and takes its boxes along. The field is cleared and the popup detached
    // first, so its end does not come back as a notice.
    if (object *p = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    delete x->categories;
    x->categories = nullptr;
}

}  // namespace

t_palettepopup *palettepopup_newest(void) { return live().empty() ? nullptr : live().back(); }

long palettepopup_count(void) { return (long)live().size(); }

// May be called repeatedly; once the class exists it returns at once. If class_new fails, g_class
// stays null and palettepopup_open reports 0.
KIV_EXPORT void palettepopup_initclass(void)
{
    if (g_class)
        return;
    kivclass *c =
        class_new("palettepopup", as_method(palettepopup_new), as_method(palettepopup_free),
                  sizeof(t_palettepopup), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(palettepopup_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(palettepopup_dblclick), "dblclick", 0);
    class_addmethod(c, as_method(palettepopup_clickscreen_mousedown), "clickscreen_mousedown",
                    ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_class = c;
}

// The view opens popups through its tool hooks (the popup sits a layer
// above the view).
namespace {
// The initialiser of this constant runs at program start and fills in the hook, so nothing has to
// call it.
[[maybe_unused]] const bool g_hooks = [] {
    g_view_tool_hooks.palettepopup_open = palettepopup_open;
    return true;
}();
}  // namespace

// Returns 1 when a popup was opened and 0 otherwise: no file, a click too soon after dismissal, an
// unreadable definition or a failed build.
KIV_EXPORT long palettepopup_open(object *ownerview, symbol *command, symbol *file)
{
    // The class joins on first use, and this is one.
    palettepopup_initclass();
    if (!g_class || !file)
        return 0;
    const double now = (double)systime_ms();
    if (command) {
        // Kept per command, so dismissing one palette does not hold up another. Dismissed at 10000
        // ms, a click at 10120 is ignored and one at 10350 opens the popup again.
        Times &t = times()[command];
        // The click that dismissed the popup also reaches its button.
        if (now - t.closed < 300)
            return 0;
        t.opened = now;
    }
    t_dictionary *d = definition(file);
    if (!d)
        return 0;
    auto *x = (t_palettepopup *)object_new(_sym_nobox, S("palettepopup"), ownerview, d, command);
    if (!x)
        return 0;
    if (!build(x)) {
        // The popup is registered and attached by now, so it has to go through palettepopup_free.
        object_free(&x->ob);
        return 0;
    }
    return 1;
}
