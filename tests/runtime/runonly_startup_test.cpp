// What the run-only program adds at start-up: the "kiv" object's
// "resolvealias" switch, and the console lines naming each file of a
// start-up folder it runs or cannot use (the main program shows neither).

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/object.h"
#include "kiv/runonly.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>

using kivtest::ConsoleCapture;
using kivtest::TempTree;

TEST(RunOnlyStartup, TheKivObjectCarriesResolveAliasOffAtFirst)
{
    runonly_kiv_init();
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    ASSERT_NE(object_attr_get(kiv, gensym("resolvealias")), nullptr);
    EXPECT_EQ(object_attr_getlong(kiv, gensym("resolvealias")), 0);
    object_attr_setlong(kiv, gensym("resolvealias"), 5);
    EXPECT_EQ(object_attr_getlong(kiv, gensym("resolvealias")), 1);
    EXPECT_EQ(runonly_resolvealias(), 1);
    object_attr_setlong(kiv, gensym("resolvealias"), 0);
    EXPECT_EQ(runonly_resolvealias(), 0);
    runonly_kiv_init();  // a second start adds no second attribute
    EXPECT_EQ(object_attr_getlong(kiv, gensym("resolvealias")), 0);
}

TEST(RunOnlyStartup, EachStartupFileIsNamedOnTheConsole)
{
    TempTree tree;
    tree.file("init/settings.txt", "kiv setslop 5;\n");
    tree.file("init/picture.png", "\x89PNG\r\n");
    for (long runonly : {1, 0}) {
        SCOPED_TRACE(runonly ? "run-only" : "main program");
        kiv_setrunonly(runonly);
        ConsoleCapture console;
        startup_load_folder(tree.id("init"));
        kiv_setrunonly(0);
        EXPECT_EQ(console.contains("Patcher: settings.txt"), runonly == 1);
        EXPECT_EQ(console.contains("Unknown startup file: picture.png"), runonly == 1);
    }
}
