// Sort orders of boxes and dictionaries, the default grid size, and the
// id-change log a paste writes.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

TEST(PatcherSort, StringOrder)
{
    // first is 1 when a may stand before b, which includes equal strings. A prefix sorts before
    // the longer string. The byte 0xc3 sorts before "a" because it counts as a signed char: -61 is
    // below 97, whereas 195 would not be.
    struct Case {
        const char *a, *b;
        long first;
    } cases[] = {{"abc", "abcd", 1}, {"abcd", "abc", 0}, {"abc", "abc", 1},
                 {"abd", "abc", 0},  {"", "a", 1},       {"\xc3", "a", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(jpatcher_string_cmpfn(c.a, c.b), c.first);
    }
}

TEST(PatcherSort, BoxesByEdgeKeepOrReverseTies)
{
    register_test_boxes();
    object *p = jpatcher_new_fromdictionary(nullptr);
    std::vector<object *> boxes;
    for (const char *x : {"50", "10", "10", "30"})
        boxes.push_back(make_box(p, std::string(R"({"kivclass":"kivtest.node","patching_rect":[)") +
                                        x + ",0,20,20]}"));
    // Sorts a fresh array of the boxes and gives back their creation indexes, so the expected
    // orders can be written as numbers. The optional null goes in at the front and shows as -1,
    // since it matches no box.
    auto sorted = [&](long ascending, bool with_null) {
        std::vector<atom> a(boxes.size() + (with_null ? 1 : 0));
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&a[i + (with_null ? 1 : 0)], boxes[i]);
        if (with_null)
            atom_setobj(&a[0], nullptr);
        jpatcher_sortboxes_byxpos_sym(p, gensym("patching_rect"), ascending, (long)a.size(),
                                      a.data());
        std::vector<long> order;
        for (const atom &x : a) {
            object *o = (object *)atom_getobj(&x);
            long index = -1;
            for (size_t i = 0; i < boxes.size(); i++)
                if (boxes[i] == o)
                    index = (long)i;
            order.push_back(index);
        }
        return order;
    };
    // The x values by index are 50, 10, 10, 30. Ascending, the two tens keep their order, 1 then
    // 2; descending, they come out as 2 then 1, the exact reverse. A null ends up last although it
    // went in first.
    EXPECT_EQ(sorted(1, false), (std::vector<long>{1, 2, 3, 0}));
    EXPECT_EQ(sorted(0, false), (std::vector<long>{0, 3, 2, 1}));
    EXPECT_EQ(sorted(1, true), (std::vector<long>{1, 2, 3, 0, -1}));
    atom one;
    atom_setobj(&one, boxes[0]);
    // A single element must come through unchanged.
    jpatcher_sortboxes(p, 1, &one, jbox_cmpfn_patching_rect_rightleft);
    EXPECT_EQ(atom_getobj(&one), boxes[0]);
    object_free(p);
}

TEST(PatcherSort, CordDictionariesByTheirEnds)
{
    // Builds a cord dictionary with its "patchline" wrapper; the caller owns it and frees it.
    auto line = [](const char *s, long i, const char *d, long j) {
        std::string json = std::string(R"({"patchline":{"source":[")") + s + "\"," +
                           std::to_string(i) + R"(],"destination":[")" + d + "\"," +
                           std::to_string(j) + "]}}";
        return dictionary_fromjson(json.c_str());
    };
    // The source id decides first, then the destination id, and only then the outlet and inlet
    // numbers: in the last case outlet 5 to obj-2 still goes before outlet 0 to obj-3. Equal cords
    // give 0, unlike equal strings above.
    struct Case {
        t_dictionary *a, *b;
        long first;
    } cases[] = {
        {line("obj-1", 0, "obj-2", 0), line("obj-1", 1, "obj-2", 0), 1},
        {line("obj-1", 1, "obj-2", 0), line("obj-1", 0, "obj-2", 0), 0},
        {line("obj-1", 0, "obj-2", 0), line("obj-1", 0, "obj-2", 1), 1},
        {line("obj-1", 0, "obj-2", 0), line("obj-1", 0, "obj-2", 0), 0},
        {line("obj-2", 0, "obj-1", 0), line("obj-1", 0, "obj-3", 0), 0},
        {line("obj-1", 5, "obj-2", 0), line("obj-1", 0, "obj-3", 0), 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(jpatcher_dictionary_cmpfn_line(c.a, c.b), c.first);
        object_free(c.a);
        object_free(c.b);
    }
    // A dictionary without a cord in it never claims to go first.
    t_dictionary *empty = dictionary_new();
    t_dictionary *some = line("obj-1", 0, "obj-2", 0);
    EXPECT_EQ(jpatcher_dictionary_cmpfn_line(empty, some), 0);
    object_free(empty);
    object_free(some);
}

TEST(PatcherSort, DefaultGridTakesOnlyStepsAboveOne)
{
    double x = 0, y = 0;
    jpatcher_getdefaultgridsize(&x, &y);
    // Each axis is judged by itself: 0.5 is refused and x keeps its old step, while 20 is taken
    // for y.
    jpatcher_setdefaultgridsize(0.5, 20);
    double x2 = 0, y2 = 0;
    jpatcher_getdefaultgridsize(&x2, &y2);
    EXPECT_EQ(x2, x);
    EXPECT_EQ(y2, 20);
    // The default is shared by the whole process, so the old values are put back for later tests.
    jpatcher_setdefaultgridsize(x, y);
}

TEST(PatcherIdLog, APasteRecordsTheIdsItHadToChange)
{
    register_test_boxes();
    object *p = jpatcher_new_fromdictionary(nullptr);
    make_box(p, R"({"kivclass":"kivtest.node","id":"obj-1"})");
    // With no log open, or an id that is not in it, the lookup hands back the id it was given, so
    // callers need no separate test for a missing entry.
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("obj-1")), gensym("obj-1"));
    jpatcher_beginlognamechanges(p);
    // The id is taken, so the new box gets another one and the open log records the pair.
    object *pasted = make_box(p, R"({"kivclass":"kivtest.node","id":"obj-1"})");
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(jbox_get_id(pasted), gensym("obj-1"));
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("obj-1")), jbox_get_id(pasted));
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("obj-9")), gensym("obj-9"));
    jpatcher_appendnamechange(p, gensym("obj-9"), gensym("obj-10"));
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("obj-9")), gensym("obj-10"));
    jpatcher_endlognamechanges(p);
    // Ending the log drops its entries, and obj-1 maps to itself again.
    EXPECT_EQ(jpatcher_getnamechange(p, gensym("obj-1")), gensym("obj-1"));
    object_free(p);
}

}  // namespace
