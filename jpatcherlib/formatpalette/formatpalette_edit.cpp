// What the format palette's controls change: every change goes through one
// write routine that wraps it in an undoable transaction of the targets'
// patcher controller (or adds it to the transaction a colour well holds open
// for a whole drag); the style, font and size menus, the bold and italic
// halves, the justification buttons, colour changes, the override bar and
// the refresh that follows a target's attribute change. Main thread only.

#include "jpatcherlib/formatpalette/formatpalette_internal.h"

#include "kiv/atom.h"
#include "kiv/attrquery.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/fontpanel.h"
#include "kiv/jedit.h"
#include "kiv/jfill.h"
#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "kiv/method.h"
#include "kiv/objectlist_edit.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/style.h"
#include "kiv/styleattr.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The palette's own numbering of the style menu.
enum {
    // The values up to 7 are single commands; from 8 on each base starts a range in which the
    // item's id is the base plus its index in a name list.
    kDefine = 1,
    kRedefine = 2,
    kRevert = 3,
    kRename = 4,
    kClear = 5,
    kCopyToLibrary = 6,
    kLibraryEmpty = 7,
    // Local styles take 8 to 999, so 992 fit before their ids would be read as factory styles.
    kLocal = 8,
    kFactory = 1000,
    kAmbergate = 2000,
    kLibrary = 3000,
    // The header items are added disabled, and their ids lie above the ranges that
    // formatpalette_stylechoice turns into names.
    kFactoryHeader = 8000,
    kAmbergateHeader = 9000,
};

// The Option key of the style menu's click.
constexpr long kOptionKey = 8;

// Returns null without targets as well as when no target is found, so a non-null holder also
// proves that x->targets is set.
object *holder_of(t_formatpalette *x)
{
    return x->targets ? objectlist_attr_findowner(x->targets, _sym_style) : nullptr;
}

// An empty style name counts as no style, so callers need only test the pointer.
symbol *style_of(object *holder)
{
    symbol *s = holder ? object_attr_getsym(holder, _sym_style) : nullptr;
    return s && *s->name ? s : nullptr;
}

// Decides whether the targets can yield one style. A single target can. Several need at least one
// with an inheritable attribute, and those sharing a class must agree.
bool can_define(t_formatpalette *x)
{
    const long n = x->targets ? (long)x->targets->count : 0;
    if (n == 1)
        return true;
    // One target has already returned above, so this catches the empty selection.
    if (n < 2)
        return false;
    bool inherits = false;
    for (long i = 0; i < n; ++i)
        inherits = inherits || object_style_hasinheritab(x->targets->objects[i]);
    if (!inherits)
        return false;
    // Targets of one class must agree with each other.
    std::vector<symbol *> classes;
    for (long i = 0; i < n; ++i) {
        symbol *c = object_classname(x->targets->objects[i]);
        if (std::find(classes.begin(), classes.end(), c) == classes.end())
            classes.push_back(c);
    }
    // As many classes as targets means that no two targets share a class, so there is nothing to
    // compare.
    if ((long)classes.size() == n)
        return true;
    // With targets of classes A, A and B, the two A objects are compared with each other and B
    // forms a group of one; A is not compared with B.
    for (symbol *c : classes) {
        std::vector<object *> same;
        for (long i = 0; i < n; ++i)
            if (object_classname(x->targets->objects[i]) == c)
                same.push_back(x->targets->objects[i]);
        if (!style_objects_agree((long)same.size(), same.data()))
            return false;
    }
    return true;
}

// Comparing each target with the first is enough, since any mixture differs from the first
// somewhere. No targets, or one, gives false.
bool several_classes(t_formatpalette *x)
{
    for (long i = 1; x->targets && i < x->targets->count; ++i)
        if (object_classname(x->targets->objects[i]) != object_classname(x->targets->objects[0]))
            return true;
    return false;
}

// Owns the name array that a style_get...names call fills in through the two fields, and frees the
// array but not the symbols. Pass it by reference, as add_names does: a copy would free the same
// array again.
struct Names {
    long count = 0;
    symbol **names = nullptr;
    ~Names()
    {
        if (names)
            sysmem_freeptr(names);
    }
    // An index outside the list gives null, so if a list has become shorter between the menu and
    // the choice, nothing is chosen.
    symbol *at(long i) const { return names && i >= 0 && i < count ? names[i] : nullptr; }
};

// The item's id is base + i, which formatpalette_stylechoice undoes against a newly fetched list,
// so both depend on the list keeping its order. The check mark compares symbols, not the displayed
// names.
void add_names(t_jpopupmenu *menu, const Names &n, long base, symbol *current)
{
    for (long i = 0; i < n.count; ++i)
        jpopupmenu_additem(menu, (int)(base + i), style_getdisplayname(n.names[i]), nullptr,
                           n.names[i] == current, 0, nullptr);
}

// Only the origin is converted to screen coordinates; width and height pass through as they are.
// Without a view the origin is merely cut to whole pixels.
t_rect screen_rect_of(t_formatpalette *x, const t_rect &r)
{
    long sx = (long)r.x, sy = (long)r.y;
    if (x->view)
        patcherview_canvas_to_screen(x->view, r.x, r.y, &sx, &sy);
    return {(double)sx, (double)sy, r.width, r.height};
}

// A null box leaves the rectangle at zero, so the menu then opens at the canvas origin.
t_rect box_screen_rect(t_formatpalette *x, object *box)
{
    t_rect r{};
    if (box)
        jbox_get_patching_rect(box, &r);
    return screen_rect_of(x, r);
}

void write_sym(t_formatpalette *x, symbol *attr, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    formatpalette_write(x, attr, false, 1, &a);
}

// The menu can be destroyed before the choice is carried out, because formatpalette_stylechoice
// works from the id alone and fetches the names again. An id of 0 or less means nothing was
// picked.
void open_stylemenu(t_formatpalette *x, long modifiers)
{
    t_jpopupmenu *menu = formatpalette_stylemenu(x, modifiers);
    if (!menu)
        return;
    const t_rect r{x->patcherlevel ? 28. : 8., 7, 120, 20};
    const long id = jpopupmenu_popup_belowrect(menu, screen_rect_of(x, r), 0);
    jpopupmenu_destroy(menu);
    if (id > 0)
        formatpalette_stylechoice(x, id);
}

// The keys are copied out before the key array is freed. strcmp orders by bytes, so capitals sort
// before small letters; a null dictionary leaves an empty list empty.
void sorted_keys(t_dictionary *d, std::vector<symbol *> &out)
{
    long n = 0;
    symbol **keys = nullptr;
    if (d && dictionary_getkeys(d, &n, &keys) == 0 && keys) {
        out.assign(keys, keys + n);
        dictionary_freekeys(d, n, keys);
    }
    std::sort(out.begin(), out.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
}

// Item ids here are private to this function: 1 shows the font panel, 2 to 999 are recent fonts,
// 1000 to 1999 are favourites and 2000 adds the current font to the favourites. The caller has
// checked x->targets.
void open_fontmenu(t_formatpalette *x)
{
    object *owner = objectlist_attr_findowner(x->targets, _sym_fontname);
    if (!owner)
        return;
    symbol *current = object_attr_getsym(owner, _sym_fontname);
    if (!current)
        current = _sym_nothing;
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    jpopupmenu_additem(menu, 1, str_tr("Show Fonts"), nullptr, 0, 0, nullptr);
    // Done before the recent list is read, so that the current font can already appear in it and
    // get its check mark.
    fontpanel_addrecent(current);
    std::vector<symbol *> recent, favourites;
    sorted_keys(fontpanel_getrecent(), recent);
    sorted_keys(fontpanel_getfavorites(), favourites);
    char header[256];
    if (!recent.empty()) {
        jpopupmenu_addseperator(menu);
        std::snprintf(header, sizeof header, "%s:", str_tr("Recently Used"));
        jpopupmenu_addheader(menu, header);
        for (size_t i = 0; i < recent.size(); ++i)
            jpopupmenu_additem(menu, (int)(2 + i), recent[i]->name, nullptr, recent[i] == current,
                               0, nullptr);
    }
    const bool favourite =
        std::find(favourites.begin(), favourites.end(), current) != favourites.end();
    if (!favourites.empty()) {
        jpopupmenu_addseperator(menu);
        std::snprintf(header, sizeof header, "%s:", str_tr("Favorites"));
        jpopupmenu_addheader(menu, header);
        for (size_t i = 0; i < favourites.size(); ++i)
            jpopupmenu_additem(menu, (int)(1000 + i), favourites[i]->name, nullptr, 0, 0, nullptr);
        // This separator is wanted only if the "Add" item follows; otherwise the menu would end
        // with a bare line.
        if (!favourite)
            jpopupmenu_addseperator(menu);
    }
    if (!favourite) {
        char text[512];
        sprintf_tr(text, sizeof text, "Add %s to Favorites", current->name);
        jpopupmenu_additem(menu, 2000, text, nullptr, 0, 0, nullptr);
    }
    const long id = jpopupmenu_popup_belowrect(menu, box_screen_rect(x, x->fontclick), 0);
    // The two vectors outlive the menu and do not change while it is open, so the id still indexes
    // the lists that the user saw.
    jpopupmenu_destroy(menu);
    symbol *chosen = nullptr;
    if (id == 1) {
        if (object *panel = fontpanel_getinstance()) {
            long n = 0;
            atom *a = nullptr;
            // The atom array made here is this function's to free, which it does after both panel
            // calls.
            objectlist_toatoms(x->targets, &n, &a);
            object_method(panel, _sym_set, (void *)n, a, x->targetview);
            object_method(panel, _sym_show);
            if (a)
                sysmem_freeptr(a);
        }
    } else if (id >= 2 && id < 1000 && (size_t)(id - 2) < recent.size()) {
        // Id 5 is recent[3]. The size check follows the range check because the list may be far
        // shorter than its id range.
        chosen = recent[id - 2];
    } else if (id >= 1000 && id < 2000 && (size_t)(id - 1000) < favourites.size()) {
        chosen = favourites[id - 1000];
    } else if (id == 2000) {
        fontpanel_addfavorite(current);
    }
    if (chosen)
        write_sym(x, _sym_fontname, chosen);
}

// The sizes offered are the enumerated values of the first target found with the attribute, while
// the chosen one is written to every target that has it.
void open_sizemenu(t_formatpalette *x)
{
    object *owner = objectlist_attr_findowner(x->targets, _sym_fontsize);
    if (!owner)
        return;
    long n = 0;
    atom *values = nullptr;
    object_attr_getenumvals(owner, _sym_fontsize, &n, &values);
    const double current = object_attr_getfloat(owner, _sym_fontsize);
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    for (long i = 0; i < n; ++i) {
        char text[64];
        // Size and pointer are passed by address, so both are set again for each value.
        long size = sizeof text;
        char *p = text;
        atom_gettext(1, values + i, &size, &p, 0);
        // The comparison is exact: a current size that is not among the values leaves the menu
        // without a check mark.
        jpopupmenu_additem(menu, (int)(i + 1), text, nullptr, atom_getfloat(values + i) == current,
                           0, nullptr);
    }
    const long id = jpopupmenu_popup_belowrect(menu, box_screen_rect(x, x->sizeclick), 0);
    jpopupmenu_destroy(menu);
    if (id >= 1 && id <= n) {
        atom a;
        // Ids start at 1 so that 0 can mean no choice; id 3 takes values[2]. The number comes from
        // the original atom, not from the menu text.
        atom_setfloat(&a, atom_getfloat(values + id - 1));
        formatpalette_write(x, _sym_fontsize, false, 1, &a);
    }
    // The array must last until here, since the choice above still reads it.
    if (values)
        sysmem_freeptr(values);
}

// A click at px 12 toggles bold, one at px 25 italic. The new face is worked out from one target
// and written to all that have the attribute, so a mixed selection ends up with a single face.
void click_face(t_formatpalette *x, double px)
{
    object *owner = objectlist_attr_findowner(x->targets, _sym_fontface);
    if (!owner)
        return;
    const long face = (long)object_attr_getlong(owner, _sym_fontface);
    atom a;
    atom_setlong(&a, formatpalette_toggleface(face, px < 20));
    formatpalette_write(x, _sym_fontface, false, 1, &a);
}

}  // namespace

void formatpalette_write(t_formatpalette *x, symbol *attr, bool stylemapped, long count,
                         atom *atoms)
{
    if (!x->targets || !attr)
        return;
    object *controller = formatpalette_controller(x);
    // Fixed once, so that the end below matches the begin even if the flag changes during the
    // write. With a well transaction open no step is started here: fifty colour changes in one
    // drag become one undo step.
    const bool own = controller && !x->welltransaction;
    if (own)
        jpatchercontroller_begintransaction(
            controller, str_tr(attr == _sym_style ? "stylechange" : "attrchange"));
    t_eventcontext *context = eventcontext_begin(0, 0, 0, &x->ob);
    // At patcher level the value is set on the targets without the controller, and the patcher's
    // style code is then told which attribute changed.
    if (x->patcherlevel) {
        objectlist_attr_setvalueof(x->targets, attr, count, atoms);
        style_patcherattrchanged(x->targetpatcher, attr);
    } else {
        t_objectlist *have = nullptr;
        // A style key stands for an attribute that may be named differently in each target, so it
        // needs its own filter and setter. A plain name is looked up as it is.
        if (stylemapped) {
            objectlist_filter_styleattr(x->targets, attr, &have);
            if (have)
                objectlist_setstyleattr(have, attr, controller, count, atoms);
        } else {
            objectlist_filter_attr(x->targets, attr, &have);
            if (have)
                objectlist_setattr(have, attr, controller, count, atoms);
        }
        // The filtered list was allocated for this call; freeing it leaves x->targets as it was.
        if (have)
            objectlist_free(have);
    }
    if (own)
        jpatchercontroller_endtransaction(controller);
    if (context)
        eventcontext_end();
}

t_jpopupmenu *formatpalette_stylemenu(t_formatpalette *x, long modifiers)
{
    object *holder = holder_of(x);
    if (!holder)
        return nullptr;
    symbol *style = style_of(holder);
    const bool factory = style && style_isfactory(style);
    // Style, overrides and factory state come from the holder alone; only can_define looks at the
    // whole selection.
    const bool overrides = object_style_hasoverrides(holder) != 0;
    const bool definable = can_define(x);
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    char text[512];
    jpopupmenu_additem(menu, kDefine, str_tr("Define New Style"), nullptr, 0, !definable, nullptr);
    // The label can name the style while the item is disabled: two targets of one class that
    // disagree show "Redefine" with the name, but greyed, because definable is false.
    if (style && overrides && !factory)
        sprintf_tr(text, sizeof text, "Redefine %s", style->name);
    else
        std::snprintf(text, sizeof text, "%s", str_tr("Redefine"));
    jpopupmenu_additem(menu, kRedefine, text, nullptr, 0,
                       !(definable && style && !factory && overrides), nullptr);
    // Factory styles are not excluded here, unlike in Redefine and Rename, since reverting leaves
    // the style itself unchanged.
    if (style && overrides)
        sprintf_tr(text, sizeof text, "Revert to %s", style->name);
    else
        std::snprintf(text, sizeof text, "%s", str_tr("Revert"));
    jpopupmenu_additem(menu, kRevert, text, nullptr, 0, !(style && overrides), nullptr);
    jpopupmenu_additem(menu, kRename, str_tr("Rename"), nullptr, 0, !(style && !factory), nullptr);
    jpopupmenu_additem(menu, kClear, str_tr("Clear Style"), nullptr, 0, !style, nullptr);
    jpopupmenu_addseperator(menu);
    // With overrides the holder no longer looks like its style, so copying is offered only when
    // there are none.
    const bool copyable = style && !overrides && !factory;
    if (copyable)
        sprintf_tr(text, sizeof text, "Copy %s to Library", style->name);
    else
        std::snprintf(text, sizeof text, "%s", str_tr("Copy to Library"));
    jpopupmenu_additem(menu, kCopyToLibrary, text, nullptr, 0, !copyable, nullptr);
    Names library;
    // A null holder asks for the library's names; with the holder, the same call further down
    // gives the local ones.
    style_getlocalnames(nullptr, &library.count, &library.names);
    if (library.count > 0) {
        t_jpopupmenu *sub = jpopupmenu_create();
        jpopupmenu_setstandardstyle(sub, 1, 0, 0);
        add_names(sub, library, kLibrary, nullptr);
        jpopupmenu_addsubmenu(menu, str_tr("Library"), sub, 0);
        jpopupmenu_destroy(sub);
    } else {
        jpopupmenu_additem(menu, kLibraryEmpty, str_tr("Library"), nullptr, 0, 1, nullptr);
    }
    Names local, factories, ambergate;
    style_getlocalnames(holder, &local.count, &local.names);
    if (local.count > 0) {
        jpopupmenu_addseperator(menu);
        add_names(menu, local, kLocal, style);
    }
    style_getfactorynames(&factories.count, &factories.names);
    jpopupmenu_addseperator(menu);
    jpopupmenu_additem(menu, kFactoryHeader, str_tr("Factory Styles"), nullptr, 0, 1, nullptr);
    add_names(menu, factories, kFactory, style);
    // The Option key only decides whether this group is listed; formatpalette_stylechoice accepts
    // its ids without looking at the modifiers.
    if (modifiers & kOptionKey) {
        style_getambergatenames(&ambergate.count, &ambergate.names);
        jpopupmenu_addseperator(menu);
        jpopupmenu_additem(menu, kAmbergateHeader, str_tr("Factory Ambergate Styles"), nullptr, 0,
                           1, nullptr);
        add_names(menu, ambergate, kAmbergate, style);
    }
    return menu;
}

// Each branch either acts at once or sets chosen, which is written as the style attribute at the
// end. Ids that no branch knows, such as the headers, only lead to a refresh.
void formatpalette_stylechoice(t_formatpalette *x, long id)
{
    object *holder = holder_of(x);
    if (!holder || id <= 0)
        return;
    symbol *style = style_of(holder);
    const long n = (long)x->targets->count;
    symbol *chosen = nullptr;
    if (id == kDefine) {
        symbol *name = style_newname(holder, several_classes(x) ? 1 : 0);
        if (name && style_define(n, x->targets->objects, name)) {
            // The old renamer must forget the palette before a new one is stored. Otherwise, on
            // closing, it would set x->renamer to null, losing the new one, and could still send
            // its own name back.
            if (x->renamer)
                renamer_forgetpalette(x->renamer);
            x->renamer = renamer_open(x, name, true);
        }
    } else if (id == kRedefine) {
        if (style)
            style_define(n, x->targets->objects, style);
    } else if (id == kRevert) {
        // Reverting is writing the style that the holder already has once more; there is no
        // separate call for it.
        chosen = style;
    } else if (id == kRename) {
        if (style) {
            if (x->renamer)
                renamer_forgetpalette(x->renamer);
            x->renamer = renamer_open(x, style, false);
        }
    } else if (id == kClear) {
        // The empty symbol is what style_of reads back as no style.
        write_sym(x, _sym_style, _sym_nothing);
    } else if (id == kCopyToLibrary) {
        if (style)
            style_copytolibrary(x->targetview, holder, style);
    } else if (id >= kLocal && id < kFactory) {
        Names local;
        style_getlocalnames(holder, &local.count, &local.names);
        chosen = local.at(id - kLocal);
    } else if (id >= kFactory && id < kAmbergate) {
        Names f;
        style_getfactorynames(&f.count, &f.names);
        // Id 1003 gives names[3] of the factory list.
        chosen = f.at(id - kFactory);
    } else if (id >= kAmbergate && id < kLibrary) {
        Names a;
        style_getambergatenames(&a.count, &a.names);
        chosen = a.at(id - kAmbergate);
    } else if (id >= kLibrary && id < kFactoryHeader) {
        // Id 3002 is entry 2 of the library. style_uselibrary gets the address of chosen and may
        // replace it, so the write below must come after it and use the name it leaves.
        Names library;
        style_getlocalnames(nullptr, &library.count, &library.names);
        chosen = library.at(id - kLibrary);
        // The library style comes into the patcher first, perhaps under
        // the name of an equal local style.
        if (chosen)
            style_uselibrary(holder, &chosen);
    }
    if (chosen)
        write_sym(x, _sym_style, chosen);
    formatpalette_refreshstyle(x);
}

// The clicked box is recognised by identity. The check of x->targets here serves the font, size
// and face handlers, which pass the list on without testing it. Only the style menu uses the
// modifiers and only the face box uses px.
void formatpalette_clickscreen(t_formatpalette *x, object *screen, object *, long modifiers,
                               double px, double)
{
    if (!x->targets || !screen)
        return;
    if (screen == x->styleclick)
        open_stylemenu(x, modifiers);
    else if (screen == x->fontclick)
        open_fontmenu(x);
    else if (screen == x->sizeclick)
        open_sizemenu(x);
    else if (screen == x->faceclick)
        click_face(x, px);
}

// Reached from the renamer as it closes, for a renamed style and for a newly defined one alike.
// The old name is read from the holder now rather than taken from the renamer; without a style
// there is nothing to rename.
void formatpalette_stylerenamed(t_formatpalette *x, symbol *name)
{
    object *holder = holder_of(x);
    if (!name || !*name->name || !holder)
        return;
    symbol *old = style_of(holder);
    if (!old)
        return;
    style_rename(holder, old, name, 1);
    for (long i = 1; i < (long)x->targets->count; ++i)
        object_attr_setsym(x->targets->objects[i], _sym_style, name);
    formatpalette_refreshstyle(x);
}

// The well names its colour key in its own attribute. The value goes out as a dictionary when the
// mapped attribute holds a fill, and as four atoms otherwise.
void formatpalette_colorchange(t_formatpalette *x, object *well)
{
    symbol *key = well ? object_attr_getsym(well, S("colorattrname")) : nullptr;
    if (!key || !*key->name || !x->targets)
        return;
    symbol *mapped = nullptr;
    object *owner = objectlist_styleattr_findmapped(x->targets, key, &mapped);
    if (owner && mapped && object_attr_getfill(owner, mapped)) {
        t_jfill fill{};
        object_method(well, _sym_get, &fill);
        // The dictionary belongs to this function and travels in the atom only for the length of
        // the write, so it is freed after the write returns.
        t_dictionary *d = dictionary_new();
        fill_todictionary(&fill, d);
        atom a;
        atom_setobj(&a, d);
        formatpalette_write(x, key, true, 1, &a);
        object_free(d);
        return;
    }
    t_jrgba c{};
    if (object_attr_getjrgba(well, _sym_color, &c) != 0)
        return;
    atom a[4];
    jrgba_to_atoms(&c, a);
    // Tells formatpalette_attrmodified, if the write sets it off, to leave the wells alone;
    // refreshing them would disturb the one being dragged. It must be cleared again, or later
    // changes from elsewhere would not reach the wells.
    x->applyingcolour = 1;
    formatpalette_write(x, key, true, 4, a);
    x->applyingcolour = 0;
}

// The flag makes repeated calls harmless: a second begin would open a step that one end does not
// close, and an end without a begin is ignored. It is set even when there is no controller.
void formatpalette_welltransaction(t_formatpalette *x, bool begin)
{
    object *controller = formatpalette_controller(x);
    if (begin) {
        if (x->welltransaction)
            return;
        x->welltransaction = 1;
        if (controller)
            jpatchercontroller_begintransaction(controller, str_tr("attrchange"));
    } else {
        if (!x->welltransaction)
            return;
        x->welltransaction = 0;
        if (controller)
            jpatchercontroller_endtransaction(controller);
    }
}

void formatpalette_overridemodified(t_formatpalette *x, symbol *key)
{
    if (!key || !x->targets || !x->overridebar)
        return;
    // Starts at 0, which counts as inherit, so a bar that fills in nothing leads to inheriting.
    long state = 0;
    object_method(x->overridebar, S("getvalue"), key, &state);
    const long inherit = state == 0 ? 1 : 0;
    const bool colour = formatpalette_iskey(x, key);
    // The notice goes out before the change when the attribute returns to inheriting, and after
    // it, further down, when it gets a value of its own. The two tests exclude each other, so it
    // is sent once at most.
    if (x->patcherlevel && inherit)
        style_patcherattrchanged(x->targetpatcher, key);
    if (colour) {
        t_objectlist *have = nullptr;
        objectlist_filter_styleattr(x->targets, key, &have);
        for (long i = 0; have && i < have->count; ++i) {
            object *o = have->objects[i];
            // One colour key can map to a differently named attribute in each object, so the name
            // is looked up per target.
            object_attr_setinherited(o, object_attr_attrname_forstylemap(o, key), inherit, 1);
        }
        if (have)
            objectlist_free(have);
    } else {
        t_objectlist *have = nullptr;
        objectlist_filter_attr(x->targets, key, &have);
        if (have) {
            objectlist_attr_setinherited(have, key, formatpalette_controller(x), inherit);
            objectlist_free(have);
        }
    }
    if (x->patcherlevel && !inherit)
        style_patcherattrchanged(x->targetpatcher, key);
    // Null stands for the target because the change covers the whole selection.
    formatpalette_attrmodified(x, nullptr, key);
    objectlist_redraw(x->targets);
}

// Sorts a change by name into the font controls, the style as a whole, or the colour wells, and
// refreshes only that group before the style display.
void formatpalette_attrmodified(t_formatpalette *x, object *target, symbol *name)
{
    if (!name || !x->targets)
        return;
    static symbol *const font[] = {_sym_fontsize, _sym_fontface, _sym_fontname,
                                   gensym("textjustification")};
    if (std::find(std::begin(font), std::end(font), name) != std::end(font)) {
        formatpalette_refreshfont(x, name);
    } else if (name == _sym_style) {
        // A style can carry both fonts and colours, so both groups are refreshed, with null in
        // place of a single font attribute.
        formatpalette_refreshfont(x, nullptr);
        formatpalette_refreshwells(x);
    } else {
        symbol *key = name;
        // The change arrives under the object's own attribute name, while the wells are listed by
        // style key, so the name is translated when a target maps it. Without a mapping the name
        // itself is looked up among the keys.
        if (x->hasstyles)
            if (object *o = objectlist_styleattr_find(x->targets, name))
                if (symbol *mapped = object_attr_stylemapname(o, name))
                    key = mapped;
        const bool iskey = formatpalette_iskey(x, key);
        if (x->applyingcolour) {
            // A well being dragged keeps its colour: only the mark follows.
            if (iskey)
                formatpalette_sendoverride(x, key, true, nullptr);
            else
                formatpalette_sendoverride(x, name, false, target);
        } else if (iskey || formatpalette_iskey(x, name)) {
            // Reached only for a colour that the palette lists; other attributes leave the wells
            // as they are.
            formatpalette_refreshwells(x);
        }
    }
    // Runs for every change, since a change to any attribute can alter whether the target differs
    // from its style.
    formatpalette_refreshstyle(x);
}
