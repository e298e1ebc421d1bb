// The text window's text side, headless: encodings, "dirty", line selection
// and normalising, errors kept for the window, and saving (LF line breaks,
// written beside and renamed, a failed write reported). Under Xvfb a window
// with an error annotation and its status line is painted; the picture is
// written to jed_window.png beside this file by KIV_JED_PICTURE=<path>.

#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jed.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string text_of(object *jed)
{
    long size = 0;
    char *text = nullptr;
    object_method(jed, gensym("gettext"), &size, &text);
    std::string out = text ? std::string(text, (size_t)size) : "";
    if (text)
        sysmem_freeptr(text);
    return out;
}

// Selects, then replaces the selection by "#" so the selection shows in the text.
std::string mark_selection(object *jed)
{
    object_method(jed, gensym("inserttext"), "#", gensym("utf-8"));
    return text_of(jed);
}

std::string file_text(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(TextEditor, EncodingsDirtyAndNormalising)
{
    object *jed = jed_new(nullptr, "t");
    ASSERT_NE(jed, nullptr);
    // Not valid UTF-8 and no encoding: the byte is Mac Roman's capital E grave.
    EXPECT_EQ((long)(intptr_t)object_method(jed, gensym("settext"), "\xE9", nullptr), 0);
    EXPECT_EQ(text_of(jed), "\xC3\x88");
    EXPECT_EQ(object_attr_getchar(jed, gensym("dirty")), 0);
    EXPECT_EQ((long)(intptr_t)object_method(jed, gensym("inserttext"), "x", nullptr), -1);
    EXPECT_EQ(text_of(jed), "\xC3\x88");
    object_method(jed, gensym("inserttext"), "a\r\nb\rc", gensym("utf-8"));
    EXPECT_EQ(object_attr_getchar(jed, gensym("dirty")), 1);
    object_method(jed, gensym("normalize"));
    EXPECT_EQ(text_of(jed), "a\nb\nc\xC3\x88");
    object_free(jed);
}

TEST(TextEditor, SelectLineTakesTheWholeLineAndClampsBeyondTheText)
{
    object *jed = jed_new(nullptr, "t");
    const std::string longline(1200, 'x');
    struct {
        const char *text;
        long line;
        std::string after;
    } cases[] = {
        {"one\ntwo\n", 0, "#\ntwo\n"},
        {"one\ntwo\n", 2, "one\n#\n"},
        {"one\ntwo", 3, "one\ntwo#"},  // beyond the last line: the end of the text
    };
    for (auto &c : cases) {
        object_method(jed, gensym("settext"), c.text, gensym("utf-8"));
        object_method(jed, gensym("selectline"), c.line);
        EXPECT_EQ(mark_selection(jed), c.after) << c.text << " " << c.line;
    }
    std::string text = "a\n" + longline + "\nb";
    object_method(jed, gensym("settext"), text.c_str(), gensym("utf-8"));
    object_method(jed, gensym("selectline"), 2L);
    EXPECT_EQ(mark_selection(jed), "a\n#\nb");  // every one of the 1200 characters
    object_free(jed);
}

TEST(TextEditor, SavesWithLineFeedsAndReportsAFailedWrite)
{
    kivtest::TempTree dir;
    object *jed = jed_new(nullptr, "t");
    const auto file = dir.dir("texts") / "a.js";
    {
        std::ofstream(file) << "old text";
    }
    object_method(jed, gensym("settext"), "x\r\ny\rz", gensym("utf-8"));
    object_method(jed, gensym("inserttext"), "w", gensym("utf-8"));
    EXPECT_EQ(object_attr_getchar(jed, gensym("dirty")), 1);
    EXPECT_EQ((long)(intptr_t)object_method(jed, gensym("saveto"), file.c_str(), (void *)0), 0);
    EXPECT_EQ(file_text(file), "wx\ny\nz");
    EXPECT_EQ(object_attr_getchar(jed, gensym("dirty")), 0);
    EXPECT_STREQ(object_attr_getsym(jed, gensym("syntax"))->name, ".js");
    // A folder stands where the file should go: the write fails, nothing in
    // the folder is touched and no temporary file is left beside it.
    const auto blocked = dir.dir("texts") / "b.txt";
    std::filesystem::create_directory(blocked);
    {
        std::ofstream(blocked / "keep") << "kept";
    }
    EXPECT_NE((long)(intptr_t)object_method(jed, gensym("saveto"), blocked.c_str(), (void *)0), 0);
    EXPECT_EQ(file_text(blocked / "keep"), "kept");
    long entries = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.dir("texts")))
        entries += e.is_regular_file() || e.is_directory();
    EXPECT_EQ(entries, 2);
    object_free(jed);
}

TEST(TextEditor, OpensTextFilesAndBinaryPatchersAsText)
{
    kivtest::TempTree dir;
    const auto folder = dir.dir("docs");
    {
        std::ofstream(folder / "a.js") << "var a = 1;\r\n";
    }
    {
        std::ofstream(folder / "roman.txt") << "caf\x8E\n";
    }  // Mac Roman e acute
    t_binbuf *b = (t_binbuf *)binbuf_new();
    char text[] = "#N vpatcher 10 10 200 200; #P newex 20 20 40 kivtest 1;";
    char *h = text;
    binbuf_text(b, &h, (long)sizeof text - 1);
    const std::string binary = (folder / "old.kvb").string();
    ASSERT_EQ(binbuf_write(b, binary.c_str(), 0, 1), 0);
    object_free(b);
    struct {
        std::string name;
        long result;
    } cases[] = {{(folder / "a.js").string(), 0},
                 {(folder / "roman.txt").string(), 0},
                 {binary, 0},
                 {(folder / "missing.txt").string(), -1}};
    kivtest::ConsoleCapture console;
    for (auto &c : cases)
        EXPECT_EQ(jed_openfile(c.name.c_str(), 0), c.result) << c.name;
    bool reported = false;
    for (const std::string &t : console.texts())
        reported |= t.find("missing.txt: can't open") != std::string::npos;
    EXPECT_TRUE(reported);
}

// An owner with an error status, so the status line has something to show.
struct StatusOwner {
    object ob;
};
void status_owner_geterrorstatus(StatusOwner *, char **status)
{
    static char text[] = "error at line 3: missing ;";
    *status = text;
}

TEST(TextEditor, WindowShowsAnAnnotationAndTheStatusLine)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.jedstatus", nullptr, nullptr, sizeof(StatusOwner), nullptr, 0);
        class_addmethod(k, kivtest::as_method(status_owner_geterrorstatus), "geterrorstatus",
                        ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *owner = (StatusOwner *)object_alloc(c);
    object *jed = jed_new(&owner->ob, "Errors");
    object_method(jed, gensym("filename"), "sketch.js", (void *)0);
    object_method(jed, gensym("settext"),
                  "function bang() {\n\tvar x = 3.5;\n\tpost(x)\n\treturn \"done\";\n}\n",
                  gensym("utf-8"));
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("line"), 3);
    dictionary_appendstring(d, gensym("msg"), "missing ;");
    atom a, rv;
    atom_setobj(&a, d);
    object_method_typed(jed, gensym("seterror"), 1, &a, &rv);
    object_free(d);
    object_method(jed, gensym("vis"));
    EXPECT_EQ(jed_haswindow(jed), 1);
    kivtest::run_for(300);
    kivtest::TempTree dir;
    const char *keep = std::getenv("KIV_JED_PICTURE");
    std::string out = keep && *keep ? keep : (dir.dir("pics") / "jed.png").string();
    EXPECT_EQ((long)(intptr_t)object_method(jed, gensym("snapshot"), out.c_str()), 0);
    EXPECT_GT(std::filesystem::file_size(out), 500u);
    object_method_typed(jed, gensym("clearerrors"), 0, nullptr, &rv);
    object_free(jed);
    object_free(owner);
    kivapplication_free();
}

}  // namespace
