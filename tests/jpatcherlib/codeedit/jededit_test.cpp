// The text window's text side, headless: encodings, "dirty", line selection
// and normalising, errors kept for the window, and saving (LF line breaks,
// written beside and renamed, a failed write reported). Under Xvfb a window
// with an error annotation and its status line is painted; the picture is
// written to jed_window.png beside this file by KIV_JED_PICTURE=<path>.

#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/attrtable.h"
#include "kiv/fileops.h"
#include "kiv/jed.h"
#include "kiv/kivapplication.h"
#include "kiv/registry.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

std::string text_of(object *jed)
{
    char *text = nullptr;
    object_method(jed, gensym("gettext"), &text);
    std::string out = text ? text : "";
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
    object *jed = jed_new(nullptr, JED_NEW_HIDDEN);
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
    object *jed = jed_new(nullptr, JED_NEW_HIDDEN);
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
    object *jed = jed_new(nullptr, JED_NEW_HIDDEN);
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

// An owner that keeps the text "edsave" hands it while `keeps` is set, and
// lets the editor write the file otherwise.
struct SavingOwner {
    object ob;
};
bool g_owner_keeps = false;
std::string g_owner_text, g_owner_name;
long saving_owner_edsave(SavingOwner *, char **text, long length, const char *name, short)
{
    if (!g_owner_keeps)
        return 0;
    g_owner_text.assign(text && *text ? *text : "", (size_t)length);
    g_owner_name = name ? name : "";
    return 1;
}

object *new_saving_owner()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("jededittest.owner", nullptr, nullptr, sizeof(SavingOwner), nullptr, 0);
        class_addmethod(k, kivtest::as_method(saving_owner_edsave), "edsave", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

// An editor made by its class name, hidden, by an owner outside the kernel:
// its text goes in and out, its owner saves it or lets it write the file
// the C string names, and it takes the name as its title and file.
TEST(TextEditor, AHiddenEditorMadeByClassNameLivesItsWholeLife)
{
    kivtest::TempTree dir;
    object *owner = new_saving_owner();
    object *jed = (object *)object_new(gensym("nobox"), gensym("jed"), owner, (void *)1);
    ASSERT_NE(jed, nullptr);
    EXPECT_EQ(object_attr_getchar(jed, gensym("visible")), 0);
    object_method(jed, gensym("settext"), "one\ntwo", gensym("utf-8"));
    EXPECT_EQ(text_of(jed), "one\ntwo");
    object_attr_setsym(jed, gensym("title"), gensym("Notes"));
    EXPECT_STREQ(object_attr_getsym(jed, gensym("title"))->name, "Notes");

    g_owner_keeps = true;
    auto saveto = [&](const char *name) {
        return (long)(intptr_t)object_method(jed, gensym("saveto"), name,
                                             (void *)(intptr_t)dir.id("texts"));
    };
    dir.dir("texts");
    EXPECT_EQ(saveto("kept.txt"), 0);
    EXPECT_EQ(g_owner_text, "one\ntwo");
    EXPECT_EQ(g_owner_name, "kept.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.root / "texts" / "kept.txt"));

    g_owner_keeps = false;
    object_method(jed, gensym("inserttext"), "zero ", gensym("utf-8"));
    EXPECT_EQ(saveto("written.txt"), 0);
    EXPECT_EQ(file_text(dir.root / "texts" / "written.txt"), "zero one\ntwo");
    EXPECT_EQ(object_attr_getchar(jed, gensym("dirty")), 0);
    EXPECT_STREQ(object_attr_getsym(jed, gensym("filename"))->name, "written.txt");
    EXPECT_STREQ(object_attr_getsym(jed, gensym("filepath"))->name,
                 (std::string("Root:") + (dir.root / "texts" / "written.txt").string()).c_str());
    object_free(jed);
    object_free(owner);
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
    jed_freeownerless();
}

// An owner that takes part in the window's decisions: it answers the menus
// for "selectall" (off), handles "cut" itself, answers the rectangle and
// may keep the window open.
struct DecidingOwner {
    object ob;
    long cuts;
    short okclose;
};
long deciding_updatecommand(DecidingOwner *, symbol *command, long *decided)
{
    if (command != gensym("selectall"))
        return 0;
    *decided = 1;
    return 0;
}
long deciding_cut(DecidingOwner *x, symbol *, long, atom *, atom *result)
{
    x->cuts++;
    atom_setlong(result, 1);
    return 0;
}
long deciding_getrect(DecidingOwner *, object *, double *r)
{
    r[0] = 1, r[1] = 2, r[2] = 3, r[3] = 4;
    return 1;
}
void deciding_okclose(DecidingOwner *x, char *, short *result)
{
    if (x->okclose >= 0)
        *result = x->okclose;
}

DecidingOwner *make_deciding_owner()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.jeddecides", nullptr, nullptr, sizeof(DecidingOwner), nullptr, 0);
        class_addmethod(k, kivtest::as_method(deciding_updatecommand), "updatecommand", ATOM_CANT,
                        0);
        class_addmethod(k, kivtest::as_method(deciding_cut), "cut", ATOM_GIMMEBACK, 0);
        class_addmethod(k, kivtest::as_method(deciding_getrect), "getrect", ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(deciding_okclose), "okclose", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = (DecidingOwner *)object_alloc(c);
    x->okclose = -1;
    return x;
}

long enabled(object *jed, const char *command)
{
    long handled = 0;
    return (long)(intptr_t)object_method(jed, gensym("updatecommand"), gensym(command), &handled);
}

void run_command(object *jed, const char *command)
{
    atom rv;
    object_method_typed(jed, gensym(command), 0, nullptr, &rv);
}

TEST(TextEditor, CommandsAndMenusAskTheOwnerFirst)
{
    DecidingOwner *owner = make_deciding_owner();
    object *jed = jed_new(&owner->ob, JED_NEW_HIDDEN);
    object_method(jed, gensym("settext"), "one two", gensym("utf-8"));
    // Nothing selected: the selection's commands are off; the owner turns
    // "selectall" off; undo waits for an edit.
    struct {
        const char *command;
        long before, afterEdit;
    } menus[] = {{"copy", 0, 1}, {"clr", 0, 1},  {"selectall", 0, 0}, {"undo", 0, 1},
                 {"redo", 0, 0}, {"find", 1, 1}, {"windsave", 1, 1}};
    for (auto &m : menus)
        EXPECT_EQ(enabled(jed, m.command), m.before) << m.command;
    object_method(jed, gensym("scroll"), 4L, 3L);  // selects "two"
    object_method(jed, gensym("inserttext"), "2", gensym("utf-8"));
    object_method(jed, gensym("scroll"), 0L, 3L);
    for (auto &m : menus)
        EXPECT_EQ(enabled(jed, m.command), m.afterEdit) << m.command;
    run_command(jed, "cut");  // the owner's
    EXPECT_EQ(owner->cuts, 1);
    EXPECT_EQ(text_of(jed), "one 2");
    run_command(jed, "clr");  // the editor's own
    EXPECT_EQ(text_of(jed), " 2");
    run_command(jed, "undo");
    run_command(jed, "undo");
    EXPECT_EQ(text_of(jed), "one two");
    run_command(jed, "redo");
    EXPECT_EQ(text_of(jed), "one 2");
    run_command(jed, "selectall");
    run_command(jed, "clr");
    EXPECT_EQ(text_of(jed), "");
    // The owner answers the rectangle; the window's own goes to the editor.
    long n = 0;
    atom *r = nullptr;
    object_attr_getvalueof(jed, gensym("rect"), &n, &r);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(r + 3), 4);
    sysmem_freeptr(r);
    object_free(jed);
    object_free(owner);
}

TEST(TextEditor, ClosingAnswersPathsAndFonts)
{
    DecidingOwner *owner = make_deciding_owner();
    object *jed = jed_new(&owner->ob, JED_NEW_HIDDEN);
    char prompt[256] = "";
    short answer = -1;
    object_method(jed, gensym("okclose"), prompt, &answer);
    EXPECT_EQ(answer, 0);
    object_attr_setchar(jed, gensym("scratch"), 1);
    object_method(jed, gensym("okclose"), prompt, &answer);
    EXPECT_EQ(answer, 3) << "a scratch editor closes without asking";
    owner->okclose = 4;
    object_method(jed, gensym("okclose"), prompt, &answer);
    EXPECT_EQ(answer, 4) << "the owner has the last word";

    // A file in a folder of the path system has its full name; with path 0,
    // the bare name.
    kivtest::TempTree dir;
    const auto folder = dir.dir("notes");
    {
        std::ofstream(folder / "a.txt") << "a";
    }
    short path = 0;
    char name[512] = "";
    ASSERT_EQ(path_frompathname((folder / "a.txt").c_str(), &path, name), 0);
    object_method(jed, gensym("filename"), "a.txt", (void *)(intptr_t)path);
    short got = 0;
    EXPECT_EQ((long)(intptr_t)object_method(jed, gensym("getpath"), &got), 0);
    EXPECT_EQ(got, path);
    char full[1024] = "";
    path_topathname(path, "a.txt", full);
    EXPECT_STREQ(object_attr_getsym(jed, gensym("filepath"))->name, full);
    EXPECT_NE(std::string(full), "a.txt");
    object_method(jed, gensym("filename"), "b.txt", (void *)0);
    EXPECT_STREQ(object_attr_getsym(jed, gensym("filepath"))->name, "b.txt");
    EXPECT_STREQ(object_attr_getsym(jed, gensym("title"))->name, "b.txt");

    // The save dialog's questions, with and without a place for the answer.
    t_fourcc type = 0;
    EXPECT_EQ((long)(intptr_t)object_method(jed, gensym("getdeftype"), &type), 0);
    EXPECT_EQ(type, FOUR_CHAR_CODE('T', 'E', 'X', 'T'));
    char ext[16] = "";
    object_method(jed, gensym("getdefext"), ext);
    EXPECT_STREQ(ext, ".txt");
    EXPECT_STREQ((const char *)object_method(jed, gensym("getdefext"), nullptr), ".txt");
    short count = 0;
    t_fourcc *list = nullptr;
    EXPECT_EQ((long)(intptr_t)object_method(jed, gensym("gettypelist"), &count, &list), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], FOUR_CHAR_CODE('T', 'E', 'X', 'T'));
    sysmem_freeptr(list);

    // The last font chosen in any editor is the next one's and the
    // preference's.
    object_attr_setfloat(jed, gensym("fontsize"), 18.);
    object_method(jed, gensym("fontinfochanged"));
    object *next = jed_new(nullptr, JED_NEW_HIDDEN);
    EXPECT_EQ(object_attr_getfloat(next, gensym("fontsize")), 18.);
    EXPECT_EQ(object_attr_getfloat(gensym("kiv")->thing, gensym("jed_fontsize")), 18.);
    object_attr_setfloat(gensym("kiv")->thing, gensym("jed_fontsize"), 12.);
    object_free(next);
    object_free(jed);
    object_free(owner);
}

// The editors registered now whose title begins with the text.
std::vector<object *> editors_titled(const std::string &start)
{
    std::vector<object *> out;
    long count = 0;
    symbol **names = nullptr;
    object_register_getnames(gensym("nobox"), &count, &names);
    for (long i = 0; i < count; i++) {
        auto *o = (object *)object_findregistered(gensym("nobox"), names[i]);
        if (o && object_classname(o) == gensym("jed") &&
            std::string(object_attr_getsym(o, gensym("title"))->name).rfind(start, 0) == 0)
            out.push_back(o);
    }
    if (names)
        sysmem_freeptr(names);
    return out;
}

// A patcher's file list arrives in an editor of its own as text.
TEST(TextEditor, APatchersFileListShowsItsText)
{
    jed_initclass();
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object_method(patcher, gensym("listfiles"));
    std::vector<object *> lists = editors_titled("File List");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(text_of(lists[0]).rfind("Externals and subpatcher files for", 0), 0u)
        << text_of(lists[0]);
    object_free(lists[0]);
    object_free(patcher);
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
    patcherwindow_init();  // the window class
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.jedstatus", nullptr, nullptr, sizeof(StatusOwner), nullptr, 0);
        class_addmethod(k, kivtest::as_method(status_owner_geterrorstatus), "geterrorstatus",
                        ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *owner = (StatusOwner *)object_alloc(c);
    object *jed = jed_new(&owner->ob, JED_NEW_HIDDEN);
    object_attr_setsym(jed, gensym("title"), gensym("Errors"));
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
