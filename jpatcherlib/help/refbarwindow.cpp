// The documentation sidebar window (see refbarwindow.h). The window owns
// its patcher; the boxes in it belong to the patcher. It stays attached to
// the "kiv" object (for "activewindow"), the tracked view (for
// "selectedboxes"), its own view (for "rect") and the reference list (for
// "selecteditem"), and detaches from every one of them when it goes.
// Texts from pages and names go into the details pane escaped, so a page
// cannot add links or elements of its own.

#include "jpatcherlib/help/refbarwindow.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "jpatcherlib/help/markup.h"
#include "jpatcherlib/help/objectinfo.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "core/internal/callcast.h"
#include "kiv/mess.h"
#include "kiv/attrtable.h"
#include "core/internal/methodtable.h"
#include "core/internal/kivobj.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/locatefile.h"
#include "kiv/fileops.h"
#include "kiv/markup.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/refpage.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using History = std::vector<std::pair<symbol *, symbol *>>;  // newest last

// State of one sidebar. The object header comes first, so the record can be passed wherever a
// plain object is expected. A box selection, a clicked link and a history step end in show_object
// or show_operators, which set the name fields and classinfo, rebuild the list and lay the boxes
// out through resized. A row chosen in that list then fills the details through show_selected.
// Null in an object pointer means absent or no longer followed, and the code tests for it before
// use.
struct t_refbarwindow {
    object ob;
    object *patcher;  // owned
    object *view;
    // These are the boxes themselves. Notifications from the list come from the object inside its
    // box, so attaching, detaching and comparing senders go through jbox_get_object.
    object *refbar, *comment, *panel, *details;  // boxes of the patcher
    object *kiv;                                 // attached while following windows
    object *trackedview;
    // Filled in by the owner view's "getholder"; active_window ignores any other window.
    object *holder;
    char showdetails;
    // objectname is the name after object_refpage_objname2objname, and is null while the operator
    // list is shown. refname is the page asked for, if one was given.
    symbol *objectname, *refname, *classnamespace;
    symbol *shownname;        // the name as the user gave it, for the title
    t_dictionary *classinfo;  // the page cache's: never freed here
    double rect[4];
    History *back, *forward;  // owned
    // Set by step for the length of one move, so that add_to_history knows which stack receives
    // the entry.
    char goingback, goingforward;
    object *ownerpatcherview;
};

// Set once registration is complete; refbarwindow_showdoc also compares against it to recognise a
// window of this class.
kivclass *g_class = nullptr;

const char *system_font()
{
    symbol *s = preferences_defaultsystemfontname();
    return s && *s->name ? s->name : "Arial";
}

// Looks up a theme colour by name, going through JUCE's float colour and back; the fallback
// applies when the name has no colour.
t_jrgba named(const char *name, t_jrgba fallback)
{
    const juce::Colour c = kivwidgets::namedColour(
        name, juce::Colour::fromFloatRGBA((float)fallback.red, (float)fallback.green,
                                          (float)fallback.blue, (float)fallback.alpha));
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

// Follows view to patcher to its "classnamespace". A missing view, a missing patcher and an empty
// name all give the box namespace, so callers can use the result without a null test.
symbol *namespace_of_view(object *view)
{
    object *patcher = view ? (object *)object_attr_getobj(view, _sym_patcher) : nullptr;
    symbol *ns = patcher ? object_attr_getsym(patcher, S("classnamespace")) : nullptr;
    return ns && *ns->name ? ns : _sym_box;
}

// A null or empty namespace counts as the box one, the same reading that make_refbar applies when
// it fills in the list's attribute.
bool is_box_space(t_refbarwindow *x)
{
    return !x->classnamespace || x->classnamespace == _sym_box || !*x->classnamespace->name;
}

// Sets the patching rectangle in every case and the rectangle for the view as well when there is
// one. The first boxes are made before the view exists, so view may be null here.
void place(object *box, object *view, double x, double y, double w, double h)
{
    if (!box)
        return;
    t_rect r{x, y, w, h};
    if (view)
        jbox_set_rect_for_view(box, view, &r);
    jbox_set_patching_rect(box, &r);
}

// Refreshes the cached rectangle from the view. With no view, a failed read or fewer than four
// values, the previous numbers stay, which at first are the defaults from make_patcher.
void view_rect(t_refbarwindow *x)
{
    long count = 0;
    atom *atoms = nullptr;
    if (x->view && object_attr_getvalueof(x->view, _sym_rect, &count, &atoms) == 0 && count >= 4)
        for (int i = 0; i < 4; i++)
            x->rect[i] = atom_getfloat(atoms + i);
    sysmem_freeptr(atoms);
}

// Takes off the 33 units of the title and, with details shown, 120 more for the pane. A height of
// 600 gives 600 - 153 = 447 with details and 567 without.
double list_height(t_refbarwindow *x) { return x->rect[3] - (x->showdetails ? 153 : 33); }

// Lays out all the boxes from the view's current size. At 250 by 600 with details shown, the title
// covers 0 to 33, the list 33 to 480, and the panel starts at 480 with the details text one unit
// below its top. Null boxes are skipped, so it can run at any stage of construction.
void resized(t_refbarwindow *x)
{
    view_rect(x);
    const double w = x->rect[2], h = x->rect[3];
    place(x->comment, x->view, 5, 0, w, 33);
    place(x->refbar, x->view, 0, 33, w, list_height(x));
    // Hidden rather than deleted, so the pane and its text are still there when details are shown
    // again.
    for (object *b : {x->panel, x->details})
        if (b)
            jbox_set_hidden(b, x->showdetails ? 0 : 1);
    if (x->showdetails) {
        place(x->panel, x->view, 0, h - 120, w + 2, 120);
        place(x->details, x->view, 0, h - 119, w + 1, 119);
    }
}

void make_patcher(t_refbarwindow *x)
{
    // Boxes created before the first view take their size from these defaults, so they must be set
    // before any box is made.
    x->rect[0] = 600, x->rect[1] = 100, x->rect[2] = 250, x->rect[3] = 600;
    const t_jrgba bg = named("inspector_background", {0.2, 0.2, 0.2, 1});
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title Documentation @bgcolor %.6f %.6f %.6f %.6f "
        "@presentation 0 @noedit 1 @toolbarid refbar",
        x->rect[0], x->rect[1], x->rect[2], x->rect[3], bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = jpatcher_new_toolwindow(d, (object *)x);
    if (!x->patcher)
        return;
}

// Replaces the window's view, at construction and again on each "makepatcherview". The old view is
// dropped from the record and detached before it is freed, so its going does not come back to
// notify as the loss of the current view.
void make_view(t_refbarwindow *x)
{
    if (x->view) {
        object *old = x->view;
        x->view = nullptr;
        object_detach_byptr(x, old);
        object_free(old);
    }
    if (!x->patcher)
        return;
    atom a[2];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, _sym_nothing);
    x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 2, a);
    if (!x->view)
        return;
    object_attach_byptr_register(x, x->view, _sym_nobox);
    // Makes this window the owner of the view.
    object_attr_setobj(x->view, _sym_owner, &x->ob);
}

// Creates the title box on first use and afterwards only changes its text. Without a patcher there
// is nowhere to put it, and the call does nothing.
void set_comment(t_refbarwindow *x, const char *text)
{
    if (!x->patcher)
        return;
    if (!x->comment)
        x->comment = newobject_sprintf(x->patcher,
                                       "@kivclass comment @fontsize 11 @fontname %s "
                                       "@patching_rect %.2f %.2f %.2f %.2f "
                                       "@textcolor 0.9 0.9 0.9 1.0",
                                       system_font(), 10.0, 0.0, x->rect[2], 33.0);
    if (x->comment)
        jbox_settext(x->comment, text);
}

// Deletes a box and clears the caller's pointer to it. The pointer is cleared and the inner object
// detached before the deletion, so nothing reached from jpatcher_deleteobj can find the dying box
// through this record.
void free_box(t_refbarwindow *x, object **box)
{
    if (!*box)
        return;
    object *old = *box;
    *box = nullptr;
    object_detach_byptr(x, jbox_get_object(old));
    jpatcher_deleteobj(x->patcher, old);
}

// The list is rebuilt for every page rather than refilled. With a categories dictionary the box
// gets an empty object name and is fed the dictionary; without one it gets the name. The caller
// keeps ownership of categories.
void make_refbar(t_refbarwindow *x, symbol *name, t_dictionary *categories)
{
    free_box(x, &x->refbar);
    if (!x->patcher)
        return;
    symbol *ns = is_box_space(x) ? _sym_box : x->classnamespace;
    x->refbar = newobject_sprintf(x->patcher,
                                  "@kivclass refbar @objectname %s @classnamespace %s "
                                  "@patching_rect %.2f %.2f %.2f %.2f",
                                  categories || !name ? "\"\"" : name->name, ns->name, 0.0, 33.0,
                                  x->rect[2], list_height(x));
    if (!x->refbar)
        return;
    // Attached before the categories are sent; from here on changes of "selecteditem" reach
    // notify.
    object_attach_byptr(x, jbox_get_object(x->refbar));
    if (categories)
        object_method(jbox_get_object(x->refbar), S("dictionary_categories"), categories);
}

// Panel and details text are made once and reused for later pages, unlike the list. Each is tested
// separately, so a call after one of them failed to be created tries that one again.
void make_details(t_refbarwindow *x)
{
    if (!x->patcher)
        return;
    const double w = x->rect[2], h = x->rect[3];
    if (!x->panel)
        x->panel = newobject_sprintf(x->patcher,
                                     "@kivclass panel @border 1 @bordercolor 0.5 0.5 0.5 1.0 "
                                     "@rounded 0 @patching_rect %.2f %.2f %.2f %.2f",
                                     0.0, h - 118, w + 1, 120.0);
    if (x->details)
        return;
    const t_jrgba bg = named("refbar_details_background", {0.15, 0.15, 0.15, 1});
    const t_jrgba link = named("refbar_details_linkcolor", {0.43, 0.82, 1, 1});
    x->details = newobject_sprintf(x->patcher,
                                   "@kivclass markup @fontsize 12 @border 11 @fontname %s "
                                   "@patching_rect %.2f %.2f %.2f %.2f @bgcolor %.2f %.2f %.2f 1. "
                                   "@textcolor 0.9 0.9 0.9 1.0 @linkcolor %.2f %.2f %.2f 1.0",
                                   system_font(), 0.0, h - 120, w, 120.0, bg.red, bg.green, bg.blue,
                                   link.red, link.green, link.blue);
    object *m = x->details ? jbox_get_object(x->details) : nullptr;
    if (!m)
        return;
    // Clicks in the text come back to this window as "linkaction" messages, handled by
    // refbarwindow_linkaction.
    object_attr_setobj(m, S("listener"), &x->ob);
    object_attr_setsym(m, S("listenermessage"), S("linkaction"));
    // Two elements for use in the text: "o" produces an "object" message carrying the enclosed
    // name, "m" a "message" one. show_selected writes the "o" element.
    for (const char *def : {"o \"object %s\" 1 0 0 1", "m \"message %s\" 0 0 1 0"}) {
        long count = 0;
        atom *atoms = nullptr;
        if (atom_setparse(&count, &atoms, def) == 0)
            object_method_typed(m, S("define_element"), count, atoms, nullptr);
        sysmem_freeptr(atoms);
    }
}

// Takes markup, not plain text, so callers must escape whatever comes from a page or a name. The
// bare "set" empties the box first; without it "prepend2" would put the new text in front of the
// old.
void set_details(t_refbarwindow *x, const std::string &text)
{
    object *m = x->details ? jbox_get_object(x->details) : nullptr;
    if (!m)
        return;
    object_method_typed(m, _sym_set, 0, nullptr, nullptr);
    object_method(m, S("prepend2"), text.c_str());
}

// Reads a value stored either as a string or as a symbol. A null dictionary or a missing key gives
// an empty string, never null, so callers may test the first character directly. The text belongs
// to the dictionary or the symbol and must not be freed.
const char *dict_text(t_dictionary *d, const char *key)
{
    const char *s = nullptr;
    if (d && dictionary_getstring(d, S(key), &s) == 0 && s)
        return s;
    symbol *sym = nullptr;
    if (d && dictionary_getsym(d, S(key), &sym) == 0 && sym)
        return sym->name;
    return "";
}

// The details of an object or of one of its entries: the name in bold, the
// digest, then the description; every text escaped.
std::string details_text(const char *name, t_dictionary *entry)
{
    std::string t =
        "<b>" + markup_escaped(name) + "</b><br />" + markup_escaped(dict_text(entry, "digest"));
    // An empty description adds no blank lines: an entry with a digest alone ends right after the
    // digest.
    const char *description = dict_text(entry, "description");
    if (*description)
        t += "<br /><br />" + markup_escaped(description);
    return t;
}

// The page's sections as the reference list's categories.
const std::pair<const char *, const char *> kSections[] = {
    {"Arguments", "objargs"},
    {"Messages", "methods"},
    {"Attributes", "attributes"},
    {"See Also", "seealsos"},
};

// Builds a new dictionary that the caller must free. Sections the page lacks are left out, and the
// order is that of kSections: a page with only "methods" and "objargs" gives "Arguments", then
// "Messages".
t_dictionary *categories_of(t_dictionary *info)
{
    t_dictionary *d = dictionary_new();
    for (const auto &section : kSections) {
        object *entries = nullptr;
        // Cloned because the page belongs to the cache: freeing the result must not take the
        // cached entries with it.
        if (dictionary_getdictionary(info, S(section.second), &entries) == 0 && entries)
            dictionary_appenddictionary(d, S(section.first),
                                        (object *)dictionary_clone((t_dictionary *)entries));
    }
    return d;
}

// Redraws title, list and details from shownname, objectname and classinfo, which show_object must
// have set first. Without a page the list is made from the object name alone and the details are
// left blank.
void show_classinfo(t_refbarwindow *x)
{
    const char *shown = x->shownname ? x->shownname->name : "";
    set_comment(x, shown);
    t_dictionary *categories = x->classinfo ? categories_of(x->classinfo) : nullptr;
    make_refbar(x, x->objectname, categories);
    // This dictionary is a temporary built above, unlike the bound one in show_operators, which is
    // not freed.
    if (categories)
        object_free(categories);
    make_details(x);
    set_details(x, x->classinfo ? details_text(shown, x->classinfo) : "");
    // The list box is new at this point, so it is sent an empty filter instead of keeping the
    // previous search.
    if (x->refbar) {
        atom empty;
        atom_setsym(&empty, _sym_nothing);
        object_method_typed(jbox_get_object(x->refbar), S("perform_filter_contains"), 1, &empty,
                            nullptr);
    }
}

// Must run before the caller changes the namespace or refname, since it reads both. Nothing is
// recorded in the box namespace. Outside it, a back step records onto the forward stack; a forward
// step or an ordinary move records onto the back stack.
void add_to_history(t_refbarwindow *x)
{
    if (is_box_space(x))
        return;
    const std::pair<symbol *, symbol *> entry{S("operators"), x->refname};
    if (x->goingback)
        x->forward->push_back(entry);
    else
        x->back->push_back(entry);
    // An ordinary move starts a new branch, so the steps that could have been redone are dropped.
    // During a step the forward stack must survive.
    if (!x->goingforward && !x->goingback)
        x->forward->clear();
}

// Shows the operators of the owner view's namespace, taken from the dictionary bound to the
// namespace's symbol. It returns early, with the boxes left as they are, when there is no owner
// view, when the namespace is the box one or when no dictionary is bound. The constructor passes
// history as false, so the first list leaves no entry behind.
void show_operators(t_refbarwindow *x, bool history)
{
    if (history)
        add_to_history(x);
    // Clearing classinfo along with the names makes show_selected and linkshowdescription do
    // nothing while operators are listed.
    x->objectname = x->shownname = nullptr;
    x->classinfo = nullptr;
    // From here on the window no longer follows the active window; the tracked view stays
    // attached.
    if (x->kiv) {
        object_detach_byptr(x, x->kiv);
        x->kiv = nullptr;
    }
    if (!x->ownerpatcherview)
        return;
    symbol *ns = namespace_of_view(x->ownerpatcherview);
    if (ns == _sym_box)
        return;
    object *bound = ns->thing;
    if (!bound || object_classname(bound) != _sym_dictionary)
        return;
    x->classnamespace = ns;
    set_comment(x, "operator list");
    // The bound dictionary belongs to whoever bound it and is passed on without being freed.
    make_refbar(x, nullptr, (t_dictionary *)bound);
    make_details(x);
    set_details(x, "");
    atom empty;
    atom_setsym(&empty, _sym_nothing);
    if (x->refbar)
        object_method_typed(jbox_get_object(x->refbar), S("perform_filter_contains"), 1, &empty,
                            nullptr);
    resized(x);
}

// Shows one object's page. refname, when given, names the page to look up; otherwise the
// translated object name is used.
void show_object(t_refbarwindow *x, symbol *name, symbol *refname)
{
    // Asking for what is already shown changes nothing, so the selected row, the search text and
    // the history survive.
    if (!name || (x->objectname == name && x->refname == refname))
        return;
    // Before the fields below change, because the entry is taken from the state being left.
    add_to_history(x);
    x->shownname = name;
    x->objectname = object_refpage_objname2objname(name);
    if (x->ownerpatcherview)
        x->classnamespace = namespace_of_view(x->ownerpatcherview);
    x->classinfo = object_refpage_get_class_info_fromclassname_ex(
        refname && *refname->name ? refname : x->objectname, x->classnamespace);
    // When no page was found the refname is blanked, so it does not claim a page that is not
    // there.
    x->refname = x->classinfo ? refname : _sym_nothing;
    show_classinfo(x);
    resized(x);
}

// Moves one entry through the history. Outside the box namespace, with two entries behind and none
// ahead, a back step leaves one behind and one ahead: the entry is popped here and the show call
// records the state being left on the other stack.
void step(t_refbarwindow *x, bool back)
{
    History *from = back ? x->back : x->forward;
    if (from->empty())
        return;
    const auto entry = from->back();
    from->pop_back();
    (back ? x->goingback : x->goingforward) = 1;
    if (entry.first == S("operators"))
        show_operators(x, true);
    else
        show_object(x, entry.first, entry.second);
    // Both flags must be down again before the next ordinary move, or it would be recorded as a
    // step.
    x->goingback = x->goingforward = 0;
}

// Brings the sidebar in line with the tracked view's selection. It does nothing while the
// sidebar's own view is absent or invisible; notify calls it again when visibility changes. With
// nothing selected, the box namespace keeps its last page and other namespaces go back to the
// operators. Two or more selected boxes change nothing.
void check_selection(t_refbarwindow *x)
{
    if (!x->trackedview || !x->view || !object_attr_getlong(x->view, _sym_visible))
        return;
    long count = 0;
    atom *boxes = nullptr;
    object_attr_getvalueof(x->trackedview, _sym_selectedboxes, &count, &boxes);
    if (count == 0) {
        if (!is_box_space(x))
            show_operators(x, true);
    } else if (count == 1) {
        object *box = (object *)atom_getobj(boxes);
        object *o = box ? jbox_get_object(box) : nullptr;
        if (o) {
            symbol *name = object_classname(o);
            symbol *other = nullptr;
            // A patcher would otherwise be looked up under its class name, so the name it reports
            // through "helpname" is preferred. For other objects the box's description takes that
            // place. An empty answer keeps the class name.
            if (name == _sym_jpatcher) {
                char help[512] = "";
                if (zgetfn(o, _sym_helpname))
                    object_method(o, _sym_helpname, help);
                if (*help)
                    other = S(help);
            } else {
                other = object_attr_getsym(box, _sym_description);
            }
            if (other && *other->name && other != name)
                name = other;
            // The page name may differ from the shown name; an empty answer is passed as null so
            // that show_object looks the page up by object name.
            char page[512] = "";
            object_getrefpagename(o, namespace_of_view(x->trackedview), page);
            show_object(x, name, *page ? S(page) : nullptr);
        }
    }
    sysmem_freeptr(boxes);
}

// Moves the attachment from the old view to the new one; null just stops tracking. The field is
// set before check_selection, which reads the selection from it.
void set_tracked(t_refbarwindow *x, object *view)
{
    if (x->trackedview == view)
        return;
    if (x->trackedview)
        object_detach_byptr(x, x->trackedview);
    x->trackedview = view;
    if (view) {
        object_attach_byptr(x, view);
        check_selection(x);
    }
}

// Reacts only to the window that holds the sidebar. When that window's associated view is the
// sidebar itself or the view already tracked, there is nothing to change.
void active_window(t_refbarwindow *x, object *window)
{
    if (!x->ownerpatcherview || !window || window != x->holder)
        return;
    object *assoc = (object *)object_method(window, _sym_getassoc);
    if (assoc == x->view || assoc == x->trackedview)
        return;
    // Starts as the owner view, which remains the answer if the message leaves it unwritten.
    object *tab = x->ownerpatcherview;
    object_method(x->ownerpatcherview, S("currenttabpatcherview"), &tab);
    set_tracked(x, tab);
}

// The entry of the selected row in the shown page, for the details pane.
void show_selected(t_refbarwindow *x)
{
    object *list = x->refbar ? jbox_get_object(x->refbar) : nullptr;
    long count = 0;
    atom *item = nullptr;
    if (!list || !x->classinfo ||
        object_attr_getvalueof(list, S("selecteditem"), &count, &item) != 0 || count < 2) {
        sysmem_freeptr(item);
        return;
    }
    // Both symbols are taken out before the atoms are freed.
    symbol *category = atom_getsym(item), *name = atom_getsym(item + 1);
    sysmem_freeptr(item);
    for (const auto &section : kSections) {
        if (category != S(section.first))
            continue;
        // The row carries the section's heading, the page its own key: a row under "Messages" is
        // looked up in "methods". A "See Also" name with no record of its own becomes a link that
        // opens that object when clicked.
        object *entries = nullptr, *entry = nullptr;
        if (dictionary_getdictionary(x->classinfo, S(section.second), &entries) == 0 && entries &&
            dictionary_getdictionary((t_dictionary *)entries, name, &entry) == 0)
            set_details(x, details_text(name->name, (t_dictionary *)entry));
        else if (category == S("See Also"))
            set_details(x, "<o>" + markup_escaped(name->name) + "</o>");
    }
}

// ---- messages ----

long refbarwindow_notify(t_refbarwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free) {
        // The patcher also says "free" of each box it loses (the list
        // replaced when another object is shown): only its own goes with
        // no object named.
        if (sender == x->patcher && !data) {
            // The patcher is already going, and the view and boxes are let go with it. With these
            // pointers cleared, refbarwindow_free does not free the view or patcher a second time.
            // x is gone after object_free, so nothing after this branch may touch it.
            object_detach_byptr(x, x->patcher);
            if (x->view)
                object_detach_byptr(x, x->view);
            x->patcher = nullptr;
            x->view = nullptr;
            x->refbar = x->comment = x->panel = x->details = nullptr;
            object_free(x);
        } else if (sender == x->trackedview) {
            x->trackedview = nullptr;
        } else if (sender == x->view) {
            x->view = nullptr;
        } else if (x->refbar && sender == jbox_get_object(x->refbar)) {
            x->refbar = nullptr;
        } else if (sender == x->kiv) {
            x->kiv = nullptr;
        }
        return 0;
    }
    if (msg != _sym_attr_modified || !sender)
        return 0;
    // The data is the attribute that changed. If it cannot give its name, name stays null and the
    // tests below find no match.
    symbol *name = nullptr;
    if (data && zgetfn((object *)data, _sym_getname))
        name = (symbol *)object_method((object *)data, _sym_getname);
    if (sender == x->kiv && name == _sym_activewindow)
        active_window(x, (object *)object_attr_getobj(x->kiv, _sym_activewindow));
    else if (sender == x->trackedview && name == _sym_selectedboxes)
        check_selection(x);
    else if (sender == x->view && name == _sym_rect)
        resized(x);
    else if (sender == x->view && name == _sym_visible)
        check_selection(x);  // what was selected while the drawer was shut
    else if (x->refbar && sender == jbox_get_object(x->refbar) && name == S("selecteditem"))
        show_selected(x);
    return 0;
}

// "object" followed by a name opens that object. "link" passes the rest on as key and value pairs:
// "link type refpage name foo" reaches refbarwindow_showdoc as four atoms starting at "type".
void refbarwindow_linkaction(t_refbarwindow *x, symbol *, long argc, atom *argv)
{
    symbol *first = argc > 0 ? atom_getsym(argv) : nullptr;
    if (first == _sym_object && argc > 1) {
        show_object(x, atom_getsym(argv + 1), nullptr);
    } else if (first == S("link")) {
        refbarwindow_showdoc(&x->ob, argc - 1, argv + 1);
    }
}

// Returns the details from a chosen entry to the object itself. Testing classinfo also covers
// shownname, since show_object sets both and show_operators clears both.
void refbarwindow_linkshowdescription(t_refbarwindow *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && atom_getsym(argv) == _sym_object && x->classinfo)
        set_details(x, details_text(x->shownname->name, x->classinfo));
}

void refbarwindow_linkshowoperators(t_refbarwindow *x, symbol *, long argc, atom *argv)
{
    if (argc > 0 && atom_getsym(argv) == S("operators"))
        show_operators(x, true);
}

void refbarwindow_showdoc_method(t_refbarwindow *x, symbol *, long argc, atom *argv)
{
    refbarwindow_showdoc(x ? &x->ob : nullptr, argc, argv);
}

// Lays out again at once because the new view has not been given the boxes' rectangles yet.
object *refbarwindow_makepatcherview(t_refbarwindow *x, long)
{
    make_view(x);
    resized(x);
    return x->view;
}

void refbarwindow_performsearch(t_refbarwindow *x, const char *text)
{
    if (!x->refbar)
        return;
    atom a;
    atom_setsym(&a, S(text ? text : ""));
    object_method_typed(jbox_get_object(x->refbar), S("perform_filter_contains"), 1, &a, nullptr);
}

// Every command is reported as handled; whether it is enabled comes from the enabler registered
// with it.
long updatecommand(t_refbarwindow *x, symbol *cmd, long *handled)
{
    if (handled)
        *handled = 1;
    return object_commandenabled(&x->ob, cmd);
}

long cmd_help(t_refbarwindow *x, symbol *, long, atom *, atom *)
{
    if (x->objectname)
        classname_openhelp(x->objectname->name);
    return 0;
}
// Help needs the box namespace, so it is disabled for operators.
long en_help(t_refbarwindow *x, symbol *) { return x->refbar && is_box_space(x); }
long cmd_nothing(t_refbarwindow *, symbol *, long, atom *, atom *) { return 0; }
long en_ref(t_refbarwindow *x, symbol *) { return x->refbar != nullptr; }
long cmd_back(t_refbarwindow *x, symbol *, long, atom *, atom *)
{
    step(x, true);
    return 0;
}
long en_back(t_refbarwindow *x, symbol *) { return !x->back->empty(); }
long cmd_fwd(t_refbarwindow *x, symbol *, long, atom *, atom *)
{
    step(x, false);
    return 0;
}
long en_fwd(t_refbarwindow *x, symbol *) { return !x->forward->empty(); }
// Sent to the tracked view, not to the sidebar's own; with nothing tracked it has no effect.
long cmd_closesidebar(t_refbarwindow *x, symbol *, long, atom *, atom *)
{
    if (x->trackedview)
        object_method(x->trackedview, S("closesidebar"));
    return 0;
}
long en_always(t_refbarwindow *, symbol *) { return 1; }
long en_title(t_refbarwindow *x, symbol *)
{
    return x->view && object_method(x->view, S("hasfocus")) ? 1 : 0;
}

// Arguments are object name, page name, one that is not read here, and the owner view; missing
// ones count as null. Contents are made before the view, and tracking starts after it, because
// check_selection needs a visible view.
void *refbarwindow_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_refbarwindow *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->showdetails = 1;
    x->back = new History;
    x->forward = new History;
    x->classnamespace = _sym_box;
    make_patcher(x);
    symbol *name = argc > 0 ? atom_getsym(argv) : nullptr;
    symbol *refname = argc > 1 ? atom_getsym(argv + 1) : nullptr;
    x->ownerpatcherview = argc > 3 ? (object *)atom_getobj(argv + 3) : nullptr;
    if (x->ownerpatcherview)
        x->classnamespace = namespace_of_view(x->ownerpatcherview);
    if (name && *name->name)
        show_object(x, name, refname && *refname->name ? refname : nullptr);
    else if (x->ownerpatcherview)
        show_operators(x, false);
    make_view(x);
    // With an owner the view is handed to it; without one the patcher opens as a window of its
    // own.
    if (x->ownerpatcherview) {
        object_method(x->ownerpatcherview, _sym_getholder, &x->holder);
        if (zgetfn(x->ownerpatcherview, S("setdocwindowview")))
            object_method(x->ownerpatcherview, S("setdocwindowview"), x->view);
    } else if (x->patcher) {
        object_method(x->patcher, _sym_vis);
    }
    if ((x->kiv = _sym_kiv->thing)) {
        object_attach_byptr_register(x, x->kiv, _sym_nobox);
        active_window(x, (object *)object_attr_getobj(x->kiv, _sym_activewindow));
    }
    // Covers the case where the active window was not the holder, so that the sidebar still
    // follows the owner's current tab.
    if (x->ownerpatcherview && !x->trackedview) {
        object *tab = x->ownerpatcherview;
        object_method(x->ownerpatcherview, S("currenttabpatcherview"), &tab);
        set_tracked(x, tab);
    }
    resized(x);
    return x;
}

// Detaches from everything before freeing anything, so the view and patcher cannot notify a record
// that is being torn down. The list must be detached while its box still exists, which ends when
// the patcher is freed. Pointers already cleared by notify are skipped.
void refbarwindow_free(t_refbarwindow *x)
{
    for (object *o : {x->kiv, x->trackedview, x->view})
        if (o)
            object_detach_byptr(x, o);
    if (x->refbar)
        object_detach_byptr(x, jbox_get_object(x->refbar));
    if (object *v = x->view) {
        x->view = nullptr;
        object_free(v);
    }
    if (object *p = x->patcher) {
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        object_free(p);
    }
    delete x->back;
    delete x->forward;
}

void kiv_refgen(object *, symbol *, long, atom *) {}

}  // namespace

// Opens the documentation described by key and value pairs. Unknown keys are ignored, and so is an
// unpaired last atom: with five atoms the loop reads pairs at 0 and 2 and stops.
void refbarwindow_showdoc(object *window, long argc, atom *argv)
{
    symbol *type = nullptr, *name = nullptr, *display = nullptr;
    for (long i = 0; i + 1 < argc; i += 2) {
        symbol *key = atom_getsym(argv + i), *value = atom_getsym(argv + i + 1);
        if (key == _sym_type)
            type = value;
        else if (key == _sym_name)
            name = value;
        else if (key == S("display"))
            display = value;
    }
    if (type == S("refpage")) {
        // Reference pages are shown in a sidebar, so any other kind of object as window makes this
        // request do nothing. With "display" present that text is shown and "name" selects the
        // page.
        auto *x = window && g_class && object_class(window) == g_class ? (t_refbarwindow *)window
                                                                       : nullptr;
        if (x && name)
            show_object(x, display ? display : name, display ? name : nullptr);
        return;
    }
    if (!type || !name)
        return;
    std::string file = std::string(name->name).substr(0, 511);
    // Tutorials and vignettes get their file suffix here; other types must pass a complete file
    // name.
    if (type == _sym_tutorial)
        file += ".kivtut.xml";
    else if (type == _sym_vignette)
        file += ".kivvig.xml";
    char found[512];
    snprintf(found, sizeof found, "%s", file.c_str());
    short path = 0;
    t_fourcc kind = 0;
    char full[4096] = "";
    if (locatefile_extended(found, &path, &kind, nullptr, 0) != 0 ||
        path_topathname(path, found, full) != 0) {
        object_error(window, "showdoc: %s not found", file.c_str());
        return;
    }
    if (object *kiv = _sym_kiv->thing) {
        atom a;
        atom_setsym(&a, S(full));
        object_method_typed(kiv, _sym_showdoc, 1, &a, nullptr);
    }
}

// Registers the class once; later calls return at the first test. g_class is set last, after
// registration.
void refbarwindow_initclass()
{
    if (g_class)
        return;
    kivclass *c =
        class_new("refbarwindow", as_method(refbarwindow_new), as_method(refbarwindow_free),
                  sizeof(t_refbarwindow), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    const class_methodentry messages[] = {
        {"notify", as_method(refbarwindow_notify), ATOM_CANT},
        {"updatecommand", as_method(updatecommand), ATOM_CANT},
        {"linkaction", as_method(refbarwindow_linkaction), ATOM_GIMME},
        {"linkshowdescription", as_method(refbarwindow_linkshowdescription), ATOM_GIMME},
        {"linkshowoperators", as_method(refbarwindow_linkshowoperators), ATOM_GIMME},
        {"showdoc", as_method(refbarwindow_showdoc_method), ATOM_GIMME},
        {"makepatcherview", as_method(refbarwindow_makepatcherview), ATOM_CANT},
        {"performsearch", as_method(refbarwindow_performsearch), ATOM_CANT},
    };
    class_addmethods(c, messages);
    struct Command {
        const char *name;
        method handler, enabler;
    };
    // Entries using cmd_nothing have no action here; their enabler alone has an effect.
    const Command commands[] = {
        {"refbar_help", as_method(cmd_help), as_method(en_help)},
        {"refbar_ref", as_method(cmd_nothing), as_method(en_ref)},
        {"refbar_back", as_method(cmd_back), as_method(en_back)},
        {"refbar_fwd", as_method(cmd_fwd), as_method(en_fwd)},
        {"closesidebar", as_method(cmd_closesidebar), as_method(en_always)},
        {"sidebarsearchbarenabler", as_method(cmd_nothing), as_method(en_always)},
        {"titleenabler", as_method(cmd_nothing), as_method(en_title)},
    };
    for (const Command &cmd : commands)
        class_addcommand(c, cmd.handler, cmd.enabler, nullptr, cmd.name);
    // These attributes refer directly to fields of the record by offset, so a changed
    // "showdetails" shows in the layout the next time resized runs.
    class_addattr(c, (object *)attr_offset_new("view", _sym_object, 0, nullptr, nullptr,
                                               (long)offsetof(t_refbarwindow, view)));
    class_addattr(c, (object *)attr_offset_new("showdetails", _sym_char, 0, nullptr, nullptr,
                                               (long)offsetof(t_refbarwindow, showdetails)));
    class_addattr(c, (object *)attr_offset_new("ownerpatcherview", _sym_object, 0, nullptr, nullptr,
                                               (long)offsetof(t_refbarwindow, ownerpatcherview)));
    class_register(_sym_nobox, c);
    g_class = c;
}

void refbarwindow_sethandlers()
{
    // Reference pages are made at build time; the messages that would start
    // a batch are accepted and change nothing.
    kivobj_sethandler("refgen", as_method(kiv_refgen));
    kivobj_sethandler("ref_generate", as_method(kiv_refgen));
}
