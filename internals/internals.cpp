// Start-up of the built-in object classes. Each class joins the list in the
// place it has among the built-in objects once it exists; a class this build
// does not have is simply not registered, so a patcher naming it reports the
// missing class instead of getting a box that does nothing. Most join on
// their first use, through the class registry's table of deferred classes;
// the few whose init functions do more than register a class run here.

#include "kiv/internals.h"
#include "kiv/internals_patcher.h"
#include "internals/deferred.h"
#include "core/internal/layerhooks.h"
#include "kiv/variant.h"

#include "internals/data/dictobj.h"
#include "internals/ui/dictview.h"
#include "internals/control/errorobj.h"
#include "internals/expr/expr.h"
#include "internals/patcher/freebang.h"
#include "internals/control/ifthen.h"
#include "internals/sound/jsoundfile.h"
#include "internals/control/lists.h"
#include "internals/ui/menubar.h"
#include "internals/ui/message.h"
#include "internals/ui/slider.h"
#include "internals/ui/number.h"
#include "internals/ui/attrui.h"
#include "internals/ui/button.h"
#include "internals/ui/tarskbutton.h"
#include "internals/ui/toggle.h"
#include "internals/ui/comment.h"
#include "internals/ui/panel.h"
#include "internals/control/sprintf.h"
#include "internals/midi/midiobjects.h"
#include "internals/midi/midiseq.h"
#include "internals/control/operators.h"
#include "internals/ui/preset.h"
#include "jpatcherlib/styles/colorwell_internal.h"
#include "jpatcherlib/help/markup.h"
#include "jpatcherlib/browser/browserboxes.h"
#include "jpatcherlib/browser/patcherbrowser.h"
#include "jpatcherlib/browser/iconpalette.h"
#include "jpatcherlib/browser/favoritesave.h"
#include "jpatcherlib/browser/videopreview.h"
#include "jpatcherlib/explorer/querylist.h"
#include "jpatcherlib/help/refbar.h"
#include "jpatcherlib/help/refxml.h"
#include "jpatcherlib/help/refbarwindow.h"
#include "jpatcherlib/help/tabmenu.h"
#include "jpatcherlib/styles/paletteboxes.h"
#include "kiv/style.h"
#include "jpatcherlib/widgets/draglist.h"
#include "internals/ui/svgcolor.h"
#include "internals/ui/jgraphicstester.h"
#include "internals/control/smallctl.h"
#include "internals/messaging/through.h"
#include "internals/control/utility.h"
#include "kiv/calendargrid.h"
#include "kiv/codebox.h"
#include "kiv/fontpanel.h"
#include "kiv/lesson.h"
#include "kiv/jdrag.h"
#include "kiv/palettepopup.h"
#include "kiv/jed.h"
#include "kiv/wiretap.h"
#include "jpatcherlib/view/frame/SidebarDrawerController.h"
#include "kiv/hosting.h"
#include "kiv/jinspector.h"
#include "jpatcherlib/inspector/jinspector_internal.h"
#include "kiv/pvar.h"
#include "internals/control/grab.h"
#include "internals/patcher/pcontrol.h"
#include "internals/time/setclock.h"
#include "kiv/colorpanel.h"
#include "kiv/creation.h"
#include "kiv/thispatcher.h"
#include "kiv/jdataview.h"
#include "kiv/hosting.h"
#include "kiv/jweb.h"
#include "internals/ui/rslider.h"
#include "internals/ui/radiogroup.h"
#include "internals/ui/textbutton.h"
#include "jpatcherlib/explorer/explorer.h"
#include "jpatcherlib/browser/obc.h"
#include "internals/ui/imovie.h"
#include "internals/ui/umenu.h"
#include "jpatcherlib/lessons/lesson_record.h"
#include "jpatcherlib/lessons/lessonwindow.h"
#include "jpatcherlib/lessons/lessonbrowser.h"
#include "jpatcherlib/projects/ProjectViewComponent.h"
#include "jpatcherlib/projectwindows/toolviewer.h"
#include "parameter/paramhub.h"
#include "parameter/paramobject.h"
#include "parameter/paramwindow.h"
#include "jpatcherlib/formatpalette/formatpalette_internal.h"
#include "jpatcherlib/view/popups/calendarwindow.h"
#include "kiv/calendar.h"
#include "kiv/dependencylist.h"
#include "kiv/project.h"
#include "kiv/saveastemplate.h"

// The "colorselector" box class (jpatcherlib/look/colorselector.cpp); once.
void colorselector_initclass(void);

namespace {

// The web page box; its engine loads with the first page it shows. The
// run-only program has its own box of the same name.
void webbox_initclass()
{
    if (kiv_isrunonly())
        jweb_initclass();
    else
        jweb_cef_initclass();
}

// The classes that only register themselves: each joins on the first lookup
// of one of its names (or the first listing of its name space), so a run
// pays for the classes it uses. An init function that registers several
// classes has a row for each of their names, aliases included.
const classreg_deferred kDeferredClasses[] = {
    {"box", "+", operators_initclass},
    {"box", "-", operators_initclass},
    {"box", "*", operators_initclass},
    {"box", "/", operators_initclass},
    {"box", ">", operators_initclass},
    {"box", ">=", operators_initclass},
    {"box", "<", operators_initclass},
    {"box", "<=", operators_initclass},
    {"box", "==", operators_initclass},
    {"box", "!=", operators_initclass},
    {"box", "&&", operators_initclass},
    {"box", "&", operators_initclass},
    {"box", "||", operators_initclass},
    {"box", "|", operators_initclass},
    {"box", "%", operators_initclass},
    {"box", ">>", operators_initclass},
    {"box", "<<", operators_initclass},
    // The data views, and the Parameter Objects window with its box, made
    // with the first window that shows one.
    {"nobox", "indexmap", indexmap_initclass},
    {"nobox", "jcolumn", jdataview_initclass},
    {"nobox", "jdataview", jdataview_initclass},
    {"nobox", "param_hub_window", param_window_initclass},
    {"box", "param_hub_windata", param_window_initclass},
    // The parameter object, made with the first box that has a parameter, and
    // the box for looking inside the parameter system.
    {"nobox", "param_object", param_object_initclass},
    {"box", "param_tester", param_tester_init},
    {"box", "list", lists_initclass},
    {"box", "messfilt", lists_initclass},
    {"box", "pack", lists_initclass},
    {"box", "route", lists_initclass},
    {"box", "routepass", lists_initclass},
    {"box", "sel", lists_initclass},
    {"box", "select", lists_initclass},
    {"box", "t", lists_initclass},
    {"box", "trigger", lists_initclass},
    {"box", "unpack", lists_initclass},
    {"box", "expr", expr_initclass},
    {"box", "abs", smallctl_initclass},
    {"box", "accum", smallctl_initclass},
    {"box", "active", smallctl_initclass},
    {"box", "b", smallctl_initclass},
    {"box", "bag", smallctl_initclass},
    {"box", "bangbang", smallctl_initclass},
    {"box", "change", smallctl_initclass},
    {"box", "fswap", smallctl_initclass},
    {"box", "gate", smallctl_initclass},
    {"box", "i", smallctl_initclass},
    {"box", "int", smallctl_initclass},
    {"box", "stripnote", smallctl_initclass},
    {"box", "swap", smallctl_initclass},
    {"box", "switch", smallctl_initclass},
    {"box", "if", ifthen_initclass},
    {"box", "message", message_initclass},
    {"box", "slider", slider_initclass},
    {"box", "number", number_initclass},
    {"box", "flonum", flonum_initclass},
    {"box", "button", button_initclass},
    {"box", "toggle", toggle_initclass},
    {"box", "attrui", attrui_initclass},
    {"box", "tarsk.button", tarskbutton_initclass},
    {"box", "comment", comment_initclass},
    {"box", "panel", panel_initclass},
    {"box", "sprintf", sprintf_initclass},
    {"box", "error", errorobj_initclass},
    {"box", "f", utility_initclass},
    {"box", "float", utility_initclass},
    {"box", "print", utility_initclass},
    {"box", "random", utility_initclass},
    {"box", "pvar", pvar_initclass},
    {"box", "follow", follow_initclass},
    {"nobox", "jsoundfile", jsoundfile_initclass},
    {"box", "loadbang", loadbang_initclass},
    {"box", "closebang", closebang_initclass},
    {"box", "freebang", freebang_initclass},
    {"box", "dict", dictobj_initclass},
    {"nobox", "dictwrap", dictobj_initclass},
    {"box", "setclock", setclock_initclass},
    {"box", "opened", pcontrol_initclass},
    {"box", "pcontrol", pcontrol_initclass},
    {"box", "grab", grab_initclass},
    {"box", "preset", jpreset_initclass},
    {"box", "dict.view", dictionaryview_initclass},
    {"box", "dictionaryview", dictionaryview_initclass},
    {"box", "dvwindow", dictionaryview_initclass},
    {"box", "rectbar", rectbar_initclass},
    {"box", "clickscreen", clickscreen_initclass},
    {"box", "markup", markup_initclass},
    {"nobox", "layout", markup_initclass},
    {"box", "calendargrid", calendargrid_initclass},
    {"box", "refbar", refbar_initclass},
    {"nobox", "obc_objectinfo", refbar_initclass},
    {"box", "helpoverui", tabmenu_initclasses},
    {"nobox", "helpover", tabmenu_initclasses},
    {"box", "svgcolor", svgcolor_initclass},
    {"box", "jgraphics_tester", jgraphicstester_initclass},
    {"nobox", "draglist", draglist_initclass},
    {"box", "key", key_initclass},
    {"box", "keyup", keyup_initclass},
    {"box", "fcb", jdatatest_initclass},
    {"box", "jdatatest", jdatatest_initclass},
    {"box", "jdatatreetest", jdatatest_initclass},
    {"nobox", "jdatatree", jdatatest_initclass},
    {"nobox", "jdatatreeitem", jdatatest_initclass},
    {"nobox", "tarskwind", tarskwind_initclass},
    {"nobox", "jpluginwrapper", jpluginwrapper_initclass},
    {"nobox", "jpluginwrapper_editorview", jpluginwrapper_initclass},
    {"nobox", "colordrag", jdrag_initclass},
    {"nobox", "filedrag", jdrag_initclass},
    {"nobox", "jdrag", jdrag_initclass},
    {"nobox", "urldrag", jdrag_initclass},
    {"nobox", "wiretap", wiretap_initclass},
    {"box", "codebox", jed_initclass},
    {"nobox", "jed", jed_initclass},
    {"nobox", "fontpanel", fontpanel_initclass},
    {"box", "results", results_initclass},
    {"box", "photogrid", photogrid_initclass},
    {"box", "rolodex", rolodex_initclass},
    {"box", "details", details_initclass},
    {"nobox", "kivcefbrowser", kivcefbrowser_initclass},
    {"box", "rslider", rslider_initclass},
    {"box", "radiogroup", radiogroup_initclass},
    {"box", "imovie", imovie_initclass},
    {"nobox", "browserdragger", patcherbrowser_initclass},
    {"nobox", "patcherbrowser", patcherbrowser_initclass},
    {"box", "searchentry", patcherbrowser_initclass},
    {"nobox", "toolbartitle", toolbartitle_initclass},
    {"box", "calendarstream", calendarstream_initclass},
    {"nobox", "calendarstream_datamodel", calendarstream_initclass},
    {"nobox", "palettepopup", palettepopup_initclass},
    {"box", "iconpalette", iconpalette_initclass},
    {"box", "textbutton", textbutton_initclass},
    {"box", "explorer", explorer_initclass},
    {"box", "umenu", umenu_initclass},
    {"box", "obc", obc_initclass},
    {"box", "querylist", querylist_initclass},
    // Projects and their tool windows, the calendar and lesson windows, the
    // template popup and the web box's history: windows, documents and
    // outside callers find these by name.
    {"nobox", "project", project_init},
    {"nobox", "project_cx", project_init},
    {"box", "projectview", projectview_initclass},
    {"nobox", "dependency", dependency_initclass},
    {"nobox", "dependencylist", dependencylist_initclass},
    {"box", "dpviewer", dependencies_initclass},
    {"nobox", "dependencies", dependencies_initclass},
    {"nobox", "dependencyprefrences", dependencies_initclass},
    {"box", "rcviewer", resolveconflicts_initclass},
    {"nobox", "rcpreferences", resolveconflicts_initclass},
    {"nobox", "resolveconflicts", resolveconflicts_initclass},
    {"nobox", "calendar", calendar_initclass},
    {"nobox", "calendarwindow", calendarwindow_initclass},
    {"box", "lessondescui", lessonwindow_initclass},
    {"box", "scrubber", lessonwindow_initclass},
    {"nobox", "lessondesc", lessonwindow_initclass},
    {"nobox", "lessonwindow", lessonwindow_initclass},
    {"box", "lessonlist", lessonlist_initclass},
    {"box", "saveastemplatewindow", saveastemplatewindow_initclass},
    {"box", "searchentry", saveastemplatewindow_initclass},
    {"nobox", "jweb_history", jweb_history_init},
    // The styles: the class, the default style and the style files, read
    // on the first need of any of them.
    {"nobox", "style", style_initclass},
    {"box", "filldemo", style_initclass},
    {"nobox", "inheritab", style_initclass},
    // The colour well and play circle boxes, the web page box, the browser
    // windows and the inspector: their preferences and messages of the "kiv"
    // object are defined at start-up, their classes made on first use.
    {"box", "colorwell", colorwell_initclass},
    {"nobox", "colorpalette", colorwell_initclass},
    {"nobox", "colorpopup", colorwell_initclass},
    {"box", "playcircle", playcircle_initclass},
    {"box", "jweb", webbox_initclass},
    {"nobox", "unibrowser", unibrowser_initclass},
    {"box", "inspector", jinspector_initclass},
    {"box", "tab", jinspector_initclass},
    {"box", "tarsk.line", jinspector_initclass},
    {"nobox", "attreditor", jinspector_initclass},
    {"nobox", "inspectorcontroller", jinspector_initclass},
    {"nobox", "singleinspector", jinspector_initclass},
    {"nobox", "symobj", jinspector_initclass},
    // Lessons and tours; their "kiv" messages are defined at start-up.
    {"nobox", "lesson", lesson_initclass},
    {"nobox", "headmaster", lesson_initclass},
    {"nobox", "lessonbrowser", lesson_initclass},
    {"box", "tourguide", lesson_initclass},
    // The MIDI objects; the MIDI system's input fan-outs are set at start-up.
    {"box", "notein", midiobjects_initclass},
    {"box", "polyin", midiobjects_initclass},
    {"box", "ctlin", midiobjects_initclass},
    {"box", "bendin", midiobjects_initclass},
    {"box", "touchin", midiobjects_initclass},
    {"box", "pgmin", midiobjects_initclass},
    {"box", "midiin", midiobjects_initclass},
    {"box", "sysexin", midiobjects_initclass},
    {"box", "rtin", midiobjects_initclass},
    {"box", "noteout", midiobjects_initclass},
    {"box", "polyout", midiobjects_initclass},
    {"box", "ctlout", midiobjects_initclass},
    {"box", "bendout", midiobjects_initclass},
    {"box", "touchout", midiobjects_initclass},
    {"box", "pgmout", midiobjects_initclass},
    {"box", "midiout", midiobjects_initclass},
    {"box", "midiparse", midiobjects_initclass},
    {"box", "midiformat", midiobjects_initclass},
    // The format palette, its style renamer and the striped box it shows.
    {"nobox", "formatpalette", formatpalette_initclass},
    {"nobox", "renamer", formatpalette_initclass},
    {"box", "stripey", formatpalette_initclass},
    // The colour selector box; the colour panel itself is made at start-up.
    {"box", "colorselector", colorselector_initclass},
    // The sidebar's reference tab; its "kiv" messages are defined at start-up.
    {"nobox", "refbarwindow", refbarwindow_initclass},
};

}  // namespace

const classreg_deferred *internals_deferredclasses(long *count)
{
    *count = (long)(sizeof kDeferredClasses / sizeof kDeferredClasses[0]);
    return kDeferredClasses;
}

KIV_EXPORT void internals_initclass(void)
{
    // First, so that a class the start-up below looks up by name is made.
    long count = 0;
    const classreg_deferred *deferred = internals_deferredclasses(&count);
    classreg_defer(deferred, count);
    // What does more than register a class stays here: symbols bound to a
    // receiver, handlers of the "kiv" object, hooks, preferences, quit
    // tasks, objects made at start-up, the legacy creation entries, and the
    // operators' entries in the name table (the help and file names of
    // "+" and its kin; their classes join on first use).
    operators_initnames();
    through_initclass();
    through_remote_init();
    menubar_initclass();
    midiobjects_sethandlers();
    thispatcher_initclass();
    // Before the legacy creation entries: "seq" keeps its own constructor
    // types, where a class registered after an entry of its name takes the
    // entry's.
    midiseq_initclass();
    symbols_init();
    c_qnew();
    colorpanel_initclass();
    // The sound browser's preview circle; the play circle box joins on use.
    previewcircle_register();
    lesson_sethandlers();
    refbarwindow_sethandlers();
    // The inspector's preferences; its classes join with the first inspector.
    jinspector_recent_init();
    jinspector_definepreferences();
    drawercontroller_initclass();
    jaudiowrapper_initclass();
    unibrowser_startup();
    refxml_sethandlers();
    favoritesave_initclass();
    videopreview_init();
    // The classes found by name before their first use.
    internals_startupclasses();
}

// The kernel's start-up registers the built-in classes through its hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.internals_startup = internals_initclass;
    return true;
}();
}  // namespace
