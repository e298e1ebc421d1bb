// The data views' way to the shell's windows (see dataview_hooks.h).

#include "jpatcherlib/dataview/dataview_hooks.h"

dataview_shell_hooks g_dataview_shell_hooks = {};
