// The project a device patcher carries: made from the device's name or from
// the document the patcher stored, handed to the patcher, listing the patcher
// itself as its embedded top-level item, and refused for a patcher with no
// device name.

#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/attribute_access.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceProject, TheDevicePatcherCarriesItsProject)
{
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    object_obex_storesym(patcher, gensym("##devicename##"), gensym("Echo.akvd"));
    object_obex_storelong(patcher, gensym("##akvd##"), 0);
    t_dictionary *stored = dictionary_new();
    t_dictionary *contents = dictionary_new();
    t_dictionary *code = dictionary_new();
    t_dictionary *script = dictionary_new();
    dictionary_appendsym(script, gensym("kind"), gensym("javascript"));
    dictionary_appenddictionary(code, gensym("delay.js"), (object *)script);
    dictionary_appenddictionary(contents, gensym("code"), (object *)code);
    dictionary_appenddictionary(stored, gensym("contents"), (object *)contents);

    object *project = project_newfrompatcherdictionary(patcher, stored);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(object_attr_getobj(patcher, gensym("project")), project);
    EXPECT_EQ(project_is_device(project), 1);
    EXPECT_EQ(project_getprojectfolder(project), 0);
    EXPECT_EQ(project_itemname_is_unique(project, "delay.js", nullptr), 0);
    long flags = 0;
    ASSERT_EQ(project_itemname_is_unique(project, "Echo.akvd", &flags), 0);
    EXPECT_EQ(flags & (PROJECT_ITEM_TOPLEVEL | PROJECT_ITEM_EXPLICIT | PROJECT_ITEM_LOCAL),
              PROJECT_ITEM_TOPLEVEL | PROJECT_ITEM_EXPLICIT | PROJECT_ITEM_LOCAL);
    // The device's own item cannot be taken out of its project.
    object_method(project, gensym("deleteitem"), gensym("patchers"), (void *)0);
    EXPECT_EQ(project_itemname_is_unique(project, "Echo.akvd", nullptr), 0);
    object_free(stored);
    object_free(patcher);  // the project goes with it
}

TEST(DeviceProject, APatcherWithoutADeviceNameGetsNone)
{
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    t_dictionary *stored = dictionary_new();
    kivtest::ConsoleCapture console;
    EXPECT_EQ(project_newfrompatcherdictionary(patcher, stored), nullptr);
    EXPECT_TRUE(console.contains("device project: device patcher has no name!"));
    object *named = project_newfromdevicepatcher(gensym("Verb"), patcher);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(project_is_device(named), 0);  // no "##akvd##", in no host's device
    object_free(stored);
    object_free(patcher);
}

}  // namespace
