// LV2 bundles a user downloaded into ~/.lv2: a description the toolkit's
// Turtle reader cannot survive (blank nodes nested thousands deep) is found
// by the bounded check and listed as failed, never read.

#include "pluginhosting/LV2Bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Debian's mda-lv2 bundle, as the plug-in wrapper's tests host it.
const char *const kMdaBundle = "/usr/lib/lv2/mda.lv2";

// A folder of the test's own, removed after it.
struct Folder {
    fs::path root = fs::path(juce::File::createTempFile("lv2").getFullPathName().toStdString());
    Folder() { fs::create_directories(root); }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

std::string nested(const char *open, const char *close, int depth)
{
    std::string t = "@prefix ex: <http://example.org/> .\nex:a ex:b ";
    for (int i = 0; i < depth; ++i)
        t += std::string(open) + " ex:p ";
    t += "ex:end";
    for (int i = 0; i < depth; ++i)
        t += close;
    return t + " .\n";
}

// A bundle whose manifest nests 20,000 blank nodes.
fs::path hostile_bundle(const fs::path &folder)
{
    fs::create_directories(folder / "evil.lv2");
    std::ofstream(folder / "evil.lv2" / "manifest.ttl") << nested("[", " ]", 20000);
    return folder / "evil.lv2";
}

TEST(LV2Bundle, TheTurtleCheckRefusesDeepNestingHoweverItIsHidden)
{
    struct Case {
        const char *what;
        std::string text;
        bool refused;
    };
    const std::string deepString = "ex:a ex:b \"" + std::string(100, '[') + "\" .\n";
    const std::string hiddenByComments = "ex:a ex:b " + std::string(40, '[') + "\n# " +
                                         std::string(40, ']') + "\n" + std::string(40, '[') +
                                         " ex:c " + std::string(80, ']') + " .\n";
    const Case cases[] = {
        {"a plug-in's ports",
         "<urn:p> a <urn:Plugin> ; <urn:port> [ a <urn:Port> ; "
         "<urn:scale> [ <urn:v> 1 ] ] .\n",
         false},
        {"blank nodes 64 deep", nested("[", " ]", 64), false},
        {"blank nodes 65 deep", nested("[", " ]", 65), true},
        {"blank nodes 20,000 deep", nested("[", " ]", 20000), true},
        {"lists 20,000 deep", nested("(", " )", 20000), true},
        {"brackets in an IRI and a long string", "<urn:[[[[> <urn:b> \"\"\"((((]]]]\"\"\" .\n",
         false},
        {"a string of brackets a lost reader would nest", deepString, true},
        {"closing brackets in a comment", hiddenByComments, true},
        {"an unclosed IRI ends at its line", "<urn:a\n" + nested("[", " ]", 100), true},
        {"empty text", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kiv::checkTurtleText(c.text).isNotEmpty(), c.refused) << c.what;
}

TEST(LV2Bundle, AFailingBundleIsListedAsFailedAndTheOthersPass)
{
    Folder tree;
    hostile_bundle(tree.root);
    fs::copy(kMdaBundle, tree.root / "mda.lv2", fs::copy_options::recursive);
    const juce::StringArray failed = kiv::failingLV2Bundles({juce::String(tree.root.string())});
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0].toStdString(),
              (tree.root / "evil.lv2").string() +
                  ": manifest.ttl: blank nodes or lists nested deeper than 64");
    EXPECT_TRUE(kiv::checkLV2Bundle(juce::File(kMdaBundle)).isEmpty());
}

// A description that is no plain file (a named pipe, which an open waits on
// for a writer that never comes, or a device that never ends) fails its
// bundle unread, and so does a plain one whose reading by the toolkit does
// not end: the scan goes on with the other bundles.
TEST(LV2Bundle, ADescriptionThatIsNoFileOrThatNeverEndsFailsItsBundle)
{
    Folder tree;
    fs::create_directories(tree.root / "pipe.lv2");
    ASSERT_EQ(mkfifo((tree.root / "pipe.lv2" / "manifest.ttl").c_str(), 0600), 0);
    fs::create_directories(tree.root / "device.lv2");
    fs::create_symlink("/dev/zero", tree.root / "device.lv2" / "manifest.ttl");
    fs::copy(kMdaBundle, tree.root / "mda.lv2", fs::copy_options::recursive);
    const juce::StringArray failed = kiv::failingLV2Bundles({juce::String(tree.root.string())});
    ASSERT_EQ(failed.size(), 2) << failed.joinIntoString("\n");
    EXPECT_TRUE(
        failed.contains((tree.root / "device.lv2").string() + ": manifest.ttl: not a plain file"));
    EXPECT_TRUE(
        failed.contains((tree.root / "pipe.lv2").string() + ": manifest.ttl: not a plain file"));
}

// A plug-in's description may name its data in a file anywhere, which only
// the toolkit's reader opens: when that is a pipe, the child reading it is
// killed (after a second try) and the bundle fails.
TEST(LV2Bundle, ABundleWhoseReadingDoesNotEndFailsAndTheCheckEnds)
{
    Folder tree;
    const fs::path bundle = tree.root / "quiet.lv2";
    fs::create_directories(bundle);
    std::ofstream(bundle / "manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "<http://example.org/quiet> a lv2:Plugin ; lv2:binary <quiet.so> ;\n"
           "    rdfs:seeAlso <../elsewhere.ttl> .\n";
    ASSERT_EQ(mkfifo((tree.root / "elsewhere.ttl").c_str(), 0600), 0);
    EXPECT_EQ(kiv::checkLV2Bundle(juce::File(bundle.string())).toStdString(),
              "reading its descriptions does not end");
}

// A child that is reading is never taken for hung, however long a busy
// machine makes the reading: the largest bundle Debian ships, read with a
// quiet spell far shorter than its reading takes, still passes, while the
// child waiting on a pipe still fails.
TEST(LV2Bundle, ABundleThatTakesLongerThanTheQuietSpellToReadStillPasses)
{
    const fs::path lsp = "/usr/lib/lv2/lsp-plugins.lv2";
    if (!fs::exists(lsp / "manifest.ttl"))
        GTEST_SKIP() << "no " << lsp;
    Folder tree;
    const fs::path bundle = tree.root / "lsp.lv2";
    fs::create_directories(bundle);
    for (const auto &e : fs::directory_iterator(lsp))
        if (e.path().extension() == ".ttl")
            fs::copy_file(e.path(), bundle / e.path().filename());
    fs::create_directories(tree.root / "quiet.lv2");
    std::ofstream(tree.root / "quiet.lv2" / "manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "<http://example.org/quiet> a lv2:Plugin ; lv2:binary <quiet.so> ;\n"
           "    rdfs:seeAlso <../elsewhere.ttl> .\n";
    ASSERT_EQ(mkfifo((tree.root / "elsewhere.ttl").c_str(), 0600), 0);
    const int saved = kiv::lv2QuietLimitMs.exchange(250);
    const juce::String lspWhy = kiv::checkLV2Bundle(juce::File(bundle.string()));
    const juce::String quietWhy =
        kiv::checkLV2Bundle(juce::File((tree.root / "quiet.lv2").string()));
    kiv::lv2QuietLimitMs = saved;
    EXPECT_TRUE(lspWhy.isEmpty()) << lspWhy;
    EXPECT_EQ(quietWhy.toStdString(), "reading its descriptions does not end");
}

// A start with such a bundle in the user's ~/.lv2 neither reads it nor
// fails: no plug-in is asked for, so no description is read.
}  // namespace
