// The run-only program's object palette ("objectpalette", nobox, bound to
// "__objectpalette__"): icons read from the palette files of the
// "object-palettes" folders, in categories shown as tabs, in a palette
// patcher a patcher view shows in its holder window. The holder asks the
// palette what each gesture means ("clickaction", "keyaction", ...); a
// click on an icon makes a box of its class (or of a prototype of it) in the
// target view, as one undoable step. "All" lists every item, "Recent" the
// ones used last, and each class with prototypes has a hidden category of
// its own. Main thread.

#include "kiv/atomcalls.h"
#include "kiv/objectpalette.h"

#include "jpatcherlib/view/patcherview_hooks.h"  // the view asks for the palette through it

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jsonfile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/refpage.h"
#include "kiv/registry.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The items are held by pointer because object_alloc hands out raw memory and runs no C++
// constructor: category_new makes the vector and category_free deletes it. The same item may stand
// in several categories at once, so deleting a category leaves its items alone.
struct t_palettecategory {
    object ob;
    symbol *name;
    std::vector<t_dictionary *> *items;  // in item order; not owned
    long proto;                          // a class's hidden prototype category
};

// One icon shown: its box and the item it stands for.
struct Shown {
    // Both pointers are borrowed: the box belongs to the palette patcher, the item to the
    // palette's owned list. An entry's index in shown is also its cell number in the grid, which
    // resizing and the arrow keys rely on.
    object *box;
    t_dictionary *item;
};

// palette_new sets the vectors, the rectangles, the colour and the current name, and relies on
// object_alloc giving zeroed memory for the rest, since patcher, tab, target, holder and special
// are tested before anything else sets them.
struct t_objectpalette {
    object ob;
    // The first two positions are fixed: item_inall reads index 0 and add_recent index 1, so
    // nothing may be inserted before them.
    std::vector<t_palettecategory *> *categories;  // "All", "Recent", then as named
    // The one list items are freed from. An item that sits in "All", "Recent" and two named
    // categories is still listed here once.
    std::vector<t_dictionary *> *owned;            // every item dictionary made
    std::vector<Shown> *shown;
    // While prototypes are shown this is the name of their class, and construct and caption read
    // the class from it.
    symbol *current;
    symbol *remembered;  // to return to from "Recent"
    long special;        // a class's prototypes are shown
    std::string *typed;
    double lastkey;
    long total;
    object *patcher;
    object *tab;
    t_rect rect, spacing;
    t_jrgba color;
    t_palette_grid grid;
    // Opened over a view (objectpalette_open): the view, the holder view
    // showing the palette patcher (owned) and the canvas point new boxes go to.
    object *target;
    object *holder;
    t_pt place;
};

kivclass *g_palette_class, *g_category_class;
// Written by objectpalette_startup and by each accepted resize; all zero until then.
t_rect g_lastrect{};  // the newest palette's rectangle, for the preference
// The palette opened over each view, made on its first opening and freed
// with the view.
std::map<object *, t_objectpalette *> g_opened;

// ---- Items ----

symbol *item_sym(t_dictionary *d, const char *key)
{
    // A missing entry, or a null dictionary, gives null, so callers can chain lookups without
    // testing the item first.
    symbol *s = nullptr;
    return d && dictionary_getsym(d, S(key), &s) == 0 ? s : nullptr;
}

// For a plain item this is the class to make, for a prototype item the prototype's name within its
// class.
symbol *action_of(t_dictionary *d) { return item_sym(d, "palette_action"); }

bool is_proto(t_dictionary *d)
{
    int64_t v = 0;
    return d && dictionary_getlong(d, _sym_isproto, &v) == 0 && v;
}

// An empty caption counts as none, and the action's name takes its place.
symbol *caption_of(t_dictionary *d)
{
    symbol *c = item_sym(d, "palette_caption");
    return c && *c->name ? c : action_of(d);
}

// ---- Categories ----

void category_free(t_palettecategory *c) { delete c->items; }

t_palettecategory *category_new(symbol *name, long proto)
{
    auto *c = (t_palettecategory *)object_alloc(g_category_class);
    if (!c)
        return nullptr;
    c->name = name;
    c->items = new std::vector<t_dictionary *>;
    c->proto = proto;
    return c;
}

// Names are compared as symbol pointers, which holds as long as equal names share one symbol.
t_palettecategory *category_named(t_objectpalette *x, symbol *name)
{
    for (t_palettecategory *c : *x->categories)
        if (c->name == name)
            return c;
    return nullptr;
}

// A category that already exists is returned with its own proto flag, whatever the argument says.
// Null comes back when a new one cannot be allocated.
t_palettecategory *category_made(t_objectpalette *x, symbol *name, long proto)
{
    if (t_palettecategory *c = category_named(x, name))
        return c;
    t_palettecategory *c = category_new(name, proto);
    if (c)
        x->categories->push_back(c);
    return c;
}

// Inserted before the first item it orders before, so a new item goes
// before an equal one.
void category_insert(t_palettecategory *c, t_dictionary *item)
{
    auto at = std::find_if(c->items->begin(), c->items->end(), [&](t_dictionary *other) {
        // With items ordered 1, 3, 3 a new 3 stops at the first 3 and goes in at index 1. Files
        // read later therefore put their items ahead of equal ones from earlier files.
        return objectpalette_compareitems(item, other) <= 0;
    });
    c->items->insert(at, item);
}

// Prototype items are put straight into their class's category and not into "All", so a
// prototype's name finds nothing here unless a plain item has the same action.
t_dictionary *item_inall(t_objectpalette *x, symbol *action)
{
    for (t_dictionary *d : *(*x->categories)[0]->items)
        if (action_of(d) == action)
            return d;
    return nullptr;
}

// An item goes into "All" and every category it names.
void add_item(t_objectpalette *x, t_dictionary *item)
{
    // Ownership is taken first, so an item that names no category, and leaves by the early return
    // below, is still freed with the palette.
    x->owned->push_back(item);
    category_insert((*x->categories)[0], item);
    x->total++;
    long n = 0;
    atom *names = nullptr;
    if (dictionary_getatoms(item, _sym_palette_category, &n, &names) != 0)
        return;
    for (long i = 0; i < n; i++) {
        symbol *name = atom_gettype(names + i) == ATOM_SYM ? atom_getsym(names + i) : nullptr;
        // "All" is passed over because the item went in above; a second insertion would show it
        // twice. "Recent" has no such exception.
        if (!name || !*name->name || name == S("All"))
            continue;
        // The search keeps an item that names the same category twice from being listed twice.
        if (t_palettecategory *c = category_made(x, name, 0))
            if (std::find(c->items->begin(), c->items->end(), item) == c->items->end())
                category_insert(c, item);
    }
}

// The "box" dictionaries of a holder's "boxes" (a document's patcher or a
// prototype), in order.
std::vector<t_dictionary *> boxes_of(t_dictionary *holder)
{
    // The dictionaries returned still belong to the holder and are valid only while it lives.
    // Entries that are not objects, or have no box inside, are left out without ending the scan.
    std::vector<t_dictionary *> out;
    long n = 0;
    atom *boxes = nullptr;
    if (!holder || dictionary_getatoms(holder, _sym_boxes, &n, &boxes) != 0)
        return out;
    for (long i = 0; i < n; i++) {
        t_dictionary *wrapper =
            atom_gettype(boxes + i) == ATOM_OBJ ? (t_dictionary *)atom_getobj(boxes + i) : nullptr;
        t_dictionary *box = nullptr;
        if (wrapper && dictionary_getdictionary(wrapper, _sym_box, (object **)&box) == 0 && box)
            out.push_back(box);
    }
    return out;
}

t_dictionary *patcher_of(t_dictionary *document)
{
    t_dictionary *patcher = nullptr;
    return document && dictionary_getdictionary(document, _sym_patcher, (object **)&patcher) == 0
               ? patcher
               : nullptr;
}

// The boxes of a palette file that name an action and a picture.
void read_file(t_objectpalette *x, const fs::path &file)
{
    short folder = 0;
    if (path_fromnativefolder(file.parent_path().c_str(), &folder) != 0)
        return;
    t_dictionary *d = nullptr;
    if (dictionary_read(file.filename().c_str(), folder, &d) != 0 || !d)
        return;
    // Items are cloned because the boxes belong to the document, which is freed at the end of this
    // function while the items stay with the palette.
    for (t_dictionary *box : boxes_of(patcher_of(d)))
        if (action_of(box) && item_sym(box, "pic"))
            if (t_dictionary *item = dictionary_clone(box))
                add_item(x, item);
    object_free(d);
}

// Every JSON file of every "object-palettes" folder, in name order.
void read_palettes(t_objectpalette *x)
{
    // One folder is looked up, and the iterator does not descend into its subfolders. If the
    // folder is not found the palette simply starts with no items.
    short folder = 0;
    char native[KIV_PATH_MAX] = "";
    if (path_sysnameinpath("object-palettes", &folder) != 0 ||
        path_tonativefolder(folder, native, sizeof native) != 0)
        return;
    std::vector<fs::path> files;
    // With an error code the iterator's constructor does not throw: a folder that cannot be opened
    // gives an empty range.
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(native, ec))
        if (e.path().extension() == ".json")
            files.push_back(e.path());
    // A directory is iterated in no particular order. Sorting fixes both the order of equal items
    // and the order in which categories are first named, which becomes the order of the tabs.
    std::sort(files.begin(), files.end());
    for (const fs::path &f : files)
        read_file(x, f);
}

// Reads any list of numbers, a colour as well as a rectangle. Extra atoms are ignored; with fewer
// than count, out is left untouched and the answer is false.
bool box_rect(t_dictionary *box, const char *key, double *out, long count)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(box, S(key), &n, &v) != 0 || n < count)
        return false;
    for (long i = 0; i < count; i++)
        out[i] = atom_getfloat(v + i);
    return true;
}

// The model's properties: each from the first box that carries its key.
void read_model(t_objectpalette *x)
{
    short folder = 0;
    t_dictionary *d = nullptr;
    if (path_sysnameinpath("models", &folder) != 0 ||
        dictionary_read("palette-model.json", folder, &d) != 0 || !d)
        return;
    // A flag is set only once its values have been read, so a box that carries the key but too few
    // numbers leaves the search open for a later box. What no box supplies keeps the default from
    // palette_new.
    bool size = false, spacing = false, color = false;
    for (t_dictionary *box : boxes_of(patcher_of(d))) {
        if (!dictionary_hasentry(box, _sym_kivclass))
            continue;
        double v[4];
        if (!size && dictionary_hasentry(box, S("palette_size")) &&
            box_rect(box, "patching_rect", v, 4)) {
            x->rect = {v[0], v[1], v[2], v[3]};
            size = true;
        }
        if (!spacing && dictionary_hasentry(box, S("palette_icon_spacing")) &&
            box_rect(box, "patching_rect", v, 4)) {
            x->spacing = {v[0], v[1], v[2], v[3]};
            spacing = true;
        }
        if (!color && dictionary_hasentry(box, S("palette_color")) &&
            box_rect(box, "color", v, 4)) {
            x->color = {v[0], v[1], v[2], v[3]};
            color = true;
        }
    }
    object_free(d);
}

// ---- Prototypes ----

void add_prototypes(t_objectpalette *x, symbol *cls)
{
    // The category is made before the list is asked for, so a class without prototypes still has
    // an empty hidden one. palette_updateprototypes can then fill that same category when
    // prototypes appear.
    t_palettecategory *c = category_made(x, cls, 1);
    if (!c)
        return;
    long n = 0;
    atom *names = nullptr;
    if (prototype_getlist(cls, &n, &names) != 0 || n < 1 || !names)
        return;
    // The class's plain item leads its prototypes, so the ordinary object can still be picked
    // there. It is already owned through add_item and must not be added to owned again.
    if (t_dictionary *own = item_inall(x, cls))
        c->items->push_back(own);
    for (long i = 0; i < n; i++) {
        symbol *name = atom_gettype(names + i) == ATOM_SYM ? atom_getsym(names + i) : nullptr;
        if (!name || !*name->name)
            continue;
        t_dictionary *item = dictionary_new();
        dictionary_appendsym(item, _sym_kivclass, _sym_fpic);
        dictionary_appendsym(item, _sym_palette_action, name);
        dictionary_appendlong(item, _sym_isproto, 1);
        dictionary_appendsym(item, _sym_palette_caption, name);
        dictionary_appendsym(item, _sym_palette_order, _sym_last);
        t_dictionary *proto = nullptr;
        symbol *preview = nullptr;
        // An item with preview data gets no "pic" entry; make_icon then falls back on the generic
        // picture for it.
        if (prototype_getdictionary(cls, name, &proto) == 0 && proto &&
            dictionary_getsym(proto, _sym_preview_image, &preview) == 0 && preview)
            dictionary_appendsym(item, _sym_previewimagedata, preview);
        else
            dictionary_appendsym(item, _sym_pic, S("generic.svg"));
        if (proto)
            object_free(proto);
        // Items are appended in the order of the prototype list, not sorted, and are owned by the
        // palette like those read from files.
        x->owned->push_back(item);
        c->items->push_back(item);
    }
    sysmem_freeptr(names);
}

// Applies the same test to names as add_prototypes, so the count agrees with the prototype icons
// made from the same list; the class's plain item is not counted.
long protocount(symbol *cls)
{
    long n = 0;
    atom *names = nullptr;
    if (!cls || prototype_getlist(cls, &n, &names) != 0)
        return 0;
    long count = 0;
    for (long i = 0; i < n; i++)
        if (atom_gettype(names + i) == ATOM_SYM && *atom_getsym(names + i)->name)
            count++;
    sysmem_freeptr(names);
    return count;
}

// ---- Showing a category ----

void calcspacing(t_objectpalette *x, long n)
{
    objectpalette_calcspacing(x->rect.width, x->rect.height, x->spacing.x, x->spacing.y, n,
                              &x->grid);
}

t_rect cell(const t_objectpalette *x, long k)
{
    // At least one column is assumed so that the division below is defined. With 5 columns, steps
    // of 90 and spacing 12 and 40, cell 7 is column 2 of row 1: x = 2 * 90 + 12 = 192, y = 90 + 40
    // = 130.
    const long columns = std::max(1L, x->grid.columns);
    return {(double)(k % columns) * x->grid.hstep + x->spacing.x,
            (double)(k / columns) * x->grid.vstep + x->spacing.y, x->grid.iconsize,
            x->grid.iconsize};
}

// Deletes the boxes but not the items they stand for. Entries exist only while there is a patcher
// to delete from: build_category needs one to add them, and palette_notify empties the list when
// the patcher goes.
void clear_shown(t_objectpalette *x)
{
    for (const Shown &s : *x->shown)
        jpatcher_deleteobj(x->patcher, s.box);
    x->shown->clear();
}

// The icon of an item: its picture file, or the generic one for a
// prototype whose picture is inside its preview data.
object *make_icon(t_objectpalette *x, t_dictionary *item, const t_rect &r)
{
    symbol *pic = item_sym(item, "pic");
    if (!pic)
        pic = S("generic.svg");
    return newobject_sprintf(x->patcher,
                             "@kivclass svgcolor @patching_rect %.6f %.6f %.6f %.6f "
                             "@filename %s",
                             r.x, r.y, r.width, r.height, pic->name);
}

void build_category(t_objectpalette *x, t_palettecategory *c)
{
    clear_shown(x);
    if (!c || !x->patcher)
        return;
    // The grid has to be worked out for the new number of items before cell is called, since cell
    // reads it.
    calcspacing(x, (long)c->items->size());
    // Counts the boxes made, not the items tried, so a skipped item leaves no gap and box k stands
    // both in cell k and at index k of shown.
    long k = 0;
    for (t_dictionary *item : *c->items) {
        object *box = make_icon(x, item, cell(x, k));
        if (!box)
            continue;  // a box that cannot be made is skipped
        x->shown->push_back({box, item});
        k++;
    }
    x->current = c->name;
}

// An unknown name leaves the present icons as they are.
void show_named(t_objectpalette *x, symbol *name)
{
    if (t_palettecategory *c = category_named(x, name))
        build_category(x, c);
}

// The pointer leads into the shown vector and is invalid after the next build_category. A null box
// matches no entry, since only boxes that were made are stored.
const Shown *shown_of(t_objectpalette *x, object *box)
{
    for (const Shown &s : *x->shown)
        if (s.box == box)
            return &s;
    return nullptr;
}

// ---- Gestures ----

object *arg_obj(long argc, atom *argv, long i)
{
    // Gives null for an argument that is absent or not an object. In the gesture messages argument
    // 0 is the target view and argument 2 the box under the gesture.
    return argc > i && atom_gettype(argv + i) == ATOM_OBJ ? (object *)atom_getobj(argv + i)
                                                          : nullptr;
}

void add_recent(t_objectpalette *x, symbol *action)
{
    t_palettecategory *recent = (*x->categories)[1];
    std::vector<t_dictionary *> &items = *recent->items;
    if (!items.empty() && action_of(items.front()) == action)
        return;
    // The item is looked up in "All" by its action, so a prototype whose name is no item there
    // leaves the list unchanged.
    t_dictionary *item = item_inall(x, action);
    if (!item)
        return;
    // Removing before inserting moves an item to the front without a duplicate: with b, a in the
    // list, using a gives a, b. The icons on display are not rebuilt here.
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    items.insert(items.begin(), item);
}

// Where a new box goes: the point the palette was opened at over that view,
// else the centre of what the view shows.
void place_in(t_objectpalette *x, object *view, t_dictionary *box)
{
    atom at[2];
    // The stored point applies only to the view the palette was opened over; its coordinates mean
    // nothing in another view.
    if (view && view == x->target) {
        atom_setfloat(at, x->place.x);
        atom_setfloat(at + 1, x->place.y);
    } else {
        t_rect v{};
        object_method(view, _sym_getvisiblecanvasrect, &v);
        // The offsets set the box's corner a little up and left of the centre, and zero is the
        // lowest coordinate. A visible area at x 200, 600 wide, gives 200 + 300 - 50 = 450.
        atom_setfloat(at, std::max(0.0, v.x + v.width / 2 - 50));
        atom_setfloat(at + 1, std::max(0.0, v.y + v.height / 2 - 11));
    }
    dictionary_deleteentry(box, _sym_patching_position);
    dictionary_appendatoms(box, _sym_patching_position, 2, at);
}

// Makes the boxes in the view's patcher through its edit controller: one
// undoable step.
void make_boxes(object *view, const std::vector<t_dictionary *> &boxes)
{
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller || boxes.empty())
        return;
    std::vector<atom> args(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&args[i], boxes[i]);
    // The controller knows the view only for the length of the call; it is set back to null so
    // that no pointer to the view remains there afterwards.
    jpatchercontroller_setpatcherview(controller, view);
    jpatchercontroller_newobjects(controller, 1, (long)args.size(), args.data());
    jpatchercontroller_setpatcherview(controller, nullptr);
}

// Does nothing without a view or an action. A plain item becomes one new box, while a prototype
// brings the boxes stored for it, or its binbuf when it has no boxes.
void construct(t_objectpalette *x, object *view, t_dictionary *item)
{
    symbol *action = action_of(item);
    if (!view || !action)
        return;
    if (!is_proto(item)) {
        // A class with a box of its own is made as itself, any other as an
        // object box holding its name.
        kivclass *c = class_findbyname(_sym_box, action);
        // A user interface class found under "box" is made directly. Other names, unknown ones
        // included, become the text of a newobj box, and newobj itself takes that second path too.
        t_dictionary *box =
            c && class_is_ui(c) && action != _sym_newobj
                ? dictionary_sprintf("@kivclass %s @patching_position 0. 0. @orderfront 1",
                                     action->name)
                : dictionary_sprintf("@kivclass newobj @text %s @patching_position 0. 0. "
                                     "@orderfront 1",
                                     action->name);
        if (!box)
            return;
        // Replaces the 0, 0 position the dictionary was written with.
        place_in(x, view, box);
        object *patcher = patcherview_get_patcher(view);
        if (object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr) {
            jpatchercontroller_setpatcherview(controller, view);
            jpatchercontroller_createobject(controller, box, 1 | 16);
            jpatchercontroller_setpatcherview(controller, nullptr);
        }
        object_free(box);
        return;
    }
    t_dictionary *proto = nullptr;
    // The class is taken from the current category, not from the item, which names only the
    // prototype. This works because prototype items are shown under their class's name, so the
    // category must not change before this call.
    prototype_getdictionary(x->current, action, &proto);
    std::vector<t_dictionary *> boxes = boxes_of(proto);
    if (!boxes.empty()) {
        // Just the first box is given the prototype's name and the new position; the others are
        // passed on as stored.
        dictionary_appendsym(boxes.front(), _sym_prototypename, action);
        place_in(x, view, boxes.front());
        make_boxes(view, boxes);
    } else {
        // A prototype without a "boxes" list is tried as a binbuf, which the view pastes by its
        // own method. The binbuf is freed here when that call returns.
        t_binbuf *b = nullptr;
        if (prototype_getbinbuf(x->current, action, &b) == 0 && b) {
            atom a[2];
            atom_setobj(a, b);
            atom_setsym(a + 1, action);
            object_method_typed(view, _sym_prototype_binbuf, 2, a, nullptr);
            object_free(b);
        }
    }
    // Freed last, because the boxes passed on above are parts of this dictionary.
    if (proto)
        object_free(proto);
}

void create_from(t_objectpalette *x, object *view, const Shown &s)
{
    add_recent(x, action_of(s.item));
    construct(x, view, s.item);
    jclue_clear();
}

long palette_clickaction(t_objectpalette *x, symbol *, long argc, atom *argv, atom *rv)
{
    object *view = arg_obj(argc, argv, 0), *box = arg_obj(argc, argv, 2);
    // The test for a null box matters: without it a click on no box would match a tab that was not
    // made.
    if (box && box == x->tab) {
        atom_setlong(rv, 255);
        return 0;
    }
    const Shown *s = shown_of(x, box);
    if (!s) {
        atom_setlong(rv, 0);
        return 0;
    }
    create_from(x, view, *s);
    atom_setlong(rv, 1);
    return 0;
}

// The title and text of an icon's hover help, and its caption.
symbol *caption(t_objectpalette *x, const Shown &s)
{
    // Besides returning the caption, this writes the hover help, so asking for a caption changes
    // the text on display.
    symbol *cap = caption_of(s.item);
    symbol *action = action_of(s.item);
    if (!cap || !action)
        return nullptr;
    const bool proto = is_proto(s.item);
    std::string title = proto ? action->name : cap->name;
    // "big.json" becomes "big". The length test leaves a name that is nothing but ".json" whole
    // instead of making the title empty.
    if (proto && title.size() > 5 && title.compare(title.size() - 5, 5, ".json") == 0)
        title.resize(title.size() - 5);
    // A prototype is described by its class's reference page, and that class is the current
    // category.
    symbol *cls = proto ? x->current : action;
    const char *digest = object_refpage_digest(cls);
    if (!digest || !*digest)
        digest = "No description available";
    char text[1024];
    // Both formats take the digest and then the class name, so they can share the arguments. A
    // digest too long for the buffer is cut off.
    snprintf(text, sizeof text,
             proto ? "%s. Click to create a prototype instance of the %s object"
                   : "%s. Click to create an instance of the %s object",
             digest, cls->name);
    jclue_writetext(0, title.c_str(), text);
    return cap;
}

long palette_caption(t_objectpalette *x, symbol *, long argc, atom *argv, atom *rv)
{
    const Shown *s = shown_of(x, arg_obj(argc, argv, 2));
    symbol *cap = s ? caption(x, *s) : nullptr;
    if (cap)
        atom_setsym(rv, cap);
    else
        atom_setlong(rv, 0);
    return 0;
}

long palette_trackaction(t_objectpalette *x, symbol *s, long argc, atom *argv, atom *rv)
{
    object *box = arg_obj(argc, argv, 2);
    if (box && box == x->tab) {
        jclue_writemessage("objectpalette", "tab");
        atom_setsym(rv, S("__track__"));
        return 0;
    }
    return palette_caption(x, s, argc, argv, rv);
}

long palette_specialcount(t_objectpalette *x, symbol *, long argc, atom *argv, atom *rv)
{
    const Shown *s = shown_of(x, arg_obj(argc, argv, 2));
    // Zero is the answer for anything but a plain item outside a prototype category, so prototypes
    // cannot be opened a second level down.
    atom_setlong(rv, x->special || !s || is_proto(s->item) ? 0 : protocount(action_of(s->item)));
    return 0;
}

long palette_specialclick(t_objectpalette *x, symbol *, long argc, atom *argv, atom *rv)
{
    const Shown *s = shown_of(x, arg_obj(argc, argv, 2));
    // The category is found before build_category runs, which empties shown and leaves s pointing
    // at nothing valid.
    t_palettecategory *c = s ? category_named(x, action_of(s->item)) : nullptr;
    if (!c || !c->proto) {
        atom_setlong(rv, 0);
        return 0;
    }
    build_category(x, c);
    // Set after the category is built. It makes palette_notify rebuild when a tab is chosen, even
    // if the name it finds is the current one.
    x->special = 1;
    // No tab stands for a hidden category, hence -1. Should the tab report this as a change,
    // palette_notify finds no category with that number and leaves the prototypes on display.
    if (x->tab)
        object_method_long(x->tab, _sym_int, -1, nullptr);
    atom_setlong(rv, 1);
    return 0;
}

// The best box for the typed text: see the header.
object *typeahead_match(t_objectpalette *x)
{
    // Walks the icons once, keeping the best so far. With "bang" and "button" shown, typing "ba"
    // keeps "bang", as its second letter matches; typing "bz" moves to "button", because u is
    // nearer below z than a is.
    const std::string &t = *x->typed;
    const Shown *best = nullptr;
    std::string bestcap;
    for (const Shown &s : *x->shown) {
        symbol *c = caption_of(s.item);
        std::string cap = c ? c->name : "";
        // palette_keyaction stores typed letters in lower case, so the captions are lowered to
        // match.
        std::transform(cap.begin(), cap.end(), cap.begin(), ::tolower);
        if (!best) {
            best = &s;
            bestcap = cap;
            continue;
        }
        // The first place the two captions differ decides; a caption that
        // ends first keeps the best, unless it is the best's.
        for (size_t i = 0; i < t.size(); i++) {
            if (i >= cap.size())
                break;
            // A best caption that has already ended counts as a zero character here, which cannot
            // equal a typed letter.
            const char b = i < bestcap.size() ? bestcap[i] : '\0', o = cap[i], want = t[i];
            if (b == o)
                continue;
            if (b != want &&
                (o == want || (o > want && b > want) || (o < want && b < want && o > b))) {
                best = &s;
                bestcap = cap;
            }
            break;
        }
    }
    // The first letter must match in any case. Typing "z" with no caption beginning with z selects
    // nothing, although the loop ends with some best icon.
    if (!best || t.empty() || bestcap.empty() || bestcap[0] != t[0])
        return nullptr;
    return best->box;
}

long index_of(t_objectpalette *x, object *box)
{
    for (size_t i = 0; i < x->shown->size(); i++)
        if ((*x->shown)[i].box == box)
            return (long)i;
    return -1;
}

long palette_keyaction(t_objectpalette *x, symbol *, long argc, atom *argv, atom *rv)
{
    object *view = arg_obj(argc, argv, 0), *selected = arg_obj(argc, argv, 2);
    const long code = objectpalette_keycode(argc > 3 ? (long)atom_getlong(argv + 3) : 0);
    const double now = clock_gettime_ms();
    const bool printable = code >= 1 && code <= 255;
    // The typed text lasts as long as the pauses between letters are at most a second; any key
    // outside 1 to 255 ends it at once.
    if (!printable || now - x->lastkey > 1000)
        x->typed->clear();
    const long n = (long)x->shown->size();
    const long at = index_of(x, selected);
    const long columns = std::max(1L, x->grid.columns);
    // -1 cannot mark "no selection key", because going to the previous icon in an empty palette
    // yields n - 1 = -1.
    long to = -2;  // -2: no selection key
    switch (code) {
    case KEY_PALETTE_NEXT:
        to = at < 0 ? 0 : std::min(at + 1, n - 1);
        break;
    case KEY_PALETTE_PREVIOUS:
        to = at < 0 ? n - 1 : std::max(at - 1, 0L);
        break;
    case KEY_PALETTE_DOWN:
        // Stays put when there is no icon straight below. With 7 icons in 3 columns, 2 goes to 5,
        // but 5 would need index 8 and remains 5.
        to = at < 0 ? 0 : (at + columns < n ? at + columns : at);
        break;
    case KEY_PALETTE_UP:
        to = at < 0 ? n - 1 : (at - columns >= 0 ? at - columns : at);
        break;
    default:
        break;
    }
    if (to != -2) {
        // The new selection is only answered, not applied here. An empty palette answers null.
        atom_setobj(rv, n > 0 && to >= 0 ? (*x->shown)[(size_t)to].box : nullptr);
        return 0;
    }
    if (code == KEY_PALETTE_TAB) {
        const bool shift = argc > 4 && atom_getlong(argv + 4);
        // The icons are not changed here: that happens in palette_notify once the tab reports a
        // new activetab.
        if (x->tab)
            object_method(x->tab, S(shift ? "prev" : "next"));
        atom_setlong(rv, 0);
        return 0;
    }
    if (code == KEY_PALETTE_CREATE) {
        const Shown *s = shown_of(x, selected);
        if (s)
            create_from(x, view, *s);
        atom_setlong(rv, s ? 1 : 0);
        return 0;
    }
    if (printable) {
        x->lastkey = now;
        // Keeps the text to at most 127 characters; the next letter starts a new one.
        if (x->typed->size() >= 127)
            x->typed->clear();
        x->typed->push_back((char)std::tolower((int)code));
        atom_setobj(rv, typeahead_match(x));
        return 0;
    }
    atom_setlong(rv, code == KEY_PALETTE_CLOSE ? 1 : 0);
    return 0;
}

void palette_resizeaction(t_objectpalette *x, double width, double height)
{
    // A holder window not yet placed has no size; the palette keeps its own.
    if (width < 1 || height < 1)
        return;
    // The size alone is taken over; the position stays as it was. The grid is then worked out for
    // the boxes actually shown and each one moved to its new cell.
    x->rect.width = width;
    x->rect.height = height;
    g_lastrect = x->rect;
    calcspacing(x, (long)x->shown->size());
    for (size_t k = 0; k < x->shown->size(); k++) {
        const t_rect r = cell(x, (long)k);
        jbox_set_patching_rect((*x->shown)[k].box, &r);
    }
    if (x->tab) {
        // The same margins as in make_tab: 12 at either side, so a palette 554 wide has a tab box
        // of 530.
        const t_rect r{12, 8, width - 24, 22};
        jbox_set_patching_rect(x->tab, &r);
    }
}

void drop_holder(t_objectpalette *x)
{
    if (object *holder = x->holder) {
        // Cleared before the view is freed, so that anything calling back into the palette
        // meanwhile finds no holder and cannot free it twice.
        x->holder = nullptr;
        object_free(holder);
    }
}

void palette_release(t_objectpalette *x, symbol *, long, atom *) { object_free(x); }

// Handles three notices: the end of the target view, the end of the palette's own patcher, and a
// change of the active tab. Others are ignored.
void palette_notify(t_objectpalette *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The view the palette was opened over goes: its window goes at once
    // (it points at the view), the palette once the view's notice is over.
    if (msg == _sym_free && x->target && sender == x->target) {
        object_detach_byptr(x, x->target);
        // The map is keyed by the view, so the entry must go while target still names it. With
        // target null, palette_free later skips this step.
        g_opened.erase(x->target);
        x->target = nullptr;
        drop_holder(x);
        defer_low(x, as_method(palette_release), nullptr, 0, nullptr);
        return;
    }
    // The patcher tells of its boxes' going too: only its own has no data.
    if (msg == _sym_free && sender == x->patcher && !data) {
        // The icons and the tab box go with their patcher, so the pointers are just forgotten;
        // deleting the boxes through clear_shown would use a patcher that is ending.
        x->patcher = nullptr;
        x->tab = nullptr;
        x->shown->clear();
        return;
    }
    if (msg != _sym_attr_modified || !x->tab || sender != x->tab)
        return;
    if (!data || (symbol *)object_method(data, _sym_getname) != _sym_activetab)
        return;
    const int64_t index = object_attr_getlong(x->tab, _sym_activetab);
    // The tabs list the visible categories in order.
    int64_t i = 0;
    // Hidden categories take no number. With "All", "Recent", a hidden class category and "Audio",
    // tab 2 is "Audio". make_tab skips the same categories, and the two must agree.
    for (t_palettecategory *c : *x->categories) {
        if (c->proto)
            continue;
        if (i++ == index) {
            if (c->name != x->current || x->special)
                build_category(x, c);
            x->special = 0;
            return;
        }
    }
}

void palette_holderoptions(t_objectpalette *, long *options) { *options = 3; }

// Prototype items are freed and made anew, but the category object itself stays, so pointers to it
// remain good.
void palette_updateprototypes(t_objectpalette *x, symbol *cls)
{
    t_palettecategory *c = category_named(x, cls);
    if (c && c->proto) {
        for (t_dictionary *item : *c->items)
            if (is_proto(item)) {
                // Taken out of owned before being freed, or palette_free would free it again. The
                // class's plain item fails the is_proto test and is kept.
                x->owned->erase(std::remove(x->owned->begin(), x->owned->end(), item),
                                x->owned->end());
                object_free(item);
            }
        c->items->clear();
    }
    add_prototypes(x, cls);
    // If this class is on display, its shown entries still point at the items just freed. The
    // rebuild must follow at once; it is harmless because clear_shown uses the boxes and not the
    // items.
    if (x->special && x->current == cls)
        show_named(x, cls);
}

void palette_showrecent(t_objectpalette *x)
{
    // A second request while "Recent" is showing must not overwrite the remembered category with
    // "Recent" itself.
    if (x->current == S("Recent"))
        return;
    x->remembered = x->current;
    show_named(x, S("Recent"));
    // "Recent" is the second category and neither of the first two is hidden, so its tab is number
    // 1.
    if (x->tab)
        object_method_long(x->tab, _sym_set, 1, nullptr);
}

void palette_invisaction(t_objectpalette *x)
{
    // Goes back only if "Recent" is still showing; a category picked in the meantime stays. The
    // remembered name is dropped either way.
    if (x->current == S("Recent") && x->remembered)
        show_named(x, x->remembered);
    x->remembered = nullptr;
}

void palette_getrect(t_objectpalette *x, t_rect *r)
{
    if (r)
        *r = x->rect;
}

void palette_getcategories(t_objectpalette *x, long *count, t_palettecategory ***out)
{
    if (count)
        *count = (long)x->categories->size();
    // This is the vector's own storage, not a copy. It must not be freed, and adding a category
    // may make it invalid.
    if (out)
        *out = x->categories->data();
}

void palette_free(t_objectpalette *x)
{
    // The holder view shows the palette patcher: it goes first.
    drop_holder(x);
    // Reached when the palette is freed while its view still lives. After the view's own notice,
    // target is already null.
    if (x->target) {
        object_detach_byptr(x, x->target);
        g_opened.erase(x->target);
        x->target = nullptr;
    }
    if (x->patcher) {
        // Detached first, so that freeing the patcher does not send its notice to a palette that
        // is half gone.
        object_detach_byptr(x, x->patcher);
        object *p = x->patcher;
        x->patcher = nullptr;
        object_free(p);
    }
    // Categories drop only their lists; the items are freed once, from owned, in the loop that
    // follows.
    for (t_palettecategory *c : *x->categories)
        object_free(c);
    for (t_dictionary *d : *x->owned)
        object_free(d);
    delete x->categories;
    delete x->owned;
    delete x->shown;
    delete x->typed;
    // A later palette may have taken over the name, and its binding must survive the end of this
    // one.
    if (S("__objectpalette__")->thing == &x->ob)
        S("__objectpalette__")->thing = nullptr;
}

t_objectpalette *palette_new()
{
    auto *x = (t_objectpalette *)object_alloc(g_palette_class);
    if (!x)
        return nullptr;
    x->categories = new std::vector<t_palettecategory *>;
    x->owned = new std::vector<t_dictionary *>;
    x->shown = new std::vector<Shown>;
    x->typed = new std::string;
    x->rect = {78, 289, 554, 256};
    x->spacing = {12, 40, 60, 80};
    x->color = {0, 0, 0, 0.6};
    x->current = S("All");
    // These two must be made first and in this order, as their positions are used directly
    // elsewhere.
    category_made(x, S("All"), 0);
    category_made(x, S("Recent"), 0);
    return x;
}

// The tab box over the icons: one tab per category a user picks.
void make_tab(t_objectpalette *x)
{
    std::string tabs;
    for (t_palettecategory *c : *x->categories)
        if (!c->proto) {
            std::string name = c->name->name;
            // Tab names are separated by spaces, so a name with a space, tab, quote or backslash
            // is quoted and its quotes and backslashes escaped: My "Own" becomes "My \"Own\"".
            const bool quote = name.find_first_of(" \t\"\\") != std::string::npos;
            if (quote) {
                std::string q = "\"";
                for (char ch : name) {
                    if (ch == '"' || ch == '\\')
                        q += '\\';
                    q += ch;
                }
                name = q + "\"";
            }
            tabs += name + " ";
        }
    x->tab = newobject_sprintf(
        x->patcher,
        "@kivclass tab @patching_rect %.6f %.6f %.6f %.6f @fontsize 11.6 @fontname Arial "
        "@fontface bold @tabs %s @mode 1\t\t@round 18 @textcolor 1. 1. 1. 1. @tabcolor .28 .28 "
        ".28 .49 @htextcolor 1. .71 .26 1. @htabcolor .28 .28 .28 .86\t\t@clicktextcolor 1. 1. "
        "1. 1. @clicktabcolor .28 .28 .28 .6 @hovertextcolor .78 .78 .78 1. @hovertabcolor .28 "
        ".28 .28 .4  @spacing_x 8",
        12., 8., x->rect.width - 24, 22., tabs.c_str());
    if (!x->tab)
        return;
    // The first tab is chosen before the palette attaches to the box, so this causes no notice and
    // no second build of "All", which is already shown.
    object_method_long(x->tab, _sym_int, 0, nullptr);
    object_attach_byptr_register(x, x->tab, _sym_nobox);
}

}  // namespace

// Codes outside the table pass through unchanged, which is how ordinary characters reach the typed
// text.
KIV_EXPORT long objectpalette_keycode(long code)
{
    // The toolkit's codes of the keys the palette moves, creates and closes by.
    const struct {
        int toolkit;
        long palette;
    } keys[] = {
        {juce::KeyPress::rightKey, KEY_PALETTE_NEXT},
        {juce::KeyPress::leftKey, KEY_PALETTE_PREVIOUS},
        {juce::KeyPress::downKey, KEY_PALETTE_DOWN},
        {juce::KeyPress::upKey, KEY_PALETTE_UP},
        {juce::KeyPress::tabKey, KEY_PALETTE_TAB},
        {juce::KeyPress::returnKey, KEY_PALETTE_CREATE},
        {juce::KeyPress::escapeKey, KEY_PALETTE_CLOSE},
    };
    for (const auto &k : keys)
        if (code == k.toolkit)
            return k.palette;
    return code;
}

// The classes are registered on the first call only, but every call makes a new palette and binds
// the name to it, or to null on failure. An earlier palette is not freed here and lives on without
// the name.
KIV_EXPORT void objectpalette_init(void)
{
    if (!g_category_class) {
        kivclass *c = class_new("palettecategory", nullptr, as_method(category_free),
                                sizeof(t_palettecategory), nullptr, 0);
        class_register(_sym_nobox, c);
        g_category_class = c;
    }
    if (!g_palette_class) {
        kivclass *c = class_new("objectpalette", nullptr, as_method(palette_free),
                                sizeof(t_objectpalette), nullptr, 0);
        const std::pair<const char *, method> actions[] = {
            {"clickaction", as_method(palette_clickaction)},
            {"doubleclickaction", as_method(palette_clickaction)},
            {"trackaction", as_method(palette_trackaction)},
            {"keyaction", as_method(palette_keyaction)},
            {"caption", as_method(palette_caption)},
            {"specialcount", as_method(palette_specialcount)},
            {"specialclick", as_method(palette_specialclick)},
        };
        // These handlers share one signature and put their answer in rv.
        for (const auto &[name, fn] : actions)
            class_addmethod(c, fn, name, ATOM_GIMMEBACK, 0);
        class_addmethod(c, as_method(palette_resizeaction), "resizeaction", ATOM_FLOAT, ATOM_FLOAT,
                        0);
        class_addmethod(c, as_method(palette_notify), "notify", ATOM_CANT, 0);
        class_addmethod(c, as_method(palette_holderoptions), "holderoptions", ATOM_CANT, 0);
        class_addmethod(c, as_method(palette_updateprototypes), "updateprototypes", ATOM_SYM, 0);
        class_addmethod(c, as_method(palette_showrecent), "showrecent", 0);
        class_addmethod(c, as_method(palette_invisaction), "invisaction", 0);
        class_addmethod(c, as_method(palette_getrect), "getrect", ATOM_CANT, 0);
        class_addmethod(c, as_method(palette_getcategories), "getcategories", ATOM_CANT, 0);
        class_register(_sym_nobox, c);
        g_palette_class = c;
    }
    t_objectpalette *x = palette_new();
    S("__objectpalette__")->thing = x ? &x->ob : nullptr;
}

KIV_EXPORT object *objectpalette_startup(object **palette, const t_rect *rect)
{
    objectpalette_init();
    auto *x = (t_objectpalette *)S("__objectpalette__")->thing;
    // Handed out before the patcher exists. If the function then returns null, the caller may
    // still hold a palette and has to free it, as objectpalette_open does.
    if (palette)
        *palette = x ? &x->ob : nullptr;
    if (!x)
        return nullptr;
    // Must come before the prototypes are added, since the classes to ask about are the actions of
    // the items in "All".
    read_palettes(x);
    read_model(x);
    // A given rectangle overrides the model's; one with neither width nor height counts as not
    // given.
    if (rect && (rect->width != 0 || rect->height != 0))
        x->rect = *rect;
    g_lastrect = x->rect;
    // Loops over a copy of the list, so a category that grows inside add_prototypes cannot upset
    // the iteration.
    for (t_dictionary *item :
         std::vector((*x->categories)[0]->items->begin(), (*x->categories)[0]->items->end()))
        if (symbol *cls = action_of(item))
            add_prototypes(x, cls);
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title object-palette @enablehscroll 0 @enablevscroll 0 "
        "@bgcolor %.6f %.6f %.6f %.6f @presentation 0 @boxfadetime 0 @toolbarid \"\"",
        x->rect.x, x->rect.y, x->rect.width, x->rect.height, x->color.red, x->color.green,
        x->color.blue, x->color.alpha);
    t_dictionary *wrapped = dictionary_new();
    dictionary_appenddictionary(wrapped, _sym_patcher, (object *)d);
    x->patcher = jpatcher_new_fromdictionary(wrapped);
    object_free(wrapped);
    if (!x->patcher)
        return nullptr;
    object_attach_byptr_register(x, x->patcher, _sym_nobox);
    show_named(x, S("All"));
    // Comes after the files are read, because the tab names are written once, from the categories
    // that exist now. Those made later by palette_updateprototypes are hidden and need no tab.
    make_tab(x);
    return x->patcher;
}

// The view's double click on an empty place asks for the palette there.
namespace {
[[maybe_unused]] const bool g_hooks = [] {
    g_view_tool_hooks.objectpalette_open = objectpalette_open;
    return true;
}();
}  // namespace

// Gives 1 when the palette has been shown and 0 when the view has no patcher or a piece cannot be
// made. Later openings over the same view reuse its palette, with its category, recent items and
// size.
KIV_EXPORT long objectpalette_open(object *view, double x, double y)
{
    if (!view || !patcherview_get_patcher(view))
        return 0;
    auto found = g_opened.find(view);
    t_objectpalette *p = found == g_opened.end() ? nullptr : found->second;
    if (!p) {
        object *made = nullptr;
        object *patcher = objectpalette_startup(&made, nullptr);
        p = (t_objectpalette *)made;
        if (!patcher) {
            if (made)
                object_free(made);
            return 0;
        }
        atom a[4];
        atom_setobj(a, patcher);
        atom_setsym(a + 1, _sym_jpatcherholder);
        atom_setobj(a + 2, view);
        atom_setobj(a + 3, made);
        p->holder = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 4, a);
        // Nothing has been recorded for the view yet, so freeing the palette is the whole
        // clean-up.
        if (!p->holder) {
            object_free(made);
            return 0;
        }
        // The target, the attachment and the map entry are set together and undone together, in
        // palette_notify or palette_free.
        p->target = view;
        object_attach_byptr_register(p, view, _sym_nobox);
        g_opened[view] = p;
    }
    // Renewed at every opening, so a reused palette puts boxes at the latest point.
    p->place = {x, y};
    // The window opens just below the point, kept on its display.
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, x, y, &sx, &sy);
    t_rect r{(double)sx, (double)sy + 12, p->rect.width, p->rect.height};
    // Without a running message manager the displays are not asked, and the window keeps the
    // unadjusted position.
    if (juce::MessageManager::getInstanceWithoutCreating()) {
        const auto *display =
            juce::Desktop::getInstance().getDisplays().getDisplayForPoint({(int)sx, (int)sy});
        if (display) {
            const juce::Rectangle<int> area = display->userArea;
            // On an area from 0 to 1440 a window 554 wide asked for at 1200 moves to 1440 - 554 =
            // 886. The inner maximum keeps the upper bound from falling below the lower one, which
            // std::clamp requires; a window wider than the area starts at its left edge.
            r.x = std::clamp(r.x, (double)area.getX(),
                             std::max((double)area.getX(), area.getRight() - r.width));
            r.y = std::clamp(r.y, (double)area.getY(),
                             std::max((double)area.getY(), area.getBottom() - r.height));
        }
    }
    // The point is passed as whole numbers, so its fraction is lost here, while place keeps it.
    object_method(view, _sym_showtarget, (void *)1, (void *)(t_ptr_int)x, (void *)(t_ptr_int)y);
    // Placed once shown: showing gives the window the view's own size.
    patcherview_set_visible(p->holder, 1);
    object *window = nullptr;
    object_method(p->holder, _sym_getholder, &window);
    if (window)
        object_method(window, _sym_setrect, &r);
    return 1;
}

KIV_EXPORT long objectpalette_getlastrect(t_rect *r)
{
    if (!r)
        return -1;
    *r = g_lastrect;
    return 0;
}
