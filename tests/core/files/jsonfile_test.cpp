// Dictionaries as JSON files: a write replaces the target only whole, keeps
// its permission bits and leaves no temporary file beside it; a file that is
// empty or holds a zero byte gives no dictionary.

#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

// Counts direct entries of any name, hidden ones included, without descending into subfolders, so
// a leftover temporary file raises the count whatever it is called.
size_t entries_in(const std::filesystem::path &folder)
{
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder);
         it != std::filesystem::directory_iterator(); ++it)
        n++;
    return n;
}

}  // namespace

TEST(JsonFile, AWriteReplacesTheFileWholeAndKeepsItsPermissions)
{
    kivtest::TempTree tree;
    std::filesystem::path target = tree.file("saved.json", "{}");
    // Under the common umask of 022 a newly created file gets 0644, so 0640 shows whether the
    // write carried the old bits over.
    chmod(target.c_str(), 0640);
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("answer"), 42);
    ASSERT_EQ(dictionary_write(d, "saved.json", tree.id()), 0);
    object_free(d);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries_in(target.parent_path()), 1u) << "no temporary file is left";
    t_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("saved.json", tree.id(), &back), 0);
    int64_t answer = 0;
    EXPECT_EQ(dictionary_getlong(back, gensym("answer"), &answer), 0);
    EXPECT_EQ(answer, 42);
    object_free(back);
}

TEST(JsonFile, EmptyFilesAndZeroBytesGiveNoDictionary)
{
    kivtest::TempTree tree;
    kivtest::ConsoleCapture console;
    tree.file("empty.json", "");
    // The length is explicit because a plain C string would end at the zero byte, leaving the
    // valid {"a": 1}: 8 characters, the zero and 2 more make 11.
    tree.file("zero.json", std::string("{\"a\": 1}\0{}", 11));
    for (const char *name : {"empty.json", "zero.json"}) {
        SCOPED_TRACE(name);
        console.clear();
        // A non-null start value proves that the failed read itself stores null.
        t_dictionary *d = (t_dictionary *)1;
        EXPECT_NE(dictionary_read(name, tree.id(), &d), 0);
        EXPECT_EQ(d, nullptr);
        EXPECT_FALSE(console.texts().empty());
    }
}
