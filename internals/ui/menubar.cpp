// The "menubar" box: a patch's own menu bar, described by a script of
// messages ("about", "file", "edit", "menutitle", "item", ..., "end") kept in
// the box and saved with it. Shown ("int" 1), it becomes the menu bar that
// windows install (MenubarModel, a JUCE MenuBarModel over the box's menus);
// a chosen item comes out of the outlet of its menu. The "mbreceiver" bound
// to "menubar" turns the menu commands into notifications for the shown
// box. Main thread: "int" is deferred there.

#include "internals/ui/menubar.h"
#include "kiv/commonsyms.h"
#include "core/internal/testcontrol.h"
#include "core/internal/methodtable.h"

#include "internals/ui/MenubarModel.h"
#include "internals/control/ctlsupport.h"
#include "kiv/atomtext.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/jdialog.h"
#include "kiv/jdialog_windows.h"
#include "kiv/mess.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every box allocates this many records whatever its own count, so any index from 0 to 63 is valid
// in x->menus. mb_new clamps count to it.
constexpr long kMenus = 64;

symbol *sym(const char *s) { return gensym(s); }

// Titles of the fixed records 0 to 3. Custom menus start at record 4, which scripts address as
// menu 5.
const char *const kTitles[4] = {"Application", "File", "Edit", "Window"};

// Null while no box is shown. mb_free hides the box first, so this never points to a freed one.
t_menubar *g_shown = nullptr;  // the box whose bar is installed
kivclass *g_menubar_class, *g_receiver_class;
object *g_receiver;

// Script text to an item: "(" first disables, "/" and a character last give
// the shortcut key.
mb_item decode_item(long menu, int64_t number, const std::string &raw)
{
    // checked is left to its default of false; the script has no notation for it.
    mb_item it{menu, number, raw, 0, true, false};
    if (!it.text.empty() && it.text[0] == '(') {
        it.enabled = false;
        it.text.erase(0, 1);
    }
    size_t n = it.text.size();
    // At least one character must remain before the slash, so "/S" stays plain text. "(Save/S"
    // becomes "Save", disabled, with key 'S'. The cast matters because isprint is undefined for
    // negative char values.
    if (n >= 3 && it.text[n - 2] == '/' && isprint((unsigned char)it.text[n - 1])) {
        it.key = it.text[n - 1];
        it.text.resize(n - 2);
    }
    return it;
}

// Reverses decode_item: "Save", disabled, with key 'S' gives "(Save/S". The current enabled state
// is written, so a change made by "enableitem" is saved too, while the check mark is not.
std::string encode_item(const mb_item &it)
{
    std::string s = (it.enabled ? "" : "(") + it.text;
    if (it.key)
        s += std::string("/") + it.key;
    return s;
}

bool reading(t_menubar *x, symbol *s)
{
    // Set by "about" and cleared by "end"; script messages that ask here are refused outside that
    // span.
    if (x->reading)
        return true;
    object_error((object *)x, "%s: not reading a script", s->name);
    return false;
}

// Returns true when the arguments are bad, the opposite sense to reading(). Only the first atom's
// type is checked, and only once argc shows that it exists.
bool bad_args(t_menubar *x, symbol *s, long argc, atom *argv, long need)
{
    if (argc >= need && atom_gettype(argv) == ATOM_LONG)
        return false;
    object_error((object *)x, "%s: bad or missing arguments", s->name);
    return true;
}

// The object bound to "#X" receives the script lines. Only one box can hold the binding, so
// switching off clears it only if it is still this box's and leaves a box that has since taken it
// alone.
void bind_script(t_menubar *x, bool on)
{
    if (on)
        _sym_pound_X->thing = (object *)x;
    else if (_sym_pound_X->thing == (object *)x)
        _sym_pound_X->thing = nullptr;
}

// Clears all 64 records, not just those in use, but leaves each outlet pointer alone: outlets are
// made once in mb_new and must survive an edit of the script.
void reset_menus(t_menubar *x)
{
    for (long k = 0; k < kMenus; k++) {
        mb_menu &m = x->menus[k];
        m.items.clear();
        m.initialized = k < 4;
        m.title = k < 4 ? kTitles[k] : "";
    }
}

// ---- script messages ----

void mb_about(t_menubar *x, symbol *s, long argc, atom *argv)
{
    if (argc < 1) {
        object_error((object *)x, "%s: bad or missing arguments", s->name);
        return;
    }
    x->about = ctl::atoms_text(argc, argv);
    // Opens the script, so "about" (or "apple") has to come before the other script messages.
    x->reading = 1;
}

void mb_additem(t_menubar *x, long menu, symbol *s, long argc, atom *argv)
{
    // The order gives one error at most: outside a script the arguments are not looked at.
    if (!reading(x, s) || bad_args(x, s, argc, argv, 2))
        return;
    x->menus[menu].items.push_back(
        decode_item(menu, atom_getlong(argv), ctl::atoms_text(argc - 1, argv + 1)));
}
void mb_file(t_menubar *x, symbol *s, long argc, atom *argv) { mb_additem(x, 1, s, argc, argv); }
void mb_edit(t_menubar *x, symbol *s, long argc, atom *argv) { mb_additem(x, 2, s, argc, argv); }

void mb_menutitle(t_menubar *x, symbol *s, long argc, atom *argv)
{
    if (!reading(x, s) || bad_args(x, s, argc, argv, 2))
        return;
    int64_t n = atom_getlong(argv);
    // Scripts count menus from 1 and records count from 0, so 5 is record 4, the first custom one.
    if (n < 5) {
        object_error((object *)x, "menutitle: index must be >= 5 (was %lld)", (long long)n);
        return;
    }
    // Only the first count records have outlets. With a count of 6, menus 5 and 6 are accepted;
    // with the minimum of 4, no custom menu is.
    if (n > x->count) {
        object_error((object *)x, "menutitle: index must be <= %ld (was %lld)", x->count,
                     (long long)n);
        return;
    }
    mb_menu &m = x->menus[n - 1];
    // custom_menu refuses a menu without this mark, so a title must precede its items. A repeated
    // title replaces the text and keeps the items.
    m.initialized = true;
    m.title = ctl::atoms_text(argc - 1, argv + 1);
}

// A custom menu's record for the user's menu number, or null after the
// error of the message.
mb_menu *custom_menu(t_menubar *x, const char *who, const char *uninit, int64_t n)
{
    if (n < 5 || n > x->count) {
        object_error((object *)x, "%s: %lld illegal as item number", who, (long long)n);
        return nullptr;
    }
    mb_menu &m = x->menus[n - 1];
    if (!m.initialized || m.title.empty()) {
        // uninit serves as the format string, so callers must pass one with exactly one %lld in
        // it.
        object_error((object *)x, uninit, (long long)n);
        return nullptr;
    }
    return &m;
}

void mb_item_m(t_menubar *x, symbol *s, long argc, atom *argv)
{
    if (!reading(x, s) || argc < 3 || atom_gettype(argv) != ATOM_LONG ||
        atom_gettype(argv + 1) != ATOM_LONG) {
        // reading() has already reported the error when no script is open; this avoids a second
        // one.
        if (x->reading)
            object_error((object *)x, "%s: bad or missing arguments", s->name);
        return;
    }
    int64_t n = atom_getlong(argv);
    mb_menu *m =
        custom_menu(x, "item", "item: menu %lld not initialized with menutitle message", n);
    if (m)
        m->items.push_back(
            decode_item(n - 1, atom_getlong(argv + 1), ctl::atoms_text(argc - 2, argv + 2)));
}

// Shared by the File commands that carry a number. Zero counts as not set, both when the script is
// written and when a command arrives.
void mb_setnumber(t_menubar *x, symbol *s, long argc, atom *argv, int64_t *field)
{
    if (reading(x, s) && !bad_args(x, s, argc, argv, 1))
        *field = atom_getlong(argv);
}
void mb_open(t_menubar *x, symbol *s, long argc, atom *argv)
{
    mb_setnumber(x, s, argc, argv, &x->open_item);
}
void mb_newitem(t_menubar *x, symbol *s, long argc, atom *argv)
{
    mb_setnumber(x, s, argc, argv, &x->new_item);
}
void mb_saveas(t_menubar *x, symbol *s, long argc, atom *argv)
{
    mb_setnumber(x, s, argc, argv, &x->saveas_item);
}
void mb_closeitem(t_menubar *x, symbol *s, long, atom *)
{
    if (reading(x, s))
        x->closeitem = 1;
}
void mb_end(t_menubar *x, symbol *s, long, atom *)
{
    if (!reading(x, s))
        return;
    x->reading = 0;
    x->complete = 1;
    // Later "#X" lines must no longer reach this box.
    bind_script(x, false);
}

// ---- run time ----

void mb_show(t_menubar *x, bool on)
{
    // Nothing to do if the state already matches. In particular, a 0 sent to a box that isn't
    // shown doesn't take down another box's bar.
    if (on == (g_shown == x))
        return;
    if (on) {
        // Replaces any other shown box directly, with a single notification.
        g_shown = x;
        x->builds++;
    } else if (g_shown == x) {
        g_shown = nullptr;
    }
    // Comes after g_shown is updated, so whoever reads menubar_shown in response gets the new
    // state.
    menubarmodel_changed();
}

void mb_doint(t_menubar *x, symbol *, long argc, atom *argv)
{
    // No atoms means hide, which is how "backtokiv" calls this.
    mb_show(x, argc > 0 && atom_getlong(argv) != 0);
}
void mb_int(t_menubar *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n != 0);
    defer(x, as_method(mb_doint), nullptr, 1, &a);
}
void mb_stop(t_menubar *x) { mb_show(x, false); }

void mb_append(t_menubar *x, symbol *s, long argc, atom *argv)
{
    if (argc < 3 || (atom_gettype(argv) != ATOM_LONG && atom_gettype(argv + 1) != ATOM_LONG)) {
        object_error((object *)x, "%s: bad or missing arguments", s->name);
        return;
    }
    int64_t n = ctl::atom_int(argv);
    mb_menu *m = custom_menu(x, "append", "append: menu %lld not initialized", n);
    if (!m)
        return;
    mb_item it = decode_item(n - 1, ctl::atom_int(argv + 1), ctl::atoms_text(argc - 2, argv + 2));
    // write_script doesn't look at this mark, so appended items are saved with the rest.
    it.appended = true;
    m->items.push_back(it);
    // Changes to a hidden box need no notification; mb_show gives one when the box is shown.
    if (g_shown == x)
        menubarmodel_changed();
}

// The menu a run-time change addresses: File (1), Edit (2) or a custom one.
mb_menu *changed_menu(t_menubar *x, int64_t n)
{
    // Here 1 and 2 are record indexes as they stand, while custom numbers are one higher than
    // theirs: 2 gives record 2, 5 gives record 4. Menus 3 and 4 give null, and the change is
    // silently ignored.
    if (n == 1 || n == 2)
        return &x->menus[n];
    if (n >= 5 && n <= x->count)
        return &x->menus[n - 1];
    return nullptr;
}
void mb_change(t_menubar *x, long argc, atom *argv, int what)
{
    if (argc < 3)
        return;
    mb_menu *m = changed_menu(x, ctl::atom_int(argv));
    if (!m)
        return;
    int64_t number = ctl::atom_int(argv + 1);
    bool value = ctl::atom_int(argv + 2) != 0;
    // No stop at the first match: items sharing a number all change together.
    for (mb_item &it : m->items)
        if (it.number == number)
            (what == 0 ? it.checked : it.enabled) = value;
    if (g_shown == x)
        menubarmodel_changed();
}
void mb_checkitem(t_menubar *x, symbol *, long argc, atom *argv) { mb_change(x, argc, argv, 0); }
void mb_enableitem(t_menubar *x, symbol *, long argc, atom *argv) { mb_change(x, argc, argv, 1); }

// The script in the older text form, into the message buffer; the editor
// shows it without the "#N" line that makes the box.
void write_script(t_menubar *x, t_binbuf *b, bool withheader)
{
    if (!b)
        return;
    // Holds the atoms of one message. The helpers below append to it, and flush inserts it into
    // the buffer and empties it for the next.
    std::vector<atom> line;
    auto add_sym = [&](const char *s) {
        atom a;
        atom_setsym(&a, sym(s));
        line.push_back(a);
    };
    auto add_long = [&](int64_t n) {
        atom a;
        atom_setlong(&a, n);
        line.push_back(a);
    };
    auto add_text = [&](const std::string &text) {
        long count = 0;
        atom *atoms = nullptr;
        atom_setparse(&count, &atoms, text.c_str());
        line.insert(line.end(), atoms, atoms + count);
        sysmem_freeptr(atoms);
    };
    auto flush = [&] {
        binbuf_insert(b, nullptr, (short)line.size(), line.data());
        line.clear();
    };
    // Count and flags stand in the order mb_new reads its arguments.
    if (withheader)
        add_sym("#N"), add_sym("menubar"), add_long(x->count), add_long(x->flags), flush();
    // Must be the first "#X" line, since it opens the script when the text is read back.
    add_sym("#X"), add_sym("about"), add_text(x->about), flush();
    if (x->open_item)
        add_sym("#X"), add_sym("open"), add_long(x->open_item), flush();
    if (x->new_item)
        add_sym("#X"), add_sym("newitem"), add_long(x->new_item), flush();
    if (x->saveas_item)
        add_sym("#X"), add_sym("saveas"), add_long(x->saveas_item), flush();
    if (x->closeitem)
        add_sym("#X"), add_sym("closeitem"), flush();
    for (long k = 1; k <= 2; k++)
        for (const mb_item &it : x->menus[k].items)
            add_sym("#X"), add_sym(k == 1 ? "file" : "edit"), add_long(it.number),
                add_text(encode_item(it)), flush();
    // Record 4 is written as menu 5. The title goes before its items because "item" needs a titled
    // menu, and records without a title are skipped.
    for (long k = 4; k < x->count; k++) {
        const mb_menu &m = x->menus[k];
        if (!m.initialized || m.title.empty())
            continue;
        add_sym("#X"), add_sym("menutitle"), add_long(k + 1), add_text(m.title), flush();
        for (const mb_item &it : m.items)
            add_sym("#X"), add_sym("item"), add_long(k + 1), add_long(it.number),
                add_text(encode_item(it)), flush();
    }
    add_sym("#X"), add_sym("end"), flush();
}

void mb_save(t_menubar *x, t_binbuf *b) { write_script(x, b, true); }

// Double-click: the script in the modal editor beside the box; a confirmed
// edit replaces every menu with what the edited script describes.
void mb_dblclick(t_menubar *x)
{
    object *box = nullptr;
    object_obex_lookup(x, _sym_pound_B, &box);
    auto *b = (t_binbuf *)binbuf_new();
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    std::string script;
    // The comma writes the script into b before it is converted. If a step fails, script stays
    // empty and the editor opens without text.
    if (b && h && (write_script(x, b, false), binbuf_totext(b, h, &length) == 0))
        script.assign(*h, (size_t)length);
    if (h)
        sysmem_freehandle(h);
    if (b)
        object_free(b);
    char *edited = nullptr;
    // Without a box, a confirmed edit or returned text, the menus stay as they are.
    if (!box ||
        jdialog_boxeditorwindow(box, nullptr, "menubar script", script.c_str(), 0, &edited) != 0 ||
        !edited)
        return;
    const size_t size = strlen(edited);
    t_handle text = sysmem_newhandle((long)size);
    auto *parsed = (t_binbuf *)binbuf_new();
    if (text && parsed) {
        memcpy(*text, edited, size);
        binbuf_text(parsed, text, (long)size);
        const bool shown = g_shown == x;
        // The bar comes down before its records are cleared, and goes up again only after the new
        // script has been evaluated.
        mb_show(x, false);
        bind_script(x, true);
        // Must precede the evaluation, as items are appended to whatever the records hold.
        reset_menus(x);
        binbuf_eval(parsed, 0, nullptr, nullptr);
        // Releases the binding even if the edited script had no "end".
        bind_script(x, false);
        if (shown)
            mb_show(x, true);
    }
    if (text)
        sysmem_freehandle(text);
    if (parsed)
        object_free(parsed);
    sysmem_freeptr(edited);
}

void mb_assist(t_menubar *x, void *, long kind, long index, char *out)
{
    if (!out)
        return;
    // The caller's buffer must hold 512 bytes. An outlet whose record has no title gets its number
    // counted from 1: index 5 reads "Menu 6".
    if (kind == 1)
        snprintf(out, 512, "1 Enables Menus, 0 Disables Menus");
    else if (index >= 0 && index < kMenus && !x->menus[index].title.empty())
        snprintf(out, 512, "%s Menu Item Index Chosen", x->menus[index].title.c_str());
    else
        snprintf(out, 512, "Menu %ld Item Index Chosen", index + 1);
}

void *mb_new(symbol *, long argc, atom *argv)
{
    t_menubar *x = (t_menubar *)object_alloc(g_menubar_class);
    if (!x)
        return nullptr;
    int64_t count = argc > 0 ? ctl::atom_int(argv) : 4;
    // Clamped before narrowing to long: 2 becomes 4, 10 stays, 100 becomes 64.
    x->count = count < 4 ? 4 : count > kMenus ? kMenus : (long)count;
    x->flags = argc > 1 ? ctl::atom_int(argv + 1) : 0;
    x->menus = new mb_menu[kMenus];
    // object_alloc hands out raw memory and runs no C++ constructor, so the string is built in
    // place here and destroyed by hand in mb_free.
    new (&x->about) std::string("About Kiv");
    x->closeitem = 1;
    reset_menus(x);
    // Made from the last record to the first, so that an outlet's index equals its record's index,
    // as mb_assist expects. Records past count keep a null outlet.
    for (long k = x->count - 1; k >= 0; k--)
        x->menus[k].out = (outlet *)outlet_new(x, "int");
    // The "#X" lines that follow the box's creation come to it until "end".
    bind_script(x, true);
    return x;
}

void mb_free(t_menubar *x)
{
    // Hide and unbind while the menus still exist; deleting them first would leave the
    // notification and both global pointers with a dead box.
    mb_show(x, false);
    bind_script(x, false);
    delete[] x->menus;
    x->about.~basic_string();
}

// ---- the receiver of the menu commands ----

void send_out(t_menubar *x, long menu, int64_t value)
{
    if (menu < x->count && x->menus[menu].out)
        outlet_int(x->menus[menu].out, value);
}

void receiver_anything(object *, symbol *s, long argc, atom *argv)
{
    t_menubar *x = g_shown;
    // Commands without a shown box are dropped, and so are those without an atom, even where the
    // atom's value isn't used.
    if (!x || argc < 1)
        return;
    std::string sel = s->name;
    if (sel == "customabout")
        return send_out(x, 0, 1);
    if (sel == "customnew" || sel == "customopen") {
        // A number set by the script goes out of the File outlet; zero hands the command to the
        // application object instead.
        int64_t n = sel == "customnew" ? x->new_item : x->open_item;
        if (n)
            send_out(x, 1, n);
        else if (object *kiv = _sym_kiv->thing)
            typedmess(kiv, sym(sel == "customnew" ? "newjpatcher" : "jopen"), 0, nullptr);
        return;
    }
    if (sel == "customsaveas" || sel == "customsave") {
        // Save uses the number just below Save As: with "saveas 5", "customsaveas" sends 5 and
        // "customsave" sends 4.
        if (x->saveas_item)
            send_out(x, 1, sel == "customsave" ? x->saveas_item - 1 : x->saveas_item);
        return;
    }
    if (sel == "backtokiv") {
        // Deferred, so the bar isn't taken down while this command is still being handled.
        defer_low(x, as_method(mb_doint), nullptr, 0, nullptr);
        return;
    }
    if (sel == "windowmenuindex")
        return send_out(x, 3, ctl::atom_int(argv));
    // Returns here so that it isn't taken for an item identifier below.
    if (sel == "customclose")
        return;
    // "itemchosen": the identifier is menu index * 1000 + item position + 1.
    int64_t id = ctl::atom_int(argv);
    // 4002 gives menu 4, position 1. A multiple of 1000 gives position -1 and is rejected.
    long menu = (long)(id / 1000), pos = (long)(id % 1000) - 1;
    if (menu < 0 || menu >= kMenus || pos < 0)
        return;
    const mb_menu &m = x->menus[menu];
    // The position is checked against the items as they are now. What goes out is the item's
    // script number, not its position.
    if (m.initialized && pos < (long)m.items.size())
        send_out(x, menu, m.items[(size_t)pos].number);
}

}  // namespace

// The pointer is good only while that box stays shown, so ask again rather than keep it.
const t_menubar *menubar_shown(void) { return g_shown; }

void menubar_choose(long menu, long position)
{
    if (!g_receiver)
        return;
    atom a;
    // Positions count from 0 and the sum adds 1: menu 4, position 1 is sent as 4002, which
    // receiver_anything splits again. Positions up to 998 fit in a menu's range.
    atom_setlong(&a, (int64_t)menu * 1000 + position + 1);
    typedmess(g_receiver, sym("itemchosen"), 1, &a);
}

void menubar_initclass(void)
{
    // The class pointer doubles as the mark that setup is done.
    if (g_menubar_class)
        return;
    kivclass *c = class_new("menubar", as_method(mb_new), as_method(mb_free), sizeof(t_menubar),
                            nullptr, ATOM_GIMME, 0);
    const class_methodentry script[] = {
        {"about", as_method(mb_about), ATOM_GIMME},
        {"apple", as_method(mb_about), ATOM_GIMME},
        {"file", as_method(mb_file), ATOM_GIMME},
        {"edit", as_method(mb_edit), ATOM_GIMME},
        {"menutitle", as_method(mb_menutitle), ATOM_GIMME},
        {"item", as_method(mb_item_m), ATOM_GIMME},
        {"open", as_method(mb_open), ATOM_GIMME},
        {"newitem", as_method(mb_newitem), ATOM_GIMME},
        {"saveas", as_method(mb_saveas), ATOM_GIMME},
        {"closeitem", as_method(mb_closeitem), ATOM_GIMME},
        {"end", as_method(mb_end), ATOM_GIMME},
        {"append", as_method(mb_append), ATOM_GIMME},
        {"checkitem", as_method(mb_checkitem), ATOM_GIMME},
        {"markitem", as_method(mb_checkitem), ATOM_GIMME},
        {"enableitem", as_method(mb_enableitem), ATOM_GIMME},
    };
    class_addmethods(c, script);
    class_addmethod(c, as_method(mb_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(mb_stop), "stop", ATOM_CANT, 0);
    class_addmethod(c, as_method(mb_save), "save", ATOM_CANT, 0);
    class_addmethod(c, as_method(mb_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(mb_assist), "assist", ATOM_CANT, 0);
    testcontrol_addmethods(c);
    class_register(_sym_box, c);
    g_menubar_class = c;

    g_receiver_class = class_new("mbreceiver", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
    class_addmethod(g_receiver_class, as_method(receiver_anything), "anything", ATOM_GIMME, 0);
    class_register(_sym_nobox, g_receiver_class);
    g_receiver = object_alloc(g_receiver_class);
    // From here on, messages sent to the "menubar" symbol reach receiver_anything, which passes
    // them to whichever box is shown.
    _sym_menubar->thing = g_receiver;
}
