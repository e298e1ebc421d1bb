// rvl.fprint loaded from lib/kiv by its class name: matrices written to
// text files byte for byte as the golden files in tests/data/fprint hold
// them, read back to the same matrices, and the inputs it refuses.

#include "externals/shipped/shipped_patch.h"
#include "support/console_capture.h"
#include "support/file_text.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/mess.h"
#include "kiv/rvlmatrix.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::ShippedPatch;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p) { return kivtest::read_text(p.string()); }

// TMPDIR names the folder when it is set, /tmp otherwise. The name is used as it stands, so the
// cases that share "in.txt" or "bad.txt" each write over the file of the case before.
fs::path scratch(const std::string &name)
{
    const char *tmp = getenv("TMPDIR");
    return fs::path(tmp ? tmp : "/tmp") / name;
}

// A word goes as a float if strtod takes all of it and as a symbol if not: "2" becomes 2.0, while
// "out.txt" and "," stay symbols. No word is sent as an integer. An empty list sends the selector
// alone.
void message(object *x, const char *selector, std::vector<std::string> words)
{
    std::vector<atom> a(words.size());
    for (size_t i = 0; i < words.size(); i++) {
        char *end = nullptr;
        double v = strtod(words[i].c_str(), &end);
        // The empty word needs its own test: strtod stops at once on it and leaves end on the
        // closing zero, just as after a whole number. For ".x" nothing is converted, end stays on
        // the dot, and the word goes as a symbol.
        if (!words[i].empty() && *end == 0)
            atom_setfloat(&a[i], v);
        else
            atom_setsym(&a[i], gensym(words[i].c_str()));
    }
    typedmess(x, gensym(selector), (short)a.size(), a.data());
}

// The atom carries the matrix's name, not its cells, so the matrix has to exist until typedmess
// returns. The callers free it after that.
void send_matrix(object *box, t_rvl_matrix *m)
{
    atom a;
    atom_setsym(&a, rvl_matrix_getname(m));
    typedmess(box, gensym("rvl_matrix"), 1, &a);
}

// The caller owns the result and ends it with rvl_matrix_free. The length of dims is the number of
// dimensions, so {3} and {3, 1} ask for different matrices though both hold three cells.
t_rvl_matrix *matrix(const char *type, long planes, std::vector<long> dims)
{
    t_rvl_matrix_info info;
    rvl_matrix_info_make(&info, gensym(type), planes, (long)dims.size(), dims.data());
    return rvl_matrix_new(&info);
}

struct Golden {
    // Serves twice: as the scratch file the box writes and as the golden file it is compared with.
    const char *name;
    const char *type;
    long planes;
    std::vector<long> dims;
    std::vector<const char *> attrs;  // messages before the write
    // Differs from dims for a single row: a row that ends in its delimiter reads back as columns
    // by rows, so {3} returns as {3, 1}.
    std::vector<long> read_dims;      // what reading the file gives
};

// Char and float32 values get a number from their place in memory. Three char values become 10,
// 20, 255, which reaches the top of the range; any other count gives 0, 1, 2 and on. Float32 gives
// 0.5, 1.0, 1.5. Other types keep what rvl_matrix_new left in them.
void fill(t_rvl_matrix *m)
{
    t_rvl_matrix_info info;
    rvl_matrix_getinfo(m, &info);
    long n = info.size / rvl_matrix_typesize(info.type);
    for (long i = 0; i < n; i++) {
        if (info.type == gensym("char"))
            ((unsigned char *)rvl_matrix_getdata(m))[i] =
                (unsigned char)(n == 3 ? (i == 2 ? 255 : 10 * (i + 1)) : i);
        else if (info.type == gensym("float32"))
            ((float *)rvl_matrix_getdata(m))[i] = 0.5f * (float)(i + 1);
    }
}

TEST(Fprint, WrittenFilesMatchTheGoldenTextAndReadBackToTheSameCells)
{
    const Golden cases[] = {
        {"1d_integer.txt", "char", 1, {3}, {}, {3, 1}},
        {"2plane_float.txt", "float32", 2, {3, 2}, {"writemode 1", "precision 2"}, {3, 2}},
        {"3d_markers.txt", "char", 1, {2, 2, 3}, {}, {2, 2, 3}},
    };
    for (const Golden &g : cases) {
        SCOPED_TRACE(g.name);
        ShippedPatch patch;
        // The read further down is expected to give cells of the type set here, so it has to be
        // the type of the matrix that is written.
        object *box = patch.make(std::string("rvl.fprint @type ") + g.type);
        ASSERT_NE(box, nullptr);
        for (const char *attr : g.attrs) {
            std::istringstream words(attr);
            std::string selector, value;
            words >> selector >> value;
            message(box, selector.c_str(), {value});
        }
        t_rvl_matrix *m = matrix(g.type, g.planes, g.dims);
        fill(m);
        const fs::path file = scratch(g.name);
        ConsoleCapture console;
        message(box, "write", {file.string()});
        send_matrix(box, m);
        // No message closes the file: one matrix after "write" must be enough to leave the whole
        // text on disk.
        EXPECT_EQ(slurp(file), slurp(fs::path(KIV_TEST_DATA) / "fprint" / g.name));
        message(box, "read", {file.string()});
        // One capture spans the write, the matrix and the read, so a complaint from any of them
        // shows up here.
        EXPECT_EQ(console.texts(), std::vector<std::string>{});
        t_rvl_matrix *out = rvl_box_state(box)->outputs[0];
        t_rvl_matrix_info info, want;
        rvl_matrix_getinfo(out, &info);
        rvl_matrix_getinfo(m, &want);
        EXPECT_EQ(info.type, gensym(g.type));
        EXPECT_EQ(info.planecount, g.planes);
        ASSERT_EQ(info.dimcount, (long)g.read_dims.size());
        for (size_t k = 0; k < g.read_dims.size(); k++)
            EXPECT_EQ(info.dim[k], g.read_dims[k]) << k;
        // Equal sizes are required before memcmp, which would otherwise read past the smaller
        // matrix. A row read back as {3, 1} still has the size of {3}.
        ASSERT_EQ(info.size, want.size);
        EXPECT_EQ(memcmp(rvl_matrix_getdata(out), rvl_matrix_getdata(m), (size_t)info.size), 0);
        rvl_matrix_free(m);
    }
}

// Files as others write them: what the reader makes of them.
TEST(Fprint, ReadingTakesPlanesAndSizesFromTheText)
{
    struct Case {
        const char *text;
        const char *type;
        long planes;
        std::vector<long> dims;
        // In memory order, with the planes of a cell side by side: "1 2\t3 4" is two cells of two
        // planes and gives 1, 2, 3, 4.
        std::vector<double> cells;
    };
    const Case cases[] = {
        // A last row without its delimiter keeps its last value, in one
        // row, several, with planes and after a marker.
        {"1\t2\t3", "char", 1, {3}, {1, 2, 3}},
        {"1\t2\r3\t4", "char", 1, {2, 2}, {1, 2, 3, 4}},
        {"1 2\t3 4", "char", 2, {2}, {1, 2, 3, 4}},
        {"1\t2\r3\t4\r<DIM 2>\r5\t6\r7\t8", "char", 1, {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Clamped into char; -0.5 gives 0.
        {"-0.5\t300\t7.9\n", "char", 1, {3, 1}, {0, 255, 7}},
        // Line feeds and CR LF end rows as a carriage return does.
        {"1 2\t3 4\r\n5 6\t7 8\n", "long", 2, {2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"1.5\t-2.25\r", "float64", 1, {2, 1}, {1.5, -2.25}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path file = scratch("in.txt");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the box reads the file. Binary mode keeps the "\r" and "\n" of the text as they
        // are.
        std::ofstream(file, std::ios::binary) << c.text;
        ShippedPatch patch;
        object *box = patch.make(std::string("rvl.fprint @type ") + c.type);
        ASSERT_NE(box, nullptr);
        message(box, "read", {file.string()});
        t_rvl_matrix *out = rvl_box_state(box)->outputs[0];
        t_rvl_matrix_info info;
        rvl_matrix_getinfo(out, &info);
        EXPECT_EQ(info.planecount, c.planes);
        ASSERT_EQ(info.dimcount, (long)c.dims.size());
        for (size_t k = 0; k < c.dims.size(); k++)
            EXPECT_EQ(info.dim[k], c.dims[k]);
        for (size_t i = 0; i < c.cells.size(); i++) {
            // Long cells are read as 32-bit integers, and a type that is neither char nor long is
            // taken as float64. A float32 case would need a branch of its own.
            double v = info.type == gensym("char")   ? ((unsigned char *)rvl_matrix_getdata(out))[i]
                       : info.type == gensym("long") ? ((int32_t *)rvl_matrix_getdata(out))[i]
                                                     : ((double *)rvl_matrix_getdata(out))[i];
            EXPECT_EQ(v, c.cells[i]) << i;
        }
    }
}

TEST(Fprint, RefusedInputsSayWhy)
{
    struct Case {
        // Some cases point into the strings built below, so those strings have to outlive the
        // table.
        const char *text;
        std::vector<std::string> errors;
    };
    const std::string planes33 = std::string(33, ' ') + "\r";
    // A row of 1000 empty cells, then a thousand markers with nothing
    // after them: a million cells claimed by nine kilobytes.
    std::string huge = std::string(999, '\t') + "\r";
    // 1000 cells in the row and 1000 markers after it make 1,001 layers, or 1,001,000 cells. That
    // is expected to fail for its form, not for its size.
    for (int k = 0; k < 1000; k++)
        huge += "<DIM 2>\r";
    // The same row with fifty thousand markers: more than fifty million
    // values.
    std::string too_many = std::string(999, '\t') + "\r";
    // 1000 cells times 50,001 layers is 50,001,000 values, expected to end in the memory message.
    for (int k = 0; k < 50000; k++)
        too_many += "<DIM 2>\r";
    // "<DIM 2>" after a first layer is accepted in the reading test above; the same place with 40
    // or 1 must be refused, and so must a number with a letter stuck to it.
    const Case cases[] = {
        {too_many.c_str(),
         {"this file is requesting too much memory.",
          "it is probably formatted improperly. aborting read."}},
        {planes33.c_str(),
         {"rvl.fprint: you have more than 32 planes described in this file.",
          "rvl.fprint: it is probably formatted improperly. aborting read."}},
        {"1\t2\r<DIM 40>\r3\t4\r", {"rvl.fprint: input file is improperly formatted"}},
        {"1\t2\r<DIM 1>\r3\t4\r", {"rvl.fprint: input file is improperly formatted"}},
        {"1x\t2\r", {"rvl.fprint: input file is improperly formatted"}},
        {huge.c_str(), {"rvl.fprint: input file is improperly formatted"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path file = scratch("bad.txt");
        std::ofstream(file, std::ios::binary) << c.text;
        ShippedPatch patch;
        object *box = patch.make("rvl.fprint");
        ASSERT_NE(box, nullptr);
        ConsoleCapture console;
        message(box, "read", {file.string()});
        for (const std::string &e : c.errors)
            EXPECT_TRUE(console.contains(e)) << e;
    }
}

// The default folder is a full path: a folder that is there is taken, one
// that is not is refused and the old one kept.
TEST(Fprint, TheDefaultFolderIsSetByItsFullName)
{
    ShippedPatch patch;
    object *box = patch.make("rvl.fprint");
    ASSERT_NE(box, nullptr);
    const fs::path folder = scratch("out.txt").parent_path();
    message(box, "defaultdir", {folder.string()});
    // The attribute may spell the folder in another way than the message did, so it is turned into
    // a folder id and back into a native name before the two are compared.
    symbol *got = object_attr_getsym(box, gensym("defaultdir"));
    ASSERT_NE(got, nullptr);
    short id = 0;
    char file[KIV_PATH_MAX] = "";
    ASSERT_EQ(path_frompathname(got->name, &id, file), 0) << got->name;
    char native[KIV_PATH_MAX] = "";
    path_tonativefolder(id, native, sizeof native);
    // Resolving links on both sides matters where the temporary folder is itself reached through a
    // link.
    EXPECT_EQ(fs::canonical(native), fs::canonical(folder));
    const std::string missing = (folder / "not-there").string();
    ConsoleCapture console;
    message(box, "defaultdir", {missing});
    EXPECT_TRUE(console.contains(missing + " is not valid: can't set defaultdir"));
    // Compares the symbols themselves: after the refusal the attribute must still hold the very
    // symbol read before.
    EXPECT_EQ(object_attr_getsym(box, gensym("defaultdir")), got);
}

// One box goes through all the steps, and their order counts: the comma stays the column delimiter
// for both writes, and each "write" stays open until a matrix arrives.
TEST(Fprint, DelimitersAndFileStateAreChecked)
{
    ShippedPatch patch;
    object *box = patch.make("rvl.fprint");
    ASSERT_NE(box, nullptr);
    {
        ConsoleCapture console;
        message(box, "rowdelim", {"-"});
        EXPECT_TRUE(console.contains("rvl.fprint: illegal delimiter"));
    }
    {
        ConsoleCapture console;
        message(box, "planedelim", {".x"});
        EXPECT_TRUE(console.contains("illegal delimiter"));
    }
    message(box, "coldelim", {","});
    t_rvl_matrix *m = matrix("char", 1, {3});
    fill(m);
    {
        ConsoleCapture console;
        send_matrix(box, m);
        EXPECT_TRUE(console.contains("rvl.fprint: no file is open for writing"));
    }
    const fs::path file = scratch("commas.txt");
    // Opens the file and leaves it open. The second "write" must be refused without harm to this
    // one, since the matrix sent after it still has to land here.
    message(box, "write", {file.string()});
    {
        ConsoleCapture console;
        message(box, "write", {file.string()});
        EXPECT_TRUE(console.contains("rvl.fprint: a write file is already open"));
    }
    send_matrix(box, m);
    EXPECT_EQ(slurp(file), "10,20,255\r");
    // A precision far beyond a double's digits is cut, never overflowing.
    message(box, "writemode", {"1"});
    message(box, "precision", {"100000"});
    message(box, "write", {file.string()});
    send_matrix(box, m);
    EXPECT_EQ(slurp(file).substr(0, 4), "10.0");
    // Two values of 2 digits, point, 64 decimals and delimiter are 2 * 68 = 136 characters; 255
    // with its row end adds 69, so the file has 205.
    EXPECT_EQ(slurp(file).size(), 2u * (2 + 1 + 64 + 1) + (3 + 1 + 64 + 1));  // "10." and 64 digits
    {
        ConsoleCapture console;
        message(box, "read", {"no-such-file-anywhere.txt"});
        EXPECT_TRUE(console.contains("file not found"));
    }
    rvl_matrix_free(m);
}

}  // namespace
