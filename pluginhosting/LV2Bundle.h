/*
    The plug-ins an LV2 bundle folder holds. The toolkit's LV2 format knows a
    plug-in only by its URI; Kiv names plug-in files by folder and name, so an
    LV2 "file" is its bundle folder, and this finds the URIs of the plug-ins
    declared in it. Main thread.
*/

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kiv {

/** The URIs of the plug-ins the bundle folder declares, in the order its
    manifest gives them; empty when it is no bundle. The format is told of the
    bundle's folder first, so it can make instances of them. */
juce::StringArray findLV2PluginsInBundle(juce::AudioPluginFormat &lv2Format,
                                         const juce::File &bundle);

}  // namespace kiv
