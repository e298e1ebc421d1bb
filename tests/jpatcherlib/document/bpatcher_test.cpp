// The sub-patcher box: a document holding a patcher by file (with
// arguments), an embedded one, a "p" sub-patcher and a missing class loads,
// runs its loadbangs and writes back the same file; a missing file leaves a placeholder that keeps its name; the
// embedded patcher of a file can be taken out ("extract"); the old-format
// line keeps at most 256 arguments.

#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivtest::ConsoleCapture;
using kivtest::read_text;
using kivtest::TempTree;

namespace {

// The file-based box in these tests shows this patcher. Its loadbang fires while the document
// loads and goes to "print #1", so the console line's source tells what replaced #1: the first
// argument, or "0" when there is none. The single inlet and outlet boxes, joined by a cord, give
// the box one inlet and one outlet.
const char kInner[] =
    R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,200.0,200.0],"boxes":[)"
    R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang","patching_rect":[10.0,10.0,60.0,22.0]}},)"
    R"({"box":{"kivclass":"newobj","id":"obj-2","text":"print #1","patching_rect":[10.0,50.0,60.0,22.0]}},)"
    R"({"box":{"kivclass":"inlet","id":"obj-3","patching_rect":[100.0,10.0,30.0,30.0]}},)"
    R"({"box":{"kivclass":"outlet","id":"obj-4","patching_rect":[100.0,90.0,30.0,30.0]}}],)"
    R"("lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}},)"
    R"({"patchline":{"source":["obj-3",0],"destination":["obj-4",0]}}]}})";

// Source and text must match on the same line, so a "bang" from another patcher's print does not
// count.
bool has_line(const ConsoleCapture &c, const std::string &source, const std::string &text)
{
    for (const auto &l : c.lines())
        if (l.source == source && l.text == text)
            return true;
    return false;
}

// Goes through a real file, so a comparison covers the written text and not just the dictionary's
// content. The temporary dictionary is freed here; the patcher stays the caller's to free.
std::string saved(object *p, const TempTree &tree, const char *name)
{
    t_dictionary *d = dictionary_new();
    jpatcher_appendtodictionary(p, d);
    dictionary_write(d, name, tree.id());
    object_free(d);
    return read_text((tree.root / name).string());
}

}  // namespace

// The data file is both the input and the expected output. It therefore has to be in exactly the
// form the writer produces, byte for byte: a change in key order, spacing or number format fails
// the last comparison even if the document means the same.
TEST(Bpatcher, ByFileAndEmbeddedTheyRunAndWriteBackTheSameFile)
{
    TempTree tree;
    tree.file("inner.kivpat", kInner);
    const std::string golden = read_text(std::string(KIV_TEST_DATA) + "/patchers/bpatcher.kivpat");
    // An empty text cannot load, so the test stops here, at the cause, rather than at the null
    // patcher further down.
    ASSERT_FALSE(golden.empty());
    tree.file("main.kivpat", golden);
    // Capture has to begin before the load, because the loadbangs print and the missing file is
    // reported while fileload runs.
    ConsoleCapture console;
    object *p = fileload("main.kivpat", tree.id());
    ASSERT_NE(p, nullptr);
    // The file-based one got its arguments, the embedded one the document's.
    EXPECT_TRUE(has_line(console, "fromfile", "bang")) << ::testing::PrintToString(console.texts());
    EXPECT_TRUE(has_line(console, "embedded", "bang"));
    // A box whose file is missing costs an error line, not the document: fileload has already
    // answered a patcher by now.
    EXPECT_TRUE(console.contains("bpatcher: error loading patcher nothere.kivpat"))
        << ::testing::PrintToString(console.texts());
    // The shown patcher's inlet and outlet boxes are the box's own.
    object *byfile = jpatcher_getboxfromid(p, gensym("obj-1"));
    ASSERT_NE(byfile, nullptr);
    EXPECT_EQ(jbox_getnuminlets(byfile), 1);
    EXPECT_EQ(jbox_getnumoutlets(byfile), 1);
    // The object of a box that loaded its patcher is that patcher; a box with nothing loaded
    // answers itself, as the "replace" cases further down rely on.
    EXPECT_EQ(object_classname(jbox_get_object(byfile)), gensym("jpatcher"));
    // Saved under another name than main.kivpat and compared with the text read at the start. What
    // the load changed in memory, such as the replaced #1, must not reach the file.
    EXPECT_EQ(saved(p, tree, "saved.kivpat"), golden);
    object_free(p);
}

// With "extract" the named file serves as a holder: the box shows the patcher embedded in the
// holder's own bpatcher box, not the holder itself. The position comes from the loading document
// and the size from the holder's box, so 40, 40, 200, 200 becomes 40, 40, 77, 33.
TEST(Bpatcher, ExtractShowsTheEmbeddedPatcherOfTheFileAtItsSize)
{
    TempTree tree;
    // The id "obj-1" occurs both in the holder and inside its embedded patcher; ids need to be
    // unique just within one patcher.
    const std::string holder =
        R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,200.0,200.0],"boxes":[)"
        R"({"box":{"kivclass":"bpatcher","id":"obj-1","embed":1,"patching_rect":[5.0,5.0,77.0,33.0],)"
        R"("patcher":{"fileversion":1,"rect":[0.0,0.0,50.0,50.0],"boxes":[)"
        R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"}},)"
        R"({"box":{"kivclass":"newobj","id":"obj-2","text":"print taken"}}],)"
        R"("lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}}]}}}],)"
        R"("lines":[]}})";
    tree.file("holder.kivpat", holder);
    tree.file("main.kivpat",
              R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,300.0,300.0],"boxes":[)"
              R"({"box":{"kivclass":"bpatcher","id":"obj-1","name":"holder.kivpat","extract":1,)"
              R"("patching_rect":[40.0,40.0,200.0,200.0]}}],"lines":[]}})");
    ConsoleCapture console;
    object *p = fileload("main.kivpat", tree.id());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(has_line(console, "taken", "bang"));
    object *box = jpatcher_getboxfromid(p, gensym("obj-1"));
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    // 40 is the loading document's x; the holder's box has 5.
    EXPECT_EQ(r.x, 40.0);
    EXPECT_EQ(r.width, 77.0);
    EXPECT_EQ(r.height, 33.0);
    object *shown = jbox_get_object(box);
    ASSERT_NE(shown, nullptr);
    // The embedded patcher has two boxes and the holder has one, so the count shows which of them
    // was taken.
    EXPECT_EQ(jpatcher_get_count(shown), 2);
    object_free(p);
}

// Calls the class's "stdargs" method directly, as it turns an old-format line into dictionary
// entries. The atoms are, in order: four for the rectangle, two for the offset, the file name, the
// flags, then the arguments.
TEST(Bpatcher, OldLinesKeepTheirRectOffsetNameFlagsAndAtMost256Arguments)
{
    kivclass *c = class_findbyname(gensym("box"), gensym("bpatcher"));
    ASSERT_NE(c, nullptr);
    using Stdargs = long (*)(t_dictionary *, symbol *, long, atom *);
    // class_method answers a generic method pointer. It has to be cast back to the function's true
    // signature before the call, or the arguments would be passed wrongly.
    auto stdargs =
        reinterpret_cast<Stdargs>(reinterpret_cast<void (*)()>(class_method(c, gensym("stdargs"))));
    ASSERT_NE(stdargs, nullptr);
    struct Case {
        long extra;  // arguments after the flags
        long kept;
    };
    // No arguments, a few, and more than fit: of 300 the first 256 places are filled and the other
    // 44 dropped, without the call failing.
    for (const Case &k : {Case{0, 0}, Case{3, 3}, Case{300, 256}}) {
        SCOPED_TRACE(k.extra);
        // Eight fixed atoms come before the arguments, so the longest line here has 308.
        std::vector<atom> line(8 + (size_t)k.extra);
        for (long i = 0; i < 6; i++)
            atom_setlong(&line[(size_t)i], 10 * (i + 1));
        atom_setsym(&line[6], gensym("inner.kivpat"));
        // The flags 3 must turn "embed" on, which is checked below.
        atom_setlong(&line[7], 3);
        for (long i = 0; i < k.extra; i++)
            atom_setlong(&line[8 + (size_t)i], i);
        t_dictionary *d = dictionary_new();
        EXPECT_EQ(stdargs(d, gensym("bpatcher"), (long)line.size(), line.data()), 0);
        long n = 0;
        atom *v = nullptr;
        dictionary_getatoms(d, gensym("patching_rect"), &n, &v);
        ASSERT_EQ(n, 4);
        // The first six atoms are 10, 20, 30, 40, 50 and 60, so index 3, the last number of the
        // rectangle, is 40.
        EXPECT_EQ(atom_getfloat(v + 3), 40.0);
        dictionary_getatoms(d, gensym("offset"), &n, &v);
        EXPECT_EQ(n, 2);
        symbol *name = nullptr;
        dictionary_getsym(d, gensym("name"), &name);
        EXPECT_EQ(name, gensym("inner.kivpat"));
        int64_t embed = 0;
        dictionary_getlong(d, gensym("embed"), &embed);
        EXPECT_EQ(embed, 1);
        // Cleared because n still holds the offset's 2; a line without arguments may leave no
        // "args" entry to overwrite it.
        n = 0;
        dictionary_getatoms(d, gensym("args"), &n, &v);
        EXPECT_EQ(n, k.kept);
        object_free(d);
    }
    // Six atoms only: the rectangle and the offset; fewer: refused.
    std::vector<atom> six(6);
    for (atom &a : six)
        atom_setlong(&a, 1);
    t_dictionary *d = dictionary_new();
    EXPECT_EQ(stdargs(d, gensym("bpatcher"), 6, six.data()), 0);
    // Without a seventh atom there is no name, and no empty entry is made for it.
    EXPECT_FALSE(dictionary_hasentry(d, gensym("name")));
    // Five atoms cannot fill the rectangle and the offset, so the line is refused with -1.
    EXPECT_EQ(stdargs(d, gensym("bpatcher"), 5, six.data()), -1);
    object_free(d);
}

// The text of a "newobj" box can name a class that has its own box. The document then ends up with
// a bpatcher box in place of the object box, under the same id and at the same position.
TEST(Bpatcher, TypedIntoAnObjectBoxItTakesTheBoxPlace)
{
    TempTree tree;
    tree.file("inner.kivpat", kInner);
    struct Case {
        const char *text, *printed;
    };
    // The second case covers the other way to write it: attributes after "@", and a class name
    // found in spite of its capitals.
    const Case cases[] = {
        {"bpatcher inner.kivpat", "0"},  // the second word names the file; no arguments
        {"BPatcher @name inner.kivpat @args typed", "typed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        tree.file(
            "main.kivpat",
            std::string(R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,300.0,300.0],"boxes":[)"
                        R"({"box":{"kivclass":"newobj","id":"obj-7","text":")") +
                c.text + R"(","patching_rect":[40.0,50.0,60.0,22.0]}}],"lines":[]}})");
        ConsoleCapture console;
        object *p = fileload("main.kivpat", tree.id());
        ASSERT_NE(p, nullptr);
        // One box, so the object box was replaced and not left beside the new one.
        EXPECT_EQ(jpatcher_get_count(p), 1);
        object *box = jpatcher_getboxfromid(p, gensym("obj-7"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(object_classname(box), gensym("bpatcher"));
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        EXPECT_EQ(r.x, 40.0);
        EXPECT_EQ(r.y, 50.0);
        std::vector<std::string> sources;
        for (const auto &l : console.lines())
            sources.push_back(l.source);
        // The sources are gathered for the failure message, which then shows what #1 really
        // became.
        EXPECT_TRUE(has_line(console, c.printed, "bang")) << ::testing::PrintToString(sources);
        object_free(p);
    }
}

TEST(Bpatcher, AttributesAndMessagesChangeWhatIsShown)
{
    TempTree tree;
    tree.file("inner.kivpat", kInner);
    tree.file(
        "main.kivpat",
        R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,300.0,300.0],"boxes":[)"
        R"({"box":{"kivclass":"bpatcher","id":"obj-1","name":"inner.kivpat","args":["a"],)"
        R"("bgcolor":[0.5,0.5,0.5,1.0],"patching_rect":[40.0,40.0,200.0,200.0]}}],"lines":[]}})");
    ConsoleCapture console;
    object *p = fileload("main.kivpat", tree.id());
    ASSERT_NE(p, nullptr);
    object *box = jpatcher_getboxfromid(p, gensym("obj-1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(object_attr_getsym(box, gensym("name")), gensym("inner.kivpat"));
    EXPECT_EQ(object_attr_getlong(box, gensym("embed")), 0);
    long n = 0;
    atom *v = nullptr;
    // The value comes back in memory the caller owns when n and v start as zero and null, hence
    // the sysmem_freeptr below.
    ASSERT_EQ(object_attr_getvalueof(box, gensym("args"), &n, &v), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getsym(v), gensym("a"));
    sysmem_freeptr(v);
    double colour[4] = {};
    object_attr_getdouble_array(box, gensym("bgcolor"), 4, colour);
    EXPECT_EQ(colour[0], 0.5);
    object *shown = jbox_get_object(box);
    // A patcher loaded by file counts as an abstraction. The embed switch below turns this off and
    // on again.
    EXPECT_EQ(object_attr_getlong(shown, gensym("abstraction")), 1);

    // Embedding keeps the shown patcher, no longer an abstraction; leaving
    // it loads the file again.
    object_attr_setlong(box, gensym("embed"), 1);
    EXPECT_EQ(jbox_get_object(box), shown);
    EXPECT_EQ(object_attr_getlong(shown, gensym("abstraction")), 0);
    object_attr_setlong(box, gensym("embed"), 0);
    // The box is asked again instead of using the old pointer: leaving embed loads the file anew,
    // so the patcher in "shown" may be gone.
    EXPECT_EQ(object_classname(jbox_get_object(box)), gensym("jpatcher"));
    EXPECT_EQ(object_attr_getlong(jbox_get_object(box), gensym("abstraction")), 1);

    struct Case {
        const char *message;
        const char *name;
        bool loaded;
    };
    // The failing name comes first, so the second case also shows that a box left without a
    // patcher can load one again.
    const Case cases[] = {{"replace", "nothere.kivpat", false}, {"replace", "inner.kivpat", true}};
    for (const Case &c : cases) {
        atom a;
        atom_setsym(&a, gensym(c.name));
        object_method_typed(box, gensym(c.message), 1, &a, nullptr);
        // A box with no patcher loaded answers itself as its object.
        EXPECT_EQ(jbox_get_object(box) != box, c.loaded) << c.name;
    }
    EXPECT_TRUE(console.contains("bpatcher: error loading patcher nothere.kivpat"));
    object *fresh = jpatcher_new_fromdictionary(nullptr);
    // The box takes the new patcher over: it is not freed here, just the document is.
    object_method(box, gensym("setpatcher"), fresh);
    EXPECT_EQ(jbox_get_object(box), fresh);
    object_free(p);
}

// The box kept the document's nested array or dictionary among its
// arguments and handed it to the patcher it loaded, which freed it under the
// document.
TEST(Bpatcher, ArgumentsHoldingANestedValueAreIgnored)
{
    kivtest::register_test_boxes();
    // One list holds an array inside it, the other is a dictionary instead of a list. In the
    // first, the plain "a" goes too: the whole list is dropped, not just its nested part.
    for (const char *args : {R"(["a",[1,2]])", R"({"x":1})"}) {
        SCOPED_TRACE(args);
        const std::string text =
            std::string(R"({"patcher":{"boxes":[{"box":{"kivclass":"bpatcher","id":"obj-1",)") +
            R"("embed":1,"patching_rect":[0.0,0.0,50.0,50.0],"args":)" + args +
            R"(,"patcher":{"boxes":[],"lines":[]}}}],"lines":[]}})";
        object *p = kivtest::load_document(text);
        ASSERT_NE(p, nullptr);
        object *box = jpatcher_getboxfromid(p, gensym("obj-1"));
        ASSERT_NE(box, nullptr);
        // Starts at -1, so the 0 expected below must have been written by the call.
        long n = -1;
        atom *v = nullptr;
        ASSERT_EQ(object_attr_getvalueof(box, gensym("args"), &n, &v), 0);
        EXPECT_EQ(n, 0);
        sysmem_freeptr(v);
        // The dropped arguments must not come back when the document is saved.
        EXPECT_EQ(kivtest::write_document(p).find("\"args\""), std::string::npos);
        object_free(p);
    }
}
