// The "kiv" receiver's messages of remote objects: "startkivserver",
// "stopkivserver" and "debugipc". The receiver's table keeps their places and
// argument types; this layer installs their handlers from its start-up slot,
// so without it they answer that they are not available. Main thread only.

#include "core/base/layerhooks.h"
#include "core/objects/callcast.h"
#include "core/startup/kivobj.h"
#include "kiv/remote.h"

namespace {

// The server module keeps the one server; a second start while it runs does
// nothing.
void *kiv_startkivserver(t_kiv *, symbol *, long argc, atom *argv)
{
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
