#include "pluginhosting/LV2Bundle.h"

#include <juce_audio_processors/format_types/LV2_SDK/lilv/lilv/lilv.h>

namespace kiv {

juce::StringArray findLV2PluginsInBundle(juce::AudioPluginFormat &lv2Format,
                                         const juce::File &bundle)
{
    if (!bundle.isDirectory() || !bundle.getChildFile("manifest.ttl").existsAsFile())
        return {};

    // A world of our own reads the bundle's manifest: the toolkit's world does
    // not say which bundle a plug-in came from.
    LilvWorld *world = lilv_world_new();
    const auto folder = juce::File::addTrailingSeparator(bundle.getFullPathName());
    LilvNode *bundleUri = lilv_new_file_uri(world, nullptr, folder.toRawUTF8());
    lilv_world_load_bundle(world, bundleUri);

    juce::StringArray uris;
    const LilvPlugins *plugins = lilv_world_get_all_plugins(world);

    LILV_FOREACH(plugins, i, plugins)
    {
        const LilvPlugin *plugin = lilv_plugins_get(plugins, i);

        if (lilv_node_equals(lilv_plugin_get_bundle_uri(plugin), bundleUri))
            uris.add(juce::CharPointer_UTF8(lilv_node_as_uri(lilv_plugin_get_uri(plugin))));
    }

    lilv_node_free(bundleUri);
    lilv_world_free(world);

    // The toolkit's world has loaded the standard folders; a bundle elsewhere
    // is loaded into it through its parent folder.
    if (!uris.isEmpty()) {
        juce::OwnedArray<juce::PluginDescription> probe;
        lv2Format.findAllTypesForFile(probe, uris[0]);

        if (probe.isEmpty())
            lv2Format.searchPathsForPlugins(
                juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()), false, false);
    }

    return uris;
}

}  // namespace kiv
