// The state block's text form is plain code: this program links it with the
// toolkit alone, whose MemoryBlock writes and reads the same form, so blobs
// stored by either side can be checked to read on the other.

#include "pluginhosting/blobtext.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytes_of(const std::string &s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

// The same pseudo-random bytes on every run.
std::vector<unsigned char> noise(size_t size, uint32_t seed)
{
    std::vector<unsigned char> out(size);
    for (auto &b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = (unsigned char)(seed >> 24);
    }
    return out;
}

}  // namespace

TEST(BlobText, EncodesTheExamples)
{
    EXPECT_EQ(blobtext_encode("abc", 3), "3.gI1X");
    EXPECT_EQ(blobtext_encode(nullptr, 0), "0.");
    const unsigned char ones[] = {0xff};
    EXPECT_EQ(blobtext_encode(ones, 1), "1.+C");  // bits past the end read as 0
}

TEST(BlobText, DecodesOnlyWhatTheCharactersHold)
{
    struct Case {
        std::string text;
        bool decodes;
        std::string block;
    };
    const Case cases[] = {
        {"3.gI1X", true, "abc"},
        {"0.", true, ""},
        {"3.g I\n1X", true, "abc"},  // characters outside the alphabet take no bits
        {"2.gI1X", true, "ab"},      // bits past the stated size are dropped
        {"3gI1X", false, ""},        // no "."
        {"", false, ""},
        {"4.gI1X", false, ""},       // four characters hold three bytes
        {"1000000000.", false, ""},  // a large size with nothing behind it
        {"99999999999999999999999999.gI1X", false, ""},
        {"-3.gI1X", false, ""},
        {"3x.gI1X", false, ""},
        {std::string("3.gI1X\0gI1X", 11), true, "abc"},  // a zero byte ends the text
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> block = {1, 2};
        EXPECT_EQ(blobtext_decode(c.text.data(), c.text.size(), block), c.decodes) << c.text;
        EXPECT_EQ(block, bytes_of(c.block)) << c.text;
    }
}

TEST(BlobText, AgreesWithTheToolkitBothWays)
{
    for (size_t size = 0; size < 70; size++) {
        std::vector<unsigned char> block = noise(size, (uint32_t)size);
        std::string ours = blobtext_encode(block.data(), block.size());
        juce::MemoryBlock theirs;
        theirs.append(block.data(), block.size());
        ASSERT_EQ(ours, theirs.toBase64Encoding().toStdString()) << size;
        ASSERT_EQ(ours.size(), std::to_string(size).size() + 1 + (size * 8 + 5) / 6);

        std::vector<unsigned char> back;
        ASSERT_TRUE(blobtext_decode(ours.data(), ours.size(), back));
        EXPECT_EQ(back, block) << size;
        juce::MemoryBlock read;
        ASSERT_TRUE(read.fromBase64Encoding(ours));
        const unsigned char *bytes = (const unsigned char *)read.getData();
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + read.getSize()), block) << size;
    }
}
