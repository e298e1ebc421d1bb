// The web views' start-up and shutdown entry points, as the program's
// start-up and shutdown call them. The engine is WebKit2GTK in this
// process's engine module: its helper processes are programs of its own,
// never this executable started again, and it needs no application class
// of ours. It starts with the first page (so a program without a display
// never tries), runs from the toolkit's message loop, and is told at
// shutdown that no page will be made again. Main thread.

#include "kiv/jweb.h"

#include "jpatcherlib/web/webbox.h"
#include "jpatcherlib/web/webpage.h"

KIV_EXPORT void kivcefapplication_init(void)
{
    // Nothing to install: the engine's events are run from the toolkit's
    // own loop (webbox_keep_pumping), whatever the platform application is.
}

KIV_EXPORT long jweb_cef_init(void)
{
    // This process is always the one that shows pages: the engine never
    // starts this executable as one of its helpers, so there is no child
    // work to finish here. The engine itself starts with the first page.
    return -1;
}

KIV_EXPORT long jweb_cef_shutdown(void)
{
    webbox_stop_pumping();
    WebPage::refuseNewPages();
    return 0;
}
