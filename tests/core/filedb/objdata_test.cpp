// The object category data read from a lookup file: categories up to
// "Unlisted", palette entries, run-time additions that never list a class
// twice, badges, and filter runs with query-kind owners.

#include "kiv/objdata.h"
#include "support/object_lookup.h"

#include "kiv/atom.h"
#include "kiv/categoryowner.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "probes/probes.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Loads a small lookup table before each test, then checks which categories its classes end up in,
// both through the objdata queries and through filter runs. The queries take no handle: the loaded
// data is shared state, and members() turns one of its category records into a list of names for
// comparison. The tests that add classes or set badges change that state in place and leave it to
// the next SetUp to load it afresh. The filter test also needs the database set up and given a row
// before the query-kind owner can contribute anything.
const char kLookup[] = R"({
  "metro": {"category": ["Timing", "Basic"], "digest": "Output a bang at intervals"},
  "hidden": {"category": ["Unlisted", "Timing"]},
  "half": {"category": ["Math", "Unlisted", "Timing"]},
  "almost": {"category": ["Math", "Not Unlisted really", "Timing"]},
  "cycle~": {"category": ["Velk Synthesis"], "palette": {"category": ["Velk"], "pic": "cycle.svg"}},
  "toggle": {"category": ["Ignored"],
             "palette": {"category": ["Interface"], "action": "toggle", "caption": "Toggle"}},
  "Zeta": {"category": ["Timing"]},
  "empty": {"category": [""]}
})";

// Keeps the order of the record's own list, so comparing the result with a vector checks the
// sorting as well as the membership.
std::vector<std::string> members(const char *category)
{
    std::vector<std::string> out;
    t_objcategory *record = nullptr;
    // A category that isn't found gives the same empty list as one without objects, so an empty
    // result shows only that nothing is listed there.
    if (objdata_lookupcategory(gensym(category), &record) != 0 || !record)
        return out;
    for (long i = 0, n = linklist_getsize(record->objects); i < n; ++i) {
        symbol *name = nullptr;
        dictionary_getsym((t_dictionary *)linklist_getindex(record->objects, i), gensym("name"),
                          &name);
        out.push_back(name->name);
    }
    return out;
}

// SetUp runs before each test body, and its fatal assertion keeps the body from running when the
// lookup file fails to load.
class ObjectData : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(kivtest::load_object_lookup(tree, kLookup), 0); }
    kivtest::TempTree tree;
};

TEST_F(ObjectData, CategoriesStopAtUnlistedAndSortWithoutCase)
{
    // Comparing bytes would put "Zeta" first, since "Z" is 0x5A and "m" is 0x6D. "hidden", "half"
    // and "almost" also name Timing, but only after the entry that ends their list.
    EXPECT_EQ(members("Timing"), (std::vector<std::string>{"metro", "Zeta"}));
    // "half" keeps Math because it comes before "Unlisted". "almost" stops at "Not Unlisted
    // really", so while loading a name that merely contains the word ends the list too.
    EXPECT_EQ(members("Math"), (std::vector<std::string>{"almost", "half"}));
    EXPECT_EQ(members("Velk"), std::vector<std::string>{"cycle~"});
    EXPECT_TRUE(members("Velk Synthesis").empty());  // the palette's categories count
    EXPECT_TRUE(members("Ignored").empty());
    t_linklist *all = nullptr;
    ASSERT_EQ(objdata_getcategories(&all), 0);
    std::vector<std::string> names;
    for (long i = 0; i < linklist_getsize(all); ++i)
        names.push_back(((t_objcategory *)linklist_getindex(all, i))->name->name);
    // Neither "Unlisted" nor the name containing it becomes a category, and the two categories
    // overridden by a palette are missing as well.
    EXPECT_EQ(names, (std::vector<std::string>{"Basic", "Interface", "Math", "Timing", "Velk"}));

    t_dictionary *entry = nullptr;
    objdata_getobjectbynameincategory(gensym("Interface"), gensym("toggle"), &entry);
    ASSERT_NE(entry, nullptr);
    symbol *caption = nullptr, *action = nullptr;
    int64_t flags = 0;
    dictionary_getsym(entry, gensym("palette_caption"), &caption);
    dictionary_getsym(entry, gensym("palette_action"), &action);
    dictionary_getlong(entry, gensym("flags"), &flags);
    // gensym gives one symbol for one text, so comparing pointers compares the names.
    EXPECT_EQ(caption, gensym("Toggle"));
    EXPECT_EQ(action, gensym("toggle"));
    EXPECT_EQ(flags, OBJDATA_PALETTE);
    // The toggle's palette names no picture, and the key is left out rather than stored with a
    // null value.
    EXPECT_FALSE(dictionary_hasentry(entry, gensym("pic")));
    // Cleared so that the assertion below can't pass on the toggle's entry if this lookup finds
    // nothing. The caption and flags need no clearing: the values expected next differ from the
    // toggle's.
    entry = nullptr;
    objdata_getobjectbynameincategory(gensym("Velk"), gensym("cycle~"), &entry);
    ASSERT_NE(entry, nullptr);
    dictionary_getsym(entry, gensym("palette_caption"), &caption);
    dictionary_getlong(entry, gensym("flags"), &flags);
    EXPECT_EQ(caption, gensym("cycle~"));  // no caption: the class name
    EXPECT_EQ(flags, OBJDATA_PALETTE | OBJDATA_AUDIO);
}

TEST_F(ObjectData, AddingToACategoryListsAClassOnce)
{
    objdata_addobjecttocategory(gensym("toggle"), gensym("Timing"));
    // The repeated call is the case under test: it must leave both the category's list and the
    // class's palette as the first call made them.
    objdata_addobjecttocategory(gensym("toggle"), gensym("Timing"));
    // The new class lands in its sorted place between the two loaded ones, not at the end.
    EXPECT_EQ(members("Timing"), (std::vector<std::string>{"metro", "toggle", "Zeta"}));
    EXPECT_TRUE(objdata_ismemberofcategory(gensym("toggle"), gensym("Timing")));
    // The palette's categories grew by one, not two.
    t_dictionary *entry = nullptr;
    objdata_getobjectbynameincategory(gensym("Timing"), gensym("toggle"), &entry);
    object *palette = nullptr;
    dictionary_getdictionary(entry, gensym("palette"), &palette);
    long n = 0;
    atom *atoms = nullptr;
    dictionary_getatoms((t_dictionary *)palette, gensym("category"), &n, &atoms);
    // "Interface" from the lookup file plus the added "Timing" makes 2; a second append would make
    // 3.
    EXPECT_EQ(n, 2);
    // Unknown classes and categories change nothing.
    objdata_addobjecttocategory(gensym("nosuch"), gensym("Timing"));
    objdata_addobjecttocategory(gensym("metro"), gensym("Nosuch"));
    EXPECT_EQ(members("Timing").size(), 3u);
    EXPECT_TRUE(members("Nosuch").empty());

    objdata_setcategorybadge(gensym("Timing"), gensym("clock.svg"));
    EXPECT_EQ(objdata_getcategorybadge(gensym("Timing")), gensym("clock.svg"));
    // metro is in Timing and Basic, and only Timing has a badge. cycle~ is in Velk, which has
    // none, so its answer is null.
    EXPECT_EQ(objdata_classcategorybadge(gensym("metro")), gensym("clock.svg"));
    EXPECT_EQ(objdata_classcategorybadge(gensym("cycle~")), nullptr);
}

long keep_all(void *, symbol *, symbol *, long, symbol *) { return 1; }

// A nonzero result keeps the object. Of the names in play, this lets through only metro and the
// database's lfo.
long keep_m(void *, symbol *name, symbol *, long, symbol *)
{
    return name->name[0] == 'm' || name->name[0] == 'l';
}

long walk(t_hashtab_entry *e, std::vector<std::string> *out)
{
    out->push_back(e->key->name);
    return 0;
}

TEST_F(ObjectData, FilterRunsWithOwnersAndBasicFirst)
{
    db_init();
    // Gives the owner something to find: this row is the source of the "lfo.kivpat" item checked
    // below.
    ASSERT_EQ(db_query_direct((object *)kivdb_getdb(), nullptr,
                              "INSERT INTO _things (_name, _filename, _kind, _tags) VALUES "
                              "('lfo', 'lfo.kivpat', 'patcher', 'poly')"),
              0);
    t_linklist *kinds = nullptr;
    ASSERT_EQ(querykind_init(&kinds), 0);
    // The poly~ abstractions owner: its label names a category of its own.
    object *owners[] = {(object *)linklist_getindex(kinds, 4)};
    // The count passed before the owners must match the array, here one.
    t_hashtab *t = objdata_performfilter(keep_m, nullptr, 2, 1, owners);
    ASSERT_NE(t, nullptr);
    std::vector<std::string> keys;
    hashtab_funall_sorted(t, (method)(void (*)(void))walk, &keys, objdata_categoryname_sort);
    // Math, Interface and Velk are absent because the filter kept none of their classes.
    EXPECT_EQ(keys, (std::vector<std::string>{"Basic", "Timing", "poly~ Abstractions"}));
    t_objcategory *record = nullptr;
    hashtab_lookup(t, gensym("poly~ Abstractions"), (object **)&record);
    ASSERT_NE(record, nullptr);
    symbol *role = nullptr;
    // The item from the database is listed under its file name, not under the row's _name "lfo",
    // and its role is the row's kind.
    for (long i = 0; i < linklist_getsize(record->objects); ++i) {
        auto *item = (t_dictionary *)linklist_getindex(record->objects, i);
        symbol *name = nullptr;
        dictionary_getsym(item, gensym("name"), &name);
        if (name == gensym("lfo.kivpat"))
            dictionary_getsym(item, gensym("rolename"), &role);
    }
    EXPECT_EQ(role, gensym("patcher"));
    object_free(t);

    t = objdata_performfilter(keep_all, nullptr, 0, 0, nullptr);
    // The record found earlier came from the freed table, so it is looked up again in the new one.
    // The five are metro, hidden, half, almost and Zeta.
    hashtab_lookup(t, gensym("Timing"), (object **)&record);
    // Unlike loading, a filter run skips only the exact "Unlisted".
    EXPECT_EQ(linklist_getsize(record->objects), 5);
    object_free(t);
    // Freed last because the owner used in the first run is an element of this list.
    object_free(kinds);
}

}  // namespace
