// Start-up and shutdown of the MIDI system: finding the driver externals in
// the program's own "mididrivers" folder (<root>/lib/kiv/mididrivers) and
// nowhere else, so no document or search-path folder can bring native code
// in as a driver; installing them on the system's first use, so a run that
// uses no MIDI loads none; and at shutdown writing the installed drivers'
// settings files and stopping them. Main thread, but for the first use.

#include "core/internal/layerhooks.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "midisystem/sysmidi_state.h"
#include "system/bundle.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

void sysmidi_makeinstance();
void sysmidi_dispatchpacket(t_sysmidiport *port, const unsigned char *bytes, long size);

// The kernel's MIDI start-up step, its scheduler close and the receiver's
// "midilist" reach the MIDI system through the kernel's hook table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.midi_init = sysmidi_init;
    g_layer_hooks.midi_stop = sysmidi_stop;
    g_layer_hooks.midi_listinfo = sysmidi_listinfo;
    g_layer_hooks.midi_dispatch = sysmidi_dispatchpacket;
    return true;
}();
}  // namespace

namespace {

namespace fs = std::filesystem;

std::string g_driverfolder;

// The program's own driver folder.
std::string driver_folder()
{
    char root[4096];
    if (path_tonativefolder(path_contentspath(), root, sizeof root) != 0)
        return {};
    return std::string(root) + "/lib/kiv/mididrivers";
}

// Loads one bundle and makes its driver object; installs it when it answers
// "mididriverinfo" as ready. True when the bundle held a driver.
bool try_driver(t_sysmidi *x, const fs::path &bundle_path)
{
    std::string name = bundle_path.stem().string();
    kiv_bundle *b = bundle_open(bundle_path.string());
    if (!b)
        return false;
    std::string why;
    if (!bundle_loadexecutable(b, &why)) {
        error("%s: unable to load midi driver: %s", name.c_str(), why.c_str());
        bundle_release(b);
        return false;
    }
    void *entry = bundle_getfunction(b, "ext_main");
    if (!entry)
        return false;
    // Only the bundle itself may define its class: a lookup that loads would
    // search the search path for a file of that name.
    symbol *cname = gensym(name.c_str());
    if (!class_getifloaded(sysmidi_s().nobox, cname))
        ((void (*)(void *))entry)(b);
    sysmidi_s().sm_di->thing = (object *)x;
    auto *driver = (object *)object_new_typed(sysmidi_s().nobox, cname, 0, nullptr);
    sysmidi_s().sm_di->thing = nullptr;
    if (!driver)
        return false;
    method info = zgetfn(driver, sysmidi_s().mididriverinfo);
    if (!info) {
        object_free(driver);
        return false;
    }
    info(driver);
    if (((t_mididriver *)driver)->ready)
        sysmidi_adddriver(x, cname, driver);
    else
        object_free(driver);
    return true;
}

}  // namespace

long sysmidi_tryfolder(const char *folder)
{
    sysmidi_finddrivers();  // the program's own drivers come first
    t_sysmidi *x = sysmidi_x();
    std::error_code ec;
    if (!x || !folder || !fs::is_directory(folder, ec))
        return -1;
    std::vector<fs::path> bundles;
    for (const auto &entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".kvo" && entry.is_directory(ec))
            bundles.push_back(entry.path());
    std::sort(bundles.begin(), bundles.end());
    long before = linklist_getsize(x->drivers);
    for (const fs::path &p : bundles)
        try_driver(x, p);
    return linklist_getsize(x->drivers) - before;
}

namespace {

enum driver_scan { kNoSystem, kScanPending, kScanning, kScanned };
std::atomic<int> s_scan{kNoSystem};
std::recursive_mutex &s_scan_lock = *new std::recursive_mutex;

void scan_driver_folder()
{
    t_sysmidi *x = sysmidi_x();
    std::string folder = driver_folder();
    if (!folder.empty())
        sysmidi_tryfolder(folder.c_str());
    if (!linklist_getsize(x->drivers)) {
        error("No midi driver folder or default driver");
        return;
    }
    g_driverfolder = folder;
    sysmidi_finishsetup();
}

}  // namespace

void sysmidi_finddrivers()
{
    int state = s_scan.load(std::memory_order_acquire);
    if (state == kNoSystem || state == kScanned)
        return;
    std::lock_guard<std::recursive_mutex> hold(s_scan_lock);
    if (s_scan.load(std::memory_order_relaxed) != kScanPending)
        return;  // done meanwhile, or under way on this thread
    s_scan.store(kScanning, std::memory_order_relaxed);
    scan_driver_folder();
    s_scan.store(kScanned, std::memory_order_release);
}

KIV_EXPORT void sysmidi_init(void)
{
    if (sysmidi_x())
        return;
    post("Initializing MIDI");
    sysmidi_makeinstance();
    s_scan.store(kScanPending, std::memory_order_release);
}

KIV_EXPORT void sysmidi_saveprefs(void)
{
    t_sysmidi *x = sysmidi_x();
    long n = x ? linklist_getsize(x->drivers) : 0;
    for (long i = 0; i < n; i++)
        sysmidi_savedriverprefs(x, (t_mididriver *)linklist_getindex(x->drivers, i));
}

KIV_EXPORT void sysmidi_stop(void)
{
    t_sysmidi *x = sysmidi_x();
    if (!x)
        return;
    sysmidi_saveprefs();
    long n = linklist_getsize(x->drivers);
    for (long i = 0; i < n; i++)
        object_method(linklist_getindex(x->drivers, i), sysmidi_s().stop);
}
