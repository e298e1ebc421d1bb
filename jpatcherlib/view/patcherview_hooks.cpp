// The records of patcherview_hooks.h, empty until the layers above fill them.

#include "jpatcherlib/view/patcherview_hooks.h"

view_tool_hooks g_view_tool_hooks;
patcherview_frame_hooks g_patcherview_frame_hooks;
patcherview_popup_hooks g_patcherview_popup_hooks;
patcherview_runonly_hooks g_patcherview_runonly_hooks;
patcherview_runonly_look_hooks g_patcherview_runonly_look_hooks;
