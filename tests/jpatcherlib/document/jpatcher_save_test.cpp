// Saving patchers: the file really holds the document (it loads back to the
// same document), a saved patcher is clean, a sub-patcher saved elsewhere
// keeps its own identity, and a failed save says so, leaves the old file
// whole and resumes watching the patcher's own file.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/fileops.h"
#include "kiv/filewatcher.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher_save.h"
#include "kiv/object.h"
#include "kiv/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kivtest;
namespace fs = std::filesystem;

namespace {

std::string fixture(const char *name)
{
    return read_text(std::string(KIV_TEST_DATA) + "/patchers/" + name);
}

class SaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        dir = make_temp_folder("kiv-save");
        ASSERT_EQ(path_fromnativefolder(dir.c_str(), &folder), 0);
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        fs::remove_all(dir);
    }
    void edit()
    {
        object *ctl = jpatcher_get_controller(patcher);
        object *b = jpatcher_get_firstobject(patcher);
        atom one;
        atom_setlong(&one, 1);
        jpatchercontroller_setattr(ctl, gensym("hidden"), -1, 1, &one, 1, &b);
    }
    fs::path dir;
    short folder = 0;
    object *patcher = nullptr;
};

TEST_F(SaveTest, ASavedPatcherLoadsBackTheSameAndIsClean)
{
    ConsoleCapture console;
    patcher = load_document(fixture("nested.kivpat"));
    ASSERT_NE(patcher, nullptr);
    edit();
    ASSERT_EQ(jpatcher_isdirty(patcher), 1);
    ASSERT_EQ(jpatcher_saveto(patcher, nullptr, "saved.kivpat", folder, 0), 0);
    EXPECT_EQ(jpatcher_isdirty(patcher), 0);
    EXPECT_EQ(jpatcher_get_name(patcher), gensym("saved"));
    const std::string text = read_text((dir / "saved.kivpat").string());
    EXPECT_EQ(text, write_document(patcher));
    object *again = load_document(text);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(write_document(again), text);
    object_free(again);
    // Nothing but the document is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // An undo after the save differs from the saved state again.
    jpatchercontroller_undo(jpatcher_get_controller(patcher));
    EXPECT_EQ(jpatcher_isdirty(patcher), 1);
}

TEST_F(SaveTest, ASubPatcherSavedElsewhereKeepsItsIdentity)
{
    ConsoleCapture console;
    patcher = load_document(fixture("nested.kivpat"));
    ASSERT_NE(patcher, nullptr);
    object *holder = nullptr;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_kivclass(b) == gensym("kivtest.holder"))
            holder = b;
    ASSERT_NE(holder, nullptr);
    long index = 0;
    object *sub = object_subpatcher(jbox_get_object(holder), &index, nullptr);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(jpatcher_saveto(patcher, nullptr, "top.kivpat", folder, 0), 0);

    ASSERT_EQ(jpatcher_saveto(sub, nullptr, "sub.kivpat", folder, 0), 0);
    EXPECT_TRUE(fs::exists(dir / "sub.kivpat"));
    EXPECT_NE(jpatcher_get_name(sub), gensym("sub"));

    // Asked to save the enclosing file, the sub-patcher saves its top.
    fs::remove(dir / "top.kivpat");
    ASSERT_EQ(jpatcher_saveto(sub, nullptr, "top.kivpat", folder, 1), 0);
    EXPECT_EQ(read_text((dir / "top.kivpat").string()), write_document(patcher));
}

TEST_F(SaveTest, AFailedSaveReportsItselfAndKeepsTheOldFile)
{
    ConsoleCapture console;
    patcher = load_document(fixture("basic.kivpat"));
    ASSERT_NE(patcher, nullptr);
    ASSERT_EQ(jpatcher_saveto(patcher, nullptr, "doc.kivpat", folder, 0), 0);
    const std::string before = read_text((dir / "doc.kivpat").string());
    t_filewatcher *watcher = filewatcher_new(patcher, folder, "doc.kivpat");
    ASSERT_NE(watcher, nullptr);
    filewatcher_start(watcher);
    jpatcher_setfilewatcher(patcher, watcher);
    edit();

    // The file cannot be replaced: a folder stands in the way of the rename
    // (root may write anywhere, so permissions would not do).
    fs::rename(dir / "doc.kivpat", dir / "keep.kivpat");
    fs::create_directories(dir / "doc.kivpat" / "inside");
    long err = jpatcher_saveto(patcher, nullptr, "doc.kivpat", folder, 0);
    EXPECT_NE(err, 0);
    EXPECT_TRUE(
        console.contains("jpatcher_saveto: error " + std::to_string(err) + " writing doc.kivpat"));
    EXPECT_EQ(jpatcher_isdirty(patcher), 1) << "a failed save leaves the patcher dirty";
    EXPECT_TRUE(fs::exists(dir / "doc.kivpat" / "inside"));
    EXPECT_EQ(watcher->started, 1) << "watching resumes on the way out";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)
        << "no temporary file is left behind";

    fs::remove_all(dir / "doc.kivpat");
    fs::rename(dir / "keep.kivpat", dir / "doc.kivpat");
    EXPECT_EQ(read_text((dir / "doc.kivpat").string()), before);
    ASSERT_EQ(jpatcher_saveto(patcher, nullptr, "doc.kivpat", folder, 0), 0);
    EXPECT_EQ(watcher->started, 1);
    jpatcher_setfilewatcher(patcher, nullptr);
    object_free(watcher);
}

// A box whose abstraction or bpatcher file is missing stands as a
// placeholder; every cord to or from it keeps its outlet and inlet numbers
// through a save, so the patch comes back whole once the file is there.
TEST_F(SaveTest, CordsOfPlaceholdersSurviveASave)
{
    ConsoleCapture console;
    patcher = load_document(fixture("missing_abstraction.kivpat"));
    ASSERT_NE(patcher, nullptr);
    auto cords = [](const std::string &text) {
        std::vector<std::string> out;
        t_dictionary *doc = dictionary_fromjson(text.c_str());
        object *P = nullptr;
        long n = 0;
        atom *lines = nullptr;
        if (doc && dictionary_getdictionary(doc, gensym("patcher"), &P) == 0 &&
            dictionary_getatoms((t_dictionary *)P, gensym("lines"), &n, &lines) == 0)
            for (long i = 0; i < n; i++) {
                object *line = nullptr;
                dictionary_getdictionary((t_dictionary *)atom_getobj(lines + i),
                                         gensym("patchline"), &line);
                long sn = 0, dn = 0;
                atom *s = nullptr, *d = nullptr;
                dictionary_getatoms((t_dictionary *)line, gensym("source"), &sn, &s);
                dictionary_getatoms((t_dictionary *)line, gensym("destination"), &dn, &d);
                if (sn == 2 && dn == 2)
                    out.push_back(std::string(atom_getsym(s)->name) + ":" +
                                  std::to_string(atom_getlong(s + 1)) + ">" + atom_getsym(d)->name +
                                  ":" + std::to_string(atom_getlong(d + 1)));
            }
        if (doc)
            object_free(doc);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> expected = {
        "obj-1:0>obj-2:2", "obj-1:0>obj-5:1", "obj-1:1>obj-2:1", "obj-1:2>obj-2:0",
        "obj-2:0>obj-3:0", "obj-2:1>obj-4:0", "obj-5:0>obj-4:0"};
    EXPECT_EQ(cords(fixture("missing_abstraction.kivpat")), expected);
    ASSERT_EQ(jpatcher_saveto(patcher, nullptr, "saved.kivpat", folder, 0), 0);
    const std::string text = read_text((dir / "saved.kivpat").string());
    EXPECT_EQ(cords(text), expected) << text;
    object *again = load_document(text);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(write_document(again), text);
    object_free(again);
}

}  // namespace
