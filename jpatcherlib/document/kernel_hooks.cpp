// The patcher library's entries in the kernel's hook table: its start-up slot
// (the text field and the clipboard's forms at once; the patcher, its boxes'
// classes and cords, the drawing objects and the sketch on their first use),
// loadbang after a document loads, the patcher a box stands in and a
// patcher's parent and top, and a watchpoint's number for the debugger.
// Filled when libkiv.so loads.

#include "core/internal/layerhooks.h"
#include "jpatcherlib/document/deferred.h"
#include "jpatcherlib/document/jpatchline_internal.h"
#include "kiv/clipboard.h"
#include "kiv/jpatcher.h"
#include "kiv/mgraphics.h"
#include "kiv/patcher_boxes.h"
#include "kiv/sketch.h"
#include "kiv/textfield.h"
#include "kiv/variant.h"
#include "kiv/wiretap.h"

namespace {

// The classes a run without a patcher or a drawing never uses: each joins on
// the first lookup of one of its names (or the first listing of its name
// space). The patcher's init function makes its box and cord classes, the
// view and window classes and the class factory with it.
const classreg_deferred kDeferredClasses[] = {
    {"nobox", "jpatcher", jpatcher_library_init},
    {"nobox", "jpatchline", jpatcher_library_init},
    {"nobox", "jpatcher_classfactory", jpatcher_library_init},
    {"box", "juibogus", jpatcher_library_init},
    {"box", "jbogus", jpatcher_library_init},
    {"box", "newobj", jpatcher_library_init},
    {"box", "newex", jpatcher_library_init},
    {"box", "inlet", jpatcher_library_init},
    {"box", "outlet", jpatcher_library_init},
    // The patcher's view and window, their frame, toolbars, popups and tours.
    {"box", "bpatcher", jpatcher_library_init},
    {"box", "closebutton", jpatcher_library_init},
    {"box", "tourbutton", jpatcher_library_init},
    {"box", "tourmask", jpatcher_library_init},
    {"box", "tourpatcher", jpatcher_library_init},
    {"nobox", "boxlayer", jpatcher_library_init},
    {"nobox", "caption", jpatcher_library_init},
    {"nobox", "jglbox", jpatcher_library_init},
    {"nobox", "jpatcher_snaphotinfo", jpatcher_library_init},
    {"nobox", "jpatcherholder", jpatcher_library_init},
    {"nobox", "jpopupholder", jpatcher_library_init},
    {"nobox", "objectsearch", jpatcher_library_init},
    {"nobox", "patchertabimpl", jpatcher_library_init},
    {"nobox", "patcherview", jpatcher_library_init},
    {"nobox", "patcherwindow", jpatcher_library_init},
    {"nobox", "toolbaraudiopower", jpatcher_library_init},
    {"nobox", "toolbarcalendar", jpatcher_library_init},
    {"nobox", "toolbarembedsnapshot", jpatcher_library_init},
    {"nobox", "toolbarmeterslider", jpatcher_library_init},
    {"nobox", "toolbarsearchbar", jpatcher_library_init},
    {"nobox", "toolbartransport", jpatcher_library_init},
    {"nobox", "tourholder", jpatcher_library_init},
    {"nobox", "viewzoommenu", jpatcher_library_init},
    // The drawing objects of a box's paint and the sketch.
    {"nobox", "mgraphics", mgraphics_initclass},
    {"nobox", "mgraphics_path", mgraphics_initclass},
    {"nobox", "mgraphics_pattern", mgraphics_initclass},
    {"nobox", "mgraphics_svg", mgraphics_initclass},
    {"nobox", "sketch", sketch_init},
    {"nobox", "sketch_image", sketch_init},
    {"nobox", "sketch_stroke_basic2d", sketch_init},
    {"nobox", "sketch_stroke_line", sketch_init},
};

// The library's classes, in the order they need each other.
void patcherlib_startup(void)
{
    textfield_initclass();
    long count = 0;
    const classreg_deferred *deferred = patcherlib_deferredclasses(&count);
    classreg_defer(deferred, count);
    jpatchline_definepreferences();
    // The run-only program's start-up makes the patcher class here.
    if (kiv_isrunonly())
        jpatcher_library_init();
    clipboard_initclass();
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.patcherlib_startup = patcherlib_startup;
    g_layer_hooks.loadbang_patcher = loadbang_patcher;
    g_layer_hooks.box_patcher = jbox_get_patcher;
    g_layer_hooks.patcher_parent = jpatcher_get_parentpatcher;
    g_layer_hooks.patcher_top = jpatcher_get_toppatcher;
    g_layer_hooks.wiretap_id = wiretap_get_id;
    return true;
}();

}  // namespace

const classreg_deferred *patcherlib_deferredclasses(long *count)
{
    *count = (long)(sizeof kDeferredClasses / sizeof kDeferredClasses[0]);
    return kDeferredClasses;
}
