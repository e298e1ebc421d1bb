// Batches from folders: the page of every name of the built-in list (the
// patcher and the program-wide objects among them) written into a folder, merged
// with the class's own edits file when asked, as a skeleton otherwise; a
// batch whose folder no one chooses writes nothing; hand-made pages passed
// along rewritten or copied.

#include "kiv/fileops.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RefpageBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/refpage-batch-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        fs::create_directories(root / "edits");
        fs::create_directories(root / "out");
        std::ofstream(root / "edits" / "print_ref.xml")
            << "<?xml version=\"1.0\"?>\n<oqzobject name=\"print\">"
               "<digest>Writes what arrives to the console</digest></oqzobject>\n";
    }
    void TearDown() override { fs::remove_all(root); }
    symbol *folder(const char *sub) { return S((root / sub).string().c_str()); }
    short path(const char *sub)
    {
        short p = 0;
        char file[4096] = "";
        EXPECT_EQ(path_frompathname((root / sub).string().c_str(), &p, file), 0);
        return p;
    }
    fs::path root;
};

TEST_F(RefpageBatch, EveryBuiltInNameGetsAPageMergedWithItsOwnEdits)
{
    std::ofstream(root / "edits" / "dsp_ref.xml")
        << "<?xml version=\"1.0\"?>\n<oqzobject name=\"dsp\">"
           "<digest>The audio system</digest></oqzobject>\n";
    const long written = object_refpage_fromfolder(nullptr, 1, 1, folder("edits"), folder("out"));
    EXPECT_EQ(written, 89);
    // The patcher's page is read from a patcher, kiv's from the object
    // bound to "kiv", and names no class implements still get their page.
    struct Case {
        const char *file, *holds;
    } pages[] = {
        {"patcher.kivref.xml", "<oqzobject name=\"patcher\""},
        {"patcher.kivref.xml", "<method name=\"front\""},
        {"kiv.kivref.xml", "<method name=\"setslop\""},
        {"dsp.kivref.xml", "The audio system"},
        {"rvl_kernel.kivref.xml", "<oqzobject name=\"rvl_kernel\""},
        {"jstrigger.kivref.xml", "<oqzobject name=\"jstrigger\""},
    };
    for (const Case &c : pages)
        EXPECT_NE(slurp(root / "out" / c.file).find(c.holds), std::string::npos)
            << c.file << " holds no " << c.holds;
    EXPECT_FALSE(fs::exists(root / "out" / "jpatcher.kivref.xml"));
    const std::string print = slurp(root / "out" / "print.kivref.xml");
    EXPECT_NE(print.find("Writes what arrives to the console"), std::string::npos);
    // Without edits of its own a class still gets a finished page.
    EXPECT_TRUE(fs::exists(root / "out" / "pack.kivref.xml"));
    EXPECT_TRUE(fs::exists(root / "out" / "jbox.kivref.xml"));
    EXPECT_FALSE(fs::exists(root / "out" / "print_ref.xml"));
}

TEST_F(RefpageBatch, WithoutMergingSkeletonsAreWritten)
{
    EXPECT_EQ(object_refpage_fromfolder(nullptr, 1, 0, nullptr, folder("out")), 89);
    EXPECT_TRUE(fs::exists(root / "out" / "print_ref.xml"));
    EXPECT_FALSE(fs::exists(root / "out" / "print.kivref.xml"));
}

TEST_F(RefpageBatch, AFolderNoOneChoosesEndsTheBatch)
{
    struct Case {
        long kind, merge;
        const char *source, *destination;
    } cases[] = {
        {1, 1, nullptr, "out"},  // no source folder: the dialog is cancelled
        {1, 0, nullptr, nullptr},
        {1, 1, "no such folder", "out"},
        {6, 0, nullptr, "out"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(object_refpage_fromfolder(nullptr, c.kind, c.merge,
                                            c.source ? folder(c.source) : nullptr,
                                            c.destination ? folder(c.destination) : nullptr),
                  0)
            << c.kind << " " << (c.source ? c.source : "-");
        EXPECT_TRUE(fs::is_empty(root / "out"));
    }
}

TEST_F(RefpageBatch, HandMadePagesPassRewrittenOrCopied)
{
    std::ofstream(root / "edits" / "hand_ref.xml")
        << "<?xml version=\"1.0\"?>\n<oqzobject   name=\"hand\"><digest>By "
           "hand</digest></oqzobject>";
    const short edits = path("edits"), out = path("out");
    ASSERT_EQ(object_refpage_manual_merge(edits, out, "hand_ref.xml", "copied.kivref.xml", 0), 0);
    EXPECT_EQ(slurp(root / "out" / "copied.kivref.xml"), slurp(root / "edits" / "hand_ref.xml"));
    ASSERT_EQ(object_refpage_manual_merge(edits, out, "hand_ref.xml", "hand.kivref.xml", 1), 0);
    const std::string rewritten = slurp(root / "out" / "hand.kivref.xml");
    EXPECT_NE(rewritten.find("<oqzobject name=\"hand\""), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("By hand"), std::string::npos);
    EXPECT_EQ(object_refpage_manual_merge(edits, out, "missing_ref.xml", "m.kivref.xml", 1), -1);
    EXPECT_FALSE(fs::exists(root / "out" / "m.kivref.xml"));
}

TEST_F(RefpageBatch, BatchesOfExtensionsBringTheirHandMadePages)
{
    // Beside the pages of whatever classes they find, the batches write
    // their hand-made pages.
    struct Case {
        long kind;
        const char *from, *to;
    } cases[] = {
        {4, "rvl.qt.movie_ref.xml", "rvl.qt.movie.kivref.xml"},
        {5, "parameters_ref.xml", "parameters.kivref.xml"},
    };
    for (const Case &c : cases) {
        std::ofstream(root / "edits" / c.from)
            << "<?xml version=\"1.0\"?>\n<oqzobject name=\"x\"><digest>Made</digest></oqzobject>";
        EXPECT_GE(object_refpage_fromfolder(nullptr, c.kind, 1, folder("edits"), folder("out")), 1)
            << c.kind;
        EXPECT_NE(slurp(root / "out" / c.to).find("Made"), std::string::npos) << c.to;
    }
}

}  // namespace
