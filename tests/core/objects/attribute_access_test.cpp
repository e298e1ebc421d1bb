// Attribute access by type: single and array readers and writers, attribute
// arguments applied to objects, clip and scale filters put on attributes,
// attributes of attributes kept on the object's own copy, and the touched
// flag.

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attrfilter.h"
#include "kiv/attribute_access.h"
#include "kiv/atomarray.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/stringobj.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Instance layout behind the test class. Attributes reach the fields by offset, so a test can
// write through an attribute and check the raw field. size holds at most 4 values and size_count
// tells how many are in use. Several attributes share n ("n", "locked" and some that tests add),
// so a write through one is seen through the others.
struct Thing {
    object ob;
    int64_t n;
    unsigned char c;
    double f;
    symbol *s;
    int64_t size[4];
    int64_t size_count;
};

// A class with "n" (long), "c" (char), "f" (float64), "s" (symbol), "size"
// (up to 4 longs with a count), "color" (self-stored long) and "locked" (not
// settable by the user).
kivclass *thing_class()
{
    // Built on the first call and kept for the whole run, so the tests share one class. What is
    // put on a class attribute, such as "style" on "color" further down, stays there for tests
    // that run later; attributes added to a single object do not.
    static kivclass *c = [] {
        kivclass *k =
            class_new("attribute_access_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_addattr(k, (object *)attr_offset_new("n", gensym("long"), 0, nullptr, nullptr,
                                                   offsetof(Thing, n)));
        class_addattr(k, (object *)attr_offset_new("c", gensym("char"), 0, nullptr, nullptr,
                                                   offsetof(Thing, c)));
        class_addattr(k, (object *)attr_offset_new("f", gensym("float64"), 0, nullptr, nullptr,
                                                   offsetof(Thing, f)));
        class_addattr(k, (object *)attr_offset_new("s", gensym("symbol"), 0, nullptr, nullptr,
                                                   offsetof(Thing, s)));
        class_addattr(k, (object *)attr_offset_array_new("size", gensym("long"), 4, 0, nullptr,
                                                         nullptr, offsetof(Thing, size_count),
                                                         offsetof(Thing, size)));
        class_addattr(k, (object *)attribute_new("color", gensym("long"), 0, nullptr, nullptr));
        class_addattr(k, (object *)attr_offset_new("locked", gensym("long"), ATTR_FLAG_NOUSERSET,
                                                   nullptr, nullptr, offsetof(Thing, n)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Allocates straight from the class, without a constructor. The caller releases the result with
// object_free.
Thing *new_thing() { return (Thing *)object_alloc(thing_class()); }

atom sym_atom(const char *name)
{
    atom a;
    atom_setsym(&a, gensym(name));
    return a;
}

atom long_atom(int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

// Asks for the whole value with a null array, so that the getter allocates it, and keeps only the
// count. The return code is dropped, so use this for attributes known to exist.
long value_count(void *x, const char *name)
{
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(x, gensym(name), &count, &atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    return count;
}

}  // namespace

TEST(AttributeAccess, SingleValuesRoundTripByType)
{
    Thing *x = new_thing();
    EXPECT_EQ(object_attr_setlong(x, gensym("n"), -7), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("n")), -7);
    EXPECT_EQ(object_attr_setfloat(x, gensym("f"), 2.5), 0);
    EXPECT_EQ(object_attr_getfloat(x, gensym("f")), 2.5);
    // The field holds 2.5; reading it as a long drops the fraction.
    EXPECT_EQ(object_attr_getlong(x, gensym("f")), 2);
    EXPECT_EQ(object_attr_setsym(x, gensym("s"), gensym("hi")), 0);
    EXPECT_EQ(object_attr_getsym(x, gensym("s")), gensym("hi"));
    EXPECT_EQ(object_attr_setobj(x, gensym("s"), nullptr), 0);

    // A signed char goes in as -56 and the byte keeps 200 either way.
    EXPECT_EQ(object_attr_setchar(x, gensym("c"), (char)200), 0);
    EXPECT_EQ(x->c, 200);
    // Compared with (char)200 and not 200: where char is signed the reader returns -56, and an int
    // 200 would not match.
    EXPECT_EQ(object_attr_getchar(x, gensym("c")), (char)200);
    const unsigned char byte = 200;
    EXPECT_EQ(object_attr_setchar_array(x, gensym("c"), 1, &byte), 0);
    EXPECT_EQ(x->c, 200);
    // Read as a long, the byte counts as unsigned: 200, not -56.
    EXPECT_EQ(object_attr_getlong(x, gensym("c")), 200);

    // Missing attributes and null arguments give the zero of the type.
    EXPECT_EQ(object_attr_getsym(x, gensym("missing")), nullptr);
    EXPECT_EQ(object_attr_getlong(x, gensym("missing")), 0);
    EXPECT_EQ(object_attr_getfloat(nullptr, gensym("n")), 0.0);
    EXPECT_EQ(object_attr_getobj(x, nullptr), nullptr);
    // Writers can report failure with -1, for a null object, a null name or an unknown attribute.
    // The single readers above have no such channel, so their 0 may also be a stored 0.
    EXPECT_EQ(object_attr_setlong(nullptr, gensym("n"), 1), -1);
    EXPECT_EQ(object_attr_setlong(x, nullptr, 1), -1);
    EXPECT_EQ(object_attr_setlong(x, gensym("missing"), 1), -1);
    object_free(x);
}

TEST(AttributeAccess, ArraysReportTheWholeCountAndFillAtMostTheMaximum)
{
    Thing *x = new_thing();
    const int64_t five[] = {1, 2, 3, 4, 5};
    // Has no field in Thing and so no fixed size, unlike "size" with its 4 slots. It goes on the
    // object, not the class, so other tests don't see it.
    t_attr *wide = attribute_new("wide", gensym("long"), 0, nullptr, nullptr);
    object_addattr(x, (object *)wide);
    EXPECT_EQ(object_attr_setlong_array(x, gensym("wide"), 5, five), 0);
    int64_t two[2] = {0, 0};
    // The result is the full count, 5, although only 2 slots were filled. A caller has to cap it
    // at its own maximum before looping over the array.
    EXPECT_EQ(object_attr_getlong_array(x, gensym("wide"), 2, two), 5);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);

    const double d[] = {0.5, 1.5};
    // The attribute's type decides what is kept: 0.5 and 1.5 are stored as the longs 0 and 1. The
    // new value also replaces the count, so 5 becomes 2.
    EXPECT_EQ(object_attr_setdouble_array(x, gensym("wide"), 2, d), 0);
    float fl[3] = {9, 9, 9};
    EXPECT_EQ(object_attr_getfloat_array(x, gensym("wide"), 3, fl), 2);
    EXPECT_EQ(fl[0], 0.0f);  // stored as longs
    // Only two values exist, so the third slot keeps its starting 9: unused slots are not cleared.
    EXPECT_EQ(fl[2], 9.0f);

    // More than the stack holds still arrives whole.
    std::vector<int64_t> many(300, 4);
    EXPECT_EQ(object_attr_setlong_array(x, gensym("wide"), 300, many.data()), 0);
    EXPECT_EQ(value_count(x, "wide"), 300);

    symbol *names[] = {gensym("a"), gensym("b")};
    t_attr *syms = attribute_new("syms", gensym("symbol"), 0, nullptr, nullptr);
    object_addattr(x, (object *)syms);
    EXPECT_EQ(object_attr_setsym_array(x, gensym("syms"), 2, names), 0);
    symbol *back[2] = {nullptr, nullptr};
    EXPECT_EQ(object_attr_getsym_array(x, gensym("syms"), 2, back), 2);
    EXPECT_EQ(back[1], gensym("b"));

    EXPECT_EQ(object_attr_setlong_array(x, gensym("wide"), 1, nullptr), -1);
    // The array readers answer 0 for a missing attribute or a null object, the same as for an
    // empty value.
    EXPECT_EQ(object_attr_getlong_array(x, gensym("missing"), 2, two), 0);
    EXPECT_EQ(object_attr_getlong_array(nullptr, gensym("wide"), 2, two), 0);
    object_free(x);
}

TEST(AttributeAccess, AttributeArgumentsApplyToTheObject)
{
    Thing *x = new_thing();
    // Gives "color" a value first, so that the count of 0 further down shows that the bare
    // "@color" emptied it.
    object_attr_setlong(x, gensym("color"), 9);
    // 1 2 @size 3 4 @color: the plain arguments stay, size becomes 3 4 and
    // color is sent with no values.
    atom args[] = {long_atom(1), long_atom(2), sym_atom("@size"),
                   long_atom(3), long_atom(4), sym_atom("@color")};
    // The offset is the index of the first "@" atom, which is also the number of plain arguments
    // before it.
    EXPECT_EQ(attr_args_offset(6, args), 2);
    attr_args_process(x, 6, args);
    // Values are gathered up to the next "@" atom: 3 and 4 follow "@size", and "@color" ends the
    // run, so the count is 2.
    EXPECT_EQ(x->size_count, 2);
    EXPECT_EQ(x->size[0], 3);
    EXPECT_EQ(x->size[1], 4);
    EXPECT_EQ(value_count(x, "color"), 0);
    EXPECT_EQ(atom_getlong(&args[0]), 1);

    // With no "@" in the first two atoms, the offset is the whole count, so all of them are plain
    // arguments. A null array gives its count back in the same way.
    EXPECT_EQ(attr_args_offset(2, args), 2);
    EXPECT_EQ(attr_args_offset(3, nullptr), 3);
    object_free(x);
}

TEST(AttributeAccess, InvalidAttributeArgumentsAreReportedAndTheRestApplied)
{
    Thing *x = new_thing();
    // Has to exist before the arguments are processed, or the messages would not be captured.
    kivtest::ConsoleCapture console;
    // "bogus" names no attribute, while "locked" exists but is barred by its flag; both get the
    // same message. "@n" comes last, to show that a refused name does not end the walk.
    atom args[] = {sym_atom("@bogus"), long_atom(1),   sym_atom("@locked"),
                   long_atom(5),       sym_atom("@n"), long_atom(8)};
    attr_args_process(x, 6, args);
    EXPECT_TRUE(
        console.contains("attribute_access_thing: \"bogus\" is not a valid attribute argument"));
    EXPECT_TRUE(
        console.contains("attribute_access_thing: \"locked\" is not a valid attribute argument"));
    EXPECT_EQ(x->n, 8);
    object_free(x);
}

TEST(AttributeAccess, ClipScaleFilterScalesInAndOut)
{
    Thing *x = new_thing();
    t_attr *a = attr_offset_new("scaled", gensym("long"), 0, nullptr, nullptr, offsetof(Thing, n));
    object_addattr(x, (object *)a);
    // Scale 10, limits 0 to 100, both limits in use. Writing 3 stores 3 * 10 = 30, and reading
    // divides again: 30 / 10 = 3.
    ASSERT_EQ(attr_addfilter_clip_scale(a, 10, 0, 100, 1, 1), 0);
    object_attr_setlong(x, gensym("scaled"), 3);
    EXPECT_EQ(x->n, 30);
    EXPECT_EQ(object_attr_getlong(x, gensym("scaled")), 3);
    // 50 * 10 = 500 is over the upper limit, so 100 is stored. Clipping before scaling would have
    // let 500 through.
    object_attr_setlong(x, gensym("scaled"), 50);
    EXPECT_EQ(x->n, 100);  // clipped after scaling

    // A scale of 0 would divide by zero on the way out: refused, nothing put on.
    t_attr *b = attr_offset_new("plain", gensym("long"), 0, nullptr, nullptr, offsetof(Thing, n));
    object_addattr(x, (object *)b);
    EXPECT_EQ(attr_addfilter_clip_scale(b, 0, 0, 10, 1, 1), -1);
    // A refusal must leave both directions off. With only one of the two filters in place, a value
    // would be read back differently from how it was written.
    EXPECT_EQ(b->filterset, nullptr);
    EXPECT_EQ(b->filterget, nullptr);
    object_attr_setlong(x, gensym("plain"), 7);
    EXPECT_EQ(object_attr_getlong(x, gensym("plain")), 7);

    EXPECT_EQ(attr_addfilter_clip(nullptr, 0, 1, 1, 1), -1);
    EXPECT_EQ(attr_addfilterset_proc(nullptr, nullptr), -1);
    object_free(x);
}

TEST(AttributeAccess, ClipFilterFollowsTheAttributesType)
{
    Thing *x = new_thing();
    t_attr *a = attr_offset_new("ff", gensym("float64"), 0, nullptr, nullptr, offsetof(Thing, f));
    object_addattr(x, (object *)a);
    // The limits are given as whole numbers, but the attribute is a float64, so clipping must work
    // on floats: 0.25 lies within -1 to 1 and has to survive, where clipping it as a long would
    // make it 0.
    ASSERT_EQ(attr_addfilter_clip(a, -1, 1, 1, 1), 0);
    object_attr_setfloat(x, gensym("ff"), 0.25);
    EXPECT_EQ(x->f, 0.25);
    object_attr_setfloat(x, gensym("ff"), 4.5);
    EXPECT_EQ(x->f, 1.0);
    // This filter acts on reading only. The field still holds 1.0 from the write above, and the
    // reader sees it cut to 0.5.
    ASSERT_EQ(attr_addfilterget_clip(a, 0, 0.5, 1, 1), 0);
    EXPECT_EQ(object_attr_getfloat(x, gensym("ff")), 0.5);
    object_free(x);
}

// Two objects of one class: "label" is added through x, and y shows whether the shared attribute
// was changed along the way.
TEST(AttributeAccess, AttributesOfAttributesLiveOnTheObjectsOwnCopy)
{
    Thing *x = new_thing();
    Thing *y = new_thing();
    object *shared = class_attr_get(thing_class(), gensym("n"));
    atom label = sym_atom("Count");
    ASSERT_EQ(object_attr_addattr_atoms(x, gensym("n"), "label", gensym("symbol"), 0, 1, &label),
              0);
    object *local = object_attr_get(x, gensym("n"));
    // Adding the label gave x a copy of "n" of its own, so its lookup no longer returns the
    // class's attribute, while y still gets the shared one.
    EXPECT_NE(local, shared);
    EXPECT_EQ(object_attr_get(y, gensym("n")), shared);
    EXPECT_EQ(object_attr_attr_get(x, gensym("n"), gensym("label")) != nullptr, true);
    EXPECT_EQ(object_attr_attr_get(y, gensym("n"), gensym("label")), nullptr);
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(x, gensym("n"), gensym("label"), &count, &atoms), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getsym(atoms), gensym("Count"));
    sysmem_freeptr(atoms);
    EXPECT_EQ(object_attr_attr_getvalueof(x, gensym("missing"), gensym("label"), &count, &atoms),
              -1);

    // The own copy still reads and writes the same field.
    object_attr_setlong(x, gensym("n"), 12);
    EXPECT_EQ(x->n, 12);
    // "n" is local to x already, so this succeeds without copying again. The pointer check that
    // follows would catch a second copy.
    EXPECT_EQ(object_attr_enforcelocal(x, gensym("n")), 0);
    EXPECT_EQ(object_attr_get(x, gensym("n")), local);

    kivtest::ConsoleCapture console;
    EXPECT_EQ(object_attr_enforcelocal(x, gensym("missing")), -1);
    EXPECT_TRUE(console.contains(
        "object_attr_enforcelocal: could not enforce missing in attribute_access_thing"));

    // Class attributes of attributes go on the shared attribute.
    EXPECT_EQ(class_attr_addattr_format(thing_class(), gensym("color"), "style", gensym("long"), 0,
                                        "l", 4),
              0);
    // y has no copy of "color" and reads the class's attribute, so the style added to the class
    // after y was made still reaches it.
    EXPECT_EQ(object_attr_attr_getlong(y, gensym("color"), gensym("style")), 4);
    EXPECT_EQ(class_attr_addattr_atoms(thing_class(), gensym("missing"), "style", gensym("long"), 0,
                                       0, nullptr),
              -1);
    object_free(x);
    object_free(y);
}

TEST(AttributeAccess, WritesByNameMarkTheAttributeTouched)
{
    Thing *x = new_thing();
    ASSERT_EQ(object_addattr_format(x, "fresh", gensym("long"), 0, "l", 5), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("fresh")), 5);
    // The starting value 5 does not count as a write by name, so the flag is clear until
    // object_attr_setlong is called.
    EXPECT_EQ(object_attr_flagged(x, gensym("fresh")), 0);
    object_attr_setlong(x, gensym("fresh"), 6);
    EXPECT_NE(object_attr_flagged(x, gensym("fresh")), 0);
    // An unknown name answers 0, just like an attribute that was never touched.
    EXPECT_EQ(object_attr_flagged(x, gensym("missing")), 0);
    object_free(x);
}

TEST(AttributeAccess, AttributeArgumentsGoIntoADictionary)
{
    t_dictionary *d = dictionary_new();
    // The leading 0 belongs to no name and is dropped. "@a" has one value and becomes a single
    // atom, "@b" has two and becomes an atom array, "@c" has none and makes no entry. The keys
    // lose their "@".
    atom args[] = {long_atom(0), sym_atom("@a"), long_atom(1),  sym_atom("@b"),
                   long_atom(2), long_atom(3),   sym_atom("@c")};
    attr_args_dictionary(d, 7, args);
    atom a;
    ASSERT_EQ(dictionary_getatom(d, gensym("a"), &a), 0);
    EXPECT_EQ(atom_getlong(&a), 1);
    // The array remains part of the dictionary: it is only looked at here, and just the dictionary
    // is freed at the end.
    object *b = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, gensym("b"), &b), 0);
    EXPECT_EQ(atomarray_getsize((t_atomarray *)b), 2);
    EXPECT_EQ(dictionary_hasentry(d, gensym("c")), 0);
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    object_free(d);
}

TEST(AttributeAccess, DictionariesSetAttributesAndClearTheTouchedFlag)
{
    Thing *x = new_thing();
    // Writes the same field as "n". Its 99 comes after the 6 of "n" in the dictionary, so if box
    // attributes were applied, x->n would end up as 99.
    t_attr *boxy = attr_offset_new("boxy", gensym("long"), ATTR_FLAG_BOXATTR, nullptr, nullptr,
                                   offsetof(Thing, n));
    object_addattr(x, (object *)boxy);
    // "f" has no entry in the dictionary, so the flag loop below shows that loading clears the
    // flag on attributes it did not set, too.
    object_attr_setlong(x, gensym("f"), 1);  // touched before the load
    t_dictionary *d = dictionary_new();
    atom v = long_atom(6);
    dictionary_appendatom(d, gensym("n"), &v);
    atom sizes[] = {long_atom(7), long_atom(8)};
    dictionary_appendatoms(d, gensym("size"), 2, sizes);
    dictionary_appendstring(d, gensym("s"), "text");
    v = long_atom(99);
    dictionary_appendatom(d, gensym("boxy"), &v);
    dictionary_appendatom(d, gensym("unknown"), &v);
    // No attribute has this name either, yet the check below does not report it, unlike "unknown".
    dictionary_appendatom(d, gensym("#P"), &v);

    attr_dictionary_process(x, d);
    EXPECT_EQ(x->n, 6);  // the box attribute was skipped
    EXPECT_EQ(x->size_count, 2);
    EXPECT_EQ(x->size[1], 8);
    EXPECT_EQ(x->s, gensym("text"));
    for (const char *name : {"n", "size", "s", "f"})
        EXPECT_EQ(object_attr_flagged(x, gensym(name)), 0) << name;

    // Starts after the load, so only messages from attr_dictionary_check are captured.
    kivtest::ConsoleCapture console;
    attr_dictionary_check(x, d);
    std::vector<std::string> reported = console.texts();
    std::vector<std::string> invalid;
    // Other console lines are left out, so the test depends only on the reports of invalid names.
    // "boxy" is among them although the attribute exists, because it is a box attribute. The
    // comparison also fixes the order, which is that of the dictionary.
    for (const std::string &t : reported)
        if (t.rfind("invalid attribute ", 0) == 0)
            invalid.push_back(t);
    EXPECT_EQ(invalid,
              (std::vector<std::string>{"invalid attribute boxy", "invalid attribute unknown"}));
    object_free(d);
    object_free(x);
}

TEST(AttributeAccess, StringsInsideAtomArraysBecomeSymbols)
{
    Thing *x = new_thing();
    t_attr *names = attribute_new("names", gensym("symbol"), 0, nullptr, nullptr);
    object_addattr(x, (object *)names);
    t_dictionary *d = dictionary_new();
    atom parts[2];
    // One part is a string object and the other already a symbol: loading has to convert the first
    // and leave the second as it is.
    atom_setobj(&parts[0], string_new("one"));
    atom_setsym(&parts[1], gensym("two"));
    dictionary_appendatoms(d, gensym("names"), 2, parts);
    attr_dictionary_process(x, d);
    symbol *back[2] = {nullptr, nullptr};
    EXPECT_EQ(object_attr_getsym_array(x, gensym("names"), 2, back), 2);
    // Symbols are interned, so equal pointers prove that the string became the very symbol gensym
    // gives for "one".
    EXPECT_EQ(back[0], gensym("one"));
    EXPECT_EQ(back[1], gensym("two"));
    object_free(d);
    object_free(x);
}
