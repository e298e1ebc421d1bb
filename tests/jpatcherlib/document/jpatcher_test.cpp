// The patcher document model on its main road: documents load into live
// patchers and write back byte for byte, boxes keep their ids (pasted
// duplicates get new ones that the cords follow), missing classes become
// placeholders that keep everything, cords connect with the right-to-left
// order of a fan-out, loadbang runs its three passes, and dictionaries go
// through files.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/binbuf.h"
#include "kiv/commonsyms.h"
#include "kiv/fontinfo.h"
#include "kiv/loadbang.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Reads a document from the test data folder as raw text, so that what is written back can be
// compared byte by byte.
std::string fixture(const char *name)
{
    return read_text(std::string(KIV_TEST_DATA) + "/patchers/" + name);
}

object *box(object *patcher, const char *id) { return jpatcher_getboxfromid(patcher, gensym(id)); }

// The boxes the next "kivtest.walkfreer" to hear loadbang frees, after it
// logs its loadbang as a node does.
std::vector<object *> &walk_victims()
{
    // The handler is called with nothing but its box, so the test passes the boxes to free through
    // this shared list.
    static std::vector<object *> victims;
    return victims;
}

// The list is swapped out before the first free, so it is already empty if a free leads back here,
// and no box is freed twice. The log entry is made first, to keep its place ahead of anything the
// frees set off.
void walkfreer_loadbang(Node *x)
{
    box_log().push_back("loadbang " + node_id(x));
    std::vector<object *> victims;
    victims.swap(walk_victims());
    for (object *v : victims)
        object_free(v);
}

// Reuses the node's constructor, destructor and struct size, so Node functions such as node_id
// work on it; only the loadbang handler differs. The static makes repeated calls harmless.
void walkfreer_register()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.walkfreer", as_method(node_new), as_method(node_free),
                                sizeof(Node), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(walkfreer_loadbang), "loadbang", 0);
        class_register(gensym("box"), k);
        return k;
    }();
    (void)c;
}

// Follows the patcher's own object chain from its first object, so the result shows the stacking
// order and not the order of creation.
std::vector<std::string> ids_in_order(object *patcher)
{
    std::vector<std::string> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        out.push_back(jbox_get_id(b)->name);
    return out;
}

// Patchers passed to keep are freed in TearDown, also when an assertion ends a test early. A test
// that frees a kept patcher itself must take it out of the list as well. The box log is shared by
// the whole process, hence the clear before each test.
class PatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        box_log().clear();
    }
    void TearDown() override
    {
        for (object *p : patchers)
            object_free(p);
    }
    object *keep(object *p)
    {
        // Null is passed through without being recorded, so callers can wrap a load in keep and
        // assert on the result afterwards.
        if (p)
            patchers.push_back(p);
        return p;
    }
    object *empty() { return keep(jpatcher_new_fromdictionary(nullptr)); }
    std::vector<object *> patchers;
};

// ---- Documents ----

TEST_F(PatcherTest, DocumentsWriteBackByteForByte)
{
    for (const char *name : {"basic.kivpat", "nested.kivpat"}) {
        SCOPED_TRACE(name);
        std::string text = fixture(name);
        // An empty text would make the comparison below mean little, so it stops the test here.
        ASSERT_FALSE(text.empty());
        ConsoleCapture console;
        object *p = keep(load_document(text));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(write_document(p), text);
    }
}

TEST_F(PatcherTest, ALoadedDocumentHasItsBoxesIdsAndConnections)
{
    ConsoleCapture console;
    object *p = keep(load_document(fixture("basic.kivpat")));
    ASSERT_NE(p, nullptr);
    // The background box stays behind the others; the rest keep file order.
    EXPECT_EQ(ids_in_order(p),
              (std::vector<std::string>{"obj-5", "obj-1", "obj-2", "obj-3", "obj-4"}));
    // The scripting name leads to the same box as the id.
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("first")), box(p, "obj-1"));
    // The placeholder's "bang" outlet cannot reach a box without "bang", so
    // the document holds three cords.
    EXPECT_EQ(jpatcher_get_linecount(p), 3);
    for (object *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        EXPECT_EQ(jpatchline_get_connected(l), 1);
    // The missing class is a placeholder that reported itself and offers the
    // inlets and outlets its cords need.
    object *placeholder = box(p, "obj-4");
    EXPECT_EQ(jbox_get_bogus(placeholder), 1);
    EXPECT_EQ(jbox_get_kivclass(placeholder), gensym("nosuch.thing"));
    EXPECT_TRUE(console.contains("nosuch.thing: no such object"));
    // An int into obj-1 fans out right to left: obj-4 (x 300) before obj-2.
    box_log().clear();
    // The node only logs what reaches it and sends nothing on: the log has one entry. The outlet
    // is therefore driven directly below.
    object_method(box(p, "obj-1"), gensym("int"), (void *)7);
    EXPECT_EQ(box_log(), (std::vector<std::string>{"obj-1 7"}));
    outlet *o = (outlet *)jbox_getoutlet(box(p, "obj-1"), 0);
    ASSERT_NE(o, nullptr);
    outlet_int(o, 3);
    // obj-2's left inlet is not connected (the cord goes to inlet 1); the
    // placeholder swallows the message, so nothing more is logged.
    EXPECT_EQ(box_log(), (std::vector<std::string>{"obj-1 7"}));
}

TEST_F(PatcherTest, AnEmptyPatcherWritesTheDocumentKeysInOrder)
{
    object *p = empty();
    t_dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(p, d), 0);
    object *P = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), &P), 0);
    long count = 0;
    symbol **keys = nullptr;
    // The names are copied out before the key array is handed back, with the same count, to
    // dictionary_freekeys.
    dictionary_getkeys_ordered((t_dictionary *)P, &count, &keys);
    std::vector<std::string> names;
    for (long i = 0; i < count; i++)
        names.push_back(keys[i]->name);
    dictionary_freekeys((t_dictionary *)P, count, keys);
    // The list pins both the set of keys and their order, because documents have to write back
    // byte for byte. A key added to the writer needs its place here.
    const std::vector<std::string> expected = {"fileversion",
                                               "appversion",
                                               "rect",
                                               "bglocked",
                                               "openinpresentation",
                                               "default_fontsize",
                                               "default_fontface",
                                               "default_fontname",
                                               "gridonopen",
                                               "gridsize",
                                               "gridsnaponopen",
                                               "objectsnaponopen",
                                               "statusbarvisible",
                                               "toolbarvisible",
                                               "lefttoolbarpinned",
                                               "toptoolbarpinned",
                                               "righttoolbarpinned",
                                               "bottomtoolbarpinned",
                                               "toolbars_unpinned_last_save",
                                               "tallnewobj",
                                               "boxanimatetime",
                                               "enablehscroll",
                                               "enablevscroll",
                                               "devicewidth",
                                               "description",
                                               "digest",
                                               "tags",
                                               "style",
                                               "subpatcher_template",
                                               "boxes",
                                               "lines",
                                               "dependency_cache"};
    EXPECT_EQ(names, expected);
    object_free(d);
    // A null target is reported with -1.
    EXPECT_EQ(jpatcher_appendtodictionary(p, nullptr), -1);
}

TEST_F(PatcherTest, PatcherSettingsFromTheDocument)
{
    struct Case {
        const char *json;
        double x, y, w, h;
        long grid;
    };
    // Only a gridonopen of 2 counts as on; 1, 3 and an absent key are all written back as 1. An
    // openrect with zero size moves the patcher but leaves the size to rect: 100, 50 with 300 by
    // 200. With neither, the patcher is 640 by 480 at 0, 0.
    const Case cases[] = {
        {R"({"rect":[10.0,20.0,300.0,200.0],"gridonopen":2})", 10, 20, 300, 200, 1},
        {R"({"rect":[10.0,20.0,300.0,200.0],"openrect":[100.0,50.0,0.0,0.0],"gridonopen":1})", 100,
         50, 300, 200, 0},
        {R"({"gridonopen":3})", 0, 0, 640, 480, 0},
        {R"({})", 0, 0, 640, 480, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        t_dictionary *d = dictionary_fromjson(c.json);
        object *p = keep(jpatcher_new_fromdictionary(d));
        // The source dictionary is freed before anything is checked, so the patcher must not
        // depend on it after it is made.
        object_free(d);
        t_rect r;
        jpatcher_get_rect(p, &r);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.width, c.w);
        EXPECT_EQ(r.height, c.h);
        std::string text = write_document(p);
        EXPECT_NE(text.find(c.grid ? "\"gridonopen\" : 2" : "\"gridonopen\" : 1"),
                  std::string::npos);
        // openrect is written only for the document that had one, and an x of 100 picks out that
        // case.
        EXPECT_EQ(text.find("\"openrect\"") != std::string::npos, c.x == 100);
    }
}

TEST_F(PatcherTest, APatcherMadeEmptyIsLockedHiddenAndGetsTheNextId)
{
    object *a = empty(), *b = empty();
    EXPECT_EQ(jpatcher_get_locked(a), 1);
    EXPECT_EQ(jpatcher_get_visible(a), 0);
    long na = 0, nb = 0;
    // The number is read out of the id since it depends on how many patchers the process made
    // before. Only the step of one between two patchers made in a row is fixed.
    ASSERT_EQ(sscanf(jpatcher_get_patcherid(a)->name, "pat-%ld", &na), 1);
    ASSERT_EQ(sscanf(jpatcher_get_patcherid(b)->name, "pat-%ld", &nb), 1);
    EXPECT_EQ(nb, na + 1);
    EXPECT_EQ(jpatcher_frompatcherid(jpatcher_get_patcherid(a)), a);
    // The id is fetched while the patcher is still alive; the symbol can then be looked up after
    // the free.
    symbol *id = jpatcher_get_patcherid(b);
    object_free(b);
    // b was kept last, so this removes exactly its entry. Without it TearDown would free b a
    // second time.
    patchers.pop_back();
    EXPECT_EQ(jpatcher_frompatcherid(id), nullptr);
}

TEST_F(PatcherTest, PastingADocumentTwiceGivesNewIdsThatTheCordsFollow)
{
    t_dictionary *doc = dictionary_fromjson(fixture("basic.kivpat").c_str());
    ASSERT_NE(doc, nullptr);
    ConsoleCapture console;
    object *p = empty();
    // One dictionary serves both pastes, so a paste must leave it fit for use; the test still owns
    // it and frees it after the second.
    ASSERT_EQ(jpatcher_pastefromdictionary(p, doc), 0);
    ASSERT_EQ(jpatcher_pastefromdictionary(p, doc), 0);
    object_free(doc);
    // Each paste brings five boxes and three cords.
    EXPECT_EQ(jpatcher_get_count(p), 10);
    EXPECT_EQ(jpatcher_get_linecount(p), 6);
    std::vector<std::string> ids = ids_in_order(p);
    std::sort(ids.begin(), ids.end());
    // After sorting, duplicates would be neighbours, so unique returns the old end only if no id
    // occurs twice.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    // The second paste's boxes took obj-6 (for obj-5) to obj-10 (for obj-4),
    // and its cords join them.
    std::vector<std::string> joined;
    for (object *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        joined.push_back(std::string(jbox_get_id(jpatchline_get_box1(l))->name) + ">" +
                         jbox_get_id(jpatchline_get_box2(l))->name);
    // The boxes are stacked obj-5, obj-1, obj-2, obj-3, obj-4 and take obj-6 to obj-10 in that
    // order. The first paste's cord obj-1 to obj-2 thus becomes obj-7 to obj-8, and obj-1 to obj-4
    // becomes obj-7 to obj-10.
    for (const char *j : {"obj-1>obj-2", "obj-7>obj-8", "obj-7>obj-10", "obj-8>obj-7"})
        EXPECT_NE(std::find(joined.begin(), joined.end(), j), joined.end()) << j;
    // Scripting names stay unique too.
    EXPECT_EQ(jbox_get_varname(box(p, "obj-7")), gensym("first[1]"));
}

TEST_F(PatcherTest, ScriptingNamesAreMadeUnique)
{
    object *p = empty();
    object *a = make_box(p, R"({"kivclass":"kivtest.node","varname":"osc"})");
    object *b = make_box(p, R"({"kivclass":"kivtest.node","varname":"osc"})");
    object *c = make_box(p, R"({"kivclass":"kivtest.node","varname":"osc"})");
    EXPECT_EQ(jbox_get_varname(a), gensym("osc"));
    EXPECT_EQ(jbox_get_varname(b), gensym("osc[1]"));
    EXPECT_EQ(jbox_get_varname(c), gensym("osc[2]"));
    // Renaming osc[1] to osc (taken) finds its own name again.
    jbox_set_varname(b, gensym("osc"));
    EXPECT_EQ(jbox_get_varname(b), gensym("osc[1]"));
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("osc[2]")), c);
    // Freeing a box must also drop its name from the lookup, or the patcher would hand out a dead
    // box.
    object_free(c);
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("osc[2]")), nullptr);
    // A rename gives up the old name: the lookup of osc finds nothing, and osc[1] does not move up
    // into it.
    jbox_set_varname(a, gensym("lfo"));
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("osc")), nullptr);
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("lfo")), a);
}

TEST_F(PatcherTest, NewObjectTakesTheBoxWithOrWithoutItsWrapper)
{
    object *p = empty();
    // The class name is in capitals here, and the check below wants the same class as for the
    // lower-case spelling.
    object *plain = make_box(p, R"({"kivclass":"KIVTEST.NODE","patching_rect":[1.0,2.0,3.0,4.0]})");
    object *wrapped =
        make_box(p, R"({"box":{"kivclass":"kivtest.node","patching_rect":[1.0,2.0,3.0,4.0]}})");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(jbox_get_kivclass(plain), jbox_get_kivclass(wrapped));
    EXPECT_EQ(jbox_get_bogus(plain), 0);

    struct Bad {
        const char *json;
    };
    // One has no class at all, the other a number where the class name should be; both are
    // refused.
    for (const Bad &bad :
         {Bad{R"({"patching_rect":[1.0,2.0,3.0,4.0]})"}, Bad{R"({"kivclass":7})"}}) {
        t_dictionary *d = dictionary_fromjson(bad.json);
        atom arg, rv{};
        atom_setobj(&arg, d);
        EXPECT_EQ(jpatcher_newobject(p, gensym("newobject"), 1, &arg, &rv), -1) << bad.json;
        object_free(d);
    }
    atom number, rv{};
    atom_setlong(&number, 3);
    EXPECT_EQ(jpatcher_newobject(p, gensym("newobject"), 1, &number, &rv), -1);
    // Only the two good boxes count, so the refused calls left nothing half made in the patcher.
    EXPECT_EQ(jpatcher_get_count(p), 2);
    // "#P" is put back on every way out.
    EXPECT_EQ(gensym("#P")->thing, nullptr);
}

// Windows and panels build their boxes from printf-style box text: the class
// after "@kivclass", then attributes with their values (runs of tabs between
// them are white space). The box comes back, of the class named, at its
// place; text without a class makes nothing.
TEST_F(PatcherTest, BoxTextMakesTheClassNamedWithItsAttributes)
{
    object *p = empty();
    struct Case {
        const char *text;
        const char *kivclass;  // jbox_get_kivclass: the held object's class
        t_rect rect;
        const char *boxtext;
    };
    // An object box reports the class of what it holds: the newobj line with text "+ 1" gives "+",
    // not "newobj". A null boxtext means that the text is not checked.
    const Case cases[] = {
        {"@kivclass message @patching_rect 10. 10. 50. 20.", "message", {10, 10, 50, 20}, ""},
        {"@kivclass message @patching_rect 10. 40. 50. 20. @text \"two words\"",
         "message",
         {10, 40, 50, 20},
         "two words"},
        {"@kivclass newobj @patching_rect 70. 10. 60. 22. @text \"+ 1\"",
         "+",
         {70, 10, 60, 22},
         "+ 1"},
        {"@kivclass kivtest.node @patching_rect 0. 100. 30. 22. \t\t@hidden 1",
         "kivtest.node",
         {0, 100, 30, 22},
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The case text goes in as an argument to "%s", so a percent sign in it would not be read
        // as a format.
        object *b = newobject_sprintf(p, "%s", c.text);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(jbox_get_patcher(b), p);
        EXPECT_EQ(jbox_get_kivclass(b), gensym(c.kivclass));
        t_rect r{};
        jbox_get_patching_rect(b, &r);
        EXPECT_EQ(r.x, c.rect.x);
        EXPECT_EQ(r.y, c.rect.y);
        EXPECT_EQ(r.width, c.rect.width);
        EXPECT_EQ(r.height, c.rect.height);
        if (c.boxtext) {
            EXPECT_STREQ(jbox_get_text(b), c.boxtext);
        }
    }
    // The values are formatted into the text first.
    object *b =
        newobject_sprintf(p, "@kivclass %s @patching_rect %.6f %.6f %.6f %.6f @fontsize %.1f",
                          "message", 5.0, 6.0, 70.0, 22.0, 14.0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(jbox_get_fontsize(b), 14.0);
    // Four boxes from the table and one from the formatted call. The count is checked again after
    // the two refused calls, which must add nothing.
    EXPECT_EQ(jpatcher_get_count(p), 5);
    EXPECT_EQ(newobject_sprintf(p, "@patching_rect 10. 10. 50. 20."), nullptr);
    // Without a patcher there is nowhere to put the box, and the call gives null.
    EXPECT_EQ(newobject_sprintf(nullptr, "@kivclass message"), nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 5);
}

TEST_F(PatcherTest, PlaceholdersKeepPositionOnlyBoxesAndGrowOutlets)
{
    ConsoleCapture console;
    object *p = empty();
    // Only a position is given, so the size has to come from the placeholder's default of 100 by
    // 20.
    object *ph = make_box(p, R"({"kivclass":"gone","patching_position":[10.0,20.0]})");
    ASSERT_NE(ph, nullptr);
    t_rect r;
    jbox_get_patching_rect(ph, &r);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 20);
    EXPECT_TRUE(console.contains("gone: no such object"));
    // A cord from its outlet 3 makes the outlets up to it.
    object *n = make_box(p, R"({"kivclass":"kivtest.node"})");
    // Outlets count from 0, so a cord from outlet 3 needs four of them. The connection succeeds
    // where a real class would refuse it, and the new count is written to the document.
    ASSERT_EQ(jpatcher_connect(p, ph, 3, n, 0), 0);
    EXPECT_EQ(jbox_getnumoutlets(ph), 4);
    std::string text = write_document(p);
    EXPECT_NE(text.find("\"numoutlets\" : 4"), std::string::npos);
}

// ---- Cords ----

TEST_F(PatcherTest, FanOutRunsRightToLeftThenBottomToTop)
{
    object *p = empty();
    object *src = make_box(p, R"({"kivclass":"kivtest.node","patching_rect":[0.0,0.0,30.0,22.0]})");
    struct Dest {
        const char *json;
        const char *id;
    };
    // The boxes are connected in the order a, b, c, d, which differs from the order expected
    // below, so connection order alone cannot pass. c and d share x 100 and differ only in height.
    const Dest dests[] = {
        {R"({"kivclass":"kivtest.node","id":"a","patching_rect":[10.0,100.0,30.0,22.0]})", "a"},
        {R"({"kivclass":"kivtest.node","id":"b","patching_rect":[200.0,100.0,30.0,22.0]})", "b"},
        {R"({"kivclass":"kivtest.node","id":"c","patching_rect":[100.0,100.0,30.0,22.0]})", "c"},
        {R"({"kivclass":"kivtest.node","id":"d","patching_rect":[100.0,300.0,30.0,22.0]})", "d"},
    };
    for (const Dest &d : dests)
        ASSERT_EQ(jpatcher_connect(p, src, 0, make_box(p, d.json), 0), 0);
    box_log().clear();
    outlet_int((outlet *)jbox_getoutlet(src, 0), 1);
    // By x from the right: b at 200, then the pair at 100, then a at 10. Within the pair the lower
    // box, d at y 300, goes before c at y 100.
    EXPECT_EQ(box_log(), (std::vector<std::string>{"b 1", "d 1", "c 1", "a 1"}));
}

TEST_F(PatcherTest, ConnectRefusesWhatCannotBeJoined)
{
    ConsoleCapture console;
    object *p = empty(), *other = empty();
    object *a = make_box(p, R"({"kivclass":"kivtest.node"})");
    object *b = make_box(p, R"({"kivclass":"kivtest.node"})");
    object *elsewhere = make_box(other, R"({"kivclass":"kivtest.node"})");
    EXPECT_EQ(jpatcher_connect(p, a, 0, a, 1), -1);  // itself
    EXPECT_EQ(jpatcher_connect(p, a, 2, b, 0), -1);  // no outlet 2
    EXPECT_EQ(jpatcher_connect(p, a, 0, b, 2), -1);  // no inlet 2
    EXPECT_EQ(jpatcher_connect(p, a, 0, elsewhere, 0), -1);
    // None of the four refusals may leave a cord behind.
    EXPECT_EQ(jpatcher_get_linecount(p), 0);
    // A document's cord to a missing outlet or inlet reports and is dropped.
    struct Case {
        const char *line;
        const char *message;
    };
    // a and b were made without ids and are addressed as obj-1 and obj-2. Both ends are found, so
    // it is the outlet or inlet number that fails.
    const Case cases[] = {
        {R"({"source":["obj-1",3],"destination":["obj-2",0]})",
         "patchcord outlet out of range: deleting patchcord"},
        {R"({"source":["obj-1",0],"destination":["obj-2",5]})",
         "patchcord inlet out of range: deleting patchcord"},
    };
    for (const Case &c : cases) {
        console.clear();
        t_dictionary *l = dictionary_fromjson(c.line);
        atom args[2];
        atom_setobj(args, p);
        atom_setobj(args + 1, l);
        // The cord is made through its class with the patcher and the dictionary as arguments. A
        // refused cord gives null, and the test keeps ownership of the dictionary.
        EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, args), nullptr);
        EXPECT_TRUE(console.contains(c.message)) << c.message;
        object_free(l);
    }
    EXPECT_EQ(jpatcher_get_linecount(p), 0);
    // Neither end found: no cord; one end found: a pending cord.
    t_dictionary *l = dictionary_fromjson(R"({"source":["nope",0],"destination":["obj-2",0]})");
    atom args[2];
    atom_setobj(args, p);
    atom_setobj(args + 1, l);
    object *pending = (object *)object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, args);
    ASSERT_NE(pending, nullptr);
    // A pending cord is counted by the patcher although it carries nothing, so the line count
    // alone does not prove a connection.
    EXPECT_EQ(jpatchline_get_connected(pending), 0);
    EXPECT_EQ(jpatcher_get_linecount(p), 1);
    object_free(l);
}

TEST_F(PatcherTest, DisablingACordRemovesTheConnectionAndBack)
{
    object *p = empty();
    object *a = make_box(p, R"({"kivclass":"kivtest.node","id":"a"})");
    object *b = make_box(p, R"({"kivclass":"kivtest.node","id":"b"})");
    ASSERT_EQ(jpatcher_connect(p, a, 0, b, 0), 0);
    object *l = jpatcher_get_firstline(p);
    outlet *o = (outlet *)jbox_getoutlet(a, 0);
    // Each state is set twice in a row. Disabling again must not disturb a cord that is already
    // off, and enabling again must not join it twice: one int would then log two entries.
    for (long disabled : {1L, 1L, 0L, 0L}) {
        jpatchline_set_disabled(l, disabled);
        box_log().clear();
        outlet_int(o, 5);
        EXPECT_EQ(box_log().size(), disabled ? 0u : 1u);
    }
    EXPECT_EQ(jpatcher_disconnect(p, a, 0, b, 0), 0);
    box_log().clear();
    outlet_int(o, 5);
    EXPECT_TRUE(box_log().empty());
    // The cord is gone after the first disconnect, so a second one has nothing to remove and
    // reports -1.
    EXPECT_EQ(jpatcher_disconnect(p, a, 0, b, 0), -1);
}

// ---- Loadbang ----

TEST_F(PatcherTest, FirstLoadOfTheProcessFiresEveryLoadbangOnceInItsPass)
{
    // Nothing ran the low-priority queue yet: the scheduler's serial is
    // still at its start, and the load must not take it for a repeat.
    object *p = keep(load_document(fixture("nested.kivpat")));
    ASSERT_NE(p, nullptr);
    // Inner patcher first, then the outer one. (The preset boxes, served
    // before the others, are the real class now and log nothing.)
    EXPECT_EQ(box_log(), (std::vector<std::string>{"loadbang obj-1", "loadbang obj-1"}));
    // A second loadbang within the same queue service does nothing.
    box_log().clear();
    // The queue has not been served since the load, so this counts as a repeat of the loadbang
    // that already ran.
    typedmess(p, gensym("loadbang"), 0, nullptr);
    EXPECT_TRUE(box_log().empty());
}

TEST_F(PatcherTest, LoadbangNotifiesClientsAroundItsPasses)
{
    // Static because the handler is a lambda without captures and can reach nothing local; cleared
    // so that a repeated run starts empty.
    static std::vector<std::string> heard;
    heard.clear();
    static kivclass *listener = [] {
        kivclass *c =
            class_new("kivtest.loadlistener", nullptr, nullptr, sizeof(object), nullptr, 0);
        // The plus turns the lambda into a plain function pointer, which as_method needs.
        class_addmethod(c, as_method(+[](object *, symbol *, symbol *msg, void *, void *) {
                            // rfind with position 0 matches only at the start, so this is a prefix
                            // test. Other notices the patcher sends are ignored and cannot upset
                            // the expected list.
                            if (std::string(msg->name).rfind("loadbang", 0) == 0 ||
                                msg == gensym("aftersnapshotrestore"))
                                heard.push_back(msg->name);
                        }),
                        "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    object *p = empty();
    object *l = object_alloc(listener);
    object_attach_byptr_register(l, p, gensym("nobox"));
    loadbang_patcher(p);
    // Clients hear a start, then one notice for each stage, then the end; aftersnapshotrestore
    // comes after the whole sequence.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"loadbang_start", "loadbang_parameter", "loadbang_pattr",
                                        "loadbang_internal", "loadbang_loadbang", "loadbang_end",
                                        "aftersnapshotrestore"}));
    // The patcher outlives the listener, as TearDown frees it later, so the listener has to detach
    // before it is freed.
    object_detach_byptr(l, p);
    object_free(l);
}

TEST_F(PatcherTest, AnObjectFreedDuringTheLoadbangDispatchIsNotSentAnything)
{
    static std::vector<object *> victims;
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.freer", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, as_method(+[](object *) {
                            box_log().push_back("freer");
                            for (object *v : victims)
                                object_free(v);
                            // The pointers are dead once the loop is through, so the list must not
                            // keep them for another loadbang.
                            victims.clear();
                        }),
                        "loadbang", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    loadbang_clearqueue();
    object *freer = object_alloc(c);
    object *victim = jpatcher_new_fromdictionary(nullptr);  // queued by its own creation
    // Creating the victim queued it already. The queue is emptied so that it then holds exactly
    // the freer followed by the victim, in the order this test depends on.
    loadbang_clearqueue();
    loadbang_queueobject(freer);
    loadbang_queueobject(victim);
    victims = {victim};
    loadbang_dequeue();
    // By the time its turn comes the victim is freed, and the dispatch must pass over it. It was
    // never given to keep, so TearDown does not free it again.
    EXPECT_EQ(box_log(), (std::vector<std::string>{"freer"}));
    object_free(freer);
}

TEST_F(PatcherTest, BoxesFreedByAnotherBoxsLoadbangHearNothingMoreOfTheWalk)
{
    walkfreer_register();
    // Five boxes, the middle one freeing the others (the walk's order is
    // taken from a patcher where it frees nothing).
    auto build = [&](std::vector<object *> *nodes) {
        object *p = empty();
        for (const char *id : {"a", "b", "c", "d", "e"}) {
            bool freer = std::string(id) == "c";
            object *b = make_box(p, std::string(R"({"box": {"kivclass": ")") +
                                        (freer ? "kivtest.walkfreer" : "kivtest.node") +
                                        R"(", "id": ")" + id + R"("}})");
            EXPECT_NE(b, nullptr) << id;
            // The freer itself stays out of the list, since it must not free the box whose handler
            // is running.
            if (!freer)
                nodes->push_back(b);
        }
        return p;
    };
    std::vector<object *> kept, freed;
    // First run with an empty victim list: nothing is freed and the log shows the plain order of
    // the walk.
    loadbang_patcher(build(&kept));
    // Making a patcher queues it for a loadbang, so the queue is emptied after each direct call to
    // keep that entry from being served later.
    loadbang_clearqueue();
    std::vector<std::string> calm = box_log();
    ASSERT_EQ(calm.size(), 5u);
    auto at = std::find(calm.begin(), calm.end(), "loadbang c");
    ASSERT_NE(at, calm.end());

    box_log().clear();
    object *p = build(&freed);
    // Set only after the boxes exist and just before the walk, so the middle box frees the nodes
    // of this patcher and not those of the first.
    walk_victims() = freed;
    loadbang_patcher(p);
    loadbang_clearqueue();
    // Those before the freer heard it; those after were freed first.
    EXPECT_EQ(box_log(), std::vector<std::string>(calm.begin(), at + 1));
    EXPECT_EQ(ids_in_order(p), std::vector<std::string>{"c"});
    EXPECT_TRUE(walk_victims().empty());
}

// ---- Files ----

TEST_F(PatcherTest, DictionariesRoundTripThroughFilesAndBadFilesKeepNothing)
{
    TempTree tree;
    short folder = tree.id();
    ConsoleCapture console;
    // Loaded without loadbang, as only the document itself matters here.
    object *p = keep(load_document(fixture("basic.kivpat"), false));
    t_dictionary *d = dictionary_new();
    jpatcher_appendtodictionary(p, d);
    ASSERT_EQ(dictionary_write(d, "saved.kivpat", folder), 0);
    EXPECT_EQ(read_text((tree.root / "saved.kivpat").string()), fixture("basic.kivpat"));
    t_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("saved.kivpat", folder, &back), 0);
    ASSERT_NE(back, nullptr);
    // Compared as JSON text, because the two dictionaries are separate objects.
    EXPECT_EQ(json_text(back), json_text(d));
    object_free(back);
    object_free(d);

    std::string whole = fixture("basic.kivpat");
    struct Case {
        const char *name;
        std::string content;
    };
    // Half a document, plain words, valid JSON whose top level is an array, and an empty file:
    // each must fail with a console message.
    const Case cases[] = {
        {"truncated.kivpat", whole.substr(0, whole.size() / 2)},
        {"garbage.kivpat", "not json at all"},
        {"array.kivpat", "[1, 2, 3]"},
        {"empty.kivpat", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tree.file(c.name, c.content);
        console.clear();
        // Starts as a value that is neither null nor a real dictionary, so a null afterwards shows
        // that the failed read reset it.
        t_dictionary *out = (t_dictionary *)1;
        EXPECT_NE(dictionary_read(c.name, folder, &out), 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_FALSE(console.texts().empty());
    }
    t_dictionary *none = nullptr;
    EXPECT_NE(dictionary_read("missing.kivpat", folder, &none), 0);
    EXPECT_EQ(none, nullptr);
}

}  // namespace

namespace {

// Splits the line into atoms by parsing it as an attribute value. The first atom is the message
// and the rest are its arguments: "user 12 13" sends user with two arguments. The result is the
// box made, or null.
object *old_line(object *patcher, const char *line)
{
    t_dictionary *parsed = dictionary_sprintf("@line %s", line);
    long n = 0;
    atom *v = nullptr;
    dictionary_getatoms(parsed, gensym("line"), &n, &v);
    // As the text evaluator sends a "#P" line to the patcher.
    object *made = (object *)typedmess(patcher, atom_getsym(v), (short)(n - 1), v + 1);
    // Freed only after the message is sent, since the atoms come from this dictionary.
    object_free(parsed);
    return made;
}

TEST_F(PatcherTest, OldFormatLinesMakeTheirBoxesOrPlaceholdersAtTheirPlace)
{
    ConsoleCapture console;
    object *p = empty();
    struct Case {
        const char *line;
        const char *kivclass;  // null: nothing is made
        double x, y, width;    // width 0: not checked
        bool placeholder;
        const char *text;      // null: not checked
        long oldfontsize = 0;  // the size in the line's font code; 0: not checked
    };
    // An object box line keeps its place, width and text; its missing
    // class leaves the box flagged with a placeholder inside, as an object
    // box typed with that text would be; a comment line makes a comment
    // there with its text. A line for a missing box class
    // stands as a 100 by 20 placeholder box at the line's place.
    const Case cases[] = {
        {"user kivtest.node 10 20 30 22", "kivtest.node", 0, 0, 0, false, nullptr},
        {"newex 10 20 50 196617 gone 1 2", "newobj", 10, 20, 50, true, "gone 1 2", 9},
        {"newobj 30 40 60 196617 gone", "newobj", 30, 40, 60, true, "gone"},
        // Font codes at and past the ends of the 64-bit range: the box is made.
        {"newobj 30 40 60 9223372036854775807 gone", "newobj", 30, 40, 60, true, "gone"},
        {"newobj 30 40 60 -1e300 gone", "newobj", 30, 40, 60, true, "gone"},
        {"vpicture 5 6 100 100 pic.png", "fpic", 5, 6, 100, true, nullptr},
        {"user com 7 8 100 196617 text", "comment", 7, 8, 100, false, "text", 9},
        {"newex", "newobj", 0, 0, 0, false, ""},  // a short line: an empty box at 0, 0
        {"user 12 13", nullptr, 0, 0, 0, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        object *b = old_line(p, c.line);
        if (!c.kivclass) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(jbox_get_kivclass(b), gensym(c.kivclass));
        // For newex and newobj lines the box keeps its own class and is flagged because the object
        // inside is missing, so class and flag are checked separately.
        EXPECT_EQ(jbox_get_bogus(b), c.placeholder ? 1 : 0);
        if (c.text) {
            const char *text = jbox_get_text(b);
            // A box without text may give null, which counts as empty here; that covers the short
            // newex line.
            EXPECT_STREQ(text ? text : "", c.text);
        }
        if (c.oldfontsize) {
            // The expected size goes through fontinfo_getsize, because the old size number is not
            // itself the font size the box ends up with.
            EXPECT_EQ(object_attr_getfloat(b, gensym("fontsize")), fontinfo_getsize(c.oldfontsize));
        }
        // A line that made a real box with no text to check has no expected place in the table, so
        // its rectangle is skipped.
        if (c.placeholder || c.text) {
            t_rect r;
            jbox_get_patching_rect(b, &r);
            EXPECT_EQ(r.x, c.x);
            EXPECT_EQ(r.y, c.y);
            if (c.width > 0) {
                EXPECT_EQ(r.width, c.width);
            }
            // This leaves the missing box class, whose placeholder has the fixed height of 20;
            // boxes with text take a height of their own.
            if (!c.text) {
                EXPECT_EQ(r.height, 20);
            }
        }
    }
    // Handling the lines must not leave "#P" bound to this patcher.
    EXPECT_EQ(gensym("#P")->thing, nullptr);
    // Box text of "box" patchers goes to "#N"; other name spaces share a
    // factory per name space.
    EXPECT_EQ(jpatcher_getclassfactory(p), gensym("#N")->thing);
    object *q = empty(), *r = empty();
    object_attr_setsym(q, gensym("classnamespace"), gensym("kivtest.space"));
    // A second patcher in the same name space must be handed the very same factory, not an equal
    // one.
    object_attr_setsym(r, gensym("classnamespace"), gensym("kivtest.space"));
    object *f = jpatcher_getclassfactory(q);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(jpatcher_getclassfactory(r), f);
}

}  // namespace

namespace {

// Runs in a fresh process: it needs a test external not yet loaded, and an
// external is loaded once per process.
TEST_F(PatcherTest, AnExternalBesideADocumentIsNotLoadedByItsBoxes)
{
    kivtest::in_fresh_process([&] {
        namespace fs = std::filesystem;
        TempTree tree;
        // The external is copied under another name into the document's folder, so the name ldcopy
        // can be found only there.
        fs::copy(fs::path(KIV_TEST_EXTERNALS) / "ldtest_entry.kvo", tree.dir("document/ldcopy.kvo"),
                 fs::copy_options::recursive);
        // The "vol" entry ties the patcher to the folder that holds the copy, which sets up the
        // very lookup that must not happen.
        std::string text = "{\"vol\":" + std::to_string(tree.id("document")) +
                           ",\"boxes\":[{\"box\":{\"kivclass\":\"ldcopy\",\"id\":\"obj-1\"}}]}";
        t_dictionary *d = dictionary_fromjson(text.c_str());
        ConsoleCapture console;
        object *p = keep(jpatcher_new_fromdictionary(d));
        object_free(d);
        object *b = jpatcher_getboxfromid(p, gensym("obj-1"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(jbox_get_bogus(b), 1);
        // The box being a placeholder is not enough: this also checks that no class was registered
        // under the external's first name.
        EXPECT_EQ(class_getifloaded(gensym("box"), gensym("ldtest_entry")), nullptr);
        EXPECT_TRUE(console.contains("ldcopy: no such object"));
    });
}

}  // namespace

namespace {

std::vector<std::string> &heard_lines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The anything method catches each message it has no other handler for and records only its name,
// so a test can compare names and ignore arguments.
kivclass *listener_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.textlistener", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, as_method(+[](object *, symbol *s, long, atom *) {
                            heard_lines().push_back(s->name);
                        }),
                        "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(PatcherTest, OldPatcherTextReachesOnlyItsLoadTimeReceivers)
{
    object *plain = object_alloc(listener_class()), *loadtime = object_alloc(listener_class());
    symbol *named = gensym("kivtest_recv"), *hash = gensym("#X");
    // "#X" may already have a receiver. It is remembered and put back at the end so that later
    // tests find it as it was.
    object *saved = hash->thing;
    named->thing = plain;
    hash->thing = loadtime;
    struct Case {
        const char *text;
        std::vector<std::string> heard;
        bool refused;
    };
    // The "#N vpatcher" at the start marks the first text as a patcher file: "#X" still hears its
    // line, but kivtest_recv is refused with a console message. The second text has no such line,
    // so both receivers hear it and the name is logged twice.
    const Case cases[] = {
        {"#N vpatcher 0 0 100 100; #X fromfile; kivtest_recv fromfile;", {"fromfile"}, true},
        {"#X fromtext; kivtest_recv fromtext;", {"fromtext", "fromtext"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        heard_lines().clear();
        ConsoleCapture console;
        t_binbuf *b = (t_binbuf *)binbuf_new();
        std::string text = c.text;
        // binbuf_text wants the address of a character pointer, so it is given a separate one and
        // the string's own stays out of reach.
        char *chars = text.data();
        binbuf_text(b, &chars, (long)text.size());
        object *const patcher_before = _sym_pound_P->thing;
        // The result may be null, and whatever does come back belongs to the test.
        if (object *made = (object *)binbuf_binload(b, "old.txt", 0, nullptr))
            object_free(made);
        // A text without its "#P pop" leaves no patcher bound for the next load.
        EXPECT_EQ(_sym_pound_P->thing, patcher_before);
        EXPECT_EQ(heard_lines(), c.heard);
        EXPECT_EQ(console.contains("kivtest_recv: a patcher file's text reaches only its "
                                   "load-time receivers"),
                  c.refused);
    }
    // Both symbols are unbound before the listeners are freed, so neither points at a dead object.
    named->thing = nullptr;
    hash->thing = saved;
    object_free(plain);
    object_free(loadtime);
}

}  // namespace
