// The document loader: JSON patchers found by their first bytes (short ones
// too), read from files and written back unchanged, damaged files refused
// with one console line, the loadbang bracket and its suspension, the drop
// queue opened in arrival order, the "kiv" receiver's named files, and the
// object-extension table a patcher loaded from text is handed.

#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/loadbang.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>

using kivtest::ConsoleCapture;
using kivtest::read_text;
using kivtest::TempTree;

namespace {

// A patcher whose loadbang prints one line with the given source.
std::string printing_patcher(const std::string &what)
{
    return R"({"patcher":{"boxes":[)"
           R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"}},)"
           R"({"box":{"kivclass":"newobj","id":"obj-2","text":"print )" +
           what +
           R"("}}],)"
           R"("lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}}]}})";
}

bool printed(const ConsoleCapture &c, const std::string &source)
{
    for (const auto &l : c.lines())
        if (l.source == source && l.text == "bang")
            return true;
    return false;
}

struct Doc {
    object *p = nullptr;
    explicit Doc(object *x) : p(x) {}
    ~Doc()
    {
        if (p)
            object_free(p);
    }
    Doc(const Doc &) = delete;
    Doc &operator=(const Doc &) = delete;
};

}  // namespace

TEST(DocLoader, PatcherFilesAreKnownByTheirFirstBytes)
{
    struct Case {
        const char *name, *text;
        bool patcher;
    };
    std::string long_one = printing_patcher("long") + std::string(300, ' ');
    const Case cases[] = {
        {"short.kivpat", R"({"patcher":{}})", true},  // shorter than the 256 bytes tested
        {"long.kivpat", long_one.c_str(), true},
        {"other.kivpat", R"({"notes":{}})", false},
        {"empty.kivpat", "", false},
    };
    TempTree tree;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tree.file(c.name, c.text);
        ConsoleCapture console;
        Doc doc(fileload(c.name, tree.id()));
        EXPECT_EQ(doc.p != nullptr, c.patcher);
        if (c.patcher) {
            EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
        } else {
            // Not a patcher and not document text: refused, never evaluated.
            EXPECT_TRUE(console.contains(std::string(c.name) + ": not a patcher document"))
                << ::testing::PrintToString(console.texts());
        }
    }
}

TEST(DocLoader, ABadDocumentGivesOneLineAndNoPatcher)
{
    struct Case {
        std::string text;
        const char *line;
    };
    // A box list whose first box would complain when made, then the
    // element given: a fault anywhere in it must stop the load before
    // anything is made.
    auto after_a_complaint = [](const std::string &element) {
        return R"({"patcher":{"boxes":[{"box":{"kivclass":"newobj","text":"frobnicate"}},)" +
               element + "]}}";
    };
    const char *const unreadable = "error parsing patcher file bad.kivpat: ";
    const Case cases[] = {
        {R"({"patcher":{"boxes":[ )", unreadable},
        {R"({"x":"patcher"})", "patcher file bad.kivpat missing patcher!"},
        {after_a_complaint(R"({"box":{"text":"x",}})"), unreadable},
        {R"({"patcher":{"lines":[{"patchline":{}}, 7 8]}})", unreadable},
        // Faults deep inside a later element are found as well as those
        // between the elements.
        {after_a_complaint(R"({"box":{"text":"x","patching_rect":[0, 01]}})"), unreadable},
        {after_a_complaint(R"({"box":{"text":"x","a":{"b":[1e]}}})"), unreadable},
        {after_a_complaint(R"({"box":{"text":"x \q"}})"), unreadable},
        {after_a_complaint(R"({"box":{"text":"x","a":[[1}]}})"), unreadable},
        {after_a_complaint(R"({"box":{"text":"x","a":{"b":1,}}})"), unreadable},
        {R"({"patcher":{"lines":[{"patchline":{"source":["obj-1",0]}},)"
         R"({"patchline":{"source":["obj-1" 0]}}]}})",
         unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TempTree tree;
        tree.file("bad.kivpat", c.text);
        ConsoleCapture console;
        Doc doc(fileload("bad.kivpat", tree.id()));
        EXPECT_EQ(doc.p, nullptr);
        auto errors = console.texts(CONSOLE_ERROR);
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << errors[0];
    }
}

TEST(DocLoader, ADocumentReadFromItsFileWritesBackTheSameBytes)
{
    std::string source = std::string(KIV_TEST_DATA) + "/patchers/subpatcher.kivpat";
    TempTree tree;
    tree.file("sub.kivpat", read_text(source));
    ConsoleCapture console;
    Doc doc(fileload("sub.kivpat", tree.id()));
    ASSERT_NE(doc.p, nullptr);
    EXPECT_TRUE(console.contains("frobnicate: No such object"));
    t_dictionary *d = dictionary_new();
    jpatcher_appendtodictionary(doc.p, d);
    ASSERT_EQ(dictionary_write(d, "saved.kivpat", tree.id()), 0);
    object_free(d);
    EXPECT_EQ(read_text((tree.root / "saved.kivpat").string()), read_text(source));
}

TEST(DocLoader, LoadbangWaitsWhileSuspended)
{
    std::string text = printing_patcher("held");
    ConsoleCapture console;
    loadbang_suspend();
    Doc doc(lowload_jpatcher_frombuffer(text.c_str(), (long)text.size()));
    ASSERT_NE(doc.p, nullptr);
    EXPECT_FALSE(printed(console, "held"));
    loadbang_resume();
    EXPECT_TRUE(printed(console, "held"));
    // With no text the patcher is empty.
    Doc empty(lowload_jpatcher_frombuffer(nullptr, 0));
    EXPECT_NE(empty.p, nullptr);
    EXPECT_EQ(jpatcher_get_count(empty.p), 0);
}

TEST(DocLoader, NamesTooLongAreRefused)
{
    std::string name(2100, 'a');
    ConsoleCapture console;
    short out = 1;
    EXPECT_EQ(fileload_extended(name.c_str(), 0, 0, 0, nullptr, &out), nullptr);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(console.texts(CONSOLE_ERROR).size(), 1u);
}

TEST(DocLoader, DroppedFilesWaitForTheQueueToBeFlushed)
{
    TempTree tree;
    tree.file("one.kivpat", printing_patcher("one"));
    tree.file("two.kivpat", printing_patcher("two"));
    ConsoleCapture console;
    EXPECT_EQ(dropload("two.kivpat", tree.id()), 1);
    EXPECT_EQ(dropload("one.kivpat", tree.id()), 1);
    EXPECT_TRUE(console.lines().empty());
    dropload_flushqueue();
    std::vector<std::string> sources;
    for (const auto &l : console.lines())
        sources.push_back(l.source);
    EXPECT_EQ(sources, (std::vector<std::string>{"two", "one"}));
}

TEST(DocLoader, TheReceiverOpensAndClosesNamedFiles)
{
    TempTree tree;
    tree.file("named.kivpat", printing_patcher("named"));
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    symbol *name = gensym("loader_test_doc");
    atom a[3];
    atom_setsym(a, name);
    atom_setsym(a + 1, gensym("named.kivpat"));
    atom_setlong(a + 2, tree.id());
    ConsoleCapture console;
    object_method_typed(kiv, gensym("openfile"), 3, a, nullptr);
    ASSERT_NE(name->thing, nullptr);
    EXPECT_TRUE(printed(console, "named"));
    // The name is taken until the file is closed.
    object_method_typed(kiv, gensym("openfile"), 3, a, nullptr);
    EXPECT_TRUE(console.contains("openfile: loader_test_doc: symbol in use"));
    object_method_typed(kiv, gensym("closefile"), 1, a, nullptr);
    EXPECT_EQ(name->thing, nullptr);
    object_method_typed(kiv, gensym("closefile"), 1, a, nullptr);
    EXPECT_TRUE(console.contains("closefile: no patcher associated with loader_test_doc"));
}

TEST(DocLoader, DeviceFilesGiveTheirPatcherChunk)
{
    std::string golden = read_text(std::string(KIV_TEST_DATA) + "/devices/basic.akvd");
    ASSERT_GT(golden.size(), 40u);
    auto chunk = [](const char *type, const std::string &data, uint32_t size) {
        std::string c(type, 4);
        for (int i = 0; i < 4; i++)
            c += (char)((size >> (8 * i)) & 0xff);
        return c + data;
    };
    std::string json = R"({"patcher":{}})";
    struct Case {
        const char *what;
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {"golden", golden, true},
        {"ampf first, others skipped", chunk("ampf", "iiii", 4) + chunk("ptch", json, 14), true},
        {"no ampf", chunk("ptch", json, 14), false},
        {"ptch before ampf", chunk("ptch", json, 14) + chunk("ampf", "aaaa", 4), false},
        {"ampf shorter than its kind", chunk("ampf", "aa", 2) + chunk("ptch", json, 14), false},
        {"size past the end", chunk("ampf", "aaaa", 4) + chunk("ptch", json, 0x7fffffff), false},
        {"skipped chunk past the end", chunk("ampf", "aaaa", 4) + chunk("xxxx", "", 0xffffffff),
         false},
        {"cut header", chunk("ampf", "aaaa", 4) + "ptc", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        tree.file("d.akvd", c.bytes);
        t_handle h = nullptr;
        EXPECT_EQ(loader_loadakvd_tohandle("d.akvd", tree.id(), &h), c.ok ? 0 : -1);
        EXPECT_EQ(h != nullptr, c.ok);
        if (h)
            sysmem_freehandle(h);
    }
    // Opened as a document, the device's patcher runs.
    TempTree tree;
    tree.file("basic.akvd", golden);
    ConsoleCapture console;
    Doc doc(fileload("basic.akvd", tree.id()));
    ASSERT_NE(doc.p, nullptr);
    EXPECT_TRUE(printed(console, "device"));
}

TEST(DocLoader, NamedDocumentsAreFoundOnThePathWithTheirArguments)
{
    TempTree tree;
    tree.file("named.kivpat", printing_patcher("#1"));
    path_setdefault(tree.id(), 0);
    atom args[11];
    for (int i = 0; i < 11; i++)
        atom_setsym(args + i, gensym(("arg" + std::to_string(i + 1)).c_str()));
    ConsoleCapture console;
    // Found without its extension; the first of eleven arguments is #1.
    Doc doc(nameload("named", 11, args, 0));
    ASSERT_NE(doc.p, nullptr);
    EXPECT_TRUE(printed(console, "arg1")) << ::testing::PrintToString(console.texts());
    EXPECT_EQ(nameload("missing-document", 0, nullptr, 0), nullptr);
}

// A document the loader reads itself is taken apart while its patcher is
// built; one a caller hands in stays whole, and so does a document the load
// keeps for the nested loads of the same file (each abstraction below is
// built from the one cached document).
TEST(DocLoader, OnlyTheLoadersOwnDocumentIsTakenApartWhileBuilt)
{
    TempTree tree;
    tree.file("inner.kivpat", printing_patcher("inner"));
    tree.file("outer.kivpat", R"({"patcher":{"boxes":[)"
                              R"({"box":{"kivclass":"newobj","id":"obj-1","text":"inner"}},)"
                              R"({"box":{"kivclass":"newobj","id":"obj-2","text":"inner"}},)"
                              R"({"box":{"kivclass":"newobj","id":"obj-3","text":"inner"}}]}})");
    path_setdefault(tree.id(), 0);
    {
        ConsoleCapture console;
        Doc doc(fileload("outer.kivpat", tree.id()));
        ASSERT_NE(doc.p, nullptr);
        long bangs = 0;
        for (const auto &l : console.lines())
            bangs += l.source == "inner" && l.text == "bang";
        EXPECT_EQ(bangs, 3) << ::testing::PrintToString(console.texts());
    }

    t_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("inner.kivpat", tree.id(), &d), 0);
    {
        Doc doc(jpatcher_load_fromdictionary("inner.kivpat", tree.id(), &d->ob, 0, nullptr));
        ASSERT_NE(doc.p, nullptr);
        EXPECT_EQ(jpatcher_get_count(doc.p), 2);
        EXPECT_EQ(jpatcher_get_linecount(doc.p), 1);
    }
    object *P = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), &P), 0);
    for (const char *list : {"boxes", "lines"}) {
        SCOPED_TRACE(list);
        long n = 0;
        atom *v = nullptr;
        ASSERT_EQ(dictionary_getatoms((t_dictionary *)P, gensym(list), &n, &v), 0);
        ASSERT_GT(n, 0);
        for (long i = 0; i < n; i++)
            EXPECT_NE(object_dictionaryarg(1, v + i), nullptr) << i;
    }
    object_free(d);
}

namespace {

// A chain of n "+ k" boxes, each with a 40-character hint, as a patcher text.
std::string chain_text(int n)
{
    const std::string pad(40, 'x');
    std::string boxes, lines;
    for (int k = 0; k < n; ++k) {
        const std::string id = "\"obj-" + std::to_string(k) + "\"";
        boxes += std::string(k ? "," : "") + R"({"box":{"kivclass":"newobj","id":)" + id +
                 R"(,"text":"+ )" + std::to_string(k) + R"(","hint":")" + pad + R"("}})";
        if (k)
            lines += std::string(k > 1 ? "," : "") + R"({"patchline":{"source":["obj-)" +
                     std::to_string(k - 1) + R"(",0],"destination":[)" + id + ",0]}}";
    }
    return R"({"patcher":{"boxes":[)" + boxes + R"(],"lines":[)" + lines + "]}}";
}

}  // namespace

// A file is read one box and cord at a time while its patcher is built; the
// patcher, what it writes back and what it posts are those of the same text
// read whole, whatever the text holds around and inside its elements.
TEST(DocLoader, AFileReadElementByElementMakesThePatcherOfTheWholeText)
{
    const std::string print = R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"}})";
    const std::string cord =
        R"({"patchline":{"source":["obj-1",0],"destination":["obj-2",0],"midpoints":[5,6,7,8]}})";
    auto printer = [](const std::string &what) {
        return R"({"box":{"kivclass":"newobj","id":"obj-2","text":"print )" + what + R"("}})";
    };
    const std::string cases[] = {
        // Quotes, brackets and escapes inside the box texts.
        R"({"patcher":{"boxes":[)" + print + "," + printer(R"(\"a}]\"\u0041\\ {[)") +
            R"(],"lines":[)" + cord + "]}}",
        // Keys after and between the lists, lines before boxes, blanks.
        R"({ "patcher" : { "lines" : [ )" + cord + R"( ] , "rect" : [ 1, 2, 300, 400 ],)" +
            R"( "boxes" : [ )" + print + " ,\n\t" + printer("x") + R"( ], "bglocked" : 1 } })",
        // A sub-patcher inside a box, and a key after the patcher.
        R"({"patcher":{"boxes":[)" + print + "," +
            R"({"box":{"kivclass":"newobj","id":"obj-2","text":"p inner","patcher":{"boxes":[)" +
            printer("inner") + R"(]}}}],"lines":[)" + cord + R"(]},"other":[1,{"a":null}]})",
        // Texts read whole: doubled lists, an escaped key, an element that
        // is no box, lists that are no arrays.
        R"({"patcher":{"boxes":[)" + print + R"(],"boxes":[)" + printer("second") + "]}}",
        R"({"patcher":{"b\u006fxes":[)" + print + "," + printer("escaped") + "]}}",
        R"({"patcher":{"boxes":[)" + print + ",3," + printer("three") + "]}}",
        R"({"patcher":{"boxes":)" + print + R"(,"lines":"none"}})",
        R"({"patcher":{"boxes":[)" + print + "," + printer("1e5 -0.25 0 true") + "]}}",
        // Ids a box reads as names: a word the arguments replace, an empty
        // one, and cords that find their boxes by them.
        R"({"patcher":{"boxes":[{"box":{"kivclass":"newobj","id":"#1-a","text":"loadbang"}},)"
        R"({"box":{"kivclass":"message","id":"","text":"hi $1"}},)" +
            printer("named") +
            R"(],"lines":[{"patchline":{"source":["#1-a",0],)"
            R"("destination":["",0]}},{"patchline":{"source":["",0],)"
            R"("destination":["obj-2",0]}}]}})",
        // Elements that are not one "box" or "patchline" holding a
        // dictionary: more members, another key, a value of another kind, a
        // box that holds a "box" of its own.
        R"({"patcher":{"boxes":[{"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"},)"
        R"("note":1},{"patchline":{"kivclass":"newobj","text":"print lost"}},{"box":5},)"
        R"({"box":{"kivclass":"newobj","id":"obj-2","text":"print outer","box":)"
        R"({"kivclass":"message","text":"inner"}}}],"lines":[{"patchline":{"source":["obj-1",0],)"
        R"("destination":["obj-2",0]},"x":[]},{"box":{"source":["obj-1",0],"destination":)"
        R"(["obj-2",0]}},{"patchline":[1]}]}})",
        // Long enough that the text behind the boxes and cords built is
        // given back while the rest is still read.
        chain_text(3000),
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE(text.substr(0, 300));
        TempTree tree;
        tree.file("doc.kivpat", text);
        ConsoleCapture streamed_console;
        Doc streamed(fileload("doc.kivpat", tree.id()));
        std::vector<std::string> streamed_lines = streamed_console.texts();
        ASSERT_NE(streamed.p, nullptr);

        t_dictionary *d = nullptr;
        ASSERT_EQ(dictionary_read("doc.kivpat", tree.id(), &d), 0);
        ConsoleCapture whole_console;
        Doc whole(jpatcher_load_fromdictionary("doc.kivpat", tree.id(), &d->ob, 0, nullptr));
        object_free(d);
        ASSERT_NE(whole.p, nullptr);
        loadbang_patcher(whole.p);  // opening a file sends it
        EXPECT_EQ(streamed_lines, whole_console.texts());
        EXPECT_EQ(jpatcher_get_count(streamed.p), jpatcher_get_count(whole.p));
        EXPECT_EQ(jpatcher_get_linecount(streamed.p), jpatcher_get_linecount(whole.p));
        EXPECT_EQ(kivtest::write_document(streamed.p), kivtest::write_document(whole.p));
    }
}

// The table handed to a patcher loaded from text reaches that patcher's
// object extension once: the entries flagged to be passed on also reach its
// sub-patchers, "defaults" stays out without a host that asks for it, and
// neither the next patcher nor one after a failed load finds the table.
TEST(DocLoader, APatcherLoadedWithAPrototypeTakesItOnce)
{
    const std::string text =
        R"({"patcher":{"boxes":[{"box":{"kivclass":"newobj","id":"obj-1","text":"p inner",)"
        R"("patcher":{"boxes":[]}}}]}})";
    t_hashtab *table = hashtab_new(0);
    object *own = (object *)dictionary_new();
    object *passed = (object *)dictionary_new();
    object *defaults = (object *)dictionary_new();
    hashtab_store(table, gensym("own"), own);
    hashtab_storeflags(table, gensym("passed"), passed, 0x200);
    hashtab_store(table, gensym("defaults"), defaults);
    auto entry = [](object *p, const char *key) {
        object *v = nullptr;
        return object_obex_lookup(p, gensym(key), &v) == 0 ? v : nullptr;
    };
    {
        Doc doc(lowload_jpatcher_frombuffer_withobexprototype(text.c_str(), (long)text.size(),
                                                              (object *)table));
        ASSERT_NE(doc.p, nullptr);
        EXPECT_EQ(entry(doc.p, "own"), own);
        EXPECT_EQ(entry(doc.p, "passed"), passed);
        EXPECT_EQ(entry(doc.p, "defaults"), nullptr);
        long index = 0;
        object *sub = object_subpatcher(
            jbox_get_object(jpatcher_getboxfromid(doc.p, gensym("obj-1"))), &index, nullptr);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(entry(sub, "passed"), passed);
        EXPECT_EQ(entry(sub, "own"), nullptr);
        EXPECT_EQ(entry(sub, "#RP"), doc.p);

        Doc next(lowload_jpatcher_frombuffer(text.c_str(), (long)text.size()));
        ASSERT_NE(next.p, nullptr);
        EXPECT_EQ(entry(next.p, "own"), nullptr);
        EXPECT_EQ(entry(next.p, "passed"), nullptr);
    }
    {
        ConsoleCapture console;
        const std::string broken = R"({"patcher":{"boxes":[ )";
        EXPECT_EQ(lowload_jpatcher_frombuffer_withobexprototype(broken.c_str(), (long)broken.size(),
                                                                (object *)table),
                  nullptr);
    }
    Doc after(lowload_jpatcher_frombuffer(text.c_str(), (long)text.size()));
    ASSERT_NE(after.p, nullptr);
    EXPECT_EQ(entry(after.p, "own"), nullptr);
    // The entries were the table's all along: freeing it frees them once.
    object_free(table);
}
