// Layer jpatcherlib/shell; uses: kernel, widgets.
// The platform alert drawn as a toolkit alert window: installed as the alert
// answerer while the application object lives and can show windows, so every
// question reaches the person at the screen. Main thread.

#pragma once

#include "kiv/sysalert.h"

// Shows the alert modally over its window (or the screen) and answers the
// button chosen, 1 to 3; Escape and the close button answer the alert's
// cancel button, Return the first enabled button, Ctrl+D a "Don't Save".
long alertwindow_answer(void *ctx, const t_sysalert *alert);

// Makes the alert window the answerer of every alert, or gives the answerer
// back when it is still this one.
void alertwindow_install(void);
void alertwindow_uninstall(void);
