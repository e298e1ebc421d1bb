// The ELF symbol reader on a real plug-in file and on bytes that are not one
// or are cut short: the defined global names, or nothing.

#include "system/elfsymbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytes_of(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has(const std::vector<std::string> &names, const char *name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ElfSymbols, APluginListsWhatItDefinesAndNotWhatItCalls)
{
    const std::string file = KIV_SOURCE_DIR "/fuzz/corpus/elfsymbols/swh-sc4.so";
    const std::vector<unsigned char> b = bytes_of(file);
    std::vector<std::string> names;
    ASSERT_TRUE(elfsymbols_defined(b.data(), b.size(), names));
    EXPECT_TRUE(has(names, "db_init"));
    EXPECT_TRUE(has(names, "lv2_descriptor"));
    EXPECT_FALSE(has(names, "malloc"));  // called, defined elsewhere

    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
    };
    const Case refused[] = {
        {"text", {'n', 'o', 't', ' ', 'e', 'l', 'f'}},
        {"the header alone", std::vector<unsigned char>(b.begin(), b.begin() + 64)},
        {"cut in half", std::vector<unsigned char>(b.begin(), b.begin() + b.size() / 2)},
    };
    for (const Case &c : refused) {
        names = {"stale"};
        EXPECT_FALSE(elfsymbols_defined(c.bytes.data(), c.bytes.size(), names)) << c.what;
        EXPECT_TRUE(names.empty()) << c.what;
    }
}

}  // namespace
