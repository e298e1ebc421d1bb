// The names the patcher, the cord, the sub-patcher box and the object box
// answer to: the cord's read-only views and "pulsate", the patcher's colour,
// toolbar and saver attributes, its tree walks ("iterate", "traverse",
// "find", "setclass", "allowedit"), the sub-patcher box's attributes and its
// "replace" and "setpatcher", and what an object box's "kivclass" names.

#include "jpatcherlib/patcher_support.h"

#include "kiv/attribute_access.h"
#include "kiv/defaults.h"
#include "kiv/jedit.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Drives patchers, cords, boxes and the undo controller largely by attribute and message name, and
// checks what comes back through return values, out parameters and atom lists. Documents are
// written as JSON, loaded into a live patcher and freed at the end of the test, and the boxes,
// cords and sub-patchers reached from a patcher go with it. Arrays that a call hands out belong to
// the test and are released with sysmem_freeptr. Most state lives in one patcher, but the
// placeholder colour and the object defaults are shared by the process, so tests that change them
// put them back.
const char *kPair = R"({"patcher":{"boxes":[
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,20.0,40.0,22.0],"id":"obj-1","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,180.0,40.0,22.0],"id":"obj-2","numinlets":2,"numoutlets":2,"outlettype":["",""]}}
],"lines":[
 {"patchline":{"source":["obj-1",0],"destination":["obj-2",0],"midpoints":[30.0,100.0,40.0,120.0]}}
]}})";

// A patcher whose holder box holds a sub-patcher of two nodes, one named.
const char *kTree = R"({"patcher":{"boxes":[
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,20.0,40.0,22.0],"id":"obj-1"}},
 {"box":{"kivclass":"kivtest.holder","patching_rect":[20.0,80.0,40.0,22.0],"id":"obj-2",
  "patcher":{"boxes":[
   {"box":{"kivclass":"kivtest.node","patching_rect":[0.0,0.0,40.0,22.0],"id":"obj-1","varname":"Inner"}},
   {"box":{"kivclass":"kivtest.node","patching_rect":[0.0,40.0,40.0,22.0],"id":"obj-2"}}
  ],"lines":[]}}}
],"lines":[]}})";

// Reads a whole attribute as doubles. Passing a null array with a count of 0 makes the getter
// allocate the atoms, which are released here once copied. A failed read gives an empty vector, so
// comparing with an expected list also catches an attribute that is missing.
std::vector<double> doubles(object *x, const char *attr)
{
    long n = 0;
    atom *v = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(x, gensym(attr), &n, &v) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(v + i));
    if (v)
        sysmem_freeptr(v);
    return out;
}

// Callback for "iterate", which passes the caller's data first. The comma expression counts the
// item and then returns 0, which lets the walk go on to the next one.
long count_items(void *data, object *) { return ++*(long *)data, 0; }
// Callback for "traverse", which passes the patcher first and the data second, the reverse of
// "iterate". Swapping the two callbacks would count through the wrong pointer.
long count_patchers(object *, void *data) { return ++*(long *)data, 0; }

// Walks the top-level boxes to the first holder and asks the object in it for its sub-patcher at
// index 0. Gives null when there is no holder. The result belongs to the outer patcher's tree, so
// callers free only the outer one.
object *subpatcher_of(object *patcher)
{
    object *holder = jpatcher_get_firstobject(patcher);
    // Symbols are compared as pointers, which works because gensym gives the same symbol for the
    // same text.
    while (holder && object_classname(holder) != gensym("kivtest.holder"))
        holder = jbox_get_nextobject(holder);
    long index = 0;
    return holder ? object_subpatcher(jbox_get_object(holder), &index, nullptr) : nullptr;
}

}  // namespace

TEST(CordState, ReadOnlyViewsAnswerAndRefuseSetting)
{
    register_test_boxes();
    object *patcher = load_document(kPair, false);
    ASSERT_NE(patcher, nullptr);
    object *line = jpatcher_get_firstline(patcher);
    ASSERT_NE(line, nullptr);

    struct Case {
        const char *attr;
        long count;  // values answered
    };
    // count is the number of atoms answered, not the value in them. "allpoints" gives 8: two for
    // the start, four for the two bend points of kPair and two for the end.
    const Case cases[] = {{"startpoint", 2}, {"endpoint", 2}, {"nummidpoints", 1},
                          {"allpoints", 8},  {"pending", 1},  {"nextline", 1},
                          {"inlet", 1},      {"outlet", 1},   {"colorattrname", 1}};
    for (const Case &c : cases) {
        long n = 0;
        atom *v = nullptr;
        EXPECT_EQ(object_attr_getvalueof(line, gensym(c.attr), &n, &v), 0) << c.attr;
        EXPECT_EQ(n, c.count) << c.attr;
        if (v)
            sysmem_freeptr(v);
        atom one;
        atom_setlong(&one, 0);
        // Being read-only has two halves: the getter must succeed and the setter must report an
        // error, not quietly accept the value.
        EXPECT_NE(object_attr_setvalueof(line, gensym(c.attr), 1, &one), 0) << c.attr;
    }
    // The value counts points, not coordinates: the four numbers under "midpoints" in kPair make
    // 2.
    EXPECT_EQ(object_attr_getlong(line, gensym("nummidpoints")), 2);
    EXPECT_EQ(object_attr_getlong(line, gensym("pending")), 0);
    EXPECT_EQ(object_attr_getsym(line, gensym("colorattrname")), gensym("patchlinecolor"));
    // kPair has a single cord, so there is none after it.
    EXPECT_EQ(object_attr_getobj(line, gensym("nextline")), nullptr);
    EXPECT_NE(object_attr_getobj(line, gensym("outlet")), nullptr);
    // The bend points sit between the start and the end point.
    std::vector<double> all = doubles(line, "allpoints"), start = doubles(line, "startpoint");
    // The size is asserted before any indexing. The layout is start at 0 and 1, first bend at 2
    // and 3, second bend at 4 and 5, end at 6 and 7.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_FLOAT_EQ(all[0], start[0]);
    // The first bend point, read within 6 pixels of the outlet, stands in line with it.
    EXPECT_FLOAT_EQ(all[2], start[0]);
    // Lining up the first bend is also recorded as a flag: the document says nothing of
    // "straightstart", yet it reads 1 after loading. The second bend keeps its y of 120.
    EXPECT_EQ(object_attr_getlong(line, gensym("straightstart")), 1);
    EXPECT_FLOAT_EQ(all[5], 120.0);

    // The editor's flags are stored; "pulsate" is a message.
    for (const char *flag : {"straightstart", "straightend", "editactive"}) {
        object_attr_setlong(line, gensym(flag), 1);
        EXPECT_EQ(object_attr_getlong(line, gensym(flag)), 1) << flag;
    }
    atom on;
    atom_setlong(&on, 1);
    EXPECT_EQ(object_method_typed(line, gensym("pulsate"), 1, &on, nullptr), 0);
    object_free(patcher);
}

TEST(PatcherColors, DefaultsSettersAndTheSharedPlaceholderColour)
{
    register_test_boxes();
    // Two patchers from the same text: a is changed and b is watched, which tells colours kept per
    // patcher from the one that is shared.
    object *a = load_document(kPair, false), *b = load_document(kPair, false);
    ASSERT_TRUE(a && b);
    struct Case {
        const char *attr;
        std::vector<double> fresh;
    };
    // The lists are compared exactly, so these values must stay in double precision all the way. A
    // trip through a 32-bit float would turn 0.8 into about 0.8000000119 and fail.
    const Case cases[] = {
        {"default_plcolor", {0.8, 0.8, 0.8, 0.9}},
        {"default_sigplcolor", {0.854, 1.0, 0.514, 1.0}},
        {"default_matrixplcolor", {0.5, 0.9, 0.5, 1.0}},
        {"locked_iocolor", {0.45, 0.45, 0.45, 1.0}},
        {"unlocked_iocolor", {0.33, 0.33, 0.33, 1.0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(doubles(a, c.attr), c.fresh) << c.attr;
        // Three values: alpha is 1; no value is refused.
        atom rgb[3];
        // 0.25, 0.5 and 0.75 have exact binary forms, so the exact comparison below holds whatever
        // precision they are stored in.
        for (int i = 0; i < 3; i++)
            atom_setfloat(rgb + i, 0.25 * (i + 1));
        EXPECT_EQ(object_attr_setvalueof(a, gensym(c.attr), 3, rgb), 0) << c.attr;
        EXPECT_EQ(doubles(a, c.attr), (std::vector<double>{0.25, 0.5, 0.75, 1.0})) << c.attr;
        // A count of 0 must be refused even though the pointer is valid. The check on b that
        // follows shows that setting a colour on a did not reach the other patcher.
        EXPECT_NE(object_attr_setvalueof(a, gensym(c.attr), 0, rgb), 0) << c.attr;
        EXPECT_EQ(doubles(b, c.attr), c.fresh) << c.attr;
    }
    // Read before it is changed, because "boguscolor" is one colour for all patchers: setting it
    // through a shows up in b. The values kept here are written back at the end, through b, which
    // works just as well.
    std::vector<double> bogus = doubles(a, "boguscolor");
    EXPECT_EQ(bogus, (std::vector<double>{0.73, 0.62, 0.52, 0.35}));
    atom grey[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(grey + i, 0.5);
    object_attr_setvalueof(a, gensym("boguscolor"), 4, grey);
    EXPECT_EQ(doubles(b, "boguscolor"), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
    object_attr_setvalueof(a, gensym("boguscolor"), 4, nullptr);
    std::vector<atom> back;
    for (double v : bogus) {
        atom x;
        atom_setfloat(&x, v);
        back.push_back(x);
    }
    object_attr_setvalueof(b, gensym("boguscolor"), 4, back.data());

    // An identifier naming no registered toolbar turns an undecided status
    // bar off.
    object_attr_setlong(a, gensym("statusbarvisible"), 2);
    object_attr_setsym(a, gensym("toolbarid"), gensym("no-such-toolbar"));
    EXPECT_EQ(object_attr_getsym(a, gensym("toolbarid")), gensym("no-such-toolbar"));
    EXPECT_EQ(object_attr_getlong(a, gensym("statusbarvisible")), 0);
    // The saver is only referred to: a is freed first, and b is then freed on its own.
    object_attr_setobj(a, gensym("saver"), b);
    EXPECT_EQ(object_attr_getobj(a, gensym("saver")), b);
    object_free(a);
    object_free(b);
}

// The object defaults may carry the placeholder colour; the first read takes
// it (each test runs in a process of its own, so nothing read it before).
TEST(PatcherColors, ThePlaceholderColourComesFromTheDefaultsWhenTheyHaveOne)
{
    object *defaults = defaults_getinstance();
    ASSERT_NE(defaults, nullptr);
    // The attribute has to be in place before any patcher reads the placeholder colour, because
    // the first read fixes it for the process. It is removed again at the end, as the defaults
    // object outlives the patcher.
    ASSERT_EQ(object_addattr_parse(defaults, "jpatcher_boguscolor", gensym("float64"), 0,
                                   "0.1 0.2 0.3 0.4"),
              0);
    object *a = load_document(kPair, false);
    EXPECT_EQ(doubles(a, "boguscolor"), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    object_free(a);
    object_deleteattr(defaults, gensym("jpatcher_boguscolor"));
}

TEST(PatcherTraversal, WalksFlagsAndSearch)
{
    register_test_boxes();
    object *top = load_document(kTree, false);
    ASSERT_NE(top, nullptr);
    object *sub = subpatcher_of(top);
    ASSERT_NE(sub, nullptr);

    // "iterate": flag 1 descends, 4 passes boxes, 16 adds the patchers.
    struct IterateCase {
        long flags;
        long calls;
    };
    // The top patcher has 2 boxes and the sub-patcher 2 more, hence 2 calls without descending and
    // 4 with it. Flag 16 adds one call for each of the two patchers, which makes 6.
    for (const IterateCase &c : std::vector<IterateCase>{{0, 2}, {1, 4}, {1 | 4, 4}, {1 | 16, 6}}) {
        long calls = 0;
        object *hit = nullptr;
        object_method(top, gensym("iterate"), (void *)count_items, &calls, (void *)c.flags, &hit);
        EXPECT_EQ(calls, c.calls) << c.flags;
    }
    long patchers = 0, result = -1;
    // The starting patcher is counted along with the sub-patcher, which gives 2. result starts at
    // -1, so reading 0 shows that it was written.
    object_method(top, gensym("traverse"), (void *)count_patchers, &patchers, &result);
    EXPECT_EQ(patchers, 2);
    EXPECT_EQ(result, 0);

    // "setclass" and "clearclass" reach the whole tree; "allowedit" only
    // with "please".
    object_method(top, gensym("setclass"));
    // The flag is read from the sub-patcher, not from the one that got the message, which proves
    // that it went down the tree.
    EXPECT_EQ(object_attr_getlong(sub, gensym("abstraction")), 1);
    object_method(top, gensym("clearclass"));
    EXPECT_EQ(object_attr_getlong(sub, gensym("abstraction")), 0);
    object_attr_setlong(sub, gensym("noedit"), 1);
    // "thanks" has to come first: it must leave "noedit" at 1, and once "please" has cleared it
    // there would be nothing left to tell the two apart.
    for (const char *word : {"thanks", "please"}) {
        atom a;
        atom_setsym(&a, gensym(word));
        object_method_typed(top, gensym("allowedit"), 1, &a, nullptr);
        EXPECT_EQ(object_attr_getlong(sub, gensym("noedit")), word[0] == 't' ? 1 : 0) << word;
    }

    // "allowmod": without a file up the chain, the patcher and what is in it
    // are editable in place; its parents are not touched.
    object_method(sub, gensym("allowmod"));
    EXPECT_EQ(object_attr_getlong(top, gensym("editedabstraction")), 0);
    EXPECT_EQ(object_attr_getlong(sub, gensym("editedabstraction")), 1);

    // "find": the sub-patcher's match is only counted; case folds unless asked.
    struct FindCase {
        const char *text;
        long flags;
        long direct, subs, inside;
    };
    // direct counts matching boxes in the patcher asked, subs the sub-patchers with a match, and
    // inside the matches in that sub-patcher. The first row finds one node at the top and two in
    // the holder: 1, 1, 2. Flag 1 looks at class names and 4 at the varname, 0x10000 makes case
    // count, and 0x20000 asks for the whole name, so "kivtest" alone finds nothing. Empty text
    // matches nothing rather than everything.
    const FindCase finds[] = {
        {"KIVTEST.NODE", 1, 1, 1, 2},
        {"KIVTEST.NODE", 1 | 0x10000, 0, 0, 0},
        {"inner", 4, 0, 1, 1},
        {"kivtest", 1 | 0x20000, 0, 0, 0},
        {"kivtest.holder", 1 | 0x20000, 1, 0, 0},
        {"", 1, 0, 0, 0},
    };
    for (const FindCase &f : finds) {
        // Both counts start at -1, so an expected 0 passes only if the search wrote it.
        long count = -1, subcount = -1;
        atom *ids = nullptr, *list = nullptr;
        long r = (long)(intptr_t)object_method(top, gensym("find"), (void *)f.text, (void *)f.flags,
                                               &count, &ids, &subcount, &list);
        EXPECT_EQ(r, 0) << f.text;
        EXPECT_EQ(count, f.direct) << f.text << " " << f.flags;
        EXPECT_EQ(subcount, f.subs) << f.text << " " << f.flags;
        if (f.subs) {
            // The second atom of the list carries the number of matches inside the sub-patcher. It
            // is read only when a sub-patcher is expected, since otherwise there may be no list.
            EXPECT_EQ(atom_getlong(list + 1), f.inside) << f.text;
        }
        if (ids)
            sysmem_freeptr(ids);
        if (list)
            sysmem_freeptr(list);
    }
    object_free(top);
}

TEST(ControllerMessages, AnswerAsTheirEntries)
{
    register_test_boxes();
    object *patcher = load_document(kPair, false);
    object *c = jpatcher_get_controller(patcher);
    ASSERT_NE(c, nullptr);
    // object_method returns a pointer-sized value, so integer answers go through intptr_t before
    // they are narrowed to long.
    auto call = [&](const char *msg, void *arg = nullptr) {
        return (long)(intptr_t)object_method(c, gensym(msg), arg);
    };
    // Nothing has been begun yet, so ending and cancelling must both fail with -1 and must not
    // leave an undo step behind.
    EXPECT_EQ(call("endtransaction"), -1);
    EXPECT_EQ(call("canceltransaction"), -1);
    EXPECT_EQ(call("canundo"), 0);
    EXPECT_EQ(call("begintransaction", (void *)"move"), 0);
    object *box = jpatcher_get_firstobject(patcher);
    // The change is made through the controller and between begin and end, so that it is recorded.
    // Ending the transaction turns it into one undo step that carries the name given at the
    // beginning.
    jpatchercontroller_setboxrect(c, gensym("patching_rect"), 0, box, 50, 50, 40, 22);
    EXPECT_EQ(call("endtransaction"), 0);
    EXPECT_EQ(call("canundo"), 1);
    EXPECT_STREQ((const char *)object_method(c, gensym("topundoname")), "move");
    long serial = call("topserialnumber");
    EXPECT_GT(serial, 0);
    call("undo");
    EXPECT_EQ(call("canredo"), 1);
    // Undoing takes the "move" step off the top of the undo history, so the serial number must no
    // longer be the one read before.
    EXPECT_NE(call("topserialnumber"), serial);
    call("redo");
    EXPECT_EQ(call("canredo"), 0);
    // With nothing to redo the name is an empty string and not null; EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ((const char *)object_method(c, gensym("topredoname")), "");
    object_free(patcher);
}

TEST(ObjectBoxClass, NamesTheHeldObjectsClass)
{
    register_test_boxes();
    object *patcher = load_document(R"({"patcher":{"boxes":[
 {"box":{"kivclass":"newobj","text":"+ 1","id":"obj-1","patching_rect":[0.0,0.0,60.0,22.0]}},
 {"box":{"kivclass":"kivtest.node","id":"obj-2","patching_rect":[0.0,40.0,60.0,22.0]}}],"lines":[]}})",
                                    false);
    ASSERT_NE(patcher, nullptr);
    // Three ways of asking must agree on the held object's class. For obj-1 that is "+", the first
    // word of its text "+ 1", although the document gives the box's class as "newobj".
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        bool objectbox = jbox_get_id(box) == gensym("obj-1");
        symbol *held = gensym(objectbox ? "+" : "kivtest.node");
        EXPECT_EQ(object_attr_getsym(box, gensym("kivclass")), held);
        EXPECT_EQ(jbox_get_kivclass(box), held);
        EXPECT_EQ(jbox_getclassname(box), held);
        // The box's dictionary keeps the box's own class, so that the
        // document reads back as it was.
        t_dictionary *d = dictionary_new();
        object_method(box, gensym("appendtodictionary"), d);
        symbol *saved = nullptr;
        dictionary_getsym(d, gensym("kivclass"), &saved);
        EXPECT_EQ(saved, gensym(objectbox ? "newobj" : "kivtest.node"));
        object_free(d);
    }
    object_free(patcher);
}

TEST(PatcherBoxSets, OrderLayerMovesAndNames)
{
    register_test_boxes();
    object *patcher = load_document(R"({"patcher":{"boxes":[
 {"box":{"kivclass":"kivtest.node","patching_rect":[0.0,0.0,40.0,22.0],"id":"obj-1","varname":"A"}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[0.0,40.0,40.0,22.0],"id":"obj-2","varname":"B"}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[0.0,80.0,40.0,22.0],"id":"obj-3"}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[0.0,120.0,40.0,22.0],"id":"obj-4"}}],
 "lines":[{"patchline":{"source":["obj-1",0],"destination":["obj-2",0],"midpoints":[5.0,30.0]}}]}})",
                                    false);
    ASSERT_NE(patcher, nullptr);
    // Gives the stacking order as a string from back to front, one character for each box.
    // Dropping the first four characters of an id leaves its digit, so this works only for
    // single-digit ids.
    auto order = [&] {
        std::string ids;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            ids += std::string(jbox_get_id(b)->name).substr(4);
        return ids;
    };
    const std::string start = order();
    ASSERT_EQ(start.size(), 4u);
    auto id = [](char c) {
        atom a;
        atom_setsym(&a, gensym((std::string("obj-") + c).c_str()));
        return a;
    };
    // The two backmost given in front-first order come to the front in
    // their own order.
    std::vector<atom> two{id(start[1]), id(start[0])};
    object_method_typed(patcher, gensym("bringtofront"), 2, two.data(), nullptr);
    EXPECT_EQ(order(), start.substr(2) + start.substr(0, 2));
    object_method_typed(patcher, gensym("sendtoback"), 2, two.data(), nullptr);
    EXPECT_EQ(order(), start);

    // Moves: three atoms are too few; a moved pair takes its cord's bend.
    atom args[5];
    atom_setsym(args, gensym("patching_rect"));
    atom_setfloat(args + 1, 10);
    atom_setfloat(args + 2, 0);
    args[3] = id('1');
    args[4] = id('2');
    atom rv;
    EXPECT_EQ(object_method_typed(patcher, gensym("moveboxes"), 3, args, &rv), 0);
    object *a = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    EXPECT_EQ(doubles(a, "patching_rect")[0], 0.0);
    object_method_typed(patcher, gensym("moveboxes"), 5, args, &rv);
    EXPECT_EQ(doubles(a, "patching_rect")[0], 10.0);
    // The bend goes from 5 to 15, which shows that the 10 is an offset and not a position. It
    // moves because both ends of the cord are in the set.
    EXPECT_EQ(doubles(jpatcher_get_firstline(patcher), "midpoints")[0], 15.0);
    // The same five atoms are now read as growth: the width goes from 40 to 50.
    object_method_typed(patcher, gensym("sizeboxes"), 5, args, &rv);
    EXPECT_EQ(doubles(a, "patching_rect")[2], 50.0);

    // Background layer and the old colour message.
    object_method_typed(patcher, gensym("includebg"), 1, args + 3, nullptr);
    EXPECT_EQ(jbox_get_background(a), 1);
    object_method_typed(patcher, gensym("excludebg"), 1, args + 3, nullptr);
    EXPECT_EQ(jbox_get_background(a), 0);
    atom rgb[3];
    atom_setlong(rgb, 255);
    atom_setlong(rgb + 1, 128);
    atom_setlong(rgb + 2, 0);
    // The old message takes whole numbers from 0 to 255 and stores them as fractions, so 128
    // becomes 128 / 255, about 0.502. It carries no alpha, which is set to 1.
    object_method_typed(patcher, gensym("brgb"), 3, rgb, nullptr);
    std::vector<double> bg = doubles(patcher, "locked_bgcolor");
    ASSERT_EQ(bg.size(), 4u);
    EXPECT_DOUBLE_EQ(bg[1], 128.0 / 255.0);
    EXPECT_EQ(bg[3], 1.0);

    long count = 0;
    symbol **names = nullptr;
    object_method(patcher, gensym("getboxnames"), &count, &names);
    // Only the two boxes with a varname are listed; the other two are left out and do not appear
    // as empty names.
    EXPECT_EQ(count, 2);
    if (names)
        sysmem_freeptr(names);
    EXPECT_EQ((object *)object_method(patcher, gensym("getnamedbox"), gensym("A")), a);
    object_free(patcher);
}

TEST(PatcherQueries, AnswerThroughOutParameters)
{
    register_test_boxes();
    object *patcher = load_document(kPair, false);
    ASSERT_NE(patcher, nullptr);
    // Starts at a value that is none of the expected answers, so a message that wrote nothing
    // would be noticed.
    long flag = -1;
    object_method(patcher, gensym("getlocked"), &flag);
    EXPECT_EQ(flag, 0);
    // Any value other than 0 should count as set: 5 goes in and 1 is read back.
    object_method(patcher, gensym("setcompiledflag"), (void *)5);
    object_method(patcher, gensym("getcompiledflag"), &flag);
    EXPECT_EQ(flag, 1);
    object_method(patcher, gensym("getfreed"), &flag);
    EXPECT_EQ(flag, 0);
    // A deliberately invalid non-null pointer that is never followed. The message must replace it
    // with null, which a null start could not show.
    object *outer = reinterpret_cast<object *>(1);
    object_method(patcher, gensym("getvnewobjparent"), &outer);
    EXPECT_EQ(outer, nullptr);
    object *a = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    object *b = jpatcher_getboxfromid(patcher, gensym("obj-2"));
    // The message takes the objects held by the boxes, not the boxes, followed by an outlet and an
    // inlet number. Direction matters: the same pair the other way round finds no cord.
    EXPECT_EQ((object *)object_method(patcher, gensym("linefromobjects"), jbox_get_object(a),
                                      jbox_get_object(b), (void *)0, (void *)0),
              jpatcher_get_firstline(patcher));
    EXPECT_EQ((object *)object_method(patcher, gensym("linefromobjects"), jbox_get_object(b),
                                      jbox_get_object(a), (void *)0, (void *)0),
              nullptr);
    symbol *title = nullptr;
    object_method(patcher, gensym("setname"), gensym("mix"));
    object_method(patcher, gensym("inspector_title"), &title);
    EXPECT_EQ(title, gensym("mix inspector"));
    t_rect span{};
    // A null list with a count of 0 stands for every box. The boxes run from y = 20 to 180 + 22 =
    // 202, which gives a height of 182; the bends at 100 and 120 lie within that and add nothing.
    EXPECT_EQ((long)(intptr_t)object_method(patcher, gensym("boxspan"), nullptr, (void *)0, nullptr,
                                            &span),
              0);
    EXPECT_EQ(span.height, 182.0);
    EXPECT_EQ(object_method(patcher, gensym("getproject")), nullptr);
    for (const char *stub : {"buildtohandle", "savetohandle", "savetarskdevicetohandle"})
        EXPECT_EQ(object_method(patcher, gensym(stub)), nullptr) << stub;
    atom ns;
    atom_setsym(&ns, gensym("nobox"));
    object_method_typed(patcher, gensym("setclassnamespace"), 1, &ns, nullptr);
    EXPECT_EQ(object_attr_getsym(patcher, gensym("classnamespace")), gensym("nobox"));
    object_free(patcher);
}
