// The Watchpoints window: every watchpoint of the program in a table, one
// row each, with a menu per row to remove it, show its patcher, reset its
// count and manage its history, and a menu to change its action. The window
// is an ordinary locked patcher holding one "tapviewer" box, which shows a
// data view. One "tapcontroller" owns the window; one "tapdisplay" stands
// for each row and is the row's id in the data view. At most one controller
// and one viewer exist. Changes of a watchpoint's action and its removal go
// through the cord's edit controller, so the patcher can undo them. Main
// thread.

#include "jpatcherlib/shell/watchpoints_window.h"
#include "jpatcherlib/clue/jclue_store.h"
#include "jpatcherlib/shell/listwindow.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/wiretap_internal.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/msgstack.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/wiretap.h"
#include "kiv/wiretap_window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lists the watchpoints in a data view and turns the choices in a row's menus into calls on the
// watchpoint or edits of its cord. tapcontroller_show registers the classes if needed, makes the
// controller and its window, and the viewer box then adds a row for the watchpoints that already
// exist; later ones arrive through a hook. Each row attaches to its watchpoint, redraws when the
// message or flags change and removes itself when the watchpoint is freed. The controller, viewer
// and window are shared through file globals, which the free methods reset.
constexpr const char *kWidthsFile = "tapwindow.kivpref";

// The base has to stay first, because pointers to the viewer are used both as the list window's
// viewer and as this type.
struct t_tapviewer {
    t_listviewer base;
    t_jrgba brgba;
    t_jrgba frgba;
    t_jrgba frgba2;
    double rowheight;
    // Held by pointer because object_alloc runs no C++ constructor; tapviewer_new creates the
    // vector and tapviewer_free deletes it. It owns the row objects, while the data view knows
    // them only as row ids.
    std::vector<object *> *rows;
};

struct t_tapcontroller {
    object ob;
    // Owned by the controller: replaced when the view goes away and freed with the controller.
    t_dictionary *widths;
};

struct t_tapdisplay {
    object ob;
    // Becomes null once the watchpoint is freed, so the cell methods test it before use.
    object *tap;
    // Becomes null while the viewer is being freed, which keeps a row's notification from reaching
    // back into it.
    t_tapviewer *viewer;
    // Read once when the row is made; a later change of the patcher's title does not reach an
    // existing row.
    symbol *title;
};

kivclass *g_controller_class = nullptr;
kivclass *g_viewer_class = nullptr;
kivclass *g_display_class = nullptr;
t_tapcontroller *g_controller = nullptr;
t_tapviewer *g_viewer = nullptr;
t_listwindow g_window = {nullptr, nullptr, {300, 100, 380, 400}};

const auto copy_text = listwindow_copytext;

// Data view callbacks pass the row as an untyped pointer; callers test the result for null before
// they use it.
t_tapdisplay *display_cast(void *row)
{
    return (t_tapdisplay *)listwindow_row(row, g_display_class);
}

// ---- Rows ----

void tapdisplay_free(t_tapdisplay *x)
{
    // If the watchpoint went first, tapdisplay_notify has already detached the row and cleared the
    // pointer, so this covers only a row that goes before its watchpoint.
    if (x->tap)
        object_detach_byptr(x, x->tap);
}

// Takes the row out of the data view and the vector before freeing it, since both hold its
// address. The pointer is dead on return.
void tapviewer_droprow(t_tapviewer *v, t_tapdisplay *row)
{
    if (v->base.dv)
        jdataview_deleterow(v->base.dv, row);
    v->rows->erase(std::remove(v->rows->begin(), v->rows->end(), &row->ob), v->rows->end());
    object_free(row);
}

void *tapdisplay_notify(t_tapdisplay *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender != x->tap)
        return nullptr;
    if (msg == _sym_free) {
        // The watchpoint is gone: so is its row, and nothing may reach it.
        object_detach_byptr(x, x->tap);
        // Cleared before the row is dropped, so that tapdisplay_free does not detach a second
        // time. tapviewer_droprow frees x itself, so nothing may touch x after that call.
        x->tap = nullptr;
        if (x->viewer)
            tapviewer_droprow(x->viewer, x);
        return nullptr;
    }
    if (msg == _sym_attr_modified && data) {
        auto *name = (symbol *)object_method((object *)data, _sym_getname);
        // Other attributes are ignored. Redrawing the whole row for a new message also brings the
        // count and history cells up to date, which have no test of their own here.
        if ((name == _sym_lastmessage || name == _sym_flags) && x->viewer && x->viewer->base.dv)
            jdataview_redrawrow(x->viewer->base.dv, x);
    }
    return nullptr;
}

// Does not look for an existing row, so a caller must pass a watchpoint once per viewer; passing
// it twice gives two rows.
void tapviewer_addrow(t_tapviewer *v, object *tap)
{
    auto *row = (t_tapdisplay *)object_alloc(g_display_class);
    if (!row)
        return;
    row->tap = tap;
    row->viewer = v;
    object *patcher = wiretap_getpatcher(tap);
    symbol *title = patcher ? jpatcher_get_title(patcher) : nullptr;
    // The title must not be null, since tapviewer_getcelltext reads its name without a test.
    row->title = title ? title : _sym_nothing;
    // Each row gets a name of its own, so the rows do not collide in the name space.
    object_register(_sym_nobox, symbol_unique(), row);
    object_attach_byptr(row, tap);
    v->rows->push_back(&row->ob);
    if (v->base.dv)
        jdataview_addrow(v->base.dv, row);
}

// ---- The viewer box ----

std::string atoms_text(long n, atom *v)
{
    long size = 0;
    char *text = nullptr;
    std::string out;
    // No atoms or a failed conversion give an empty string. The text is copied into the string
    // before its buffer is released.
    if (n > 0 && atom_gettext(n, v, &size, &text, 0) == 0 && text)
        out = text;
    sysmem_freeptr(text);
    return out;
}

void tapviewer_getcelltext(t_tapviewer *, symbol *col, void *row, char *text, long maxlen)
{
    t_tapdisplay *r = display_cast(row);
    if (!r || !r->tap) {
        copy_text(text, maxlen, "");
        return;
    }
    // The number and action columns match no branch and get empty text; the first is painted by
    // tapviewer_number_paint and the second gets its value from tapviewer_getcellvalue.
    if (col == _sym_classname) {
        copy_text(text, maxlen, wiretap_getclassname(r->tap)->name);
    } else if (col == _sym_value) {
        atom *v = nullptr;
        long n = wiretap_getlastmessage(r->tap, &v);
        copy_text(text, maxlen, atoms_text(n, v).c_str());
        // The array that wiretap_getlastmessage returned through v is released here, after its
        // text has been copied.
        sysmem_freeptr(v);
    } else if (col == _sym_patchername) {
        copy_text(text, maxlen, r->title->name);
    } else if (col == _sym_count) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%ld", wiretap_getcount(r->tap));
        copy_text(text, maxlen, buf);
    } else if (col == _sym_history) {
        char buf[256];
        history_textrecent(wiretap_gethistory(r->tap), 3, sizeof buf, buf);
        copy_text(text, maxlen, buf);
    } else {
        copy_text(text, maxlen, "");
    }
}

void tapviewer_getcellvalue(t_tapviewer *, symbol *col, void *row, long *argc, atom *argv)
{
    t_tapdisplay *r = display_cast(row);
    if (col == _sym_action && r && r->tap && argc && argv) {
        // The flags double as an index into kActions, so 3 selects "break/watch". Other columns
        // report no value.
        atom_setlong(argv, wiretap_get_flags(r->tap));
        *argc = 1;
    } else if (argc) {
        *argc = 0;
    }
}

// The order is fixed by the flag bits: 1 is watch, 2 is break, and 3 is both. Moving an entry
// would set the wrong flags, because a menu index is stored as flags unchanged.
const char *const kActions[] = {"none", "watch", "break", "break/watch"};

// The menu's items and which of them can be chosen; the caller frees the
// enabled array.
void tapviewer_getcellmenu(t_tapviewer *, symbol *col, void *row, long *argc, atom *argv,
                           char **enabled, long *current)
{
    t_tapdisplay *r = display_cast(row);
    // On entry argc holds the room in argv, on return the number of items written. The room is
    // read before argc is zeroed, so an early return reports an empty menu.
    long capacity = argc ? *argc : 0;
    if (argc)
        *argc = 0;
    if (!r || !r->tap || !argc || !argv)
        return;
    std::vector<std::pair<symbol *, char>> items;
    if (col == _sym_number) {
        t_history *h = wiretap_gethistory(r->tap);
        char hashistory = history_getcount(h) > 0;
        // The position of an item is the number tapviewer_number_setvalue switches on: 0 removes,
        // 1 shows, 2 resets, 4 toggles the history, 5 clears it and 6 opens it. The dash takes 3,
        // so an item added or moved here needs the same change there. Removal cannot be chosen
        // while msg_debug_canstep() is true.
        items = {
            {gensym_tr("Remove Watchpoint"), (char)!msg_debug_canstep()},
            {gensym_tr("Show in Patcher"), 1},
            {gensym_tr("Reset Count"), 1},
            {_sym_dash, 0},
            {gensym_tr(wiretap_gethistoryon(r->tap) ? "Disable History" : "Enable History"), 1},
            {gensym_tr("Clear History"), hashistory},
            {gensym_tr("Open History in Text Window"), hashistory}};
    } else if (col == _sym_action) {
        for (const char *a : kActions)
            items.push_back({gensym_tr(a), 1});
        if (current)
            *current = wiretap_get_flags(r->tap);
    } else {
        return;
    }
    // Never writes past the caller's array: with room for 4, the seven items of the number menu
    // are cut to the first 4.
    long n = std::min<long>((long)items.size(), capacity);
    // At least one byte is requested, so an empty menu does not ask for a block of size zero.
    char *on = enabled ? (char *)sysmem_newptrclear(n > 0 ? n : 1) : nullptr;
    for (long i = 0; i < n; i++) {
        atom_setsym(argv + i, items[(size_t)i].first);
        if (on)
            on[i] = items[(size_t)i].second;
    }
    if (enabled)
        *enabled = on;
    *argc = n;
}

// Sets the cord's watchpoint through its patcher's edit controller, as one
// named step the patcher can undo.
void set_cord_wiretap(object *tap, const char *step, long number, long flags)
{
    object *cord = wiretap_getcord(tap);
    object *patcher = wiretap_getpatcher(tap);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    // Without a cord or an edit controller the change is dropped and no transaction is opened.
    if (!cord || !controller)
        return;
    atom info[2];
    // The attribute takes the watchpoint's number first and its flags second. A change of action
    // passes the present number again, so the watchpoint keeps it; removal passes 0 for both.
    atom_setlong(info, number);
    atom_setlong(info + 1, flags);
    jpatchercontroller_begintransaction(controller, gensym_tr(step)->name);
    jpatchercontroller_setattr(controller, S("wiretap_info"), 0, 2, info, 1, &cord);
    jpatchercontroller_endtransaction(controller);
}

// Deferred, so that the row whose menu is open is not freed under it.
void remove_deferred(t_tapdisplay *row, symbol *, long, atom *)
{
    if (row && row->tap)
        set_cord_wiretap(row->tap, "Remove Watchpoint", 0, 0);
}

void tapviewer_number_setvalue(t_tapviewer *x, symbol *, void *row, long argc, atom *argv)
{
    t_tapdisplay *r = display_cast(row);
    if (!r || !r->tap || argc < 1 || !argv)
        return;
    switch (atom_getlong(argv)) {
    case 0:
        defer_sys_low(r, as_method(remove_deferred), nullptr, 0, nullptr);
        break;
    case 1:
        if (object *p = wiretap_getpatcher(r->tap))
            object_method(p, _sym_vis);
        break;
    case 2:
        wiretap_resetcount(r->tap);
        // tapdisplay_notify does not react to a changed count, so the cell is redrawn from here.
        // Clearing the history redraws the row for the same reason.
        if (x->base.dv)
            jdataview_redrawcell(x->base.dv, _sym_count, r);
        break;
    case 4:
        wiretap_sethistoryon(r->tap, !wiretap_gethistoryon(r->tap));
        break;
    case 5:
        wiretap_clearhistory(r->tap);
        if (x->base.dv)
            jdataview_redrawrow(x->base.dv, r);
        break;
    case 6:
        history_open(wiretap_gethistory(r->tap), wiretap_getclassname(r->tap));
        break;
    default:
        break;
    }
}

void tapviewer_action_setvalue(t_tapviewer *x, symbol *, void *row, long argc, atom *argv)
{
    t_tapdisplay *r = display_cast(row);
    if (!r || !r->tap || argc < 1 || !argv)
        return;
    long index = (long)atom_getlong(argv);
    // Only the four indices of kActions are accepted, and choosing the action already set adds no
    // undo step. Going from watch to break/watch, for example, sends the same id with flags 3.
    if (index >= 0 && index <= 3 && index != wiretap_get_flags(r->tap))
        set_cord_wiretap(r->tap, "Modify Watchpoint", wiretap_get_id(r->tap), index);
    // Done even when nothing was changed, so the cell goes back to the flags in force.
    if (x->base.dv && r->tap)
        jdataview_redrawrow(x->base.dv, r);
}

void tapviewer_number_rowcomponent(t_tapviewer *, symbol *, void *, long *kind, long *options)
{
    *kind = JCOLUMN_COMPONENT_MENU;
    *options = 13;
}

void tapviewer_action_rowcomponent(t_tapviewer *, symbol *, void *, long *kind, long *options)
{
    *kind = JCOLUMN_COMPONENT_MENU;
    *options = 9;
}

// Bit 1 is tested first, so flags of 3 get the same colour as 1; tapviewer_number_paint then adds
// the inner disc that tells them apart.
void badge_colour(long flags, t_jrgba *c)
{
    if (flags & 1)
        *c = {235 / 255., 161 / 255., 88 / 255., 1.};
    else if (flags & 2)
        *c = {221 / 255., 70 / 255., 82 / 255., 1.};
    else
        *c = {204 / 255., 219 / 255., 204 / 255., 1.};
}

void tapviewer_number_paint(t_tapviewer *, object *pv, symbol *, void *row, long, long,
                            double width, double)
{
    t_tapdisplay *r = display_cast(row);
    t_jgraphics *g = patcherview_get_jgraphics(pv);
    if (!g || !r || !r->tap)
        return;
    long flags = wiretap_get_flags(r->tap);
    // The width serves for both axes. In the 22 wide number column the badge starts at 22 / 2 - 8
    // = 3 and is 16 across, so it ends at 19 and leaves 3 on each side.
    double s = width;
    t_jrgba c;
    badge_colour(flags, &c);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_ellipse(g, s / 2 - 8, s / 2 - 8, 16, 16);
    jgraphics_fill(g);
    if (flags == 3) {
        // The inner disc shows that the watchpoint also breaks. It is solid while tracing is
        // enabled and partly transparent otherwise.
        jgraphics_set_source_rgba(g, 221 / 255., 70 / 255., 82 / 255.,
                                  trace_isenabled() ? 1.0 : 0.68);
        jgraphics_ellipse(g, s / 2 - 5, s / 2 - 5, 9, 9);
        jgraphics_fill(g);
    }
    char number[32];
    std::snprintf(number, sizeof number, "%ld", wiretap_get_id(r->tap));
    t_jfont *font = jfont_create(preferences_defaultsystemfontname()->name, 0, 1, 11.5);
    t_jtextlayout *tl = jtextlayout_create();
    if (font && tl) {
        jtextlayout_set(tl, number, font, s / 2 - 4, s / 2 - 7, 20, 20, 9, 1);
        // White text on the coloured badges, black on the pale one that stands for no action.
        t_jrgba ink = flags ? t_jrgba{1, 1, 1, 1} : t_jrgba{0, 0, 0, 1};
        jtextlayout_settextcolor(tl, &ink);
        jtextlayout_draw(tl, g);
    }
    // Either object may have been created without the other, so each is released on its own test.
    if (tl)
        jtextlayout_destroy(tl);
    if (font)
        jfont_destroy(font);
}

void tapviewer_getrowobject(t_tapviewer *, void *row, object **out)
{
    // A row id is the address of its tapdisplay, so the id itself is the object asked for.
    if (out)
        *out = (object *)row;
}

void tapviewer_selected(t_tapviewer *) {}

// A header's hover help is the clue named after the column in this
// window's set of the clue file.
void tapviewer_columnclue(t_tapviewer *, t_jcolumn *col, long, char **headline, char **text,
                          char *ismessage)
{
    symbol *name = col ? jcolumn_getname(col) : nullptr;
    // The names in kColumns therefore serve as clue names too, and renaming a column loses its
    // help.
    jclue_answernamed("tapwindow", name ? name->name : "", headline, text, ismessage);
}

struct ColumnRow {
    const char *name;
    const char *label;
    long width, minimum, maximum;
    bool hideable;
};

// The names must match the symbols that the cell methods compare with. A width equal to both
// limits fixes a column, as the 22 of the number column does.
const ColumnRow kColumns[] = {
    {"number", "", 22, 22, 22, false},          {"action", "Action", 50, 40, 80, true},
    {"classname", "Sender", 75, 50, 150, true}, {"patchername", "Patcher", 75, 50, 150, true},
    {"value", "Value", 75, 50, 250, false},     {"count", "Count", 60, 30, 100, true},
    {"history", "History", 100, 30, 350, true},
};

void tapviewer_makedataview(t_tapviewer *x)
{
    t_jdataview *dv = listwindow_newdataview(&x->base, x->rowheight);
    jdataview_setcolumnheadercluemsg(dv, _sym_columnclue);
    for (const ColumnRow &row : kColumns) {
        t_jcolumn *c = jdataview_addcolumn(dv, S(row.name), nullptr);
        if (!c)
            continue;
        jcolumn_setlabel(c, row.label[0] ? gensym_tr(row.label) : _sym_nothing);
        jcolumn_setminwidth(c, row.minimum);
        jcolumn_setmaxwidth(c, row.maximum);
        jcolumn_setwidth(c, row.width);
        jcolumn_sethideable(c, row.hideable ? 1 : 0);
    }
    // Fetched again by name because the loop keeps no pointers. The message symbols set here have
    // to match the method names registered in watchpoints_initclasses, or the cell's menu and
    // painting find no method.
    t_jcolumn *number = jdataview_getnamedcolumn(dv, _sym_number);
    jcolumn_setcustompaint(number, _sym_number_paint);
    jcolumn_setrowcomponentmsg(number, _sym_number_rowcomponent);
    jcolumn_setvaluemsg(number, _sym_number_setvalue, nullptr, nullptr);
    t_jcolumn *action = jdataview_getnamedcolumn(dv, _sym_action);
    jcolumn_setrowcomponentmsg(action, _sym_action_rowcomponent);
    jcolumn_setvaluemsg(action, _sym_action_setvalue, nullptr, nullptr);
}

void *tapviewer_new(symbol *, long argc, atom *argv)
{
    // The box's dictionary is expected as the first argument; without it no viewer is made.
    t_dictionary *d = argc > 0 && argv ? (t_dictionary *)atom_getobj(argv) : nullptr;
    if (!d)
        return nullptr;
    auto *x = (t_tapviewer *)object_alloc(g_viewer_class);
    if (!x)
        return nullptr;
    // Must exist before the first tapviewer_addrow, which appends to it.
    x->rows = new std::vector<object *>();
    // Set before listwindow_newviewer receives the dictionary and read afterwards by
    // tapviewer_makedataview; a store placed after that call would override a height set there.
    x->rowheight = 18;
    long err = listwindow_newviewer(&x->base, d, argc, argv);
    // The data view comes before the rows, because tapviewer_addrow inserts a row only into a view
    // that exists.
    tapviewer_makedataview(x);
    // From here on new watchpoints reach this box through tapviewer_addwiretap; the loop below
    // adds those that were there before.
    g_viewer = x;
    for (long i = 0, n = wiretap_count(); i < n; i++)
        tapviewer_addrow(x, wiretap_nth(i));
    if (err == 0)
        jbox_ready(&x->base.box);
    return x;
}

void tapviewer_free(t_tapviewer *x)
{
    // Cleared only if it still points here, so that freeing an older viewer does not cut off a
    // newer one.
    if (g_viewer == x)
        g_viewer = nullptr;
    // Each row loses its viewer before it is freed, so a notification cannot call
    // tapviewer_droprow and erase from the vector during this walk. The rows are not taken out of
    // the data view one by one, as that is freed as a whole below.
    for (object *row : *x->rows) {
        ((t_tapdisplay *)row)->viewer = nullptr;
        object_free(row);
    }
    delete x->rows;
    jbox_free(&x->base.box);
    object_free(x->base.dv);
}

// ---- The controller ----

void *tapcontroller_notify(t_tapcontroller *x, symbol *, symbol *msg, void *sender, void *)
{
    // The controller frees itself when its window is gone. tapcontroller_free then clears the
    // global, so the next tapcontroller_show builds a new one.
    if (listwindow_gone(&g_window, &x->ob, msg, sender))
        object_free(x);
    return nullptr;
}

// The window's view goes: its column widths are kept for the next time.
void tapcontroller_patcherview_invis(t_tapcontroller *x, object *)
{
    auto *v = (t_tapviewer *)g_window.viewer;
    if (!v || !v->base.dv)
        return;
    t_dictionary *d = nullptr;
    jdataview_savecolumnwidths(v->base.dv, &d);
    if (!d)
        return;
    if (x->widths)
        object_free(x->widths);
    // The controller takes over the new dictionary, after the old one is freed, for reopening in
    // this run; the file written next carries the widths to a later run.
    x->widths = d;
    preferences_writedictionary(d, kWidthsFile);
}

long tapcontroller_updatecommand(t_tapcontroller *x, void *item, long *enabled)
{
    if (enabled)
        *enabled = object_commandenabled(&x->ob, item ? (symbol *)item : _sym_nothing);
    return 1;
}

void tapcontroller_free(t_tapcontroller *x)
{
    // Also runs for a controller whose window could not be made, so no stale pointer stays behind
    // after tapcontroller_new fails.
    if (g_controller == x)
        g_controller = nullptr;
    listwindow_release(&g_window, &x->ob);
    if (x->widths)
        object_free(x->widths);
}

void *tapcontroller_alloc(symbol *, long, atom *) { return object_alloc(g_controller_class); }

t_tapcontroller *tapcontroller_new()
{
    auto *x = (t_tapcontroller *)object_new_typed(_sym_nobox, S("tapcontroller"), 0, nullptr);
    if (!x)
        return nullptr;
    // Set before the window is made, so code that runs during its creation already finds the
    // controller. If creation fails, object_free resets it.
    g_controller = x;
    preferences_readdictionary(kWidthsFile, &x->widths);
    // The attribute text asks for a row height of 21 in place of the viewer's default of 18.
    if (listwindow_make(&g_window, &x->ob, "Watchpoints", "tapviewer",
                        "@fontsize 14. @rowheight 21. @frgba .97 .97 .89 1.0 "
                        "@brgba 1.0 1.0 1.0 1.0") != 0) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// The hook passes only the watchpoint; the null viewer selects the current one.
void tapviewer_addwiretap_hook(object *tap) { tapviewer_addwiretap(tap, nullptr); }

// Filled at load time, before a window can exist, which is why both functions must do nothing when
// there is no viewer.
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.tapviewer_addwiretap = tapviewer_addwiretap_hook;
    g_jpatcher_hooks.tapcontroller_redraw = tapcontroller_redraw;
    return true;
}();

// ---- The preference ----

long rect_get(void *, void *, long *count, atom **atoms)
{
    // The first two arguments are ignored, since the rectangle lives in g_window and not in an
    // object.
    return listwindow_getrect(&g_window, count, atoms);
}

long rect_set(void *, void *, long count, atom *atoms)
{
    return listwindow_setrect(&g_window, count, atoms);
}

}  // namespace

void watchpoints_initclasses(void)
{
    // The deferred class table names this function for three classes and tapcontroller_show calls
    // it as well, so calls after the first must return at once.
    if (g_controller_class)
        return;
    jdataview_initclass();
    kivclass *c =
        class_new("tapcontroller", as_method(tapcontroller_alloc), as_method(tapcontroller_free),
                  sizeof(t_tapcontroller), nullptr, ATOM_GIMME, 0);
    const class_methodentry controller[] = {
        {"notify", as_method(tapcontroller_notify), ATOM_CANT},
        {"patcherview_invis", as_method(tapcontroller_patcherview_invis), ATOM_CANT},
        {"updatecommand", as_method(tapcontroller_updatecommand), ATOM_CANT},
    };
    class_addmethods(c, controller);
    class_register(_sym_nobox, c);
    g_controller_class = c;

    // There is no constructor: tapviewer_addrow allocates rows directly and fills their fields.
    c = class_new("tapdisplay", nullptr, as_method(tapdisplay_free), sizeof(t_tapdisplay), nullptr,
                  ATOM_GIMME, 0);
    class_addmethod(c, as_method(tapdisplay_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_display_class = c;

    c = class_new("tapviewer", as_method(tapviewer_new), as_method(tapviewer_free),
                  sizeof(t_tapviewer), nullptr, ATOM_GIMME, 0);
    // The list window code gets the offset of the height because the field lies outside the base
    // it knows.
    listwindow_initviewerclass(c, (long)offsetof(t_tapviewer, rowheight));
    // The names with a number_ or action_ prefix are the messages tapviewer_makedataview gives to
    // those columns; both places have to change together.
    const class_methodentry viewer[] = {
        {"getcelltext", as_method(tapviewer_getcelltext), ATOM_CANT},
        {"getcellvalue", as_method(tapviewer_getcellvalue), ATOM_CANT},
        {"getcellmenu", as_method(tapviewer_getcellmenu), ATOM_CANT},
        {"getrowobject", as_method(tapviewer_getrowobject), ATOM_CANT},
        {"selected", as_method(tapviewer_selected), ATOM_CANT},
        {"number_paint", as_method(tapviewer_number_paint), ATOM_CANT},
        {"number_rowcomponent", as_method(tapviewer_number_rowcomponent), ATOM_CANT},
        {"number_setvalue", as_method(tapviewer_number_setvalue), ATOM_CANT},
        {"action_rowcomponent", as_method(tapviewer_action_rowcomponent), ATOM_CANT},
        {"action_setvalue", as_method(tapviewer_action_setvalue), ATOM_CANT},
        {"columnclue", as_method(tapviewer_columnclue), ATOM_CANT},
    };
    class_addmethods(c, viewer);
    listwindow_addcolour(c, "brgba", (long)offsetof(t_tapviewer, brgba), "1. 1. 1. 1.");
    listwindow_addcolour(c, "frgba", (long)offsetof(t_tapviewer, frgba), "0.95 0.95 0.95 1.");
    listwindow_addcolour(c, "frgba2", (long)offsetof(t_tapviewer, frgba2), "0.65 0.67 0.75 1.");
    // Registered as a box, since it is placed in a patcher; the controller and the rows are in the
    // nobox name space.
    class_register(_sym_box, c);
    g_viewer_class = c;
    watchpoints_startup();
}

void watchpoints_startup(void)
{
    // Called both at shell start-up and after class registration; the flag keeps the preference
    // from being defined twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    preferences_define("tapwindow_rect", "atom", "Wiretap Window Location", "rect", "Windows", 0,
                       as_method(rect_get), as_method(rect_set), 1);
    // The command layer finds the window's opener through its symbol.
    _sym_tapcontroller_show->thing = (object *)(void *)&tapcontroller_show;
}

void tapcontroller_show(void)
{
    // Class registration may have been deferred until now, and tapcontroller_new needs the
    // classes.
    watchpoints_initclasses();
    if (!g_controller && !tapcontroller_new())
        return;
    t_tapcontroller *x = g_controller;
    auto *v = (t_tapviewer *)g_window.viewer;
    // Saved widths are applied only while the patcher has no view, so asking for a window that is
    // already open does not undo a column the user has just resized.
    if (v && v->base.dv && x->widths && !jpatcher_get_firstview(g_window.patcher))
        jdataview_restorecolumnwidths(v->base.dv, x->widths);
    object_method(g_window.patcher, _sym_vis);
    // Looked up again after the show message, since a window opened just now had no view before
    // it. The controller becomes the view's owner.
    if (object *view = jpatcher_get_firstview(g_window.patcher))
        object_attr_setobj(view, _sym_owner, &x->ob);
}

void tapviewer_addwiretap(object *tap, object *viewer)
{
    t_tapviewer *v = viewer ? (t_tapviewer *)viewer : g_viewer;
    // With no viewer open nothing is added; the watchpoint gets its row when tapviewer_new next
    // walks the list.
    if (v && tap)
        tapviewer_addrow(v, tap);
}

void tapcontroller_redraw(void)
{
    // A window without a view has nothing to repaint. The badge depends on trace_isenabled(),
    // which tapdisplay_notify does not follow, so a change of that state needs a call here to
    // show.
    if (!g_window.patcher || !g_window.viewer || !jpatcher_get_firstview(g_window.patcher))
        return;
    if (t_jdataview *dv = ((t_tapviewer *)g_window.viewer)->base.dv)
        jdataview_redrawrow(dv, nullptr);
}
