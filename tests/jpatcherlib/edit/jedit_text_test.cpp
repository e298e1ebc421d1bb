// Undoable edits of what boxes are: typing into a box (also when the box
// makes its object anew), transforms, class defaults (also at load), single
// bend points, replacement by a file, pastes into sub-patchers and of named
// dictionaries. Each is one step whose undo gives back the exact document
// and whose redo gives the document after it; the recorded steps replay
// from an editor log's JSON.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/attrquery.h"
#include "kiv/dictobj.h"
#include "kiv/jedit.h"
#include "kiv/jundo.h"
#include "kiv/patcher.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"
#include "kiv/textfield.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace kivtest;
namespace fs = std::filesystem;

namespace {

// "kivtest.styled": a user-interface box whose attributes declare defaults
// in each of the ways the defaults command tells apart.
struct Styled {
    // It has to stay the first member: styled_new casts a Styled pointer to an object pointer and
    // stores it in b_object, which works while both share one address.
    t_jbox box;
    int64_t shade;     // default 7, an appearance default
    int64_t plain;     // default 4, no appearance default
    int64_t oldstyle;  // a named default only
    symbol *style;
};

// Declared ahead because the two functions need each other: styled_class takes the address of
// styled_new, and styled_new calls styled_class to allocate.
void *styled_new(symbol *, long argc, atom *argv);
void styled_free(Styled *x) { jbox_free(&x->box); }

// The class is built inside a static initialiser, which C++ runs once however often the function
// is called, so each fixture's SetUp can ask for it without registering it twice.
kivclass *styled_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.styled", as_method(styled_new), as_method(styled_free),
                                sizeof(Styled), nullptr, ATOM_GIMME, 0);
        // Matches the way styled_new reads its arguments: it looks for a dictionary among the
        // atoms and takes the attribute values from it.
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        symbol *lng = gensym("long");
        for (const char *name : {"shade", "plain", "oldstyle"}) {
            // Picks the byte offset that belongs to the name. A name that matches neither string
            // falls through to oldstyle, so a further entry in the loop's list needs a branch of
            // its own or it would share that field.
            const size_t at = !std::strcmp(name, "shade")   ? offsetof(Styled, shade)
                              : !std::strcmp(name, "plain") ? offsetof(Styled, plain)
                                                            : offsetof(Styled, oldstyle);
            class_addattr(k, (object *)attr_offset_new(name, lng, 0, nullptr, nullptr, at));
            // The tests compare whole written documents, so an attribute has to be saved for a
            // change of its value to show up in expect_one_step.
            class_attr_addattr_parse(k, gensym(name), "save", lng, 0, "1");
        }
        // shade carries both marks, a default and an appearance default, and is the one number the
        // defaults command is expected to reset (3 becomes 7).
        class_attr_addattr_parse(k, gensym("shade"), "default", lng, 0, "7");
        class_attr_addattr_parse(k, gensym("shade"), "appearance_default", lng, 0, "1");
        // A default without the appearance mark: the defaults command must leave this value alone,
        // so a 2 stays 2 and does not become 4.
        class_attr_addattr_parse(k, gensym("plain"), "default", lng, 0, "4");
        // Names its default instead of giving a value. The attribute queries still count it as
        // having a default, but the defaults command keeps the value and posts a console message.
        class_attr_addattr_parse(k, gensym("oldstyle"), "defaultname", gensym("symbol"), 0,
                                 "oldstyle_color");
        class_attr_addattr_parse(k, gensym("oldstyle"), "appearance_default", lng, 0, "1");
        // A box attribute with an appearance default is still the box's own.
        class_attr_addattr_parse(k, gensym("hidden"), "appearance_default", lng, 0, "1");
        // Declares no default in any form, yet the defaults command is expected to put it back to
        // the symbol styled_new starts with.
        class_addattr(k, (object *)attr_offset_new("style", gensym("symbol"), 0, nullptr, nullptr,
                                                   offsetof(Styled, style)));
        class_attr_addattr_parse(k, gensym("style"), "save", lng, 0, "1");
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// Order matters here: the starting values are written before the dictionary is processed, so
// stored values win over them. With "shade":3 and no "plain" in the dictionary the box ends up
// with shade 3 and plain 4. jbox_ready comes last, when the fields are filled.
void *styled_new(symbol *, long argc, atom *argv)
{
    Styled *x = (Styled *)object_alloc(styled_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    x->shade = 7;
    x->plain = 4;
    x->style = gensym("");
    if (t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv))
        attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// A transform of "kivtest.transformable": a node box whose value is 5.
void transform_tonode5(object *, t_dictionary **d)
{
    *d = dictionary_fromjson(R"({"kivclass":"kivtest.node","numinlets":2,"numoutlets":2,)"
                             R"("outlettype":["",""],"patching_rect":[0,0,30,22],"value":5})");
}

// Can be called from each test: the transform method is added inside a static initialiser, so it
// is attached to its class a single time.
void register_classes()
{
    register_test_boxes();
    styled_class();
    static bool done = [] {
        // A separate class name gets the extra method, which leaves kivtest.node without it; the
        // transform test relies on that to see a refusal.
        kivclass *c = node_class_named("kivtest.transformable");
        class_addmethod(c, as_method(transform_tonode5), "tonode5", ATOM_CANT, 0);
        return true;
    }();
    (void)done;
}

// Gives the JSON of one box in the wrapped form that add() and a "boxes" list take. Two inlets and
// two outlets let tests join boxes at index 0 or 1. The id and class are inserted unescaped and
// the result is cut at 511 characters, so both must be short and free of quotes.
std::string node_json(const char *id, double x, double y, const char *cls = "kivtest.node")
{
    char text[512];
    std::snprintf(text, sizeof text,
                  R"({"box":{"kivclass":"%s","patching_rect":[%g,%g,30.0,22.0],"id":"%s",)"
                  R"("numinlets":2,"numoutlets":2,"outlettype":["",""]}})",
                  cls, x, y, id);
    return text;
}

void write_file(const fs::path &file, const std::string &text)
{
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before the function returns. Binary mode keeps each "\n" a single byte on every
    // platform.
    std::ofstream(file, std::ios::binary) << text;
}

// Each test gets a fresh patcher with its own undo history and a temporary folder, so absolute
// step counts in the tests start from zero.
class TextEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Classes come before the patcher, since the boxes the tests add are made by class name.
        register_classes();
        patcher = jpatcher_new_fromdictionary(nullptr);
        ctl = jpatcher_get_controller(patcher);
        ASSERT_NE(ctl, nullptr);
        folder = make_temp_folder("jedit_text");
    }
    void TearDown() override
    {
        object_free(patcher);
        fs::remove_all(folder);
    }

    // Creates the box through the controller's "newobjects" message, so each add is an undo step
    // of its own: two adds and a cord give the 3 that several tests expect. The dictionary stays
    // the caller's and is freed here. Returns null when the message hands back no object.
    object *add(const std::string &json)
    {
        t_dictionary *d = dictionary_fromjson(json.c_str());
        EXPECT_NE(d, nullptr) << json;
        atom a;
        atom_setobj(&a, d);
        atom rv{};
        atom args[2];
        atom_setlong(args, 0);
        args[1] = a;
        object_method_typed(ctl, gensym("newobjects"), 2, args, &rv);
        object_free(d);
        return atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
    }
    // Looks the box up afresh. Typing, transforms, undo and redo can build a box anew under the
    // same id, so a pointer taken earlier may no longer be the box in the patcher.
    object *box(const char *id) { return jpatcher_getboxfromid(patcher, gensym(id)); }
    std::string doc() { return write_document(patcher); }
    // Returns the first cord, which is enough because the tests that use it have exactly one.
    object *cord() { return jpatcher_get_firstline(patcher); }

    // The edit makes one step; undo and redo, twice over, give the document
    // before and after it.
    void expect_one_step(const std::function<long()> &edit, const char *name = nullptr)
    {
        const std::string before = doc();
        const long steps = jpatchercontroller_getundosize(ctl);
        // A fatal check in this helper leaves the helper, not the test that called it; the
        // caller's remaining lines still run.
        ASSERT_EQ(edit(), 0);
        const std::string after = doc();
        // Guards against an edit that records a step but changes nothing, for which the undo and
        // redo comparisons below would pass without proving anything.
        EXPECT_NE(before, after);
        ASSERT_EQ(jpatchercontroller_getundosize(ctl), steps + 1);
        if (name) {
            EXPECT_STREQ(jpatchercontroller_topundoname(ctl), name);
        }
        EXPECT_EQ(jpatchercontroller_intransaction(ctl), 0);
        // The second round starts from what the first redo built, so a redo that damages the
        // recorded step is caught too. The loop ends on a redo, which leaves the document in its
        // edited state for the caller's further checks.
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round);
            jpatchercontroller_undo(ctl);
            EXPECT_EQ(doc(), before);
            jpatchercontroller_redo(ctl);
            EXPECT_EQ(doc(), after);
        }
    }

    // The history read back from its log JSON undoes and redoes the same.
    void expect_log_replays(const std::string &before, const std::string &after)
    {
        // The document must be in its "after" state on entry, because the first thing replayed is
        // an undo. The history goes through JSON text and back, so nothing but what text can hold,
        // such as ids and values, reaches the steps that are replayed.
        t_dictionary *d = dictionary_new();
        ASSERT_EQ(jpatchercontroller_appendundotodictionary(ctl, d, 1), 0);
        const std::string text = json_text(d);
        object_free(d);
        t_dictionary *back = dictionary_fromjson(text.c_str());
        ASSERT_NE(back, nullptr) << text;
        // The parsed history is loaded into the undo manager of the same controller, so the undo
        // and redo that follow work on the steps read back.
        ASSERT_EQ(jundo_fromdictionary(jpatchercontroller_getundomanager(ctl), back), 0);
        object_free(back);
        jpatchercontroller_undo(ctl);
        EXPECT_EQ(doc(), before);
        jpatchercontroller_redo(ctl);
        EXPECT_EQ(doc(), after);
    }

    // Owned by the fixture and freed in TearDown. The controller below is obtained from it and is
    // not freed separately.
    object *patcher = nullptr;
    object *ctl = nullptr;
    fs::path folder;
};

TEST_F(TextEditTest, RetypingAnObjectBoxUndoesToTheOldTextCordsAndId)
{
    object *src = add(node_json("obj-1", 10, 10));
    // The box is made far wider than its text needs, so that the refit to the new text shows as a
    // width below 400.
    object *b = add(R"({"box":{"kivclass":"newobj","text":"print one","id":"obj-2",)"
                    R"("patching_rect":[10.0,100.0,400.0,22.0]}})");
    ASSERT_NE(b, nullptr);
    jpatchercontroller_connectobjects(ctl, src, 0, b, 0, nullptr);
    const std::string before = doc();
    // Taken after the two boxes and the cord, so the check below counts the typing alone.
    const long steps = jpatchercontroller_getundosize(ctl);

    // The editor opens, the user types, the editor closes.
    ASSERT_EQ(jpatchercontroller_beginentertext(ctl, b), 0);
    // Stands in for the user's keystrokes: the text goes into the field between the begin and the
    // end of the edit. The following entertext gets a null text and so has to take what the field
    // holds.
    textfield_settext((t_textfield *)jbox_get_textfield(b), "print two");
    ASSERT_EQ(jpatchercontroller_entertext(ctl, b, 1, nullptr), 0);
    // The box has to be fetched by id again, since retyping makes a new one that takes over the
    // id.
    object *now = box("obj-2");
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(jbox_get_text(now), "print two");
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1) << "the cord follows the new box";
    t_rect r{};
    jbox_getrect(now, gensym("patching_rect"), &r);
    EXPECT_LT(r.width, 400) << "the width fits the text";
    ASSERT_EQ(jpatchercontroller_getundosize(ctl), steps + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "typing");
    const std::string after = doc();

    // Comparing the full document covers the old width, the cord and the id at once; the text is
    // checked separately to show which box came back.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        jpatchercontroller_undo(ctl);
        EXPECT_EQ(doc(), before);
        ASSERT_NE(box("obj-2"), nullptr);
        EXPECT_STREQ(jbox_get_text(box("obj-2")), "print one");
        jpatchercontroller_redo(ctl);
        EXPECT_EQ(doc(), after);
    }
    expect_log_replays(before, after);
}

TEST_F(TextEditTest, TypingIntoATextBoxRecordsTheTextAndInACallersStepItsName)
{
    object *b = add(R"({"box":{"kivclass":"kivtest.text","id":"obj-1",)"
                    R"("patching_rect":[10.0,10.0,100.0,22.0]}})");
    ASSERT_NE(b, nullptr);
    // Written straight into the field, before expect_one_step takes its "before" picture, so
    // "before" is the text that undo has to restore.
    textfield_settext((t_textfield *)jbox_get_textfield(b), "before");
    // Here the text is passed as an argument and no beginentertext comes first; the edit must
    // still record a complete step.
    expect_one_step([&] { return jpatchercontroller_entertext(ctl, b, 0, "after"); }, "typing");
    EXPECT_STREQ(jbox_get_text(box("obj-1")), "after");

    const std::string before = doc();
    // With a transaction already open, typing joins it and makes no step of its own. The outer
    // name "Rename" wins over "typing", and one undo takes back the text.
    jpatchercontroller_begintransaction(ctl, "Rename");
    jpatchercontroller_beginentertext(ctl, b);
    jpatchercontroller_entertext(ctl, b, 0, "again");
    jpatchercontroller_endtransaction(ctl);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "Rename");
    const std::string after = doc();
    expect_log_replays(before, after);
    EXPECT_STREQ(jbox_get_text(box("obj-1")), "again");
}

TEST_F(TextEditTest, TypingRefusesWhatIsNoBoxOrNoText)
{
    object *b = add(R"({"box":{"kivclass":"kivtest.text","id":"obj-1"}})");
    // A patcher is a valid object but no box, so both typing calls have to turn it down.
    object *other = jpatcher_new_fromdictionary(nullptr);
    EXPECT_EQ(jpatchercontroller_beginentertext(ctl, other), -1);
    EXPECT_EQ(jpatchercontroller_entertext(ctl, other, 0, "x"), -1);
    atom a[3];
    atom_setobj(a, b);
    atom_setlong(a + 1, 0);
    atom_setfloat(a + 2, 1.5);  // a number is no text
    EXPECT_EQ(object_method_typed(ctl, gensym("entertext"), 3, a, nullptr), -1);
    // The same atoms with a count of 1: the box is there but the arguments after it are missing.
    EXPECT_EQ(object_method_typed(ctl, gensym("entertext"), 1, a, nullptr), -1);
    EXPECT_EQ(jpatchercontroller_savetext(ctl, 0, b), -1) << "no transaction is open";
    // The single step is the add at the top. None of the refused calls may record one, and the
    // refused beginentertext may not leave a transaction open.
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 1);
    EXPECT_EQ(jpatchercontroller_intransaction(ctl), 0);
    object_free(other);
}

TEST_F(TextEditTest, ATransformReplacesTheBoxInPlace)
{
    object *a = add(node_json("obj-1", 10, 10, "kivtest.transformable"));
    object *b = add(node_json("obj-2", 10, 100));
    jpatchercontroller_connectobjects(ctl, a, 0, b, 0, nullptr);
    // The transform is looked up on the box's own class: the plain node refuses the name that the
    // transformable box accepts a few lines down.
    EXPECT_EQ(jpatchercontroller_transformbox(ctl, b, gensym("tonode5")), -1)
        << "a node has no such transform";
    EXPECT_EQ(jpatchercontroller_transformbox(ctl, a, gensym("nosuchtransform")), -1);
    // Two adds and one cord make 3; the two refusals add nothing.
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 3);
    expect_one_step([&] { return jpatchercontroller_transformbox(ctl, a, gensym("tonode5")); },
                    "Transform");
    // The transform's dictionary names no id, yet the result is found under the old one and the
    // cord count stays 1, so both are carried over from the replaced box.
    object *now = box("obj-1");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(jbox_get_kivclass(now), gensym("kivtest.node"));
    EXPECT_EQ(object_attr_getlong(now, gensym("value")), 5);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);
}

TEST(AttrQuery, TellsWhatAnAttributeDeclares)
{
    register_classes();
    object *p = jpatcher_new_fromdictionary(nullptr);
    object *b = make_box(p, R"({"kivclass":"kivtest.styled","id":"obj-1"})");
    ASSERT_NE(b, nullptr);
    struct Case {
        const char *attr;
        long hasdefault, appearance, jboxattr;
    };
    // Columns are has-default, has-appearance-default and belongs-to-the-box. oldstyle answers 1
    // for a default although it has a default name and no value. hidden is declared by the box
    // class, hence its last column. An attribute that does not exist answers 0 throughout, the
    // same as one with no default.
    const Case cases[] = {
        {"shade", 1, 1, 0},  {"plain", 1, 0, 0}, {"oldstyle", 1, 1, 0},
        {"hidden", 1, 1, 1}, {"style", 0, 0, 0}, {"nosuchattr", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attr);
        EXPECT_EQ(object_attr_hasdefault(b, gensym(c.attr)), c.hasdefault);
        EXPECT_EQ(object_attr_hasappearancedefault(b, gensym(c.attr)), c.appearance);
        EXPECT_EQ(object_attr_jboxattr(b, gensym(c.attr)), c.jboxattr);
    }
    object_free(p);
}

TEST_F(TextEditTest, DefaultsResetStylesAndAppearanceDefaultsOnly)
{
    // The stored numbers differ from the class defaults (3 against 7, 2 against 4), so a reset and
    // a value left alone cannot be mistaken for each other.
    object *b = add(R"({"box":{"kivclass":"kivtest.styled","id":"obj-1","shade":3,"plain":2,)"
                    R"("oldstyle":1,"style":"fancy","hidden":1,)"
                    R"("patching_rect":[10.0,10.0,30.0,22.0]}})");
    ASSERT_NE(b, nullptr);
    // Must exist before the edit runs, as the message about oldstyle is posted during it.
    ConsoleCapture console;
    expect_one_step([&] { return jpatchercontroller_setdefaults(ctl, 1, &b); }, "setdefaults");
    b = box("obj-1");
    EXPECT_EQ(object_attr_getlong(b, gensym("shade")), 7);
    EXPECT_EQ(object_attr_getlong(b, gensym("plain")), 2) << "no appearance default";
    EXPECT_EQ(object_attr_getlong(b, gensym("oldstyle")), 1);
    EXPECT_EQ(object_attr_getsym(b, gensym("style")), gensym(""));
    EXPECT_EQ(jbox_get_hidden(b), 1) << "the box's own attributes stay";
    EXPECT_TRUE(
        console.contains("kivtest.styled: oldstyle attr uses defaultname, no longer supported"));
    // An empty list of boxes is refused, not treated as a step that changes nothing.
    EXPECT_EQ(jpatchercontroller_setdefaults(ctl, 0, nullptr), -1);
}

TEST(ImprintDefaults, ADocumentReadWithThePreferenceTakesTheDefaultsAsOneStep)
{
    register_classes();
    const std::string text =
        R"({"patcher":{"boxes":[{"box":{"kivclass":"kivtest.styled","id":"obj-1","shade":3,)"
        R"("patching_rect":[10.0,10.0,30.0,22.0]}}],"lines":[]}})";
    for (long on : {0, 1}) {
        SCOPED_TRACE(on);
        // The preference outlives this test, so it is set just around the load and put back to 0
        // before the first check that could leave the test early.
        preferences_setchar("imprint_setdefaults", on);
        object *p = load_document(text);
        preferences_setchar("imprint_setdefaults", 0);
        ASSERT_NE(p, nullptr);
        object *b = jpatcher_getboxfromid(p, gensym("obj-1"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(object_attr_getlong(b, gensym("shade")), on ? 7 : 3);
        object *c = jpatcher_get_controller(p);
        // Reading a document is no step in itself: the history holds 0 steps without the
        // preference and 1 with it, which is why the loop value serves as the expected count.
        EXPECT_EQ(jpatchercontroller_getundosize(c), on);
        if (on) {
            EXPECT_STREQ(jpatchercontroller_topundoname(c), "setdefaults");
            // Undo returns to 3, the value in the file, so the step covers the defaults and not
            // the load.
            jpatchercontroller_undo(c);
            EXPECT_EQ(
                object_attr_getlong(jpatcher_getboxfromid(p, gensym("obj-1")), gensym("shade")), 3);
        }
        object_free(p);
    }
}

TEST(CordMessages, RemovingABendPointTakesTheOneNamedOrTheLast)
{
    register_classes();
    struct Case {
        long index;
        std::vector<double> before, after;
    };
    // The index counts points, each being an x and a y. Index 1 of the points (1,2) (3,4) (5,6)
    // removes 3 and 4. Both -1 and 3 lie outside 0 to 2 and take the last point. Removing the only
    // point leaves none, and a cord without points stays as it is.
    const std::vector<Case> cases = {
        {1, {1, 2, 3, 4, 5, 6}, {1, 2, 5, 6}},
        {0, {1, 2, 3, 4, 5, 6}, {3, 4, 5, 6}},
        {-1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
        {3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
        {0, {1, 2}, {}},
        {0, {}, {}},
    };
    object *p = jpatcher_new_fromdictionary(nullptr);
    object *a = make_box(p, node_json("obj-1", 10, 10).c_str());
    object *b = make_box(p, node_json("obj-2", 10, 100).c_str());
    ASSERT_EQ(jpatcher_connect(p, a, 0, b, 0), 0);
    object *line = jpatcher_get_firstline(p);
    ASSERT_NE(line, nullptr);
    jpatchline_set_straightthresh(line, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        std::vector<atom> v(c.before.size());
        for (size_t i = 0; i < v.size(); i++)
            atom_setfloat(&v[i], c.before[i]);
        object_attr_setvalueof(line, gensym("midpoints"), (long)v.size(), v.data());
        // Makes sure the cord took every point before one is removed: 6 numbers are 3 points.
        ASSERT_EQ(jpatchline_get_nummidpoints(line), (long)c.before.size() / 2);
        atom i;
        atom_setlong(&i, c.index);
        // Sent to the cord itself, not through a controller, so this test covers the choice of
        // point; the next one covers the undo step.
        object_method_typed(line, gensym("removesegment"), 1, &i, nullptr);
        long n = 0;
        atom *out = nullptr;
        object_attr_getvalueof(line, gensym("midpoints"), &n, &out);
        std::vector<double> got;
        // Exact comparison is fine for these values, because small whole numbers are represented
        // exactly in floating point.
        for (long k = 0; k < n; k++)
            got.push_back(atom_getfloat(out + k));
        // The pointer started as null, so the buffer came from the call and has to be freed here;
        // it may still be null when the cord has no points.
        if (out)
            sysmem_freeptr(out);
        EXPECT_EQ(got, c.after);
    }
    object_free(p);
}

TEST_F(TextEditTest, RemovingABendPointIsOneStep)
{
    object *a = add(node_json("obj-1", 10, 10));
    object *b = add(node_json("obj-2", 10, 200));
    jpatchercontroller_connectobjects(ctl, a, 0, b, 0, nullptr);
    jpatchline_set_straightthresh(cord(), 0);
    atom mids[4];
    // Fills in 40, 60, 80 and 100, that is the two points (40,60) and (80,100); removing index 0
    // leaves one.
    for (int i = 0; i < 4; i++)
        atom_setfloat(mids + i, 40 + 20 * i);
    object_attr_setvalueof(cord(), gensym("midpoints"), 4, mids);
    expect_one_step([&] { return jpatchercontroller_removesegment(ctl, cord(), 0); },
                    "removesegment");
    EXPECT_EQ(jpatchline_get_nummidpoints(cord()), 1);
    EXPECT_EQ(jpatchercontroller_removesegment(ctl, a, 0), -1) << "a box is no cord";
}

// Redoing a removal must not keep the cords a second time: they would come
// back on the next undo as cords with a missing end.
TEST_F(TextEditTest, RemovingAConnectedBoxUndoesAndRedoesAgainAndAgain)
{
    object *a = add(node_json("obj-1", 10, 10));
    object *b = add(node_json("obj-2", 10, 100));
    jpatchercontroller_connectobjects(ctl, a, 0, b, 0, nullptr);
    // The helper finishes on a redo, with the box removed. The undo after it is therefore the
    // third, and must still bring back exactly one cord.
    expect_one_step([&] { return jpatchercontroller_removeobjects(ctl, 1, &b); }, "removeobject");
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);
}

TEST_F(TextEditTest, BoxesAreReplacedByAPatcherFileOfEitherForm)
{
    object *a = add(node_json("obj-1", 10, 10));
    object *b = add(node_json("obj-2", 10, 100));
    jpatchercontroller_connectobjects(ctl, a, 0, b, 0, nullptr);
    const fs::path json = folder / "nine.kivpat", text = folder / "old.txt";
    {
        // Builds the replacement as a real document on disk: one node with value 9 and no id, so
        // an id found afterwards must come from the box it replaced.
        object *part = jpatcher_new_fromdictionary(nullptr);
        make_box(part, R"({"kivclass":"kivtest.node","patching_rect":[0,0,30,22],"value":9,)"
                       R"("numinlets":2,"numoutlets":2,"outlettype":["",""]})");
        write_file(json, write_document(part));
        object_free(part);
    }
    write_file(text, "#P newex 20 20 40 9 print hello;\n");

    // A file that is not there returns 0 and records nothing, while one that is there but makes no
    // box returns -1. Callers cannot tell from a 0 alone that something was replaced.
    EXPECT_EQ(
        jpatchercontroller_replaceboxeswithfile(ctl, (folder / "none.kivpat").c_str(), 1, &b, 0),
        0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 3) << "a missing file changes nothing";
    write_file(folder / "junk.txt", "nothing here makes a box;\n");
    EXPECT_EQ(jpatchercontroller_replaceboxeswithfile(ctl, (folder / "junk.txt").c_str(), 1, &b, 0),
              -1);
    EXPECT_EQ(box("obj-2"), b) << "text that makes no box removes none";
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), 3);
    expect_one_step(
        [&] {
            // Fetched when the edit runs, since earlier steps may have remade the box.
            object *target = box("obj-2");
            return jpatchercontroller_replaceboxeswithfile(ctl, json.c_str(), 1, &target, 0);
        },
        "replaceboxeswithfile");
    // The box from the JSON file takes over the old id and its cord.
    EXPECT_EQ(object_attr_getlong(box("obj-2"), gensym("value")), 9);
    EXPECT_EQ(jpatcher_get_linecount(patcher), 1);

    expect_one_step(
        [&] {
            object *target = box("obj-2");
            return jpatchercontroller_replaceboxeswithfile(ctl, text.c_str(), 1, &target, 0);
        },
        "replaceboxeswithfile");
    // The text form behaves differently from the JSON form: the new box does not take the old id,
    // and the cord goes with the old box.
    EXPECT_EQ(box("obj-2"), nullptr) << "the old box went";
    ASSERT_EQ(jpatcher_get_count(patcher), 2);
    // Makes no assumption about list order: with two boxes in the patcher, the one that is not
    // obj-1 is the new one.
    object *made = jpatcher_get_firstobject(patcher);
    if (made == box("obj-1"))
        made = jbox_get_nextobject(made);
    EXPECT_STREQ(jbox_get_text(made), "print hello");
    EXPECT_EQ(jpatcher_get_linecount(patcher), 0);
}

TEST_F(TextEditTest, AFileIsPastedIntoEachPatcherAnObjectHolds)
{
    object *holder = add(R"({"box":{"kivclass":"kivtest.holder","id":"obj-1",)"
                         R"("patching_rect":[10.0,10.0,60.0,22.0]}})");
    ASSERT_NE(holder, nullptr);
    long index = 0;
    // Reaches the patcher inside the holder, whose document and undo history are separate from the
    // outer patcher's.
    object *sub = object_subpatcher(jbox_get_object(holder), &index, nullptr);
    ASSERT_NE(sub, nullptr);
    const fs::path file = folder / "piece.kivpat";
    {
        object *part = jpatcher_new_fromdictionary(nullptr);
        make_box(part, node_json("obj-1", 5, 5).c_str());
        write_file(file, write_document(part));
        object_free(part);
    }
    const long outer = jpatchercontroller_getundosize(ctl);
    EXPECT_EQ(jpatchercontroller_pastefileintoobject(ctl, holder, file.c_str()), 0);
    EXPECT_EQ(jpatcher_get_count(sub), 1);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), outer) << "the step is the inner patcher's";
    object *inner = jpatcher_get_controller(sub);
    EXPECT_EQ(jpatchercontroller_getundosize(inner), 1);
    // Undoing through the inner controller empties the inner patcher again, which shows that the
    // step is complete there.
    jpatchercontroller_undo(inner);
    EXPECT_EQ(jpatcher_get_count(sub), 0);
    EXPECT_EQ(jpatchercontroller_pastefileintoobject(ctl, holder, nullptr), -1);
}

TEST_F(TextEditTest, ANamedDictionaryIsPastedAtAPoint)
{
    t_dictionary *d = dictionary_fromjson(
        (R"({"patcher":{"boxes":[)" + node_json("obj-1", 0, 0) + R"(],"lines":[]}})").c_str());
    symbol *name = gensym("kivtest.pieces");
    // From here on the returned pointer and the name passed by address are the ones to use. A
    // registered dictionary is released with dictobj_unregister, while the unregistered group
    // below is freed directly.
    d = dictobj_register(d, &name);
    expect_one_step([&] { return jpatchercontroller_pastenameddictionaryat(ctl, name, 100, 200); });
    // Taken as the last object and not by id, because both pastes come from a box stored as obj-1.
    // Its stored position is 0,0 and it lands at 100,200.
    object *b = jpatcher_get_lastobject(patcher);
    ASSERT_NE(b, nullptr);
    t_rect r{};
    jbox_getrect(b, gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 200);
    dictobj_unregister(d);

    // The patcher sits one level deeper, inside "group", and the paste has to find it there.
    t_dictionary *group = dictionary_fromjson((R"({"group":{"name":"pieces","patcher":{"boxes":[)" +
                                               node_json("obj-1", 0, 0) + R"(],"lines":[]}}})")
                                                  .c_str());
    expect_one_step([&] { return jpatchercontroller_pastedictionaryat(ctl, group, 300, 50); });
    jbox_getrect(jpatcher_get_lastobject(patcher), gensym("patching_rect"), &r);
    EXPECT_EQ(r.x, 300) << "a group pastes its patcher";
    object_free(group);

    ConsoleCapture console;
    EXPECT_EQ(jpatchercontroller_pastenameddictionaryat(ctl, gensym("kivtest.nothing"), 0, 0), -1);
    EXPECT_TRUE(console.contains("no dict for kivtest.nothing"));
}

TEST_F(TextEditTest, AnOlderTextPrototypeReplacesTheBox)
{
    object *b = add(node_json("obj-1", 10, 10));
    symbol *cls = gensym("kivtest.node");
    const short path = prototype_getpath(cls);
    ASSERT_NE(path, 0);
    char native[2048] = {0};
    ASSERT_EQ(path_tonativefolder(path, native, sizeof native), 0);
    const fs::path file = fs::path(native) / "printing.txt";
    // Goes into the class's own prototype folder, not the fixture's temporary one, so TearDown
    // will not remove it. Checks after this write should stay non-fatal, or the clean-up at the
    // end is skipped.
    write_file(file, "#P newex 20 20 40 9 print proto;\n");
    // The list is refreshed so that the new file can be found by its bare name, "printing".
    prototype_updatelist(cls);
    expect_one_step(
        [&] { return jpatchercontroller_applyboxprototype(ctl, b, gensym("printing"), 0); });
    // The box keeps its id here, unlike a replacement by a text file through replaceboxeswithfile.
    EXPECT_STREQ(jbox_get_text(box("obj-1")), "print proto");
    fs::remove(file);
    // Refreshed once more, so that the list does not go on naming a file that has been deleted.
    prototype_updatelist(cls);
}

}  // namespace
