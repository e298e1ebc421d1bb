// The patcher browser (see patcherbrowser.h): a small locked patcher of a
// label, a search field, filter tabs, a results list or grid and a details
// pane, shown in a popup holder under the owner view's toolbar. It drives
// one category owner through the browser model and is the controller its
// results boxes ask for rows. Outside names (files, descriptions) reach the
// boxes through attribute setters, never through attribute text, so a name
// with quotes, "@" or ";" shows as itself. Main thread only.

#include "jpatcherlib/browser/patcherbrowser.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/gestures/SearchEntry.h"
#include "jpatcherlib/view/popups/PopupHolder.h"
#include "jpatcherlib/view/popups/toolbarpopup.h"

#include "core/internal/layerhooks.h"
#include "core/internal/filedb.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/categoryowner.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// patcherbrowser_toggle finds the category's owner, builds the patcher and popup, and starts the
// first query. Choosing a tab asks the owner for a filter, send_query passes it with the search
// text to the browser model, and the model's "results" notice brings rows that are cloned into the
// panel. The results and filter tab boxes hold no rows of their own: they ask for counts, texts
// and colours through the results_ and filtertab_ messages. g_open maps an owner view to its
// panel, and g_remembered carries tab choices from one opening to the next. close_panel is where a
// panel is taken apart, either directly or deferred when the cause is a notice or a click.
struct t_patcherbrowser {
    object ob;
    object *patcher;  // the content patcher; freeing it frees its boxes
    object *popup;    // the popup holder view showing it
    object *view;     // the owner view
    object *root;     // the view that holds the click screen
    object *label, *results, *filtertab, *search, *details, *separator;  // boxes
    symbol *category;
    // Not null: it starts as the empty symbol and a missing search text is turned into it, so it
    // can go into a query as it is.
    symbol *searchtext;
    symbol *classnamespace;
    t_dictionary *rows;    // the model's latest results (a clone of ours)
    t_dictionary *filter;  // the current "extra"
    object *owner;
    t_dictionary *tabs;
    long defaulttab;
    // subcategory is the one shown now. pending is the one the next tab selection is to use, or -1
    // when none is waiting; t_itemselected uses it up.
    long subcategory, pending;
    long savedselection;  // the results' "selected" across a view switch, -1 when none
    // The view switch: the grid's then the list's label, icon and click area.
    object *viewlabel[2], *viewicon[2], *viewarea[2];
    // Set when the owner supplied names for both views. layout, highlight_view and the click
    // handler do nothing for the switch without it.
    char hasviewswitch;
    // Set once a drag has narrowed the popup. It stops a second shrink and tells pb_mouseup to
    // close the panel.
    char shrunk;
    char closing;
};

// One result row on its way into a patcher, by drag or double click. The role and file name are
// symbols taken when it is made, so they hold even if a new query replaces the rows; the row
// number is kept for the owner's getname.
struct t_browserdragger {
    object ob;
    t_patcherbrowser *browser;
    long row;
    symbol *dragrole;
    symbol *filename;
};

// Both are set by patcherbrowser_initclass, which patcherbrowser_toggle calls before it makes a
// panel.
kivclass *g_class = nullptr, *g_dragger = nullptr;
std::map<object *, t_patcherbrowser *> *g_open = nullptr;
t_dictionary *g_remembered = nullptr;  // the tab choices, kept for the run

constexpr double kWidth = 240;

// The plain name, without quotes: the format strings that use it put the quotes round it
// themselves.
const char *system_font()
{
    symbol *s = preferences_defaultsystemfontname();
    return s && *s->name ? s->name : "Arial";
}

// A colour by its name in the colour settings, or the fallback when the name is not known there.
t_jrgba colour(const char *name, t_jrgba fallback)
{
    juce::Colour c;
    if (!jcolor_getjucecolor(S(name), c))
        return fallback;
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

const t_jrgba kBackground = {0.17, 0.17, 0.17, 1};

// Gives the empty symbol instead of null, so callers can read the name directly and test just for
// an empty one.
symbol *owner_sym(t_patcherbrowser *x, const char *attr)
{
    symbol *s = x->owner ? object_attr_getsym(x->owner, S(attr)) : nullptr;
    return s ? s : _sym_nothing;
}

long owner_long(t_patcherbrowser *x, const char *attr)
{
    return x->owner ? (long)object_attr_getlong(x->owner, S(attr)) : 0;
}

bool owner_has(t_patcherbrowser *x, const char *message)
{
    // Owners answer every selector through a fallback: ask for their own.
    return x->owner && zgetfn(x->owner, S(message));
}

// The row dictionary of the latest results, or null.
t_dictionary *nth_row(t_patcherbrowser *x, long row)
{
    // The row returned still belongs to x->rows and is good until the next "results" notice
    // replaces them. A negative row, a row past the end and a time without results all give null.
    long count = 0;
    atom *atoms = nullptr;
    if (!x->rows || row < 0 || dictionary_getatoms(x->rows, S("results"), &count, &atoms) != 0 ||
        row >= count)
        return nullptr;
    return (t_dictionary *)atom_getobj(atoms + row);
}

long row_count(t_patcherbrowser *x)
{
    long count = 0;
    atom *atoms = nullptr;
    if (x->rows)
        dictionary_getatoms(x->rows, S("results"), &count, &atoms);
    return count;
}

// Takes a null row and gives null for a missing key, so it can be wrapped straight round nth_row
// or nth_tab.
symbol *row_sym(t_dictionary *row, const char *key)
{
    symbol *s = nullptr;
    if (row)
        dictionary_getsym(row, S(key), &s);
    return s;
}

// Creating a box returns the box, while messages, attributes and notices belong to the object
// inside it. Attaching and comparing senders must both use this object.
object *box_object(object *box) { return box ? jbox_get_object(box) : nullptr; }

// Ignores a null box, so layout can run over boxes that were not made or have been deleted.
void set_rect(object *box, double x, double y, double w, double h)
{
    if (!box)
        return;
    const double r[4] = {x, y, w, h};
    object_attr_setdouble_array(box, _sym_patching_rect, 4, r);
}

// Lays the controls out in a rectangle of the content patcher.
void layout(t_patcherbrowser *x, double w, double h)
{
    // The height the owner wants for the details pane; 0 means no pane.
    const long d = owner_long(x, "detailsheight");
    // The view switch takes a row of its own under the search field.
    double top = x->hasviewswitch ? 55 : 31;
    if (owner_has(x, "option_layout")) {
        // The owner's option row starts below the switch or the search field and pushes the rest
        // down: 30 + 29 puts the list at 59, and with the switch 54 + 29 puts it at 83.
        const double t = x->hasviewswitch ? 54 : 30;
        double r[4] = {0, t, kWidth, 28};
        object_method(x->owner, S("option_layout"), x, x->patcher, x->popup, r);
        top = t + 29;
    }
    set_rect(x->label, 5, 3, 70, 20);
    set_rect(x->search, 94, 3, w - 97, 22);
    // What is left for the list after the details pane, its 10 units of space and the rows above:
    // 530 high with a 60 unit pane and top at 31 leaves 530 - 70 - 31 = 429.
    const double list = h - (d ? d + 10 : 0) - top;
    if (x->filtertab) {
        // The tabs take 5 to 120, which is where a results list begins. When the panel has no tab
        // box, the owner may lay out its own in the same rectangle.
        set_rect(x->filtertab, 5, top, 115, list);
    } else if (owner_has(x, "filtertab_layout")) {
        double r[4] = {5, top, 115, list};
        object_method(x->owner, S("filtertab_layout"), x, x->patcher, x->popup, r);
    }
    // The list leaves the left 120 units to the tabs; any other class, such as the grid, gets the
    // full width.
    if (object_classname(box_object(x->results)) == S("results"))
        set_rect(x->results, 120, top, w - 120, list);
    else
        set_rect(x->results, 0, top, w, list);
    // Without a details pane the boxes are kept but parked out of sight, so show_details can still
    // write to them harmlessly.
    if (d == 0) {
        set_rect(x->details, -100, -100, 10, 10);
        set_rect(x->separator, -100, -100, 1, 1);
    } else {
        set_rect(x->details, 5, h - d, w - 10, d);
        set_rect(x->separator, 5, h - d - 1, w - 10, 1);
    }
    if (x->hasviewswitch) {
        // Two halves of 120 units each fill the panel's width of 240. The row runs from 31 to 55,
        // where top starts when there is a switch.
        set_rect(x->viewlabel[0], 22, 31, 98, 24);
        set_rect(x->viewlabel[1], 142, 31, 98, 24);
        set_rect(x->viewicon[0], 7, 36, 12, 12);
        set_rect(x->viewicon[1], 127, 36, 12, 12);
        set_rect(x->viewarea[0], 0, 31, 120, 24);
        set_rect(x->viewarea[1], 120, 31, 120, 24);
    }
}

// A comment's text as it reads: "set" would quote a text of two words.
void set_comment_text(object *box, const char *text)
{
    if (auto *tf = box ? (t_textfield *)jbox_get_textfield(box_object(box)) : nullptr)
        textfield_settext(tf, text);
}

// Tells the list from the grid by the class inside the box, so it follows whatever make_results
// last made.
bool shows_list(t_patcherbrowser *x)
{
    return object_classname(box_object(x->results)) == S("results");
}

// Lights the half of the view switch that is shown: its icon on, its label
// in the active colour.
void highlight_view(t_patcherbrowser *x)
{
    if (!x->hasviewswitch)
        return;
    const t_jrgba active = colour("parchment", {0.93, 0.89, 0.78, 1}), white = {1, 1, 1, 1};
    // The shown half as an index into the view arrays: 0 for the grid, 1 for the list.
    const int shown = shows_list(x) ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        if (object *icon = box_object(x->viewicon[i]))
            object_method(icon, _sym_int, (void *)(long)(i == shown));
        if (object *label = box_object(x->viewlabel[i]))
            object_attr_setcolor(label, _sym_textcolor, i == shown ? &active : &white);
    }
}

// Makes the results box in the class the owner currently names, and the filter tabs that go with a
// list. It is run at the start and again on each view switch, after the old boxes have been
// deleted.
void make_results(t_patcherbrowser *x)
{
    symbol *classname = owner_sym(x, "results_classname");
    if (!*classname->name)
        classname = S("results");
    const t_jrgba bg = colour("browser_background", kBackground);
    // The boxes are told their controller by name, so the name points to this panel while they are
    // made. It is shared by all panels and therefore cleared again at the end.
    S("__patcherbrowser__")->thing = &x->ob;
    // The owner's kind is one of its own words, never a file's name.
    x->results = newobject_sprintf(
        x->patcher,
        "@kivclass %s @controllername __patcherbrowser__ @kind %s @fontsize 11 @fontname \"%s\" "
        "@patching_rect 10 10 10 10 @multiselect %ld @bgcolor %.2f %.2f %.2f %.2f",
        classname->name, *owner_sym(x, "kind")->name ? owner_sym(x, "kind")->name : "\"\"",
        system_font(), owner_long(x, "multiselect"), bg.red, bg.green, bg.blue, bg.alpha);
    if (x->results) {
        object_method(x->owner, S("results_customize"), box_object(x->results));
        // Brings "results_refreshed" to pb_notify, which puts a saved selection back.
        object_attach_byptr_register(x, box_object(x->results), _sym_nobox);
    }
    x->filtertab = nullptr;
    // Tabs are made for the list alone, and not when the owner lays out its own. The prefix makes
    // this box ask with filtertab_ messages, while the results box asks with results_ messages, so
    // one controller can serve both.
    if (classname == S("results") && !owner_has(x, "filtertab_layout"))
        x->filtertab = newobject_sprintf(x->patcher,
                                         "@kivclass results @controllername __patcherbrowser__ "
                                         "@fontsize 11 @fontname \"%s\" @patching_rect 10 10 10 10 "
                                         "@prefix filtertab",
                                         system_font());
    S("__patcherbrowser__")->thing = nullptr;
}

// The list / grid switch of an owner that names its two views.
void make_view_switch(t_patcherbrowser *x, const char *font)
{
    // The owner fills in both names through the pointers. If either stays null there is no switch,
    // and hasviewswitch remains 0.
    symbol *labels[2] = {nullptr, nullptr};
    if (owner_has(x, "viewcontrol"))
        object_method(x->owner, S("viewcontrol"), &labels[0], &labels[1]);
    if (!labels[0] || !labels[1])
        return;
    x->hasviewswitch = 1;
    const char *icons[2] = {"viewbygrid.svg", "viewbylist.svg"};
    const t_jrgba parchment = colour("parchment", {0.93, 0.89, 0.78, 1});
    // The label and the icon lie over their half's click area and let the
    // click through to it.
    for (int i = 0; i < 2; ++i) {
        x->viewarea[i] =
            newobject_sprintf(x->patcher, "@kivclass clickscreen @patching_rect -100 -100 1 1");
        // Clicks on either half reach pb_clickscreen_mousedown, which tells them apart by this
        // object.
        if (object *area = box_object(x->viewarea[i]))
            object_attr_setobj(area, S("listener"), &x->ob);
        x->viewlabel[i] = newobject_sprintf(x->patcher,
                                            "@kivclass comment @patching_rect -100 -100 1 1 "
                                            "@fontsize 11 @fontname \"%s\" @text \"\" "
                                            "@textcolor 1 1 1 1 @ignoreclick 1",
                                            font);
        // Set through the text field, not through the attribute text above, so a label with quotes
        // or several words shows as it is.
        set_comment_text(x->viewlabel[i], labels[i]->name);
        x->viewicon[i] = newobject_sprintf(x->patcher,
                                           "@kivclass svgcolor @patching_rect -100 -100 1 1 "
                                           "@filename %s @draggable 0 @togglemode 1 @ignoreclick 1",
                                           icons[i]);
        if (object *icon = box_object(x->viewicon[i])) {
            // Each table is a colour to find followed by its replacement: black turns parchment
            // when the half is on and white when it is off, matching the label colours of
            // highlight_view.
            atom on[8], off[8];
            const double black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1},
                         lit[4] = {parchment.red, parchment.green, parchment.blue, parchment.alpha};
            for (int k = 0; k < 4; ++k) {
                atom_setfloat(on + k, black[k]);
                atom_setfloat(on + 4 + k, lit[k]);
                atom_setfloat(off + k, black[k]);
                atom_setfloat(off + 4 + k, white[k]);
            }
            object_method_typed(icon, S("remap_on"), 8, on, nullptr);
            object_method_typed(icon, S("remap_off"), 8, off, nullptr);
        }
    }
}

// Makes the tool window patcher and its boxes, without placing them; layout does that later.
// Returns false when the patcher itself could not be made; a missing box is tolerated.
bool make_patcher(t_patcherbrowser *x)
{
    const t_jrgba bg = colour("browser_background", kBackground);
    t_dictionary *d = dictionary_sprintf(
        "@defrect 200 200 240 500 @title \"%s\" @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
        "@toolbarvisible 0 @noedit 1",
        str_tr("Palette"), bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = jpatcher_new_toolwindow(d, (object *)x);
    if (!x->patcher)
        return false;
    const char *font = system_font();
    x->label = newobject_sprintf(x->patcher,
                                 "@kivclass comment @patching_rect -100 -100 1 1 @fontsize 14 "
                                 "@fontname \"%s\" @fontface bold @text \"\" @textcolor 1 1 1 1",
                                 font);
    set_comment_text(x->label, owner_sym(x, "label")->name);
    x->details = newobject_sprintf(x->patcher,
                                   "@kivclass markup @fontsize 11 @border 8 @fontname \"%s\" "
                                   "@noviewport 1 @patching_rect 10 10 10 10 @textcolor 1 1 1 1 "
                                   "@bgcolor 0 0 0 0",
                                   font);
    if (object *m = box_object(x->details)) {
        // The markup's actions come back as "detailsaction", with the owner's message and its
        // arguments as atoms.
        object_attr_setobj(m, S("listener"), &x->ob);
        object_attr_setsym(m, S("listenermessage"), S("detailsaction"));
    }
    make_results(x);
    x->search = newobject_sprintf(x->patcher,
                                  "@kivclass searchentry @patching_rect -100 -100 1 1 @deboss 0 "
                                  "@indent 3 @has_history_popup 1 @fontname \"%s\" @fontsize 12",
                                  font);
    if (object *s = box_object(x->search)) {
        object_attr_setsym(s, _sym_emptytext, gensym_tr("Filter"));
        object_attr_setsym(s, S("searchtype"), owner_sym(x, "description"));
        // Attached so that each change of the search field arrives in pb_notify as "searchtext".
        object_attach_byptr_register(x, s, _sym_nobox);
    }
    x->separator = newobject_sprintf(
        x->patcher, "@kivclass tarsk.line @patching_rect -100 -100 1 1 @linecolor 1 1 1 1");
    // Comes after make_results in the build, and highlight_view comes later still, since it reads
    // the class of the results box.
    make_view_switch(x, font);
    return true;
}

// Shows the patcher in a holder view that follows the owner view. False means no holder could be
// made, and the caller then closes the panel.
bool make_popup(t_patcherbrowser *x)
{
    t_dictionary *d = dictionary_sprintf(
        "@followownerview 1 @bordercolor 0.85 0.85 0.85 1.0 @borderthickness 0 "
        "@bordercornersize 0 @candragbackground 0 @toolbaroffset 0 @animationtime 350 "
        "@animationgrowpos 0 @positioninsidetoolbar 1");
    // Appended as a symbol instead of written into the text above, so the category's name is not
    // parsed.
    if (d)
        dictionary_appendsym(d, S("toolbarcmd"), x->category ? x->category : S("???"));
    x->popup = jpopupholder_newview(x->patcher, d, x->view, &x->ob);
    if (!x->popup)
        return false;
    // The popup's notices keep the toolbar button in step with its visibility and tell the panel
    // when the popup has gone.
    object_attach_byptr_register(x, x->popup, _sym_nobox);
    object_method(x->popup, S("addmouselistener"), &x->ob);
    return true;
}

// Asks the model for rows that match the search text, category, namespace and filter. Nothing is
// returned here: the rows come with the "results" notice.
void send_query(t_patcherbrowser *x)
{
    t_dictionary *q = dictionary_new();
    dictionary_appendsym(q, _sym_text, x->searchtext);
    dictionary_appendsym(q, _sym_category, x->category);
    dictionary_appendsym(q, S("classnamespace"), x->classnamespace);
    // The query is freed below together with what it contains, so it gets a clone and x->filter
    // stays ours. A filter that is not a dictionary is left out and reported in the console.
    if (x->filter && object_classname(x->filter) == _sym_dictionary)
        dictionary_appenddictionary(q, _sym_extra, (object *)dictionary_clone(x->filter));
    else if (x->filter)
        object_post(&x->ob, "SENDQUERY NOGOOD");
    object_method(browsermodel_get(), _sym_query, q);
    object_free(q);
}

// Takes over the new filter and frees the one before. Null is allowed and leaves the panel without
// a filter.
void set_filter(t_patcherbrowser *x, t_dictionary *filter)
{
    if (x->filter)
        object_free(x->filter);
    x->filter = filter;
}

// One entry per category: a category named clips is kept under patcherbrowser_clips_selectedtab.
symbol *remembered_key(t_patcherbrowser *x)
{
    char key[512];
    std::snprintf(key, sizeof key, "patcherbrowser_%s_%s", x->category->name, "selectedtab");
    return gensym(key);
}

// Remembers the filter of the tab chosen, with the search text, for the next
// opening of the category in this run.
void remember_tab(t_patcherbrowser *x)
{
    if (!x->filter || object_classname(x->filter) != _sym_dictionary) {
        object_post(&x->ob, "NOGOOD!");
        return;
    }
    if (!g_remembered)
        g_remembered = dictionary_new();
    // A copy, as x->filter is freed at the next tab choice. The search text is added to the copy
    // under the key that restore_tab reads.
    t_dictionary *copy = dictionary_clone(x->filter);
    dictionary_appendsym(copy, _sym_filter, x->searchtext);
    symbol *key = remembered_key(x);
    // The entry for the category is replaced, so each key holds just the latest choice.
    if (dictionary_hasentry(g_remembered, key))
        dictionary_deleteentry(g_remembered, key);
    dictionary_appenddictionary(g_remembered, key, (object *)copy);
}

// The atoms of the tabs' "tabs" entry.
long tab_atoms(t_patcherbrowser *x, atom **atoms)
{
    // The atoms point into x->tabs and are good until pb_updatefiltertabs replaces that
    // dictionary. No tabs gives a count of 0 and a null pointer.
    long count = 0;
    *atoms = nullptr;
    if (x->tabs)
        dictionary_getatoms(x->tabs, S("tabs"), &count, atoms);
    return count;
}

// The tab's dictionary, still owned by x->tabs, or null for a row outside the list.
t_dictionary *nth_tab(t_patcherbrowser *x, long row)
{
    atom *atoms = nullptr;
    const long count = tab_atoms(x, &atoms);
    return row >= 0 && row < count ? (t_dictionary *)atom_getobj(atoms + row) : nullptr;
}

void select_tab(t_patcherbrowser *x, long row, long subcategory)
{
    // t_getitem adds the subcategory's name to the selected tab's text, so a change of subcategory
    // needs that row drawn again.
    if (subcategory != x->subcategory) {
        x->subcategory = subcategory;
        if (x->filtertab)
            object_method(box_object(x->filtertab), S("repaintrow"), (void *)row);
    }
    t_dictionary *filter = nullptr;
    // The owner answers with a filter for this tab and subcategory, which becomes ours. It has to
    // be in place before the next two calls, because both read it.
    object_method(x->owner, S("ouc_dictionary"), (void *)row, (void *)subcategory, &filter);
    set_filter(x, filter);
    remember_tab(x);
    send_query(x);
}

// Picks the tab remembered for the category; false when none applies.
bool restore_tab(t_patcherbrowser *x)
{
    // Restores the search text and the tab, and leaves the query to the tab selection.
    object *found = nullptr;
    if (!g_remembered || dictionary_getdictionary(g_remembered, remembered_key(x), &found) != 0)
        return false;
    auto *remembered = (t_dictionary *)found;
    symbol *category = row_sym(remembered, "category");
    if (!category)
        return false;
    // The search text is put back before the tab is selected, so the query caused by the selection
    // already uses it.
    if (symbol *filter = row_sym(remembered, "filter")) {
        x->searchtext = filter;
        object_method(box_object(x->search), S("setimmediate"), filter);
    }
    atom *atoms = nullptr;
    const long count = tab_atoms(x, &atoms);
    for (long i = 0; i < count; ++i) {
        auto *tab = (t_dictionary *)atom_getobj(atoms + i);
        // Symbols with the same text are the same symbol, so comparing pointers compares names.
        if (row_sym(tab, "label") != category)
            continue;
        // The subcategory is looked up by name, not by number, so it is found even if the owner's
        // list has been reordered. If it is no longer there, 0 is used.
        x->pending = 0;
        long subs = 0;
        atom *names = nullptr;
        if (symbol *sub = row_sym(remembered, "subcategory");
            sub && dictionary_getatoms(tab, S("subcategories"), &subs, &names) == 0)
            for (long k = 0; k < subs; ++k)
                if (atom_getsym(names + k) == sub)
                    x->pending = k;
        // pending has to be set by now: the selection leads to t_itemselected, which reads it and
        // resets it.
        object_attr_setlong(box_object(x->filtertab), _sym_selected, i);
        return true;
    }
    // The remembered tab is no longer offered. The caller then selects the first tab, with the
    // search text as restored above.
    return false;
}

// Starts the first query. With tabs, selecting one leads to select_tab and so to the query;
// without them the owner is asked directly for the filter of row 0, subcategory 0.
void initquery(t_patcherbrowser *x)
{
    if (x->filtertab) {
        if (!restore_tab(x))
            object_attr_setlong(box_object(x->filtertab), _sym_selected, 0);
    } else {
        t_dictionary *filter = nullptr;
        object_method(x->owner, S("ouc_dictionary"), (void *)0, (void *)0, &filter);
        set_filter(x, filter);
        send_query(x);
    }
}

// Empties the pane first, so a row of -1, or one that is no longer in the results, leaves it blank
// instead of showing the row before.
void show_details(t_patcherbrowser *x, long row)
{
    object *m = box_object(x->details);
    if (!m)
        return;
    object_attr_setsym(m, _sym_text, _sym_nothing);
    t_dictionary *item = row >= 0 ? nth_row(x, row) : nullptr;
    if (!item)
        return;
    // The owner hands back the text and says through mustfree whether it was allocated for this
    // call. Text the owner keeps must not be freed here.
    char *text = nullptr, mustfree = 0;
    object_method(x->owner, S("makedetails"), item, &text, &mustfree);
    if (text)
        object_method(m, S("prepend2"), text);
    if (text && mustfree)
        sysmem_freeptr(text);
}

// A new drag item for a row, handed to the caller. The row's kind becomes its drag role, so a row
// without a kind cannot be dragged and gives null.
object *new_dragger(t_patcherbrowser *x, long row)
{
    t_dictionary *item = nth_row(x, row);
    symbol *kind = row_sym(item, "kind");
    if (!item || !kind || !*kind->name)
        return nullptr;
    auto *d = (t_browserdragger *)object_alloc(g_dragger);
    if (!d)
        return nullptr;
    d->browser = x;
    d->row = row;
    d->dragrole = kind;
    d->filename = row_sym(item, "filename");
    return &d->ob;
}

void close_panel(t_patcherbrowser *x);

// Fits close_panel to the argument list of a deferred call.
void close_deferred(t_patcherbrowser *x, symbol *, long, atom *) { close_panel(x); }

void close_later(t_patcherbrowser *x)
{
    if (toolbarpopup_closelater(&x->ob, &x->closing, as_method(close_deferred)) && g_open)
        g_open->erase(x->view);
}

// ---- messages ----

void *pb_notify(t_patcherbrowser *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free && sender == x->view) {
        object_detach_byptr(x, x->view);
        x->view = x->root = nullptr;
        close_later(x);
    } else if (msg == _sym_free && !data && (sender == x->patcher || sender == x->popup)) {
        // The patcher's own going; a box of it that goes (the view switch
        // deletes the results boxes) comes as "free" too, with the box.
        if (sender == x->patcher)
            x->patcher = nullptr;
        x->popup = nullptr;
        close_later(x);
    } else if (msg == _sym_attr_modified && sender == x->popup && data &&
               (symbol *)object_method(data, _sym_getname) == _sym_visible) {
        // A hidden popup turns off its toolbar button; the closing itself comes by other ways.
        if (!object_attr_getlong(x->popup, _sym_visible))
            layer_command_setstate(x->category, 0);
    } else if (msg == _sym_searchtext && sender == box_object(x->search)) {
        // A null text counts as an empty one. The text is remembered with the current tab before
        // the new query is sent.
        x->searchtext = data ? (symbol *)data : _sym_nothing;
        remember_tab(x);
        send_query(x);
    } else if (msg == S("results") && sender == browsermodel_get()) {
        // The model's dictionary is not ours to keep, so it is cloned, and the old clone goes
        // first. Row pointers taken from nth_row before this are no longer good.
        if (x->rows)
            object_free(x->rows);
        x->rows = data ? dictionary_clone((t_dictionary *)data) : nullptr;
        // The box asks for counts and texts again, so the new rows must be in place before this.
        if (object *r = box_object(x->results))
            object_method(r, _sym_refresh);
    } else if (msg == S("results_refreshed") && sender == box_object(x->results)) {
        // The selection can be put back once the new box has loaded its rows. It is used once and
        // then reset, so later refreshes do not bring it back.
        if (x->savedselection >= 0)
            object_attr_setlong(sender, _sym_selected, x->savedselection);
        x->savedselection = -1;
    }
    return nullptr;
}

// Detaches from the object inside while the box is alive, then frees the box and clears the
// caller's field through the reference.
void delete_box(t_patcherbrowser *x, object *&box)
{
    if (!box)
        return;
    object_detach_byptr(x, box_object(box));
    object_free(box);
    box = nullptr;
}

// A click on the view switch: the second half shows the list, the first the
// grid. The results boxes are made anew in the chosen class, the selection
// carried across.
void pb_clickscreen_mousedown(t_patcherbrowser *x, object *area)
{
    if (!x->hasviewswitch || !x->patcher || !x->owner)
        return;
    // The listener receives the object inside the click screen, so that is what is compared.
    // Anything but the second area counts as the grid.
    const bool list = area && area == box_object(x->viewarea[1]);
    // make_results reads the class back from the owner, so it has to be set before the boxes are
    // made.
    object_attr_setsym(x->owner, S("results_classname"), S(list ? "results" : "photogrid"));
    if (list)
        object_method(x->owner, _sym_close);
    // Read while the old box still exists. The new box gets it after its first refresh; -1 means
    // there is nothing to restore.
    x->savedselection =
        x->results ? (long)object_attr_getlong(box_object(x->results), _sym_selected) : -1;
    delete_box(x, x->results);
    delete_box(x, x->filtertab);
    make_results(x);
    highlight_view(x);
    // The size to lay out in when there is no popup to ask. Otherwise the popup's own rectangle is
    // used.
    double r[4] = {0, 0, kWidth, 500};
    if (x->popup)
        object_attr_getdouble_array(x->popup, _sym_rect, 4, r);
    // The new boxes were made 10 by 10 and need placing before they are of use.
    layout(x, r[2], r[3]);
    // The current filter is sent again; its results fill the new box and so lead to the saved
    // selection being restored.
    send_query(x);
}

// A click outside the panel, on the click screen put over the root view, closes it. The close is
// deferred, as the click screen is still handling the click.
void pb_clickinscreen(t_patcherbrowser *x) { close_later(x); }

// Makes the popup one unit wide instead of closing it, so the panel lives on while a drag from it
// is under way.
void pb_shrink(t_patcherbrowser *x)
{
    if (x->shrunk || !x->popup)
        return;
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x->popup, _sym_rect, 4, r);
    // Position and height stay as they are; only the width changes.
    r[2] = 1;
    object_attr_setdouble_array(x->popup, _sym_rect, 4, r);
    x->shrunk = 1;
    // The drag goes on over the canvas and ends with the panel's closing:
    // the click screen would take the drop that the canvas is to get.
    if (x->root)
        object_method(x->root, S("removeclickscreen"));
}

void pb_mouseup(t_patcherbrowser *x)
{
    // Without a shrink before it this is an ordinary click in the panel, which stays open.
    if (x->shrunk)
        close_later(x);
}

void pb_detailsaction(t_patcherbrowser *x, symbol *, long argc, atom *argv)
{
    // The first atom is the message and the rest are its arguments: open followed by 3 sends the
    // owner the message open with 3. A list that does not start with a symbol is ignored.
    if (x->owner && argc > 0 && atom_gettype(argv) == ATOM_SYM)
        object_method_typed(x->owner, atom_getsym(argv), argc - 1, argv + 1, nullptr);
}

void pb_sendquery(t_patcherbrowser *x) { send_query(x); }

// The row is lent, not copied, and lasts until the next results arrive.
t_dictionary *pb_getnthresult(t_patcherbrowser *x, long row) { return nth_row(x, row); }

void pb_updatefiltertabs(t_patcherbrowser *x)
{
    // Read before the tabs are replaced, so the same position can be selected again afterwards.
    long selected =
        x->filtertab ? (long)object_attr_getlong(box_object(x->filtertab), _sym_selected) : 0;
    if (x->tabs)
        object_free(x->tabs);
    x->tabs = nullptr;
    object_method(x->owner, S("filtertab"), &x->tabs);
    atom *atoms = nullptr;
    // A position past the new end falls back to the first tab: with tab 4 selected and three tabs
    // left, tab 0 is chosen.
    if (selected < 0 || selected >= tab_atoms(x, &atoms))
        selected = 0;
    if (object *f = box_object(x->filtertab)) {
        // The box has to learn the new number of tabs before one of them is selected.
        object_method(f, _sym_refresh);
        object_attr_setlong(f, _sym_selected, selected);
    }
}

void r_count(t_patcherbrowser *x, long *count)
{
    if (count)
        *count = row_count(x);
}

void r_rowheight(t_patcherbrowser *, long *height)
{
    if (height)
        *height = 22;
}

void r_getitem(t_patcherbrowser *x, long row, long, char **text, char **filename,
               t_dictionary **info, char *mustfree)
{
    // The texts handed out belong to symbols or to this static buffer, so mustfree is 0 and the
    // box must not free them.
    static char empty[] = "";
    t_dictionary *item = nth_row(x, row);
    symbol *shown = row_sym(item, "displayname");
    if (text)
        *text = shown ? (char *)shown->name : empty;
    if (filename) {
        symbol *f = row_sym(item, "filename");
        *filename = f ? (char *)f->name : nullptr;
    }
    // The owner is asked for extra information only if it has a method for it and the row exists.
    if (info && item && owner_has(x, "getresultinfo"))
        object_method(x->owner, S("getresultinfo"), (void *)row, info);
    if (mustfree)
        *mustfree = 0;
}

void r_itemcolors(t_patcherbrowser *, long row, long selected, t_jrgba *background,
                  t_jrgba *selection, t_jrgba *text)
{
    // Rows alternate from a light row 0 to a dark row 1. The selection colour is fully transparent
    // for a row that is not selected.
    if (background)
        *background = row % 2 ? colour("patcherbrowser_results_darkrowbg", {0.2, 0.2, 0.2, 1})
                              : colour("patcherbrowser_results_lightrowbg", {0.24, 0.24, 0.24, 1});
    if (selection)
        *selection =
            selected ? colour("patcher_box_selection", {0.4, 0.6, 0.9, 1}) : t_jrgba{0, 0, 0, 0};
    if (text)
        *text = colour("patcherbrowser_results_textcolor", {0.9, 0.9, 0.9, 1});
}

// Also answers results_displayinfo, so asking for a row's information shows it in the details pane
// too.
void r_itemselected(t_patcherbrowser *x, long row) { show_details(x, row); }

// The owner may take a double click for itself (a document's row opens the
// document); otherwise the row is placed in the patcher as if dropped.
void r_itemdblclick(t_patcherbrowser *x, long row)
{
    if (owner_has(x, "itemdblclick") && nth_row(x, row)) {
        // Stays 0 unless the owner sets it; then the row is placed in the patcher after all.
        long handled = 0;
        object_method(x->owner, S("itemdblclick"), (void *)row, &handled);
        if (handled)
            return;
    }
    object *d = new_dragger(x, row);
    if (!d)
        return;
    t_jdrag *drag = jdrag_new();
    // The drag takes over the item, so it is not freed separately below.
    jdrag_addowneditem(drag, d);
    // The same drag object a drop would bring is given to the patcher of the owner view. If that
    // view has gone, nothing is inserted.
    if (object *patcher = x->view ? patcherview_get_patcher(x->view) : nullptr)
        object_method(patcher, S("insertdrag"), drag, x->view);
    jdrag_clear(drag);
}

// Gives null for a row that does not exist or has no kind, which leaves the box nothing to drag.
void r_getdrag(t_patcherbrowser *x, long row, object **out)
{
    if (out)
        *out = new_dragger(x, row);
}

// The owner's preview for a row, handed back through the out pointer the
// owners' protocol gives (an owner that also answers it is taken at its
// word either way).
void r_previewcomponent(t_patcherbrowser *x, long, void **out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!x->owner)
        return;
    void *made = nullptr;
    void *answer = object_method(x->owner, S("createpreviewcomponent"), x, &made);
    *out = made ? made : answer;
}

// The text belongs to the symbol and must not be freed. A row without a file gives null.
void r_rowfilename(t_patcherbrowser *x, long row, char **out)
{
    symbol *f = row_sym(nth_row(x, row), "filename");
    if (out)
        *out = f ? (char *)f->name : nullptr;
}

void r_addmetadata(t_patcherbrowser *x, long row, t_dictionary *into)
{
    object *metadata = nullptr;
    t_dictionary *item = nth_row(x, row);
    if (!item || !into || dictionary_getdictionary(item, _sym_metadata, &metadata) != 0)
        return;
    // Adds the keys that the dictionary does not have yet, so values already there win over the
    // row's metadata.
    dictionary_copyunique(into, (t_dictionary *)metadata);
}

void r_contextmenu(t_patcherbrowser *x, long row, long item)
{
    // A menu may still be open when new results arrive, so the row is checked before the owner is
    // asked to act on it.
    if (nth_row(x, row))
        object_method(x->owner, _sym_contextmenu, (void *)row, (void *)item);
}

void r_getcontextmenu(t_patcherbrowser *x, long row, long *count, symbol ***items)
{
    if (nth_row(x, row))
        object_method(x->owner, S("getcontextmenu"), (void *)row, count, items);
}

void t_count(t_patcherbrowser *x, long *count)
{
    atom *atoms = nullptr;
    if (count)
        *count = tab_atoms(x, &atoms);
}

void t_rowheight(t_patcherbrowser *x, long *height)
{
    // Unlike the fixed 22 of the results, the height of a tab is the owner's choice.
    if (height)
        *height = owner_long(x, "rowheight");
}

void t_getitem(t_patcherbrowser *x, long row, long selected, char **text, void *, void *,
               char *mustfree)
{
    static char empty[] = "";
    t_dictionary *tab = nth_tab(x, row);
    symbol *label = row_sym(tab, "label");
    if (text)
        *text = label ? (char *)label->name : empty;
    if (mustfree)
        *mustfree = 0;
    long subs = 0;
    atom *names = nullptr;
    // Subcategory 0 shows the plain label. A selected tab Files with subcategory 2 named Audio
    // reads Files Audio; a subcategory past the end of this tab's list is ignored.
    if (selected && label && x->subcategory > 0 &&
        dictionary_getatoms(tab, S("subcategories"), &subs, &names) == 0 && x->subcategory < subs) {
        std::string both =
            std::string(label->name) + " " + atom_getsym(names + x->subcategory)->name;
        // One byte more than the text, for the closing zero.
        char *made = sysmem_newptr((long)both.size() + 1);
        // The new text is handed over only if the caller can also be told to free it. Otherwise it
        // is freed here and the plain label set above stands.
        if (made && text && mustfree) {
            std::memcpy(made, both.c_str(), both.size() + 1);
            *text = made;
            *mustfree = 1;
        } else if (made) {
            sysmem_freeptr(made);
        }
    }
}

void t_itemcolors(t_patcherbrowser *, long, long selected, t_jrgba *background, t_jrgba *selection,
                  t_jrgba *text)
{
    if (background)
        *background = colour("browser_background", kBackground);
    if (selection) {
        *selection = colour("patcher_box_selection", {0.4, 0.6, 0.9, 1});
        // The selection is made transparent, so a selected tab is marked by its text colour alone.
        selection->alpha = 0;
    }
    if (text)
        *text = selected ? colour("patcher_outlet", {0.9, 0.75, 0.3, 1})
                         : colour("patcherbrowser_results_textcolor", {0.9, 0.9, 0.9, 1});
}

void t_itemselected(t_patcherbrowser *x, long row)
{
    // A selection made by restore_tab brings its subcategory in pending; one made by the user
    // finds -1 there and starts with subcategory 0.
    const long sub = x->pending >= 0 ? x->pending : 0;
    // Reset before select_tab runs, so the restored subcategory applies to this selection alone.
    x->pending = -1;
    select_tab(x, row, sub);
}

void t_submenucount(t_patcherbrowser *x, long row, long *count)
{
    // The count is left as the box set it when the owner has no submenus.
    if (owner_has(x, "submenucount"))
        object_method(x->owner, S("submenucount"), (void *)row, count);
}

// A double click on a tab has nothing more to do than the selection it already made.
void t_nothing(t_patcherbrowser *, long) {}

void dragger_getname(t_browserdragger *d, symbol **out)
{
    if (!out)
        return;
    *out = d->filename;
    // The file name is the default; an owner with a getname of its own may put another in its
    // place, working from the row number.
    t_patcherbrowser *x = d->browser;
    if (x && x->owner && owner_has(x, "getname"))
        object_method(x->owner, _sym_getname, &x->ob, (void *)d->row, d->filename, out);
}

// Frees the panel's own dictionaries, each of which may be null. The views, the patcher and the
// attachments are dealt with by close_panel before this runs.
void pb_free(t_patcherbrowser *x)
{
    for (t_dictionary *d : {x->rows, x->filter, x->tabs})
        if (d)
            object_free(d);
}

// Takes the panel off the screen and frees it: the owner is told first, the
// popup view goes before the patcher whose boxes it shows.
void close_panel(t_patcherbrowser *x)
{
    if (g_open) {
        auto it = g_open->find(x->view);
        // By the time a deferred close runs, another panel may have been opened for the same view.
        // The entry is removed only if it is still this panel's.
        if (it != g_open->end() && it->second == x)
            g_open->erase(it);
    }
    if (x->root)
        object_method(x->root, S("removeclickscreen"));
    // All attachments end before anything is freed, so the frees below do not call back into
    // pb_notify. The results and search objects are reached through their boxes, which must still
    // exist here.
    object_detach_byptr(x, browsermodel_get());
    for (object *o : {x->view, x->popup, x->patcher, box_object(x->results), box_object(x->search)})
        if (o)
            object_detach_byptr(x, o);
    if (x->owner)
        object_method(x->owner, _sym_close);
    if (x->category)
        layer_command_setstate(x->category, 0);
    // The fields are cleared before the objects go, so nothing that looks at the panel meanwhile
    // finds a view or patcher being freed. Either may be null after a failed build.
    object *popup = x->popup, *patcher = x->patcher;
    x->popup = x->patcher = nullptr;
    if (popup)
        object_free(popup);
    if (patcher)
        object_free(patcher);
    object_free(x);
}

}  // namespace

KIV_EXPORT void patcherbrowser_initclass(void)
{
    if (g_class)
        return;
    // The search field made by make_patcher is of this class, so it has to exist first.
    searchentry_initclass();
    kivclass *c = class_new("patcherbrowser", nullptr, as_method(pb_free), sizeof(t_patcherbrowser),
                            nullptr, 0);
    // The results_ and filtertab_ names are what the two boxes ask by, according to their prefix;
    // renaming one cuts that box off from its data. ATOM_CANT leaves arguments unchecked, so each
    // function must match the pointers its callers pass.
    const class_methodentry messages[] = {
        {"notify", as_method(pb_notify), ATOM_CANT},
        {"clickinscreen", as_method(pb_clickinscreen), ATOM_CANT},
        {"clickscreen_mousedown", as_method(pb_clickscreen_mousedown), ATOM_CANT},
        {"detailsaction", as_method(pb_detailsaction), ATOM_GIMME},
        {"shrink", as_method(pb_shrink), ATOM_CANT},
        {"mouseup", as_method(pb_mouseup), ATOM_CANT},
        {"initquery", as_method(initquery), ATOM_CANT},
        {"sendquery", as_method(pb_sendquery), ATOM_CANT},
        {"updatefiltertabs", as_method(pb_updatefiltertabs), ATOM_CANT},
        {"getnthresult", as_method(pb_getnthresult), ATOM_CANT},
        {"results_count", as_method(r_count), ATOM_CANT},
        {"results_getrowheight", as_method(r_rowheight), ATOM_CANT},
        {"results_getitem", as_method(r_getitem), ATOM_CANT},
        {"results_itemcolors", as_method(r_itemcolors), ATOM_CANT},
        {"results_itemselected", as_method(r_itemselected), ATOM_CANT},
        {"results_displayinfo", as_method(r_itemselected), ATOM_CANT},
        {"results_itemdblclick", as_method(r_itemdblclick), ATOM_CANT},
        {"results_getdrag", as_method(r_getdrag), ATOM_CANT},
        {"results_previewcomponent", as_method(r_previewcomponent), ATOM_CANT},
        {"results_rowfilename", as_method(r_rowfilename), ATOM_CANT},
        {"results_addmetadata", as_method(r_addmetadata), ATOM_CANT},
        {"results_contextmenu", as_method(r_contextmenu), ATOM_CANT},
        {"results_getcontextmenu", as_method(r_getcontextmenu), ATOM_CANT},
        {"filtertab_count", as_method(t_count), ATOM_CANT},
        {"filtertab_getrowheight", as_method(t_rowheight), ATOM_CANT},
        {"filtertab_getitem", as_method(t_getitem), ATOM_CANT},
        {"filtertab_itemcolors", as_method(t_itemcolors), ATOM_CANT},
        {"filtertab_itemselected", as_method(t_itemselected), ATOM_CANT},
        {"filtertab_itemsubmenucount", as_method(t_submenucount), ATOM_CANT},
        {"filtertab_itemdblclick", as_method(t_nothing), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // Lets code outside read which category the panel shows.
    class_addattr(c, (object *)attr_offset_new("category", _sym_symbol, 0, nullptr, nullptr,
                                               (long)offsetof(t_patcherbrowser, category)));
    // Made only by the browse commands, never from an object box.
    class_register(_sym_nobox, c);
    g_class = c;
    g_dragger = class_new("browserdragger", nullptr, nullptr, sizeof(t_browserdragger), nullptr, 0);
    class_addmethod(g_dragger, as_method(dragger_getname), "getname", ATOM_CANT, 0);
    // Readable from the item, so a drop target can ask what kind of thing is being dragged.
    class_addattr(g_dragger, (object *)attr_offset_new("dragrole", _sym_symbol, 0, nullptr, nullptr,
                                                       (long)offsetof(t_browserdragger, dragrole)));
    class_register(_sym_nobox, g_dragger);
}

KIV_EXPORT object *patcherbrowser_findforview(object *view)
{
    if (!g_open || !view)
        return nullptr;
    // The panel returned is still owned by its view's entry and may close at any later event.
    auto it = g_open->find(view);
    return it == g_open->end() ? nullptr : &it->second->ob;
}

// Opens, swaps or closes the panel of a view. Returns 1 when a panel was opened, and 0 when the
// same category was closed or nothing could be opened.
KIV_EXPORT long patcherbrowser_toggle(object *view, symbol *classnamespace, symbol *category)
{
    if (!view || !category)
        return 0;
    patcherbrowser_initclass();
    object *owner = nullptr;
    // A category without an owner has nothing to show, so this is settled before an open panel is
    // touched.
    categoryowner_get(category, classnamespace, &owner);
    if (!owner)
        return 0;
    if (!g_open)
        g_open = new std::map<object *, t_patcherbrowser *>;
    t_patcherbrowser *previous = nullptr;
    if (auto it = g_open->find(view); it != g_open->end()) {
        // The same category again closes the panel. For another one the old panel is taken off the
        // map now and closed once the new one has been set up.
        previous = it->second;
        g_open->erase(it);
        if (previous->category == category) {
            close_panel(previous);
            return 0;
        }
    }
    auto *x = (t_patcherbrowser *)object_alloc(g_class);
    if (!x)
        return 0;
    x->view = view;
    x->category = category;
    x->classnamespace = classnamespace ? classnamespace : _sym_box;
    x->owner = owner;
    x->searchtext = _sym_nothing;
    // Zero would be a valid subcategory or row, so both need -1 to mean none.
    x->pending = -1;
    x->savedselection = -1;
    // The rows arrive as a notice from the model, so the panel has to be attached before the first
    // query.
    object_attach_byptr_register(x, browsermodel_get(), _sym_nobox);
    object_method(browsermodel_get(), S("basequery"), category, x->classnamespace);
    // The old panel must be gone before the click screen is added below, since closing it removes
    // the click screen of the same root view and would take the new one away.
    if (previous)
        close_panel(previous);
    if (!make_patcher(x) || !make_popup(x)) {
        // close_panel copes with a half-built panel: fields still null are passed over.
        close_panel(x);
        return 0;
    }
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(view, _sym_rect, 4, r);
    // Leaves 70 units of the view's height free, but not less than 100 for the panel: a view 600
    // high gives 530, one 150 high gives 100.
    layout(x, kWidth, std::max(100.0, r[3] - 70));
    object_method(x->owner, S("filtertab"), &x->tabs);
    int64_t def = 0;
    if (x->tabs)
        dictionary_getlong(x->tabs, S("defaultvalue"), &def);
    x->defaulttab = (long)def;
    // The tab box was made before the tabs were known, so it has to reread them before initquery
    // selects one.
    if (object *f = box_object(x->filtertab))
        object_method(f, _sym_refresh);
    initquery(x);
    highlight_view(x);
    (*g_open)[view] = x;
    // Lights the toolbar button once the panel stands; pb_notify and close_panel turn it off.
    layer_command_setstate(category, 1);
    object_attach_byptr_register(x, view, _sym_nobox);
    object *root = view;
    object_method(view, S("rootpatcherview"), &root);
    // The click screen goes on the outermost view, so clicks outside a nested view close the panel
    // as well. The view itself serves when no root is given.
    x->root = root && object_classname(root) == _sym_patcherview ? root : view;
    object_method(x->root, S("addclickscreen"), x, (void *)0, (void *)1, (void *)0, (void *)0);
    return 1;
}

object *patcherbrowser_contentpatcher(object *panel)
{
    // The class is checked before the cast, so null or another kind of object gives null.
    return panel && object_classname(panel) == S("patcherbrowser")
               ? ((t_patcherbrowser *)panel)->patcher
               : nullptr;
}

object *patcherbrowser_popupview(object *panel)
{
    return panel && object_classname(panel) == S("patcherbrowser")
               ? ((t_patcherbrowser *)panel)->popup
               : nullptr;
}
