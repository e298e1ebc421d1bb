// The quick reference: item texts of a box's attributes and messages for the
// patcher view's menus, help for a hovered item in the clue window, and the
// object list's item ids. The check-box icons are loaded once from the
// "interfaces" folder and copied for each listing. Main thread.

#include "kiv/quickref.h"

#include "jpatcherlib/reference/atoms_text.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/nametab.h"
#include "kiv/patcher_boxes.h"
#include "kiv/preferences.h"
#include "kiv/jpopupmenu.h"
#include "kiv/legacy.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/commonsyms.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Caps both quick reference listings. In the attribute listing, attributes that are filtered out
// do not count towards it; the message listing applies it after sorting, so the first 512 texts in
// order are kept.
constexpr long kMaxItems = 512;
constexpr int kIcon = 12;
// Ids of the object list: 200 a category, the first taken by none.
constexpr long kIdsPerCategory = 200;

std::string atoms_text(long argc, atom *argv) { return reference_atoms_text(argc, argv, 1); }

// Reads one property of an attribute, such as its style or label, as a symbol. Null means the
// property could not be read, is empty, or does not start with a symbol, so callers test the
// answer before using its name.
symbol *attr_sym(object *o, symbol *name, const char *attrattr)
{
    long argc = 0;
    atom *argv = nullptr;
    symbol *s = nullptr;
    if (object_attr_attr_getvalueof(o, name, S(attrattr), &argc, &argv) == 0 && argc > 0 &&
        argv[0].type == ATOM_SYM)
        s = argv[0].value.sym;
    // The atom array is released on the failing paths too. The symbol pointer has been copied out
    // of it by then.
    sysmem_freeptr(argv);
    return s;
}

// The value as text: at most four values and 32 characters; for an
// enumeration index also the label it stands for.
std::string value_text(object *o, symbol *name)
{
    long argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(o, name, &argc, &argv) != 0 || argc <= 0) {
        sysmem_freeptr(argv);
        return {};
    }
    std::string text = atoms_text(std::min<long>(argc, 4), argv);
    // The cut comes before the enumeration label is added, so the result can be longer than 32
    // characters.
    if (text.size() > 32)
        text.resize(32);
    symbol *style = attr_sym(o, name, "style");
    if (style == _sym_enumindex && (argv[0].type == ATOM_LONG)) {
        long ec = 0;
        atom *ev = nullptr;
        const long index = (long)atom_getlong(argv);
        // The index comes from the attribute and may lie outside the label list, hence both
        // bounds. With the labels off, low and high, a value of 2 gives "2: high", while a value
        // of 3 stays "3".
        if (object_attr_attr_getvalueof(o, name, _sym_enumvals, &ec, &ev) == 0 && index >= 0 &&
            index < ec)
            text += ": " + atoms_text(1, ev + index);
        sysmem_freeptr(ev);
    }
    sysmem_freeptr(argv);
    return text;
}

// The loaded originals, off at 0 and on at 1. They stay here until the quit task runs; the
// listings are given copies.
t_jsurface *g_checkboxes[2] = {nullptr, nullptr};

// Runs as the quit task that checkbox_icon installs. Setting the pointers to null makes a later
// checkbox_icon call answer null instead of drawing from a destroyed surface.
void free_checkboxes(void *)
{
    for (t_jsurface *&image : g_checkboxes) {
        if (image)
            jgraphics_surface_destroy(image);
        image = nullptr;
    }
}

// Answers a new 12 by 12 copy that the receiver may destroy without touching the shared original,
// or null when the icon image is not there.
t_jsurface *checkbox_icon(bool on)
{
    t_jsurface *(&images)[2] = g_checkboxes;
    static bool loaded = false;
    if (!loaded) {
        // Set before the attempt, so a missing folder or image is not looked for again at each
        // listing, and the quit task is installed once.
        loaded = true;
        quittask_install(as_method(free_checkboxes), nullptr);
        short folder = 0;
        if (path_sysnameinpath("interfaces", &folder) == 0) {
            images[0] = jgraphics_image_surface_create_from_file("offcheckbox.png", folder);
            images[1] = jgraphics_image_surface_create_from_file("oncheckbox.png", folder);
        }
    }
    t_jsurface *image = images[on ? 1 : 0];
    if (!image)
        return nullptr;
    t_jsurface *copy = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kIcon, kIcon);
    t_jgraphics *g = copy ? jgraphics_create(copy) : nullptr;
    if (g) {
        t_rect all = {0, 0, (double)kIcon, (double)kIcon};
        jgraphics_image_surface_draw(g, image, all, all);
        jgraphics_destroy(g);
    }
    return copy;
}

// A colour with alpha below 1 shows it opaque in the upper-left triangle
// and as it is in the lower-right one, so that the transparency shows.
t_jsurface *colour_icon(const t_jrgba &c)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kIcon, kIcon);
    t_jgraphics *g = s ? jgraphics_create(s) : nullptr;
    // Without a drawing context there is nothing to paint with; s is null here or a surface
    // nothing was drawn on.
    if (!g)
        return s;
    if (c.alpha >= 1) {
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_rectangle(g, 0, 0, kIcon, kIcon);
        jgraphics_fill(g);
    } else {
        // For a red at alpha 0.5 this paints the corner triangle (0,0), (12,0), (0,12) in red at
        // alpha 1; the other half, through (12,12), then gets the red at 0.5.
        const t_jrgba opaque = {c.red, c.green, c.blue, 1};
        jgraphics_set_source_jrgba(g, &opaque);
        jgraphics_move_to(g, 0, 0);
        jgraphics_line_to(g, kIcon, 0);
        jgraphics_line_to(g, 0, kIcon);
        jgraphics_close_path(g);
        jgraphics_fill(g);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_move_to(g, kIcon, 0);
        jgraphics_line_to(g, kIcon, kIcon);
        jgraphics_line_to(g, 0, kIcon);
        jgraphics_close_path(g);
        jgraphics_fill(g);
    }
    jgraphics_destroy(g);
    return s;
}

// The object a box holds, or the box itself when it holds none. Callers can therefore compare the
// result with the box to learn whether there are two objects to search.
object *object_of(object *box)
{
    object *o = jbox_get_object(box);
    return o ? o : box;
}

// Turns a vector into a sysmem array for the caller of a listing. The elements are copied as they
// are, so an array of surfaces carries the same surfaces, not new ones. An empty vector gives
// null.
template <typename T> T *copy_array(const std::vector<T> &v)
{
    if (v.empty())
        return nullptr;
    auto *a = (T *)sysmem_newptr((t_ptr_size)(v.size() * sizeof(T)));
    if (a)
        std::copy(v.begin(), v.end(), a);
    return a;
}

// Names an argument type code from a message's type list. Codes 5 and 6 are shown with a default
// value in brackets. An unlisted code, such as 4, gives null and the listing leaves that argument
// out.
const char *arg_type(char type)
{
    switch (type) {
    case 1:
        return "int";
    case 2:
        return "float";
    case 3:
    case 7:
        return "symbol";
    case 5:
        return "int [0]";
    case 6:
        return "float [0.0]";
    case 8:
        return "variable";
    default:
        return nullptr;
    }
}

// Gets the bare name back from a menu item's text: "size (12)" gives "size" and "set [int]" gives
// "set". Both listings put a space after the name before adding anything, and tracking and box
// making depend on that. Null text gives an empty word, and a text without a space comes back
// whole.
std::string first_word(const char *text)
{
    std::string s = text ? text : "";
    return s.substr(0, s.find(' '));
}

// Looks up section, then name, then the description inside it, stopping at the first missing step.
// An empty description counts as missing, so that the caller goes on to its next source.
const char *description_in(t_dictionary *info, symbol *section, symbol *name)
{
    object *part = nullptr, *item = nullptr;
    const char *text = nullptr;
    if (info && dictionary_getdictionary(info, section, &part) == 0 && part &&
        dictionary_getdictionary((t_dictionary *)part, name, &item) == 0 && item &&
        dictionary_getstring((t_dictionary *)item, _sym_description, &text) == 0 && text && *text)
        return text;
    return nullptr;
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void jbox_quickref_enumerate_attributes(object *box, long *count, symbol ***items,
                                                   t_jsurface ***icons)
{
    *count = 0;
    *items = nullptr;
    // The outputs are set before any return, so a box without inlets yields a count of 0 and null
    // arrays. A caller may pass null for icons.
    if (icons)
        *icons = nullptr;
    if (!box || jbox_getnuminlets(box) <= 0)
        return;
    object *o = object_of(box);
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(o, &n, &names);
    // Sorted before the loop, so when there are more than kMaxItems the ones kept are the first in
    // this order.
    symbolarray_sort(n, names);
    std::vector<symbol *> texts;
    std::vector<t_jsurface *> images;
    for (long i = 0; i < n && (long)texts.size() < kMaxItems; i++) {
        symbol *name = names[i];
        if (!object_attr_get(o, name) || !object_attr_usercanset(o, name) ||
            object_attr_attr_getlong(o, name, _sym_invisible) ||
            object_attr_attr_getlong(o, name, S("hidefromquickref")) ||
            object_attr_attr_getlong(o, name, _sym_jboxattr))
            continue;
        // An attribute that can be set but not read is still listed. Its value is never asked for:
        // a check box shows off, a colour shows opaque black, and the text ends in " (set)".
        const bool readable = object_attr_usercanget(o, name) != 0;
        symbol *style = attr_sym(o, name, "style");
        std::string text = name->name;
        t_jsurface *icon = nullptr;
        // On/off and colour attributes show their value through the icon alone; the others carry
        // it in the text, as in "size (12)", and have a null icon.
        if (style == _sym_onoff) {
            icon = checkbox_icon(readable && object_attr_getlong(o, name) != 0);
        } else if (style == _sym_rgb || style == _sym_rgba) {
            t_jrgba c = {0, 0, 0, 1};
            if (readable)
                object_attr_getjrgba(o, name, &c);
            icon = colour_icon(c);
        } else if (readable) {
            const std::string value = value_text(o, name);
            if (!value.empty())
                text += " (" + value + ")";
        }
        if (!readable)
            text += " (set)";
        texts.push_back(gensym(text.c_str()));
        // Pushed even when null, in step with the text, so that an icon and its item share the
        // same index.
        images.push_back(icon);
    }
    sysmem_freeptr(names);
    *count = (long)texts.size();
    *items = copy_array(texts);
    if (icons)
        *icons = copy_array(images);
    else
        for (t_jsurface *s : images)
            jgraphics_surface_destroy(s);
}

KIV_EXPORT void jbox_quickref_enumerate_messages(object *box, long *count, symbol ***items, long)
{
    *count = 0;
    *items = nullptr;
    if (!box || jbox_getnuminlets(box) <= 0)
        return;
    object *o = object_of(box);
    kivclass *c = object_class(o);
    t_linklist *entries = nullptr;
    if (!c || object_refpage_messlist(c, o, c->message_list, (long)c->message_count, &entries, 0) ||
        !entries)
        return;
    linklist_sort(entries, object_refpage_messlist_sort);
    std::vector<std::string> texts;
    for (long i = 0, n = linklist_getsize(entries); i < n; i++) {
        auto *entry = (messlist *)linklist_getindex(entries, i);
        // The space is added even when no arguments follow, so "bang" is listed as "bang " and
        // first_word drops the space again. A selector "set" with type codes 1 and 3 becomes "set
        // [int, symbol]".
        std::string text = std::string(entry->selector->name) + " ";
        std::string args;
        for (int k = 0; k < 8 && entry->types[k]; k++)
            if (const char *t = arg_type(entry->types[k]))
                args += (args.empty() ? "" : ", ") + std::string(t);
        if (!args.empty())
            text += "[" + args + "]";
        texts.push_back(text);
    }
    // The texts are copies, so the list is no longer needed once the loop is done.
    linklist_chuck(entries);
    // The finished texts are compared byte by byte, which puts capitals before small letters. This
    // decides the order the caller sees.
    std::sort(texts.begin(), texts.end());
    std::vector<symbol *> syms;
    for (const std::string &t : texts)
        if ((long)syms.size() < kMaxItems)
            syms.push_back(gensym(t.c_str()));
    *count = (long)syms.size();
    *items = copy_array(syms);
}

KIV_EXPORT void jbox_quickref_trackitem(object *box, symbol *item, symbol *section,
                                        void *itemcomponent)
{
    const std::string word = first_word(item ? item->name : nullptr);
    if (!box || word.empty()) {
        jclue_clear();
        return;
    }
    object *o = object_of(box);
    symbol *name = gensym(word.c_str());
    symbol *label = nullptr;
    if (section == _sym_attributes) {
        // The held object is asked before the box, so when both have an attribute of this name the
        // object's label is used. makeobject searches in the same order.
        object *holder = object_attr_get(o, name) ? o : object_attr_get(box, name) ? box : nullptr;
        if (holder)
            label = attr_sym(holder, name, "label");
    }
    // The description is sought in the object's class, then in the box's class when the box is a
    // separate object, and last in the fallback dictionary. The first non-empty text wins.
    const char *description =
        description_in(object_refpage_get_class_info(object_class(o)), section, name);
    if (!description && o != box)
        description =
            description_in(object_refpage_get_class_info(object_class(box)), section, name);
    if (!description) {
        if (t_dictionary *d = object_refpage_get_fallback_dictionary_item(o, section, name)) {
            const char *text = nullptr;
            if (dictionary_getstring(d, _sym_description, &text) == 0 && text && *text)
                description = text;
        }
    }
    if (description) {
        // With a description, the label goes to the item's tooltip; without one, the label takes
        // the description's place in the clue window. With neither, the window is cleared so that
        // the previous item's help does not linger.
        jclue_writetext(0, name->name, description);
        if (label && itemcomponent)
            jpopupmenu_setitemtooltip(itemcomponent, label->name);
    } else if (label && *label->name) {
        jclue_writetext(0, name->name, label->name);
    } else {
        jclue_clear();
    }
}

// Packs a category and an index into one positive menu id: category 2, index 6 gives 1 + 400 + 6 =
// 407. The index may be at most 198; a larger one, or a negative argument, gives 0, which is no
// valid id.
KIV_EXPORT long jbox_objectlist_itemid(long category, long index)
{
    if (category < 0 || index < 0 || index >= kIdsPerCategory - 1)
        return 0;
    return 1 + kIdsPerCategory * category + index;
}

// Undoes jbox_objectlist_itemid: 407 gives category 2 and index 407 - 400 - 1 = 6. Multiples of
// 200 are ids that no item has; they come out as index -1 and are refused. On failure the outputs
// are left untouched, and either output may be null.
KIV_EXPORT long jbox_objectlist_decodeid(long id, long *category, long *index)
{
    if (id < 1)
        return -1;
    const long i = id / kIdsPerCategory, j = id - kIdsPerCategory * i - 1;
    if (j < 0)
        return -1;
    if (category)
        *category = i;
    if (index)
        *index = j;
    return 0;
}

KIV_END_C

// ---- making a box for a chosen item ----

namespace {

constexpr long kMoveAside = 32, kSelect = 16;

// The message's declared argument count, at most 5; -1 when the object's
// message list does not hold it.
long declared_args(object *o, symbol *name)
{
    kivclass *c = object_class(o);
    t_linklist *entries = nullptr;
    if (!c || object_refpage_messlist(c, o, c->message_list, (long)c->message_count, &entries, 0) ||
        !entries)
        return -1;
    long found = -1;
    for (long i = 0, n = linklist_getsize(entries); i < n && found < 0; i++) {
        auto *entry = (messlist *)linklist_getindex(entries, i);
        if (entry->selector != name)
            continue;
        // Found, with the count starting at 0, which also ends the outer loop. Code 8, the
        // variable argument, is not counted: the codes 1, 8, 2 give 2.
        found = 0;
        for (int k = 0; k < 8 && entry->types[k] && found < 5; k++)
            if (entry->types[k] != 8)
                found++;
    }
    linklist_chuck(entries);
    return found;
}

// The numbered arguments for a message text: 3 gives "$1 $2 $3", and 0 gives the empty text.
std::string placeholders(long n)
{
    std::string s;
    for (long i = 1; i <= n; i++)
        s += (i > 1 ? " $" : "$") + std::to_string(i);
    return s;
}

// The attribute's current value as text, "$1" when it gives none.
std::string attr_value_text(object *holder, symbol *name)
{
    long argc = 0;
    atom *argv = nullptr;
    std::string text;
    if (object_attr_getvalueof(holder, name, &argc, &argv) == 0 && argc > 0)
        text = atoms_text(std::min(argc, 20L), argv);
    sysmem_freeptr(argv);
    return text.empty() ? "$1" : text;
}

// Sends a message with its atoms to the view and ignores the result. The list is copied into a
// vector because the elements of an initializer_list are const, while the call gets a pointer to
// writable atoms.
void send_atoms(object *view, const char *message, std::initializer_list<atom> atoms)
{
    std::vector<atom> a(atoms);
    object_method_typed(view, S(message), (long)a.size(), a.data(), nullptr);
}

atom long_atom(long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

}  // namespace

// Makes a box that can send the named message or attribute to the given inlet, places it above the
// target and connects it. The name decides the kind: bang, int and float get their own boxes, an
// attribute gets an attrui, and everything else gets a message box.
KIV_EXPORT void jbox_quickref_makeobject(object *box, object *view, long inlet, symbol *name)
{
    if (!box || !name || !*name->name)
        return;
    object *o = object_of(box);
    object *patcher = jbox_get_patcher(box);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller)
        return;
    t_rect r{};
    jbox_get_rect_for_view(box, view, &r);
    double left = r.x;
    t_rect io{};
    // Moves the new box over the chosen inlet, but never left of the target's own left edge. Inlet
    // 0 uses that edge directly.
    if (inlet > 0 && jbox_ioplacement(box, view, inlet, &io, nullptr, 0) == 0)
        left = std::max(r.x, r.x + io.x);
    const double top = r.y - 30;
    char buf[1024];
    std::string edit;  // the quoted editing text of step 5, empty for none
    const char *msg = name == _sym_anything ? "" : name->name;
    object *attrholder = object_attr_get(o, name) ? o : object_attr_get(box, name) ? box : nullptr;
    if (name == _sym_bang || name == _sym_int || name == _sym_float) {
        const char *cls = name == _sym_bang ? "button" : name == _sym_int ? "number" : "flonum";
        snprintf(buf, sizeof buf, "@kivclass %s @patching_position %.6f %.6f", cls, left, top);
    } else if (attrholder) {
        // An attribute may name another one in "msgattrname" for the attrui to show; without it,
        // the attribute's own name is used.
        symbol *msgname = attr_sym(attrholder, name, "msgattrname");
        snprintf(buf, sizeof buf, "@kivclass attrui @patching_position %.6f %.6f @attr %s", left,
                 top, (msgname ? msgname : name)->name);
        // For a box attribute "fontsize" at 12 the text is "sendbox fontsize 12", in quotes; the
        // prefix is left out when the held object has the attribute.
        edit = "\"" + std::string(attrholder == box ? "sendbox " : "") + msg + " " +
               attr_value_text(attrholder, name) + "\"";
    } else {
        // Three cases: 0 declared arguments make a finished message with nothing to edit; a
        // positive count gives that many placeholders; -1, a message the list does not hold, gets
        // a single "$1".
        const long n = declared_args(o, name);
        if (n == 0) {
            snprintf(buf, sizeof buf, "@kivclass message @patching_position %.6f %.6f @text %s",
                     left, top, msg);
        } else {
            edit = "\"" + std::string(msg) + " " + placeholders(n < 0 ? 1 : n) + "\"";
            snprintf(buf, sizeof buf, "@kivclass message @patching_position %.6f %.6f @text %s",
                     left, top, edit.c_str());
        }
    }
    // The text goes through "%s" because a message name may itself contain a percent sign, which
    // would be read as a format if buf were passed directly.
    t_dictionary *d = dictionary_sprintf("%s", buf);
    if (!d)
        return;
    // From here to the end of the transaction there is no return, so creating, connecting and
    // starting the edit stay inside it even when the box could not be made.
    jpatchercontroller_begintransaction(controller, "insertobject");
    jpatchercontroller_setpatcherview(controller, view);
    // kSelect is left out when there is text to edit, since the editing started below takes over.
    // The view is set on the controller for this one call and reset right after.
    object *made = jpatchercontroller_createobject(
        controller, d, edit.empty() ? kMoveAside | kSelect : kMoveAside);
    jpatchercontroller_setpatcherview(controller, nullptr);
    if (made)
        jpatchercontroller_connectobjects(controller, made, 0, box, inlet, "connect");
    if (made && view && !edit.empty()) {
        // Editing has to start first: the caret and region messages that follow do not name a box.
        atom a;
        atom_setobj(&a, made);
        object_method_typed(view, _sym_begineditbox, 1, &a, nullptr);
        const std::string own = edit.substr(1, edit.size() - 2);
        // Finds the space before the first "$". The opening quote and that space cancel out, so
        // the index is also that of the "$" in own. For "set $1 $2" it is 4: the region covers 5
        // characters from 4, and the caret goes to 9, ready for typing over the placeholders.
        const size_t dollar = edit.find(" $");
        if (dollar != std::string::npos) {
            // The region starts at the first "$" of the box's own text.
            const long start = (long)dollar;
            const long length = (long)own.size() - start;
            send_atoms(view, "seteditboxcaretposition", {long_atom(start + length)});
            send_atoms(view, "seteditboxhighlightedregion", {long_atom(start), long_atom(length)});
        } else {
            // A current value without a placeholder is not marked: the caret goes to the end with
            // an empty region.
            send_atoms(view, "seteditboxcaretposition", {long_atom((long)own.size())});
            send_atoms(view, "seteditboxhighlightedregion",
                       {long_atom((long)own.size()), long_atom(0)});
        }
    }
    jpatchercontroller_endtransaction(controller);
    object_free(d);
}

// Makes the box for a chosen quick reference item, connected to the first inlet. Only the item's
// first word counts; an empty item does nothing.
KIV_EXPORT void jbox_quickref_action(object *box, object *view, symbol *item)
{
    const std::string word = first_word(item ? item->name : nullptr);
    if (!word.empty())
        jbox_quickref_makeobject(box, view, 0, gensym(word.c_str()));
}

namespace {

// Shows help for the object list's hovered item. Submenu titles and empty texts leave the clue
// window as it is.
void objectlist_itemtrack(void *, const char *text, long, long, long, long submenu, void *)
{
    if (!text || !*text || submenu)
        return;
    char help[512] = "";
    symbol *name = gensym(text);
    // The digest is looked up under the class's help name when the name table gives one, while the
    // clue keeps the name shown in the menu as its title.
    if (nametab_helpname(help, name) == 0 && *help)
        name = gensym(help);
    const char *digest = object_refpage_digest(name);
    if (digest && *digest)
        jclue_writetext(0, text, digest);
    else
        jclue_clear();
}

}  // namespace

// Shows the class list as a popup with a submenu for each category, waits for the choice, and
// passes the chosen class name to the view as the box's text.
KIV_EXPORT void jbox_objectlist_show(object *box, object *view)
{
    long ncat = 0;
    symbol **categories = nullptr;
    finder_getcategories(&ncat, &categories);
    if (ncat <= 0 || !categories) {
        sysmem_freeptr(categories);
        return;
    }
    symbol *sys = preferences_defaultsystemfontname();
    t_jfont *font = jfont_create(sys && *sys->name ? sys->name : "Arial", 0, 1, 11.5);
    const t_jrgba text{0.239216, 0.207843, 0.207843, 1}, bg{0.956863, 0.984314, 0.843137, 1},
        hbg{0.847059, 0.866667, 0.752941, 1};
    auto styled = [&](t_jpopupmenu *m) {
        jpopupmenu_setfont(m, font);
        jpopupmenu_setcolors(m, text, bg, text, hbg);
    };
    t_jpopupmenu *menu = jpopupmenu_create();
    styled(menu);
    // Keeps the class symbols by category and index, as the ids encode them, so that a chosen id
    // leads back to its name after the arrays from finder_getclasses are freed.
    std::vector<std::vector<symbol *>> classes((size_t)ncat);
    // The submenus' looks are lent to the menu that holds them: they stay
    // until the popup is done.
    std::vector<t_jpopupmenu *> subs;
    for (long i = 0; i < ncat; i++) {
        long n = 0;
        symbol **names = nullptr;
        finder_getclasses(categories[i], &n, &names);
        t_jpopupmenu *sub = jpopupmenu_create();
        styled(sub);
        for (long j = 0; j < n; j++) {
            const long id = jbox_objectlist_itemid(i, j);
            // A category can show 199 classes at most; the next index gets id 0, and the rest are
            // left out. Stopping here keeps the stored positions equal to the indexes in the ids.
            if (!id)
                break;
            classes[(size_t)i].push_back(names[j]);
            jpopupmenu_additem(sub, (int)id, names[j]->name, nullptr, 0, 0, nullptr);
        }
        jpopupmenu_addsubmenu(menu, categories[i]->name, sub, 0);
        subs.push_back(sub);
        sysmem_freeptr(names);
    }
    // The hover callback takes no menu argument when it is set, so it is installed just around the
    // popup and removed as soon as that returns.
    jpopupmenu_setitemcallback(objectlist_itemtrack, nullptr);
    // Above the box, 60 pixels left of its left edge, in screen terms.
    t_rect r{};
    jbox_get_rect_for_view(box, view, &r);
    double cx = r.x - 60, cy = r.y;
    long sx = 0, sy = 0;
    if (view)
        object_method(view, _sym_canvastoscreen, &cx, &cy, &sx, &sy);
    const int chosen = jpopupmenu_popup_aboverect(menu, t_rect{(double)sx, (double)sy, 1, 1}, 0);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    long i = 0, j = 0;
    // A result of 0 or less is no choice. The decoded pair is checked against the stored lists
    // before it is used as an index.
    if (chosen > 0 && jbox_objectlist_decodeid(chosen, &i, &j) == 0 && i < ncat &&
        j < (long)classes[(size_t)i].size())
        object_method(view, _sym_insertboxtext, box, classes[(size_t)i][(size_t)j]->name);
    jpopupmenu_destroy(menu);
    for (t_jpopupmenu *sub : subs)
        jpopupmenu_destroy(sub);
    // The font is lent to the menu and its submenus, so it goes after them.
    jfont_destroy(font);
    sysmem_freeptr(categories);
}
