// The cord's geometry as messages (what a view sends): "hittest" answers
// the segment met in its result atom, "setmidpoint" and "movesegment" edit
// bend points, and each refuses too few arguments.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jpatchline_geometry.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivtest;

namespace {

const char *kDoc = R"({"patcher":{"boxes":[
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,20.0,40.0,22.0],"id":"obj-1","numinlets":2,"numoutlets":2,"outlettype":["",""]}},
 {"box":{"kivclass":"kivtest.node","patching_rect":[20.0,180.0,40.0,22.0],"id":"obj-2","numinlets":2,"numoutlets":2,"outlettype":["",""]}}
],"lines":[
 {"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}}
]}})";

std::vector<atom> numbers(std::initializer_list<double> v)
{
    std::vector<atom> out;
    for (double d : v) {
        atom a;
        atom_setfloat(&a, d);
        out.push_back(a);
    }
    return out;
}

struct Answer {
    long result;
    long hit;
};

Answer send(object *line, const char *msg, std::vector<atom> args)
{
    atom rv;
    atom_setlong(&rv, -99);
    const long r = object_method_typed(line, gensym(msg), (long)args.size(), args.data(), &rv);
    return {r, (long)atom_getlong(&rv)};
}

TEST(CordMessages, HitTestAndBendEditsAnswerAsMessages)
{
    register_test_boxes();
    object *patcher = load_document(kDoc, false);
    ASSERT_NE(patcher, nullptr);
    object *line = jpatcher_get_firstline(patcher);
    ASSERT_NE(line, nullptr);

    struct Case {
        std::initializer_list<double> rect;
        long hit;
    };
    for (const Case &c : {Case{{20, 100, 20, 10}, 0}, Case{{100, 100, 20, 10}, -1}}) {
        const Answer a = send(line, "hittest", numbers(c.rect));
        EXPECT_EQ(a.result, 0);
        EXPECT_EQ(a.hit, c.hit);
    }
    EXPECT_EQ(send(line, "hittest", numbers({20, 100, 20})).result, -1);

    EXPECT_EQ(send(line, "setmidpoint", numbers({0, 40, 100})).result, -1) << "no bend points";
    std::vector<atom> bends = numbers({25, 80, 80, 80, 80, 150, 25, 150});
    object_attr_setvalueof(line, gensym("midpoints"), (long)bends.size(), bends.data());
    // Point 1 moved 4 below and well right of point 0 snaps onto its height.
    EXPECT_EQ(send(line, "setmidpoint", numbers({1, 120, 84})).result, 0);
    // The horizontal segment 1 moves only up and down.
    EXPECT_EQ(send(line, "movesegment", numbers({1, 10, 5})).result, 0);
    EXPECT_EQ(send(line, "movesegment", numbers({1, 10})).result, -1);
    long n = 0;
    atom *v = nullptr;
    object_attr_getvalueof(line, gensym("midpoints"), &n, &v);
    ASSERT_GE(n, 4);
    EXPECT_EQ(atom_getfloat(v + 1), 85);
    EXPECT_EQ(atom_getfloat(v + 2), 120);
    EXPECT_EQ(atom_getfloat(v + 3), 85);
    sysmem_freeptr(v);
    object_free(patcher);
}

}  // namespace
