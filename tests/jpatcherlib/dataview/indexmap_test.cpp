// The section row store: positions and rows found both ways after appends,
// deletes (one, bulk by row, bulk by position), moves and sorts; refused
// positions; a stable sort of 100,000 rows; and changes from two threads
// that leave the store whole.

#include "kiv/jdataview.h"
#include "kiv/object.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Rows are bare pointers to the store, so a number cast to a pointer serves as one and must not be
// dereferenced. Numbering starts at 1 because R(0) would be null, the answer for a position that
// holds no row.
void *R(intptr_t n) { return (void *)n; }

// Owns its map, so the map is freed even when a failed ASSERT leaves a test early.
struct Store {
    t_indexmap *x = indexmap_new();
    ~Store() { object_free(x); }
    // In an empty store row i lands at position i - 1. Rows already held are not added again.
    void fill(intptr_t n)
    {
        for (intptr_t i = 1; i <= n; i++)
            indexmap_append(x, R(i));
    }
    std::vector<intptr_t> rows() const
    {
        std::vector<intptr_t> out;
        for (long i = 0; i < indexmap_getsize(x); i++)
            out.push_back((intptr_t)indexmap_datafromindex(x, i));
        return out;
    }
    // Every row's position, looked up from the row, is where it lies.
    void expectConsistent() const
    {
        // A row held at two positions fails here too: its lookup gives one position, which cannot
        // match both. A failed ASSERT leaves only this method; the calling test goes on.
        for (long i = 0; i < indexmap_getsize(x); i++) {
            long at = -1;
            ASSERT_EQ(indexmap_indexfromdata(x, indexmap_datafromindex(x, i), &at), 0);
            ASSERT_EQ(at, i);
        }
    }
};

TEST(IndexMap, EmptyStoreAnswersNothing)
{
    Store s;
    // A marker value: a failed lookup must leave the caller's variable as it was.
    long at = 77;
    EXPECT_EQ(indexmap_getsize(s.x), 0);
    EXPECT_EQ(indexmap_datafromindex(s.x, 0), nullptr);
    EXPECT_EQ(indexmap_datafromindex(s.x, -1), nullptr);
    EXPECT_EQ(indexmap_indexfromdata(s.x, R(1), &at), -1);
    EXPECT_EQ(at, 77);
}

TEST(IndexMap, AppendsKeepOrderPastTheGrowthSteps)
{
    Store s;
    s.fill(250);
    ASSERT_EQ(indexmap_getsize(s.x), 250);
    EXPECT_EQ(indexmap_datafromindex(s.x, 249), R(250));
    s.expectConsistent();
    indexmap_append(s.x, R(7));  // already held: still one entry
    EXPECT_EQ(indexmap_getsize(s.x), 250);
}

TEST(IndexMap, DeletesAndMovesTable)
{
    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas below capture nothing and take the store as
        // their argument.
        void (*act)(t_indexmap *);
        std::vector<intptr_t> expected;
    };
    // A move's target is the row's place in the finished order: row 1 moved to 2 gives 2 3 1 4 5,
    // with two rows ahead of it.
    const Case cases[] = {
        {"delete one", [](t_indexmap *x) { EXPECT_EQ(indexmap_delete(x, R(2)), 0); }, {1, 3, 4, 5}},
        {"delete unknown",
         [](t_indexmap *x) { EXPECT_EQ(indexmap_delete(x, R(99)), -1); },
         {1, 2, 3, 4, 5}},
        {"delete at position",
         [](t_indexmap *x) { EXPECT_EQ(indexmap_delete_index(x, 0), 0); },
         {2, 3, 4, 5}},
        {"delete at negative or past the end",
         [](t_indexmap *x) {
             EXPECT_EQ(indexmap_delete_index(x, -1), -1);
             EXPECT_EQ(indexmap_delete_index(x, 5), -1);
         },
         {1, 2, 3, 4, 5}},
        {"bulk delete ignores rows not held",
         [](t_indexmap *x) {
             void *rows[] = {R(4), R(42), R(1)};
             EXPECT_EQ(indexmap_delete_multi(x, 3, rows), 0);
         },
         {2, 3, 5}},
        {"bulk delete by position ignores bad ones",
         [](t_indexmap *x) {
             // Positions count in the order before the call: 1 and 3 are rows 2 and 4. Deleting
             // one by one would shift the rest, and 3 would then hit row 5.
             long at[] = {-3, 1, 9, 3};
             EXPECT_EQ(indexmap_delete_index_multi(x, 4, at), 0);
         },
         {1, 3, 5}},
        {"move last to first",
         [](t_indexmap *x) { EXPECT_EQ(indexmap_move(x, R(5), 0), 0); },
         {5, 1, 2, 3, 4}},
        {"move first to middle",
         [](t_indexmap *x) { EXPECT_EQ(indexmap_move(x, R(1), 2), 0); },
         {2, 3, 1, 4, 5}},
        {"move to own place",
         [](t_indexmap *x) { EXPECT_EQ(indexmap_move(x, R(3), 2), 0); },
         {1, 2, 3, 4, 5}},
        {"move past the end goes last",
         [](t_indexmap *x) { EXPECT_EQ(indexmap_move(x, R(2), 1000), 0); },
         {1, 3, 4, 5, 2}},
        {"move to a negative place goes first",
         [](t_indexmap *x) { EXPECT_EQ(indexmap_move(x, R(4), -8), 0); },
         {4, 1, 2, 3, 5}},
        {"move unknown",
         [](t_indexmap *x) { EXPECT_EQ(indexmap_move(x, R(9), 0), -1); },
         {1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        Store s;
        s.fill(5);
        // Checks inside the action do not print the case's name; the comparison of rows below
        // does.
        c.act(s.x);
        EXPECT_EQ(s.rows(), c.expected) << c.name;
        s.expectConsistent();
    }
}

TEST(IndexMap, DeletingTheLastRowEmptiesAndClearRefills)
{
    Store s;
    s.fill(1);
    EXPECT_EQ(indexmap_delete(s.x, R(1)), 0);
    EXPECT_EQ(indexmap_getsize(s.x), 0);
    s.fill(150);
    indexmap_clear(s.x);
    EXPECT_EQ(indexmap_getsize(s.x), 0);
    // The same rows again: were clear to leave them known to the lookup by row, these appends
    // would count as duplicates and add nothing.
    s.fill(3);
    EXPECT_EQ(s.rows(), (std::vector<intptr_t>{1, 2, 3}));
}

// This and the next give the same answer for either order of a pair, so all rows tie, whether the
// comparison is written as "not after" or as "before".
long all_equal(void *, void *) { return 1; }
long none_before(void *, void *) { return 0; }
// Rows sorted by their value mod 10, forwards; ties must keep their order.
long by_tens_digit(void *a, void *b) { return ((intptr_t)a % 10) <= ((intptr_t)b % 10); }

TEST(IndexMap, SortIsStableAtAHundredThousandRows)
{
    Store s;
    s.fill(100000);
    indexmap_sort(s.x, all_equal);
    indexmap_sort(s.x, none_before);
    EXPECT_EQ(indexmap_datafromindex(s.x, 0), R(1));
    EXPECT_EQ(indexmap_datafromindex(s.x, 99999), R(100000));
    // Expected order: 10, 20, ... 100000, then 1, 11, 21 and so on.
    indexmap_sort(s.x, by_tens_digit);
    auto rows = s.rows();
    ASSERT_EQ(rows.size(), 100000u);
    for (size_t i = 1; i < rows.size(); i++) {
        intptr_t a = rows[i - 1], b = rows[i];
        // The rows went in ascending, so among ties a smaller number first means the old order was
        // kept.
        ASSERT_TRUE(a % 10 < b % 10 || (a % 10 == b % 10 && a < b)) << i;
    }
    s.expectConsistent();
}

// Two threads change one store; whatever the interleaving, no row is lost
// or duplicated and every position is right.
TEST(IndexMap, ChangesFromTwoThreadsLeaveTheStoreWhole)
{
    Store s;
    s.fill(1000);
    // Rows 1 to 1000 are in the store before the thread starts, so each move finds its row; each
    // is moved twice, to a place from 0 to 999.
    std::thread mover([&] {
        for (int i = 0; i < 2000; i++)
            indexmap_move(s.x, R(1 + i % 1000), (i * 7) % 1000);
    });
    for (intptr_t i = 1001; i <= 2000; i++)
        indexmap_append(s.x, R(i));
    // Joined before any reading: the checks make many separate calls and need a store that no
    // longer changes.
    mover.join();
    ASSERT_EQ(indexmap_getsize(s.x), 2000);
    s.expectConsistent();
    auto rows = s.rows();
    // The final order depends on the interleaving, so only the set of rows is compared: 1 to 2000,
    // each once.
    std::sort(rows.begin(), rows.end());
    for (size_t i = 0; i < rows.size(); i++)
        ASSERT_EQ(rows[i], (intptr_t)i + 1);
}

}  // namespace
