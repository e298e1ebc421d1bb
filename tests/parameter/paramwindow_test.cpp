// The Parameter Objects window: how a cell edit's atoms become the
// attribute's value, the table's columns, the cells' texts, values, menus,
// colours and editability for each parameter type, and the rows following
// the hub's notifications.

#include "parameter/param_fixture.h"
#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "probes/probes.h"

#include "kiv/atomtext.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/jdataview.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/registry.h"
#include "kiv/runonly.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace paramtest;

namespace {

// Renders a list of atoms as one string, the form in which the tests compare them. Symbols with
// spaces come back in quotes, so the value "Int (0-255)" is expected with quotes while the same
// cell's text is expected without them. A float keeps its point, as in "4.".
std::string text_of(long n, atom *av)
{
    char *t = nullptr;
    long size = 0;
    // The null pointer and zero size make the call allocate the buffer itself, and the caller then
    // owns it. The string must be copied out before sysmem_freeptr releases it.
    atom_gettext(n, av, &size, &t, 0);
    std::string s = t ? t : "";
    sysmem_freeptr(t);
    return s;
}

// Runs each case through param_window_convertprobe by converter name. The number of atoms, the
// type and the text are checked apart, because the text alone would not tell a long 3 from a
// symbol "3".
TEST(ParamWindowEdits, EachColumnKindSendsTheAttributesAtoms)
{
    struct Case {
        const char *conv;
        std::vector<atom> in;
        long type;  // of the single atom sent
        std::string sent;
    };
    auto sym = [](const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    auto lng = [](long v) {
        atom a;
        atom_setlong(&a, v);
        return a;
    };
    auto flt = [](double v) {
        atom a;
        atom_setfloat(&a, v);
        return a;
    };
    // A long converter cuts 3.7 to 3, and a menu converter turns a label into its position. An
    // unknown label or an empty edit falls back to 0 for "type", while "unitstyle" falls back to
    // 10, the native style. The menu converters match labels only: the number 3 sent to "modmode"
    // gives 0, not 3.
    const Case cases[] = {
        {"long", {flt(3.7)}, ATOM_LONG, "3"},
        {"long", {}, ATOM_LONG, "0"},
        {"float", {lng(4)}, ATOM_FLOAT, "4."},
        {"float", {}, ATOM_FLOAT, "0."},
        {"symbol", {sym("dB")}, ATOM_SYM, "dB"},
        {"symbol", {}, ATOM_SYM, ""},
        {"type", {sym("Float")}, ATOM_LONG, "0"},
        {"type", {sym("Int (0-255)")}, ATOM_LONG, "1"},
        {"type", {sym("Enum")}, ATOM_LONG, "2"},
        {"type", {sym("Blob")}, ATOM_LONG, "3"},
        {"type", {sym("File")}, ATOM_LONG, "4"},
        {"type", {sym("Other")}, ATOM_LONG, "0"},
        {"type", {}, ATOM_LONG, "0"},
        {"modmode", {sym("None")}, ATOM_LONG, "0"},
        {"modmode", {sym("Unipolar")}, ATOM_LONG, "1"},
        {"modmode", {sym("Bipolar")}, ATOM_LONG, "2"},
        {"modmode", {sym("Additive")}, ATOM_LONG, "3"},
        {"modmode", {sym("Absolute")}, ATOM_LONG, "4"},
        {"modmode", {lng(3)}, ATOM_LONG, "0"},
        {"visibility", {sym("Automated and Stored")}, ATOM_LONG, "0"},
        {"visibility", {sym("Stored Only")}, ATOM_LONG, "1"},
        {"visibility", {sym("Hidden")}, ATOM_LONG, "2"},
        {"visibility", {sym("Visible")}, ATOM_LONG, "0"},
        {"unitstyle", {sym("Integer")}, ATOM_LONG, "0"},
        {"unitstyle", {sym("Floating-point")}, ATOM_LONG, "1"},
        {"unitstyle", {sym("Milliseconds")}, ATOM_LONG, "2"},
        {"unitstyle", {sym("Frequency (Hertz)")}, ATOM_LONG, "3"},
        {"unitstyle", {sym("Loudness (Decibels)")}, ATOM_LONG, "4"},
        {"unitstyle", {sym("Percent")}, ATOM_LONG, "5"},
        {"unitstyle", {sym("Stereo Pan")}, ATOM_LONG, "6"},
        {"unitstyle", {sym("Semitones")}, ATOM_LONG, "7"},
        {"unitstyle", {sym("Midi Note Names")}, ATOM_LONG, "8"},
        {"unitstyle", {sym("Custom")}, ATOM_LONG, "9"},
        {"unitstyle", {sym("Native (Type-based)")}, ATOM_LONG, "10"},
        {"unitstyle", {sym("Kelvin")}, ATOM_LONG, "10"},
        {"unitstyle", {}, ATOM_LONG, "10"},
    };
    for (const Case &c : cases) {
        // The table is const, so the atoms are copied to get a writable pointer from data(). An
        // empty case passes a count of 0, and its pointer may then be null.
        std::vector<atom> in = c.in;
        atom out[4];
        long n = param_window_convertprobe(c.conv, (long)in.size(), in.data(), 4, out);
        // The count is asserted first because out is uninitialised: reading its first atom makes
        // sense only after the converter has reported writing one.
        ASSERT_EQ(n, 1) << c.conv << " " << c.sent;
        EXPECT_EQ(atom_gettype(out), c.type) << c.conv << " " << c.sent;
        EXPECT_EQ(text_of(1, out), c.sent) << c.conv;
    }
    // Texts of names, ranges and values go as they were edited, however many.
    std::vector<atom> range = {lng(0), flt(2.5), sym("x")};
    atom out[4];
    EXPECT_EQ(param_window_convertprobe("atoms", 3, range.data(), 4, out), 3);
    EXPECT_EQ(text_of(3, out), "0 2.5 x");
    // The fourth argument is the room in out. Three atoms offered with room for two give 2, so the
    // list is cut to fit and the result is the number written, not the number wanted.
    EXPECT_EQ(param_window_convertprobe("atoms", 3, range.data(), 2, out), 2);
    // An unknown converter name gives -1, which a caller can tell from a count of atoms.
    EXPECT_EQ(param_window_convertprobe("nosuch", 1, range.data(), 4, out), -1);
}

// Five parameters on owners of the tests' own, shown by the window's box in
// a patcher of its own.
class ParamWindowTable : public ::testing::Test
{
protected:
    // Builds the parameters completely, with owner, name and type, before the hub and its viewer
    // are made from them. If an assertion fails here, the test body is skipped but TearDown still
    // runs, which is why the members start out null.
    void SetUp() override
    {
        holder = kivtest::load_document(R"({"patcher":{"boxes":[]}})", false);
        ASSERT_TRUE(holder);
        const char *names[5] = {"Cutoff", "Mode", "Gain", "Sample", "Path"};
        for (int i = 0; i < 5; i++) {
            owners[i] = (object *)object_alloc(owner_class());
            params[i] = (object *)object_new(S("nobox"), S("param_object"), owners[i]);
            ASSERT_TRUE(params[i]);
            // Attaches the parameter to its owner under "_parameter", the same key under which
            // ParamWindowHub finds the parameters of real boxes.
            object_obex_storeflags(owners[i], S("_parameter"), params[i], 2);
            object_attr_setlong(owners[i], S("parameter_enable"), 1);
            object_attr_setsym(params[i], S("parameter_longname"), S(names[i]));
        }
        // The tests pick rows by these types: row 1 is an Int, row 3 a Blob and row 4 a File. Rows
        // 0 and 2 keep the default type, which the tests read as Float on row 0. Changing a type
        // here changes what the tables below must expect.
        object_attr_setlong(params[1], S("parameter_type"), 1);
        object_attr_setlong(params[3], S("parameter_type"), 3);
        object_attr_setlong(params[4], S("parameter_type"), 4);
        // The hub is the return value and the viewer comes back through the last argument. The
        // fixture frees the hub and the holder, but it only borrows the viewer and the data view.
        hub = param_window_hubprobe(nullptr, 5, params, holder, &viewer);
        ASSERT_TRUE(hub);
        ASSERT_TRUE(viewer);
        dv = (t_jdataview *)object_attr_getobj(viewer, S("dv"));
        ASSERT_TRUE(dv);
    }
    // The order matters: the hub, which was given the parameters, goes before them, and each
    // parameter goes before the owner it was created with.
    void TearDown() override
    {
        object_free(hub);
        object_free(holder);
        for (int i = 0; i < 5; i++) {
            object_free(params[i]);
            object_free(owners[i]);
        }
    }
    object *p(int i) { return params[i]; }
    // Asks the viewer for the text drawn in a cell. The buffer starts as "?", so a handler that
    // writes nothing is not mistaken for one that writes an empty text, which several cells are
    // expected to have.
    std::string text(const char *col, object *row)
    {
        char buf[256] = "?";
        object_method(viewer, S("getcelltext"), S(col), row, buf, (void *)sizeof buf);
        return buf;
    }
    // Asks for the atoms behind a cell, as opposed to its drawn text. On entry n is the room in
    // the array and on return the number of atoms, which text_of then renders, quotes included.
    std::string value(const char *col, object *row)
    {
        atom a[8];
        long n = 8;
        object_method(viewer, S("getcellvalue"), S(col), row, &n, a);
        return text_of(n, a);
    }
    struct Menu {
        std::vector<std::string> items;
        std::vector<int> enabled;
    };
    // Collects a cell's menu, with n going in as the room for items and coming back as their
    // number. A cell without a menu has to set n to 0, since the loop would otherwise read items
    // nobody wrote. The enabled flags arrive in a buffer that is freed here, and an item without
    // flags is recorded as -1, which matches neither 0 nor 1.
    Menu menu(const char *col, object *row)
    {
        atom items[32];
        long n = 32, current = -1;
        char *enabled = nullptr;
        Menu m;
        object_method(viewer, S("getcellmenu"), S(col), row, &n, items, &enabled, &current);
        for (long i = 0; i < n; i++) {
            m.items.push_back(atom_getsym(items + i)->name);
            m.enabled.push_back(enabled ? enabled[i] : -1);
        }
        sysmem_freeptr(enabled);
        return m;
    }
    long editable(const char *col, object *row)
    {
        return (long)(intptr_t)object_method(viewer, S("getcelleditable"), S(col), row);
    }
    // The colour starts as opaque black, the same value the colour test calls plain, so a handler
    // that leaves the colour alone counts as giving the plain one.
    t_jrgba colour(const char *col, object *row)
    {
        t_jrgba c = {0, 0, 0, 1};
        object_method(viewer, S("getcelltextcolor"), S(col), row, &c);
        return c;
    }

    object *holder = nullptr;
    object *owners[5] = {};
    object *params[5] = {};
    object *hub = nullptr;
    object *viewer = nullptr;
    t_jdataview *dv = nullptr;
};

// Pins the order of the columns as well as their properties, since the table is compared by
// position. A column added or moved in the window needs the same change in this table.
TEST_F(ParamWindowTable, ColumnsInOrderWithLabelsWidthsAndFirstVisibility)
{
    struct Col {
        const char *name, *label;
        long width;  // 0: the data view's default
        long visible;
    };
    const Col cols[] = {
        {"tool", "", 21, 1},
        {"parameter_order", "#", 30, 1},
        {"parameter_mapping_index", "Map#", 40, 0},
        {"parameter_linknames", "L", 20, 1},
        {"parameter_longname", "Name", 100, 1},
        {"parameter_scriptname", "Scripting Name", 100, 0},
        {"parameter_shortname", "Short Name", 80, 1},
        {"parameter_type", "Type", 50, 1},
        {"parameter_range", "Range", 60, 1},
        {"parameter_modmode", "Mod Mode", 80, 1},
        {"parameter_modrange", "Mod Range", 80, 1},
        {"parameter_invisible", "Visibility", 70, 1},
        {"parameter_unitstyle", "Unit Style", 70, 1},
        {"parameter_units", "Custom Units", 70, 0},
        {"parameter_exponent", "Exponent", 60, 1},
        {"parameter_steps", "Steps", 0, 1},
        {"parameter_speedlim", "Speedlim", 0, 1},
        {"parameter_defer", "D", 20, 1},
        {"parameter_initial_enable", "I", 20, 1},
        {"parameter_initial", "Initial Value", 80, 1},
        {"parameter_lval", "Lin Value", 70, 0},
        {"parameter_mval", "Value", 100, 1},
    };
    // The count is asserted before the loop, so that neither the table nor the data view is read
    // past its end.
    ASSERT_EQ(jdataview_getnumcolumns(dv), 22);
    for (long i = 0; i < 22; i++) {
        t_jcolumn *c = jdataview_getnthcolumn(dv, i);
        ASSERT_TRUE(c);
        EXPECT_STREQ(jcolumn_getname(c)->name, cols[i].name);
        EXPECT_STREQ(jcolumn_getlabel(c)->name, cols[i].label) << cols[i].name;
        if (cols[i].width) {
            EXPECT_EQ(jcolumn_getwidth(c), cols[i].width) << cols[i].name;
        }
        EXPECT_EQ(jcolumn_getvisible(c), cols[i].visible) << cols[i].name;
    }
    t_jcolumn *tool = jdataview_getnamedcolumn(dv, S("tool"));
    EXPECT_FALSE(jcolumn_getsortable(tool));
    EXPECT_FALSE(jcolumn_gethideable(tool));
    // With the minimum, the maximum and the width all at 21, the tool column cannot be resized.
    EXPECT_EQ(jcolumn_getminwidth(tool), 21);
    EXPECT_EQ(jcolumn_getmaxwidth(tool), 21);
    EXPECT_EQ(jcolumn_getmaxwidth(jdataview_getnamedcolumn(dv, S("parameter_longname"))), 200);
    EXPECT_FALSE(jcolumn_gethideable(jdataview_getnamedcolumn(dv, S("parameter_longname"))));
    EXPECT_STREQ(jcolumn_getcustomsort(jdataview_getnamedcolumn(dv, S("parameter_order")))->name,
                 "order_sort");
    // Each column takes its editor and its edits through its short name.
    EXPECT_STREQ(
        jcolumn_getrowcomponentmsg(jdataview_getnamedcolumn(dv, S("parameter_mval")))->name,
        "mval_rowcomponent");
    // The prefix "parameter_" is dropped, so parameter_initial_enable is edited through
    // initial_enable_setvalue. ParamWindowHub sends messages of this form straight to the viewer,
    // so renaming one breaks those tests too.
    EXPECT_STREQ(
        jcolumn_getvaluemsg(jdataview_getnamedcolumn(dv, S("parameter_initial_enable")))->name,
        "initial_enable_setvalue");
    struct Editor {
        const char *col;
        long kind;
    };
    // Kind 5 is expected for the columns whose cells open a menu. The options are compared for
    // that kind alone, and starting them at -1 makes a call that leaves them unset fail the
    // comparison.
    for (const Editor &e : {Editor{"tool", 5}, Editor{"parameter_linknames", 1},
                            Editor{"parameter_type", 5}, Editor{"parameter_steps", 2},
                            Editor{"parameter_unitstyle", 5}, Editor{"parameter_defer", 1}}) {
        long options = -1;
        symbol *osym = nullptr;
        EXPECT_EQ(jdataview_getcellcomponent(dv, S(e.col), p(0), &options, &osym), e.kind) << e.col;
        if (e.kind == 5) {
            EXPECT_EQ(options, std::string(e.col) == "tool" ? 13 : 0) << e.col;
        }
    }
}

// Compares the drawn text and the underlying value of the same cell, because the two differ on
// purpose: text is for reading, value is what sorting works on.
TEST_F(ParamWindowTable, CellTextsAndValuesByType)
{
    EXPECT_EQ(jdataview_getnumrows(dv), 5);
    struct Case {
        int row;
        const char *col, *text, *value;
    };
    // The type also decides how numbers look: the same default range reads "0. 127." for the Float
    // in row 0 and "0 127" for the Int in row 1. An empty text need not mean an empty value, as
    // the tool cell draws nothing but has the value "empty".
    const Case cases[] = {
        {0, "parameter_longname", "Cutoff", "Cutoff"},
        {0, "parameter_type", "Float", "Float"},
        {1, "parameter_type", "Int (0-255)", "\"Int (0-255)\""},
        {0, "parameter_unitstyle", "Native (Type-based)", "\"Native (Type-based)\""},
        {0, "parameter_modmode", "None", "None"},
        {0, "parameter_invisible", "Automated and Stored", "\"Automated and Stored\""},
        {0, "parameter_range", "0. 127.", "0. 127."},
        {1, "parameter_range", "0 127", "0 127"},
        {0, "parameter_exponent", "1.", "1."},
        {0, "parameter_steps", "0", "0"},
        {0, "tool", "", "empty"},
        // A Blob or File shows its type and its few columns only; a missing
        // value shows "empty" and a numeric column sorts it as 0.
        {3, "parameter_type", "Blob", "Blob"},
        {3, "parameter_range", "", "empty"},
        {3, "parameter_steps", "", "0"},
        {3, "parameter_longname", "Sample", "Sample"},
        {4, "parameter_type", "File", "File"},
        {4, "parameter_longname", "Path", "Path"},
        {4, "parameter_shortname", "", "empty"},
        {4, "parameter_initial", "empty", "0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text(c.col, p(c.row)), c.text) << c.row << " " << c.col;
        EXPECT_EQ(value(c.col, p(c.row)), c.value) << c.row << " " << c.col;
    }
    // The attributes are set directly on the parameter, without an edit through the viewer, and
    // the next request must show the new labels. This is the table of
    // EachColumnKindSendsTheAttributesAtoms read backwards: 4 becomes "Loudness (Decibels)" and 2
    // becomes "Hidden".
    object_attr_setlong(p(0), S("parameter_unitstyle"), 4);
    object_attr_setlong(p(0), S("parameter_invisible"), 2);
    EXPECT_EQ(text("parameter_unitstyle", p(0)), "Loudness (Decibels)");
    EXPECT_EQ(text("parameter_invisible", p(0)), "Hidden");
}

TEST_F(ParamWindowTable, MenusOfferWhatTheTypeAllows)
{
    // The position of an item has to equal the attribute's value: "Custom" is item 9 and the
    // native style item 10, the same numbers the "unitstyle" converter gives for those labels.
    Menu units = menu("parameter_unitstyle", p(0));
    ASSERT_EQ(units.items.size(), 11u);
    EXPECT_EQ(units.items.front(), "Integer");
    EXPECT_EQ(units.items[9], "Custom");
    EXPECT_EQ(units.items.back(), "Native (Type-based)");

    // Float offers every modulation mode, Int only None and Absolute.
    EXPECT_EQ(menu("parameter_modmode", p(0)).enabled, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(menu("parameter_modmode", p(1)).enabled, (std::vector<int>{1, 0, 0, 0, 1}));
    EXPECT_EQ(menu("parameter_invisible", p(0)).enabled, (std::vector<int>{1, 1, 1}));
    // The flags follow the order of the labels, so the leading 0 means that a Blob cannot be
    // "Automated and Stored" and is left with "Stored Only" and "Hidden".
    EXPECT_EQ(menu("parameter_invisible", p(3)).enabled, (std::vector<int>{0, 1, 1}));

    // The type menu exists only while the type may be chosen; Blob needs
    // the wider choice and File is never offered.
    EXPECT_TRUE(menu("parameter_type", p(0)).items.empty());
    object_attr_setlong(p(0), S("parameter_type_enable"), 1);
    Menu type = menu("parameter_type", p(0));
    EXPECT_EQ(type.items,
              (std::vector<std::string>{"Float", "Int (0-255)", "Enum", "Blob", "File"}));
    EXPECT_EQ(type.enabled, (std::vector<int>{1, 1, 1, 0, 0}));

    // Positions in this menu count from 0 and include the separator, so "Set to Initial Value" is
    // 2 and "Update Initial Value" is 3. Those are the numbers the hub tests send with
    // tool_setvalue.
    Menu tool = menu("tool", p(0));
    EXPECT_EQ(tool.items,
              (std::vector<std::string>{"Reveal in Patcher", "-", "Set to Initial Value",
                                        "Update Initial Value"}));
    EXPECT_EQ(tool.enabled, (std::vector<int>{1, 0, 0, 1}));
    atom v;
    atom_setfloat(&v, 64);
    // Item 2 was disabled above because there was no initial value to go back to. Storing one is
    // enough to enable it.
    object_attr_setvalueof(p(0), S("parameter_initial"), 1, &v);
    EXPECT_EQ(menu("tool", p(0)).enabled[2], 1);
    EXPECT_TRUE(menu("parameter_steps", p(0)).items.empty());
}

TEST_F(ParamWindowTable, ColoursAndEditabilityFollowTypeLinkAndReadOnly)
{
    const t_jrgba grey = {0.5, 0.5, 0.5, 1};
    // The components are compared exactly, so a cell must use the very constant expected and not a
    // shade near it.
    auto same = [](t_jrgba a, t_jrgba b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    };
    const t_jrgba plain = {0, 0, 0, 1};
    EXPECT_TRUE(same(colour("parameter_steps", p(0)), plain));
    EXPECT_TRUE(same(colour("parameter_type", p(0)), grey)) << "no type choice";
    EXPECT_TRUE(same(colour("parameter_steps", p(3)), grey)) << "not a Blob's column";
    EXPECT_TRUE(same(colour("parameter_longname", p(3)), plain));
    // Linking the names changes the colour of the long name cell itself, from plain to a dark
    // blue, so a linked name can be told apart in the table.
    object_attr_setlong(p(0), S("parameter_linknames"), 1);
    EXPECT_TRUE(same(colour("parameter_longname", p(0)), (t_jrgba{0.2, 0.2, 0.5, 1})));

    struct Case {
        int row;
        const char *col;
        long editable;
    };
    // Blob and File differ here: the visibility can be edited for the Blob in row 3 but not for
    // the File in row 4, which still allows its value and short name. Row 0 refuses a type edit
    // because choosing the type has not been enabled for it.
    const Case cases[] = {
        {0, "parameter_steps", 1},     {0, "parameter_type", 0},      {3, "parameter_steps", 0},
        {3, "parameter_invisible", 1}, {4, "parameter_invisible", 0}, {4, "parameter_mval", 1},
        {4, "parameter_shortname", 1}, {3, "parameter_initial", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(editable(c.col, p(c.row)), c.editable) << c.row << " " << c.col;

    // Read-only parameters (inside a file-backed subpatcher) keep only their
    // names and order editable, and grey out the rest.
    param_window_readonlyprobe(p(0), 1);
    EXPECT_EQ(editable("parameter_steps", p(0)), 0);
    EXPECT_EQ(editable("parameter_shortname", p(0)), 1);
    EXPECT_EQ(editable("parameter_order", p(0)), 1);
    EXPECT_TRUE(same(colour("parameter_steps", p(0)), grey));
    // Item 3 is enabled for this same parameter in MenusOfferWhatTheTypeAllows, so it is the
    // read-only state that turns it off here.
    EXPECT_EQ(menu("tool", p(0)).enabled[3], 0) << "no initial value to update";
}

TEST_F(ParamWindowTable, ABlobsDictionaryValueShowsItsEntryCount)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("a"), 1);
    atom a;
    atom_setobj(&a, d);
    object_attr_setvalueof(p(3), S("parameter_initial"), 1, &a);
    // A count of one takes the singular, "1 entry", and other counts such as 3 take "entries".
    EXPECT_EQ(text("parameter_initial", p(3)), "1 entry");
    dictionary_appendlong(d, S("b"), 2);
    dictionary_appendlong(d, S("c"), 3);
    // The value is set again after the dictionary has grown, so the result does not depend on
    // whether the parameter kept the dictionary itself or a copy of its entries.
    object_attr_setvalueof(p(3), S("parameter_initial"), 1, &a);
    EXPECT_EQ(text("parameter_initial", p(3)), "3 entries");
    EXPECT_EQ(value("parameter_initial", p(3)), "\"3 entries\"");
    object_free(d);
}

// Drives the table through notifications alone. The extra parameter was not among the five the hub
// was made with, so its row can only come from param_add and must go again with param_remove.
TEST_F(ParamWindowTable, RowsFollowTheHubsNotifications)
{
    object *extra_owner = (object *)object_alloc(owner_class());
    object *extra = (object *)object_new(S("nobox"), S("param_object"), extra_owner);
    object_attr_setsym(extra, S("parameter_longname"), S("Extra"));
    object_notify(hub, S("param_add"), extra);
    EXPECT_EQ(jdataview_getnumrows(dv), 6);
    t_jdataview_section *section = nullptr;
    EXPECT_EQ(jdataview_id2row(dv, section, jdataview_row2id(dv, extra, &section)), extra);
    object_notify(hub, S("param_remove"), extra);
    EXPECT_EQ(jdataview_getnumrows(dv), 5);
    EXPECT_NE(jdataview_id2row(dv, section, jdataview_row2id(dv, extra, &section)), extra);
    // Something that is not a parameter object is no row.
    object_notify(hub, S("param_add"), holder);
    EXPECT_EQ(jdataview_getnumrows(dv), 5);
    // The row has already gone with param_remove, so the view no longer lists the parameter when
    // it is freed. As in TearDown, it goes before its owner.
    object_free(extra);
    object_free(extra_owner);
}

// Five slider boxes in parameter mode, registered in their patcher's hub as
// the patcher loads; the window opened through the hub. Cutoff has no update
// limit, so that a value and its undo, set at the same moment, both reach
// the box at once.
const char *kFiveSliders = R"({"patcher":{"rect":[40.0,40.0,420.0,200.0],"boxes":[
  {"box":{"kivclass":"slider","id":"obj-1","patching_rect":[20.0,20.0,20.0,140.0],
   "parameter_enable":1,"saved_attribute_attributes":{"valueof":
   {"parameter_type":0,"parameter_speedlim":0.0,"parameter_longname":"Cutoff","parameter_shortname":"Cut","parameter_order":1}}}},
  {"box":{"kivclass":"slider","id":"obj-2","patching_rect":[60.0,20.0,20.0,140.0],
   "parameter_enable":1,"saved_attribute_attributes":{"valueof":
   {"parameter_type":0,"parameter_longname":"Resonance","parameter_shortname":"Res","parameter_order":2}}}},
  {"box":{"kivclass":"slider","id":"obj-3","patching_rect":[100.0,20.0,20.0,140.0],
   "parameter_enable":1,"saved_attribute_attributes":{"valueof":
   {"parameter_type":0,"parameter_longname":"Gain","parameter_shortname":"Gain","parameter_order":3,
    "parameter_unitstyle":4}}}},
  {"box":{"kivclass":"slider","id":"obj-4","patching_rect":[140.0,20.0,20.0,140.0],
   "parameter_enable":1,"saved_attribute_attributes":{"valueof":
   {"parameter_type":0,"parameter_longname":"Pan","parameter_shortname":"Pan","parameter_order":4,
    "parameter_unitstyle":6,"parameter_mmin":-64.0,"parameter_mmax":63.0}}}},
  {"box":{"kivclass":"slider","id":"obj-5","patching_rect":[180.0,20.0,20.0,140.0],
   "parameter_enable":1,"saved_attribute_attributes":{"valueof":
   {"parameter_type":0,"parameter_longname":"Time","parameter_shortname":"Time","parameter_order":5,
    "parameter_unitstyle":2,"parameter_initial_enable":1,"parameter_initial":[20.0]}}}}
 ],"lines":[]}})";

// Works on a loaded patcher with real slider boxes, where ParamWindowTable uses bare owners and a
// probe. That gives these tests what the other fixture lacks: a controller with an undo history
// and boxes whose values can be read back.
class ParamWindowHub : public ::testing::Test
{
protected:
    void SetUp() override
    {
        patcher = kivtest::load_document(kFiveSliders, true);
        ASSERT_TRUE(patcher);
        // Boxes are taken in the patcher's own order, so an index means the same slider in owners
        // and params: 0 is Cutoff, 2 is Gain, 3 is Pan and 4 is Time. The tests rely on these
        // positions.
        int i = 0;
        for (object *b = jpatcher_get_firstobject(patcher); b && i < 5;
             b = jbox_get_nextobject(b)) {
            owners[i] = jbox_get_object(b);
            object_obex_lookup(owners[i], S("_parameter"), &params[i]);
            ASSERT_TRUE(params[i]) << i;
            i++;
        }
        ASSERT_EQ(i, 5);
        object *found = nullptr;
        object_obex_lookup(patcher, S("_parameter_hub"), &found);
        hub = found;
        ASSERT_TRUE(hub) << "registration makes the tree's hub";
        // The window has to be shown before it can be asked for. The viewer is then reached
        // through the window and the data view through the viewer, so each step is asserted before
        // the next one uses it.
        object_method(hub, S("show_window"));
        window = param_window_windowprobe(hub);
        ASSERT_TRUE(window);
        viewer = (object *)object_method(window, S("getviewer"));
        ASSERT_TRUE(viewer);
        dv = (t_jdataview *)object_attr_getobj(viewer, S("dv"));
        ASSERT_TRUE(dv);
        // This is the controller of the patcher holding the sliders, not of the patcher shown in
        // the window. Undo steps are counted on it throughout.
        controller = jpatcher_get_controller(patcher);
        ASSERT_TRUE(controller);
    }
    // Only the patcher is freed here; the hub, the window, the viewer and the boxes are borrowed
    // pointers.
    void TearDown() override { object_free(patcher); }
    std::string text(const char *col, object *row)
    {
        char buf[256] = "?";
        object_method(viewer, S("getcelltext"), S(col), row, buf, (void *)sizeof buf);
        return buf;
    }
    // Sends a cell's edit message as the data view would. The column symbol passed is "x", which
    // is none of the columns, so the attribute to change must follow from the message name alone.
    // The atoms come in by value, which gives the call a writable pointer, and an empty list is
    // sent as a count of 0.
    void edit(const char *message, object *row, std::vector<atom> v)
    {
        object_method(viewer, S(message), S("x"), row, (void *)(intptr_t)v.size(), v.data());
    }
    static atom sy(const char *s)
    {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }
    static atom lg(long v)
    {
        atom a;
        atom_setlong(&a, v);
        return a;
    }

    object *patcher = nullptr;
    object *owners[5] = {};
    object *params[5] = {};
    object *hub = nullptr;
    object *window = nullptr;
    object *viewer = nullptr;
    object *controller = nullptr;
    t_jdataview *dv = nullptr;
};

TEST_F(ParamWindowHub, OneWindowPerHubListingEveryParameter)
{
    EXPECT_EQ(jdataview_getnumrows(dv), 5);
    object_method(hub, S("show_window"));
    EXPECT_EQ(param_window_windowprobe(hub), window) << "the open window is raised";
    object *window_patcher = nullptr;
    // Looking up "#P" on the viewer gives the patcher that contains it, which is the window's own
    // and not the one with the sliders.
    object_obex_lookup(viewer, S("#P"), &window_patcher);
    ASSERT_TRUE(window_patcher);
    symbol *title = object_attr_getsym(window_patcher, S("title"));
    ASSERT_TRUE(title);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the title and leaves the patcher's name after it open.
    EXPECT_EQ(std::string(title->name).rfind("Parameter Objects in ", 0), 0u) << title->name;
    EXPECT_EQ(object_attr_getlong(window_patcher, S("locked")), 1);

    // The window's commands need the owner to be its own hub holder.
    long handled = 0;
    EXPECT_EQ(
        (long)(intptr_t)object_method(window, S("updatecommand"), S("snapshotpatcher"), &handled),
        1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ((long)(intptr_t)object_method(window, S("updatecommand"), S("embedsnapshotenabler"),
                                            &handled),
              1);
}

TEST_F(ParamWindowHub, ACellEditIsOneUndoStepOfTheOwnersPatcher)
{
    // Steps are counted relative to this number, so whatever the history already holds after
    // loading does not matter.
    const long before = jpatchercontroller_getundosize(controller);
    edit("exponent_setvalue", params[2], {lg(3)});
    EXPECT_EQ(object_attr_getfloat(params[2], S("parameter_exponent")), 3.0);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), before + 1);
    jpatchercontroller_undo(controller);
    EXPECT_EQ(object_attr_getfloat(params[2], S("parameter_exponent")), 1.0);
    jpatchercontroller_redo(controller);
    EXPECT_EQ(object_attr_getfloat(params[2], S("parameter_exponent")), 3.0);

    // A menu edit sends the label's value.
    edit("unitstyle_setvalue", params[0], {sy("Loudness (Decibels)")});
    EXPECT_EQ(object_attr_getlong(params[0], S("parameter_unitstyle")), 4);
    // The redo above put the first step back, so the history holds that step and this one. Without
    // the redo the count would not be two above the start.
    EXPECT_EQ(jpatchercontroller_getundosize(controller), before + 2);
}

TEST_F(ParamWindowHub, TheRunOnlyProgramSetsTheOrderWithoutAnUndoStep)
{
    // The mode is not tied to this fixture, so it has to be switched off again before the test
    // ends. The checks in between are EXPECTs, which carry on after a failure, so the reset is
    // reached even when one of them fails.
    kiv_setrunonly(1);
    runonly_paramwindow_init();
    const long before = jpatchercontroller_getundosize(controller);
    // The order may arrive as a number or as typed text: the symbol "7" is read as 7, and an empty
    // edit sets 0.
    const struct {
        std::vector<atom> edited;
        long order;
    } cases[] = {{{lg(4)}, 4}, {{sy("7")}, 7}, {{}, 0}};
    for (const auto &c : cases) {
        edit("order_setvalue", params[1], c.edited);
        EXPECT_EQ(object_attr_getlong(params[1], S("parameter_order")), c.order);
    }
    EXPECT_EQ(jpatchercontroller_getundosize(controller), before);
    kiv_setrunonly(0);
    edit("order_setvalue", params[1], {lg(2)});
    EXPECT_EQ(object_attr_getlong(params[1], S("parameter_order")), 2);
    // The three edits made in the run-only mode added nothing, so the count rises by one for this
    // edit alone.
    EXPECT_EQ(jpatchercontroller_getundosize(controller), before + 1) << "the main program's is";
}

TEST_F(ParamWindowHub, EditingTheValueCellSetsTheBoxsValueInOneStep)
{
    EXPECT_EQ(text("parameter_longname", params[2]), "Gain");
    EXPECT_EQ(text("parameter_unitstyle", params[2]), "Loudness (Decibels)");
    // The range comes from parameter_mmin and parameter_mmax in the patcher's text, -64.0 and
    // 63.0, and is drawn as floats because the parameter is a Float.
    EXPECT_EQ(text("parameter_range", params[3]), "-64. 63.");
    const long before = jpatchercontroller_getundosize(controller);
    // The edit sends an integer atom, but the parameter is a Float, so the cell then reads "64."
    // and the slider's value is 64.0.
    edit("mval_setvalue", params[0], {lg(64)});
    EXPECT_EQ(object_attr_getfloat(owners[0], S("valueof")), 64.0);
    EXPECT_EQ(text("parameter_mval", params[0]), "64.");
    EXPECT_EQ(jpatchercontroller_getundosize(controller), before + 1);
    jpatchercontroller_undo(controller);
    EXPECT_EQ(object_attr_getfloat(owners[0], S("valueof")), 0.0);
    jpatchercontroller_redo(controller);
    EXPECT_EQ(object_attr_getfloat(owners[0], S("valueof")), 64.0);

    // The tool menu's "Set to Initial Value" gives the box its initial value.
    edit("tool_setvalue", params[4], {lg(2)});
    EXPECT_EQ(object_attr_getfloat(owners[4], S("valueof")), 20.0);
}

// A new name re-registers the parameter under it, the old entry going first:
// the parameter stays the hub's, and its row stays in its place, through the
// edit and its undo.
TEST_F(ParamWindowHub, ARenamedParameterKeepsItsRowInPlace)
{
    // The registration under the new name waits for the main queue.
    edit("longname_setvalue", params[0], {sy("Filter")});
    // Runs the queued registration. Without it the checks below would look at the table before the
    // parameter had been taken out and registered again, and would prove nothing about its row.
    sched_dequeue();
    ASSERT_EQ(object_attr_getsym(params[0], S("parameter_longname")), S("Filter"));
    EXPECT_EQ(jdataview_getnumrows(dv), 5);
    // Cutoff is the first of the five, so its row id is 0. An entry removed and then added at the
    // end would have the last id instead.
    EXPECT_EQ(jdataview_row2id(dv, params[0], nullptr), 0);
    EXPECT_EQ(text("parameter_longname", params[0]), "Filter");
    jpatchercontroller_undo(controller);
    // The undo changes the name as well, so the queue has to run once more before the row is
    // checked.
    sched_dequeue();
    ASSERT_EQ(object_attr_getsym(params[0], S("parameter_longname")), S("Cutoff"));
    EXPECT_EQ(jdataview_getnumrows(dv), 5);
    EXPECT_EQ(jdataview_row2id(dv, params[0], nullptr), 0);
    EXPECT_EQ(text("parameter_longname", params[0]), "Cutoff");
}

TEST_F(ParamWindowHub, TheToolMenuTakesAndGivesBackTheInitialValue)
{
    object_attr_setfloat(owners[0], S("valueof"), 30);
    // Without an initial value the update first turns it on.
    edit("tool_setvalue", params[0], {lg(3)});
    EXPECT_EQ(object_attr_getlong(params[0], S("parameter_initial_enable")), 1);
    // The first choice of this item is checked only for turning the initial value on. The second
    // one must store the box's current 30, which the cell then shows as "30.".
    edit("tool_setvalue", params[0], {lg(3)});
    EXPECT_EQ(text("parameter_initial", params[0]), "30.");
    // Moving the slider away to 50 makes the return to 30 visible; otherwise the last check would
    // pass without anything having been set.
    object_attr_setfloat(owners[0], S("valueof"), 50);
    edit("tool_setvalue", params[0], {lg(2)});
    EXPECT_EQ(object_attr_getfloat(owners[0], S("valueof")), 30.0);
}

TEST_F(ParamWindowHub, SortingByOrderFollowsTheHubsListBothWays)
{
    // Reads the name in the top row, id 0 of the default section, afresh on each call, so it
    // reflects the latest sort.
    auto first = [&] {
        object *row = (object *)jdataview_id2row(dv, jdataview_defaultsection(dv), 0);
        return text("parameter_longname", row);
    };
    // The last argument gives the direction: 0 sorts downwards, which puts Time with order 5 on
    // top, and 1 sorts upwards, which puts Cutoff with order 1 there.
    jdataview_sort(dv, S("parameter_order"), 0);
    EXPECT_EQ(first(), "Time");
    jdataview_sort(dv, S("parameter_order"), 1);
    EXPECT_EQ(first(), "Cutoff");
}

// Unlike ARenamedParameterKeepsItsRowInPlace, this never runs the queue. The name itself must
// change at once on the edit, the undo and the redo, even while the registration is still waiting.
TEST_F(ParamWindowHub, ARenameIsUndoneUnderItsNewName)
{
    edit("longname_setvalue", params[2], {sy("Level")});
    EXPECT_STREQ(object_attr_getsym(params[2], S("parameter_longname"))->name, "Level");
    jpatchercontroller_undo(controller);
    EXPECT_STREQ(object_attr_getsym(params[2], S("parameter_longname"))->name, "Gain");
    jpatchercontroller_redo(controller);
    EXPECT_STREQ(object_attr_getsym(params[2], S("parameter_longname"))->name, "Level");
}

TEST_F(ParamWindowHub, EditsOfAParameterWithoutPatcherOrNameDoNothing)
{
    const long before = jpatchercontroller_getundosize(controller);
    // An owner outside any patcher has no controller to edit through.
    object *loose_owner = (object *)object_alloc(owner_class());
    // This parameter is in no hub and its owner in no patcher, yet its edit goes through the same
    // viewer. The exponent has to stay at its default of 1.
    object *loose = (object *)object_new(S("nobox"), S("param_object"), loose_owner);
    ASSERT_TRUE(loose);
    edit("exponent_setvalue", loose, {lg(3)});
    EXPECT_EQ(object_attr_getfloat(loose, S("parameter_exponent")), 1.0);
    object_free(loose);
    object_free(loose_owner);
    // A name the hub does not know is refused and leaves no step.
    atom v = lg(2);
    EXPECT_EQ(jpatchercontroller_setparameterattr(controller, S("Nobody"), S("parameter_exponent"),
                                                  1, &v),
              -1);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), before);
}

TEST_F(ParamWindowHub, ClosingTheWindowLetsTheHubForgetIt)
{
    object *box_patcher = nullptr;
    object_obex_lookup(viewer, S("#P"), &box_patcher);
    ASSERT_TRUE(box_patcher);
    // Frees the window's patcher directly, which closes the window. From here on the fixture's
    // window, viewer and dv are stale, so the rest of the test fetches the new window's objects
    // through the hub.
    object_free(box_patcher);
    EXPECT_EQ(param_window_windowprobe(hub), nullptr);
    object_method(hub, S("show_window"));
    object *again = param_window_windowprobe(hub);
    ASSERT_TRUE(again);
    object *v = (object *)object_method(again, S("getviewer"));
    ASSERT_TRUE(v);
    EXPECT_EQ(jdataview_getnumrows((t_jdataview *)object_attr_getobj(v, S("dv"))), 5);
}

// On a display (the test runs itself again under Xvfb): the window of the
// five sliders lists them with their columns, a unit style chosen from its
// cell's menu and a value typed into the Value cell reach the parameter and
// the box, each one undo step. With KIV_SCREENSHOTS set, the window is
// written there as paramwindow.png (committed beside this file).
TEST(ParamWindowScreen, TheWindowListsTheSlidersAndItsCellsEditThem)
{
    // When this returns false the test ends here as passed, so none of the checks below run in
    // this process.
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    // Capturing starts before the patcher is loaded, so the check for console errors near the end
    // covers loading, opening the window and both edits.
    kivtest::ConsoleCapture console;
    object *patcher = kivtest::load_document(kFiveSliders, true);
    ASSERT_TRUE(patcher);
    object *hub = nullptr;
    object_obex_lookup(patcher, S("_parameter_hub"), &hub);
    ASSERT_TRUE(hub);
    const long windows = jwind_getcount();
    object_method(hub, S("show_window"));
    kivtest::run_for(600);
    ASSERT_EQ(jwind_getcount(), windows + 1);
    object *window = param_window_windowprobe(hub);
    ASSERT_TRUE(window);
    object *view = (object *)object_method(window, S("getpatcherview"));
    ASSERT_TRUE(view) << "the window's patcher is shown";
    EXPECT_EQ(object_attr_getobj(view, S("owner")), window);
    object *viewer = (object *)object_method(window, S("getviewer"));
    auto *dv = (t_jdataview *)object_attr_getobj(viewer, S("dv"));
    ASSERT_TRUE(dv);
    ASSERT_EQ(jdataview_getnumrows(dv), 5);

    object *params[5] = {};
    object *owners[5] = {};
    int i = 0;
    for (object *b = jpatcher_get_firstobject(patcher); b && i < 5; b = jbox_get_nextobject(b)) {
        owners[i] = jbox_get_object(b);
        object_obex_lookup(owners[i], S("_parameter"), &params[i]);
        i++;
    }
    object *controller = jpatcher_get_controller(patcher);
    const long before = jpatchercontroller_getundosize(controller);
    // The cell's own menu, answered with its sixth item.
    char out[2048] = "";
    // The probe counts menu items from 1 while the attribute counts from 0, so the sixth item sets
    // the value 5. Resonance is saved without a unit style, so the listing shows the star on item
    // 11, the native style it had before the choice.
    ASSERT_GE(jdataview_cellprobe(dv, S("parameter_unitstyle"), params[1], "paint:cellmenu 6", out,
                                  sizeof out),
              0);
    EXPECT_NE(std::string(out).find("11:Native (Type-based)*"), std::string::npos) << out;
    EXPECT_EQ(object_attr_getlong(params[1], S("parameter_unitstyle")), 5) << "Percent";
    EXPECT_EQ(jpatchercontroller_getundosize(controller), before + 1);
    // The Value cell takes a value as its editor writes it.
    atom v;
    // An integer atom is sent with a count of 1. Cutoff is used because its box takes the value at
    // once, so the slider can be read on the next line.
    atom_setlong(&v, 100);
    object_method(viewer, S("mval_setvalue"), S("parameter_mval"), params[0], (void *)1, &v);
    EXPECT_EQ(object_attr_getfloat(owners[0], S("valueof")), 100.0);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), before + 2);
    kivtest::run_for(300);

    t_jwind *w = nullptr;
    // Looks for the window on screen by the title of its owner. A window without an owner or a
    // title is passed over, and if several titles match, the last one is kept.
    for (long k = 0; k < jwind_getcount(); k++) {
        object *owner = (object *)object_method(jwind_getat(k), S("getowner"));
        symbol *title = owner ? object_attr_getsym(owner, S("title")) : nullptr;
        if (title && std::string(title->name).rfind("Parameter Objects in", 0) == 0)
            w = jwind_getat(k);
    }
    ASSERT_TRUE(w);
    const std::string file = kivtest::shot("paramwindow.png");
    EXPECT_EQ(jwind_writeimage(w, file.c_str()), 0);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});

    // Closing the window's patcher leaves the hub without a window.
    object *window_patcher = nullptr;
    object_obex_lookup(viewer, S("#P"), &window_patcher);
    // Closes through the wclose message instead of freeing the patcher, and lets the program run
    // for a while before asking the hub, which must then report no window.
    object_method(window_patcher, S("wclose"));
    kivtest::run_for(200);
    EXPECT_EQ(param_window_windowprobe(hub), nullptr);
    object_free(patcher);
    kivtest::run_for(100);
}

}  // namespace
