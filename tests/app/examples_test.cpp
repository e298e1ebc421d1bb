// The shipped examples are stored in the writer's own layout: each one,
// opened and saved unchanged, is written back byte for byte, so the first
// save of an example changes nothing on disk.

#include "kiv/docloader.h"
#include "kiv/jpatcher_save.h"
#include "kiv/loadbang.h"
#include "kiv/object.h"
#include "support/console_capture.h"
#include "support/file_text.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kivtest;

TEST(ShippedExamples, OpenedAndSavedEachIsWrittenBackByteForByte)
{
    const fs::path examples = fs::path(KIV_TEST_DATA) / ".." / ".." / "examples";
    TempTree tree;
    std::vector<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(examples)) {
        fs::copy_file(e.path(), tree.root / e.path().filename());
        if (e.path().extension() == ".kivpat")
            names.push_back(e.path().filename().string());
    }
    ASSERT_GE(names.size(), 4u);
    // Nothing runs: a loadbang could end the test program.
    loadbang_suspend();
    for (const std::string &name : names) {
        ConsoleCapture console;
        const std::string before = read_text((examples / name).string());
        object *p = fileload(name.c_str(), tree.id());
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(jpatcher_saveto(p, nullptr, name.c_str(), tree.id(), 0), 0) << name;
        object_free(p);
        EXPECT_EQ(read_text((tree.root / name).string()), before) << name;
        EXPECT_TRUE(console.texts().empty())
            << name << ": " << ::testing::PrintToString(console.texts());
    }
    loadbang_clearqueue();
    loadbang_resume();
}
