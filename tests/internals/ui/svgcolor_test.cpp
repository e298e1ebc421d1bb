// The "svgcolor" box: its remapping tables (replace, append up to eight,
// the argument check, clearing one or all), the dictionary it takes, and its
// component, which goes with the patcher view that asked for it so that no
// later message reaches a freed component (the sanitizers would see it).

#include "internals/ctl_harness.h"
#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/dictobj.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ctltest::send;

struct SvgBox {
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    object *box = kivtest::make_box(
        patcher, R"({"box": {"kivclass": "svgcolor", "patching_rect": [0, 0, 40, 40]}})");
    ~SvgBox() { object_free(patcher); }
    std::vector<std::pair<t_jrgba, t_jrgba>> table(long index)
    {
        long count = -1;
        t_jrgba from[8], to[8];
        object_method(box, gensym("getremap"), (void *)(intptr_t)index, &count, from, to);
        std::vector<std::pair<t_jrgba, t_jrgba>> pairs;
        for (long i = 0; i < count; ++i)
            pairs.push_back({from[i], to[i]});
        return pairs;
    }
};

TEST(SvgColor, RemapTablesReplaceAppendUpToEightAndCheckTheirArguments)
{
    SvgBox s;
    ASSERT_NE(s.box, nullptr);
    send(s.box, "remap_on 1 0 0 1 0 1 0 1");
    send(s.box, "remap_on 1 0 0 1 0 0 1 1");
    auto on = s.table(3);
    ASSERT_EQ(on.size(), 1u) << "the same from colour is replaced";
    EXPECT_EQ(on[0].second.blue, 1.0);
    EXPECT_EQ(on[0].second.green, 0.0);
    for (int i = 1; i <= 8; ++i)
        send(s.box, "remap_on 0 0 " + std::to_string(i / 10.0) + " 1 1 1 1 1");
    EXPECT_EQ(s.table(3).size(), 8u) << "a ninth pair is ignored";
    kivtest::ConsoleCapture console;
    send(s.box, "remap_off 1 0 0");
    EXPECT_TRUE(console.contains("remap_off requires 8 arguments"));
    EXPECT_TRUE(s.table(4).empty());

    send(s.box, "remap_global 0 0 0 1 1 1 1 1");
    send(s.box, "clear remap_on");
    EXPECT_TRUE(s.table(3).empty());
    EXPECT_EQ(s.table(0).size(), 1u);
    send(s.box, "clear nosuchtable");
    EXPECT_EQ(s.table(0).size(), 1u);
    send(s.box, "clear");
    EXPECT_TRUE(s.table(0).empty());
}

TEST(SvgColor, ADictionaryItCannotFindKeepsThePreviousOne)
{
    SvgBox s;
    kivtest::ConsoleCapture console;
    send(s.box, "dictionary svgcolor_test_missing");
    EXPECT_TRUE(console.contains("no dictionary named svgcolor_test_missing"));
    t_dictionary *d = dictionary_new();
    symbol *name = gensym("svgcolor_test_dict");
    d = dictobj_register(d, &name);
    send(s.box, "dictionary svgcolor_test_dict");
    EXPECT_EQ(object_attr_getsym(s.box, gensym("dataname")), name);
    EXPECT_EQ(object_attr_getsym(s.box, gensym("dragrole")), gensym("patcherdictionary"));
    send(s.box, "dictionary svgcolor_test_missing");
    EXPECT_EQ(object_attr_getsym(s.box, gensym("dataname")), name);
    dictobj_release(d);
}

TEST(SvgColor, MessagesAfterItsViewWentTouchNoComponent)
{
    SvgBox s;
    object_method(s.box, gensym("newpatcherview"), nullptr);
    send(s.box, "1");
    send(s.box, "pulsate 1");
    send(s.box, "remap_on 1 0 0 1 0 1 0 1");
    object_method(s.box, gensym("freepatcherview"), nullptr);
    // Each of these once reached the component its view had freed.
    send(s.box, "0");
    send(s.box, "pulsate 0");
    send(s.box, "remap_on 1 0 0 1 0 0 1 1");
    send(s.box, "clear");
    object_attr_setlong(s.box, gensym("togglemode"), 1);
    object_attr_setsym(s.box, gensym("filename"), gensym("nothing_here.svg"));
    // A second view, then the box goes with its component.
    object_method(s.box, gensym("newpatcherview"), nullptr);
    object_method(s.box, gensym("newpatcherview"), nullptr);
    EXPECT_EQ(object_attr_getlong(s.box, gensym("togglemode")), 1);
}

}  // namespace
