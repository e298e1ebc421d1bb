// The MIDI Setup window: every input and output port of the MIDI system in a
// table (type, on, name, abbreviation, offset), where the user switches ports
// on and off and picks their abbreviation letter and channel offset. A small
// locked patcher holds one "deviceviewer" box showing a data view; one
// "midisetup" object owns the window and one "devdisplay" stands for each
// row. The rows are the ports there were when the window was made. Changes
// go straight to the port records; no driver is told. Main thread.

#include "jpatcherlib/shell/midisetup_window.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/shell/listwindow.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jmenu.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/sysmidi.h"
#include "kiv/translation.h"

#include <cstdio>
#include <vector>

namespace {

// Builds a table from the MIDI system's two port lists and writes each edit back into the port
// record it came from. midisetup_show registers the classes, makes the single owner object and has
// a window made for it. The viewer box in that window sets up its data view first and then adds
// one row object per port. From then on the table's messages carry a row object, display_cast
// checks it, and the port pointer inside leads to the record to read or change. The owner is freed
// when its window goes, which clears g_setup, so the next show starts afresh.
struct t_devdisplay {
    object ob;
    t_sysmidiport *port;
    object *viewer;
    char input;
    char styled;
};

// The base must stay the first member, because the same pointer is used as a t_listviewer, a box
// and an object. The row list is held by pointer because object_alloc runs no C++ constructors:
// deviceviewer_new makes it and deviceviewer_free deletes it.
struct t_deviceviewer {
    t_listviewer base;
    std::vector<t_devdisplay *> *rows;
    t_sysmidi *midi;
    t_jrgba background;
    t_jrgba stripe;
    t_jrgba text;
    t_jrgba selected;
    double rowheight;
};

struct t_midisetup {
    object ob;
};

kivclass *g_setup_class = nullptr;
kivclass *g_viewer_class = nullptr;
kivclass *g_display_class = nullptr;
// Set by midisetup_new and cleared by midisetup_free; while it is set, midisetup_show reuses the
// window instead of making another.
t_midisetup *g_setup = nullptr;
t_listwindow g_window = {nullptr, nullptr, {300, 100, 400, 400}};

const auto copy_text = listwindow_copytext;

// The result can be null, so callers test it before they use the row.
t_devdisplay *display_cast(void *row)
{
    return (t_devdisplay *)listwindow_row(row, g_display_class);
}

t_sysmidiport *port_of(void *row)
{
    t_devdisplay *r = display_cast(row);
    return r ? r->port : nullptr;
}

// ---- Rows ----

void *devdisplay_notify(t_devdisplay *, symbol *, symbol *, void *, void *) { return nullptr; }

// A null list counts as empty. A null port, or a row that cannot be allocated, is skipped and the
// remaining ports are still added.
void add_rows(t_deviceviewer *x, t_linklist *ports, char input)
{
    long n = ports ? linklist_getsize(ports) : 0;
    for (long i = 0; i < n; i++) {
        auto *port = (t_sysmidiport *)linklist_getindex(ports, i);
        auto *row = port ? (t_devdisplay *)object_alloc(g_display_class) : nullptr;
        if (!row)
            continue;
        row->port = port;
        row->viewer = &x->base.box.b_ob;
        row->input = input;
        // The bit is read once, when the row is made, so a later change to the port does not alter
        // the row's style. A word of 5 gives 1 here and a word of 3 gives 0.
        row->styled = (port->words[0] & 4) != 0;
        object_register(_sym_nobox, symbol_unique(), row);
        // This list is what deviceviewer_free goes through to free the rows; the data view gets
        // the same pointer.
        x->rows->push_back(row);
        jdataview_addrow(x->base.dv, row);
    }
}

// ---- The device viewer ----

void deviceviewer_getcelltext(t_deviceviewer *, symbol *col, void *row, char *text, long maxlen)
{
    t_devdisplay *r = display_cast(row);
    t_sysmidiport *p = r ? r->port : nullptr;
    char buf[32] = "";
    // Tested before the columns, so that the branches below can use the port without checking it
    // again.
    if (!p) {
        copy_text(text, maxlen, "");
    } else if (col == _sym_kind) {
        copy_text(text, maxlen, gensym_tr(r->input ? "input" : "output")->name);
    } else if (col == _sym_name) {
        copy_text(text, maxlen, p->name ? p->name->name : "");
    } else if (col == _sym_abbrev) {
        // 1 gives 96 + 1 = 97, "a", and 26 gives 122, "z". Any other value, 0 included, shows as a
        // dash.
        if (p->abbrev >= 1 && p->abbrev <= 26)
            std::snprintf(buf, sizeof buf, "%c", (char)(96 + p->abbrev));
        else
            std::snprintf(buf, sizeof buf, "-");
        copy_text(text, maxlen, buf);
    } else if (col == _sym_offset) {
        // The text is the offset itself, while deviceviewer_getcellvalue reports its place in the
        // menu: an offset of 48 reads "48" here and is 3 there.
        std::snprintf(buf, sizeof buf, "%d", (int)p->offset);
        copy_text(text, maxlen, buf);
    } else {
        // The "enable" column ends up here, since its cell is a checkbox and needs no text.
        copy_text(text, maxlen, "");
    }
}

void deviceviewer_getcellvalue(t_deviceviewer *, symbol *col, void *row, long *argc, atom *argv)
{
    t_sysmidiport *p = port_of(row);
    if (!argc)
        return;
    *argc = 0;
    if (!p || !argv)
        return;
    // Abbreviation and offset are given as menu positions, the same numbers their setters take
    // back. Columns not named here leave the count at 0, which means no value.
    if (col == _sym_abbrev)
        atom_setlong(argv, p->abbrev);
    else if (col == _sym_offset)
        atom_setlong(argv, p->offset / 16);
    else if (col == _sym_enable)
        atom_setlong(argv, p->enabled);
    else
        return;
    *argc = 1;
}

// "_" and the 26 letters for the abbreviation; 0 to 304 by 16 for the
// offset. Every item can be chosen.
void deviceviewer_getcellmenu(t_deviceviewer *, symbol *col, void *row, long *argc, atom *argv,
                              char **enabled, long *current)
{
    t_sysmidiport *p = port_of(row);
    // The count goes in as the room in argv and comes out as the number of items, so it has to be
    // read before it is cleared.
    long capacity = argc ? *argc : 0;
    if (argc)
        *argc = 0;
    if (!p || !argc || !argv)
        return;
    long n = 0;
    if (col == _sym_abbrev) {
        // The item's position is the abbreviation number itself: 0 is "_", 1 is "a" and 26 is "z".
        // A short array cuts the list off at its capacity.
        for (long i = 0; i < 27 && n < capacity; i++, n++) {
            char letter[2] = {i ? (char)('a' + i - 1) : '_', 0};
            atom_setsym(argv + n, S(letter));
        }
        if (current)
            *current = p->abbrev;
    } else if (col == _sym_offset) {
        for (long i = 0; i < 20 && n < capacity; i++, n++)
            atom_setlong(argv + n, 16 * i);
        // Whole division, so an offset between two items picks the lower one: 40 / 16 gives 2, the
        // item for 32.
        if (current)
            *current = p->offset / 16;
    } else {
        return;
    }
    if (enabled)
        *enabled = nullptr;
    *argc = n;
}

// No arguments count as 0, which the setters take as no letter, no offset or switched off.
long first_value(long argc, atom *argv) { return argc > 0 && argv ? (long)atom_getlong(argv) : 0; }

void redraw_row(t_deviceviewer *x, void *row)
{
    if (x->base.dv)
        jdataview_redrawrow(x->base.dv, row);
}

void deviceviewer_abbrev_setvalue(t_deviceviewer *x, symbol *, void *row, long argc, atom *argv)
{
    if (t_sysmidiport *p = port_of(row)) {
        long v = first_value(argc, argv);
        // The range is checked on the long before it is narrowed, so a large number cannot wrap
        // round into a valid letter. 27 or -1 becomes 0, no letter.
        p->abbrev = (int16_t)(v >= 0 && v <= 26 ? v : 0);
        redraw_row(x, row);
    }
}

void deviceviewer_offset_setvalue(t_deviceviewer *x, symbol *, void *row, long argc, atom *argv)
{
    if (t_sysmidiport *p = port_of(row)) {
        long v = first_value(argc, argv);
        // The value is a menu position, not an offset: 3 stores 48 and 19 stores 304, while 20 is
        // out of range and stores 0.
        p->offset = (int16_t)(v >= 0 && v < 20 ? 16 * v : 0);
        redraw_row(x, row);
    }
}

void deviceviewer_enable_setvalue(t_deviceviewer *x, symbol *, void *row, long argc, atom *argv)
{
    if (t_sysmidiport *p = port_of(row)) {
        p->enabled = first_value(argc, argv) != 0;
        redraw_row(x, row);
    }
}

// Registered under both "abbrev_rowcomponent" and "offset_rowcomponent", so a change here affects
// both columns.
void deviceviewer_menu_rowcomponent(t_deviceviewer *, symbol *, void *, long *kind, long *options)
{
    *kind = JCOLUMN_COMPONENT_MENU;
    *options = 9;
}

void deviceviewer_enable_rowcomponent(t_deviceviewer *, symbol *, void *, long *kind, long *options)
{
    *kind = JCOLUMN_COMPONENT_CHECKBOX;
    *options = 0;
}

void deviceviewer_getrowcolor(t_deviceviewer *x, void *, long odd, t_jrgba *c)
{
    if (c)
        *c = odd ? x->background : x->stripe;
}

void deviceviewer_textcolor(t_deviceviewer *x, symbol *, void *, t_jrgba *c)
{
    if (c)
        *c = x->text;
}

// For a row without the styled flag the style is left as the caller set it.
void deviceviewer_textstyle(t_deviceviewer *, symbol *, void *row, long *style, long *)
{
    t_devdisplay *r = display_cast(row);
    if (r && r->styled && style)
        *style = 2;
}

// The component and value strings are message names and must match entries in the method table in
// initclasses; null means the column has no such message. The styled flag only makes a column ask
// for a style: the row's own flag decides whether it gets one.
struct ColumnRow {
    const char *name;
    const char *label;
    long width, minimum, maximum;
    bool hideable, styled;
    const char *component, *value;
};

// Columns are added in this order. The names are also what deviceviewer_getcelltext and its
// companions compare with, so renaming one here means changing it there.
const ColumnRow kColumns[] = {
    {"kind", "Type", 50, 40, 80, false, true, nullptr, nullptr},
    {"enable", "On", 29, 21, 50, false, false, "enable_rowcomponent", "enable_setvalue"},
    {"name", "Name", 180, 50, 280, true, true, nullptr, nullptr},
    {"abbrev", "Abbrev", 60, 30, 140, true, true, "abbrev_rowcomponent", "abbrev_setvalue"},
    {"offset", "Offset", 60, 30, 100, false, true, "offset_rowcomponent", "offset_setvalue"},
};

void deviceviewer_makedataview(t_deviceviewer *x)
{
    t_jdataview *dv = listwindow_newdataview(&x->base, x->rowheight);
    jdataview_setrowcolor1(dv, &x->background);
    jdataview_setrowcolor2(dv, &x->stripe);
    jdataview_setselectcolor(dv, &x->selected);
    for (const ColumnRow &row : kColumns) {
        t_jcolumn *c = jdataview_addcolumn(dv, S(row.name), nullptr);
        // A column that cannot be made is left out and the others are still added.
        if (!c)
            continue;
        jcolumn_setlabel(c, gensym_tr(row.label));
        jcolumn_setminwidth(c, row.minimum);
        jcolumn_setmaxwidth(c, row.maximum);
        jcolumn_setwidth(c, row.width);
        jcolumn_sethideable(c, row.hideable ? 1 : 0);
        jcolumn_setcelltextcolormsg(c, _sym_textcolor);
        if (row.styled)
            jcolumn_setcelltextstylemsg(c, _sym_textstyle);
        if (row.component)
            jcolumn_setrowcomponentmsg(c, S(row.component));
        if (row.value)
            jcolumn_setvaluemsg(c, S(row.value), nullptr, nullptr);
    }
}

void *deviceviewer_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = argc > 0 && argv ? (t_dictionary *)atom_getobj(argv) : nullptr;
    if (!d)
        return nullptr;
    auto *x = (t_deviceviewer *)object_alloc(g_viewer_class);
    if (!x)
        return nullptr;
    // Made before the rest of the setup, because deviceviewer_free goes through the list without
    // testing it for null.
    x->rows = new std::vector<t_devdisplay *>();
    // The default goes in before listwindow_newviewer, so that a height set during that call is
    // not overwritten.
    x->rowheight = 18;
    long err = listwindow_newviewer(&x->base, d, argc, argv);
    x->midi = sysmidi_getinstance();
    listwindow_lookcolour("inspector_background", &x->background, {1, 1, 1, 1});
    listwindow_lookcolour("refbar_stripe2", &x->stripe, {0.95, 0.95, 0.95, 1});
    listwindow_lookcolour("kivwindow_posttext", &x->text, {0, 0, 0, 1});
    listwindow_lookcolour("inspector_selectedrow", &x->selected, {0.7, 0.8, 0.95, 1});
    // Needs the colours and the row height already in place, and must come before add_rows, which
    // puts its rows into this data view.
    deviceviewer_makedataview(x);
    // Inputs are added before outputs. Without a MIDI system the table simply stays empty.
    if (x->midi) {
        add_rows(x, x->midi->inports, 1);
        add_rows(x, x->midi->outports, 0);
    }
    // An error from listwindow_newviewer does not stop the setup; it only keeps the box from being
    // declared ready.
    if (err == 0)
        jbox_ready(&x->base.box);
    return x;
}

// The data view goes before the rows, so that it never holds pointers to freed ones. The port
// records are left alone, as the rows only point to them.
void deviceviewer_free(t_deviceviewer *x)
{
    jbox_free(&x->base.box);
    object_free(x->base.dv);
    for (t_devdisplay *row : *x->rows)
        object_free(row);
    delete x->rows;
}

// ---- The owner ----

void *midisetup_notify(t_midisetup *x, symbol *, symbol *msg, void *sender, void *)
{
    // Freeing the owner runs midisetup_free, so x must not be used after this.
    if (listwindow_gone(&g_window, &x->ob, msg, sender))
        object_free(x);
    return nullptr;
}

void midisetup_free(t_midisetup *x)
{
    // Another object of this class may be freed while the current owner lives on, and that must
    // not clear the pointer.
    if (g_setup == x)
        g_setup = nullptr;
    listwindow_release(&g_window, &x->ob);
}

// Only allocates. The window is made in midisetup_new, so creating the object by its class name
// opens nothing.
void *midisetup_alloc(symbol *, long, atom *) { return object_alloc(g_setup_class); }

t_midisetup *midisetup_new()
{
    auto *x = (t_midisetup *)object_new_typed(_sym_nobox, S("midisetup"), 0, nullptr);
    if (!x)
        return nullptr;
    g_setup = x;
    if (listwindow_make(&g_window, &x->ob, "MIDI Setup", "deviceviewer",
                        "@fontsize 14. @rowheight 21. @frgba .87 .97 .89 1.0 "
                        "@brgba 1.0 1.0 1.0 1.0") != 0) {
        // midisetup_free also resets g_setup, so a failed attempt leaves the next show free to try
        // again.
        object_free(x);
        return nullptr;
    }
    return x;
}

void initclasses()
{
    // The first class pointer stands for all three, which are made together in one pass.
    if (g_setup_class)
        return;
    jdataview_initclass();
    kivclass *c = class_new("midisetup", as_method(midisetup_alloc), as_method(midisetup_free),
                            sizeof(t_midisetup), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(midisetup_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_setup_class = c;

    // No constructor is given, because add_rows allocates rows directly and fills them in itself.
    c = class_new("devdisplay", nullptr, nullptr, sizeof(t_devdisplay), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(devdisplay_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_display_class = c;

    c = class_new("deviceviewer", as_method(deviceviewer_new), as_method(deviceviewer_free),
                  sizeof(t_deviceviewer), nullptr, ATOM_GIMME, 0);
    listwindow_initviewerclass(c, (long)offsetof(t_deviceviewer, rowheight));
    const class_methodentry viewer[] = {
        {"getcelltext", as_method(deviceviewer_getcelltext), ATOM_CANT},
        {"getcellvalue", as_method(deviceviewer_getcellvalue), ATOM_CANT},
        {"getcellmenu", as_method(deviceviewer_getcellmenu), ATOM_CANT},
        {"getrowcolor", as_method(deviceviewer_getrowcolor), ATOM_CANT},
        {"textcolor", as_method(deviceviewer_textcolor), ATOM_CANT},
        {"textstyle", as_method(deviceviewer_textstyle), ATOM_CANT},
        {"enable_rowcomponent", as_method(deviceviewer_enable_rowcomponent), ATOM_CANT},
        {"enable_setvalue", as_method(deviceviewer_enable_setvalue), ATOM_CANT},
        {"abbrev_rowcomponent", as_method(deviceviewer_menu_rowcomponent), ATOM_CANT},
        {"abbrev_setvalue", as_method(deviceviewer_abbrev_setvalue), ATOM_CANT},
        {"offset_rowcomponent", as_method(deviceviewer_menu_rowcomponent), ATOM_CANT},
        {"offset_setvalue", as_method(deviceviewer_offset_setvalue), ATOM_CANT},
    };
    class_addmethods(c, viewer);
    // The viewer is registered among the boxes, since it is created as a box in the patcher; the
    // other two classes are not boxes.
    class_register(_sym_box, c);
    g_viewer_class = c;
}

// The constant exists only for its initialiser, which puts the two functions into the hook table
// during static initialisation, before any window is asked for.
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.midisetup_show = midisetup_show;
    g_layer_hooks.midisetup_invalidate = midisetup_invalidate;
    return true;
}();

}  // namespace

void midisetup_show(void)
{
    // Must come first, because midisetup_new creates the owner by class name and the window needs
    // the viewer class.
    initclasses();
    if (!g_setup && !midisetup_new())
        return;
    // "vis" opens the window or brings it to the front; "front" would only
    // raise a window that is already open.
    object_method(g_window.patcher, _sym_vis);
}

void midisetup_invalidate(void)
{
    // Does nothing while there is no viewer. The rows are not rebuilt, so a changed port shows its
    // new values but a port added since gets no row.
    if (g_window.viewer) {
        auto *v = (t_deviceviewer *)g_window.viewer;
        jbox_redraw(&v->base.box);
        if (v->base.dv)
            jdataview_redrawrow(v->base.dv, nullptr);
    }
}
