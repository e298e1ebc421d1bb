// rvl.fprint "write" and rvl.lcd "writepict" in a document opened from a
// downloaded folder: names that leave the folder (absolute, "..", a default
// folder elsewhere, a link) or that would replace a file of another kind
// write nothing and say why; a new name in the folder writes the matrix text
// and the PNG, and the box's own earlier file is replaced.

#include "support/console_capture.h"
#include "support/file_text.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/docloader.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/rvlmatrix.h"
#include "kiv/defer.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::TempTree;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p) { return kivtest::read_text(p.string()); }

void message(object *x, const char *selector, const std::string &word = "")
{
    atom a;
    atom_setsym(&a, gensym(word.c_str()));
    typedmess(x, gensym(selector), word.empty() ? 0 : 1, &a);
}

void drain()
{
    for (int i = 0; i < 100; i++)
        sched_dequeue();
}

// The downloaded folder "doc" holds the document; the user's own files lie
// beside it and one link in it leads out.
struct Downloaded {
    TempTree tree;
    fs::path folder, thesis, notes;
    object *patcher = nullptr;
    const std::string kThesis = "\\chapter{On the music of the spheres}\n";
    const std::string kNotes = "Shopping: 2 lemons, 1 cello string\n";

    Downloaded()
    {
        folder = tree.dir("doc");
        thesis = tree.file("thesis.tex", kThesis);
        notes = tree.file("doc/notes.txt", kNotes);
        fs::create_symlink("../thesis.tex", folder / "link.txt");
        tree.file("doc/doc.kivpat",
                  R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,400.0,400.0],"boxes":[)"
                  R"({"box":{"kivclass":"newobj","id":"fprint","text":"rvl.fprint",)"
                  R"("patching_rect":[10.0,10.0,100.0,22.0]}},)"
                  R"({"box":{"kivclass":"newobj","id":"lcd","text":"rvl.lcd 4 char 8 8",)"
                  R"("patching_rect":[10.0,50.0,100.0,22.0]}}],"lines":[]}})");
        patcher = fileload("doc.kivpat", tree.id("doc"));
        drain();
    }
    ~Downloaded()
    {
        if (patcher)
            object_free(patcher);
    }
    object *box(const char *id)
    {
        object *b = patcher ? jpatcher_getboxfromid(patcher, gensym(id)) : nullptr;
        return b ? jbox_get_object(b) : nullptr;
    }
};

void send_matrix(object *box)
{
    long dims[] = {3};
    t_rvl_matrix_info info;
    rvl_matrix_info_make(&info, gensym("char"), 1, 1, dims);
    t_rvl_matrix *m = rvl_matrix_new(&info);
    unsigned char *cells = (unsigned char *)rvl_matrix_getdata(m);
    cells[0] = 10, cells[1] = 20, cells[2] = 255;
    atom a;
    atom_setsym(&a, rvl_matrix_getname(m));
    typedmess(box, gensym("rvl_matrix"), 1, &a);
    rvl_matrix_free(m);
}

bool is_png(const std::string &bytes) { return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

TEST(DocumentWrites, NamesLeavingTheFolderOrOverAnotherKindOfFileWriteNothing)
{
    Downloaded d;
    object *fprint = d.box("fprint"), *lcd = d.box("lcd");
    ASSERT_NE(fprint, nullptr);
    ASSERT_NE(lcd, nullptr);
    const std::string outside = ": not written: outside the document's folder";
    struct Case {
        const char *selector;
        std::string name;
        std::string refusal;  // after the file's full name
        fs::path named;
    };
    const Case cases[] = {
        {"write", d.thesis.string(), outside, d.thesis},
        {"write", "../thesis.tex", outside, d.thesis},
        {"write", "link.txt", ": not written: the name is a link", d.folder / "link.txt"},
        {"write", "notes.txt", ": not replaced: the file there is not a matrix text file", d.notes},
        {"writepict", d.thesis.string(), outside, d.thesis},
        {"writepict", "../thesis.tex", outside, d.thesis},
        {"writepict", "link.txt", ": not written: the name is a link", d.folder / "link.txt"},
        {"writepict", "notes.txt", ": not replaced: the file there is not a PNG picture file",
         d.notes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " " + c.name);
        object *box = std::string(c.selector) == "write" ? fprint : lcd;
        ConsoleCapture console;
        message(box, c.selector, c.name);
        drain();
        if (box == fprint)
            send_matrix(fprint);  // nothing is open: the matrix goes nowhere
        EXPECT_TRUE(console.contains(c.named.string() + c.refusal))
            << ::testing::PrintToString(console.texts());
        EXPECT_EQ(slurp(d.thesis), d.kThesis);
        EXPECT_EQ(slurp(d.notes), d.kNotes);
    }
    EXPECT_TRUE(fs::is_symlink(d.folder / "link.txt"));
    // A default folder a message moved out of the document's folder is no
    // way out either.
    ConsoleCapture console;
    message(fprint, "defaultdir", d.tree.root.string());
    message(fprint, "write", "thesis.tex");
    EXPECT_TRUE(console.contains(d.thesis.string() + outside))
        << ::testing::PrintToString(console.texts());
    EXPECT_EQ(slurp(d.thesis), d.kThesis);
}

TEST(DocumentWrites, NamesInTheDocumentsFolderWriteAndReplaceTheirOwnFiles)
{
    Downloaded d;
    object *fprint = d.box("fprint"), *lcd = d.box("lcd");
    ASSERT_NE(fprint, nullptr);
    ASSERT_NE(lcd, nullptr);
    ConsoleCapture console;
    for (int pass = 0; pass < 2; pass++) {
        message(fprint, "write", "out.txt");
        send_matrix(fprint);
        message(lcd, "bang");
        message(lcd, "writepict", "pict.png");
        drain();
    }
    fs::create_directories(d.folder / "sub");
    message(fprint, "write", (d.folder / "sub" / "abs.txt").string());
    send_matrix(fprint);
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
    EXPECT_EQ(slurp(d.folder / "out.txt"), "10\t20\t255\r");
    EXPECT_EQ(slurp(d.folder / "sub" / "abs.txt"), "10\t20\t255\r");
    EXPECT_TRUE(is_png(slurp(d.folder / "pict.png")));
}

}  // namespace
