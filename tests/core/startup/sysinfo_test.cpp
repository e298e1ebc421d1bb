// The application's names, the system version text and the old menu entries
// that only remain for older externals.

#include "kiv/sysinfo.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/utsname.h>

namespace {

TEST(SysInfo, NamesAreReadOnceAndLeadFromTheAppNameSymbol)
{
    sysinfo_acquire();
    symbol *s = sysinfo_getappname();
    ASSERT_EQ(s, gensym("__#appname#__"));
    const char *name = (const char *)(void *)s->thing;
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "kiv_tests");  // the running program
    sysinfo_acquire();                // reads nothing again: the same text in the same place
    EXPECT_EQ((const char *)(void *)sysinfo_getappname()->thing, name);
}

TEST(SysInfo, VersionTextNamesLinuxAndTheKernelRelease)
{
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(std::string(sysinfo_getosversion()),
              std::string("Linux Version ") + names.release + " " + names.machine);
}

TEST(SysInfo, OldMenuEntriesDoNothing)
{
    kivtest::ConsoleCapture console;
    sysmenu_init();
    sysmenu_setmark(nullptr, 1, 2);
    long check = 7;
    sysmenu_cmdid_getcheck(nullptr, 1, &check);
    EXPECT_EQ(check, 7);
    for (long id : {0L, 1L, 128L})
        EXPECT_EQ(sysmenu_menufromid(id), nullptr);
    EXPECT_TRUE(console.texts().empty());
    sysmenu_setfont(nullptr, 0, 12);
    EXPECT_TRUE(console.contains("sysmenu_setfont: no longer supported"));
}

}  // namespace
