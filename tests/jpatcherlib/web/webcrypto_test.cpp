// Base64 text on one line: the sizes callers rely on (the terminating zero
// counted), no line breaks for long inputs, and text that is not base64
// reported as a failure rather than as zero decoded bytes.

#include "kiv/jweb.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WebBase64, EncodesOnOneLineWithTheZeroCounted)
{
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {{"abc", "YWJj"}, {"", ""}, {"ab", "YWI="}, {"a", "YQ=="}};
    for (const Case &c : cases) {
        char *text = nullptr;
        long size = -1;
        ASSERT_EQ(crypto_base64encode(c.bytes.data(), (long)c.bytes.size(), &text, &size), 0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.text);
        EXPECT_EQ(size, (long)c.text.size() + 1);
        sysmem_freeptr(text);
    }
}

TEST(WebBase64, LongInputHasNoLineBreaksAndRoundTrips)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += (char)(i * 7);
    char *text = nullptr;
    long size = 0;
    ASSERT_EQ(crypto_base64encode(bytes.data(), (long)bytes.size(), &text, &size), 0);
    const std::string encoded(text, (size_t)size - 1);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(encoded.size(), 1336u);
    char *back = nullptr;
    long count = 0;
    ASSERT_EQ(crypto_base64decode(text, size - 1, &back, &count), 0);
    EXPECT_EQ(std::string(back, (size_t)count), bytes);
    sysmem_freeptr(back);
    sysmem_freeptr(text);
}

TEST(WebBase64, DecodesAndRefusesWhatIsNotBase64)
{
    char *bytes = nullptr;
    long count = -1;
    ASSERT_EQ(crypto_base64decode("YWJj", 4, &bytes, &count), 0);
    EXPECT_EQ(std::string(bytes, (size_t)count), "abc");
    EXPECT_EQ(sysmem_ptrsize(bytes), 4u);
    sysmem_freeptr(bytes);

    for (const char *junk : {"!!!!", "*", "\x01\x02", "====", "=", "Y===", "YW=j"}) {
        bytes = (char *)1;
        EXPECT_NE(crypto_base64decode(junk, (long)std::string(junk).size(), &bytes, &count), 0)
            << junk;
        EXPECT_EQ(bytes, nullptr);
        EXPECT_EQ(count, 0);
    }
    // Nothing to decode is no failure.
    ASSERT_EQ(crypto_base64decode("", 0, &bytes, &count), 0);
    EXPECT_EQ(count, 0);
    sysmem_freeptr(bytes);
}

}  // namespace
