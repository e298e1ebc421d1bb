// The test program's entry. Every test runs with HOME, the XDG folders and
// TMPDIR pointed at a fresh temporary folder, so nothing a test does can touch
// the real user's files; the folder is removed when the process ends. The
// kernel is started once per process, before the tests run.

#include "kiv/startup.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::filesystem::path makeScratchHome()
{
    std::filesystem::path home = kivtest::make_temp_folder("kiv-test");
    for (const char *sub : {"config", "data", "cache", "tmp"})
        std::filesystem::create_directories(home / sub);
    setenv("HOME", home.c_str(), 1);
    // A test that runs this program twice hands both runs one settings home.
    const char *shared = std::getenv("KIV_TEST_SHARED_HOME");
    std::filesystem::path settings = shared && *shared ? std::filesystem::path(shared) : home;
    setenv("XDG_CONFIG_HOME", (settings / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (settings / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    // The software renderer behind the sketch rasterises on the calling
    // thread and keeps no shader cache: its worker threads, still running
    // at exit, crashed the leak checker's thread scan now and then.
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return home;
}

}  // namespace

// The software renderer behind the sketch allocates per-thread state in its
// worker threads that it never frees; the leak checker sometimes sees one of
// those blocks at exit, with nothing of ours on the stack. Only that library's
// own allocations are excused.
extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libOSMesa.so\n"
           // GTK and the web engine keep their type tables, fonts and
           // caches for the process's life.
           "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libwebkit2gtk-4.0.so\n"
           "leak:libjavascriptcoregtk-4.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\nleak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz.so\n"
           "leak:libdbus-1.so\n"
           // The toolkit's LV2 host asks lilv for a port's scale points and
           // never frees the collection (a plug-in with labelled values,
           // LSP's among them).
           "leak:lilv_port_get_scale_points\n";
}

// The leak checker's record of dynamic thread-local blocks goes wrong after
// glibc grows a thread's block table for a library opened at run time (the
// renderer behind the sketch is one): at exit its tracer reads a garbage range
// and dies with signal 11 after every test has passed, in whichever test the
// memory layout of the build happens to expose. Without that record the
// blocks are scanned as the heap blocks they are.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::filesystem::path home = makeScratchHome();
    // Every test runs against a started kernel, as externals do.
    kiv_startup();
    int result = RUN_ALL_TESTS();
    kiv_shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
