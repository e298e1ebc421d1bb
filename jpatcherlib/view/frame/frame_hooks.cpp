// The frame's entries in the view's record (patcherview_hooks.h): its
// classes, a new frame for a view, the zoom that shows a rectangle and the
// drawer controller. Filled when libkiv.so loads.

#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/frame/PatcherFrameGeometry.h"
#include "jpatcherlib/view/frame/SearchBar.h"
#include "jpatcherlib/view/frame/SidebarDrawerController.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_hooks.h"

namespace {

void frame_initclasses()
{
    toolbarsearchbar_initclass();
    toolbaritems_initclasses();
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    patcherview_frame_hooks &h = g_patcherview_frame_hooks;
    h.initclasses = frame_initclasses;
    h.frame_new = [](object *view) -> PatcherviewFrame * {
        return new PatcherFrameComponent(view);
    };
    h.zoomtoshow = patcherframe::zoomToShow;
    h.drawer_new = drawercontroller_new;
    h.drawer_clicked = drawercontroller_clicked;
    h.drawer_objectexplorer = [](object *controller, double x, double y) {
        return drawercontroller_objectexplorer(controller, 1, x, y);
    };
    h.drawer_reference = drawercontroller_reference;
    h.drawer_kivwindow = drawercontroller_kivwindow;
    h.drawer_defaulttab = drawercontroller_defaulttab;
    return true;
}();

}  // namespace
