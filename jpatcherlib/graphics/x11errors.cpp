// Display errors for a host without the toolkit's application. The toolkit
// installs its X error handlers only in a program it runs as an application;
// anywhere else Xlib's default handler ends the process at the first error,
// and the toolkit's own requests raise some on a display without a window
// manager (a window property naming an atom only a window manager makes).
// Such a host gets a handler that, like the toolkit's, lets errors pass, and
// says so once on the console. Kept apart: Xlib's header defines names the
// toolkit's headers use. Main thread.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include "core/objects/callcast.h"
#include "kiv/console.h"
#include "kiv/legacy.h"

#include <X11/Xlib.h>

#include <atomic>

namespace {

std::atomic<bool> g_reported{false};
bool g_installed = false;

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
    XErrorHandler current = XSetErrorHandler(nullptr);
    if (current != pass_error)
        XSetErrorHandler(current);
    g_installed = false;
    return nullptr;
}

}  // namespace

void jg::install_display_error_handler()
{
    if (g_installed)
        return;
    // Setting the default handler answers the previous one; setting that
    // again answers the default's own address. Only the default, never a
    // handler the toolkit or the host chose, is replaced.
    XErrorHandler previous = XSetErrorHandler(nullptr);
    XErrorHandler fallback = XSetErrorHandler(previous);
    if (previous != fallback)
        return;
    XSetErrorHandler(pass_error);
    quittask_install(as_method(remove_handler), nullptr);
    g_installed = true;
}
