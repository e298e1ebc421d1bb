// Start-up of the built-in object classes. Each class joins the list in the
// place it has among the built-in objects once it exists; a class this build
// does not have is simply not registered, so a patcher naming it reports the
// missing class instead of getting a box that does nothing.

#include "kiv/internals.h"
#include "core/base/layerhooks.h"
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

KIV_EXPORT void internals_initclass(void)
{
    operators_initclass();
    through_initclass();
    through_remote_init();
    lists_initclass();
    expr_initclass();
    smallctl_initclass();
    ifthen_initclass();
    message_initclass();
    slider_initclass();
    number_initclass();
    flonum_initclass();
    button_initclass();
    toggle_initclass();
    attrui_initclass();
    tarskbutton_initclass();
    comment_initclass();
    panel_initclass();
    sprintf_initclass();
    errorobj_initclass();
    utility_initclass();
    menubar_initclass();
    pvar_initclass();
    midiobjects_initclass();
    midiseq_initclass();
    follow_initclass();
    jsoundfile_initclass();
    loadbang_initclass();
    closebang_initclass();
    freebang_initclass();
    dictobj_initclass();
    setclock_initclass();
    thispatcher_initclass();
    pcontrol_initclass();
    grab_initclass();
    symbols_init();
    c_qnew();
    jpreset_initclass();
    dictionaryview_initclass();
    colorpanel_initclass();
    style_initclass();
    colorwell_initclass();
    rectbar_initclass();
    stripey_initclass();
    clickscreen_initclass();
    playcircle_initclass();
    markup_initclass();
    calendargrid_initclass();
    lesson_initclass();
    refbar_initclass();
    refbarwindow_initclass();
    tabmenu_initclasses();
    svgcolor_initclass();
    jgraphicstester_initclass();
    draglist_initclass();
    key_initclass();
    keyup_initclass();
    jdatatest_initclass();
    // Windows and panels are made by class name: their classes are there
    // from start-up, not from their first use.
    jinspector_initclass();
    tarskwind_initclass();
    jpluginwrapper_initclass();
    jdrag_initclass();
    wiretap_initclass();
    jed_initclass();
    drawercontroller_initclass();
    fontpanel_initclass();
    codebox_initclass();
    jaudiowrapper_initclass();
    // The file browser's boxes, made by class name in its panels.
    results_initclass();
    photogrid_initclass();
    rolodex_initclass();
    details_initclass();
    // The web page box; its engine loads with the first page it shows. The
    // run-only program has its own box of the same name.
    if (kiv_isrunonly())
        jweb_initclass();
    else
        jweb_cef_initclass();
    kivcefbrowser_initclass();
    // The lesson window's and browser panels' own boxes.
    rslider_initclass();
    radiogroup_initclass();
    imovie_initclass();
    // The browser panel that slides out of a patcher view.
    patcherbrowser_initclass();
    toolbartitle_initclass();
    calendarstream_initclass();
    // The object pickers: the toolbar's popup and the explorer's palette.
    palettepopup_initclass();
    iconpalette_initclass();
    // The documentation and file browser windows, opened by class name.
    unibrowser_initclass();
    // The snippet save strip of the patcher windows, and the Videos
    // category's thumbnails and previews.
    favoritesave_initclass();
    videopreview_init();
    // The Object Explorer and the buttons it is built of.
    textbutton_initclass();
    explorer_initclass();
    // The lesson browser's topic menu, a pop-up menu box.
    umenu_initclass();
    // The explorer's view by name.
    obc_initclass();
    // The list of the file database's files by kind; nothing makes one.
    querylist_initclass();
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
