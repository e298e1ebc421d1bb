// The grid search: cheapest paths with the default costs, the order that
// decides between equal paths, the free step into the goal, and the time
// limit.

#include "kiv/gridsearch.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Path = std::vector<std::pair<long, long>>;

// Turns the flat result into pairs: n counts points, so v holds 2 * n numbers, x before y. The
// array is the caller's to free.
Path path_of(t_astar *s)
{
    long n = 0;
    int64_t *v = nullptr;
    EXPECT_EQ(astar_getpath(s, &n, &v), -1) << "the result is always -1; the count tells";
    Path out;
    for (long i = 0; i < n; i++)
        out.push_back({(long)v[2 * i], (long)v[2 * i + 1]});
    if (v)
        sysmem_freeptr(v);
    return out;
}

TEST(GridSearch, DefaultCostsAndTies)
{
    struct Case {
        long orthogonal;
        long gx, gy;
        Path path;
        long g;
    };
    // A straight step costs 10, a diagonal one 14, and the last step nothing. From 0, 0 to 2, 2
    // that gives 14 for two diagonals, and 3 * 10 = 30 for four straight steps, where equal paths
    // are settled by raising y first. A start that is the goal gives one point and cost 0.
    const Case cases[] = {
        {0, 0, 0, {{0, 0}}, 0},
        {0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}, 14},
        {1, 2, 2, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}, 30},
        {1, -3, 0, {{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}}, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gx * 100 + c.gy + c.orthogonal * 1000);
        t_astar *s = astar_new(nullptr, 1000);
        astar_setorthogonal(s, c.orthogonal);
        ASSERT_EQ(astar_process(s, 0, 0, c.gx, c.gy), 0);
        EXPECT_EQ(path_of(s), c.path);
        ASSERT_NE(astar_goalnode(s), nullptr);
        EXPECT_EQ(astar_goalnode(s)->g, c.g) << "entering the goal costs nothing";
        astar_free(s);
    }
}

TEST(GridSearch, ASearchPastItsTimeLimitFails)
{
    // A limit of -1 has already passed when the search begins, so the failure does not depend on
    // the machine's speed.
    t_astar *s = astar_new(nullptr, -1);
    EXPECT_EQ(astar_process(s, 0, 0, 5, 5), -1);
    EXPECT_TRUE(path_of(s).empty());
    astar_free(s);
}

}  // namespace
