#include "pluginhosting/LV2Bundle.h"

#include <juce_audio_processors/format_types/LV2_SDK/lilv/lilv/lilv.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace kiv {

std::atomic<int> lv2QuietLimitMs{10000};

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

// A named pipe would keep its reader waiting for a writer, and a device may
// never end; a link is followed to what it names.
bool isPlainFile(const juce::File &file)
{
    struct stat st;
    return stat(file.getFullPathName().toRawUTF8(), &st) == 0 && S_ISREG(st.st_mode);
}

juce::String checkFile(const juce::File &file)
{
    if (!isPlainFile(file))
        return file.getFileName() + ": not a plain file";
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

// How much of a bundle the toolkit's reader is tried on: its manifest, as
// the toolkit reads every bundle's when its LV2 format is made, or also every
// description of its plug-ins, as it reads them when one is used.
enum class Depth { manifest, full };

// Reads one bundle to that depth with the toolkit's reader, in a world of
// its own.
void readBundle(const juce::File &bundle, Depth depth)
{
    const auto folder = juce::File::addTrailingSeparator(bundle.getFullPathName());
    LilvWorld *world = lilv_world_new();
    LilvNode *node = lilv_new_file_uri(world, nullptr, folder.toRawUTF8());
    lilv_world_load_bundle(world, node);
    if (depth == Depth::full) {
        const LilvPlugins *plugins = lilv_world_get_all_plugins(world);
        LILV_FOREACH(plugins, i, plugins)
        {
            LilvNode *name = lilv_plugin_get_name(lilv_plugins_get(plugins, i));
            lilv_node_free(name);
        }
    }
    lilv_node_free(node);
    lilv_world_free(world);
}

bool writeAll(int fd, const void *data, size_t size)
{
    const char *p = (const char *)data;
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t)n;
    }
    return true;
}

// A child that, before starting its next bundle or ending, goes
// lv2QuietLimitMs without using the processor waits on something that will
// not come: a file named in a description that is a pipe, or a lock another
// thread of this process held when it forked. A
// child that did use it is reading, however slowly a busy machine lets it:
// the largest bundles take seconds of a sanitizer build's time, and a loaded
// machine can stretch that past any fixed wait. It is stopped only once one
// bundle has taken far more of the processor than any description needs.
constexpr double kBundleProcessorLimitSeconds = 120.0;

// The child's processor time in seconds, or -1 when it cannot be read.
double processorSeconds(pid_t pid)
{
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return -1;
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// How a child's reading ended: every bundle read (stopped < 0), or the
// bundle it did not survive (stopped), or the one it was still reading when
// it was killed for going quiet (hung).
struct ChildEnd {
    int stopped;
    bool hung;
};

// Reads bundles[from..] in one child process, which writes each bundle's
// index to the pipe before reading it.
ChildEnd readInOneChild(const juce::Array<juce::File> &bundles, int from, Depth depth)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {from, false};
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {from, false};
    }
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        for (int i = from; i < bundles.size(); ++i) {
            if (!writeAll(fds[1], &i, sizeof i))
                _exit(1);
            readBundle(bundles.getReference(i), depth);
        }
        _exit(0);
    }
    close(fds[1]);
    // The last index the child wrote is the bundle it was reading; the pipe
    // may hand over several indices, or part of one, per read.
    int last = -1;
    bool hung = false;
    unsigned char buffer[256];
    size_t kept = 0;
    unsigned char partial[sizeof(int)];
    // The child's processor time is looked at a few times a spell, so a
    // wait is seen from its start, not from the last bundle's.
    using Clock = std::chrono::steady_clock;
    const int limitMs = std::max(1, lv2QuietLimitMs.load());
    const int lookMs = std::clamp(limitMs / 10, 1, 1000);
    double bundleStart = processorSeconds(pid), lastBusy = bundleStart;
    Clock::time_point lastBusyAt = Clock::now();
    for (;;) {
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = poll(&ready, 1, lookMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            const double now = processorSeconds(pid);
            if (now > lastBusy) {
                lastBusy = now;
                lastBusyAt = Clock::now();
            }
            const bool waiting = Clock::now() - lastBusyAt >= std::chrono::milliseconds(limitMs);
            if (now >= 0 && !waiting && now - bundleStart < kBundleProcessorLimitSeconds)
                continue;
            kill(pid, SIGKILL);
            hung = true;
            break;
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t k = 0; k < n; ++k) {
            partial[kept++] = buffer[k];
            if (kept == sizeof(int)) {
                std::memcpy(&last, partial, sizeof(int));
                kept = 0;
                bundleStart = lastBusy = processorSeconds(pid);
                lastBusyAt = Clock::now();
            }
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!hung && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {-1, false};
    return {last >= from ? last : from, hung};
}

// Why the toolkit's reader fails a bundle, each read in a child process: one
// child reads them all; after a crash a new one goes on with the bundle after
// the one that crashed it. A bundle whose reading went quiet is tried once
// more in a new child (what held the first may have been this process's, not
// the bundle's) and fails only if it goes quiet again.
std::vector<juce::String> readsFailInChildren(const juce::Array<juce::File> &bundles, Depth depth)
{
    std::vector<juce::String> failed((size_t)bundles.size());
    int from = 0, retried = -1;
    while (from < bundles.size()) {
        const ChildEnd end = readInOneChild(bundles, from, depth);
        if (end.stopped < 0)
            break;
        if (end.hung && retried != end.stopped) {
            retried = from = end.stopped;
            continue;
        }
        failed[(size_t)end.stopped] =
            end.hung ? "reading its descriptions does not end" : "its descriptions cannot be read";
        from = end.stopped + 1;
    }
    return failed;
}

// A bundle's verdict at each depth is kept until its folder or a description
// in it changes: the stamp is the latest modification time among them.
struct Verdict {
    juce::int64 stamp;
    juce::String why;
};

std::mutex g_verdictLock;

std::map<juce::String, Verdict> &verdicts()
{
    static auto *map = new std::map<juce::String, Verdict>();
    return *map;
}

juce::String key(const juce::File &bundle, Depth depth)
{
    return (depth == Depth::full ? "full:" : "manifest:") + bundle.getFullPathName();
}

juce::int64 stampOf(const juce::File &bundle, const juce::Array<juce::File> &files)
{
    juce::int64 stamp = bundle.getLastModificationTime().toMilliseconds();
    for (const juce::File &f : files)
        stamp = std::max(stamp, f.getLastModificationTime().toMilliseconds());
    return stamp;
}

// The verdicts of the bundles, each read once per change: the bounded
// reader on all their descriptions first, then the toolkit's reader to that
// depth in children for what passed it.
juce::StringArray checkBundles(const juce::Array<juce::File> &bundles, Depth depth)
{
    juce::StringArray why;
    juce::Array<juce::File> toRead;
    std::vector<int> readIndex;
    std::vector<juce::int64> stamps;
    for (int b = 0; b < bundles.size(); ++b) {
        const juce::File &bundle = bundles.getReference(b);
        why.add({});
        juce::Array<juce::File> files;
        addDescriptions(bundle, 0, files);
        const juce::int64 stamp = stampOf(bundle, files);
        stamps.push_back(stamp);
        {
            std::lock_guard<std::mutex> hold(g_verdictLock);
            auto it = verdicts().find(key(bundle, depth));
            if (it != verdicts().end() && it->second.stamp == stamp) {
                why.set(b, it->second.why);
                continue;
            }
        }
        for (const juce::File &f : files)
            if (const juce::String w = checkFile(f); w.isNotEmpty()) {
                why.set(b, w);
                break;
            }
        if (why[b].isEmpty() && !files.isEmpty()) {
            toRead.add(bundle);
            readIndex.push_back(b);
        }
    }
    const std::vector<juce::String> failed = readsFailInChildren(toRead, depth);
    for (size_t k = 0; k < failed.size(); ++k)
        if (failed[k].isNotEmpty())
            why.set(readIndex[k], failed[k]);
    std::lock_guard<std::mutex> hold(g_verdictLock);
    for (int b = 0; b < bundles.size(); ++b)
        verdicts()[key(bundles.getReference(b), depth)] = {stamps[(size_t)b], why[b]};
    return why;
}

}  // namespace

juce::String checkLV2Bundle(const juce::File &bundle)
{
    if (!bundle.isDirectory())
        return {};
    return checkBundles({bundle}, Depth::full)[0];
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
    juce::Array<juce::File> bundles;
    for (const juce::String &name : folders) {
        const juce::File folder(name);
        if (folder.isDirectory())
            bundles.addArray(folder.findChildFiles(juce::File::findDirectories, false, "*"));
    }
    const juce::StringArray why = checkBundles(bundles, Depth::manifest);
    juce::StringArray failed;
    for (int b = 0; b < bundles.size(); ++b)
        if (why[b].isNotEmpty())
            failed.add(bundles.getReference(b).getFullPathName() + ": " + why[b]);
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

std::map<juce::String, juce::Range<float>> lv2ControlRanges(const juce::File &bundle,
                                                            const juce::String &uri)
{
    std::map<juce::String, juce::Range<float>> ranges;
    if (checkLV2Bundle(bundle).isNotEmpty())
        return ranges;
    LilvWorld *world = lilv_world_new();
    const auto folder = juce::File::addTrailingSeparator(bundle.getFullPathName());
    LilvNode *bundleUri = lilv_new_file_uri(world, nullptr, folder.toRawUTF8());
    lilv_world_load_bundle(world, bundleUri);
    LilvNode *pluginUri = lilv_new_uri(world, uri.toRawUTF8());
    LilvNode *input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
    LilvNode *control = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    if (const LilvPlugin *plugin =
            lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri)) {
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
            const LilvPort *port = lilv_plugin_get_port_by_index(plugin, i);
            if (!lilv_port_is_a(plugin, port, input) || !lilv_port_is_a(plugin, port, control))
                continue;
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            auto number = [](const LilvNode *n, float fallback) {
                return lilv_node_is_float(n) || lilv_node_is_int(n) ? lilv_node_as_float(n)
                                                                    : fallback;
            };
            const float lo = number(min, 0.0f), hi = number(max, 1.0f);
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            const LilvNode *symbol = lilv_port_get_symbol(plugin, port);
            ranges[juce::String::fromUTF8(lilv_node_as_string(symbol))] = {lo, hi};
        }
    }
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_node_free(pluginUri);
    lilv_node_free(bundleUri);
    lilv_world_free(world);
    return ranges;
}

}  // namespace kiv
