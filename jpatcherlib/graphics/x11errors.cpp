// Display errors for a host without the toolkit's application. The toolkit
// installs its X error handlers only in a program it runs as an application;
// anywhere else Xlib's default handler ends the process at the first error,
// and the toolkit's own requests raise some on a display without a window
// manager (a window property naming an atom only a window manager makes).
// Such a host gets a handler that, like the toolkit's, lets errors pass, and
// says so once on the console. Kept apart: Xlib's header defines names the
// toolkit's headers use. Main thread. Xlib is reached through a handle of
// its own, taken only when a display is named: the toolkit loads it only
// then, and the kernel links no X library, so a start-up without a display
// never loads it. Once taken, Xlib stays loaded for the life of the process,
// as a linked library would: the state it keeps for a display (its locale
// and resource databases) must outlive the toolkit's own handle.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include "core/internal/callcast.h"
#include "kiv/console.h"
#include "kiv/legacy.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>

namespace {

std::atomic<bool> g_reported{false};
bool g_installed = false;

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
SetErrorHandler g_set_handler = nullptr;

int pass_error(Display *, XErrorEvent *event)
{
    if (!g_reported.exchange(true))
        post("display: X error %d in request %d ignored", (int)event->error_code,
             (int)event->request_code);
    return 0;
}

// At the kernel's shutdown the handler goes, as the library may be unloaded
// while the host keeps using its display.
void *remove_handler(void *)
{
    XErrorHandler current = g_set_handler(nullptr);
    if (current != pass_error)
        g_set_handler(current);
    g_installed = false;
    return nullptr;
}

}  // namespace

void jg::install_display_error_handler()
{
    if (g_installed)
        return;
    // With no display named the toolkit opens none, and raises no error.
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return;
    if (!g_set_handler) {
        void *xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        g_set_handler = xlib ? (SetErrorHandler)dlsym(xlib, "XSetErrorHandler") : nullptr;
    }
    SetErrorHandler set = g_set_handler;
    if (!set)
        return;
    // Setting the default handler answers the previous one; setting that
    // again answers the default's own address. Only the default, never a
    // handler the toolkit or the host chose, is replaced.
    XErrorHandler previous = set(nullptr);
    XErrorHandler fallback = set(previous);
    if (previous != fallback)
        return;
    set(pass_error);
    quittask_install(as_method(remove_handler), nullptr);
    g_installed = true;
}
