// The shell's entries in the kernel's hook table (its start-up slot, the
// interface definition; the console's line queue; the main-thread event
// handler's service requests; menu check marks) and in the document model's
// record (the patcher's window, untitled names, text windows).
// Filled when libkiv.so loads.

#include "core/internal/layerhooks.h"
#include "jpatcherlib/shell/deferred.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/dataview/dataview_hooks.h"
#include "jpatcherlib/document/jpatcher_windows.h"
#include "jpatcherlib/shell/KivConsoleWindow.h"
#include "jpatcherlib/shell/ModalEditorWindow.h"
#include "jpatcherlib/shell/jkivwindow_hooks.h"
#include "jpatcherlib/shell/jmenu_records.h"
#include "jpatcherlib/shell/jwind.h"
#include "jpatcherlib/shell/patcherwindow_startup.h"
#include "jpatcherlib/shell/filepreferences_window.h"
#include "jpatcherlib/shell/watchpoints_window.h"
#include "jpatcherlib/view/frame/SidebarDrawerController.h"
#include "jpatcherlib/view/interface_hooks.h"
#include "kiv/jed.h"
#include "kiv/jwind.h"
#include "kiv/console.h"
#include "kiv/interface.h"
#include "kiv/jclue_window.h"
#include "kiv/jcommand.h"
#include "kiv/jtoolbar.h"
#include "kiv/kivapplication.h"
#include "kiv/reveal.h"

void jdialog_publish(void);
void jwind_menubarhandlers(void);

namespace {

// The windows a run opens on request: their classes join on the first lookup
// of one of their names (or the first listing of their name space).
const classreg_deferred kDeferredClasses[] = {
    {"nobox", "filepreferences", filepreferences_initclass},
    {"box", "fpviewer", filepreferences_initclass},
    {"nobox", "tapcontroller", watchpoints_initclasses},
    {"nobox", "tapdisplay", watchpoints_initclasses},
    {"box", "tapviewer", watchpoints_initclasses},
};

// The interface definition, then the dialogs other modules find by name, the
// receiver's menu-bar messages, the console's preferences, the Watchpoints
// window's preference and opener, the user's search folders the File
// Preferences window saved, and the clue window. The two windows' classes
// wait for their first use.
void shell_startup()
{
    interface_init();
    jdialog_publish();
    jwind_menubarhandlers();
    KivConsoleWindow::definePreferences();
    long count = 0;
    const classreg_deferred *deferred = shell_deferredclasses(&count);
    classreg_defer(deferred, count);
    watchpoints_startup();
    filepreferences_readpaths();
    jclue_initclass();
}

extern "C" void jwind_init(void);
#include "kiv/patcherwindow.h"

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.shell_startup = shell_startup;
    g_layer_hooks.console_line = console_queue_line;
    g_layer_hooks.console_show = patcherwindow_showconsole;
    g_layer_hooks.request_scheduler = kivapplication_requestscheduler;
    g_layer_hooks.request_sysqelem = kivapplication_requestsysqelem;
    g_layer_hooks.request_poll = kivapplication_requestpoll;
    g_layer_hooks.command_setstate = jmenu_command_setstate;
    g_layer_hooks.filepreferences_update = filepreferences_update;
    jpatcher_hooks &d = g_jpatcher_hooks;
    d.patcherwindow_getwind = patcherwindow_getwind;
    d.patcherwindow_close = patcherwindow_close;
    d.nextuntitled = jwind_nextuntitled;
    d.jed_new = jed_new;
    d.jed_haswindow = jed_haswindow;
    d.windows_canshow = jwind_canshow;
    d.windows_init = jwind_init;
    d.patcher_addwindowmethods = patcherwindow_addpatchermethods;
    // The patcher frame's toolbars read the interface definition.
    view_interface_hooks &v = g_view_interface_hooks;
    v.toolbar_lookup = jtoolbar_lookup;
    v.toolbargroup_lookup = jtoolbargroup_lookup;
    v.toolbargroup_gettoolbar = jtoolbargroup_gettoolbar;
    v.toolbar_getitemcount = jtoolbar_getitemcount;
    v.toolbar_getitem = jtoolbar_getitem;
    v.item_getname = jtoolbaritem_getname;
    v.item_getlabel = jtoolbaritem_getlabel;
    v.item_getcontrol = jtoolbaritem_getcontrol;
    v.item_getstatus = jtoolbaritem_getstatus;
    v.item_processclick = jtoolbaritem_processclick;
    v.control_getclassname = jcontrol_getclassname;
    v.commandgroup_contains = jcommandgroup_contains;
    v.command_lookup = jcommand_lookup;
    v.menu_lookup = jmenu_lookup;
    v.command_getlabel = jcommand_getlabel;
    v.command_showclue = jcommand_showclue;
    v.command_getmessage = jcommand_getmessage;
    v.command_getflags = jcommand_getflags;
    v.item_getmenu = jtoolbaritem_getmenu;
    v.menu_getflags = [](t_jmenu *m) { return m ? m->flags : 0L; };
    v.menu_getdefaultcommand = jmenu_getdefaultcommand;
    v.command_setstate = jmenu_command_setstate;
    v.menu_popup = jmenu_popup;
    v.command_geticons = [](t_jcommand *c, symbol **icon, symbol **down) {
        *icon = c ? c->icon : nullptr;
        *down = c ? c->downicon : nullptr;
    };
    v.menu_geticons = [](t_jmenu *m, symbol **icon, symbol **down) {
        *icon = m ? m->icon : nullptr;
        *down = m ? m->downicon : nullptr;
    };
    // The menus the view fills and pops up ("listparents", "popupmenu");
    // the clippings wait for the file browser, so that slot stays empty.
    v.menu_addenum2 = jmenu_addenum2;
    v.menu_addseparator = jmenu_addseparator;
    v.menu_getitemcount = jmenu_getitemcount;
    v.menu_getitem = jmenu_getitem;
    v.menuitem_getkind = jmenuitem_getkind;
    v.menuitem_getid = jmenuitem_getid;
    v.menuitem_getcommand = jmenuitem_getcommand;
    v.menuitem_getcheck = jmenuitem_getcheck;
    v.command_getenable = jcommand_getenable;
    v.command_gettarget = jcommand_gettarget;
    v.command_getenummsg = [](t_jcommand *c) { return c ? c->enummsg : nullptr; };
    v.command_fromid = jcommand_fromid;
    v.menu_getenumcount = jmenu_getenumcount;
    v.menu_getenumcommand = [](t_jmenu *m, long i, long *slot) -> t_jcommand * {
        if (!m || i < 0 || i >= (long)m->enums.size())
            return nullptr;
        *slot = (long)m->enums[(size_t)i].slot;
        return m->enums[(size_t)i].command;
    };
    // The sidebar drawer's console and the inspector's reveal.
    view_tool_hooks &t = g_view_tool_hooks;
    t.console_makeview = jkivwindow_makeview;
    t.object_show = object_show;
    // The label cells' long texts are edited in the box editor window; a
    // label holds one line, so Return confirms.
    g_dataview_shell_hooks.modal_text_edit = [](juce::Component *over, const juce::String &text,
                                                const juce::String &caption, juce::String &edited) {
        return ModalEditorWindow::edit(over, text, caption, true, edited);
    };
    return true;
}();
}  // namespace

const classreg_deferred *shell_deferredclasses(long *count)
{
    *count = (long)(sizeof kDeferredClasses / sizeof kDeferredClasses[0]);
    return kDeferredClasses;
}
