#include "pluginhosting/LV2Instances.h"

#include "system/ownsymbols.h"

#include <juce_audio_processors/format_types/LV2_SDK/lilv/lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

extern "C" LilvInstance *__real_lilv_plugin_instantiate(const LilvPlugin *plugin,
                                                        double sample_rate,
                                                        const LV2_Feature *const *features);
extern "C" LilvInstance *__wrap_lilv_plugin_instantiate(const LilvPlugin *plugin,
                                                        double sample_rate,
                                                        const LV2_Feature *const *features);
extern "C" void __real_lilv_instance_free(LilvInstance *instance);
extern "C" void __wrap_lilv_instance_free(LilvInstance *instance);

namespace {

// What the plug-in was given at instantiate, held here so that an instance
// can outlive the host object that made it. The map and unmap are copied (the
// host's symbol table outlives both of its instance objects); the callbacks
// whose host side belongs to one instance object (log, work scheduling, port
// resizing) go through `host`, which a hand-over points at the new object's.
struct Features {
    LV2_URID_Map map{};
    LV2_URID_Unmap unmap{};
    LV2_Log_Log log{};
    LV2_Worker_Schedule schedule{};
    LV2_Resize_Port_Resize resize{};
    std::vector<LV2_Options_Option> options;
    std::vector<std::vector<char>> optionValues;
    std::vector<LV2_Feature> entries;
    std::vector<const LV2_Feature *> array;
    struct {
        const LV2_Log_Log *log = nullptr;
        const LV2_Worker_Schedule *schedule = nullptr;
        const LV2_Resize_Port_Resize *resize = nullptr;
    } host;
    int32_t maxBlock = 0;
    bool hasMap = false;
    // False when the host gave a feature with data this module does not know
    // how to keep: such an instance is never handed over.
    bool keepable = true;
};

// One live instance. The instance's descriptor is replaced by `own`, a copy
// of the plug-in's whose activate, deactivate and cleanup come here first;
// run and connect_port stay the plug-in's, so blocks cost nothing more.
struct Tracked {
    LV2_Descriptor own;
    const LV2_Descriptor *plugin = nullptr;
    const LilvPlugin *lilvPlugin = nullptr;
    LilvInstance *instance = nullptr;
    double rate = 0;
    Features features;
    bool everActivated = false;
    bool active = false;
};

std::mutex g_lock;

std::unordered_map<LV2_Handle, Tracked *> &tracked()
{
    static auto *map = new std::unordered_map<LV2_Handle, Tracked *>();
    return *map;
}

// The records an old host object held for an instance handed over: they no
// longer name the plug-in's handle, and freeing one frees the record alone.
std::unordered_set<LilvInstance *> &retired()
{
    static auto *set = new std::unordered_set<LilvInstance *>();
    return *set;
}

Tracked *find(LV2_Handle h)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = tracked().find(h);
    return it == tracked().end() ? nullptr : it->second;
}

// --- the callbacks the plug-in keeps, forwarded to the current host object -

int log_vprintf(LV2_Log_Handle handle, LV2_URID type, const char *fmt, va_list ap)
{
    const LV2_Log_Log *host = static_cast<Features *>(handle)->host.log;
    return host && host->vprintf ? host->vprintf(host->handle, type, fmt, ap) : 0;
}

int log_printf(LV2_Log_Handle handle, LV2_URID type, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = log_vprintf(handle, type, fmt, ap);
    va_end(ap);
    return n;
}

LV2_Worker_Status schedule_work(LV2_Worker_Schedule_Handle handle, uint32_t size, const void *data)
{
    const LV2_Worker_Schedule *host = static_cast<Features *>(handle)->host.schedule;
    return host ? host->schedule_work(host->handle, size, data) : LV2_WORKER_ERR_UNKNOWN;
}

LV2_Resize_Port_Status resize_port(LV2_Resize_Port_Feature_Data data, uint32_t index, size_t size)
{
    const LV2_Resize_Port_Resize *host = static_cast<Features *>(data)->host.resize;
    return host ? host->resize(host->data, index, size) : LV2_RESIZE_PORT_ERR_UNKNOWN;
}

// Points the forwarded callbacks at this feature array's host objects.
void point_at(Features &f, const LV2_Feature *const *features)
{
    for (const LV2_Feature *const *p = features; p && *p; ++p) {
        const char *uri = (*p)->URI;
        if (!std::strcmp(uri, LV2_LOG__log))
            f.host.log = static_cast<const LV2_Log_Log *>((*p)->data);
        else if (!std::strcmp(uri, LV2_WORKER__schedule))
            f.host.schedule = static_cast<const LV2_Worker_Schedule *>((*p)->data);
        else if (!std::strcmp(uri, LV2_RESIZE_PORT__resize))
            f.host.resize = static_cast<const LV2_Resize_Port_Resize *>((*p)->data);
    }
}

void copy_options(Features &f, const LV2_Options_Option *o)
{
    const LV2_URID maxBlockKey =
        f.hasMap ? f.map.map(f.map.handle, LV2_BUF_SIZE__maxBlockLength) : 0;
    const LV2_URID intType = f.hasMap ? f.map.map(f.map.handle, LV2_ATOM__Int) : 0;
    for (; o && (o->key || o->value); ++o) {
        f.options.push_back(*o);
        const char *v = static_cast<const char *>(o->value);
        f.optionValues.emplace_back(v, v + (v ? o->size : 0));
        if (maxBlockKey && o->key == maxBlockKey && o->type == intType &&
            o->size == sizeof(int32_t))
            std::memcpy(&f.maxBlock, v, sizeof(int32_t));
    }
    for (size_t i = 0; i < f.options.size(); ++i)
        f.options[i].value = f.optionValues[i].data();
    f.options.push_back(LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
}

// The plug-in's own copy of the host's features.
void keep_features(Features &f, const LV2_Feature *const *features)
{
    for (const LV2_Feature *const *p = features; p && *p; ++p)
        if (!std::strcmp((*p)->URI, LV2_URID__map) && (*p)->data) {
            f.map = *static_cast<const LV2_URID_Map *>((*p)->data);
            f.hasMap = true;
        }
    point_at(f, features);
    for (const LV2_Feature *const *p = features; p && *p; ++p) {
        const char *uri = (*p)->URI;
        void *data = (*p)->data;
        if (!data)
            ;
        else if (!std::strcmp(uri, LV2_URID__map))
            data = &f.map;
        else if (!std::strcmp(uri, LV2_URID__unmap)) {
            f.unmap = *static_cast<const LV2_URID_Unmap *>(data);
            data = &f.unmap;
        } else if (!std::strcmp(uri, LV2_LOG__log)) {
            f.log = LV2_Log_Log{&f, log_printf, log_vprintf};
            data = &f.log;
        } else if (!std::strcmp(uri, LV2_WORKER__schedule)) {
            f.schedule = LV2_Worker_Schedule{&f, schedule_work};
            data = &f.schedule;
        } else if (!std::strcmp(uri, LV2_RESIZE_PORT__resize)) {
            f.resize = LV2_Resize_Port_Resize{&f, resize_port};
            data = &f.resize;
        } else if (!std::strcmp(uri, LV2_OPTIONS__options)) {
            copy_options(f, static_cast<const LV2_Options_Option *>(data));
            data = f.options.data();
        } else
            f.keepable = false;
        f.entries.push_back(LV2_Feature{uri, data});
    }
    for (const LV2_Feature &e : f.entries)
        f.array.push_back(&e);
    f.array.push_back(nullptr);
}

// --- the life of an instance -----------------------------------------------

void on_activate(LV2_Handle h)
{
    Tracked *t = find(h);
    if (!t)
        return;
    if (t->plugin->activate)
        t->plugin->activate(h);
    t->everActivated = t->active = true;
}

void on_deactivate(LV2_Handle h)
{
    Tracked *t = find(h);
    if (!t || !t->active)
        return;
    if (t->plugin->deactivate)
        t->plugin->deactivate(h);
    t->active = false;
}

// What cleanup may expect, whatever the host did before: an instance that
// was activated once and is no longer active.
void on_cleanup(LV2_Handle h)
{
    Tracked *t = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = tracked().find(h);
        if (it == tracked().end())
            return;
        t = it->second;
        tracked().erase(it);
    }
    if (!t->everActivated && t->plugin->activate)
        t->plugin->activate(h), t->active = true;
    if (t->active && t->plugin->deactivate)
        t->plugin->deactivate(h);
    t->plugin->cleanup(h);
    delete t;
}

// Opens the plug-in's library before lilv does, so that lilv's own dlopen of
// the same file finds it loaded and bound.
void preload_library(const LilvPlugin *plugin)
{
    const LilvNode *uri = lilv_plugin_get_library_uri(plugin);
    if (!uri || !lilv_node_is_uri(uri))
        return;
    char *path = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
    if (!path)
        return;
    ownsymbols_preload(path);
    lilv_free(path);
}

// The toolkit makes an LV2 instance when its processor is made and makes it
// again at every prepare, to give the plug-in the rate. An instance that was
// never activated, made for the same processor (the same symbol table) at
// the same rate and a largest block no smaller than the one asked, serves
// the new request as well as a new one would (blocks only need to fit): it
// is handed over rather than made twice.
//
// The new object gets a record of its own naming the handle, and the old
// object's record is made to name no handle: the old object, going, tells
// the toolkit's shared worker to forget the handle its record names, which
// must not be the one the new object's worker needs.
LilvInstance *hand_over(const LilvPlugin *plugin, double rate, const Features &asked,
                        const LV2_Feature *const *features)
{
    if (!asked.keepable || !asked.hasMap)
        return nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    for (auto &[handle, t] : tracked()) {
        const Features &f = t->features;
        if (t->lilvPlugin != plugin || t->everActivated || !f.keepable || t->rate != rate ||
            asked.maxBlock <= 0 || asked.maxBlock > f.maxBlock ||
            f.map.handle != asked.map.handle || f.map.map != asked.map.map)
            continue;
        auto *fresh = static_cast<LilvInstance *>(std::malloc(sizeof(LilvInstance)));
        if (!fresh)
            return nullptr;
        *fresh = *t->instance;
        // A value no plug-in's handle can have: the record's own address.
        t->instance->lv2_handle = t->instance;
        retired().insert(t->instance);
        t->instance = fresh;
        point_at(t->features, features);
        return fresh;
    }
    return nullptr;
}

}  // namespace

extern "C" LilvInstance *__wrap_lilv_plugin_instantiate(const LilvPlugin *plugin,
                                                        double sample_rate,
                                                        const LV2_Feature *const *features)
{
    if (!plugin)
        return __real_lilv_plugin_instantiate(plugin, sample_rate, features);
    auto *t = new Tracked();
    keep_features(t->features, features);
    if (LilvInstance *kept = hand_over(plugin, sample_rate, t->features, features)) {
        delete t;
        return kept;
    }
    preload_library(plugin);
    LilvInstance *instance =
        __real_lilv_plugin_instantiate(plugin, sample_rate, t->features.array.data());
    if (!instance || !instance->lv2_descriptor || !instance->lv2_descriptor->cleanup) {
        delete t;
        return instance;
    }
    t->plugin = instance->lv2_descriptor;
    t->lilvPlugin = plugin;
    t->instance = instance;
    t->rate = sample_rate;
    t->own = *t->plugin;
    t->own.activate = on_activate;
    t->own.deactivate = on_deactivate;
    t->own.cleanup = on_cleanup;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        tracked()[instance->lv2_handle] = t;
    }
    instance->lv2_descriptor = &t->own;
    return instance;
}

// The old holder of a handed-over instance lets go of its record without
// ending the instance; the library stays open for the new record.
extern "C" void __wrap_lilv_instance_free(LilvInstance *instance)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (instance && retired().erase(instance)) {
            std::free(instance);
            return;
        }
    }
    __real_lilv_instance_free(instance);
}
