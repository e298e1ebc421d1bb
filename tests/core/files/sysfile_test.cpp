// File handles: memory files and windows of files (positions, short reads,
// the end-of-file error, writes that stop or grow), ownership of memory on
// close, the text reader's line breaks, terminator and byte-order marks, the
// writer's truncation, and the spool copy's count, end and errors.

#include "kiv/byteorder.h"
#include "kiv/errors.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path scratch(const char *name)
{
    fs::path dir = fs::path(std::getenv("TMPDIR")) / "sysfile";
    fs::create_directories(dir);
    return dir / name;
}

void write_file(const fs::path &p, const std::string &bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A handle of a caller's handle holding the bytes (writable and growing as asked).
struct MemFile {
    char **h;
    t_filehandle fh = nullptr;
    MemFile(const std::string &bytes, long flags)
    {
        h = sysmem_newhandle(bytes.size());
        memcpy(*h, bytes.data(), bytes.size());
        EXPECT_EQ(sysfile_openhandle(h, flags, &fh), 0);
    }
    ~MemFile()
    {
        sysfile_close(fh);
        sysmem_freehandle(h);
    }
    uint64_t pos()
    {
        uint64_t p = 99;
        EXPECT_EQ(sysfile_getpos(fh, &p), 0);
        return p;
    }
};

std::string text_of(char **h) { return std::string(*h, sysmem_handlesize(h)); }

// Reads bytes from a file through the text reader.
std::string read_text(const std::string &bytes, long flags, long *result = nullptr)
{
    fs::path p = scratch("text.txt");
    write_file(p, bytes);
    t_filehandle fh;
    EXPECT_EQ(sysfile_opennative(p.c_str(), READ_PERM, &fh), 0);
    char **h = sysmem_newhandle(0);
    long r = sysfile_readtextfile(fh, h, 0, flags);
    if (result)
        *result = r;
    else
        EXPECT_EQ(r, 0);
    std::string out = text_of(h);
    sysmem_freehandle(h);
    sysfile_close(fh);
    return out;
}

}  // namespace

TEST(Sysfile, MemoryFileReadsAndPositionsStayInsideTheFile)
{
    MemFile m("0123456789", 0);
    ASSERT_EQ(sysfile_setpos(m.fh, SYSFILE_FROMSTART, 8), 0);
    char buf[8];
    uint64_t n = 5;
    EXPECT_EQ(sysfile_read(m.fh, &n, buf), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(buf, 2), "89");

    struct Case {
        long mode;
        int64_t start, offset;
        uint64_t expected;
    } cases[] = {
        {SYSFILE_FROMSTART, 5, -3, 0}, {SYSFILE_FROMSTART, 5, 50, 10}, {SYSFILE_FROMLEOF, 5, 4, 10},
        {SYSFILE_FROMLEOF, 5, -4, 6},  {SYSFILE_FROMMARK, 5, 3, 8},    {SYSFILE_FROMMARK, 5, -9, 0},
        {SYSFILE_FROMMARK, 5, 90, 10}, {SYSFILE_ATMARK, 5, 3, 5},      {17, 5, 3, 5}};
    for (const Case &c : cases) {
        sysfile_setpos(m.fh, SYSFILE_FROMSTART, c.start);
        EXPECT_EQ(sysfile_setpos(m.fh, c.mode, c.offset), 0);
        EXPECT_EQ(m.pos(), c.expected) << c.mode << " " << c.offset;
    }
    uint64_t eof = 0;
    EXPECT_EQ(sysfile_geteof(m.fh, &eof), 0);
    EXPECT_EQ(eof, 10u);
}

TEST(Sysfile, MemoryWritesStopAtTheEndUnlessTheFileGrows)
{
    {
        MemFile ro("0123456789", 0);
        uint64_t n = 1;
        EXPECT_EQ(sysfile_write(ro.fh, &n, "x"), -1);
    }
    MemFile fixed("0123456789", SYSFILE_WRITABLE);
    sysfile_setpos(fixed.fh, SYSFILE_FROMSTART, 8);
    uint64_t n = 6;
    EXPECT_EQ(sysfile_write(fixed.fh, &n, "abcdef"), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(*fixed.h, 10), "01234567ab");

    MemFile grows("0123456789", SYSFILE_WRITABLE | SYSFILE_GROWS);
    sysfile_setpos(grows.fh, SYSFILE_FROMSTART, 8);
    n = 6;
    EXPECT_EQ(sysfile_write(grows.fh, &n, "abcdef"), 0);
    EXPECT_EQ(n, 6u);
    uint64_t eof = 0;
    sysfile_geteof(grows.fh, &eof);
    EXPECT_EQ(eof, 14u);
    EXPECT_EQ(std::string(*grows.h, 14), "01234567abcdef");
    // The end can be pulled back; the position follows it.
    EXPECT_EQ(sysfile_seteof(grows.fh, 4), 0);
    EXPECT_EQ(grows.pos(), 4u);
    EXPECT_EQ(sysfile_seteof(grows.fh, 1u << 20), -1);
}

TEST(Sysfile, ClosingLeavesOrFreesTheCallersMemoryAsFlagged)
{
    // The caller's handle survives a close with flags 0 (the sanitizer would
    // report the free below as a double free otherwise) ...
    char **h = sysmem_newhandle(4);
    t_filehandle fh;
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
    memcpy(*h, "abcd", 4);
    sysmem_freehandle(h);
    // ... and goes with the handle with 0x200 (a leak would be reported).
    h = sysmem_newhandle(4);
    ASSERT_EQ(sysfile_openhandle(h, SYSFILE_FREE_MEMORY, &fh), 0);
    EXPECT_EQ(sysfile_close(fh), 0);

    // A growing file cannot wrap a plain pointer.
    char *p = sysmem_newptr(8);
    EXPECT_EQ(sysfile_openptrsize(p, 8, SYSFILE_GROWS, &fh), -1);
    EXPECT_EQ(fh, nullptr);
    ASSERT_EQ(sysfile_openptrsize(p, 8, SYSFILE_FREE_MEMORY, &fh), 0);
    uint64_t n = 8;
    char buf[8];
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(sysfile_close(fh), 0);
}

TEST(Sysfile, SubfileSeesOnlyItsWindow)
{
    fs::path p = scratch("window.bin");
    std::string bytes(1200, 'a');
    for (size_t i = 1000; i < 1100; ++i)
        bytes[i] = 'w';
    write_file(p, bytes);
    t_filehandle fh;
    ASSERT_EQ(sysfile_opennative(p.c_str(), READ_PERM, &fh), 0);
    ASSERT_EQ(sysfile_subfile(fh, 1000, 100), 0);
    char buf[150];
    uint64_t n = 150;
    EXPECT_EQ(sysfile_read(fh, &n, buf), 0);
    EXPECT_EQ(n, 100u);
    EXPECT_EQ(std::string(buf, 100), std::string(100, 'w'));
    uint64_t pos = 0;
    EXPECT_EQ(sysfile_getpos(fh, &pos), 0);
    EXPECT_EQ(pos, 100u);
    n = 10;
    EXPECT_EQ(sysfile_read(fh, &n, buf), KIV_FILEERR_EOF);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(sysfile_setpos(fh, SYSFILE_FROMLEOF, -10), 0);
    EXPECT_EQ(sysfile_getpos(fh, &pos), 0);
    EXPECT_EQ(pos, 90u);
    uint64_t eof = 0;
    EXPECT_EQ(sysfile_geteof(fh, &eof), 0);
    EXPECT_EQ(eof, 100u);
    n = 1;
    EXPECT_EQ(sysfile_write(fh, &n, "x"), -1);
    EXPECT_NE(sysfile_seteof(fh, 10), 0);
    sysfile_close(fh);
}

TEST(Sysfile, FileReadsEndWithTheEndOfFileError)
{
    fs::path p = scratch("short.bin");
    write_file(p, "hello");
    t_filehandle fh;
    ASSERT_EQ(sysfile_opennative(p.c_str(), READ_PERM, &fh), 0);
    char buf[16];
    uint64_t n = 16;
    EXPECT_EQ(sysfile_read(fh, &n, buf), KIV_FILEERR_EOF);
    EXPECT_EQ(n, 5u);
    n = 1;
    EXPECT_EQ(sysfile_write(fh, &n, "x"), KIV_FILEERR_WRITEPERM);
    sysfile_close(fh);
    EXPECT_EQ(sysfile_opennative(scratch("missing").c_str(), READ_PERM, &fh), KIV_FILEERR_NOTFOUND);
    EXPECT_EQ(fh, nullptr);
}

TEST(Sysfile, TextReaderConvertsEveryLineBreak)
{
    const std::string text = "a\rb\r\nc\n";
    struct Case {
        long flags;
        const char *expected;
    } cases[] = {
        {TEXT_LB_PC, "a\r\nb\r\nc\r\n"},
        {TEXT_LB_NATIVE, "a\nb\nc\n"},
        {TEXT_LB_MAC, "a\rb\rc\r"},
        {TEXT_LB_UNIX, "a\nb\nc\n"},
        {TEXT_LB_MAC | TEXT_LB_PC, "a\rb\rc\r"},  // the lowest bit wins
        {TEXT_ENCODING_USE_FILE, "a\rb\r\nc\n"},  // no break bit: unchanged
    };
    for (const Case &c : cases)
        EXPECT_EQ(read_text(text, c.flags), c.expected) << c.flags;

    // A CR that ends one 64 KB piece of the reading and the LF that starts
    // the next are one break.
    std::string across(65535, 'x');
    across += "\r\ny";
    std::string expected(65535, 'x');
    expected += "\ny";
    EXPECT_EQ(read_text(across, TEXT_LB_UNIX), expected);
    // 0x200 ends the text with exactly one zero byte, whatever the growth.
    for (const std::string &t : {std::string("\r\r\r"), across, std::string()}) {
        std::string out = read_text(t, TEXT_LB_PC | TEXT_NULL_TERMINATE);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), '\0');
        EXPECT_EQ(out.find('\0'), out.size() - 1);
    }
}

// Long texts with breaks of every kind scattered through them, around the
// sizes of the reader's pieces, read as a plain conversion gives them,
// whether the breaks are converted in place or into a copy.
TEST(Sysfile, TextReaderConvertsTheBreaksOfLongTexts)
{
    auto converted = [](const std::string &t, const std::string &brk) {
        std::string out;
        for (size_t i = 0; i < t.size(); i++) {
            if (t[i] == '\r' || t[i] == '\n') {
                out += brk;
                if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
                    i++;
            } else {
                out += t[i];
            }
        }
        return out;
    };
    const char *pieces[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n\n"};
    for (size_t size : {1ul, 65535ul, 65536ul, 65537ul, 200000ul}) {
        std::string text;
        for (size_t k = 0; text.size() < size; k++)
            text += (k % 7 ? std::string(k % 13 + 1, (char)('a' + k % 26)) : pieces[k / 7 % 5]);
        text.resize(size);
        // A break across the first piece's end: a CR ending it, an LF
        // starting the next.
        if (size > 65536) {
            text[65535] = '\r';
            text[65536] = '\n';
        }
        for (long flags : {TEXT_LB_UNIX, TEXT_LB_MAC, TEXT_LB_PC}) {
            const std::string brk = flags == TEXT_LB_PC    ? "\r\n"
                                    : flags == TEXT_LB_MAC ? "\r"
                                                           : "\n";
            EXPECT_EQ(read_text(text, flags), converted(text, brk)) << size << " " << flags;
        }
    }
}

TEST(Sysfile, TextReaderDropsTheByteOrderMarkAndRefusesBinary)
{
    EXPECT_EQ(read_text("\xEF\xBB\xBFhi", 0), "hi");
    EXPECT_EQ(read_text("\xEF\xBB\xBF", 0), "");
    EXPECT_EQ(read_text("\xEF\xBB\xBFhi", TEXT_NULL_TERMINATE), std::string("hi\0", 3));
    // Mac Roman and UTF-16 texts become UTF-8.
    EXPECT_EQ(read_text("caf\x8E", 0), "caf\xC3\xA9");
    EXPECT_EQ(read_text(std::string("\xFF\xFEh\0i\0", 6), 0), "hi");
    long result = 0;
    std::string raw("a\0\0\0b\0c", 7);
    EXPECT_EQ(read_text(raw, 0, &result), raw);
    EXPECT_EQ(result, -1);
    // The same verdicts wherever the telling byte stands after plain text
    // (the check passes plain text eight bytes at a time).
    for (size_t lead = 0; lead < 18; lead++) {
        const std::string plain(lead, 'a');
        EXPECT_EQ(read_text(plain + "caf\x8E", 0), plain + "caf\xC3\xA9") << lead;
        EXPECT_EQ(read_text(plain + "\xC3\xA9!", 0), plain + "\xC3\xA9!") << lead;
        result = 0;
        read_text(plain + std::string("b\0\0c", 4), 0, &result);
        EXPECT_EQ(result, -1) << lead;
    }
    // A maximum cuts a plain read.
    fs::path p = scratch("max.txt");
    write_file(p, "abcdef");
    t_filehandle fh;
    ASSERT_EQ(sysfile_opennative(p.c_str(), READ_PERM, &fh), 0);
    char **h = sysmem_newhandle(0);
    EXPECT_EQ(sysfile_readtextfile(fh, h, 3, 0), 0);
    EXPECT_EQ(text_of(h), "abc");
    sysmem_freehandle(h);
    sysfile_close(fh);
}

TEST(Sysfile, TextWriterConvertsBreaksAndCutsTheOldContent)
{
    fs::path p = scratch("out.txt");
    write_file(p, "an older and much longer content");
    struct Case {
        long flags;
        std::string text, expected;
    } cases[] = {
        {0, std::string("x\r\ny\0", 5), "x\r\ny"},
        {TEXT_LB_PC, "a\nb\rc\r\n", "a\r\nb\r\nc\r\n"},
        {TEXT_LB_UNIX, "a\r\nb", "a\nb"},
        {0x1000, "a\rb", "a\nb"},
    };
    for (const Case &c : cases) {
        t_filehandle fh;
        ASSERT_EQ(sysfile_opennative(p.c_str(), READWRITE_PERM, &fh), 0);
        char **h = sysmem_newhandle(c.text.size());
        memcpy(*h, c.text.data(), c.text.size());
        EXPECT_EQ(sysfile_writetextfile(fh, h, c.flags), 0);
        sysmem_freehandle(h);
        sysfile_close(fh);
        EXPECT_EQ(read_file(p), c.expected) << c.flags;
    }
    // Long texts go out in chunks without losing a byte.
    std::string big;
    for (int i = 0; i < 3000; ++i)
        big += "line\n";
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += "line\r\n";
    t_filehandle fh;
    ASSERT_EQ(sysfile_opennative(p.c_str(), READWRITE_PERM, &fh), 0);
    char **h = sysmem_newhandle(big.size());
    memcpy(*h, big.data(), big.size());
    EXPECT_EQ(sysfile_writetextfile(fh, h, TEXT_LB_PC), 0);
    sysmem_freehandle(h);
    sysfile_close(fh);
    EXPECT_EQ(read_file(p), expected);
}

TEST(Sysfile, SpoolCopyStopsAtTheCountAndAtTheEnd)
{
    std::string bytes;
    for (int i = 0; i < 10000; ++i)
        bytes += char('a' + i % 26);
    fs::path src = scratch("src.bin"), dst = scratch("dst.bin");
    write_file(src, bytes);
    struct Case {
        uint64_t skip, count;
        std::string expected;
    } cases[] = {
        {0, 5000, bytes.substr(0, 5000)},  // not rounded up to whole chunks
        {0, 0, bytes},                     // 0: the whole source
        {9000, 5000, bytes.substr(9000)},  // the source ends first
    };
    for (const Case &c : cases) {
        write_file(dst, std::string(20000, '#'));
        t_filehandle in, out;
        ASSERT_EQ(sysfile_opennative(src.c_str(), READ_PERM, &in), 0);
        ASSERT_EQ(sysfile_opennative(dst.c_str(), READWRITE_PERM, &out), 0);
        sysfile_setpos(in, SYSFILE_FROMSTART, (int64_t)c.skip);
        EXPECT_EQ(sysfile_spoolcopy(in, out, c.count), 0);
        sysfile_close(in);
        sysfile_close(out);
        EXPECT_EQ(read_file(dst), c.expected) << c.count;
    }
    // A destination that refuses writes is reported, not swallowed.
    t_filehandle in, out;
    ASSERT_EQ(sysfile_opennative(src.c_str(), READ_PERM, &in), 0);
    ASSERT_EQ(sysfile_opennative(dst.c_str(), READ_PERM, &out), 0);
    EXPECT_EQ(sysfile_spoolcopy(in, out, 100), KIV_FILEERR_WRITEPERM);
    sysfile_close(in);
    sysfile_close(out);
}

TEST(Sysfile, WholeFileReads)
{
    fs::path p = scratch("whole.bin");
    write_file(p, "whole file");
    t_filehandle fh;
    ASSERT_EQ(sysfile_opennative(p.c_str(), READ_PERM, &fh), 0);
    char *ptr = nullptr;
    EXPECT_EQ(sysfile_readtoptr(fh, &ptr), 0);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(std::string(ptr, 10), "whole file");
    sysmem_freeptr(ptr);
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    char **h = nullptr;
    EXPECT_EQ(sysfile_readtohandle(fh, &h), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(text_of(h), "whole file");
    sysmem_freehandle(h);
    sysfile_close(fh);
}

TEST(Byteorder, SwapsAndReadsBigEndianNumbers)
{
    unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    byteorder_swap_pointer_16(b);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 1);
    unsigned char c[8];
    byteorder_swap_pointer_64_copy(b, c);
    EXPECT_EQ(c[0], 8);
    EXPECT_EQ(c[7], 2);
    const unsigned char one_f[4] = {0x3F, 0x80, 0, 0};
    EXPECT_EQ(byteorder_swap_pointer_32_to_float32(one_f), 1.0f);
    const unsigned char two_d[8] = {0x40, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(byteorder_swap_pointer_64_to_float64(two_d), 2.0);
    EXPECT_EQ(swapf64(swapf64(3.25)), 3.25);
    EXPECT_EQ(swapf32(swapf32(-1.5f)), -1.5f);
}
