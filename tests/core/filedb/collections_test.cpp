// Collections kept in the user's "Collections" folder and the index of their
// members, and the user history of typed texts.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Returns the names in the order the library lists them. A failed call also gives an empty vector,
// so callers that compare against an exact list see a failure as missing names.
std::vector<std::string> all_names(long flags)
{
    object *names = nullptr;
    std::vector<std::string> out;
    if (collection_getallnames(&names, flags) != 0)
        return out;
    long n = 0;
    atom *atoms = nullptr;
    atomarray_getatoms((t_atomarray *)names, &n, &atoms);
    for (long i = 0; i < n; ++i)
        out.push_back(atom_getsym(atoms + i)->name);
    // The caller owns the array it was handed. Each name was copied into a std::string above, so
    // the result does not depend on the array.
    object_free(names);
    return out;
}

std::filesystem::path user_folder(void)
{
    char native[2048] = "";
    path_tonativefolder(collections_userfolderprobe(), native, sizeof native);
    return native;
}

// Records the collection manager's notices in order.
struct Listener {
    // The object header has to be the first member, because the library treats a pointer to an
    // instance as a pointer to its header. The listener keeps no state of its own.
    object ob;
};
// Global because the notify method is a plain function that cannot reach a test's locals. A test
// clears it before the step whose notices it wants to compare.
std::vector<std::string> g_notices;

// Reads data as the symbol naming the collection, so a deletion of Drums is stored as "delete
// Drums". A sender that passed anything other than a symbol here would break the cast.
void listener_notify(object *, symbol *, symbol *message, object *, void *data)
{
    g_notices.push_back(std::string(message->name) + " " + ((symbol *)data)->name);
}

// A row of the file database for an audio file of that name (no suffix).
long add_audio_row(const std::string &name)
{
    // The name "zither" becomes the file name "zither.wav", and that suffixed form is what the
    // index tests look up. The path columns are the same for every row.
    const std::string sql = "INSERT INTO _things (_name, _filename, _kind, _path, _native) "
                            "VALUES ('" +
                            name + "', '" + name + ".wav', 'audiofile', 'Root:/c', '/c')";
    return db_query_direct((object *)kivdb_getdb(), nullptr, sql.c_str());
}

// The caller frees the result. EXPECT_NE does not stop the test, so on a parse failure the
// offending text is printed and null is still returned.
t_dictionary *list_of(const char *text)
{
    t_dictionary *d = dictionary_fromjson(text);
    EXPECT_NE(d, nullptr) << text;
    return d;
}

// The user folder and the database are shared by the tests here, and some of them compare the
// complete list of user collections. Each test therefore deletes the collections it wrote.
class Collections : public testing::Test
{
protected:
    // Runs once before the first test of the suite, not before each one.
    static void SetUpTestSuite()
    {
        db_init();
        // The user's folder starts with the shipped default collections;
        // these tests count their own.
        collection_deletenamed("Patchers");
    }
};

TEST_F(Collections, WrittenListedRenamedAndDeleted)
{
    t_dictionary *d = list_of(
        R"({"collections": [
              {"name": "Drums", "type": "filelist", "contents": ["kick.wav", "snare.wav"]},
              {"name": "Pads", "type": "query", "contents": ["kind:audio", "pad"]},
              {"name": "Group", "type": "container", "contents": []},
              {"name": "../outside", "type": "filelist", "contents": ["x.wav"]}]})");
    ASSERT_EQ(collection_updatefromdictionary(d), 0);
    object_free(d);
    // Containers are not kept in files; a name that would leave the folder
    // is never written.
    EXPECT_EQ(all_names(1), (std::vector<std::string>{"Drums", "Pads"}));
    EXPECT_FALSE(std::filesystem::exists(user_folder().parent_path() / "outside.kivcoll"));
    // Another file in the folder is not a collection.
    std::ofstream(user_folder() / "notes.json") << "{}";
    EXPECT_EQ(all_names(1).size(), 2u);
    // Starts as a non-null pointer so that the check after the failing call proves the out
    // parameter was reset to null, rather than merely left alone.
    object *none = (object *)this;
    EXPECT_EQ(collection_getallnames(&none, 0), -1);
    EXPECT_EQ(none, nullptr);

    object *manager = gensym("##collectionmanager##")->thing;
    ASSERT_NE(manager, nullptr);
    g_notices.clear();
    // The static local runs the lambda once per process, so repeating the test does not register
    // the class a second time.
    static kivclass *listener_class = [] {
        kivclass *c =
            class_new("collections_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(c,
                        reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(listener_notify)),
                        "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    object *listener = object_alloc(listener_class);
    // Attached only after the collections were written, so the recorded notices begin with the
    // rename.
    object_attach_byptr(listener, manager);
    ASSERT_EQ(collection_renamenamed("Drums", "Beats"), 0);
    // A rename announces the new name first and the removal of the old one second. The comparison
    // is exact, so an extra notice or a swapped order fails.
    EXPECT_EQ(g_notices, (std::vector<std::string>{"modified Beats", "delete Drums"}));
    EXPECT_EQ(all_names(1), (std::vector<std::string>{"Beats", "Pads"}));
    EXPECT_EQ(collection_renamenamed("Missing", "Other"), -1);
    EXPECT_EQ(collection_renamenamed("Beats", "a/b"), -1);
    EXPECT_EQ(collection_deletenamed("Missing"), -1);
    // This path leads back to the existing Beats, yet it is refused because a name may not contain
    // a path. The successful delete that follows shows Beats was still there.
    EXPECT_EQ(collection_deletenamed("../Collections/Beats"), -1);
    ASSERT_EQ(collection_deletenamed("Beats"), 0);
    EXPECT_EQ(g_notices.back(), "delete Beats");
    EXPECT_EQ(all_names(1), std::vector<std::string>{"Pads"});
    // Detach before freeing, or the manager would go on notifying an object that no longer exists.
    object_detach_byptr(listener, manager);
    object_free(listener);
    collection_deletenamed("Pads");
}

// The browser page's listing of every collection, by where it comes from.
TEST_F(Collections, GetAllListsUserFactoryAndPackageCollections)
{
    t_dictionary *d = list_of(
        R"({"collections": [{"name": "Mine", "type": "filelist", "contents": ["a.wav"]}]})");
    ASSERT_EQ(collection_updatefromdictionary(d), 0);
    object_free(d);
    t_dictionary *all = dictionary_new();
    // The call returns -1 even though it fills the dictionary, and returns the same for null
    // below. The result therefore says nothing about success, and the test looks at the contents
    // instead.
    EXPECT_EQ(unibrowser_search_collection_getall(all), -1);
    for (const char *key : {"factory", "collections", "packages"}) {
        object *array = nullptr;
        EXPECT_EQ(dictionary_getatomarray(all, gensym(key), &array), 0) << key;
        EXPECT_NE(array, nullptr) << key;
    }
    object *user = nullptr;
    dictionary_getatomarray(all, gensym("collections"), &user);
    long n = 0;
    atom *atoms = nullptr;
    atomarray_getatoms((t_atomarray *)user, &n, &atoms);
    // Must stop the test on a mismatch, since the next lines read the first atom. The count of one
    // also relies on earlier tests having deleted their collections.
    ASSERT_EQ(n, 1);
    symbol *name = nullptr;
    dictionary_getsym((t_dictionary *)atom_getobj(atoms), gensym("name"), &name);
    // Symbols are unique per text, so comparing pointers compares names.
    EXPECT_EQ(name, gensym("Mine"));
    object_free(all);
    EXPECT_EQ(unibrowser_search_collection_getall(nullptr), -1);
    collection_deletenamed("Mine");
}

TEST_F(Collections, IndexFollowsFileListsAndSearches)
{
    // Only zither gets a database row. harp.wav has none, which shows that a file list's members
    // come from its contents and not from the database.
    ASSERT_EQ(add_audio_row("zither"), 0);
    t_dictionary *d = list_of(
        R"({"collections": [
              {"name": "Strings", "type": "filelist", "contents": ["harp.wav"]},
              {"name": "Found", "type": "query", "contents": ["zither"]}]})");
    ASSERT_EQ(collection_updatefromdictionary(d), 0);
    object_free(d);
    collectionindex_rebuildprobe();
    EXPECT_TRUE(collectionindex_containsprobe(gensym("harp.wav"), gensym("Strings")));
    EXPECT_TRUE(collectionindex_containsprobe(gensym("zither.wav"), gensym("Found")));
    EXPECT_FALSE(collectionindex_containsprobe(gensym("zither.wav"), gensym("Strings")));
    // A saved search's members are what the search finds at the rebuild.
    ASSERT_EQ(add_audio_row("zither2"), 0);
    // The new row matches the search text "zither", but adding a row does not touch the index. The
    // same question is answered differently after the rebuild.
    EXPECT_FALSE(collectionindex_containsprobe(gensym("zither2.wav"), gensym("Found")));
    collectionindex_rebuildprobe();
    EXPECT_TRUE(collectionindex_containsprobe(gensym("zither2.wav"), gensym("Found")));

    t_linklist *of = linklist_new();
    // The list will hold symbols, which it does not own. The flag marks its items as plain data,
    // so freeing the list leaves them alone.
    linklist_flags(of, 1);
    collectionindex_collectionsofprobe("harp.wav", of);
    EXPECT_EQ(linklist_getsize(of), 1);
    EXPECT_EQ(linklist_getindex(of, 0), gensym("Strings"));
    object_free(of);
    collection_deletenamed("Strings");
    collection_deletenamed("Found");
}

// Dates here are sequence numbers, not clock times. Adding "line" again moves its entry to the
// front instead of making a second one, so three adds give two entries.
TEST(UserHistory, MostRecentFirstAndNumberedAnewOnLoad)
{
    symbol *key = gensym("newobj"), *object_kind = gensym("object");
    for (const char *text : {"line", "trigger", "line"})
        userhistory_add(key, gensym(text), object_kind, nullptr);
    long count = 0;
    t_userhistory_entry *entries = nullptr;
    userhistory_search(key, "", &count, &entries);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[0].text, gensym("line"));
    EXPECT_GT(entries[0].date, entries[1].date);
    // Each search that finds something hands over an array the caller must free before reusing the
    // pointer.
    sysmem_freeptr(entries);
    // Matches inside the text, not just at its start: "ri" occurs in "trigger" and not in "line".
    userhistory_search(key, "ri", &count, &entries);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(entries[0].text, gensym("trigger"));
    sysmem_freeptr(entries);
    // A non-zero start value proves that a search without matches writes zero.
    count = 7;
    userhistory_search(key, "Line", &count, &entries);  // case counts
    EXPECT_EQ(count, 0);

    userhistory_add(key, gensym("metro"), object_kind, gensym("other"));
    userhistory_save();
    // Drops the history held in memory, so the next search has to read what was saved. Forgetting
    // before saving would lose the entries.
    userhistory_forgetprobe();
    userhistory_search(key, "", &count, &entries);
    ASSERT_EQ(count, 3);
    std::vector<long> dates;
    for (long i = 0; i < count; ++i)
        dates.push_back(entries[i].date);
    // Metro, line and trigger, newest first, are numbered 3, 2, 1 without gaps after loading.
    EXPECT_EQ(dates, (std::vector<long>{3, 2, 1}));
    EXPECT_EQ(entries[0].othertext, gensym("other"));
    // An entry added with a null other text comes back with the empty symbol, not null.
    EXPECT_EQ(entries[1].othertext, gensym(""));
    sysmem_freeptr(entries);
    // Adding goes on above the loaded numbers.
    userhistory_add(key, gensym("noise~"), object_kind, nullptr);
    userhistory_search(key, "noise", &count, &entries);
    ASSERT_EQ(count, 1);
    // The highest loaded number is 3, so the next add gets 4 and still sorts as the newest.
    EXPECT_EQ(entries[0].date, 4);
    sysmem_freeptr(entries);
}

// Text that is not UTF-8, in an entry or in the key itself, is kept across
// a restart with its bytes replaced and leaves the other entries intact; the
// console says so.
TEST(UserHistory, TextThatIsNotUtf8IsKeptWithItsBytesReplaced)
{
    symbol *key = gensym("userhistory_utf8_test"), *kind = gensym("object");
    // Valid text with sequences of two, three, one and four bytes, which must come back unchanged.
    const char *good[] = {"caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac", "plain",
                          "\xf0\x9f\x8e\xb9 keys"};
    userhistory_add(key, gensym(good[0]), kind, nullptr);
    userhistory_add(key, gensym(good[1]), kind, nullptr);
    // The byte e9 announces a three-byte sequence but ff can never continue one, so each counts as
    // a separate bad byte.
    userhistory_add(key, gensym("bad \xe9\xff latin"), kind, nullptr);
    userhistory_add(key, gensym(good[2]), kind, nullptr);
    userhistory_add(key, gensym(good[3]), kind, nullptr);
    userhistory_add(gensym("userhistory_key_\xff"), gensym("metro"), kind, nullptr);
    {
        kivtest::ConsoleCapture console;
        userhistory_save();
        EXPECT_TRUE(console.contains("user history: text of \"userhistory_utf8_test\" that is "
                                     "not UTF-8 is kept with its bytes replaced"));
    }
    userhistory_forgetprobe();
    long count = 0;
    t_userhistory_entry *entries = nullptr;
    userhistory_search(key, "", &count, &entries);
    ASSERT_EQ(count, 5);
    std::vector<std::string> texts;
    for (long i = 0; i < count; ++i)
        texts.push_back(entries[i].text->name);
    // Each of the two bad bytes became its own U+FFFD, encoded as ef bf bd. The entry also keeps
    // its place in the order.
    EXPECT_EQ(texts,
              (std::vector<std::string>{good[3], good[2], "bad \xef\xbf\xbd\xef\xbf\xbd latin",
                                        good[1], good[0]}));
    sysmem_freeptr(entries);
    count = 0;
    entries = nullptr;
    // After the reload the entry is found under the key with its bad byte replaced.
    userhistory_search(gensym("userhistory_key_\xef\xbf\xbd"), "", &count, &entries);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(entries[0].text->name, "metro");
    sysmem_freeptr(entries);
}

}  // namespace

// A downloaded saved search that names itself ten times would expand every
// copy again at each level; one search expands a bounded number of saved
// searches in all, so it ends and still finds what the search says.
TEST_F(Collections, ASavedSearchNamingItselfManyTimesEnds)
{
    ASSERT_EQ(add_audio_row("lute"), 0);
    // Builds "lute" followed by ten pairs of OR and a reference to the collection itself, 21
    // strings in all. Unbounded, three levels of expansion would already mean 1000 copies.
    std::string contents = "\"lute\"";
    for (int i = 0; i < 10; ++i)
        contents += ", \"OR\", \"collection:best\"";
    // Written straight to the folder, as a downloaded file would arrive. The temporary stream
    // closes at the end of the statement, so the file is complete before the rebuild reads it.
    std::ofstream(user_folder() / "best.kivcoll")
        << "{\"name\": \"best\", \"type\": \"query\", \"contents\": [" << contents << "]}";
    // The rebuild runs the saved search, so endless expansion would hang here.
    collectionindex_rebuildprobe();
    EXPECT_TRUE(collectionindex_containsprobe(gensym("lute.wav"), gensym("best")));
    collection_deletenamed("best");
}
