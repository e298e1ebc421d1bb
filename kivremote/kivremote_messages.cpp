// The "kiv" receiver's messages of remote objects: "startkivserver",
// "stopkivserver" and "debugipc". The receiver's table keeps their places and
// argument types; this layer installs their handlers from its start-up slot,
// so without it they answer that they are not available. The messages come
// from documents (the user's own start goes through the command line), so
// "startkivserver" asks the user first. Main thread only.

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/internal/kivobj.h"
#include "kiv/alert.h"
#include "kiv/console.h"
#include "kiv/remote.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

namespace {

// The server lets programs on this computer send messages to the patchers,
// so a document may start it only when the user allows it, asked every time;
// with no one to ask (headless, dialogs suppressed) the first button, which
// refuses, is the answer. The server module keeps the one server; a second
// start while it runs does nothing.
void *kiv_startkivserver(t_kiv *, symbol *, long argc, atom *argv)
{
    if (gensym("s_kivserver_instance")->thing)
        return nullptr;  // running already: nothing to ask
    long answer = advise_explain(str_tr("A document asks to start the remote-object server, "
                                        "which lets other programs on this computer send "
                                        "messages to Kiv. Allow it?"),
                                 "", str_tr("Don't Allow"), str_tr("Allow"), nullptr);
    if (answer != 2) {
        error("startkivserver: not started: a document asked for the remote-object server and "
              "the user did not allow it");
        return nullptr;
    }
    kivserver_startkivserver(argc > 0 ? 1 : 0, argv);
    return nullptr;
}

void *kiv_stopkivserver(t_kiv *)
{
    kivserver_stopkivserver();
    return nullptr;
}

void *kiv_debugipc(t_kiv *, int64_t on)
{
    kivremote_setdebug(on ? 1 : 0);
    return nullptr;
}

void remote_startup(void)
{
    kivobj_sethandler("startkivserver", as_method(kiv_startkivserver));
    kivobj_sethandler("stopkivserver", as_method(kiv_stopkivserver));
    kivobj_sethandler("debugipc", as_method(kiv_debugipc));
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.remote_startup = remote_startup;
    return true;
}();

}  // namespace
