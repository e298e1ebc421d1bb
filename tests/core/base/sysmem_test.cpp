// Plain blocks and handles: sizes, the tag check on free, resizing that keeps
// the common prefix, sizes that would wrap, and the handle text helpers.

#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Takes as many bytes as the handle records and does not stop at a zero byte, so embedded and
// trailing zeros count in comparisons.
std::string handleBytes(t_handle h) { return std::string(*h, sysmem_handlesize(h)); }

// The handle holds just the bytes given, with no terminator added. The caller frees it with
// sysmem_freehandle.
t_handle handleOf(const std::string &bytes)
{
    t_handle h = sysmem_newhandle(bytes.size());
    memcpy(*h, bytes.data(), bytes.size());
    return h;
}

}  // namespace

TEST(Sysmem, BlocksRecordTheirSizeAndClearWhenAsked)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(sysmem_newptr(0), nullptr);
    EXPECT_EQ(sysmem_newptrclear(0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "size 0 is not a failure";
    EXPECT_EQ(sysmem_ptrsize(nullptr), 0u);

    // 37 is no multiple of 16, so the size read back shows that the requested size is recorded and
    // not one rounded up for alignment.
    t_ptr p = sysmem_newptrclear(37);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 37u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "blocks stay 16-byte aligned";
    for (int i = 0; i < 37; i++)
        EXPECT_EQ(p[i], 0) << i;
    sysmem_freeptr(p);
    sysmem_freeptr(nullptr);
}

TEST(Sysmem, SizesThatWouldWrapWithTheHeaderAreRefused)
{
    // Adding 16 to SIZE_MAX - 15 wraps to 0, and the larger sizes wrap sooner. A sum that wrapped
    // would ask the allocator for a tiny block and seem to succeed.
    for (t_ptr_size size :
         {(t_ptr_size)SIZE_MAX, (t_ptr_size)SIZE_MAX - 1, (t_ptr_size)SIZE_MAX - 15}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(sysmem_newptr(size), nullptr) << size;
        EXPECT_EQ(sysmem_newptrclear(size), nullptr) << size;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("sysmem_newptr: unable to allocate block of size"), std::string::npos)
            << size;
    }
    // A resize to such a size gives null too (and, as documented, frees the old block).
    t_ptr p = sysmem_newptr(8);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sysmem_resizeptr(p, SIZE_MAX), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST(Sysmem, FreeingAnUntaggedPointerIsReportedAndReleasesNothing)
{
    t_ptr block = sysmem_newptrclear(64);
    // The pointer lies 32 bytes into a cleared block, so the bytes just before it are known zeros,
    // belong to the block and cannot look like a tag by chance.
    char *inside = block + 32;
    testing::internal::CaptureStderr();
    sysmem_freeptr(inside);
    std::string log = testing::internal::GetCapturedStderr();
    char expected[64];
    // The pointer is printed with the same %p conversion as in the expected message, so the whole
    // log can be compared exactly, line feed included.
    snprintf(expected, sizeof expected, "sysmem_freeptr: trying to free bad ptr %p\n",
             (void *)inside);
    EXPECT_EQ(log, expected);
    // The block is still ours: writing it and freeing it properly is fine.
    memset(block, 1, 64);
    EXPECT_EQ(sysmem_ptrsize(block), 64u);
    sysmem_freeptr(block);
}

TEST(Sysmem, ResizeKeepsTheCommonPrefixAndClearVariantZeroesTheGrowth)
{
    // A from size of 0 stands for a null pointer, so the last two cases check that resizing null
    // allocates a new block.
    struct Case {
        t_ptr_size from, to;
        bool clear;
    } cases[] = {{10, 4, false}, {10, 20, false}, {10, 20, true},
                 {10, 10, true}, {0, 8, false},   {0, 8, true}};
    for (const Case &c : cases) {
        t_ptr p = c.from ? sysmem_newptr(c.from) : nullptr;
        for (t_ptr_size i = 0; i < c.from; i++)
            p[i] = (char)('a' + i);
        t_ptr q = c.clear ? sysmem_resizeptrclear(p, c.to) : sysmem_resizeptr(p, c.to);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(sysmem_ptrsize(q), c.to);
        // The smaller of the two sizes survives: 4 bytes for 10 to 4, and 10 bytes for 10 to 20.
        t_ptr_size kept = c.from < c.to ? c.from : c.to;
        for (t_ptr_size i = 0; i < kept; i++)
            EXPECT_EQ(q[i], (char)('a' + i)) << c.from << "->" << c.to << " at " << i;
        // From 10 to 20 the clearing variant must zero bytes 10 to 19. The contents of the growth
        // are not checked for the plain variant.
        if (c.clear) {
            for (t_ptr_size i = kept; i < c.to; i++)
                EXPECT_EQ(q[i], 0) << c.from << "->" << c.to << " at " << i;
        }
        sysmem_freeptr(q);
    }
    // To size 0 the old block is released and the result is null (the leak
    // checker would report it otherwise).
    EXPECT_EQ(sysmem_resizeptr(sysmem_newptr(16), 0), nullptr);
}

TEST(Sysmem, CopyptrTakesTheSourceFirstAndAllowsOverlap)
{
    char buf[] = "abcdefgh";
    // The source is the first argument, the reverse of memcpy. "abcde" lands at index 2 and gives
    // "ababcdeh"; a plain forward byte copy would read bytes it had just written and give
    // "abababah".
    sysmem_copyptr(buf, buf + 2, 5);
    EXPECT_STREQ(buf, "ababcdeh");
    // Now the destination lies before the source: the "abcde" at index 2 moves to the front, and
    // the old bytes from index 5 on stay.
    sysmem_copyptr(buf + 2, buf, 5);
    EXPECT_STREQ(buf, "abcdedeh");
}

TEST(Sysmem, HandleResizeKeepsThePrefixAndReportsSizes)
{
    t_handle h = handleOf("hello");
    EXPECT_EQ(sysmem_handlesize(h), 5u);
    EXPECT_EQ(sysmem_resizehandle(h, 3), 0);
    EXPECT_EQ(handleBytes(h), "hel");
    EXPECT_EQ(sysmem_resizehandle(h, 4096), 0);
    EXPECT_EQ(sysmem_handlesize(h), 4096u);
    // Three bytes are compared because growing promises the old prefix; the 4093 bytes gained are
    // not looked at.
    EXPECT_EQ(std::string(*h, 3), "hel");
    // Size 0 empties the handle but does not free it: it still reports its size and can be grown
    // again, as done next.
    EXPECT_EQ(sysmem_resizehandle(h, 0), 0);
    EXPECT_EQ(sysmem_handlesize(h), 0u);

    // A size the allocator cannot give leaves the handle as it was.
    EXPECT_EQ(sysmem_resizehandle(h, 2), 0);
    memcpy(*h, "ok", 2);
    testing::internal::CaptureStderr();
    // Failure is a negative result, and the log names the size the handle still has, 2. Both the
    // size and the bytes must be unchanged.
    EXPECT_LT(sysmem_resizehandle(h, SIZE_MAX), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("sysmem_resizehandle: allocsize 2 is not equal to requested size"),
              std::string::npos);
    EXPECT_EQ(handleBytes(h), "ok");
    EXPECT_EQ(sysmem_resizehandle(nullptr, 4), KIV_ERR_INVALID_PTR);
    sysmem_freehandle(h);

    t_handle z = sysmem_newhandleclear(100);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(handleBytes(z), std::string(100, '\0'));
    EXPECT_EQ(sysmem_lockhandle(z, 0), 0) << "unlocked again after clearing";
    sysmem_freehandle(z);

    testing::internal::CaptureStderr();
    EXPECT_EQ(sysmem_newhandle(SIZE_MAX), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "sysmem_newhandle: allocsize 0 is not equal to requested size"),
              std::string::npos);
}

TEST(Sysmem, LockhandleAnswersThePreviousState)
{
    // Locking does not nest: two locks are undone by one unlock, so the fourth call answers 0.
    // sysmem_hlock and sysmem_hunlock change the same state that sysmem_lockhandle reports.
    t_handle h = sysmem_newhandle(1);
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0);
    EXPECT_EQ(sysmem_lockhandle(h, 1), SYSMEM_HANDLE_WAS_LOCKED);
    EXPECT_EQ(sysmem_lockhandle(h, 0), SYSMEM_HANDLE_WAS_LOCKED);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_hlock(h);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 128);
    sysmem_hunlock(h);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    sysmem_freehandle(h);
}

TEST(Sysmem, HandleTextHelpers)
{
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes in the strings, so "xy\0"s has three. Append writes over a
    // terminator that is there and adds one at the end, so "xy" with and without it both give
    // "xyab\0". Terminate adds a zero when the last byte is not one already. After and before join
    // plain bytes and add no terminator.
    struct Case {
        const char *op;
        std::string before;
        std::string arg;
        std::string after;
    } cases[] = {
        {"append", "xy\0"s, "ab", "xyab\0"s}, {"append", "xy", "ab", "xyab\0"s},
        {"append", "", "ab", "ab\0"s},        {"append", "\0"s, "", "\0"s},
        {"terminate", "ab\0"s, "", "ab\0"s},  {"terminate", "ab", "", "ab\0"s},
        {"terminate", "", "", "\0"s},         {"after", "cd", "ab", "cdab"},
        {"before", "cd", "ab", "abcd"},       {"before", "", "ab", "ab"},
    };
    for (const Case &c : cases) {
        t_handle h = handleOf(c.before);
        long result = -99;
        std::string op = c.op;
        if (op == "append")
            result = sysmem_appendtextptrtohand(c.arg.c_str(), h);
        else if (op == "terminate")
            result = sysmem_nullterminatehandle(h);
        else if (op == "after")
            result = sysmem_ptrandhand(c.arg.data(), h, c.arg.size());
        else
            result = sysmem_ptrbeforehand(c.arg.data(), h, c.arg.size());
        EXPECT_EQ(result, 0) << op << " " << c.before;
        EXPECT_EQ(handleBytes(h), c.after) << op << " " << c.before;
        sysmem_freehandle(h);
    }
}

TEST(Sysmem, HandleHelpersRefuseBadArgumentsAndTakeTheirOwnBytes)
{
    t_handle h = handleOf("cd");
    EXPECT_EQ(sysmem_nullterminatehandle(nullptr), -1);
    EXPECT_EQ(sysmem_appendtextptrtohand(nullptr, h), -1);
    EXPECT_EQ(sysmem_appendtextptrtohand("x", nullptr), -1);
    EXPECT_EQ(sysmem_ptrandhand(nullptr, h, 1), -1);
    EXPECT_EQ(sysmem_ptrandhand("x", nullptr, 1), -1);
    EXPECT_EQ(sysmem_ptrandhand("x", h, 0), -1);
    EXPECT_EQ(sysmem_ptrbeforehand("x", h, 0), -1);
    // 2 bytes held plus SIZE_MAX wraps to 1, which would pass for a small resize. After all the
    // refusals the handle must still hold "cd".
    EXPECT_LT(sysmem_ptrandhand("x", h, SIZE_MAX), 0) << "a size that wraps is refused";
    EXPECT_EQ(handleBytes(h), "cd");

    // The source may be the handle's own data, which the growth can move.
    EXPECT_EQ(sysmem_ptrbeforehand(*h, h, 2), 0);
    EXPECT_EQ(handleBytes(h), "cdcd");
    // The two bytes from index 1 of "cdcd" are "dc", so the result is "cdcddc".
    EXPECT_EQ(sysmem_ptrandhand(*h + 1, h, 2), 0);
    EXPECT_EQ(handleBytes(h), "cdcddc");
    // The next call reads its source as a C string, so the handle's own text needs a terminator
    // first. From index 4 it then reads "dc", which replaces the zero and is terminated again:
    // nine bytes in all.
    EXPECT_EQ(sysmem_nullterminatehandle(h), 0);
    EXPECT_EQ(sysmem_appendtextptrtohand(*h + 4, h), 0);
    EXPECT_EQ(handleBytes(h), std::string("cdcddcdc\0", 9));
    sysmem_freehandle(h);
}
