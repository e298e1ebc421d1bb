#include "pluginhosting/LV2Instances.h"

#include "system/ownsymbols.h"

#include <juce_audio_processors/format_types/LV2_SDK/lilv/lilv/lilv.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

extern "C" LilvInstance *__real_lilv_plugin_instantiate(const LilvPlugin *plugin,
                                                        double sample_rate,
                                                        const LV2_Feature *const *features);
extern "C" LilvInstance *__wrap_lilv_plugin_instantiate(const LilvPlugin *plugin,
                                                        double sample_rate,
                                                        const LV2_Feature *const *features);

namespace {

// One live instance. The instance's descriptor is replaced by `own`, a copy
// of the plug-in's whose activate, deactivate and cleanup come here first;
// run and connect_port stay the plug-in's, so blocks cost nothing more.
struct Tracked {
    LV2_Descriptor own;
    const LV2_Descriptor *plugin;
    bool everActivated = false;
    bool active = false;
};

std::mutex g_lock;

std::unordered_map<LV2_Handle, Tracked *> &tracked()
{
    static auto *map = new std::unordered_map<LV2_Handle, Tracked *>();
    return *map;
}

Tracked *find(LV2_Handle h)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = tracked().find(h);
    return it == tracked().end() ? nullptr : it->second;
}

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

}  // namespace

extern "C" LilvInstance *__wrap_lilv_plugin_instantiate(const LilvPlugin *plugin,
                                                        double sample_rate,
                                                        const LV2_Feature *const *features)
{
    if (plugin)
        preload_library(plugin);
    LilvInstance *instance = __real_lilv_plugin_instantiate(plugin, sample_rate, features);
    if (!instance || !instance->lv2_descriptor || !instance->lv2_descriptor->cleanup)
        return instance;
    auto *t = new Tracked();
    t->plugin = instance->lv2_descriptor;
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
