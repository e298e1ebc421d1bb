// The object box: objects made from typed text, "p" sub-patchers whose inlet
// and outlet boxes pass messages through in left-to-right order, placeholders
// for missing classes that grow to fit their cords and write back unchanged,
// and the refusals of text it cannot make.

#include "kiv/atomtext.h"
#include "kiv/docloader.h"
#include "kiv/loadbang.h"
#include "kiv/method.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"
#include "kiv/tokenizer.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::read_text;
using kivtest::write_document;

namespace {

// KIV_TEST_DATA has to be a string literal defined by the build, as the path is assembled from it
// at run time.
std::string fixture(const char *name)
{
    return read_text(std::string(KIV_TEST_DATA) + "/patchers/" + name);
}

// A patcher loaded as a document is, loadbang included.
struct Loaded {
    // Null when the load fails, so a test asserts on it before it calls box() or writes the
    // document.
    object *p = nullptr;
    explicit Loaded(const std::string &text)
        : p(lowload_jpatcher_frombuffer(text.c_str(), (long)text.size()))
    {}
    // Freeing the patcher is itself something a test can observe: the freebang test destroys a
    // Loaded early and reads what was printed while it went.
    ~Loaded()
    {
        if (p)
            object_free(p);
    }
    // The destructor frees p, so a copy would free the same patcher twice.
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
    // Looks in the outermost patcher. Ids repeat between levels, so a box inside a sub-patcher has
    // to be looked up on the inner patcher instead.
    object *box(const char *id) const { return jpatcher_getboxfromid(p, gensym(id)); }
};

// Takes the inner object of a "box" entry, braces included, and pastes it in unchecked. The
// patcher has no cords, so nothing makes a placeholder grow inlets or outlets.
std::string one_box(const std::string &box_json)
{
    return R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,100.0,100.0],"boxes":[{"box":)" +
           box_json + "}],\"lines\":[]}}";
}

// Both the source and the whole text must be equal. For a print box the source is the name typed
// after "print", so "print sum" receiving 42 gives the pair "sum", "42".
bool has_line(const ConsoleCapture &c, const std::string &source, const std::string &text)
{
    for (const auto &l : c.lines())
        if (l.source == source && l.text == text)
            return true;
    return false;
}

}  // namespace

TEST(NewObj, SubpatcherAndPlaceholderRunAndWriteBackByteForByte)
{
    // The same text is the input and the expected output, so the fixture must be laid out exactly
    // as the writer lays out a document.
    std::string text = fixture("subpatcher.kivpat");
    ASSERT_FALSE(text.empty());
    // With KIV_DUMP_NEWOBJ set to the path of a document, the test also loads that document and
    // writes it back beside it with ".out" added. Binary mode keeps the line ends as the writer
    // made them.
    if (const char *dump = std::getenv("KIV_DUMP_NEWOBJ")) {
        Loaded src(read_text(dump));
        std::ofstream(std::string(dump) + ".out", std::ios::binary) << write_document(src.p);
    }
    // The capture has to exist before the document is loaded, because the loadbang prints during
    // the load.
    ConsoleCapture console;
    Loaded doc(text);
    ASSERT_NE(doc.p, nullptr);
    // The trigger fires right to left: 22 reaches the cold inlet of "+" through
    // the right inlet box, then 20 the hot one through the left.
    EXPECT_TRUE(has_line(console, "sum", "42")) << ::testing::PrintToString(console.texts());
    EXPECT_TRUE(has_line(console, "newobj", "frobnicate: No such object"));
    // The placeholder grew the inlets and outlets its cords name.
    object *missing = doc.box("obj-5");
    EXPECT_EQ(jbox_get_bogus(missing), 1);
    EXPECT_EQ(jbox_getnuminlets(missing), 3);
    EXPECT_EQ(jbox_getnumoutlets(missing), 2);
    // The sub-patcher's box shows the patcher's two inlets and its outlet.
    object *sub = doc.box("obj-3");
    EXPECT_EQ(jbox_getnuminlets(sub), 2);
    EXPECT_EQ(jbox_getnumoutlets(sub), 1);
    // This comparison comes after the messages have run, so it also requires that running the
    // patch leaves nothing behind in what is saved.
    EXPECT_EQ(write_document(doc.p), text);
}

TEST(NewObj, InletBoxesAreNumberedLeftToRight)
{
    // The inlets stand in the document at x = 100, 20 and 60, so document order and left-to-right
    // order differ. Sorted by x they are obj-2, obj-3, obj-1, numbered 1, 2, 3; numbering by id or
    // by position in the file would fail.
    std::string text =
        R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,100.0,100.0],"boxes":[)"
        R"({"box":{"kivclass":"newobj","id":"obj-1","text":"p three","patcher":{)"
        R"("fileversion":1,"rect":[0.0,0.0,100.0,100.0],"boxes":[)"
        R"({"box":{"kivclass":"inlet","id":"obj-1","patching_rect":[100.0,0.0,30.0,30.0]}},)"
        R"({"box":{"kivclass":"inlet","id":"obj-2","patching_rect":[20.0,0.0,30.0,30.0]}},)"
        R"({"box":{"kivclass":"inlet","id":"obj-3","comment":"mid","patching_rect":[60.0,0.0,30.0,30.0]}}],)"
        R"("lines":[]}}}],"lines":[]}})";
    Loaded doc(text);
    ASSERT_NE(doc.p, nullptr);
    object *holder = doc.box("obj-1");
    ASSERT_NE(holder, nullptr);
    // The patcher held by the "p" box. "obj-1" names the holder outside and an inlet inside, so
    // the lookups below go to this one.
    object *inner = jbox_get_object(holder);
    ASSERT_EQ(jbox_getnuminlets(holder), 3);
    struct Case {
        const char *id;
        long index;
        const char *assist;
    };
    // An inlet without a comment answers the standard text, and one with a comment answers it in
    // quotes. A null assist skips that check and leaves only the index, which counts from 1.
    for (const Case &c : {Case{"obj-2", 1, "Outputs Incoming Messages to Patcher"},
                          Case{"obj-3", 2, "\"mid\""}, Case{"obj-1", 3, nullptr}}) {
        SCOPED_TRACE(c.id);
        object *b = jpatcher_getboxfromid(inner, gensym(c.id));
        EXPECT_EQ((long)(intptr_t)object_method(b, gensym("getindex")), c.index);
        if (c.assist) {
            // Zeroed, so an assist method that writes nothing compares as an empty string instead
            // of reading leftover bytes.
            char buf[512] = {};
            object_method(b, gensym("assist"), nullptr, (void *)1, (void *)0, buf);
            EXPECT_STREQ(buf, c.assist);
        }
    }
}

TEST(NewObj, AUserInterfaceClassNameMakesABoxOfThatClassInItsPlace)
{
    ConsoleCapture console;
    // The typed name has a capital while the class expected below is "outlet", so the match must
    // not depend on case.
    Loaded doc(one_box(R"({"kivclass":"newobj","id":"obj-1","text":"Outlet @comment out",)"
                       R"("patching_rect":[30.0,40.0,60.0,22.0]})"));
    ASSERT_NE(doc.p, nullptr);
    // A count of 1 shows that the object box was replaced; a new box added beside it would give 2.
    // The id and the position pass to the replacement.
    EXPECT_EQ(jpatcher_get_count(doc.p), 1);
    object *b = doc.box("obj-1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_classname(b), gensym("outlet"));
    t_rect r{};
    jbox_get_patching_rect(b, &r);
    EXPECT_EQ(r.x, 30.0);
    EXPECT_EQ(r.y, 40.0);
    EXPECT_EQ(jbox_getnuminlets(b), 1);
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty()) << ::testing::PrintToString(console.texts());
}

TEST(NewObj, TextThatMakesNothingLeavesAPlaceholder)
{
    struct Case {
        const char *box;
        long bogus, inlets, outlets;
        const char *console;  // the line posted on the box, or ""
    };
    // Only text that was tried and failed counts as bogus. Empty text and "noeval" leave an
    // ordinary box with one inlet and one outlet and no error, whereas the unknown class gets 0
    // and 0, as no cord asks for more.
    const Case cases[] = {
        {R"({"kivclass":"newobj","id":"obj-1","text":""})", 0, 1, 1, ""},
        {R"({"kivclass":"newobj","id":"obj-1","text":"print a","noeval":1})", 0, 1, 1, ""},
        {R"({"kivclass":"newobj","id":"obj-1","text":"nosuch 1 2"})", 1, 0, 0,
         "nosuch: No such object"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        ConsoleCapture console;
        Loaded doc(one_box(c.box));
        ASSERT_NE(doc.p, nullptr);
        object *b = doc.box("obj-1");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(jbox_get_bogus(b), c.bogus);
        EXPECT_EQ(jbox_getnuminlets(b), c.inlets);
        EXPECT_EQ(jbox_getnumoutlets(b), c.outlets);
        if (*c.console)
            EXPECT_TRUE(console.contains(c.console)) << ::testing::PrintToString(console.texts());
        else
            EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
    }
}

TEST(NewObj, SavedMessagesReachOnlyTheLoadTimeReceivers)
{
    // A document's "save" messages may not reach global receivers such as "kiv".
    ConsoleCapture console;
    Loaded doc(one_box(R"({"kivclass":"newobj","id":"obj-1","text":"thing",)"
                       R"("save":["kiv","quit",";"]})"));
    ASSERT_NE(doc.p, nullptr);
    EXPECT_TRUE(console.contains("kiv: document messages may only reach #N, #B and #P"))
        << ::testing::PrintToString(console.texts());
    // The refused message makes no object, so the box is left as a placeholder.
    EXPECT_EQ(jbox_get_bogus(doc.box("obj-1")), 1);
}

// The bang has to cross a cord to "print closing" inside the same dying patcher, so freebang must
// fire while the print object and the cord still work.
TEST(NewObj, FreebangBangsOnceAsItsPatcherIsFreed)
{
    std::string text =
        R"({"patcher":{"boxes":[)"
        R"({"box":{"kivclass":"newobj","id":"obj-1","text":"p inner","patcher":{"boxes":[)"
        R"({"box":{"kivclass":"newobj","id":"obj-1","text":"freebang"}},)"
        R"({"box":{"kivclass":"newobj","id":"obj-2","text":"print closing"}}],)"
        R"("lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}}]}}}],)"
        R"("lines":[]}})";
    ConsoleCapture console;
    // Held by pointer so that the patcher can be freed in mid-test, while the console is still
    // being captured.
    auto doc = std::make_unique<Loaded>(text);
    ASSERT_NE(doc->p, nullptr);
    // Loading alone must not fire it, or the count below could be reached without the free.
    EXPECT_FALSE(has_line(console, "closing", "bang"));
    doc.reset();
    auto lines = console.lines();
    // Counted instead of searched for, so that a second bang, say one for the inner and one for
    // the outer patcher, fails the test.
    long bangs = std::count_if(lines.begin(), lines.end(), [](const auto &l) {
        return l.source == "closing" && l.text == "bang";
    });
    EXPECT_EQ(bangs, 1);
}

TEST(NewObj, AbstractionsLoadFromTheSearchPathWithTheBoxArguments)
{
    // "shout" prints its first argument's name on loadbang and passes its
    // inlet to its outlet through "+ 1"; "selfish" names itself.
    auto patcher = [](const std::string &boxes, const std::string &lines) {
        return R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,100.0,100.0],"boxes":[)" + boxes +
               R"(],"lines":[)" + lines + "]}}";
    };
    // The text goes into the JSON without escaping, so it must hold no quotes or backslashes. The
    // same goes for the patcher builder above.
    auto box = [](const char *id, const char *cls, const char *text) {
        return std::string(R"({"box":{"kivclass":")") + cls + R"(","id":")" + id + R"(","text":")" +
               text + R"("}})";
    };
    // Joins outlet 0 to inlet 0.
    auto line = [](const char *from, const char *to) {
        return std::string(R"({"patchline":{"source":[")") + from + R"(",0],"destination":[")" +
               to + R"(",0]}})";
    };
    kivtest::TempTree tree;
    // "#1" stands for the first argument of the box that loads the file: "shout hello" makes
    // "print hello" inside, so its bang is printed under "hello".
    tree.file("shout.kivpat",
              patcher(box("obj-1", "newobj", "loadbang") + "," + box("obj-2", "newobj", "print #1"),
                      line("obj-1", "obj-2")));
    tree.file("selfish.kivpat", patcher(box("obj-1", "newobj", "selfish"), ""));
    // Two boxes use one file with different arguments, which shows that the replacement is made
    // for each box and not once for the file.
    tree.file("main.kivpat", patcher(box("obj-1", "newobj", "shout hello") + "," +
                                         box("obj-2", "newobj", "shout again"),
                                     ""));
    {
        ConsoleCapture console;
        object *p = fileload("main.kivpat", tree.id());
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(has_line(console, "hello", "bang"))
            << ::testing::PrintToString(console.texts());
        EXPECT_TRUE(has_line(console, "again", "bang"));
        EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
        // An abstraction box holds a patcher, just as a typed "p" box does.
        object *held = jbox_get_object(jpatcher_getboxfromid(p, gensym("obj-1")));
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(object_classname(held), gensym("jpatcher"));
        object_free(p);
    }
    {
        ConsoleCapture console;
        object *p = fileload("selfish.kivpat", tree.id());
        ASSERT_NE(p, nullptr);
        // The outer file still loads. Only the box inside that names the same file is refused,
        // which stops the recursion at its first step, and that box then reports a missing object.
        EXPECT_TRUE(console.contains("patcher attempting to load itself: selfish.kivpat"));
        EXPECT_TRUE(console.contains("selfish: No such object"));
        object_free(p);
    }
}

// Commas in an object box are ordinary characters: expr reads the
// arguments of its functions from them, the box saves its text unchanged,
// and the comma test refuses nothing. A "list" sent by name to an object
// without a "list" method ("+") takes the default handling, as through a
// cord: 6 into the right inlet, then 5 into the left.
TEST(NewObj, CommasReachExprAndAListByNameSpreadsOverTheInlets)
{
    // Each expression receives 3. In order: 9 + 1 = 10; 7 - 1 = 6; min(3, 2) = 2, the larger of 2
    // and 1 is 2, times 100 = 200; atan2(0, 3) = 0, printed with decimals because the result is a
    // float.
    struct Case {
        const char *text, *print, *result;
    } cases[] = {
        {"expr pow($i1, 2) + 1", "r1", "10"},
        {"expr vav($i1, 7) - min($i1, 1)", "r2", "6"},  // "vav" is the larger of two
        {"expr vav(min($i1, 2), 1) * 100", "r3", "200"},
        {"expr atan2(0, $i1)", "r4", "0.000000"},
    };
    // The loadbang makes the message box send 3 to every expr box added below. The "+" and its
    // print are apart from that chain, and the "varname" is the name by which the script message
    // finds the "+" later.
    std::string boxes = R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"}},)"
                        R"({"box":{"kivclass":"message","id":"obj-2","text":"3"}},)"
                        R"({"box":{"kivclass":"newobj","id":"obj-3","text":"+","varname":"a"}},)"
                        R"({"box":{"kivclass":"newobj","id":"obj-4","text":"print sum"}})";
    std::string lines = R"({"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}},)"
                        R"({"patchline":{"source":["obj-3",0],"destination":["obj-4",0]}})";
    // Ids from 10 up stay clear of obj-1 to obj-4. Each case takes two in a row: obj-10 and
    // obj-11, then obj-12 and obj-13.
    int k = 10;
    for (const Case &c : cases) {
        std::string expr = "obj-" + std::to_string(k++), print = "obj-" + std::to_string(k++);
        boxes += R"(,{"box":{"kivclass":"newobj","id":")" + expr + R"(","text":")" + c.text +
                 R"("}},{"box":{"kivclass":"newobj","id":")" + print + R"(","text":"print )" +
                 c.print + R"("}})";
        lines += R"(,{"patchline":{"source":["obj-2",0],"destination":[")" + expr +
                 R"(",0]}},{"patchline":{"source":[")" + expr + R"(",0],"destination":[")" + print +
                 R"(",0]}})";
    }
    kivtest::TempTree tree;
    tree.file("commas.kivpat", R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,400.0,400.0],)"
                               R"("boxes":[)" +
                                   boxes + R"(],"lines":[)" + lines + "]}}");
    ConsoleCapture console;
    object *p = fileload("commas.kivpat", tree.id());
    ASSERT_NE(p, nullptr);
    for (const Case &c : cases)
        EXPECT_TRUE(has_line(console, c.print, c.result))
            << c.text << "\n"
            << ::testing::PrintToString(console.texts());
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty()) << ::testing::PrintToString(console.texts());
    // The search includes the quotes around the text, so a space added or lost next to a comma
    // fails.
    const std::string saved = write_document(p);
    for (const Case &c : cases)
        EXPECT_NE(saved.find(std::string("\"") + c.text + "\""), std::string::npos) << c.text;

    // atom_setparse allocates the atoms, and they are released with sysmem_freeptr after the call.
    long n = 0;
    atom *v = nullptr;
    atom_setparse(&n, &v, "send a 5 6");
    object_method_typed(p, gensym("script"), n, v, nullptr);
    sysmem_freeptr(v);
    // 5 + 6 = 11. The right inlet must be filled first, since the left one triggers the sum and
    // would print it without the 6.
    EXPECT_TRUE(has_line(console, "sum", "11")) << ::testing::PrintToString(console.texts());
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty()) << ::testing::PrintToString(console.texts());
    object_free(p);

    // The old rule set ignores the options: its separators are refused.
    const long previous = cmdlex_setoldreadatom(1);
    {
        ConsoleCapture old_rules;
        Loaded doc(one_box(R"({"kivclass":"newobj","id":"obj-1","text":"print a, b"})"));
        ASSERT_NE(doc.p, nullptr);
        EXPECT_EQ(jbox_get_bogus(doc.box("obj-1")), 1);
        EXPECT_TRUE(old_rules.contains("object box has comma or semicolon"));
    }
    // The setting is global to the process, so the previous value goes back before other tests
    // read text.
    cmdlex_setoldreadatom(previous);
}

TEST(NewObj, RetypingASubpatcherKeepsItsPatcher)
{
    Loaded doc(one_box(R"({"kivclass":"newobj","id":"obj-1","text":"p one"})"));
    ASSERT_NE(doc.p, nullptr);
    object *b = doc.box("obj-1");
    object *held = jbox_get_object(b);
    ASSERT_NE(held, nullptr);
    object *field = jbox_get_textfield(b);
    ASSERT_NE(field, nullptr);
    // Setting the text only edits the field; "enter" is what makes the box act on it.
    textfield_settext((t_textfield *)field, "patcher two");
    object_method(b, gensym("enter"));
    // Equal pointers mean that neither the box nor its patcher was rebuilt, so whatever the
    // patcher contains survives the change from "p one" to "patcher two".
    EXPECT_EQ(doc.box("obj-1"), b);
    EXPECT_EQ(jbox_get_object(b), held);
}

TEST(NewObj, ABoxNeverShownMakesItsTextFieldWhenFirstAskedFor)
{
    struct Case {
        const char *box;
        const char *text;
        bool field_at_once;  // its dictionary sets an attribute of the field
    };
    // The texts include runs of spaces, empty text and a class that does not exist, since each
    // must read the same with and without a field. Only the last case sets an attribute of the
    // field, its colour, which forces the field to be made during the load.
    const Case cases[] = {
        {R"({"kivclass":"newobj","id":"obj-1","text":"+ 1","patching_rect":[5.0,5.0,40.0,22.0]})",
         "+ 1", false},
        {R"({"kivclass":"newobj","id":"obj-1","text":"",)"
         R"("patching_rect":[5.0,5.0,40.0,22.0]})",
         "", false},
        {R"({"kivclass":"newobj","id":"obj-1","text":"print a  long   name",)"
         R"("linecount":2,"patching_rect":[5.0,5.0,40.0,35.0]})",
         "print a  long   name", false},
        {R"({"kivclass":"newobj","id":"obj-1","text":"nosuch 1 2",)"
         R"("patching_rect":[5.0,5.0,40.0,22.0]})",
         "nosuch 1 2", false},
        {R"({"kivclass":"newobj","id":"obj-1","text":"+ 1","textcolor":[1.0,0.0,0.0,1.0],)"
         R"("patching_rect":[5.0,5.0,40.0,22.0]})",
         "+ 1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        ConsoleCapture console;
        // Two loads of the same document: one is never asked for its field, the other is, and
        // their written forms are compared.
        Loaded lazy(one_box(c.box)), asked(one_box(c.box));
        ASSERT_NE(lazy.p, nullptr);
        ASSERT_NE(asked.p, nullptr);
        // The member is read directly because jbox_get_textfield would make the field and spoil
        // the check.
        auto *b = (t_jbox *)lazy.box("obj-1");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->b_textfield != nullptr, c.field_at_once);
        EXPECT_STREQ(jbox_get_text(&b->b_ob), c.text);
        // Written untouched, the box writes what a box whose field was made
        // writes, and asking for its text made no field.
        auto *tf = (t_textfield *)jbox_get_textfield(asked.box("obj-1"));
        ASSERT_NE(tf, nullptr);
        EXPECT_EQ(write_document(lazy.p), write_document(asked.p));
        EXPECT_EQ(b->b_textfield != nullptr, c.field_at_once);
        // The field made late holds the text and the object box's settings,
        // and knows its box is ready.
        EXPECT_STREQ(textfield_getptr(tf), c.text);
        // From here on the checks read the field of the second copy, which jbox_get_textfield made
        // in the cases where loading did not.
        EXPECT_EQ(object_attr_getchar(tf, gensym("ready")), 1);
        EXPECT_EQ(object_attr_getchar(tf, gensym("editwhenunlocked")), 1);
        EXPECT_EQ(textfield_get_autofixwidth(tf), 1);
        EXPECT_EQ(textfield_get_editonclick(tf), 0);
        EXPECT_EQ(textfield_get_wantsreturn(tf), 0);
        double colour[4] = {};
        // The returned count of 4 matters: with the array zeroed, a failed read would look like
        // the red of 0 expected in the default cases.
        EXPECT_EQ(object_attr_getdouble_array(tf, gensym("textcolor"), 4, colour), 4);
        EXPECT_EQ(colour[0], c.field_at_once ? 1.0 : 0.0);
        // The first call makes the field of the untouched box and the second must return the same
        // one. It has to come after the checks that no field exists.
        EXPECT_EQ(jbox_get_textfield(&b->b_ob), jbox_get_textfield(&b->b_ob));
        // The text now comes from a box that has a field and must match what was read before there
        // was one.
        EXPECT_STREQ(jbox_get_text(&b->b_ob), c.text);
    }
}
