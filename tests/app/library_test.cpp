// The kernel is one shared library whose dynamic symbol table is exactly the
// exported API: C names, nothing mangled, nothing from the static framework.

#include "kiv/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <set>
#include <string>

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

}  // namespace

TEST(Library, ExportsOnlyCLinkageApi)
{
    auto names = definedDynamicSymbols();
    ASSERT_FALSE(names.empty());
    for (const auto &name : names) {
        EXPECT_NE(name.rfind("_Z", 0), 0u) << "C++ symbol leaks: " << name;
        EXPECT_EQ(name.find("juce"), std::string::npos) << "framework symbol leaks: " << name;
    }
    for (const char *api :
         {"post", "error", "cpost", "object_poststring", "kiv_startup", "kiv_shutdown"})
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
// gets a reply from the "kiv" receiver and shuts it down. The kernel's static
// thread-local block must stay small enough for a library loaded this way.
TEST(Library, LoadsIntoAPlainHostAtRunTime)
{
    std::string command =
        std::string("'") + KIV_DLOPEN_HOST_PATH + "' '" + KIV_LIBRARY_PATH + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char line[4096];
    while (fgets(line, sizeof line, pipe))
        out += line;
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("reply int 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("static TLS"), std::string::npos) << out;
}
