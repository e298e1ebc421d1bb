#include "pluginhosting/LV2Bundle.h"

#include <juce_audio_processors/format_types/LV2_SDK/lilv/lilv/lilv.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace kiv {

namespace {

// Real descriptions nest a port's scale points inside the port: three or four
// levels. The toolkit's reader survives thousands; this leaves a wide margin
// on both sides.
constexpr int kMaxNesting = 64;
// The largest description file read: the biggest shipped ones are a few
// hundred kilobytes.
constexpr juce::int64 kMaxTurtleBytes = 16 * 1024 * 1024;
// Folders below a bundle's own that are looked into for descriptions.
constexpr int kMaxBundleFolders = 4;

bool endsIri(char c)
{
    return c == '>' || c == '\n' || c == '\r' || c == ' ' || c == '<' || c == '"';
}

}  // namespace

// Nesting is counted outside strings, IRIs and comments. A reader that
// loses its place in a string after an error reads what follows as
// statements, so the brackets inside each string or comment count too, on top
// of the nesting the string stands in.
juce::String checkTurtleText(std::string_view t)
{
    int depth = 0;
    const size_t n = t.size();
    auto tooDeep = [](int d) { return d > kMaxNesting; };
    // Skips [i, end) counting its own brackets; false when they nest too deep.
    auto inner = [&](size_t from, size_t end) {
        int local = 0;
        for (size_t k = from; k < end; ++k) {
            if (t[k] == '[' || t[k] == '(')
                ++local;
            else if ((t[k] == ']' || t[k] == ')') && local > 0)
                --local;
            if (tooDeep(depth + local))
                return false;
        }
        return true;
    };
    const juce::String deep =
        "blank nodes or lists nested deeper than " + juce::String(kMaxNesting);
    for (size_t i = 0; i < n;) {
        const char c = t[i];
        size_t end = i + 1;
        if (c == '#') {
            while (end < n && t[end] != '\n' && t[end] != '\r')
                ++end;
        } else if (c == '<') {
            while (end < n && !endsIri(t[end]))
                end += t[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, n);
        } else if (c == '"' || c == '\'') {
            const bool longString = i + 2 < n && t[i + 1] == c && t[i + 2] == c;
            end = longString ? i + 3 : i + 1;
            while (end < n) {
                if (t[end] == '\\') {
                    end += 2;
                    continue;
                }
                if (longString ? end + 2 < n && t[end] == c && t[end + 1] == c && t[end + 2] == c
                               : t[end] == c || t[end] == '\n' || t[end] == '\r')
                    break;
                ++end;
            }
            end = std::min(end + (longString ? 3 : 1), n);
        } else {
            if (c == '[' || c == '(')
                ++depth;
            else if ((c == ']' || c == ')') && depth > 0)
                --depth;
            if (tooDeep(depth))
                return deep;
            i = end;
            continue;
        }
        if (!inner(i, std::min(end, n)))
            return deep;
        i = end;
    }
    return {};
}

namespace {

void addDescriptions(const juce::File &folder, int level, juce::Array<juce::File> &out)
{
    for (const juce::File &f : folder.findChildFiles(
             juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false)) {
        if (f.isDirectory()) {
            if (level < kMaxBundleFolders && !f.isSymbolicLink())
                addDescriptions(f, level + 1, out);
        } else if (f.hasFileExtension("ttl")) {
            out.add(f);
        }
    }
}

juce::String checkFile(const juce::File &file)
{
    const juce::int64 size = file.getSize();
    if (size > kMaxTurtleBytes)
        return file.getFileName() + ": larger than " + juce::String(kMaxTurtleBytes >> 20) + " MB";
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return {};  // what cannot be read, the toolkit cannot read either
    const juce::String why =
        checkTurtleText(std::string_view((const char *)bytes.getData(), bytes.getSize()));
    return why.isEmpty() ? why : file.getFileName() + ": " + why;
}

// Reads the bundle and every description of its plug-ins with the toolkit's
// reader in a child process: whatever the reader does with what the bounded
// check let through, the program goes on. True when the child ended well.
bool readsInAChild(const juce::File &bundle)
{
    const auto folder = juce::File::addTrailingSeparator(bundle.getFullPathName());
    const std::string uri = folder.toStdString();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        LilvWorld *world = lilv_world_new();
        LilvNode *node = lilv_new_file_uri(world, nullptr, uri.c_str());
        lilv_world_load_bundle(world, node);
        const LilvPlugins *plugins = lilv_world_get_all_plugins(world);
        LILV_FOREACH(plugins, i, plugins)
        {
            LilvNode *name = lilv_plugin_get_name(lilv_plugins_get(plugins, i));
            lilv_node_free(name);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

juce::String checkLV2Bundle(const juce::File &bundle)
{
    if (!bundle.isDirectory())
        return {};
    juce::Array<juce::File> files;
    addDescriptions(bundle, 0, files);
    for (const juce::File &f : files)
        if (const juce::String why = checkFile(f); why.isNotEmpty())
            return why;
    if (!files.isEmpty() && !readsInAChild(bundle))
        return "its descriptions cannot be read";
    return {};
}

juce::StringArray lv2FormatFolders()
{
    // As the toolkit's format lists them on this platform.
    const juce::String home = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                  .getChildFile(".lv2")
                                  .getFullPathName();
    if (juce::File("/usr/lib64/lv2").exists() || juce::File("/usr/local/lib64/lv2").exists())
        return {home, "/usr/lib64/lv2", "/usr/local/lib64/lv2"};
    return {home, "/usr/lib/lv2", "/usr/local/lib/lv2"};
}

juce::StringArray failingLV2Bundles(const juce::StringArray &folders)
{
    juce::StringArray failed;
    for (const juce::String &name : folders) {
        const juce::File folder(name);
        if (!folder.isDirectory())
            continue;
        for (const juce::File &bundle :
             folder.findChildFiles(juce::File::findDirectories, false, "*"))
            if (const juce::String why = checkLV2Bundle(bundle); why.isNotEmpty())
                failed.add(bundle.getFullPathName() + ": " + why);
    }
    return failed;
}

juce::StringArray findLV2PluginsInBundle(juce::AudioPluginFormat &lv2Format,
                                         const juce::File &bundle)
{
    if (!bundle.isDirectory() || !bundle.getChildFile("manifest.ttl").existsAsFile() ||
        checkLV2Bundle(bundle).isNotEmpty())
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

        // The folder's other bundles are read with it, so they pass the check first.
        const juce::String parent = bundle.getParentDirectory().getFullPathName();
        if (probe.isEmpty() && failingLV2Bundles({parent}).isEmpty())
            lv2Format.searchPathsForPlugins(juce::FileSearchPath(parent), false, false);
    }

    return uris;
}

}  // namespace kiv
