// The shell's messages of the "kiv" receiver: new patchers, the Window menu
// (built afresh from the framework's window list each time it opens, sorted
// by title), the window commands, the menu update for the front window and
// web pages in a patcher window. interface_init installs them on the
// receiver's class over the answers the kernel gives while no shell exists.
// Main thread.

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "core/internal/layerhooks.h"
#include "kiv/commonsyms.h"
#include "core/internal/files.h"
#include "jpatcherlib/shell/filepreferences_window.h"
#include "jpatcherlib/shell/patcherwindow_startup.h"
#include "kiv/project.h"
#include "jpatcherlib/shell/jmenu_records.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/hashtab.h"
#include "kiv/docloader.h"
#include "kiv/eventcontext.h"
#include "kiv/filedialog.h"
#include "kiv/interface.h"
#include "kiv/jinspector.h"
#include "kiv/jbox.h"
#include "kiv/jed.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/compat_keys.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/path.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysabout_window.h"
#include "kiv/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

struct _windowitem {
    object *owner;
    long data;
};

// jpatcherlib/shell/kivdrawinghandlers.cpp
void interface_kivdrawinghandlers(void);
// jpatcherlib/shell/interface_appcommands.cpp
void interface_appcommands(void);

namespace {

bool g_editoverride = false;
std::vector<std::unique_ptr<t_windowitem>> g_windowlist;

object *kivattr(const char *name)
{
    object *kiv = _sym_kiv->thing;
    return kiv ? (object *)object_attr_getobj(kiv, S(name)) : nullptr;
}

// The menu bar hears which Window-menu item ran, so that it can mark it.
void menubar_process(long argc, atom *argv, long at)
{
    if (argc <= at || (argv[at].type != ATOM_LONG && argv[at].type != ATOM_FLOAT))
        return;
    t_jmenuitem *item = jmenuitem_fromid(atom_getlong(argv + at));
    object *bar = _sym_menubar->thing;
    if (!item || !bar || !item->menu)
        return;
    auto &items = item->menu->items;
    long index = (long)(std::find(items.begin(), items.end(), item) - items.begin());
    atom a;
    atom_setlong(&a, index);
    object_method_typed(bar, S("windowmenuindex"), 1, &a, nullptr);
}

void *collect(object *owner, void *, t_jwind *)
{
    if (object_attr_getlong(owner, _sym_listwindow) && object_attr_getlong(owner, _sym_visible))
        g_windowlist.emplace_back(windowitem_new(owner, 0));
    return nullptr;
}

void clear_windowlist() { g_windowlist.clear(); }

// ---- handlers -------------------------------------------------------------------

void *kiv_newpatcher(object *, symbol *, long, atom *)
{
    patcherwindow_newpatcher();
    return nullptr;
}

// An empty text window of its own, under the next untitled name; it frees
// itself when closed, having no owner to tell.
void *kiv_newtext(object *, symbol *, long, atom *)
{
    symbol *title = jwind_nextuntitled();
    if (object *text = jed_new(nullptr, JED_NEW_HIDDEN)) {
        if (title)
            object_attr_setsym(text, _sym_title, title);
        object_method(text, _sym_vis);
    }
    return nullptr;
}

void *kiv_about(object *, symbol *, long, atom *)
{
    sysabout_show();
    return nullptr;
}

void *kiv_listwindows(object *, t_jmenu *menu, t_jcommand *command)
{
    clear_windowlist();
    jmenu_clearenums(menu, command);
    jwind_iterate(collect, nullptr);
    std::stable_sort(g_windowlist.begin(), g_windowlist.end(), [](const auto &a, const auto &b) {
        return windowitem_comparetitles(a.get(), b.get()) < 0;
    });
    for (const auto &item : g_windowlist) {
        char title[512];
        windowitem_makemenutitle(item.get(), title, sizeof title);
        jmenu_addenum2(menu, command, gensym(title), 0, item->owner);
    }
    return nullptr;
}

long kiv_window(object *, symbol *, long argc, atom *argv, atom *)
{
    if (argc < 2 || (argv[1].type != ATOM_LONG && argv[1].type != ATOM_FLOAT))
        return 0;
    t_jmenuitem *item = jmenuitem_fromid(atom_getlong(argv + 1));
    object *owner = item ? (object *)jmenuitem_getdata(item) : nullptr;
    if (owner) {
        object *wind = nullptr;
        if (zgetfn(owner, _sym_getwind))
            object_method(owner, _sym_getwind, &wind);
        if (!wind) {
            object *pair[2] = {owner, nullptr};
            jwind_iterate(
                [](object *o, void *arg, t_jwind *w) -> void * {
                    auto *p = (object **)arg;
                    if (o != p[0])
                        return nullptr;
                    p[1] = (object *)w;
                    return w;
                },
                pair);
            wind = pair[1];
        }
        if (wind) {
            if (OptionKeyDown())
                object_method(wind, S("movetomainscreen"));
            object_method(wind, _sym_bringtofront);
        }
    }
    menubar_process(argc, argv, 1);
    return 0;
}

void *kiv_closeall(object *, symbol *, long argc, atom *argv)
{
    jwind_closeall();
    menubar_process(argc, argv, 0);
    return nullptr;
}

void *kiv_minimizeall(object *, symbol *, long argc, atom *argv)
{
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (t_jwind *w = jwind_getat(i))
            object_method(w, _sym_minimize, nullptr);
    menubar_process(argc, argv, 0);
    return nullptr;
}

void *kiv_bringalltofront(object *, symbol *, long argc, atom *argv)
{
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (t_jwind *w = jwind_getat(i))
            object_method(w, _sym_bringtofront);
    menubar_process(argc, argv, 0);
    return nullptr;
}

void *kiv_menuitemonly(object *, symbol *, long argc, atom *argv)
{
    menubar_process(argc, argv, 0);
    return nullptr;
}

void *kiv_ignored(object *, symbol *, long, atom *) { return nullptr; }

// The Preferences window: an inspector on the "kiv" object, whose
// attributes are the preferences.
void *kiv_preferences(object *kiv, symbol *, long, atom *)
{
    singleinspector_new(kiv);
    return nullptr;
}

// File > New Project...: the dialog asks where; the new project's window
// opens.
void *kiv_newproject(object *, symbol *, long, atom *)
{
    project_newfrommenu();
    return nullptr;
}

void *kiv_filepreferences(object *, symbol *, long, atom *)
{
    filepreferences_show();
    return nullptr;
}

// File > Open: the open dialog for documents, the chosen file opened by its
// type in a window, with no event context (the dialog is no reply to an
// event of a patcher). Named files open without a dialog, as a document's
// request (a message names them).
void *kiv_openfile(object *, symbol *, long argc, atom *argv)
{
    for (long i = 0; i < argc; ++i)
        if (argv[i].type == ATOM_SYM) {
            dropload_request(argc, argv);
            return nullptr;
        }
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {FOUR_CHAR_CODE('J', 'S', 'O', 'N'),
                              FOUR_CHAR_CODE('T', 'E', 'X', 'T'),
                              FOUR_CHAR_CODE('a', 'k', 'v', 'd')};
    t_eventcontext *saved = eventcontext_get();
    eventcontext_set(nullptr);
    if (open_dialog(name, &path, &type, types, 3) == 0)
        dropload(name, path);
    eventcontext_set(saved);
    return nullptr;
}

void *kiv_listexamples(object *, t_jmenu *menu, t_jcommand *command)
{
    examples_enumerate(menu, command);
    return nullptr;
}

// "example" comes from the menu with the item's text, id and value.
long kiv_example(object *, symbol *, long argc, atom *argv, atom *)
{
    if (argc >= 2 && (argv[1].type == ATOM_LONG || argv[1].type == ATOM_FLOAT))
        examples_openbyid(atom_getlong(argv + 1));
    return 0;
}

void *kiv_examplebyname(object *, symbol *, long argc, atom *argv)
{
    if (argc >= 1 && argv[0].type == ATOM_SYM)
        examples_openbyname(argv[0].value.sym->name);
    return nullptr;
}

void *kiv_updatemenu(object *, t_jmenu *menu)
{
    interface_setmenus_forwindow(interface_gettopwindow(), menu);
    return nullptr;
}

void *kiv_refreshmenu(object *, t_jcommand *command)
{
    if (command)
        for (t_jmenu *m : command->enummenus)
            jmenu_enumerate(m);
    return nullptr;
}

// Commands of the kiv receiver keep their menus' own state.
long kiv_updatecommand(object *kiv, symbol *command, long *)
{
    if (command && kiv) {
        long count = 0;
        atom *atoms = nullptr;
        if (object_attr_getvalueof(kiv, command, &count, &atoms) == 0 && count == 1 &&
            atoms[0].type == ATOM_LONG)
            jmenu_command_setstate(command, atom_getlong(atoms) ? 1 : 0);
        if (atoms)
            sysmem_freeptr(atoms);
    }
    return -1;
}

// A web page in a new patcher window. The address becomes the value of the
// box's "url" attribute and is never parsed as attribute text, so spaces or
// "@" in it cannot add or change attributes.
void *kiv_openweb(object *kiv, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != ATOM_SYM || !*argv[0].value.sym->name) {
        object_error(kiv, "kiv showweb needs URL/filename");
        return nullptr;
    }
    symbol *url = argv[0].value.sym;
    t_dictionary *d = dictionary_new();
    atom rect[4];
    atom_setfloat(rect, 50.0), atom_setfloat(rect + 1, 50.0);
    atom_setfloat(rect + 2, 600.0), atom_setfloat(rect + 3, 700.0);
    dictionary_appendatoms(d, _sym_rect, 4, rect);
    dictionary_appendsym(d, _sym_title, S("Web Page"));
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    if (!patcher)
        return nullptr;
    object_attr_setlong(patcher, _sym_locked, 1);
    object *box = newobject_sprintf(patcher, "@kivclass jweb @patching_rect 0.0 0.0 600.0 700.0 "
                                             "@scrollbars 1 @autosize 1");
    if (object *web = box ? jbox_get_object(box) : nullptr)
        object_attr_setsym(web, _sym_url, url);
    object_method(patcher, _sym_vis);
    return nullptr;
}

struct Handler {
    const char *selector;
    method fn;
    long type;
};

// Replaces the receiver's answer to a message, keeping the message's
// documentation mark. A message the receiver has with the same argument
// type only changes its function, and its method object stays as it is.
void replace(kivclass *c, const Handler &h)
{
    static symbol *const mark = S("undocumented");
    if (g_layer_hooks.kiv_sethandler_oftype &&
        g_layer_hooks.kiv_sethandler_oftype(h.selector, h.fn, h.type) == 0)
        return;
    object *old = class_method_object(c, S(h.selector));
    bool marked = old && object_attr_get(old, mark);
    long value = marked ? object_attr_getlong(old, mark) : 0;
    class_addmethod(c, h.fn, h.selector, h.type, 0);
    object *made = class_method_object(c, S(h.selector));
    if (marked && made && !object_attr_get(made, mark)) {
        object_addattr_parse(made, "undocumented", _sym_long, 0, "1");
        object_attr_setlong(made, mark, value);
    }
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT t_windowitem *windowitem_new(object *owner, long data)
{
    return new t_windowitem{owner, data};
}

KIV_EXPORT void windowitem_free(t_windowitem *item) { delete item; }

KIV_EXPORT void windowitem_makemenutitle(t_windowitem *item, char *buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    symbol *title = item && item->owner ? object_attr_getsym(item->owner, _sym_title) : nullptr;
    snprintf(buffer, (size_t)size, "%s", title && *title->name ? title->name : "<untitled>");
}

KIV_EXPORT long windowitem_comparetitles(t_windowitem *a, t_windowitem *b)
{
    char ta[512], tb[512];
    windowitem_makemenutitle(a, ta, sizeof ta);
    windowitem_makemenutitle(b, tb, sizeof tb);
    return strcmp(ta, tb);
}

KIV_EXPORT object *interface_gettopwindow(void) { return kivattr("activewindow"); }
KIV_EXPORT object *interface_gettopnonfloatingwindow(void)
{
    return kivattr("activenonfloatingwindow");
}

KIV_EXPORT void interface_editmenuoverride_enable(long on) { g_editoverride = on != 0; }

KIV_EXPORT void interface_setmenus_default(void)
{
    jmenu_command_enableall_fortarget(_sym_owner, 0);
    jmenu_command_enableall_fortarget(_sym_window, 0);
    if (g_editoverride)
        for (const char *name : {"cut", "copy", "paste", "undo", "redo", "selectall"})
            jmenu_command_enable(S(name), 1);
}

KIV_EXPORT void interface_setmenus_forwindow(object *window, t_jmenu *menu)
{
    if (g_editoverride) {
        interface_setmenus_default();
        return;
    }
    object *target = (object *)jmenu_gettargetwind();
    if (!target)
        target = window;
    object *commandtarget = nullptr;
    if (target && object_classname(target) == _sym_jwind) {
        interface_setmenus_default();
        jmenu_command_enableall_fortarget(_sym_window, 1);
        commandtarget = (object *)object_method(target, _sym_getassoc);
        // The commands sent to the window's owner (the document and editing
        // ones) are on when the owner understands them; its "updatecommand",
        // asked in jmenu_update, may turn one off again.
        if (commandtarget)
            for (auto &entry : jmenu_detail::tables().commands)
                if (entry.second->target == _sym_owner && zgetfn(commandtarget, entry.first))
                    jcommand_enable(entry.second, 1);
        jmenu_command_enable(_sym_close, object_method(target, S("canclose")) ? 1 : 0);
        jmenu_command_enable(S("selectwindow"), (object *)jwind_gettopwindow() != target);
    } else {
        interface_setmenus_default();
    }
    if (menu) {
        jmenu_update(menu, commandtarget);
        jmenu_enumerate(menu);
    }
}

KIV_EXPORT short interface_process(t_jmenu *, long id)
{
    return jmenu_process(id, interface_gettopwindow());
}

KIV_EXPORT void interface_init(void)
{
    jmenu_interface_startup();
    // The patcher class gets its window messages as it is made; the toolkit
    // its windows and views need starts here.
    patcherwindow_starttoolkit();
    kivclass *c = class_findbyname(_sym_nobox, _sym_kiv);
    if (!c)
        return;
    const Handler handlers[] = {
        {"newpatcher", as_method(kiv_newpatcher), ATOM_GIMME},
        {"newjpatcher", as_method(kiv_newpatcher), ATOM_GIMME},
        {"newproj", as_method(kiv_newproject), ATOM_GIMME},
        {"about", as_method(kiv_about), ATOM_GIMME},
        {"runtime_newtext", as_method(kiv_newtext), ATOM_GIMME},
        {"newtext", as_method(kiv_newtext), ATOM_GIMME},
        {"listwindows", as_method(kiv_listwindows), ATOM_CANT},
        {"window", as_method(kiv_window), ATOM_GIMMEBACK},
        {"subwindow", as_method(kiv_window), ATOM_GIMMEBACK},
        {"closeall", as_method(kiv_closeall), ATOM_GIMME},
        {"minimizeall", as_method(kiv_minimizeall), ATOM_GIMME},
        {"bringalltofront", as_method(kiv_bringalltofront), ATOM_GIMME},
        {"hidesubs", as_method(kiv_menuitemonly), ATOM_GIMME},
        {"cascade", as_method(kiv_ignored), ATOM_GIMME},
        {"tilehorizontally", as_method(kiv_ignored), ATOM_GIMME},
        {"tilevertically", as_method(kiv_ignored), ATOM_GIMME},
        {"updatemenu", as_method(kiv_updatemenu), ATOM_CANT},
        {"refreshmenu", as_method(kiv_refreshmenu), ATOM_CANT},
        {"updatecommand", as_method(kiv_updatecommand), ATOM_CANT},
        {"openweb", as_method(kiv_openweb), ATOM_GIMME},
        {"filepreferences", as_method(kiv_filepreferences), ATOM_GIMME},
        {"preferences", as_method(kiv_preferences), ATOM_GIMME},
        {"open", as_method(kiv_openfile), ATOM_GIMME},
        {"jopen", as_method(kiv_openfile), ATOM_GIMME},
        {"listexamples", as_method(kiv_listexamples), ATOM_CANT},
        {"example", as_method(kiv_example), ATOM_GIMMEBACK},
        {"examplebyname", as_method(kiv_examplebyname), ATOM_GIMME},
        // Carried out by the commands of the interface definition; the
        // receiver only has to understand them.
        {"newtimeline", as_method(kiv_ignored), ATOM_GIMME},
        {"template", as_method(kiv_ignored), ATOM_GIMME},
        {"templatebyname", as_method(kiv_ignored), ATOM_GIMME},
        {"newfromclipboard", as_method(kiv_ignored), ATOM_GIMME},
        {"defaults", as_method(kiv_ignored), ATOM_GIMME},
        {"debugpanel", as_method(kiv_ignored), ATOM_GIMME},
        {"restoreall", as_method(kiv_ignored), ATOM_GIMME},
        {"showwelcomescreen", as_method(kiv_ignored), ATOM_GIMME},
    };
    for (const Handler &h : handlers)
        replace(c, h);
    interface_kivdrawinghandlers();
    interface_appcommands();
}

KIV_END_C
