// The file object over files in a generated tree: numbers in each byte order,
// lines with each break, short reads, the attribute coercions, and opening a
// file that is found, missing or made.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

atom num(int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom real(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

// Taking a reference lets the result of a call be passed straight in, where atom_getlong needs an
// address.
int64_t long_of(const atom &a) { return atom_getlong(&a); }

// Opened as binary so that line breaks arrive byte for byte. The tests read files this way while
// the object still has them open, so they also require writes to be visible on disk at once.
Bytes contents(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A default folder of its own and an empty search list; files made in it.
class Obfile : public ::testing::Test
{
protected:
    // With the global search list empty, a bare name can be found in the default folder and
    // nowhere else, unless a test adds a folder.
    void SetUp() override
    {
        path_freelist(&g_path_pathlist_search);
        path_setdefault(tree.id(tree.dir("default").filename().string()), 0);
    }
    // Runs before the fixture's members are destroyed, so the objects let go of their files while
    // the tree still exists.
    void TearDown() override
    {
        for (object *x : made)
            object_free(x);
    }

    // An obfile made with these creation arguments (name, access, types...).
    object *make(std::vector<atom> args)
    {
        // An object comes back even if its file could not be opened, so tests look at isopen and
        // not at the pointer. It is recorded in made, and TearDown frees it.
        object *x = (object *)object_new_typed(gensym("nobox"), gensym("obfile"), (long)args.size(),
                                               args.data());
        if (x)
            made.push_back(x);
        return x;
    }
    // A file of the default folder opened for reading and writing.
    object *open_rw(const std::string &name, const std::string &content = "")
    {
        // The file is put in place first, even with empty content, so opening finds it and does
        // not have to make it.
        tree.file("default/" + name, content);
        return make({sym(name.c_str()), sym("readwrite")});
    }
    atom call(object *x, const char *message, std::vector<atom> args = {})
    {
        atom rv;
        // A value no method is expected to answer. If a method left the result alone, a check for
        // 0 or for no result would fail instead of passing by accident.
        atom_setlong(&rv, -12345);
        // The return value is kept apart from the answer in rv, so that a test can check whether
        // opening failed.
        last = object_method_typed(x, gensym(message), (long)args.size(), args.data(), &rv);
        return rv;
    }
    // The atoms of the atomarray a read answered; empty when it answered none.
    std::vector<atom> array(const atom &rv)
    {
        if (atom_gettype(&rv) != ATOM_OBJ)
            return {};
        t_atomarray *a = (t_atomarray *)atom_getobj(&rv);
        long n = 0;
        atom *atoms = nullptr;
        atomarray_getatoms(a, &n, &atoms);
        // Copied before the array is freed, because the atoms belong to it. The test owns the
        // array a read answers and has to free it, so each answer goes through here once.
        std::vector<atom> out(atoms, atoms + n);
        object_free(a);
        return out;
    }
    // Writing leaves the position behind the last byte, so a test goes back to the start before
    // reading.
    void rewind(object *x) { object_attr_setlong(x, gensym("position"), 0); }
    fs::path in_default(const std::string &name) { return tree.root / "default" / name; }

    kivtest::TempTree tree;
    std::vector<object *> made;
    long last = 0;
};

}  // namespace

TEST_F(Obfile, NumbersFollowTheByteOrderBothWays)
{
    // The bytes are those of one value. For example 258 is 0x0102, so big order gives 01 02 and
    // little order 02 01. The "native" row expects little order, which holds on a little-endian
    // machine.
    struct Case {
        const char *order;
        const char *message;
        atom value;
        Bytes bytes;
    } cases[] = {
        {"big", "writeint16", num(258), {0x01, 0x02}},
        {"little", "writeint16", num(258), {0x02, 0x01}},
        {"native", "writeint16", num(258), {0x02, 0x01}},
        {"big", "writeint32", num(-2), {0xFF, 0xFF, 0xFF, 0xFE}},
        {"little", "writeint32", num(0x01020304), {0x04, 0x03, 0x02, 0x01}},
        {"big", "writefloat32", real(1.0), {0x3F, 0x80, 0x00, 0x00}},
        {"little", "writefloat64", real(2.0), {0, 0, 0, 0, 0, 0, 0x00, 0x40}},
        {"big", "writefloat64", real(-2.5), {0xC0, 0x04, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + c.message);
        // Order and message together make a file name of its own for each case.
        std::string name = std::string(c.order) + c.message;
        object *x = open_rw(name);
        ASSERT_TRUE(x);
        object_attr_setsym(x, gensym("byteorder"), gensym(c.order));
        // The value is written twice, so the step from one value to the next is tested as well.
        // For a 16-bit number the file holds four bytes, while the answer is 2.
        atom written = call(x, c.message, {c.value, c.value});
        EXPECT_EQ(atom_getlong(&written), 2);  // values, not bytes
        Bytes twice = c.bytes;
        twice.insert(twice.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(contents(in_default(name)), twice);
        rewind(x);
        // Skipping the five letters of "write" turns "writeint16" into "readint16".
        std::string reader = std::string("read") + (c.message + 5);
        std::vector<atom> back = array(call(x, reader.c_str(), {num(2)}));
        ASSERT_EQ(back.size(), 2u);
        // The second value is compared, which comes out right only if the first one took the
        // proper number of bytes. The real numbers used are exact in binary, so equality is a fair
        // test even for 32 bits.
        if (atom_gettype(&c.value) == ATOM_LONG)
            EXPECT_EQ(atom_getlong(&back[1]), atom_getlong(&c.value));
        else
            EXPECT_EQ(atom_getfloat(&back[1]), atom_getfloat(&c.value));
    }
}

TEST_F(Obfile, LinesAreWrittenWithTheirBreakAndReadUpToAnyBreak)
{
    // "other" is not a known word and has to write the same break as "native", a single newline
    // here.
    struct Write {
        const char *linebreak;
        const char *bytes;
    } writes[] = {{"dos", "hello\r\n"},
                  {"mac", "hello\r"},
                  {"unix", "hello\n"},
                  {"native", "hello\n"},
                  {"other", "hello\n"}};
    for (const Write &w : writes) {
        SCOPED_TRACE(w.linebreak);
        std::string name = std::string("line-") + w.linebreak;
        object *x = open_rw(name);
        object_attr_setsym(x, gensym("linebreak"), gensym(w.linebreak));
        atom n = call(x, "writeline", {sym("hello")});
        EXPECT_EQ(atom_getlong(&n), 5);  // the break is not counted
        Bytes bytes = contents(in_default(name));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), w.bytes);
    }

    // The length is given as 9 to match the nine characters: three kinds of break, an empty line
    // and a last line with no break.
    object *x = open_rw("lines", std::string("a\r\nb\rc\n\nd", 9));
    struct Read {
        const char *line;
        int64_t position;
    } reads[] = {{"a", 3}, {"b", 5}, {"c", 7}, {"", 8}, {"d", 9}};
    // The position shows how much each read consumed. After "a" it is 3, since a return followed
    // by a newline counts as one break; "b" ends at 5 after a lone return; the empty line moves it
    // from 7 to 8.
    for (const Read &r : reads) {
        atom line = call(x, "readline");
        ASSERT_EQ(atom_gettype(&line), ATOM_SYM) << r.line;
        EXPECT_STREQ(atom_getsym(&line)->name, r.line);
        EXPECT_EQ(object_attr_getlong(x, gensym("position")), r.position) << r.line;
    }
    atom end = call(x, "readline");
    EXPECT_EQ(atom_gettype(&end), ATOM_NONE);  // nothing read, no result

    // A line longer than the maximum is cut there and the rest read next.
    object *y = open_rw("long", "abcdef\n");
    atom first = call(y, "readline", {num(4)});
    EXPECT_STREQ(atom_getsym(&first)->name, "abcd");
    // Reading goes on at the fifth character and stops at the break, so two characters come back
    // although four were allowed.
    atom rest = call(y, "readline", {num(4)});
    EXPECT_STREQ(atom_getsym(&rest)->name, "ef");
}

TEST_F(Obfile, BytesCharactersAndStrings)
{
    object *x = open_rw("text");
    // One byte is written per number and its low eight bits are kept: 0x142 becomes 0x42, the
    // letter B.
    EXPECT_EQ(long_of(call(x, "writebytes", {num(0x41), num(0x142)})), 2);
    // A symbol gives its first character, so "cat" writes c and "dog" writes d. The number 7
    // writes a zero byte that still counts, which makes three.
    EXPECT_EQ(long_of(call(x, "writechars", {sym("cat"), num(7), sym("dog")})), 3);
    // Three characters, with no closing zero in the count or in the file.
    EXPECT_EQ(long_of(call(x, "writestring", {sym("xyz")})), 3);
    Bytes expected = {'A', 'B', 'c', 0, 'd', 'x', 'y', 'z'};
    EXPECT_EQ(contents(in_default("text")), expected);

    rewind(x);
    std::vector<atom> bytes = array(call(x, "readbytes", {num(2)}));
    ASSERT_EQ(bytes.size(), 2u);
    EXPECT_EQ(atom_getlong(&bytes[0]), 0x41);
    std::vector<atom> chars = array(call(x, "readchars", {num(3)}));
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_STREQ(atom_getsym(&chars[0])->name, "c");
    EXPECT_STREQ(atom_getsym(&chars[1])->name, "");  // the zero byte
    rewind(x);
    // Text stops at the zero byte in fourth place, though 100 characters were asked for. The
    // reading itself went on to the end of the file, as the last check here finds nothing left.
    atom upto_zero = call(x, "readstring", {num(100)});
    EXPECT_STREQ(atom_getsym(&upto_zero)->name, "ABc");
    EXPECT_TRUE(array(call(x, "readbytes", {num(0)})).empty());
    EXPECT_TRUE(array(call(x, "readbytes", {num(5)})).empty());  // at the end
}

TEST_F(Obfile, ShortReadsAnswerOnlyWholeValues)
{
    // From position 4 ten of the 14 bytes remain: two whole 32-bit values and two bytes over.
    // Three values are asked for and two are answered. With all bytes equal, the byte order has no
    // effect on the result.
    object *x = open_rw("ten", std::string(14, '\x01'));
    object_attr_setlong(x, gensym("position"), 4);
    std::vector<atom> values = array(call(x, "readint32", {num(3)}));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(atom_getlong(&values[0]), 0x01010101);
    // A count beyond any file reads what is there and no more.
    rewind(x);
    // The count must be limited to what the file still holds before memory is set aside, as no
    // buffer could be 2 to the power of 60 bytes long.
    EXPECT_EQ(array(call(x, "readbytes", {num(int64_t(1) << 60)})).size(), 14u);
}

TEST_F(Obfile, AClosedObjectAnswersNothing)
{
    object *x = open_rw("shut", "abc");
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 1);
    // Here eof is the file's length, not a yes or no.
    EXPECT_EQ(object_attr_getlong(x, gensym("eof")), 3);
    call(x, "close");
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("eof")), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("position")), 0);
    // Writing to a closed object answers 0 values written, while reading gives no result at all.
    // The file's content is compared afterwards to show that nothing got through.
    EXPECT_EQ(long_of(call(x, "writebytes", {num(1)})), 0);
    EXPECT_EQ(long_of(call(x, "writeline", {sym("a")})), 0);
    atom nothing = call(x, "readbytes", {num(1)});
    EXPECT_EQ(atom_gettype(&nothing), ATOM_NONE);
    EXPECT_EQ(contents(in_default("shut")), (Bytes{'a', 'b', 'c'}));
    // Opened again, the length can be cut.
    call(x, "open");
    EXPECT_EQ(last, 0);
    // Setting eof cuts the file to that length. The negative value after it changes nothing, so
    // the length stays 1.
    object_attr_setlong(x, gensym("eof"), 1);
    object_attr_setlong(x, gensym("eof"), -5);  // refused
    EXPECT_EQ(object_attr_getlong(x, gensym("eof")), 1);
}

TEST_F(Obfile, AttributesTakeOnlyTheirWords)
{
    object *x = make({});
    // Each unknown word follows a good one other than the default. That tells falling back to the
    // default from keeping the old value: "middle" after "big" gives "native", not "big".
    struct Case {
        const char *attr;
        const char *given;
        const char *kept;
    } cases[] = {
        {"byteorder", "big", "big"},  {"byteorder", "middle", "native"},
        {"linebreak", "mac", "mac"},  {"linebreak", "crlf", "native"},
        {"access", "write", "write"}, {"access", "append", "read"},
    };
    for (const Case &c : cases) {
        object_attr_setsym(x, gensym(c.attr), gensym(c.given));
        EXPECT_STREQ(object_attr_getsym(x, gensym(c.attr))->name, c.kept)
            << c.attr << " " << c.given;
    }
    // Creation stores the access as given.
    object *y = make({sym(""), sym("append")});
    EXPECT_STREQ(object_attr_getsym(y, gensym("access"))->name, "append");
}

TEST_F(Obfile, OpeningFindsMakesOrRefuses)
{
    tree.file("lib/found.kivpat", "{}");
    path_addpath(tree.id("lib"), 0, 0);

    // Found on the search path by its base name, with its type and folder.
    object *found = make({sym("found"), sym("read"), sym("JSON")});
    EXPECT_EQ(object_attr_getlong(found, gensym("isopen")), 1);
    EXPECT_STREQ(object_attr_getsym(found, gensym("filename"))->name, "found.kivpat");
    EXPECT_STREQ(object_attr_getsym(found, gensym("filetype"))->name, "JSON");
    std::string folder = object_attr_getsym(found, gensym("foldername"))->name;
    // The folder is reported as a full path, of which the last part is known here.
    EXPECT_EQ(folder.substr(folder.size() - 4), "/lib");

    // Read access refuses a missing file; other access makes it.
    object *missing = make({sym("nowhere.txt"), sym("read")});
    EXPECT_EQ(object_attr_getlong(missing, gensym("isopen")), 0);
    call(missing, "open");
    // Opening again by message reports the failure, where creation showed it through isopen alone.
    EXPECT_NE(last, 0);

    // A type shorter than four characters is filled up with spaces, so "ab" reads back as "ab" and
    // two spaces. With a bare name the new file goes to the default folder.
    object *made_default = make({sym("new.txt"), sym("write"), sym("ab")});
    EXPECT_EQ(object_attr_getlong(made_default, gensym("isopen")), 1);
    EXPECT_TRUE(fs::exists(in_default("new.txt")));
    EXPECT_STREQ(object_attr_getsym(made_default, gensym("filetype"))->name, "ab  ");

    tree.dir("elsewhere");
    // A full path decides the folder of the new file, which is neither the default folder nor on
    // the search path. The object then keeps the last part as its filename.
    std::string full = "Root:" + (tree.root / "elsewhere" / "made.txt").string();
    object *made_there = make({sym(full.c_str()), sym("readwrite")});
    EXPECT_EQ(object_attr_getlong(made_there, gensym("isopen")), 1);
    EXPECT_TRUE(fs::exists(tree.root / "elsewhere" / "made.txt"));
    EXPECT_STREQ(object_attr_getsym(made_there, gensym("filename"))->name, "made.txt");
    EXPECT_STREQ(object_attr_getsym(made_there, gensym("filetype"))->name,
                 "TEXT");  // no type given

    // A folder that does not exist makes nothing.
    std::string lost = (tree.root / "no" / "such" / "x.txt").string();
    object *nowhere = make({sym(lost.c_str()), sym("write")});
    EXPECT_EQ(object_attr_getlong(nowhere, gensym("isopen")), 0);
    // The first missing folder is checked, so no part of the path may have been created on the
    // way.
    EXPECT_FALSE(fs::exists(tree.root / "no"));

    // No name: nothing is opened and open answers 0.
    object *unnamed = make({});
    call(unnamed, "open");
    // An answer of 0 from open therefore does not prove that a file is open; isopen has to be
    // asked.
    EXPECT_EQ(last, 0);
    EXPECT_EQ(object_attr_getlong(unnamed, gensym("isopen")), 0);
}
