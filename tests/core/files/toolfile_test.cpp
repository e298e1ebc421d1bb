// The toolfile byte stream as an external uses it: reading a file byte by
// byte and in blocks to its end, writing one and reading it back, reading
// from memory, and the errors of files that cannot be opened.

#include "kiv/sysmem.h"
#include "kiv/toolfile.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

using kivtest::TempTree;

namespace {

constexpr uint32_t kText = 0x54455854;  // 'TEXT'

std::string bytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = (char)(i * 7 + 3);
    return s;
}

TEST(Toolfile, ReadsAFileToItsEnd)
{
    TempTree tree;
    const std::string content = bytes(1000);
    tree.file("in.bin", content);
    struct Case {
        const char *how;
        long block;  // 0: a byte at a time
    };
    for (const Case &c : {Case{"bytes", 0}, Case{"blocks of 300", 300}}) {
        t_toolfile *f = toolfile_new("in.bin", tree.id(), 0);
        ASSERT_NE(f, nullptr) << c.how;
        EXPECT_EQ(toolfile_length(f), 1000) << c.how;
        std::string got;
        if (c.block == 0) {
            for (long b; (b = toolfile_getc(f)) >= 0;)
                got += (char)b;
        } else {
            std::vector<char> buffer((size_t)c.block);
            for (long n; (n = toolfile_fread(f, buffer.data(), c.block)) > 0;)
                got.append(buffer.data(), (size_t)n);
        }
        EXPECT_EQ(got, content) << c.how;
        EXPECT_EQ(toolfile_getc(f), -1) << c.how;
        EXPECT_EQ(toolfile_seek(f, 998), 0) << c.how;
        EXPECT_EQ(toolfile_getc(f), (unsigned char)content[998]) << c.how;
        EXPECT_EQ(toolfile_free(f), 0) << c.how;
    }
}

TEST(Toolfile, WritesWhatReadsBack)
{
    TempTree tree;
    t_toolfile *w = toolfile_new("out.bin", tree.id(), kText);
    ASSERT_NE(w, nullptr);
    const std::string block = bytes(700);
    EXPECT_EQ(toolfile_fwrite(w, block.data(), (long)block.size()), 700);
    EXPECT_EQ(toolfile_putc(w, 'z'), 0);
    EXPECT_EQ(toolfile_getc(w), -1);  // a writer does not read
    EXPECT_EQ(toolfile_free(w), 0);

    t_toolfile *r = toolfile_new("out.bin", tree.id(), 0);
    ASSERT_NE(r, nullptr);
    toolfile_burp(r);  // whole into memory; reading goes on from there
    std::vector<char> got(800);
    EXPECT_EQ(toolfile_fread(r, got.data(), 800), 701);
    EXPECT_EQ(std::string(got.data(), 700), block);
    EXPECT_EQ(got[700], 'z');
    EXPECT_EQ(toolfile_putc(r, 'x'), -1);  // a reader does not write
    EXPECT_EQ(toolfile_free(r), 0);
}

TEST(Toolfile, ReadsACopyOfMemory)
{
    t_handle h = sysmem_newhandle(5);
    memcpy(*h, "abcde", 5);
    t_toolfile *f = toolfile_fromhandle(h, 3);
    ASSERT_NE(f, nullptr);
    memcpy(*h, "zzzzz", 5);  // a copy: later changes are not seen
    std::string got;
    for (long b; (b = toolfile_getc(f)) >= 0;)
        got += (char)b;
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(toolfile_length(f), 3);
    toolfile_free(f);
    sysmem_freehandle(h);
    EXPECT_EQ(toolfile_fromhandle(nullptr, 3), nullptr);
}

TEST(Toolfile, FilesThatCannotBeOpenedGiveNothing)
{
    TempTree tree;
    EXPECT_EQ(toolfile_new("missing.bin", tree.id(), 0), nullptr);
    EXPECT_EQ(toolfile_lasterror(), -43);
    EXPECT_EQ(toolfile_new("", tree.id(), 0), nullptr);
    EXPECT_EQ(toolfile_new("no/such/folder/x", tree.id(), kText), nullptr);
    struct Case {
        long version, check;
    };
    t_handle h = sysmem_newhandle(1);
    t_toolfile *f = toolfile_fromhandle(h, 1);
    for (const Case &c : {Case{2, 0}, Case{3, 0}, Case{1, 1}, Case{4, 1}})
        EXPECT_EQ(toolfile_check(f, c.version), c.check) << c.version;
    toolfile_free(f);
    sysmem_freehandle(h);
}

}  // namespace
