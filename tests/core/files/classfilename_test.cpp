// Properties of external bundles, over bundles made for each test: the
// "OQZObjectProperties" pairs with their length limits, the cache that reads
// a file once (also when it is missing), and the version check of externals
// that came with the system.

#include "kiv/classfilename.h"
#include "kiv/console.h"
#include "kiv/hashtab.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivtest::ConsoleCapture;

namespace {

// Builds an Info.plist in which the version lies outside the properties dictionary and the given
// pairs inside it. The integer entry makes the reader pass a value that is not a string on its way
// there.
std::string info(const std::string &version, const std::string &properties)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleExecutable</key>\n\t<string>x</string>\n"
           "\t<key>CFBundleVersion</key>\n\t<string>" +
           version +
           "</string>\n"
           "\t<key>LSMinimumSystemVersion</key>\n\t<integer>12</integer>\n"
           "\t<key>OQZObjectProperties</key>\n\t<dict>\n" +
           properties +
           "\t</dict>\n"
           "</dict>\n</plist>\n";
}

// Key and value go in unescaped, so they must not contain XML markup characters. Pairs can be
// joined by plain concatenation.
std::string pair(const std::string &key, const std::string &value)
{
    return "\t\t<key>" + key + "</key>\n\t\t<string>" + value + "</string>\n";
}

class BundleProperties : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the search list emptied, a bundle can be found by name just when the test has put
        // its own folder there.
        path_freelist(&g_path_pathlist_search);
        folder = tree.id(tree.dir("ext").filename().string());
    }
    // Puts the folder on the search path, as it now is.
    void search()
    {
        // Call this after writing the bundles; a folder already listed is taken off first so that
        // it is added anew.
        path_removepath(folder);
        path_addpath(folder, 0, 0);
    }
    // Using the same name again replaces the file on disk, which is how the tests tell a
    // remembered answer from a fresh read.
    void bundle(const std::string &name, const std::string &text)
    {
        tree.file("ext/" + name + "/Contents/Info.plist", text);
    }
    // A null result means that there is no such property, while an empty value gives the empty
    // symbol. Comparing pointers is enough because gensym returns the same symbol for equal text.
    symbol *property(const char *file, const char *key)
    {
        return classfilename_getproperty(file, gensym(key));
    }

    kivtest::TempTree tree;
    short folder = 0;
};

TEST_F(BundleProperties, PairsAreReadOnceAndCutToTheirLimits)
{
    std::string long_key(300, 'k'), long_value(600, 'v');
    bundle("p.kvo",
           info("7.0.1", pair("colour", "red") + pair("empty", "") + pair(long_key, long_value)));
    search();
    EXPECT_EQ(property("p.kvo", "colour"), gensym("red"));
    EXPECT_EQ(property("p.kvo", "empty"), gensym(""));
    // The key of 300 characters is stored under its first 255 and the value of 600 is cut to 511,
    // so the lookup has to use the shortened key.
    EXPECT_EQ(property("p.kvo", std::string(255, 'k').c_str()),
              gensym(std::string(511, 'v').c_str()));
    // Values outside the properties dictionary are not properties.
    EXPECT_EQ(property("p.kvo", "CFBundleVersion"), nullptr);
    // The file is not read again for another property.
    bundle("p.kvo", info("7.0.1", pair("shape", "round")));
    EXPECT_EQ(property("p.kvo", "shape"), nullptr);
    // The file on disk now holds just "shape", yet "colour" still answers: both results come from
    // the first reading.
    EXPECT_EQ(property("p.kvo", "colour"), gensym("red"));
}

TEST_F(BundleProperties, FilesAreFoundByNameAndAMissingOneIsNotSearchedAgain)
{
    bundle("found.kvo", info("7.0.1", pair("colour", "blue")));
    search();
    EXPECT_EQ(property("found", "colour"), gensym("blue"));
    EXPECT_EQ(property("later", "colour"), nullptr);
    bundle("later.kvo", info("7.0.1", pair("colour", "green")));
    search();
    // The bundle now exists and is on the search path, but the earlier miss is remembered.
    EXPECT_EQ(property("later", "colour"), nullptr);
    t_hashtab *table = hashtab_new(0);
    // Reading into a table of the caller's own goes past the remembered miss, and the name is
    // found without its extension.
    EXPECT_EQ(classfilename_readproperties("later", 0, table), 0);
    symbol *value = nullptr;
    EXPECT_EQ(hashtab_lookupsym(table, gensym("colour"), &value), 0);
    EXPECT_EQ(value, gensym("green"));
    EXPECT_EQ(classfilename_readproperties("nowhere", 0, table), -1);
    // This call takes the folder as given and does not search: with folder 0 even the full file
    // name fails, although the call above found the same bundle.
    EXPECT_EQ(classfilename_doreadproperties("later.kvo", 0, table), -1);
    hashtab_chuck(table);
}

TEST_F(BundleProperties, BrokenInformationFilesGiveNoProperties)
{
    // In order: an empty file, one cut off inside the properties, a well-formed one without the
    // properties dictionary, and plain text.
    const char *texts[] = {"", "<plist><dict><key>OQZObjectProperties</key><dict>",
                           "<dict><key>a</key><string>b</string></dict>", "not xml at all"};
    int n = 0;
    for (const char *text : texts) {
        std::string name = "broken" + std::to_string(n++) + ".kvo";
        bundle(name, text);
        t_hashtab *table = hashtab_new(0);
        // The folder is passed directly, so these bundles need no search().
        EXPECT_EQ(classfilename_doreadproperties(name.c_str(), folder, table), -1) << text;
        EXPECT_EQ(hashtab_getsize(table), 0);
        hashtab_chuck(table);
    }
}

// An information file is read whole however it falls across the reader's
// pieces, up to the bound and not a byte over it; the padding sits before
// the closing tags, so a lost tail fails to parse.
TEST_F(BundleProperties, InformationFilesAreReadWholeUpToTheirBound)
{
    constexpr size_t kBound = 1 << 20;
    // The sizes fall one below, on and one above a 4096-byte piece, then leave one byte over after
    // three pieces (12289), then sit on the bound of 1048576 and one past it.
    const size_t sizes[] = {4095, 4096, 4097, 3 * 4096 + 1, kBound, kBound + 1};
    int n = 0;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string text = info("7.0.1", pair("colour", "red"));
        // The padding length is an unsigned difference, which would wrap if the text were already
        // longer than the target.
        ASSERT_LT(text.size(), size);
        // The literal repeats the closing tags that info() writes and must change along with them,
        // or the spaces land in the wrong place.
        text.insert(text.size() - std::string("\t</dict>\n</dict>\n</plist>\n").size(),
                    size - text.size(), ' ');
        ASSERT_EQ(text.size(), size);
        std::string name = "sized" + std::to_string(n++) + ".kvo";
        bundle(name, text);
        t_hashtab *table = hashtab_new(0);
        const long got = classfilename_doreadproperties(name.c_str(), folder, table);
        // Starts as null so that a failed lookup, expected for the file over the bound, compares
        // as null.
        symbol *value = nullptr;
        hashtab_lookupsym(table, gensym("colour"), &value);
        EXPECT_EQ(got, size <= kBound ? 0 : -1);
        EXPECT_EQ(value, size <= kBound ? gensym("red") : nullptr);
        hashtab_chuck(table);
    }
}

TEST_F(BundleProperties, SystemExternalsOfAnotherVersionAreReported)
{
    // Result 1 means newer than 7.0.1, -1 older, and 0 either equal or not marked as a factory
    // external, as in the last case, where 6.1.8 goes unreported.
    struct Case {
        const char *version;
        bool factory;
        long result;
        const char *line;
    } cases[] = {
        {"7.0.1", true, 0, nullptr},
        {"7.1.0", true, 1,
         "You are using a newer version of 'v' (7.1.0) than was shipped with Kiv 7.0.1."},
        {"6.1.8", true, -1,
         "You are using an older version of 'v' (6.1.8) than was shipped with Kiv 7.0.1."},
        {"6.1.8", false, 0, nullptr},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.version);
        std::string name = "v" + std::to_string(n++) + ".kvo";
        bundle(name, info(k.version, k.factory ? pair("oqzfactoryexternal", "yes") : ""));
        ConsoleCapture console;
        EXPECT_EQ(classfilename_verify_version(name.c_str(), folder, "v", 1), k.result);
        std::vector<std::string> expected;
        if (k.line)
            expected = {k.line, "Please verify your installation and your search paths."};
        EXPECT_EQ(console.texts(CONSOLE_BUG), expected);
        console.clear();
        // With the last argument 0 the result stays the same but nothing is printed; the console
        // was cleared so that this call is judged alone.
        EXPECT_EQ(classfilename_verify_version(name.c_str(), folder, "v", 0), k.result);
        EXPECT_TRUE(console.texts().empty());
    }
    // v1.kvo is the 7.1.0 bundle that gave 1 above. With folder 0 the check answers 0 instead.
    EXPECT_EQ(classfilename_verify_version("v1.kvo", 0, "v", 1), 0);
}

}  // namespace
