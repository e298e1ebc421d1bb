// The popups' entries in the view's record (patcherview_hooks.h): the popup
// holders', holder windows' and object search popup's classes, the magnifier's life with the
// toolkit and the circle menu of an inlet. Filled when libkiv.so loads.

#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/view/popups/CircleMenu.h"
#include "jpatcherlib/view/popups/Magnifier.h"
#include "jpatcherlib/view/popups/PopupHolder.h"
#include "jpatcherlib/view/popups/TourHolderComponent.h"
#include "jpatcherlib/lessons/tour.h"
#include "jpatcherlib/view/popups/objectsearch.h"
#include "kiv/magnifier.h"

namespace {

void popups_initclasses()
{
    jpopupholder_initclass();
    jpatcherholder_initclass();
    objectsearch_initclass();
    tourholder_initclass();
    tourboxes_initclass();
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    patcherview_popup_hooks &h = g_patcherview_popup_hooks;
    h.initclasses = popups_initclasses;
    h.toolkit_started = magnifier_sethandler;
    h.toolkit_stopping = magnifier_shutdown;
    h.inlet_menu = CircleMenuComponent::showInletMenu;
    return true;
}();

}  // namespace
