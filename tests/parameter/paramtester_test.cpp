// The "param_tester" box: it keeps the value its parameter hands back,
// answers nothing before it has one, and prints its hub's list and table;
// without a hub its hub messages say so.

#include "parameter/hub_fixture.h"

#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/docloader.h"
#include "kiv/jpatcher_save.h"
#include "kiv/sysmem.h"

namespace {

using namespace hubtest;

using ParamTester = HubFixture;

// Makes a param_tester box and returns the object inside it, or null when the box could not be
// made. Enabling parameter mode comes first because the "_parameter" object looked up afterwards
// is what takes the long name and order. With a null name the parameter keeps its default name and
// the order argument is ignored.
object *new_tester(object *patcher, const char *name, long order = 0)
{
    object *box = kivtest::make_box(patcher, R"({"kivclass":"newobj","text":"param_tester"})");
    EXPECT_NE(box, nullptr);
    object *o = box ? jbox_get_object(box) : nullptr;
    if (!o)
        return nullptr;
    object_attr_setlong(o, S("parameter_enable"), 1);
    object *p = nullptr;
    object_obex_lookup(o, S("_parameter"), &p);
    EXPECT_NE(p, nullptr);
    if (p && name) {
        // The name and order are set while this guard lives; its scope ends with the block, before
        // the object is returned.
        Loading loading;
        object_attr_setsym(p, S("parameter_longname"), S(name));
        object_attr_setlong(p, S("parameter_order"), order);
    }
    return o;
}

// Asks the object for its value as a copy: getvalueof hands back an allocated array that the
// caller frees. A null array gives an empty vector whatever count came with it, so "no value" and
// "no atoms" look alike to the tests.
std::vector<atom> value_of(object *o)
{
    long n = 0;
    atom *av = nullptr;
    object_method(o, S("getvalueof"), &n, &av);
    std::vector<atom> out(av, av + (av ? n : 0));
    if (av)
        sysmem_freeptr(av);
    return out;
}

TEST_F(ParamTester, AFreshTesterAnswersNoValue)
{
    object *o = new_tester(patcher, "t");
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(value_of(o).empty());
}

TEST_F(ParamTester, ANumberSentInParameterModeComesBackAsItsValue)
{
    object *o = new_tester(patcher, "t");
    ASSERT_NE(o, nullptr);
    // Registration comes before the number is sent, and the queue is drained after it, so the
    // value is read once any queued work has run.
    register_params(patcher);
    atom five;
    atom_setlong(&five, 5);
    object_method_typed(o, S("int"), 1, &five, nullptr);
    sched_dequeue();
    std::vector<atom> v = value_of(o);
    ASSERT_EQ(v.size(), 1u);
    // The int 5 went in as a long atom but comes back as a float atom; parameter_lval below must
    // agree with it.
    EXPECT_EQ(atom_gettype(&v[0]), ATOM_FLOAT);
    EXPECT_DOUBLE_EQ(atom_getfloat(&v[0]), 5.0);
    object *p = nullptr;
    object_obex_lookup(o, S("_parameter"), &p);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(p, S("parameter_lval")), 5.0);
}

TEST_F(ParamTester, GatherThenPrintListsTheTreesParametersInOrder)
{
    // Created in the order beta, alpha, first, yet printed first, alpha, beta: the lower order 0
    // leads, and the tie at order 1 does not follow creation order.
    object *b = new_tester(patcher, "beta", 1);
    new_tester(patcher, "alpha", 1);
    new_tester(patcher, "first", 0);
    ASSERT_NE(b, nullptr);
    register_params(patcher);
    kivtest::ConsoleCapture console;
    // The gather message precedes print, which writes the same rows twice, once as list and once
    // as table: index, name, then the order in brackets.
    object_method(b, S("gather"));
    object_method(b, S("print"));
    EXPECT_EQ(console.texts(), (std::vector<std::string>{
                                   "==================Kiv List", "0: first (0) ", "1: alpha (1) ",
                                   "2: beta (1) ", "==================KiT Table", "0: first (0) ",
                                   "1: alpha (1) ", "2: beta (1) "}));
}

// Parameter mode is saved with the box: the testers of a document read
// back are parameters again, gathered and printed as before.
TEST_F(ParamTester, ASavedPatcherReadsBackItsTestersInParameterMode)
{
    // Both testers go unnamed, so the expected rows also show the second default name being made
    // unique with "[1]".
    new_tester(patcher, nullptr);
    new_tester(patcher, nullptr);
    register_params(patcher);
    kivtest::TempTree tree;
    ASSERT_EQ(jpatcher_saveto(patcher, nullptr, "testers.kivpat", tree.id(), 0), 0);
    object *read = fileload("testers.kivpat", tree.id());
    ASSERT_NE(read, nullptr);
    sched_dequeue();
    object *first = jpatcher_get_firstobject(read);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_attr_getlong(jbox_get_object(first), S("parameter_enable")), 1);
    kivtest::ConsoleCapture console;
    object_method(jbox_get_object(first), S("gather"));
    object_method(jbox_get_object(first), S("print"));
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"==================Kiv List", "0: param_tester (0) ",
                                        "1: param_tester[1] (0) ", "==================KiT Table",
                                        "0: param_tester (0) ", "1: param_tester[1] (0) "}));
    object_free(read);
}

TEST_F(ParamTester, WithoutAHubItsHubMessagesSaySo)
{
    object *o = new_tester(patcher, nullptr);  // never registered: no hub yet
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(hub_of(patcher), nullptr);
    // Each message gets a capture of its own, so a line printed for one cannot satisfy the check
    // for the next.
    for (const char *msg : {"print", "gather", "blobtest"}) {
        kivtest::ConsoleCapture console;
        object_method(o, S(msg));
        EXPECT_TRUE(console.contains("parameter: missing parameter hub.")) << msg;
    }
}

}  // namespace
