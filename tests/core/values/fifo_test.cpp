// The bounded fifo and the two-way map: a table of fifo operations with the
// contents after each, the symbol lists in both orders and through a
// dictionary file, and the map's one-sided overwrite.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/class.h"
#include "kiv/fifo.h"
#include "kiv/object.h"
#include "kiv/quickmap.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The items as one text, newest first ("d c b"); items are symbols here.
std::string contents(t_fifo *f)
{
    std::string s;
    // The bound is the item count, not the capacity, and the list is read directly, so this also
    // shows items that a lowered capacity hides from the index calls. Index 0 of the list is the
    // newest item.
    for (long i = 0; i < fifo_getitemcount(f); ++i)
        s += (i ? " " : "") + std::string(((symbol *)linklist_getindex(f->items, i))->name);
    return s;
}

// Null comes back as "-", so the step tables can spell "nothing returned" as text.
std::string name_of(void *item) { return item ? ((symbol *)item)->name : "-"; }

std::vector<atom> symbols(std::initializer_list<const char *> names)
{
    // Sized up front because the loop assigns through the index; the atoms keep the order of the
    // names.
    std::vector<atom> out(names.size());
    size_t i = 0;
    for (const char *n : names)
        atom_setsym(&out[i++], gensym(n));
    return out;
}

// Holds one fifo for a test's scope and frees it on every exit, including the early return of a
// failed ASSERT. It must stay uncopied, since two holders of the same f would both free it.
struct Fifo {
    t_fifo *f;
    explicit Fifo(long n) : f(fifo_new(n)) {}
    ~Fifo() { object_free(f); }
};

}  // namespace

// The steps share one fifo, so each row depends on those before it and their order matters. With
// "d c b" full, adding b uniquely only moves it to the front and drops nothing, while adding e
// uniquely pushes out the oldest, c, giving "e b d".
TEST(Fifo, OperationsKeepTheNewestWithinCapacity)
{
    // Each step on one fifo of capacity 3: the operation, the item it
    // answers ("-" for null) and the contents after it, newest first.
    struct Step {
        char op;  // a add, u add_unique, n remove newest, o remove oldest
        const char *item;
        const char *answer;
        const char *after;
    } steps[] = {
        {'a', "a", "-", "a"},     {'a', "b", "-", "b a"},   {'a', "c", "-", "c b a"},
        {'a', "d", "a", "d c b"}, {'u', "d", "-", "d c b"}, {'u', "b", "-", "b d c"},
        {'u', "e", "c", "e b d"}, {'n', "", "e", "b d"},    {'o', "", "d", "b"},
        {'o', "", "b", ""},       {'n', "", "-", ""},
    };
    Fifo x(3);
    for (const Step &s : steps) {
        void *answer = nullptr;
        switch (s.op) {
        case 'a':
            answer = fifo_add(x.f, gensym(s.item));
            break;
        case 'u':
            answer = fifo_add_unique(x.f, gensym(s.item));
            break;
        case 'n':
            answer = fifo_remove_newest(x.f);
            break;
        case 'o':
            answer = fifo_remove_oldest(x.f);
            break;
        }
        EXPECT_EQ(name_of(answer), s.answer) << s.op << " " << s.item;
        EXPECT_EQ(contents(x.f), s.after) << s.op << " " << s.item;
    }
}

TEST(Fifo, IndexingCountsAndArrays)
{
    Fifo x(4);
    for (const char *n : {"a", "b", "c"})
        fifo_add(x.f, gensym(n));
    EXPECT_EQ(fifo_getitemcount(x.f), 3);
    EXPECT_EQ(fifo_getlength(x.f), 4);
    EXPECT_EQ(fifo_getavailablespace(x.f), 1);
    EXPECT_EQ(name_of(fifo_getnewest(x.f)), "c");
    EXPECT_EQ(name_of(fifo_getoldest(x.f)), "a");
    EXPECT_EQ(name_of(fifo_getindex_oldestfirst(x.f, 1)), "b");
    // Index 3 lies within the capacity of 4 but past the three stored items: the limit is the
    // count.
    EXPECT_EQ(fifo_getindex_newestfirst(x.f, 3), nullptr) << "index equal to the count";
    EXPECT_EQ(fifo_getindex_oldestfirst(x.f, 3), nullptr);
    EXPECT_EQ(fifo_getindex_newestfirst(x.f, -1), nullptr);
    EXPECT_EQ(fifo_contains(x.f, gensym("b")), 1);
    EXPECT_EQ(fifo_contains(x.f, gensym("z")), 0);

    long n = 0;
    void **items = nullptr;
    ASSERT_EQ(fifo_getall_oldestfirst(x.f, &n, &items), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(name_of(items[0]) + name_of(items[1]) + name_of(items[2]), "abc");
    // The array belongs to the caller and is released after each call; the symbols it points to
    // are not.
    sysmem_freeptr(items);
    ASSERT_EQ(fifo_getall_newestfirst(x.f, &n, &items), 0);
    EXPECT_EQ(name_of(items[0]) + name_of(items[2]), "ca");
    sysmem_freeptr(items);

    // A smaller capacity hides the items beyond it; the next add drops one.
    fifo_setlength(x.f, 2);
    // The symbol a is still stored at position 2, but a capacity of 2 makes that index answer
    // null.
    EXPECT_EQ(fifo_getindex_newestfirst(x.f, 2), nullptr);
    // An add drops at most one item, so the fifo still holds three afterwards, one above its
    // capacity.
    EXPECT_EQ(name_of(fifo_add(x.f, gensym("d"))), "a");
    EXPECT_EQ(contents(x.f), "d c b");

    fifo_clear(x.f);
    EXPECT_EQ(fifo_getitemcount(x.f), 0);
    // A marker that is never dereferenced. The call answers 0 even for an empty fifo, so a caller
    // has to set both outputs beforehand to notice that nothing was written.
    atom *atoms = (atom *)1;
    n = 7;
    EXPECT_EQ(fifo_symbols_toatoms_newestfirst(x.f, &n, &atoms), 0);
    EXPECT_EQ(n, 7) << "an empty fifo leaves the outputs alone";
    EXPECT_EQ(atoms, (atom *)1);
}

TEST(Fifo, AtomArraysAreAddedAndNeverFreed)
{
    // Capacity 1 makes the second add push the first array out.
    Fifo x(1);
    atom a[2];
    atom_setlong(a, 1);
    atom_setfloat(a + 1, 2.5);
    fifo_addatoms(x.f, 2, a);
    auto *first = (t_atomarray *)fifo_getnewest(x.f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(atomarray_getsize(first), 2);
    void *dropped = fifo_addatoms(x.f, 1, a);
    EXPECT_EQ(dropped, first) << "the caller gets it back to free";
    object_free(first);
    // The remaining array is taken out and freed by hand, before x's destructor frees the fifo.
    object_free(fifo_remove_newest(x.f));
}

// Without flags the atoms go in last to first, so the first atom ends up newest; FIFO_FLAG_FORWARD
// adds them in array order. With FIFO_FLAG_UNIQUE on "y q", z gives "z y q", y moves up for "y z
// q", and x gives "x y z q".
TEST(Fifo, SymbolListsInBothOrdersAndThroughAFile)
{
    struct Case {
        long flags;
        const char *start;  // contents before, newest first
        const char *after;
    } cases[] = {
        {0, "", "x y z"},
        {FIFO_FLAG_FORWARD, "", "z y x"},
        {0, "y q", "x y z y q"},
        {FIFO_FLAG_UNIQUE, "y q", "x y z q"},
    };
    std::vector<atom> xyz = symbols({"x", "y", "z"});
    for (const Case &c : cases) {
        Fifo f(10);
        std::istringstream start(c.start);
        std::vector<std::string> names;
        for (std::string w; start >> w;)
            names.insert(names.begin(), w);
        for (const std::string &w : names)
            fifo_add(f.f, gensym(w.c_str()));
        fifo_symbols_fromatoms(f.f, 3, xyz.data(), c.flags);
        EXPECT_EQ(contents(f.f), c.after) << c.flags << " " << c.start;
    }
    Fifo empty(3);
    EXPECT_EQ(fifo_symbols_fromatoms(empty.f, 0, xyz.data(), 0), -1);

    kivtest::TempTree tree;
    Fifo saved(5);
    fifo_symbols_fromatoms(saved.f, 3, xyz.data(), 0);
    ASSERT_EQ(fifo_symbols_writedictionary(saved.f, gensym("recent"), "recent.json", tree.id()), 0);
    std::ifstream in(tree.root / "recent.json");
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_NE(file.str().find("\"recent\""), std::string::npos) << file.str();

    Fifo loaded(5);
    fifo_add(loaded.f, gensym("old"));
    ASSERT_EQ(fifo_symbols_readdictionary(loaded.f, gensym("recent"), "recent.json", tree.id(), 0),
              0);
    EXPECT_EQ(contents(loaded.f), "x y z") << "cleared first";
    // FIFO_FLAG_KEEP skips the clearing, and each symbol read is already held, so it only moves to
    // the front: z, then y, then x, which restores the same order.
    ASSERT_EQ(fifo_symbols_readdictionary(loaded.f, gensym("recent"), "recent.json", tree.id(),
                                          FIFO_FLAG_KEEP | FIFO_FLAG_UNIQUE),
              0);
    EXPECT_EQ(contents(loaded.f), "x y z");
    // The flags are 0, which clears the fifo on a successful read, so the failure has to be found
    // before any clearing.
    EXPECT_NE(fifo_symbols_readdictionary(loaded.f, gensym("recent"), "missing.json", tree.id(), 0),
              0);
    EXPECT_EQ(contents(loaded.f), "x y z") << "a missing file changes nothing";

    Fifo none(5);
    // Success here does not mean a file exists: an empty fifo answers 0 and writes none.
    EXPECT_EQ(fifo_symbols_writedictionary(none.f, gensym("recent"), "none.json", tree.id()), 0);
    EXPECT_FALSE(std::filesystem::exists(tree.root / "none.json"));
}

// The map keeps a separate table for each key, and an add overwrites one entry in each. After a-x
// and a-y, key1's table has only a to y, while key2's table has both x and y leading to a.
TEST(Quickmap, FindsEitherKeyAndOverwritesOneSide)
{
    t_quickmap *m = quickmap_new();
    ASSERT_NE(m, nullptr);
    int a, b, x, y;  // any pointer-sized keys
    // Starts non-null to prove that a failed lookup resets the output to null.
    void *out = &a;
    EXPECT_EQ(quickmap_lookup_key2(m, &x, &out), -1);
    EXPECT_EQ(out, nullptr);

    quickmap_add(m, &a, &x);
    quickmap_add(m, &a, &y);
    EXPECT_EQ(quickmap_lookup_key1(m, &a, &out), 0);
    EXPECT_EQ(out, &y);
    EXPECT_EQ(quickmap_lookup_key2(m, &x, &out), 0);
    EXPECT_EQ(out, &a) << "the old pairing stays in key2's table";
    EXPECT_EQ(quickmap_lookup_key2(m, &y, &out), 0);
    EXPECT_EQ(out, &a);

    // Only x's entry in key2's table changes, from a to b. The drop that follows removes a and y,
    // so x must still lead to b.
    quickmap_add(m, &b, &x);
    quickmap_drop(m, &a, &y);
    EXPECT_EQ(quickmap_lookup_key1(m, &a, &out), -1);
    EXPECT_EQ(quickmap_lookup_key2(m, &y, &out), -1);
    EXPECT_EQ(quickmap_lookup_key2(m, &x, &out), 0);
    EXPECT_EQ(out, &b);

    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("quickmap")), nullptr);
    object_free(m);  // the keys are never freed: they live on this stack
}
