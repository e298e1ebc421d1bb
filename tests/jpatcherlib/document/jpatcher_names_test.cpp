// Connecting by message (the older text's "connect", "fasten", "hidden",
// "lcolor"), replacing boxes by a template, pasting a patcher into another,
// and finding boxes again by name paths, box paths and monikers.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Builds the JSON of one test box with y 10, width 50 and height 20; x is the part that varies.
// The id and the name are inserted without escaping, so they must not contain quotes or
// backslashes.
std::string node(const char *id, double x, const char *varname = nullptr)
{
    std::string s = std::string("{\"box\": {\"kivclass\": \"kivtest.node\", \"id\": \"") + id +
                    "\", \"patching_rect\": [" + std::to_string(x) + ", 10, 50, 20]";
    if (varname)
        s += std::string(", \"varname\": \"") + varname + "\"";
    return s + "}}";
}

// Lists the ids in the patcher's own box order. Ids are compared rather than pointers because a
// replaced box is a new object that keeps its id.
std::vector<std::string> ids_in_order(object *patcher)
{
    std::vector<std::string> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        out.push_back(jbox_get_id(b)->name);
    return out;
}

// Sends a typed message and narrows the pointer-sized result to a long, which is how the handlers'
// 0 and -1 reach the tests.
long send(object *patcher, const char *selector, std::vector<atom> args)
{
    return (long)(intptr_t)typedmess(patcher, gensym(selector), (long)args.size(), args.data());
}

// These overloads keep the argument lists short. A zero has to be written 0L: a plain 0 converts
// equally well to a long and to either pointer type, and the call would be ambiguous.
atom A(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom A(object *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}
atom A(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Compares within 0.0001 per channel, so that an expected colour may be written to four places, as
// 0.6667 is below.
bool same_color(const t_jrgba &a, const t_jrgba &b)
{
    return std::abs(a.red - b.red) < 1e-4 && std::abs(a.green - b.green) < 1e-4 &&
           std::abs(a.blue - b.blue) < 1e-4 && std::abs(a.alpha - b.alpha) < 1e-4;
}

// Starts each test with two boxes, a at x 10 and b at x 100. Freeing the patcher frees its boxes
// too, so a and b are not freed on their own.
class PatcherNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        p = jpatcher_new_fromdictionary(nullptr);
        a = make_box(p, node("obj-1", 10));
        b = make_box(p, node("obj-2", 100));
    }
    void TearDown() override { object_free(p); }
    object *p = nullptr, *a = nullptr, *b = nullptr;
};

TEST_F(PatcherNamesTest, ConnectMessagesMakeOneCordEachAndReportBadArguments)
{
    t_jrgba row2;
    set_jrgba_from_boxcolor_index(2, &row2);
    // The result and the console complaint are separate. Wrongly formed arguments give -1 with a
    // complaint, while a well-formed index that matches no box gives -1 silently.
    struct Case {
        const char *name;
        std::vector<atom> args;
        bool wrapped_in_hidden;
        long result;
        long cords;
        long hidden;
        bool colored;
        bool complaint;
    };
    const Case cases[] = {
        {"indexes from the back", {A(0L), A(0L), A(1L), A(0L)}, false, 0, 1, 0, false, false},
        {"colour index 3 is row 2",
         {A(0L), A(0L), A(1L), A(1L), A(3L)},
         false,
         0,
         1,
         0,
         true,
         false},
        {"a negative colour hides",
         {A(0L), A(0L), A(1L), A(0L), A(-1L)},
         false,
         0,
         1,
         1,
         false,
         false},
        {"inside hidden", {A(0L), A(0L), A(1L), A(0L)}, true, 0, 1, 1, false, false},
        {"boxes as objects", {A(a), A(0L), A(b), A(1L)}, false, 0, 1, 0, false, false},
        {"three atoms", {A(0L), A(0L), A(1L)}, false, -1, 0, 0, false, true},
        {"a symbol for a box", {A("obj-1"), A(0L), A(1L), A(0L)}, false, -1, 0, 0, false, true},
        {"an index past the end", {A(0L), A(0L), A(7L), A(0L)}, false, -1, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's cord so that the count below belongs to this case. Freeing a
        // cord unlinks it from the patcher, which is what ends the loop.
        while (object *l = jpatcher_get_firstline(p))
            object_free(l);
        ConsoleCapture console;
        std::vector<atom> args = c.args;
        // "hidden" takes a whole message as its arguments, so the selector goes in front: "hidden
        // connect 0 0 1 0".
        if (c.wrapped_in_hidden)
            args.insert(args.begin(), A("connect"));
        long rv = send(p, c.wrapped_in_hidden ? "hidden" : "connect", args);
        EXPECT_EQ(rv, c.result);
        // A second identical message never makes a second cord.
        send(p, c.wrapped_in_hidden ? "hidden" : "connect", args);
        ASSERT_EQ(jpatcher_get_linecount(p), c.cords);
        EXPECT_EQ(console.contains("patcher: connect: invalid arguments"), c.complaint);
        // The failing cases leave no cord whose ends and colour could be checked.
        if (!c.cords)
            continue;
        object *l = jpatcher_get_firstline(p);
        EXPECT_EQ(jpatchline_get_box1(l), a);
        EXPECT_EQ(jpatchline_get_box2(l), b);
        EXPECT_EQ(jpatchline_get_hidden(l), c.hidden);
        t_jrgba got;
        jpatchline_getcolor(l, &got);
        EXPECT_EQ(same_color(got, row2), c.colored);
    }
}

TEST_F(PatcherNamesTest, LcolorColoursTheLastCordAndFastenAddsBends)
{
    ASSERT_EQ(send(p, "connect", {A(0L), A(0L), A(1L), A(0L)}), 0);
    object *l = jpatcher_get_firstline(p);
    t_jrgba deflt, row3, got;
    jpatcher_get_patchlinecolor(p, &deflt);
    set_jrgba_from_boxcolor_index(3, &row3);
    // Here 3 means row 3, whereas the fifth atom of "connect" counts from one, so that 3 means row
    // 2 there. The order matters as well: 0 comes after 3, so the default colour has to replace a
    // colour that was set.
    const std::pair<long, t_jrgba> cases[] = {
        {1, {0.6667, 0.6667, 0.6667, 1.0}}, {3, row3}, {0, deflt}, {-4, deflt}};
    for (const auto &[n, want] : cases) {
        SCOPED_TRACE(n);
        send(p, "lcolor", {A(n)});
        jpatchline_getcolor(l, &got);
        EXPECT_TRUE(same_color(got, want));
    }
    // Five bend atoms: only the first four are read, as two points.
    ASSERT_EQ(
        send(p, "fasten", {A(0L), A(1L), A(1L), A(1L), A(11L), A(12L), A(13L), A(14L), A(15L)}), 0);
    // The new cord is the first one in the patcher's list, ahead of the older l.
    object *bent = jpatcher_get_firstline(p);
    ASSERT_NE(bent, l);
    EXPECT_EQ(jpatchline_get_nummidpoints(bent), 2);
    long n = 0;
    atom *v = nullptr;
    object_attr_getvalueof(bent, gensym("midpoints"), &n, &v);
    // The atoms 11, 12, 13 and 14 become the points (11, 12) and (13, 14). The unpaired 15 is
    // dropped, so the last stored value is 14.
    ASSERT_EQ(n, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(v + 3), 14.0);
    sysmem_freeptr(v);
}

TEST_F(PatcherNamesTest, ReplaceKeepsIdPlaceOrderAndCords)
{
    object *c = make_box(p, node("obj-3", 200));
    // The cords form a chain from obj-1 through obj-2 to obj-3, so the three cases replace a box
    // with cords on both sides, one with an incoming cord and one with an outgoing cord.
    ASSERT_EQ(jpatcher_connect(p, a, 0, b, 0), 0);
    ASSERT_EQ(jpatcher_connect(p, b, 0, c, 1), 0);
    struct Case {
        const char *target;
        const char *rect;  // the template's
        bool position_only;
    };
    const Case cases[] = {{"obj-2", "[0, 0, 80, 30]", false},
                          {"obj-3", "[0, 0, 80, 0]", true},
                          {"obj-1", "[0, 0, 80, 30]", false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.target);
        std::vector<std::string> order = ids_in_order(p);
        // Looked up by id in each round, because the replacements make the pointers a, b and c
        // stale.
        object *old = jpatcher_getboxfromid(p, gensym(k.target));
        t_rect before;
        // Copied now because old must not be read once it has been replaced; after that just its
        // address is compared.
        jbox_getrect(old, gensym("patching_rect"), &before);
        std::string json = std::string("{\"boxes\": [{\"box\": {\"kivclass\": \"kivtest.node\", "
                                       "\"value\": 9, \"patching_rect\": ") +
                           k.rect + "}}]}";
        t_dictionary *d = dictionary_fromjson(json.c_str());
        ASSERT_EQ(send(p, "replace", {A((object *)d), A(old)}), 0);
        object *made = jpatcher_getboxfromid(p, gensym(k.target));
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made, old);
        EXPECT_EQ(object_attr_getlong(jbox_get_object(made), gensym("value")), 9);
        EXPECT_EQ(ids_in_order(p), order);
        t_rect after;
        jbox_getrect(made, gensym("patching_rect"), &after);
        // The template puts the box at x 0, but the new box stays where the old one was: for obj-2
        // that is 100.
        EXPECT_DOUBLE_EQ(after.x, before.x);
        // A template without a size gives only a position; the class
        // chooses the size.
        if (!k.position_only) {
            EXPECT_DOUBLE_EQ(after.width, 80.0);
        }
        long nb = 0;
        atom *tb = nullptr;
        dictionary_getatoms(d, gensym("boxes"), &nb, &tb);
        object *T = nullptr;
        // Reaches into the caller's own template, since "replace" changes it: a rectangle with no
        // height leaves a "patching_position" entry there.
        dictionary_getdictionary((t_dictionary *)atom_getobj(tb), gensym("box"), &T);
        EXPECT_EQ(dictionary_hasentry((t_dictionary *)T, gensym("patching_position")),
                  k.position_only);
        EXPECT_EQ(jpatcher_get_linecount(p), 2);
        // Reconnecting the cords leaves no "lines" entry behind in the caller's template, which
        // the caller still has to free.
        EXPECT_FALSE(dictionary_hasentry(d, gensym("lines")));
        object_free(d);
    }
    // The cords reach the new boxes: obj-1 -> obj-2 -> obj-3 inlet 1.
    for (object *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        EXPECT_EQ(jpatchline_get_connected(l), 1);
    // A lone number is neither a template nor a box, so the message fails with -1.
    EXPECT_EQ(send(p, "replace", {A(1L)}), -1);
}

TEST_F(PatcherNamesTest, PasteFromPatcherCopiesBoxesAndCords)
{
    ASSERT_EQ(jpatcher_connect(p, a, 0, b, 0), 0);
    object *q = jpatcher_new_fromdictionary(nullptr);
    // Uses an id that also exists in the pasted patcher, which forces the pasted boxes to be given
    // new ones.
    object *mine = make_box(q, node("obj-1", 300));
    object_method(q, gensym("pastefrompatcher"), p);
    // The taken ids moved on (obj-1 to obj-2, so obj-2 to obj-3) and the
    // copied cord followed them, leaving q's own box alone.
    EXPECT_EQ(jpatcher_get_count(q), 3);
    ASSERT_EQ(jpatcher_get_linecount(q), 1);
    object *l = jpatcher_get_firstline(q);
    // Had the copied cord kept its old id, obj-1, it would now start at q's own box.
    EXPECT_NE(jpatchline_get_box1(l), mine);
    EXPECT_EQ(jbox_get_id(jpatchline_get_box1(l)), gensym("obj-2"));
    EXPECT_EQ(jbox_get_id(jpatchline_get_box2(l)), gensym("obj-3"));
    EXPECT_EQ(jpatchline_get_connected(l), 1);
    object_free(q);
}

// Covers three ways to address things: name paths built from scripting names, patcher paths with
// "parent" and global names, and box paths built from ids.
TEST_F(PatcherNamesTest, NamesAndPathsResolve)
{
    object *holder = make_box(p, "{\"box\": {\"kivclass\": \"kivtest.holder\", \"id\": \"obj-9\", "
                                 "\"varname\": \"sub\", \"patching_rect\": [0, 0, 50, 20]}}");
    ASSERT_NE(holder, nullptr);
    object *sub = jpatcher_subpatcherfrombox(holder, 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(jpatcher_get_parentpatcher(sub), p);
    object *osc = make_box(sub, node("obj-5", 10, "osc"));
    // A scripting name may itself contain the separator, so the resolver has to match "odd::name"
    // as a whole and not just split it into "odd" and "name".
    jbox_set_varname(a, gensym("odd::name"));
    t_dictionary *g = dictionary_fromjson("{\"globalpatchername\": \"kivtest_mixer\"}");
    object *mixer = jpatcher_new_fromdictionary(g);
    object *fader = make_box(mixer, node("obj-1", 10, "fader"));

    // attr is filled only when the path ends in an attribute: "sub::osc::value" gives the box osc
    // and "value". where is the patcher that holds the box found, and it stays null when nothing
    // is found.
    struct Case {
        const char *name;
        object *box;
        const char *attr;
        object *where;
    };
    const Case cases[] = {
        {"sub::osc", osc, nullptr, sub},
        {"sub:::osc", osc, nullptr, sub},
        {"sub::osc::value", osc, "value", sub},
        {"odd::name", a, nullptr, p},
        {"::kivtest_mixer::fader", fader, nullptr, mixer},
        {"sub::nothing", nullptr, nullptr, nullptr},
        {"nothing::osc", nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        symbol *attr = nullptr;
        object *where = nullptr;
        EXPECT_EQ(jpatcher_resolvebox_ex(p, gensym(c.name), &attr, &where), c.box);
        EXPECT_EQ(attr, c.attr ? gensym(c.attr) : nullptr);
        EXPECT_EQ(where, c.where);
    }
    // A box that holds no patcher: the last component is its attribute.
    jbox_set_varname(b, gensym("gain"));
    symbol *attr = nullptr;
    EXPECT_EQ(jpatcher_resolvebox(p, gensym("gain::value"), &attr), b);
    EXPECT_EQ(attr, gensym("value"));
    // An unknown attribute makes the whole path fail; the box isn't returned without it.
    EXPECT_EQ(jpatcher_resolvebox(p, gensym("gain::nosuchattr"), &attr), nullptr);

    EXPECT_EQ(jpatcher_resolvepatcher(p, gensym("sub")), sub);
    EXPECT_EQ(jpatcher_resolvepatcher(sub, gensym("parent")), p);
    // A top patcher has no parent, so the path fails. From sub, "parent::sub" goes up one level
    // and comes back down to where it began.
    EXPECT_EQ(jpatcher_resolvepatcher(p, gensym("parent")), nullptr);
    EXPECT_EQ(jpatcher_resolvepatcher(p, gensym("::kivtest_mixer")), mixer);
    EXPECT_EQ(jpatcher_resolvepatcher(sub, gensym("parent::sub")), sub);
    // Box paths use ids, so obj-9 stands where a name path has "sub". The path that the box
    // reports for itself must lead back to it, and obj-1 holds no patcher to descend into.
    EXPECT_EQ(jpatcher_resolvebox_boxpath(p, gensym("obj-9::obj-5")), osc);
    EXPECT_EQ(jpatcher_resolvebox_boxpath(p, jbox_get_boxpath(osc)), osc);
    EXPECT_EQ(jpatcher_resolvebox_boxpath(p, gensym("obj-1::obj-5")), nullptr);
    // A path beyond the split's limits is refused, not cut.
    std::string deep;
    for (int i = 0; i < 300; i++)
        deep += "sub::";
    EXPECT_EQ(jpatcher_resolvebox(p, gensym((deep + "osc").c_str()), nullptr), nullptr);

    // Once freed, a global patcher no longer answers its name.
    object_free(mixer);
    object_free(g);
    EXPECT_EQ(jpatcher_resolvepatcher(p, gensym("::kivtest_mixer")), nullptr);
    // Scripting names are unique within a patcher, so forcing a name onto b takes it away from a,
    // which ends up without one.
    jpatcher_forceboxname(p, b, gensym("odd::name"));
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("odd::name")), b);
    EXPECT_EQ(jbox_get_varname(a), gensym(""));
}

// A box is described by its id, a cord by its two boxes with their outlet and inlet numbers. The
// caller frees the moniker.
TEST_F(PatcherNamesTest, MonikersNameBoxesObjectsAndCords)
{
    ASSERT_EQ(jpatcher_connect(p, a, 0, b, 1), 0);
    struct Case {
        object *x;
        const char *json;
    };
    const Case cases[] = {
        {b, "{\"type\": \"jbox\", \"id\": \"obj-2\"}"},
        {jpatcher_get_firstline(p),
         "{\"type\": \"jpatchline\", \"box1\": \"obj-1\", \"outletnum\": 0, \"box2\": \"obj-2\", "
         "\"inletnum\": 1}"},
    };
    for (const Case &c : cases) {
        t_dictionary *m = jpatcher_monikerforobject(p, c.x);
        ASSERT_NE(m, nullptr);
        t_dictionary *want = dictionary_fromjson(c.json);
        EXPECT_EQ(json_text(m), json_text(want));
        object_free(m);
        object_free(want);
    }
    // Without a patcher there is nothing to name the box in, and the result is null.
    EXPECT_EQ(jpatcher_monikerforobject(nullptr, b), nullptr);
}

// Records what a receiver heard.
struct Heard {
    object ob;
};
// A function-local static, so the list exists by the time the first receiver writes to it. The
// test clears it before each case.
std::vector<std::string> &heard()
{
    static std::vector<std::string> h;
    return h;
}
void heard_any(Heard *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; i++)
        line += " " + std::to_string(atom_getlong(argv + i));
    heard().push_back(line);
}
// An "int" method receives a bare number instead of atoms, so the number is wrapped to share the
// formatting above and becomes "int 5".
void heard_int(Heard *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    heard_any(x, gensym("int"), 1, &a);
}

TEST(PatcherSendMessage, TheFirstAtomChoosesTheMessage)
{
    static kivclass *c = [] {
        // The constructor makes nothing, because the test creates its receiver with object_alloc
        // directly.
        kivclass *k = class_new("kivtest.heard", as_method(+[]() -> void * { return nullptr; }),
                                nullptr, sizeof(Heard), nullptr, 0);
        class_addmethod(k, as_method(heard_int), "int", ATOM_LONG, 0);
        class_addmethod(k, as_method(heard_any), "anything", ATOM_GIMME, 0);
        class_addmethod(k, as_method(heard_any), "list", ATOM_GIMME, 0);
        class_addmethod(k, as_method(heard_any), "float", ATOM_GIMME, 0);
        return k;
    }();
    object *r = object_alloc(c);
    struct Case {
        std::vector<atom> args;
        std::vector<std::string> want;
    };
    atom f;
    atom_setfloat(&f, 2.0);
    // One number is sent as "int", several as "list", and a leading symbol becomes the selector,
    // caught here by "anything". A leading object chooses no message, so nothing is heard.
    const Case cases[] = {{{A(5L)}, {"int 5"}},
                          {{A(5L), A(6L)}, {"list 5 6"}},
                          {{A("set"), A(3L)}, {"set 3"}},
                          {{f}, {"float 2"}},
                          {{A(r)}, {}}};
    for (const Case &k : cases) {
        heard().clear();
        // The cases are const, but the call takes a modifiable atom array, so it works on a copy.
        std::vector<atom> args = k.args;
        jpatcher_sendmessage(r, (short)args.size(), args.data());
        EXPECT_EQ(heard(), k.want);
    }
    object_free(r);
    atom two[2] = {A(1L), A("x")};
    // The arguments are the atoms received, then the number expected, then one type for each. A
    // wrong type or too few atoms gives 0, and expecting none accepts an empty list.
    EXPECT_EQ(jpatcher_script_validate_args(2, two, 2, ATOM_LONG, ATOM_SYM), 1);
    EXPECT_EQ(jpatcher_script_validate_args(2, two, 2, ATOM_LONG, ATOM_LONG), 0);
    EXPECT_EQ(jpatcher_script_validate_args(1, two, 2, ATOM_LONG, ATOM_SYM), 0);
    EXPECT_EQ(jpatcher_script_validate_args(0, nullptr, 0), 1);
}

TEST_F(PatcherNamesTest, CordsKeepTheWatchpointTheyWereAskedFor)
{
    ASSERT_EQ(jpatcher_connect(p, a, 0, b, 0), 0);
    object *l = jpatcher_get_firstline(p);
    atom info[2] = {A(4L), A(3L)};
    object_attr_setvalueof(l, gensym("wiretap_info"), 2, info);
    long n = 0;
    atom *v = nullptr;
    object_attr_getvalueof(l, gensym("wiretap_info"), &n, &v);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getlong(v), 4);
    EXPECT_EQ(atom_getlong(v + 1), 3);
    sysmem_freeptr(v);
    atom off[2] = {A(0L), A(0L)};
    object_attr_setvalueof(l, gensym("wiretap_info"), 2, off);
    // v still holds the address freed above, so both outputs are reset before the getter is asked
    // again.
    n = 0;
    v = nullptr;
    object_attr_getvalueof(l, gensym("wiretap_info"), &n, &v);
    EXPECT_EQ(atom_getlong(v + 1), 0);
    sysmem_freeptr(v);
    // Without a probe method on the source the forward reports -1.
    EXPECT_EQ(jpatchline_probemessage(l, gensym("startprobe"), nullptr), -1);
}

}  // namespace

namespace {

// Patchers that ask for the same global name get a number in brackets: the first keeps
// "kivtest_main", the next two become "[1]" and "[2]". The second half checks read-only attributes
// that are computed from the patcher's boxes.
TEST_F(PatcherNamesTest, GlobalNamesAreMadeUniqueAndStateViewsReadThePatcher)
{
    std::vector<object *> mains;
    for (int i = 0; i < 3; i++) {
        mains.push_back(jpatcher_new_fromdictionary(nullptr));
        object_attr_setsym(mains.back(), gensym("globalpatchername"), gensym("kivtest_main"));
    }
    EXPECT_EQ(object_attr_getsym(mains[0], gensym("globalpatchername")), gensym("kivtest_main"));
    EXPECT_EQ(object_attr_getsym(mains[1], gensym("globalpatchername")), gensym("kivtest_main[1]"));
    EXPECT_EQ(object_attr_getsym(mains[2], gensym("globalpatchername")), gensym("kivtest_main[2]"));
    EXPECT_EQ(jpatcher_resolvepatcher(p, gensym("::kivtest_main[2]")), mains[2]);
    // Renaming frees the old name for the next patcher.
    object_attr_setsym(mains[0], gensym("globalpatchername"), gensym("kivtest_other"));
    EXPECT_EQ(jpatcher_resolvepatcher(p, gensym("::kivtest_main")), nullptr);
    for (object *m : mains)
        object_free(m);

    // Moves one of the two boxes to the background, so the total of 2 divides into 1 and 1.
    jbox_set_background(a, 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("count")), 2);
    EXPECT_EQ(object_attr_getlong(p, gensym("bgcount")), 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("fgcount")), 1);
    EXPECT_EQ(object_attr_getobj(p, gensym("firstobject")), a);
    EXPECT_EQ(object_attr_getobj(p, gensym("lastobject")), b);
    // A patcher with nothing above it is its own top patcher.
    EXPECT_EQ(object_attr_getobj(p, gensym("toppatcher")), p);
    EXPECT_EQ(object_attr_getsym(p, gensym("kivclass")), gensym("jpatcher"));
    // The views can't be set.
    object_attr_setlong(p, gensym("count"), 9);
    EXPECT_EQ(object_attr_getlong(p, gensym("count")), 2);
}

}  // namespace

namespace {

TEST_F(PatcherNamesTest, OldTextPastesIntoThePatcher)
{
    object *q = jpatcher_new_fromdictionary(nullptr);
    // The second box line is made last, so it is box 0 of "connect".
    std::string text = "#P user kivtest.node 10 20 30 22; #P user kivtest.node 100 20 30 22; "
                       "#P connect 0 0 1 1; #P hidden connect 1 0 0 0;";
    t_binbuf *bb = (t_binbuf *)binbuf_new();
    // binbuf_text takes the address of the text pointer, so it is given a separate variable and
    // not the string's own data.
    char *chars = text.data();
    binbuf_text(bb, &chars, (long)text.size());
    // Pasting binds the symbol "#P" to the target while the text runs. The earlier binding has to
    // be back afterwards, or later "#P" messages would go to the wrong patcher.
    object *saved = gensym("#P")->thing;
    EXPECT_EQ(jpatcher_pastefrombinbuf(q, bb, 0), 0);
    EXPECT_EQ(gensym("#P")->thing, saved);
    EXPECT_EQ(jpatcher_get_count(q), 2);
    ASSERT_EQ(jpatcher_get_linecount(q), 2);
    object *first = jpatcher_get_firstobject(q);
    EXPECT_EQ(jbox_get_id(first), gensym("obj-2"));
    long hidden = 0;
    for (object *l = jpatcher_get_firstline(q); l; l = jpatchline_get_nextline(l)) {
        EXPECT_EQ(jpatchline_get_connected(l), 1);
        hidden += jpatchline_get_hidden(l);
        // Tells the two cords apart by their source: the plain one leaves box 0 for inlet 1, and
        // the hidden one runs from box 1 back to box 0.
        if (jpatchline_get_box1(l) == first) {
            EXPECT_EQ(jpatchline_get_inletnum(l), 1);
        }
    }
    EXPECT_EQ(hidden, 1);
    object_free(bb);
    // Pasted text builds patchers; it can't message other receivers.
    symbol *named = gensym("kivtest_pasted");
    // Binds the name to a real patcher, so that the message fails because it is refused and not
    // because nobody has that name.
    named->thing = q;
    ConsoleCapture console;
    std::string other = "kivtest_pasted connect 0 0 1 0; #P connect 0 0 1 0;";
    bb = (t_binbuf *)binbuf_new();
    chars = other.data();
    binbuf_text(bb, &chars, (long)other.size());
    jpatcher_pastefrombinbuf(q, bb, 0);
    EXPECT_TRUE(console.contains("kivtest_pasted: a patcher file's text reaches only its "
                                 "load-time receivers"));
    // The "#P" line still works and raises the count from 2 to 3. Both lines ask for the same
    // cord, which would not be made twice, so the refusal is shown by the console text and not by
    // this count.
    EXPECT_EQ(jpatcher_get_linecount(q), 3);
    // The symbol outlives q, so the binding must be cleared before q is freed.
    named->thing = nullptr;
    object_free(bb);
    object_free(q);
}

}  // namespace

namespace {

TEST_F(PatcherNamesTest, ObjectnameNamesTheNewestBoxWhileItLives)
{
    // Made after a and b, which makes it the box that "objectname" applies to.
    object *c = make_box(p, node("obj-3", 200));
    send(p, "objectname", {A("kivtest_newest")});
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("kivtest_newest")), c);
    // Once the newest box is freed, "objectname" finds no box to name
    // (and reads nothing of the freed one).
    object_free(c);
    send(p, "objectname", {A("kivtest_after")});
    EXPECT_EQ(jpatcher_getnamedbox(p, gensym("kivtest_after")), nullptr);
}

}  // namespace

namespace {

TEST_F(PatcherNamesTest, AnInletTakenAwayTakesItsCordsAndTheOthersRenumber)
{
    object *o = jbox_get_object(b);
    inlet_new(o, nullptr);  // a third inlet
    ASSERT_EQ(jbox_getnuminlets(b), 3);
    ASSERT_EQ(jpatcher_connect(p, a, 1, b, 1), 0);
    ASSERT_EQ(jpatcher_connect(p, a, 0, b, 2), 0);
    // Inlets are kept by pointer, since their numbers change once one is removed. After the
    // removal, middle must not be used again.
    void *middle = jbox_getinlet(b, 1);
    void *right = jbox_getinlet(b, 2);
    object_method(p, gensym("freelinesconnectedto"), b, (void *)0, middle);
    // Without the flag only the cords go.
    ASSERT_EQ(jpatcher_get_linecount(p), 1);
    EXPECT_EQ(jbox_getnuminlets(b), 3);
    // The first call removed this cord, so it is made again for the call that also removes the
    // inlet.
    ASSERT_EQ(jpatcher_connect(p, a, 1, b, 1), 0);
    object_method(p, gensym("freelinesconnectedto"), b, (void *)1, middle);
    ASSERT_EQ(jpatcher_get_linecount(p), 1);
    EXPECT_EQ(jbox_getnuminlets(b), 2);
    object *l = jpatcher_get_firstline(p);
    // The inlet that had index 2 now has index 1, and the cord into it must report the new number
    // while staying connected.
    EXPECT_EQ(jbox_getinlet(b, 1), right);
    EXPECT_EQ(jpatchline_get_inletnum(l), 1);
    EXPECT_EQ(jpatchline_get_connected(l), 1);
    t_dictionary *d = dictionary_new();
    jpatchline_appendtodictionary(l, d);
    // The number is also checked in the saved form, because a cord written with the old inlet 2
    // would point past the last inlet when loaded.
    EXPECT_NE(json_text(d).find("\"destination\" : [ \"obj-2\", 1 ]"), std::string::npos)
        << json_text(d);
    object_free(d);
}

}  // namespace

namespace {

// A box with a typed outlet whose object answers the probe messages of
// that type.
struct SigBox {
    // Must stay the first member, because the same pointer is used as the box and as the SigBox.
    t_jbox box;
    void *out;
    // A count of starts minus ends, not a flag, so an end without a start would show as -1.
    long started;
    atom value;
};
// Declared ahead because the constructor and the class refer to each other.
kivclass *sigbox_class();
// The box acts as its own object, hence b_object points back to it. jbox_ready comes last, when
// the outlet and the probe fields are set up.
void *sigbox_new(symbol *, long argc, atom *argv)
{
    SigBox *x = (SigBox *)object_alloc(sigbox_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    // The outlet's type is also the start of the probe method names registered below, such as
    // "kivtestsig_startprobe". The two have to be changed together.
    x->out = outlet_new(x, "kivtestsig");
    x->started = 0;
    atom_setfloat(&x->value, 0.5);
    jbox_ready(&x->box);
    return x;
}
void sigbox_free(SigBox *x) { jbox_free(&x->box); }
// The receiving end of the typed cord. Probing asks the source, so there is nothing to do here.
void sigbox_take(SigBox *, symbol *, long, atom *) {}
void sigbox_startprobe(SigBox *x) { x->started++; }
void sigbox_endprobe(SigBox *x) { x->started--; }
// Reports status 0 for ordinal 0 and -1 otherwise. The atom handed out lives inside the box, so
// the caller must not free it or use it after the box is gone.
void sigbox_probevalue(SigBox *x, long, long ordinal, long *status, long *count, atom **atoms)
{
    *status = ordinal == 0 ? 0 : -1;
    *count = 1;
    *atoms = &x->value;
}
kivclass *sigbox_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.sig", as_method(sigbox_new), as_method(sigbox_free),
                                sizeof(SigBox), nullptr, ATOM_GIMME, 0);
        // Construction goes through a dictionary, which fits boxes that are made from JSON.
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(sigbox_take), "kivtestsig", ATOM_GIMME, 0);
        class_addmethod(k, as_method(sigbox_startprobe), "kivtestsig_startprobe", ATOM_CANT, 0);
        class_addmethod(k, as_method(sigbox_endprobe), "kivtestsig_endprobe", ATOM_CANT, 0);
        class_addmethod(k, as_method(sigbox_probevalue), "kivtestsig_probevalue", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

TEST_F(PatcherNamesTest, ProbesReachTheObjectBehindTheSourceOutlet)
{
    // Registers the class first, because make_box finds it by its name.
    sigbox_class();
    object *s = make_box(p, "{\"box\": {\"kivclass\": \"kivtest.sig\", \"id\": \"obj-7\", "
                            "\"patching_rect\": [0, 50, 20, 20]}}");
    object *t = make_box(p, "{\"box\": {\"kivclass\": \"kivtest.sig\", \"id\": \"obj-8\", "
                            "\"patching_rect\": [0, 90, 20, 20]}}");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(jpatcher_connect(p, s, 0, t, 0), 0);
    object *l = jpatcher_get_firstline(p);
    SigBox *x = (SigBox *)jbox_get_object(s);
    // The cord remembers whether it is probing and holds back an unmatched end; otherwise the
    // count would now be -1.
    object_method(l, gensym("endprobe"));  // not probing: nothing
    EXPECT_EQ(x->started, 0);
    object_method(l, gensym("startprobe"));
    EXPECT_EQ(x->started, 1);
    long count = 0;
    atom *atoms = nullptr;
    // The status output may be null when the caller doesn't need it.
    object_method(l, gensym("getprobevalue"), nullptr, &count, &atoms);
    ASSERT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(atom_getfloat(atoms), 0.5);
    // Freeing a probed cord ends the probe.
    object_free(l);
    // The cord is gone, but x belongs to the box s, which is still alive, so the field can be
    // read. The count went from 1 back to 0 without an explicit "endprobe".
    EXPECT_EQ(x->started, 0);
}

}  // namespace
