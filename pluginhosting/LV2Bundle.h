/*
    The plug-ins an LV2 bundle folder holds. The toolkit's LV2 format knows a
    plug-in only by its URI; Kiv names plug-in files by folder and name, so an
    LV2 "file" is its bundle folder, and this finds the URIs of the plug-ins
    declared in it. Main thread.

    The toolkit's Turtle reader recurses once per nested blank node or list
    and reads a file whole, so a bundle is read by it only once a bounded
    reader of our own (no recursion, a size bound per file) has found its
    descriptions shallow enough and the toolkit's reader has read them in a
    child process (one child for all the bundles asked about at once), to the
    depth the use at hand reads them: a
    bundle that fails is reported, never read. A description that is no plain
    file (a named pipe, a device) fails its bundle unread, and a child that
    goes ten seconds without using the processor before finishing a bundle
    (it waits on something), or that spends two minutes of it on one bundle,
    is killed: that bundle is tried once more, then fails. Each verdict is
    kept until the bundle's folder or one of its descriptions is modified.
*/

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <string_view>

namespace kiv {

/** How long a child reading descriptions may go without finishing a bundle
    and without using the processor before it is taken for hung, in
    milliseconds. Tests shorten it. */
extern std::atomic<int> lv2QuietLimitMs;

/** Why a Turtle text cannot be handed to the toolkit's reader (nesting of
    blank nodes and lists deeper than it can bear), empty when it can. */
juce::String checkTurtleText(std::string_view text);

/** Why the bundle folder's descriptions (every .ttl file in it) cannot be
    read safely, empty when they can or when it is no folder: the bounded
    reader on every file, and the toolkit's reader, in a child, on the
    manifest and every plug-in's description, as using a plug-in reads them. */
juce::String checkLV2Bundle(const juce::File &bundle);

/** The folders the toolkit's LV2 format reads every bundle of when it is
    made. */
juce::StringArray lv2FormatFolders();

/** One line per bundle in the folders that fails the check the toolkit's
    format needs when it is made, "<bundle>: <why>": the bounded reader on
    every description, and the toolkit's reader, all bundles in one child, on
    each manifest (what the format reads of every bundle). */
juce::StringArray failingLV2Bundles(const juce::StringArray &folders);

/** The URIs of the plug-ins the bundle folder declares, in the order its
    manifest gives them; empty when it is no bundle or fails the check. The
    format is told of the bundle's folder first, so it can make instances of
    them. */
juce::StringArray findLV2PluginsInBundle(juce::AudioPluginFormat &lv2Format,
                                         const juce::File &bundle);

/** The ranges of the input control ports of the bundle's plug-in of that
    URI, by port symbol, as the toolkit's parameters take them (a missing
    minimum is 0, a missing maximum 1); empty when the bundle does not
    declare it. */
std::map<juce::String, juce::Range<float>> lv2ControlRanges(const juce::File &bundle,
                                                            const juce::String &uri);

}  // namespace kiv
