// The debug values object: nothing is published (or allocated) until the
// object exists with its switch on; then each name becomes one attribute
// whose every change reaches the object's clients.

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/kivdebug.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;
using kivtest::unique_name;

namespace {

// Filled by client_notify in order of arrival and shared by the whole file, so a test clears it
// just before the changes it wants to see.
std::vector<std::string> g_notes;

// Added with ATOM_CANT, so it gets raw pointers instead of converted atoms. data is tested for
// null before it is read as the changed attribute.
void client_notify(object *, symbol *, symbol *message, void *, void *data)
{
    // Adding an attribute is announced too ("attr_added"); only the value
    // changes matter here.
    if (message == gensym("attr_modified") && data)
        g_notes.push_back(std::string("attr_modified ") + ((t_attr *)data)->name->name);
}

// The first half needs a process in which kivdebug_new has not run yet, because it expects the
// kivdebug symbol to have no object bound to it.
TEST(DebugValues, NothingIsPublishedBeforeTheObjectExistsAndIsSwitchedOn)
{
    // A value that nobody can see is dropped, and setformat and setparse still answer 0. Only
    // setatoms tells the caller, with -1.
    EXPECT_EQ(kivdebug_setformat(gensym("jbox_instances"), "l", 3L), 0);
    EXPECT_EQ(kivdebug_setatoms(gensym("jbox_instances"), 0, nullptr), -1);
    EXPECT_EQ(kivdebug_setparse(gensym("jbox_instances"), "1 2"), 0);
    EXPECT_EQ(kivdebug_isenabled(), 0);
    EXPECT_EQ(gensym("kivdebug")->thing, nullptr);
    EXPECT_EQ(kiv_debug_is_debugger_attached(), 0);

    object *x = (object *)kivdebug_new();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(gensym("kivdebug")->thing, x);
    // The object exists now but its switch is still off, so the answer stays -1 and no attribute
    // is made.
    EXPECT_EQ(kivdebug_setatoms(gensym("jbox_instances"), 0, nullptr), -1);
    EXPECT_EQ(object_attr_get(x, gensym("jbox_instances")), nullptr);
}

TEST(DebugValues, EachNameIsOneAttributeAndEveryChangeIsNotified)
{
    object *x = (object *)kivdebug_new();
    ASSERT_NE(x, nullptr);
    kivclass *c =
        class_new(unique_name("client").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    class_addmethod(c, as_method(client_notify), "notify", ATOM_CANT, 0);
    object *client = (object *)object_alloc(c);
    // Attached before the switch goes on, so the client is already listening when the first value
    // is published.
    object_attach_byptr_register(client, x, gensym("nobox"));
    object_attr_setlong(x, gensym("enabledebug"), 1);
    EXPECT_EQ(kivdebug_isenabled(), 1);
    // Cleared after the switch is set, since enabledebug is an attribute too and its change may
    // have been noted.
    g_notes.clear();

    EXPECT_EQ(kivdebug_setformat(gensym("jbox_instances"), "l", 3L), 0);
    object *attr = object_attr_get(x, gensym("jbox_instances"));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(kivdebug_setformat(gensym("jbox_instances"), "l", 4L), 0);
    // The same pointer as before: publishing 4 after 3 changes the existing attribute and does not
    // add a second one.
    EXPECT_EQ(object_attr_get(x, gensym("jbox_instances")), attr);
    EXPECT_EQ(object_attr_getlong(x, gensym("jbox_instances")), 4);
    EXPECT_EQ(kivdebug_setparse(gensym("dictionary_bytes"), "1024 kb"), 0);
    // getvalueof is given no array, so it allocates one, which must be released with
    // sysmem_freeptr below.
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(object_attr_getvalueof(x, gensym("dictionary_bytes"), &count, &atoms), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(atom_getlong(atoms), 1024);
    EXPECT_EQ(atom_getsym(atoms + 1), gensym("kb"));
    sysmem_freeptr(atoms);
    // The first value of a name counts as a change as well: 3 and then 4 give two lines, the
    // parsed text gives one.
    EXPECT_EQ(g_notes, (std::vector<std::string>{"attr_modified jbox_instances",
                                                 "attr_modified jbox_instances",
                                                 "attr_modified dictionary_bytes"}));
    // Switched off again: nothing more is published.
    object_attr_setlong(x, gensym("enabledebug"), 0);
    g_notes.clear();
    EXPECT_EQ(kivdebug_setformat(gensym("jbox_instances"), "l", 5L), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("jbox_instances")), 4);
    EXPECT_TRUE(g_notes.empty());
    object_detach_byptr(client, x);
    object_free(client);
}

// Both threads walk the same names in the same order, so they are likely to meet while a name is
// still new.
TEST(DebugValues, PublishersOnTwoThreadsShareEachNewName)
{
    object *x = (object *)kivdebug_new();
    ASSERT_NE(x, nullptr);
    object_attr_setlong(x, gensym("enabledebug"), 1);
    constexpr int kNames = 40;
    std::vector<symbol *> names;
    for (int i = 0; i < kNames; i++)
        names.push_back(gensym(("race_" + std::to_string(i)).c_str()));
    // Each thread counts in its own element, so the counters need no lock; they are read only
    // after both joins.
    std::vector<long> failures(2, 0);
    auto publish = [&](int who) {
        for (int i = 0; i < kNames; i++)
            if (kivdebug_setformat(names[(size_t)i], "l", (long)(i * 10 + who)) != 0)
                failures[(size_t)who]++;
    };
    std::thread first(publish, 0), second(publish, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures, (std::vector<long>{0, 0}));
    // Either thread may write last. For i = 3 the value must be 30 or 31; anything else would be a
    // lost or mixed-up publication.
    for (int i = 0; i < kNames; i++) {
        long value = (long)object_attr_getlong(x, names[(size_t)i]);
        EXPECT_TRUE(value == i * 10 || value == i * 10 + 1) << names[(size_t)i]->name;
    }
    object_attr_setlong(x, gensym("enabledebug"), 0);
}

}  // namespace
