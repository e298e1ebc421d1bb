// The file database joins a run on its first need: a start makes none of its
// classes, and the first lookup of any of them by name makes the database
// layer whole, every class it registers among the names the start-up
// deferred (a name left out would not be found before the database is made).
// In a process of its own, where no earlier test has made the database.

#include "probes/probes.h"
#include "support/fresh_process.h"
#include "support/held_classes.h"

#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/filedb.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::set<std::string> deferred_names()
{
    std::set<std::string> names;
    const char *name_space = nullptr, *name = nullptr;
    for (long i = 0; filedbclasses_probe_row(i, &name_space, &name) == 0; i++)
        names.insert(std::string(name_space ? name_space : "nobox") + " " + name);
    return names;
}

void check_first_need()
{
    const std::set<std::string> deferred = deferred_names(), before = kivtest::held_class_names();
    ASSERT_FALSE(deferred.empty());
    EXPECT_FALSE(before.count("nobox sqlite")) << "the start made the database's classes";
    EXPECT_NE(class_findbyname(_sym_nobox, gensym("browsermodel")), nullptr);
    const std::set<std::string> after = kivtest::held_class_names();
    for (const std::string &name : after) {
        if (!before.count(name)) {
            EXPECT_TRUE(deferred.count(name)) << "the database registers undeferred " << name;
        }
    }
    for (const std::string &name : deferred)
        EXPECT_TRUE(after.count(name)) << "the database does not register " << name;
    // Made once: asking again changes nothing.
    db_init();
    EXPECT_EQ(kivtest::held_class_names(), after);
}

TEST(FileDbStart, TheFirstLookupOfAClassMakesTheDatabaseWhole)
{
    kivtest::in_fresh_process(check_first_need);
}

}  // namespace
