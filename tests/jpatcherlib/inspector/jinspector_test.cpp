// The inspector box over fixture boxes, without a window: which cell edits
// each attribute, edits as single undo steps, the tools (revert, frozen
// values, user attributes), pasting an attribute onto a selection, the Basic
// rows chosen for objects that declare none, and the recent attributes
// read from and written to their file.

#include "jpatcherlib/patcher_support.h"
#include "support/temp_tree.h"
#include "jpatcherlib/clue/clue_support.h"

#include "kiv/attrquery.h"
#include "kiv/commands.h"
#include "kiv/jclue.h"
#include "kiv/jdataview.h"
#include "kiv/jedit.h"
#include "kiv/jinspector.h"
#include "kiv/objectlist.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// "kivtest.styled_ui": a user-interface box with one attribute per editor
// the inspector tells apart.
struct StyledUi {
    // The box comes first, so a pointer to the struct is also a pointer to its t_jbox; styled_new
    // relies on this when it casts x to object.
    t_jbox box;
    double color[4];
    // Attributes declared "long" are bound to these int64_t fields by offset, as "float64" ones
    // are to the doubles and "symbol" ones to the symbol pointers. A field's type and its declared
    // attribute type have to change together.
    int64_t onoff, menu, index, number, locked, off;
    double level;
    symbol *font, *size, *word, *file, *prose, *when, *note;
};

// Declared ahead because styled_class takes the address of styled_new, whose body calls
// styled_class in turn.
void *styled_new(symbol *, long argc, atom *argv);
void styled_free(StyledUi *x) { jbox_free(&x->box); }

kivclass *styled_class()
{
    // The static lambda runs on the first call and later calls return the same class, so SetUp can
    // call this before each test without registering it twice.
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.styled_ui", as_method(styled_new), as_method(styled_free),
                                sizeof(StyledUi), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        symbol *sym = gensym("symbol"), *lng = gensym("long");
        // Binds one scalar attribute to the field at the given offset. With a null style no
        // "style" is attached, which leaves the inspector to pick the cell from the type: "number"
        // (long) is expected to give options 512 and "level" (float64) 256.
        auto add = [&](const char *name, const char *type, size_t off, const char *style) {
            class_addattr(
                k, (object *)attr_offset_new(name, gensym(type), 0, nullptr, nullptr, (long)off));
            if (style)
                class_attr_addattr_parse(k, gensym(name), "style", sym, 0, style);
        };
        // The one array attribute: its size of 4 has to match the length of color, since the
        // values are stored from that offset on.
        class_addattr(k, (object *)attr_offset_array_new("shade", gensym("float64"), 4, 0, nullptr,
                                                         nullptr, 0, offsetof(StyledUi, color)));
        class_attr_addattr_parse(k, gensym("shade"), "style", sym, 0, "rgba");
        add("onoff", "long", offsetof(StyledUi, onoff), "onoff");
        add("menu", "long", offsetof(StyledUi, menu), "enum");
        add("index", "long", offsetof(StyledUi, index), "enumindex");
        add("font", "symbol", offsetof(StyledUi, font), "font");
        // The style is the same as for "menu", yet the expected cells differ (kind 2 with 2048
        // here, kind 5 with 8 there), so style alone does not settle the cell.
        add("fontsize", "symbol", offsetof(StyledUi, size), "enum");
        add("word", "symbol", offsetof(StyledUi, word), "text_onesymbol");
        add("file", "symbol", offsetof(StyledUi, file), "patcherfile");
        add("prose", "symbol", offsetof(StyledUi, prose), "text_large");
        add("when", "symbol", offsetof(StyledUi, when), "time");
        add("note", "symbol", offsetof(StyledUi, note), "pitch");
        add("number", "long", offsetof(StyledUi, number), nullptr);
        add("level", "float64", offsetof(StyledUi, level), nullptr);
        add("off", "long", offsetof(StyledUi, off), nullptr);
        // Registered outside the add helper because it needs a flag. An attribute the user may not
        // set is expected to have kind 0, a cell without an editor.
        class_addattr(k, (object *)attr_offset_new("locked", lng, ATTR_FLAG_NOUSERSET, nullptr,
                                                   nullptr, offsetof(StyledUi, locked)));
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// Builds the box from the dictionary in its arguments and gives up with null when there is none.
// The attributes are read from the dictionary after jbox_new has set up the box and before
// jbox_ready declares it complete.
void *styled_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    StyledUi *x = (StyledUi *)object_alloc(styled_class());
    jbox_new(&x->box, 0, argc, argv);
    // A user-interface object is its own box, so the box's object pointer leads back to the same
    // struct.
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

class Inspector : public OnePatcherTest
{
protected:
    // Both classes have to be registered before a test makes boxes of them. The panel is a patcher
    // apart from the inspected one, so adding an inspector box to it does not mix with the boxes
    // under inspection or with the undo steps counted on their controller.
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        jinspector_initclass();
        styled_class();
        panel = jpatcher_new_fromdictionary(nullptr);
    }
    void TearDown() override
    {
        // The panel goes before the base fixture is torn down, and the inspector boxes in it go
        // too, while the objects they inspect still exist.
        if (panel)
            object_free(panel);
        OnePatcherTest::TearDown();
    }
    // The number sets both the id and the position: node(2) is "obj-2" at x 40. Different numbers
    // keep the ids distinct within a test.
    object *node(int n)
    {
        return make_box(patcher, "{\"box\": {\"kivclass\": \"kivtest.node\", \"id\": \"obj-" +
                                     std::to_string(n) + "\", \"patching_rect\": [" +
                                     std::to_string(20 * n) + ", 10, 40, 20]}}");
    }
    // An inspector box over the objects, in the panel patcher.
    object *inspect(std::vector<object *> objects, long boxtarget = 1)
    {
        t_dictionary *box = dictionary_new();
        dictionary_appendsym(box, gensym("kivclass"), gensym("inspector"));
        std::vector<atom> atoms(objects.size());
        // The object pointers travel as integers in the atoms, so the objects must be alive when
        // the inspector box is made from them.
        for (size_t i = 0; i < objects.size(); i++)
            atom_setlong(&atoms[i], (int64_t)(intptr_t)objects[i]);
        dictionary_appendatoms(box, gensym("inspectees"), (long)atoms.size(), atoms.data());
        dictionary_appendlong(box, gensym("boxtarget"), boxtarget);
        t_dictionary *outer = dictionary_new();
        // The box description is nested under "box", the form newobject_fromdictionary is given.
        // Just the outer dictionary is freed afterwards, as the inner one was handed to it.
        dictionary_appenddictionary(outer, gensym("box"), (object *)box);
        object *x = newobject_fromdictionary(panel, outer);
        object_free(outer);
        return x;
    }
    // Answers null for an attribute without a row, because r starts as null. The rename and
    // removal tests depend on that to see a row disappear.
    object *row(object *x, const char *name)
    {
        object *r = nullptr;
        jinspector_lookupattr(x, gensym(name), &r);
        return r;
    }
    // Goes through the data view in the order of a user's edit: begin, set, end. The undo test
    // counts this whole sequence as one step. The row is not checked here, so it has to exist.
    void edit(object *x, object *r, long count, atom *atoms)
    {
        t_jdataview *dv = (t_jdataview *)object_attr_getobj(x, gensym("dv"));
        jdataview_begincellchange(dv, gensym("value"), r);
        jdataview_setcellvalue(dv, gensym("value"), r, count, atoms);
        jdataview_endcellchange(dv, gensym("value"), r);
    }
    void edit_long(object *x, const char *name, int64_t v)
    {
        atom a;
        atom_setlong(&a, v);
        edit(x, row(x, name), 1, &a);
    }
    // Turns the row into an index and section and back again. It counts as held when the same
    // pointer returns, which tells rows in the current view from rows that merely exist.
    static bool held(t_jdataview *dv, void *r)
    {
        t_jdataview_section *s = nullptr;
        const long index = jdataview_row2id(dv, r, &s);
        return jdataview_id2row(dv, s, index) == r;
    }
    // The attributes listed under the current tab (rows are made for all).
    std::set<std::string> listed(object *x, std::initializer_list<const char *> names)
    {
        t_jdataview *dv = (t_jdataview *)object_attr_getobj(x, gensym("dv"));
        std::set<std::string> out;
        for (const char *name : names)
            if (object *r = row(x, name); r && held(dv, r))
                out.insert(name);
        return out;
    }
    object *panel = nullptr;
};

TEST_F(Inspector, EachEditorTypeGetsItsCell)
{
    object *box = make_box(patcher, R"({"box": {"kivclass": "kivtest.styled_ui",
        "patching_rect": [10, 10, 50, 50]}})");
    ASSERT_NE(box, nullptr);
    // Disabled on this one box and before it is inspected. "off" is otherwise declared like
    // "number", so the extra 0x1000 in its expected options comes from being disabled.
    object_attr_setdisabled(box, gensym("off"), 1);
    object *x = inspect({box});
    ASSERT_NE(x, nullptr);
    struct Case {
        const char *attr;
        long kind, options;
    } cases[] = {
        {"shade", 4, 0},   {"onoff", 1, 0},          {"menu", 5, 8},     {"index", 5, 9},
        {"font", 5, 10},   {"fontsize", 2, 2048},    {"word", 2, 1},     {"file", 2, 25},
        {"prose", 2, 72},  {"when", 2, 128},         {"note", 2, 32768}, {"number", 2, 512},
        {"level", 2, 256}, {"off", 2, 0x1000 | 512}, {"locked", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attr);
        object *r = row(x, c.attr);
        ASSERT_NE(r, nullptr);
        // Starting from -1 makes a call that writes nothing fail, even for "locked", whose
        // expected values are both 0.
        long kind = -1, options = -1;
        symbol *optsym = nullptr;
        object_method(x, gensym("value_rowcomponent"), gensym("value"), r, &kind, &options,
                      &optsym);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(options, c.options);
        EXPECT_EQ(optsym, gensym(c.attr));
    }
}

TEST_F(Inspector, AnEditOfThreeBoxesIsOneUndoStep)
{
    object *a = node(1), *b = node(2), *c = node(3);
    object *x = inspect({a, b, c});
    ASSERT_NE(row(x, "value"), nullptr);
    object *ctl = jpatcher_get_controller(patcher);
    // Read after the boxes and the inspector exist, so whatever steps making them left behind are
    // not counted as part of the edit.
    long steps = jpatchercontroller_getundosize(ctl);
    edit_long(x, "value", 5);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), steps + 1);
    for (object *o : {a, b, c})
        EXPECT_EQ(object_attr_getlong(o, gensym("value")), 5);
    jpatchercontroller_undo(ctl);
    for (object *o : {a, b, c})
        EXPECT_EQ(object_attr_getlong(o, gensym("value")), 0);
    jpatchercontroller_redo(ctl);
    for (object *o : {a, b, c})
        EXPECT_EQ(object_attr_getlong(o, gensym("value")), 5);
    // Over several objects a row keeps no revert values.
    atom *revert = nullptr;
    // Starts at -1, so the 0 expected below has to be written by the call.
    long count = -1;
    object_method(row(x, "value"), gensym("getrevertvalues"), &count, &revert);
    EXPECT_EQ(count, 0);
}

TEST_F(Inspector, RevertAndFrozenValuesComeBack)
{
    object *a = node(1);
    object *x = inspect({a});
    object *r = row(x, "value");
    ASSERT_NE(r, nullptr);
    edit_long(x, "value", 5);
    // Two edits in a row show where revert leads: to 0, the value when the inspector was made, and
    // not to 5, the one before the last edit.
    edit_long(x, "value", 7);
    jinspector_tool_revert(x, gensym("tool"), r);
    EXPECT_EQ(object_attr_getlong(a, gensym("value")), 0);

    // Revert left 0, so 7 is set again to be the value that freezing keeps. The later edit to 9
    // must not disturb it.
    edit_long(x, "value", 7);
    jinspector_tool_freeze(x, gensym("tool"), r, 1);
    EXPECT_TRUE(object_attr_frozen(a, gensym("value")));
    char text[64] = "";
    // The last argument is the size of text, passed as a pointer-sized integer; it has to follow
    // the array's length. The name cell is expected to show the frozen value in braces.
    object_method(x, gensym("getcelltext"), gensym("name"), r, text, (void *)(intptr_t)64);
    EXPECT_STREQ(text, "value {7}");
    edit_long(x, "value", 9);
    jinspector_tool_settofrozenvalue(x, gensym("tool"), r);
    EXPECT_EQ(object_attr_getlong(a, gensym("value")), 7);
    // Each tool is an undo step of its own.
    jpatchercontroller_undo(jpatcher_get_controller(patcher));
    EXPECT_EQ(object_attr_getlong(a, gensym("value")), 9);
}

TEST_F(Inspector, UserAttributesAreAddedRenamedAndRemoved)
{
    object *a = node(1), *b = node(2);
    object *x = inspect({a, b});
    // Each call adds one attribute to all inspected objects and picks a free name, so the second
    // becomes untitled_attr_2.
    jinspector_tool_addinstance(x);
    jinspector_tool_addinstance(x);
    ASSERT_NE(row(x, "untitled_attr_1"), nullptr);
    ASSERT_NE(row(x, "untitled_attr_2"), nullptr);
    for (object *o : {a, b})
        EXPECT_TRUE(object_attr_instanceattr(o, gensym("untitled_attr_1")));
    atom v;
    atom_setlong(&v, 42);
    // The value is set on the objects directly and not through a cell, so finding 42 under "mine"
    // later shows that the rename carried it over.
    for (object *o : {a, b})
        object_attr_setvalueof(o, gensym("untitled_attr_1"), 1, &v);

    object *r = row(x, "untitled_attr_1");
    atom to;
    atom_setsym(&to, gensym("mine"));
    // Renaming calls the name column's setter, with the atom count as a pointer-sized integer. The
    // row keeps its identity: r is found under the new name and stays usable for the removal
    // below.
    object_method(x, gensym("name_setvalue"), gensym("name"), r, (void *)(intptr_t)1, &to);
    EXPECT_EQ(row(x, "untitled_attr_1"), nullptr);
    EXPECT_EQ(row(x, "mine"), r);
    for (object *o : {a, b}) {
        EXPECT_EQ(object_attr_get(o, gensym("untitled_attr_1")), nullptr);
        EXPECT_EQ(object_attr_getlong(o, gensym("mine")), 42);
    }
    // Class attributes are never removed; the user's own are, everywhere.
    jinspector_tool_removeinstance(x, gensym("tool"), row(x, "value"));
    EXPECT_NE(row(x, "value"), nullptr);
    jinspector_tool_removeinstance(x, gensym("tool"), r);
    EXPECT_EQ(row(x, "mine"), nullptr);
    for (object *o : {a, b})
        EXPECT_EQ(object_attr_get(o, gensym("mine")), nullptr);
}

TEST_F(Inspector, PastingAnAttributeIsOneStepOverTheSelection)
{
    object *a = node(1), *b = node(2);
    object *both[] = {a, b};
    t_objectlist *list = objectlist_new(2, both);
    t_dictionary *attrs = dictionary_new();
    atom v;
    atom_setlong(&v, 12);
    dictionary_appendatoms(attrs, gensym("value"), 1, &v);
    object *ctl = jpatcher_get_controller(patcher);
    long steps = jpatchercontroller_getundosize(ctl);
    // No inspector takes part here: the list applies the named entry of the dictionary to its
    // objects, and 0 means success.
    EXPECT_EQ(objectlist_apply(list, gensym("value"), attrs), 0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), steps + 1);
    for (object *o : both)
        EXPECT_EQ(object_attr_getlong(o, gensym("value")), 12);
    jpatchercontroller_undo(ctl);
    for (object *o : both)
        EXPECT_EQ(object_attr_getlong(o, gensym("value")), 0);
    object_free(attrs);
    object_free(list);
}

TEST_F(Inspector, BasicTabIsCompletedForObjectsThatDeclareTooFew)
{
    object *x = inspect({node(1)});
    // With auto this is an initializer_list whose strings stay valid for the whole test, so both
    // calls to listed can use it.
    auto names = {"value", "varname", "hidden", "patching_rect", "annotation"};
    object_method(x, gensym("selectview"), (void *)(intptr_t)0);
    // The node declares no basic attribute: its own attributes fill the tab,
    // with the scripting name, which is always basic.
    std::set<std::string> basic = listed(x, names);
    EXPECT_TRUE(basic.count("value"));
    EXPECT_TRUE(basic.count("varname"));
    EXPECT_FALSE(basic.count("patching_rect"));
    // View 3 lists everything, so all five names must appear. "patching_rect", absent from view 0,
    // shows that the missing entry there was a matter of choice and not of a missing row.
    object_method(x, gensym("selectview"), (void *)(intptr_t)3);
    EXPECT_EQ(listed(x, names).size(), 5u);
}

// Hovering a row shows the attribute's label with the note that no
// reference describes it, or, with "cluelookupattr", the clue named after
// the attribute in the box's clue class; a header shows the inspector's
// clue for its column.
TEST_F(Inspector, RowsAndHeadersShowTheirClues)
{
    kivtest::TempTree folder;
    folder.file("clues.json", R"({"clues": [{"class": "kivtest.inspected", "elements": [
        {"id": "value", "head": "Value", "text": "The node's number."}]}]})");
    ASSERT_EQ(jclue_interface_fromfile("clues.json", folder.id()), 0);
    object *x = inspect({node(1)});
    object *r = row(x, "value");
    ASSERT_NE(r, nullptr);
    t_jdataview *dv = (t_jdataview *)object_attr_getobj(x, gensym("dv"));
    auto shown = [] {
        kivtest::LastClue l = kivtest::last_clue();
        return l.headline + " / " + l.text;
    };
    // The clue file is already loaded, yet the plain label is expected, because looking clues up
    // by attribute has not been switched on for this box.
    jdataview_cellenter(dv, gensym("value"), r, 1, 1);
    EXPECT_EQ(shown(), "value / No reference description available");
    object_attr_setsym(x, gensym("clueclass"), gensym("kivtest.inspected"));
    object_attr_setchar(x, gensym("cluelookupattr"), 1);
    jdataview_cellenter(dv, gensym("value"), r, 1, 1);
    EXPECT_EQ(shown(), "Value / The node's number.");
    char *headline = nullptr, *text = nullptr;
    // The expected header text is fetched from the clue store, so the test does not depend on its
    // wording.
    jclue_getmessage("inspector", "valueheader", &headline, &text);
    ASSERT_NE(text, nullptr);
    jdataview_columnheadermouse(dv, jdataview_getnamedcolumn(dv, gensym("value")), 0);
    EXPECT_EQ(shown(), std::string(headline) + " / " + text);
    // Replaces the last clue with an empty one, so this test's text is not left showing.
    jclue_writetext(0, "", "");
}

TEST(InspectorRecent, FileReadsBackTheSameLists)
{
    // This is a plain TEST without the fixture's SetUp, so it registers the inspector classes
    // itself.
    jinspector_initclass();
    TempTree dir;
    // Separate folders for reading and writing mean that the file found in "out" can only be the
    // one written by the second preferences call.
    auto in = dir.dir("in"), out = dir.dir("out");
    std::ofstream(in / "inspector_recent.kivpref")
        << R"({"jboxattr": ["hidden", "patching_rect"], "kivtest.recentclass": ["b", "a"]})";
    char name[KIV_PATH_MAX];
    short from = 0, to = 0;
    ASSERT_EQ(path_frompathname(in.c_str(), &from, name), 0);
    ASSERT_EQ(path_frompathname(out.c_str(), &to, name), 0);
    // Mode 1 reads the lists from the folder and mode 2, below, writes them.
    jinspector_preferences(1, from);
    EXPECT_TRUE(jinspector_isrecent(nullptr, gensym("hidden"), 1));
    // "b" is listed under kivtest.recentclass, so asking without an object must not find it, while
    // "hidden" from the jboxattr list is found.
    EXPECT_FALSE(jinspector_isrecent(nullptr, gensym("b"), 1));
    jinspector_preferences(2, to);
    t_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("inspector_recent.kivpref", to, &d), 0);
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("kivtest.recentclass"), &count, &atoms), 0);
    ASSERT_EQ(count, 2);
    // "b" before "a" is deliberately not alphabetical: the order in the file has to survive the
    // round trip.
    EXPECT_EQ(atom_getsym(atoms), gensym("b"));
    EXPECT_EQ(atom_getsym(atoms + 1), gensym("a"));
    ASSERT_EQ(dictionary_getatoms(d, gensym("jboxattr"), &count, &atoms), 0);
    // The list may hold more than the two names read in, but those must still come first and in
    // order.
    ASSERT_GE(count, 2);
    EXPECT_EQ(atom_getsym(atoms), gensym("hidden"));
    EXPECT_EQ(atom_getsym(atoms + 1), gensym("patching_rect"));
    object_free(d);
}

}  // namespace
