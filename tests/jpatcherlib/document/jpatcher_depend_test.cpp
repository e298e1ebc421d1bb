// Explicit dependencies: one record per (name, type), found by name alone
// with type 0, edited with the "dependency" message, and written to the
// patcher document and read back in order.

#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/json.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Type codes are four characters packed into 32 bits; records() turns this one back into the text
// "fold".
const uint32_t kFolder = FOUR_CHAR_CODE('f', 'o', 'l', 'd');
const uint32_t kText = FOUR_CHAR_CODE('T', 'E', 'X', 'T');

// Goes through the typed message, so the tests cover the argument handling as well as the
// functions behind it. The vector is taken by value and lives until the call returns.
void dependency(object *p, std::vector<atom> args)
{
    typedmess(p, gensym("dependency"), (short)args.size(), args.data());
}

atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Lists the records in index order as "name:type", for instance "media:fold". Comparing two such
// lists therefore checks names, types and order together.
std::vector<std::string> records(object *p)
{
    std::vector<std::string> out;
    for (long i = 0; i < jpatcher_getnumdependencies(p); i++) {
        symbol *name = nullptr;
        uint32_t type = 0;
        jpatcher_getdependencyat(p, i, &name, &type);
        symbol *t = nullptr;
        fileformat_filetypetosym(type, &t);
        out.push_back(std::string(name->name) + ":" + t->name);
    }
    return out;
}

}  // namespace

TEST(PatcherDependencies, RecordsAreUniqueAndFoundByNameWithAnyType)
{
    object *p = jpatcher_new_fromdictionary(nullptr);
    EXPECT_EQ(jpatcher_getnumdependencies(nullptr), 0);
    // An empty patcher has no record 0, so the call fails before the null outputs matter.
    EXPECT_EQ(jpatcher_getdependencyat(p, 0, nullptr, nullptr), -1);
    EXPECT_EQ(jpatcher_adddependency(p, gensym("notes.txt"), kText), 0);
    // The same name with the same type is refused and the count stays as it was.
    EXPECT_EQ(jpatcher_adddependency(p, gensym("notes.txt"), kText), -1);
    EXPECT_EQ(jpatcher_adddependency(p, gensym("media"), kFolder), 0);
    EXPECT_EQ(jpatcher_getnumdependencies(p), 2);
    // Type 0 matches a record of any type. The answer is 1 because notes.txt holds index 0; asking
    // for media as text on the next line finds nothing.
    EXPECT_EQ(jpatcher_getdependencyindex(p, gensym("media"), 0), 1);
    EXPECT_EQ(jpatcher_getdependencyindex(p, gensym("media"), kText), -1);
    EXPECT_EQ(jpatcher_removedependency(p, gensym("notes.txt"), 0), 0);
    // The first removal took the sole record of that name, so a repeat fails.
    EXPECT_EQ(jpatcher_removedependency(p, gensym("notes.txt"), 0), -1);
    EXPECT_EQ(jpatcher_removedependencyat(p, 5), -1);
    EXPECT_EQ(records(p), std::vector<std::string>{"media:fold"});
    object_free(p);
}

TEST(PatcherDependencies, TheMessageEditsAndDumpsAndTheDocumentKeepsThem)
{
    object *p = jpatcher_new_fromdictionary(nullptr);
    // The addfolder form stores the folder type without being given one, which the "fold" checks
    // below confirm.
    dependency(p, {sym("addfolder"), sym("media")});
    dependency(p, {sym("add"), sym("loop.aif")});
    dependency(p, {sym("add")});  // needs its name
    // Added and removed again, so that two records remain: media, then loop.aif.
    dependency(p, {sym("add"), sym("gone.txt")});
    dependency(p, {sym("remove"), sym("gone.txt")});
    ASSERT_EQ(jpatcher_getnumdependencies(p), 2);
    {
        kivtest::ConsoleCapture console;
        dependency(p, {sym("dump")});
        EXPECT_TRUE(console.contains("patcher dependencies:"));
        EXPECT_TRUE(console.contains("  media (fold)"));
    }

    t_dictionary *doc = dictionary_new();
    jpatcher_appendtodictionary(p, doc);
    // Points into the document that holds it and is not freed on its own.
    object *inner = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, gensym("patcher"), &inner), 0);
    long n = 0;
    atom *items = nullptr;
    ASSERT_EQ(dictionary_getatoms((t_dictionary *)inner, gensym("dependencies"), &n, &items), 0);
    ASSERT_EQ(n, 2);
    symbol *type = nullptr;
    // The first item is media, as records are written in the order they were added.
    dictionary_getsym((t_dictionary *)atom_getobj(items), gensym("type"), &type);
    EXPECT_STREQ(type->name, "fold");

    // Built from the written document, so equal lists show that names, types and order survive a
    // save and a load.
    object *back = jpatcher_new_fromdictionary(doc);
    EXPECT_EQ(records(back), records(p));
    object_free(back);

    dependency(p, {sym("clear")});
    EXPECT_EQ(jpatcher_getnumdependencies(p), 0);
    // With the list cleared, a new document must leave the key out altogether and not write an
    // empty array.
    t_dictionary *empty = dictionary_new();
    jpatcher_appendtodictionary(p, empty);
    dictionary_getdictionary(empty, gensym("patcher"), &inner);
    EXPECT_FALSE(dictionary_hasentry((t_dictionary *)inner, gensym("dependencies")));
    object_free(empty);
    object_free(doc);
    object_free(p);
}

// A dependency of no type is saved with an empty type and must come back
// with none, not as a type of four spaces.
TEST(PatcherDependencies, ARecordOfNoTypeComesBackWithNone)
{
    object *p = jpatcher_new_fromdictionary(nullptr);
    ASSERT_EQ(jpatcher_adddependency(p, gensym("anything"), 0), 0);
    // A typed record follows the untyped one, to show that an empty type does not disturb its
    // neighbour.
    ASSERT_EQ(jpatcher_adddependency(p, gensym("media"), kFolder), 0);
    t_dictionary *doc = dictionary_new();
    jpatcher_appendtodictionary(p, doc);
    object *back = jpatcher_new_fromdictionary(doc);
    ASSERT_EQ(jpatcher_getnumdependencies(back), 2);
    const uint32_t expected[] = {0, kFolder};
    for (long i = 0; i < 2; i++) {
        symbol *name = nullptr;
        // Starts at 1, which is neither expected value, so an output left unwritten can't pass for
        // type 0.
        uint32_t type = 1;
        jpatcher_getdependencyat(back, i, &name, &type);
        EXPECT_EQ(type, expected[i]) << name->name;
    }
    object_free(back);
    object_free(doc);
    object_free(p);
}
