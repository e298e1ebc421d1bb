// Layer jpatcherlib/shell; uses: kernel.
// The file dialogs drawn with the toolkit's own (not the desktop's) file
// chooser and a text prompt alert, so they work on any X display: installed
// as the dialogs' panel while the application object lives and can show
// windows. Main thread.

#pragma once

#include "kiv/jdialog.h"

#include <string>
#include <vector>

// Shows the request's panel modally; 0 after a choice (name, path and type
// written), 1 after a cancel (nothing written).
long filepanel_answer(void *ctx, const t_jdialog_request *request, char *name, short *path,
                      t_fourcc *type);

// The open panel for several items (mode bit 0: files, bit 1: folders);
// true after a choice, with the chosen items in the panel's order.
bool filepanel_chooseseveral(const char *prompt, short startfolder, const t_fourcc *types,
                             long count, long mode, std::vector<std::string> &chosen);

void filepanel_install(void);
void filepanel_uninstall(void);
