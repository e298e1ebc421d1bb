// The VST state blob checker is plain code: this program links it alone.
// The blobs are built field by field here, as the published fxp and fxb
// layout has them, and every prefix and every crafted count the toolkit's
// reader would follow out of the blob must be refused.

#include "pluginhosting/vstblob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the highest byte first, the byte order of the format: 0x00000109 becomes 00 00 01 09.
void put32(Bytes &b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back((unsigned char)(v >> shift));
}

// Copies exactly four characters and no closing zero, so a tag must have at least four.
void put_tag(Bytes &b, const char *tag) { b.insert(b.end(), tag, tag + 4); }

// The field is always 28 bytes, filled up with zeros. At most 27 characters are copied, so the
// last byte stays 0 and the name is closed.
void put_name(Bytes &b, const char *name)
{
    char field[28] = {};
    strncpy(field, name, sizeof field - 1);
    b.insert(b.end(), field, field + sizeof field);
}

// Overwrites four bytes in place, in the same order as put32. The blob must already reach to at +
// 4.
void set32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// Writes the 28 bytes that open each blob and each bank record: magic at 0, size at 4, kind at 8,
// version at 12, identifier at 16, plug-in version at 20 and count at 24. The size is left 0 in
// all of them, and the checker is expected to accept that.
void header(Bytes &b, const char *kind, uint32_t count)
{
    put_tag(b, "CcnK");
    put32(b, 0);
    put_tag(b, kind);
    put32(b, 1);
    put32(b, 0x64666572);  // plug-in identifier
    put32(b, 197128);      // plug-in version
    put32(b, count);
}

// Header, name and one float for each parameter: 28 + 28 + 4 * parameters bytes, so 88 for eight.
Bytes program(int parameters, const char *name = "Default")
{
    Bytes b;
    header(b, "FxCk", (uint32_t)parameters);
    put_name(b, name);
    for (int i = 0; i < parameters; i++) {
        float v = (float)i / 8;
        uint32_t bits;
        // The float's bits are copied into an integer so that put32 can write them in the format's
        // byte order.
        memcpy(&bits, &v, 4);
        put32(b, bits);
    }
    return b;
}

// The count in the header and the number of records written are separate arguments, so a bank can
// claim more than it holds: bank(3, 8, 2) counts three and has two. Records start at 156, after
// the 28 byte header and 128 reserved bytes.
Bytes bank(int programs, int parameters, int records)
{
    Bytes b;
    header(b, "FxBk", (uint32_t)programs);
    b.insert(b.end(), 128, 0);
    for (int i = 0; i < records; i++) {
        Bytes p = program(parameters, ("Program " + std::to_string(i)).c_str());
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

Bytes chunk(const char *kind, size_t data)
{
    Bytes b;
    header(b, kind, 1);
    // The P is second in FPCh and third in the reversed hCPF; neither bank kind has one in either
    // place. A program chunk puts its data size at 56 and its data at 60, a bank chunk at 156 and
    // 160.
    if (kind[1] == 'P' || kind[2] == 'P')
        put_name(b, "Default");
    else
        b.insert(b.end(), 128, 0);
    put32(b, (uint32_t)data);
    for (size_t i = 0; i < data; i++)
        b.push_back((unsigned char)i);
    return b;
}

const t_vstblob_target plugin = {8, 0};  // eight parameters, program 0 selected

t_vstblob_kind check(const Bytes &b, t_vstblob_target target = plugin)
{
    // An exact copy, so that a read past the end is a fault the sanitiser sees.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[b.size() ? b.size() : 1]);
    // An empty blob still gets a buffer of one byte, but its size is passed on as 0.
    if (!b.empty())
        memcpy(copy.get(), b.data(), b.size());
    // Starts out non-null, so an accepted blob passes the check below only if vstblob_check has
    // set the reason to null.
    const char *why = "untouched";
    t_vstblob_kind kind = vstblob_check(copy.get(), b.size(), target, &why);
    EXPECT_EQ(kind == VSTBLOB_REFUSED, why != nullptr);
    return kind;
}

}  // namespace

TEST(VstBlob, TakesEachKindAtItsSizeAndNoPrefixOfIt)
{
    struct Case {
        const char *name;
        Bytes blob;
        size_t size;
        t_vstblob_kind kind;
    };
    const Case cases[] = {
        {"program", program(8), 56 + 4 * 8, VSTBLOB_PROGRAM},
        {"program of none", program(0), 56, VSTBLOB_PROGRAM},
        {"bank", bank(3, 8, 3), 156 + 3 * (56 + 4 * 8), VSTBLOB_BANK},
        {"bank of no programs", bank(0, 8, 1), 156 + 56 + 4 * 8, VSTBLOB_BANK},
        {"program chunk", chunk("FPCh", 10), 60 + 10, VSTBLOB_PROGRAMCHUNK},
        {"bank chunk", chunk("FBCh", 10), 160 + 10, VSTBLOB_BANKCHUNK},
        {"empty bank chunk", chunk("FBCh", 0), 160, VSTBLOB_BANKCHUNK},
        {"reversed program chunk", chunk("hCPF", 3), 63, VSTBLOB_PROGRAMCHUNK},
        {"reversed bank chunk", chunk("hCBF", 3), 163, VSTBLOB_BANKCHUNK},
    };
    for (const Case &c : cases) {
        // Checks the builders before the checker: a bank of three programs of eight parameters is
        // 156 + 3 * 88 = 420 bytes. The bank that counts no programs still needs one record, the
        // slot of the current program.
        ASSERT_EQ(c.blob.size(), c.size) << c.name;
        EXPECT_EQ(check(c.blob), c.kind) << c.name;
        // Cuts to each length from 0 up to one byte short.
        for (size_t n = 0; n < c.blob.size(); n++)
            ASSERT_EQ(check(Bytes(c.blob.begin(), c.blob.begin() + n)), VSTBLOB_REFUSED)
                << c.name << " cut to " << n;
    }
}

TEST(VstBlob, RefusesCraftedFields)
{
    // This and the next two helpers take the blob by value and return the changed copy, so each
    // case starts from a fresh, well-formed blob and differs in one field.
    auto with = [](Bytes b, size_t at, uint32_t v) {
        set32(b, at, v);
        return b;
    };
    auto tagged = [](Bytes b, size_t at, const char *tag) {
        memcpy(&b[at], tag, 4);
        return b;
    };
    // Over a name field, 27 characters leave the builder's last zero standing and 28 wipe it out.
    auto filled = [](Bytes b, size_t at, size_t n) {
        memset(&b[at], 'x', n);
        return b;
    };
    const size_t second = 156 + 56 + 4 * 8;  // the second record of a bank of eight parameters
    struct Case {
        const char *name;
        Bytes blob;
        t_vstblob_kind kind;
        // Cases that name no target get the plug-in of eight parameters. Those with {16, 0} allow
        // a count of 9, so that only the missing ninth value can be the ground for refusal.
        t_vstblob_target target = plugin;
    };
    // Counts and sizes are tried on both sides of each limit: a chunk of 10 bytes is refused when
    // it claims 11 and taken when it claims 9. Values with the top bit set are negative when read
    // as signed. The reversed magic passes for a bank or chunk, but not for a program or a record
    // inside a bank.
    const Case cases[] = {
        {"reversed chunk magic", tagged(program(8), 0, "KncC"), VSTBLOB_REFUSED},
        {"reversed magic of a bank", tagged(bank(1, 8, 1), 0, "KncC"), VSTBLOB_BANK},
        {"reversed magic of a chunk", tagged(chunk("FBCh", 4), 0, "KncC"), VSTBLOB_BANKCHUNK},
        {"other magic", tagged(chunk("FBCh", 4), 0, "RIFF"), VSTBLOB_REFUSED},
        {"unknown kind", tagged(chunk("FBCh", 4), 8, "FxCh"), VSTBLOB_REFUSED},
        {"reversed program kind", tagged(program(8), 8, "kCxF"), VSTBLOB_REFUSED},
        {"version 0", with(program(8), 12, 0), VSTBLOB_PROGRAM},
        {"version 2", with(program(8), 12, 2), VSTBLOB_REFUSED},
        {"version -1", with(program(8), 12, 0xffffffff), VSTBLOB_REFUSED},
        {"program of more parameters than the plug-in", program(9), VSTBLOB_REFUSED},
        {"program of fewer parameters", program(3), VSTBLOB_PROGRAM},
        {"program counting past its values", with(program(8), 24, 9), VSTBLOB_REFUSED, {16, 0}},
        {"negative parameter count", with(program(8), 24, 0x80000000), VSTBLOB_REFUSED},
        {"chunk size past the end", with(chunk("FPCh", 10), 56, 11), VSTBLOB_REFUSED},
        {"chunk size shorter than the data", with(chunk("FPCh", 10), 56, 9), VSTBLOB_PROGRAMCHUNK},
        {"negative chunk size", with(chunk("FBCh", 10), 156, 0xfffffff0), VSTBLOB_REFUSED},
        {"huge chunk size", with(chunk("FBCh", 10), 156, 0x7fffffff), VSTBLOB_REFUSED},
        {"bank counting more programs than it holds", with(bank(3, 8, 2), 24, 3), VSTBLOB_REFUSED},
        {"bank counting 2^31 - 1 programs", with(bank(3, 8, 3), 24, 0x7fffffff), VSTBLOB_REFUSED},
        {"negative program count", with(bank(1, 8, 1), 24, 0xffffffff), VSTBLOB_REFUSED},
        {"first record of more parameters", with(bank(2, 8, 2), 156 + 24, 9), VSTBLOB_REFUSED},
        {"second record counting past the end",
         with(bank(2, 8, 2), second + 24, 9),
         VSTBLOB_REFUSED,
         {16, 0}},
        {"second record counting fewer", with(bank(2, 8, 2), second + 24, 2), VSTBLOB_BANK},
        {"second record without its magic", tagged(bank(2, 8, 2), second + 8, "FxBk"),
         VSTBLOB_REFUSED},
        {"record with a reversed magic", tagged(bank(2, 8, 2), second, "KncC"), VSTBLOB_REFUSED},
        // A name of 28 characters and no zero would be read on into the values.
        {"program name of 28 characters", filled(program(0), 28, 28), VSTBLOB_REFUSED},
        {"program name of 27 characters", filled(program(0), 28, 27), VSTBLOB_PROGRAM},
        {"record name of 28 characters", filled(bank(2, 8, 2), second + 28, 28), VSTBLOB_REFUSED},
        {"chunk name of 28 characters", filled(chunk("FPCh", 4), 28, 28), VSTBLOB_REFUSED},
        {"bank chunk reserved bytes", filled(chunk("FBCh", 4), 28, 128), VSTBLOB_BANKCHUNK},
    };
    for (const Case &c : cases)
        EXPECT_EQ(check(c.blob, c.target), c.kind) << c.name;
}

TEST(VstBlob, ABankMustHoldTheSlotOfTheCurrentProgram)
{
    // The reader restores the plug-in's current program last, from its slot,
    // whatever the bank's count says.
    Bytes two = bank(2, 8, 2);
    // Two records fill slots 0 and 1, so program 1 is there and program 2 would start at the end
    // of the blob.
    EXPECT_EQ(check(two, {8, 1}), VSTBLOB_BANK);
    EXPECT_EQ(check(two, {8, 2}), VSTBLOB_REFUSED);
    // The count of 0 is no excuse: the one record fills slot 0, and slot 1 is missing. A negative
    // program has no slot at all.
    EXPECT_EQ(check(bank(0, 8, 1), {8, 1}), VSTBLOB_REFUSED);
    EXPECT_EQ(check(two, {8, -1}), VSTBLOB_REFUSED);
    // A plug-in of fewer parameters than the bank's records refuses it.
    EXPECT_EQ(check(two, {7, 0}), VSTBLOB_REFUSED);
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The result becomes the exit status, nonzero when a test failed.
    return RUN_ALL_TESTS();
}
