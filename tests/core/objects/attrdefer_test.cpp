// Attributes of class attributes are made when the attribute's table is first
// read: what the reader sees is what eager making would have shown, in the
// order of the calls, to every thread, and nothing passes to an attribute that
// replaces the one they were given to.

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

// Instance layout for the classes built here. The object header comes first, so a Holder can pass
// as an object, and n is the field that the attribute "n" reaches by its offset. No test allocates
// a Holder: they work on the class and its attribute, so only the size and the offset are used.
struct Holder {
    object ob;
    int64_t n;
};

// Makes a class whose one attribute is "n". Attributes put on "n" belong to the class, so each
// test builds a class of its own with its own suffix, and what one test adds cannot show up in
// another.
kivclass *holder_class(const char *suffix)
{
    std::string name = kivtest::unique_name(suffix);
    kivclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Holder), nullptr, 0);
    class_addattr(c, (object *)attr_offset_new("n", gensym("long"), 0, nullptr, nullptr,
                                               offsetof(Holder, n)));
    return c;
}

// Reads an attribute of "n" through the class and returns the first atom as a symbol. Null stands
// for both a failed read and an empty value, so a comparison with a real symbol fails in either
// case.
symbol *attrattr_sym(kivclass *c, const char *attrattr)
{
    long count = 0;
    atom *atoms = nullptr;
    if (class_attr_attr_getvalueof(c, gensym("n"), gensym(attrattr), &count, &atoms) != 0)
        return nullptr;
    // The symbol is taken out before the atoms are freed. It is interned, so it outlives them and
    // can be compared by address.
    symbol *s = count > 0 ? atom_getsym(atoms) : nullptr;
    sysmem_freeptr(atoms);
    return s;
}

}  // namespace

// Mixes parsed text, atoms and a ready-made attribute before anything reads the table. The last
// call for a name wins: "label" goes from Count to Given, "category" from Numbers to Counting, and
// "style" stays 3.
TEST(AttrDefer, ClassAttributesOfAttributesReadBackInCallOrder)
{
    kivclass *c = holder_class("order");
    symbol *n = gensym("n");
    atom three;
    atom_setlong(&three, 3);
    ASSERT_EQ(class_attr_addattr_parse(c, n, "label", gensym("symbol"), 0, "Count"), 0);
    ASSERT_EQ(class_attr_addattr_atoms(c, n, "style", gensym("long"), 0, 1, &three), 0);
    // A later value of a name replaces the earlier one; an attribute made by
    // the caller goes in between the kept ones in its turn.
    ASSERT_EQ(class_attr_addattr(
                  c, n, (object *)attribute_new_parse("label", gensym("symbol"), 0, "Given")),
              0);
    ASSERT_EQ(class_attr_addattr_parse(c, n, "category", gensym("symbol"), 0, "Numbers"), 0);
    ASSERT_EQ(class_attr_addattr_parse(c, n, "category", gensym("symbol"), 0, "Counting"), 0);
    // A name the class lacks is refused by the call itself, not when a table is read later.
    EXPECT_EQ(class_attr_addattr_parse(c, gensym("missing"), "label", gensym("symbol"), 0, "x"),
              -1);

    EXPECT_EQ(attrattr_sym(c, "label"), gensym("Given"));
    EXPECT_EQ(attrattr_sym(c, "category"), gensym("Counting"));
    object *attr = class_attr_get(c, n);
    EXPECT_EQ(object_attr_getlong(attr, gensym("style")), 3);
    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(attr, &count, &names), 0);
    std::vector<std::string> listed;
    for (long i = 0; i < count; i++)
        listed.push_back(names[i]->name);
    sysmem_freeptr(names);
    // Five accepted calls must leave three names, so a replaced attribute still in the table would
    // show as a duplicate. Sorting keeps the order of the listing out of the check.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"category", "label", "style"}));
}

TEST(AttrDefer, AnAttributeReplacingAnotherTakesNoneOfItsAttributes)
{
    kivclass *c = holder_class("replaced");
    ASSERT_EQ(class_attr_addattr_parse(c, gensym("n"), "label", gensym("symbol"), 0, "Old"), 0);
    // Same name, new attribute object. "Old" has not been read yet, so it is still waiting when
    // its owner is replaced and must not be handed on by name.
    class_addattr(c, (object *)attr_offset_new("n", gensym("long"), 0, nullptr, nullptr,
                                               offsetof(Holder, n)));
    EXPECT_EQ(class_attr_attr_get(c, gensym("n"), gensym("label")), nullptr);
    // Kept again on the new one, they read back.
    ASSERT_EQ(class_attr_addattr_parse(c, gensym("n"), "label", gensym("symbol"), 0, "New"), 0);
    EXPECT_EQ(attrattr_sym(c, "label"), gensym("New"));
}

// Four threads race to be the first reader of 24 attributes, a0 to a23, where each value equals
// its index, so a missing or mixed-up entry is noticed.
TEST(AttrDefer, ThreadsReadingFirstAllSeeTheWholeTable)
{
    kivclass *c = holder_class("threads");
    constexpr int kKept = 24;
    for (int i = 0; i < kKept; i++)
        ASSERT_EQ(class_attr_addattr_parse(c, gensym("n"), ("a" + std::to_string(i)).c_str(),
                                           gensym("long"), 0, std::to_string(i).c_str()),
                  0);
    // Each thread adds one only if all its reads were right, which leaves the single assertion to
    // the main thread.
    std::atomic<int> right{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; t++)
        readers.emplace_back([&] {
            // From the last kept name down, so a half-made table shows.
            bool all = true;
            for (int i = kKept - 1; i >= 0; i--) {
                object *a =
                    class_attr_attr_get(c, gensym("n"), gensym(("a" + std::to_string(i)).c_str()));
                all = all && a &&
                      object_attr_getlong(class_attr_get(c, gensym("n")),
                                          gensym(("a" + std::to_string(i)).c_str())) == i;
            }
            if (all)
                right++;
        });
    // The lambdas hold references to locals of this test, so the threads must end before the count
    // is read and the locals go away.
    for (std::thread &r : readers)
        r.join();
    EXPECT_EQ(right.load(), 4);
}

TEST(AttrDefer, AskingForOneNameFindsWhatIsMadeAndWhatIsKept)
{
    kivclass *c = holder_class("asked");
    symbol *n = gensym("n");
    ASSERT_EQ(class_attr_addattr_parse(c, n, "style", gensym("long"), 0, "2"), 0);
    ASSERT_EQ(class_attr_addattr(
                  c, n, (object *)attribute_new_parse("label", gensym("symbol"), 0, "Made")),
              0);
    ASSERT_EQ(class_attr_addattr_parse(c, n, "category", gensym("symbol"), 0, "Kept"), 0);
    // Asked for in turn, each answers as if the whole table were made.
    EXPECT_EQ(class_attr_attr_get(c, n, gensym("missing")), nullptr);
    // The lookup by name comes before the value read, so the attribute is found by the lookup
    // itself and not because a read had already made it.
    EXPECT_NE(class_attr_attr_get(c, n, gensym("label")), nullptr);
    EXPECT_EQ(attrattr_sym(c, "label"), gensym("Made"));
    EXPECT_NE(class_attr_attr_get(c, n, gensym("category")), nullptr);
    EXPECT_EQ(attrattr_sym(c, "category"), gensym("Kept"));
    // "style" was added first and is asked for last: the lookups of other names must not have lost
    // it.
    EXPECT_EQ(object_attr_getlong(class_attr_get(c, n), gensym("style")), 2);
}

namespace {

// Renders a whole value as one string, so that two reads can be compared at once. Each atom gives
// its text, a slash and its type number, which keeps a long 1 apart from a symbol "1". A failed
// read gives "<error>", an empty value an empty string.
std::string value_text(object *attr, const char *name)
{
    long count = 0;
    atom *atoms = nullptr;
    if (object_attr_getvalueof(attr, gensym(name), &count, &atoms) != 0)
        return "<error>";
    std::string out;
    for (long i = 0; i < count; i++) {
        // Objects are compared by address alone. The pointer used below leads to a plain char, so
        // nothing may treat it as a real object.
        if (atoms[i].type == ATOM_OBJ) {
            out += "obj:" + std::to_string((uintptr_t)atom_getobj(&atoms[i])) + " ";
            continue;
        }
        char *text = nullptr;
        long size = 0;
        atom_gettext(1, &atoms[i], &size, &text, 0);
        out += std::string(text ? text : "") + "/" + std::to_string(atoms[i].type) + " ";
        sysmem_freeptr(text);
    }
    sysmem_freeptr(atoms);
    return out;
}

}  // namespace

TEST(AttrDefer, ValuesReadBeforeTheTableIsMadeAreTheMadeOnes)
{
    static char target = 0;
    atom pointer;
    atom_setobj(&pointer, &target);
    atom floats[2];
    atom_setfloat(&floats[0], 1.5);
    atom_setfloat(&floats[1], -2.0);
    // One row is one call: text goes through the parser, a null text selects count and atoms. In
    // "small", 300 does not fit a char and keeps its low byte, 300 - 256 = 44.
    struct Case {
        const char *name;
        const char *type;
        const char *text;  // null: the atoms below
        long count;
        atom *atoms;
    } cases[] = {
        {"label", "symbol", "Two words", 0, nullptr},
        {"save", "long", "1", 0, nullptr},
        {"ratio", "float64", "0.25 7", 0, nullptr},
        {"small", "char", "300", 0, nullptr},
        {"empty", "symbol", "", 0, nullptr},
        {"any", "atom", "3 x 2.5", 0, nullptr},
        {"where", "pointer", nullptr, 1, &pointer},
        {"pair", "float32", nullptr, 2, floats},
        {"save", "long", "0", 0, nullptr},  // replaces the first "save"
    };
    kivclass *c = holder_class("values");
    symbol *n = gensym("n");
    for (const Case &k : cases)
        ASSERT_EQ(k.text
                      ? class_attr_addattr_parse(c, n, k.name, gensym(k.type), 0, k.text)
                      : class_attr_addattr_atoms(c, n, k.name, gensym(k.type), 0, k.count, k.atoms),
                  0)
            << k.name;
    object *attr = class_attr_get(c, n);
    std::vector<std::string> before;
    // One entry per row, so before[1] and before[8] both hold the final "save", 0 and not 1.
    for (const Case &k : cases)
        before.push_back(value_text(attr, k.name));
    // A one-atom array of the caller's is filled in place, as a getter does.
    EXPECT_EQ(object_attr_getlong(attr, gensym("small")), 44);
    EXPECT_EQ(object_attr_getvalueof(attr, gensym("missing"), nullptr, nullptr), -1);

    long count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(attr, &count, &names), 0);  // makes the table
    sysmem_freeptr(names);
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(value_text(attr, cases[i].name), before[i]) << cases[i].name;
    // Fixed expectations, since two reads that were wrong in the same way would still agree with
    // each other.
    EXPECT_EQ(before[1], "0/1 ");
    EXPECT_EQ(before[6], "obj:" + std::to_string((uintptr_t)&target) + " ");
}
