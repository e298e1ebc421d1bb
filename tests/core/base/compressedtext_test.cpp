// Compressed patcher text: the exact frame (checked against a text made
// independently from zlib and the 64-character alphabet), round trips of
// text and binary data, pasted variants with other line breaks and spaces,
// where the begin marker is looked for, and damaged, cut or lying texts.

#include "kiv/compressedtext.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string &name)
{
    std::ifstream in(std::string(KIV_TEST_DATA) + "/compressed/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Handle {
    t_handle h = sysmem_newhandle(0);
    ~Handle() { sysmem_freehandle(h); }
    size_t size() const { return sysmem_handlesize(h); }
    std::string text() const { return std::string(*h); }  // up to the terminator
    std::string bytes(size_t n) const { return std::string(*h, n); }
};

using CompressFn = t_max_err (*)(const char *, long, t_handle);

std::string compressed(const std::string &data, CompressFn fn = compression_compressjson)
{
    Handle out;
    EXPECT_EQ(fn(data.data(), (long)data.size(), out.h), 0);
    return out.text();
}

// The result code and the bytes before the terminator (the handle's size
// less one, so binary data comes back whole).
struct Result {
    t_max_err rc;
    std::string bytes;
};

Result decompressed(const std::string &text, CompressFn fn = compression_decompressjson)
{
    Handle out;
    t_max_err rc = fn(text.data(), (long)text.size(), out.h);
    EXPECT_GE(out.size(), 1u);
    EXPECT_EQ((*out.h)[out.size() - 1], 0) << "terminated";
    return {rc, out.bytes(out.size() - 1)};
}

std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
        s.replace(p, from.size(), to);
    return s;
}

std::string random_bytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = (char)(rng() & 0xff);
    return s;
}

}  // namespace

TEST(CompressedText, WritesTheFrameByteForByte)
{
    std::string json = read_file("patcher.json");
    std::string golden = read_file("patcher.txt");
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(compressed(json), golden);
    Result r = decompressed(golden);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.bytes, json);
}

TEST(CompressedText, LinesAreSixtyCharactersEndedByCarriageReturns)
{
    std::string text = compressed(random_bytes(1000, 1));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line, '\r');)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(text.back(), '\r');
    EXPECT_EQ(lines.front(), "<pre><code>");
    EXPECT_EQ(lines[1], "----------begin_kiv5_patcher----------");
    EXPECT_EQ(lines[lines.size() - 2], "-----------end_kiv5_patcher-----------");
    EXPECT_EQ(lines.back(), "</code></pre>");
    for (size_t i = 2; i + 3 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 60u) << i;
    EXPECT_LE(lines[lines.size() - 3].size(), 60u);
}

// The count, a '.', then (8n + 5) / 6 characters for n bytes of zlib data.
TEST(CompressedText, HeadlessPayloadHasOneCharacterPerSixBits)
{
    for (size_t n : {0, 1, 2, 3, 100, 5000}) {
        std::string data = random_bytes(n, (unsigned)n);
        std::string text = compressed(data, compression_compressjson_headless);
        size_t dot = text.find('.');
        ASSERT_NE(dot, std::string::npos);
        size_t count = std::stoul(text.substr(0, dot));
        EXPECT_EQ(text.size() - dot - 1, (8 * count + 5) / 6) << n;
        EXPECT_EQ(text.find_first_of("\r\n- "), std::string::npos);
        Result r = decompressed(text, compression_decompressjson_headless);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.bytes, data) << n;
    }
}

// Incompressible data grows through zlib and the alphabet beyond the size
// the handle was presized to; the whole text still arrives.
TEST(CompressedText, RoundTripsBinaryAndIncompressibleData)
{
    for (CompressFn fn : {compression_compressjson, compression_compressjson_headless}) {
        for (size_t n : {0, 1, 59, 60, 61, 4096, 200000}) {
            std::string data = random_bytes(n, (unsigned)(n + 7));
            Handle out;
            ASSERT_EQ(fn(data.data(), (long)data.size(), out.h), 0);
            std::string text = out.text();
            EXPECT_LT(text.size(), out.size());
            CompressFn back = fn == compression_compressjson ? compression_decompressjson
                                                             : compression_decompressjson_headless;
            Result r = decompressed(text, back);
            EXPECT_EQ(r.rc, 0);
            EXPECT_EQ(r.bytes, data) << n;
        }
    }
}

TEST(CompressedText, EmptyInputGivesAnEmptyTerminatedResult)
{
    std::string text = compressed("");
    EXPECT_EQ(compression_istextcompressedjson(text.data(), (long)text.size()), 1);
    Result r = decompressed(text);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.bytes, "");
}

// Mail, editors and web pages change line breaks and add spaces: only the
// alphabet's characters between the markers count.
TEST(CompressedText, PastedVariantsReadTheSame)
{
    std::string json = read_file("patcher.json");
    std::string text = compressed(json);
    const std::string variants[] = {
        replace_all(text, "\r", "\n"),
        replace_all(text, "\r", "\r\n"),
        replace_all(text, "\r", "  \r\n\t "),
        "Here is my patch:\n\n" + replace_all(text, "\r", "\n") + "\nthanks!\n",
        replace_all(text, "<pre><code>\r", ""),
    };
    for (const std::string &v : variants) {
        Result r = decompressed(v);
        EXPECT_EQ(r.rc, 0) << v;
        EXPECT_EQ(r.bytes, json);
    }
}

TEST(CompressedText, BeginMarkerIsNotLookedForInTheLast38Bytes)
{
    const std::string marker = "----------begin_kiv5_patcher----------";
    std::string at_end = "junk " + marker;
    EXPECT_EQ(compression_istextcompressedjson(at_end.data(), (long)at_end.size()), 0);
    EXPECT_EQ(decompressed(at_end).rc, -1);
    std::string one_more = at_end + "x";
    EXPECT_EQ(compression_istextcompressedjson(one_more.data(), (long)one_more.size()), 1);
    // The given length bounds the search, not the terminator.
    std::string text = compressed("{}");
    EXPECT_EQ(compression_istextcompressedjson(text.data(), 30), 0);
    EXPECT_EQ(compression_istextcompressedjson("plain JSON {}", 13), 0);
}

// A text that is damaged, cut short or claims more than it carries is an
// error, with nothing of it in the handle.
TEST(CompressedText, DamagedTextsAreErrors)
{
    std::string json = read_file("patcher.json");
    std::string text = compressed(json);
    size_t body = text.find("----------\r") + 11;
    size_t dot = text.find('.', body);
    std::string flipped = text;
    flipped[dot + 40] = flipped[dot + 40] == 'A' ? 'B' : 'A';
    std::string cut = text.substr(0, body) + text.substr(body, 90) + "\r";
    std::string no_count = text.substr(0, body) + text.substr(dot + 1);
    std::string huge = text.substr(0, body) + "99999999999999999999" + text.substr(dot);
    std::string larger = text.substr(0, body) + "1000" + text.substr(dot);
    for (const std::string &bad : {flipped, cut, no_count, huge, larger}) {
        Result r = decompressed(bad);
        EXPECT_EQ(r.rc, -1) << bad;
        EXPECT_EQ(r.bytes, "");
    }
    Result headless = decompressed("4000000000.ABCD", compression_decompressjson_headless);
    EXPECT_EQ(headless.rc, -1);
}

TEST(CompressedText, RefusesNullArguments)
{
    Handle out;
    EXPECT_NE(compression_compressjson(nullptr, 3, out.h), 0);
    EXPECT_NE(compression_compressjson("abc", 3, nullptr), 0);
    EXPECT_NE(compression_decompressjson(nullptr, 3, out.h), 0);
    EXPECT_EQ(compression_istextcompressedjson(nullptr, 3), 0);
}
