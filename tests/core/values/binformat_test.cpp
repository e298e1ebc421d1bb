// The old binary format, byte for byte: what each atom is written as, and
// how bad files stop the reader with a report.

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/binformat.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/binbuf_contents.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using kivtest::ConsoleCapture;

namespace {

using Bytes = std::vector<unsigned char>;

// Checks the binary format at the byte level in both directions, using real files in the directory
// named by TMPDIR. On the way out, atoms go through a buffer to a file, whose four header bytes
// are checked and removed so that tests compare only the body. On the way in, tests supply whole
// files, putting that header back themselves, and look at the result code, the atoms and the
// console. The last tests call the lower-level functions directly, for header checks, use without
// an open file, and loading a document as an object.
atom L(int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom F(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}
atom SA(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
atom T(short type, int64_t v = 0)
{
    atom a;
    a.type = type;
    a.value.integer = v;
    return a;
}

std::string temp_path(const char *name) { return std::string(std::getenv("TMPDIR")) + "/" + name; }

// Returns the body without its header, so a caller that wants to read the bytes back must first
// insert 2, 0, 0, 0. The final argument of 1 to binbuf_write selects the binary form.
Bytes written(const std::vector<atom> &atoms)
{
    t_binbuf *b = (t_binbuf *)binbuf_new();
    binbuf_insq(b, (long)atoms.size(), atoms.data(), 1, 1);
    std::string path = temp_path("doc.kivb");
    EXPECT_EQ(binbuf_write(b, path.c_str(), 0, 1), 0);
    object_free(b);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    Bytes bytes(text.begin(), text.end());
    EXPECT_GE(bytes.size(), 4u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{2, 0, 0, 0}));
    return Bytes(bytes.begin() + 4, bytes.end());
}

// Reads a file of the given bytes into a binbuf; the result code.
long read_bytes(const Bytes &bytes, t_binbuf *b)
{
    std::string path = temp_path("in.kivb");
    std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (long)bytes.size());
    return binbuf_read(b, path.c_str(), 0, 1);
}

std::vector<atom> contents(t_binbuf *x) { return kivtest::binbuf_contents(x); }

// Appends the name and a closing zero to a copy of the head, the form a symbol takes on first use.
Bytes with_name(Bytes head, const char *name)
{
    for (const char *p = name; *p; ++p)
        head.push_back((unsigned char)*p);
    head.push_back(0);
    return head;
}

TEST(Binformat, WriterByteTable)
{
    struct Case {
        std::vector<atom> atoms;
        Bytes bytes;
    };
    std::vector<atom> seventeen;
    Bytes seventeen_bytes;
    // Symbol numbers 0 to 15 fit in the low half of the lead byte. The seventeenth, number 16,
    // does not, so it takes a lead byte of 0x31 and a separate byte 0x10.
    for (int i = 0; i < 17; ++i) {
        std::string name = "s" + std::to_string(i);
        seventeen.push_back(SA(name.c_str()));
        seventeen_bytes =
            with_name(i < 16 ? Bytes{(unsigned char)(0x70 | i)} : Bytes{0x31, 0x10}, name.c_str());
    }
    // Integers take the shortest form that holds them, low byte first: 1000 is 3 * 256 + 232, so
    // E8 03. The one-byte form is unsigned, as 200 shows, so -1 needs two bytes, and 32768 is past
    // the signed two-byte range and needs four. A repeated symbol is written as its number alone,
    // without the name.
    const Case cases[] = {
        {{L(5)}, {0x55}},
        {{L(0)}, {0x50}},
        {{L(15)}, {0x5F}},
        {{L(16)}, {0x11, 0x10}},
        {{L(200)}, {0x11, 0xC8}},
        {{L(1000)}, {0x12, 0xE8, 0x03}},
        {{L(-1)}, {0x12, 0xFF, 0xFF}},
        {{L(-32768)}, {0x12, 0x00, 0x80}},
        {{L(32768)}, {0x14, 0x00, 0x80, 0x00, 0x00}},
        {{L(70000)}, {0x14, 0x70, 0x11, 0x01, 0x00}},
        {{SA("foo"), SA("foo")}, {0x70, 'f', 'o', 'o', 0, 0x70}},
        {{F(0.5)}, {0x24, 0x00, 0x00, 0x00, 0x3F}},
        {{T(ATOM_SEMI), T(ATOM_COMMA)}, {0xA0, 0xB0}},
        {{T(ATOM_DOLLAR, 3)}, {0xC3}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written(c.atoms), c.bytes);
    Bytes last = written(seventeen);
    // Only the end of the output is compared, and this check keeps the start of that range inside
    // the vector.
    ASSERT_GE(last.size(), seventeen_bytes.size());
    EXPECT_EQ(Bytes(last.end() - (long)seventeen_bytes.size(), last.end()), seventeen_bytes);

    // Dollar symbols share the symbol numbers.
    atom ds = SA("1-x");
    ds.type = ATOM_DOLLSYM;
    // The second atom carries number 0 in its low half and no name, since the plain symbol has
    // already introduced it.
    EXPECT_EQ(written({SA("1-x"), ds}), (Bytes{0x70, '1', '-', 'x', 0, 0x90}));
}

TEST(Binformat, ReadsBackWhatItWrites)
{
    atom ds = SA("2-y");
    ds.type = ATOM_DOLLSYM;
    // Floats are stored in four bytes, so the value must survive narrowing: 0.25 does, while 0.1
    // would not compare equal. The second "foo" checks that a symbol number leads back to the same
    // symbol.
    std::vector<atom> atoms = {SA("foo"), L(1),          L(-2),     L(300),
                               L(-40000), L(2000000000), F(0.25),   T(ATOM_SEMI),
                               SA("bar"), T(ATOM_COMMA), SA("foo"), T(ATOM_DOLLAR, 2),
                               ds,        SA("é")};
    Bytes bytes = written(atoms);
    bytes.insert(bytes.begin(), {2, 0, 0, 0});
    t_binbuf *b = (t_binbuf *)binbuf_new();
    ASSERT_EQ(read_bytes(bytes, b), 0);
    auto got = contents(b);
    ASSERT_EQ(got.size(), atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
        EXPECT_EQ(got[i].type, atoms[i].type) << i;
        if (atoms[i].type == ATOM_FLOAT)
            EXPECT_EQ(got[i].value.real, atoms[i].value.real);
        else
            EXPECT_EQ(got[i].value.integer, atoms[i].value.integer) << i;
    }
    object_free(b);
}

TEST(Binformat, IntegersBeyond32BitsAreWarnedBothWays)
{
    ConsoleCapture console;
    // Both values lie outside the signed 32-bit range, one above 2147483647 and one below
    // -2147483648, and each gives one warning.
    written({L(3000000000LL)});
    written({L(-3000000000LL)});
    EXPECT_EQ(console.texts(CONSOLE_WARNING),
              (std::vector<std::string>{"bf_putatom: atom contains value too big for binbuf!",
                                        "bf_putatom: atom contains value too big for binbuf!"}));
}

TEST(Binformat, BadFilesStopWithAReport)
{
    // The atoms field is the number of atoms in the buffer after the read; a null line means that
    // no report is looked for.
    struct Case {
        Bytes bytes;
        long result;
        const char *line;  // without the file name
        size_t atoms;
    };
    // Faults in the body still return 0 and keep what was read before them: in the first case 5 is
    // stored, byte 0x40 (64) stops the reader, and the last 0x55 is not reached. Header faults
    // return a non-zero code and leave the buffer empty.
    const Case cases[] = {
        {{2, 0, 0, 0, 0x55, 0x40, 0x55}, 0, "bad file byte 64", 1},
        {{2, 0, 0, 0, 0x71}, 0, "bad symbol number 1", 0},
        {{2, 0, 0, 0, 0x70, 'a', 0, 0x34, 0xFF, 0xFF, 0xFF, 0xFF}, 0, "bad symbol number -1", 1},
        {{3, 0, 0, 0, 0x13, 1}, 0, "bf_getlong: data size error 3", 1},
        {{1, 0, 0, 1, 0x55}, 1, ": can't read old format files", 0},
        {{5, 0, 0, 0, 0x55}, -1, ": bad magic number", 0},
        {{2, 0}, 1, ": error -39 reading file", 0},
        {{2, 0, 0, 0, 0x14, 1, 2}, 0, nullptr, 0},
    };
    for (const Case &c : cases) {
        // A new capture for each case keeps an earlier report from satisfying a later search.
        ConsoleCapture console;
        t_binbuf *b = (t_binbuf *)binbuf_new();
        EXPECT_EQ(read_bytes(c.bytes, b), c.result);
        EXPECT_EQ(contents(b).size(), c.atoms);
        if (c.line) {
            bool found = false;
            for (const std::string &t : console.texts())
                found = found || t.find(c.line) != std::string::npos;
            EXPECT_TRUE(found) << c.line;
        }
        object_free(b);
    }
}

TEST(Binformat, HeaderChecks)
{
    std::string path = temp_path("old.kivb");
    std::ofstream(path, std::ios::binary).write("\x01\x00\x00\x01", 4);
    // Starting at -1 proves that the call stored the 0.
    long flag = -1;
    EXPECT_EQ(bf_newformat(path.c_str(), 0, &flag), 0);
    EXPECT_EQ(flag, 0);
    ConsoleCapture console;
    EXPECT_EQ(bf_newformat(temp_path("none").c_str(), 0, &flag), 1);
    EXPECT_EQ(console.texts().size(), 1u);
}

TEST(Binformat, PuttingWithoutAnOpenWriterIsABug)
{
    ConsoleCapture console;
    atom a = L(1);
    // These calls take only an atom, so the open file is state kept outside their arguments. With
    // none open, each reports a bug, and the read also returns -1.
    bf_putatom(&a);
    EXPECT_EQ(bf_getatom(&a), -1);
    EXPECT_EQ(console.texts(CONSOLE_BUG), (std::vector<std::string>{"no text yet", "no text yet"}));
}

TEST(Binformat, FastLoadsEvaluateDocuments)
{
    ConsoleCapture console;
    Bytes bytes = written({SA("table"), L(4), L(5)});
    bytes.insert(bytes.begin(), {2, 0, 0, 0});
    std::string path = temp_path("table.kivb");
    std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (long)bytes.size());
    // The loaded document becomes a live object, which the caller frees.
    void *table = bf_fastload(path.c_str(), 0, 1, 0, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(object_classname(table), gensym("table"));
    object_free(table);

    // From memory the table check is left out: "table" names a receiver.
    t_handle h = sysmem_newhandle(bytes.size());
    memcpy(*h, bytes.data(), bytes.size());
    EXPECT_EQ(bf_singlefast(h, (long)bytes.size(), 0, nullptr), nullptr);
    EXPECT_TRUE(console.contains("table: no such object"));
    (*h)[0] = 9;
    // The same handle is passed a second time and freed only afterwards, so the caller keeps
    // ownership of it whether or not the load succeeds.
    EXPECT_EQ(bf_singlefast(h, (long)bytes.size(), 0, nullptr), nullptr);
    sysmem_freehandle(h);

    bytes[0] = 9;
    // Opening the stream again truncates the file, so the path now holds the document with a bad
    // first byte.
    std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (long)bytes.size());
    EXPECT_EQ(bf_fastload(path.c_str(), 0, 1, 0, nullptr), nullptr);
    EXPECT_TRUE(console.contains(path + ": can't open, bad header."));
}

}  // namespace
