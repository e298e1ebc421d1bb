// The kernel is one shared library whose dynamic symbol table is exactly the
// exported API: C names, nothing mangled, nothing from the static framework.

#include "kiv/startup.h"
#include "support/program_run.h"
#include "support/file_text.h"
#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::set<std::string> definedDynamicSymbols()
{
    std::set<std::string> names;
    std::string command = std::string("nm -D --defined-only '") + KIV_LIBRARY_PATH + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[4000];
        if (sscanf(line, "%63s %7s %3999s", address, type, name) == 3)
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

namespace fs = std::filesystem;

// The names of the probes tests/probes/probes.h declares: the word before
// the "(" that follows each KIV_EXPORT.
std::set<std::string> probeNames()
{
    const std::string header = kivtest::read_text(KIV_SOURCE_DIR "/tests/probes/probes.h");
    std::set<std::string> names;
    for (size_t at = header.find("KIV_EXPORT"); at != std::string::npos;
         at = header.find("KIV_EXPORT", at + 1)) {
        size_t end = header.find('(', at);
        size_t begin = end;
        while (begin > at &&
               (std::isalnum((unsigned char)header[begin - 1]) || header[begin - 1] == '_'))
            begin--;
        if (end != std::string::npos && begin < end)
            names.insert(header.substr(begin, end - begin));
    }
    return names;
}

// The probe a line names as a function (the name followed by "("), or "".
std::string probeNamed(const std::string &line, const std::set<std::string> &names)
{
    for (const std::string &name : names)
        for (size_t at = line.find(name + "("); at != std::string::npos;
             at = line.find(name + "(", at + 1))
            if (at == 0 || !(std::isalnum((unsigned char)line[at - 1]) || line[at - 1] == '_'))
                return name;
    return "";
}

// The lines of a source file that a build without the probes compiles:
// (number, text), leaving out those inside "#if KIV_TEST_PROBES".
std::vector<std::pair<int, std::string>> linesOutsideProbes(const std::string &path)
{
    std::vector<std::pair<int, std::string>> kept;
    std::istringstream text(kivtest::read_text(path));
    std::vector<bool> guards;  // one per open conditional: true for the probes' own
    std::string line;
    for (int number = 1; std::getline(text, line); number++) {
        if (line.rfind("#if", 0) == 0)
            guards.push_back(line.find("KIV_TEST_PROBES") != std::string::npos);
        else if ((line.rfind("#else", 0) == 0 || line.rfind("#elif", 0) == 0) && !guards.empty())
            guards.back() = false;
        else if (line.rfind("#endif", 0) == 0 && !guards.empty())
            guards.pop_back();
        else if (std::find(guards.begin(), guards.end(), true) == guards.end())
            kept.emplace_back(number, line);
    }
    return kept;
}

// The C and C++ files of the program and its library, outside the tests,
// the benchmarks, the fuzz targets and the build trees.
std::vector<fs::path> productSources()
{
    std::vector<fs::path> found;
    const fs::path root = KIV_SOURCE_DIR;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string leaf = it->path().filename().string();
        if (it->is_directory() && (leaf == "tests" || leaf == "bench" || leaf == "fuzz" ||
                                   leaf.rfind("build", 0) == 0 || leaf[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".c" || ext == ".cpp" || ext == ".h" || ext == ".inc"))
            found.push_back(it->path());
    }
    return found;
}

// Every place outside the tests where a line starts a declaration or a
// definition of a probe that a build without the probes would compile:
// "file:line name".
std::vector<std::string> unguardedProbes(const std::set<std::string> &names)
{
    std::vector<std::string> found;
    for (const fs::path &path : productSources())
        for (const auto &[number, line] : linesOutsideProbes(path.string())) {
            if (line.empty() || std::isspace((unsigned char)line[0]))
                continue;
            if (std::string name = probeNamed(line, names); !name.empty())
                found.push_back(fs::relative(path, KIV_SOURCE_DIR).string() + ":" +
                                std::to_string(number) + " " + name);
        }
    return found;
}

}  // namespace

// The probes are in this library, built with the tests, and a build without
// them compiles none: no public header declares one, and outside the tests
// each sits under the probes' condition.
TEST(Library, ProbesStayOutOfTheShippedLibrary)
{
    const std::set<std::string> probes = probeNames();
    ASSERT_GT(probes.size(), 20u);
    const std::set<std::string> exported = definedDynamicSymbols();
    for (const std::string &name : probes)
        EXPECT_EQ(exported.count(name), 1u) << "probe not in the test build: " << name;
    for (const std::string &where : unguardedProbes(probes))
        ADD_FAILURE() << "probe outside the probes' condition: " << where;
    for (const auto &entry : fs::directory_iterator(KIV_SOURCE_DIR "/include/kiv")) {
        std::istringstream text(kivtest::read_text(entry.path().string()));
        std::string line;
        while (std::getline(text, line))
            if (std::string name = probeNamed(line, probes); !name.empty())
                ADD_FAILURE() << entry.path().filename().string() << " declares " << name;
    }
}

// The tests come in through the named hooks of core/internal/testcontrol.h and
// the folders' internal headers: no file of the program holds code of
// theirs under the probes' condition, nor includes the probes' header.
TEST(Library, ProductFilesHoldNoProbeCode)
{
    for (const fs::path &path : productSources()) {
        const std::string where = fs::relative(path, KIV_SOURCE_DIR).string();
        const std::string text = kivtest::read_text(path.string());
        EXPECT_EQ(text.find("KIV_TEST_PROBES"), std::string::npos) << where;
        EXPECT_EQ(text.find("#include \"tests/probes/"), std::string::npos) << where;
    }
}

// Messages that only the tests send (pictures of a view, the find bar typed
// into): the probes add them to their classes, and the shipped classes do
// not answer them.
TEST(Library, TestOnlyMessagesAreRegisteredOnlyWithTheProbes)
{
    const struct {
        const char *file;
        const char *probe;
        const char *selector;
    } messages[] = {
        {"jpatcherlib/codeedit/jed.cpp", "tests/probes/jed_probe.cpp", "findprobe"},
        {"jpatcherlib/codeedit/jed.cpp", "tests/probes/jed_probe.cpp", "snapshot"},
        {"jpatcherlib/dataview/jdatatree.cpp", "tests/probes/dataview_pictures_probe.cpp",
         "snapshot"},
        {"jpatcherlib/dataview/jdatatest.cpp", "tests/probes/dataview_pictures_probe.cpp",
         "snapshot"},
        {"internals/ui/menubar.cpp", "tests/probes/uibox_pictures_probe.cpp", "snapshot"},
        {"internals/ui/dictview.cpp", "tests/probes/uibox_pictures_probe.cpp", "snapshot"},
    };
    for (const auto &m : messages) {
        const std::string path = std::string(KIV_SOURCE_DIR "/") + m.file;
        const std::string probe = std::string(KIV_SOURCE_DIR "/") + m.probe;
        const std::string quoted = std::string("\"") + m.selector + "\"";
        ASSERT_NE(kivtest::read_text(probe).find(quoted), std::string::npos) << m.probe;
        for (const auto &[number, line] : linesOutsideProbes(path))
            EXPECT_EQ(line.find(quoted), std::string::npos)
                << m.file << ":" << number << " registers " << m.selector;
    }
}

TEST(Library, ExportsOnlyCLinkageApi)
{
    auto names = definedDynamicSymbols();
    ASSERT_FALSE(names.empty());
    // The kernel's own calls that set and read the toolkit's face names
    // carry the toolkit's name; they are API, not the toolkit leaking.
    const std::set<std::string> toolkitFaceCalls = {
        "jfont_set_juce_default_fontname", "jfont_set_juce_fallback_fontname",
        "jfont_copy_juce_default_fontname", "jfont_copy_juce_fallback_fontname",
        "jfont_copy_juce_platform_fontname"};
    for (const auto &name : names) {
        EXPECT_NE(name.rfind("_Z", 0), 0u) << "C++ symbol leaks: " << name;
        if (!toolkitFaceCalls.count(name)) {
            EXPECT_EQ(name.find("juce"), std::string::npos) << "framework symbol leaks: " << name;
        }
    }
    for (const char *api :
         {"post", "error", "cpost", "object_poststring", "kiv_startup", "kiv_shutdown"})
        EXPECT_EQ(names.count(api), 1u) << api;
}

// Entry points that callers reach by name: each one a C name of the
// library's dynamic table.
TEST(Library, ExportsTheEntryPointsCallersReachByName)
{
    auto names = definedDynamicSymbols();
    ASSERT_FALSE(names.empty());
    for (const char *api :
         {"calendarwindow_toggle", "calendarwindow_isopen", "calendarwindow_gettodaystate",
          "kiv_showtour", "lessonwindow_new", "lessondesc_new"})
        EXPECT_EQ(names.count(api), 1u) << api;
}

TEST(Library, LoadsAndAnswersThroughDlsym)
{
    void *handle = dlopen(KIV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using getversion_fn = void (*)(char *, long);
    auto getversion = reinterpret_cast<getversion_fn>(dlsym(handle, "sysabout_getversion"));
    ASSERT_NE(getversion, nullptr);
    char text[128];
    getversion(text, sizeof text);
    EXPECT_STREQ(text, "Version 7.0.1 (57afb55) (64-bit linux)");
    dlclose(handle);
}

// A host that is not linked against the kernel loads it with dlopen, starts it,
// finds the common symbols made before it starts the kernel, the externals'
// stub library bound, gets a reply from the "kiv"
// receiver and shuts it down. The kernel's static thread-local block must
// stay small enough for a library loaded this way.
TEST(Library, LoadsIntoAPlainHostAtRunTime)
{
    const kivtest::ProgramRun run = kivtest::runHost(KIV_DLOPEN_HOST_PATH);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("common symbols ready\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("stub bound\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("reply int 1"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("static TLS"), std::string::npos) << run.out;
}

// A host that loads the kernel with a display makes a hidden text window and
// titles it, and one shown at once that gives its text back.
TEST(Library, AHostWithADisplayOpensATextWindow)
{
    if (!kivtest::with_display())
        return;
    const kivtest::ProgramRun run = kivtest::runHost(KIV_TEXTEDITOR_HOST_PATH);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("hidden 0 title Host"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("text made by a host window 1"), std::string::npos) << run.out;
}
