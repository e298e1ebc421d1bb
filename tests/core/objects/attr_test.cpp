// Attribute objects: value types and the default getters and setters of the
// four attribute classes, filters on the way in and out, the messages every
// attribute answers (method types, text, placeholders), copies and
// per-thread values.

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attrfilter.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;

namespace {

// Checks attribute objects almost wholly through messages sent by name, with read and write
// wrapping "get" and "set" so that tests can work with vectors of atoms. Self-storing attributes
// are used with a null owner, while offset attributes, procedure filters and "gettext" need an
// Owner instance to work on. The two counting procedures are plain functions without state of
// their own, so they report what they were handed through globals. The tests make their attributes
// on their own, without adding them to a class, and free them at the end.
struct Owner {
    // Must stay first, since new_owner casts the result of object_alloc straight to Owner.
    object ob;
    unsigned char c;
    int16_t path;
    int64_t array[4];
    // The number of valid elements in array, kept up by the attribute that is given this field's
    // offset; the plain array attribute leaves it alone.
    int64_t array_count;
};

kivclass *owner_class()
{
    // A local static, so the class is created and registered once, on the first call, and shared
    // by the tests that need an owner.
    static kivclass *c = [] {
        kivclass *k = class_new("attr_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The caller owns the object and releases it with object_free.
Owner *new_owner() { return (Owner *)object_alloc(owner_class()); }

std::vector<atom> longs(std::initializer_list<int64_t> values)
{
    std::vector<atom> out(values.size());
    size_t i = 0;
    for (int64_t v : values)
        atom_setlong(&out[i++], v);
    return out;
}

// Reads with the attribute's "get" message into a new array.
std::vector<atom> read(t_attr *a, void *owner)
{
    // Starting from a zero count and a null pointer makes "get" allocate the array, which is why
    // it is freed here. If there is no value both stay as they are and the vector comes out empty.
    long count = 0;
    atom *atoms = nullptr;
    object_method(a, gensym("get"), owner, &count, &atoms);
    std::vector<atom> out(atoms, atoms + count);
    if (atoms)
        sysmem_freeptr(atoms);
    return out;
}

void write(t_attr *a, void *owner, std::vector<atom> values)
{
    // Arguments of a message travel as pointer-sized values, hence the cast of the count. An empty
    // vector sends a count of 0.
    object_method(a, gensym("set"), owner, (void *)(long)values.size(), values.data());
}

// Converts through atom_getlong, which hides the atom's type; tests that care about the type look
// at the atoms themselves.
std::vector<int64_t> as_longs(const std::vector<atom> &atoms)
{
    std::vector<int64_t> out;
    for (const atom &a : atoms)
        out.push_back(atom_getlong(&a));
    return out;
}

std::string text_of(t_attr *a, void *owner, long maxcount, long maxchars)
{
    // As in read, a zero size and a null pointer ask for a new buffer, freed below. A limit of 0
    // for maxcount or maxchars means no limit.
    long size = 0;
    char *text = nullptr;
    EXPECT_EQ((long)object_method(a, gensym("gettext"), owner, &size, &text, (void *)maxcount,
                                  (void *)maxchars, (void *)0),
              0);
    std::string out = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    return out;
}

}  // namespace

TEST(Attr, SelfStoringAttributeStartsWithOneZeroAtomAndResizesOnWrite)
{
    // Without a type name the attribute takes the type "atom".
    t_attr *a = attribute_new("thing", nullptr, 0, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(object_method(a, gensym("gettype")), gensym("atom"));
    EXPECT_EQ((long)object_method(a, gensym("getsize")), 1);
    std::vector<atom> v = read(a, nullptr);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].type, ATOM_NONE);
    EXPECT_EQ(v[0].value.integer, 0);
    EXPECT_EQ((long)object_method(a, gensym("class_attribute")), 1);
    object_free(a);

    a = attribute_new("n", gensym("long"), 0, nullptr, nullptr);
    // The attribute starts with one element and takes its size from the write, here 3.
    write(a, nullptr, longs({4, 5, 6}));
    EXPECT_EQ((long)object_method(a, gensym("getsize")), 3);
    EXPECT_EQ(as_longs(read(a, nullptr)), (std::vector<int64_t>{4, 5, 6}));
    // Writing nothing is valid: the size drops to 0 and the value block is gone, so a later "get"
    // has nothing to hand out.
    write(a, nullptr, {});
    EXPECT_EQ((long)object_method(a, gensym("getsize")), 0);
    EXPECT_EQ(((t_attribute *)a)->value, nullptr);
    long count = 7;
    atom *atoms = nullptr;
    count = 0;
    object_method(a, gensym("get"), nullptr, &count, &atoms);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(atoms, nullptr);

    // A caller's array is filled, never past its count.
    write(a, nullptr, longs({1, 2, 3}));
    // Room for two of the three stored values: the count goes in as the capacity and comes back as
    // the number filled, and the caller's pointer is kept.
    atom two[2];
    count = 2;
    atoms = two;
    object_method(a, gensym("get"), nullptr, &count, &atoms);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(atoms, two);
    EXPECT_EQ(atom_getlong(&two[1]), 2);
    // "size" grows the block with zeros.
    object_method(a, gensym("size"), (void *)5);
    EXPECT_EQ(as_longs(read(a, nullptr)), (std::vector<int64_t>{1, 2, 3, 0, 0}));
    object_free(a);
}

TEST(Attr, ValueTypesConvertByTheTypeTable)
{
    struct Case {
        const char *type;
        atom in;
        int16_t out_type;
        // One double serves both kinds of result, since atom_getfloat converts and the values here
        // are exact in a double.
        double out;
    } cases[] = {
        {"char", {ATOM_LONG, {.integer = 300}}, ATOM_LONG, 44},
        {"char", {ATOM_LONG, {.integer = 200}}, ATOM_LONG, 200},
        {"int32", {ATOM_LONG, {.integer = 0x1FFFFFFFFLL}}, ATOM_LONG, -1},
        {"long", {ATOM_FLOAT, {.real = 2.9}}, ATOM_LONG, 2},
        {"atom_long", {ATOM_LONG, {.integer = -5}}, ATOM_LONG, -5},
        {"float32", {ATOM_FLOAT, {.real = 0.1}}, ATOM_FLOAT, (double)0.1f},
        {"float64", {ATOM_LONG, {.integer = 3}}, ATOM_FLOAT, 3.0},
    };
    // 300 in a "char" keeps its low byte, 300 - 256 = 44, and 200 stays positive because the byte
    // is unsigned. 0x1FFFFFFFF in an "int32" keeps 32 one bits, which read as -1. 0.1 in a
    // "float32" comes back rounded to single precision.
    for (const auto &c : cases) {
        t_attr *a = attribute_new("v", gensym(c.type), 0, nullptr, nullptr);
        write(a, nullptr, {c.in});
        std::vector<atom> v = read(a, nullptr);
        ASSERT_EQ(v.size(), 1u) << c.type;
        EXPECT_EQ(v[0].type, c.out_type) << c.type;
        EXPECT_EQ(atom_getfloat(&v[0]), c.out) << c.type;
        object_free(a);
    }
    // "filepath" has a storage rule only in "attr_offset": here it is unknown
    // and holds nothing.
    kivtest::ConsoleCapture console;
    // The complaint is posted at creation, so the capture has to exist already. The attribute is
    // still made and still has to be freed.
    t_attr *unknown = attribute_new("v", gensym("filepath"), 0, nullptr, nullptr);
    EXPECT_TRUE(console.contains("attribute: unknown type 'filepath'"));
    write(unknown, nullptr, longs({7}));
    EXPECT_TRUE(read(unknown, nullptr).empty());
    object_free(unknown);

    t_attr *s = attribute_new("s", gensym("symbol"), 0, nullptr, nullptr);
    atom sym;
    atom_setsym(&sym, gensym("hello"));
    write(s, nullptr, {sym});
    // The vector returned by read lives until the end of this statement, so taking the address of
    // its first atom is valid here.
    EXPECT_EQ(atom_getsym(&read(s, nullptr)[0]), gensym("hello"));
    object_free(s);
}

TEST(Attr, OffsetAttributesReadAndWriteTheOwner)
{
    Owner *x = new_owner();
    t_attr *c = attr_offset_new("c", gensym("char"), 0, nullptr, nullptr, offsetof(Owner, c));
    t_attr *p =
        attr_offset_new("p", gensym("filepath"), 0, nullptr, nullptr, offsetof(Owner, path));
    // 200 distinguishes an unsigned byte from a signed one, which would read back as -56.
    write(c, x, longs({200}));
    EXPECT_EQ(as_longs(read(c, x)), (std::vector<int64_t>{200}));
    write(c, x, longs({300}));
    EXPECT_EQ(x->c, 44);
    // A negative value shows that "filepath" goes through a signed 16-bit field.
    write(p, x, longs({-2}));
    EXPECT_EQ(as_longs(read(p, x)), (std::vector<int64_t>{-2}));
    EXPECT_EQ((long)object_method(c, gensym("getsize")), 1);
    EXPECT_EQ((long)object_method(c, gensym("getoffset")), (long)offsetof(Owner, c));

    // The 0 ahead of the data offset means there is no count field, so a read returns all four
    // elements.
    t_attr *plain = attr_offset_array_new("a", gensym("long"), 4, 0, nullptr, nullptr, 0,
                                          offsetof(Owner, array));
    // The nines fill the array first, so the zeros after the shorter write show that it clears the
    // elements it was not given.
    write(plain, x, longs({9, 9, 9, 9}));
    write(plain, x, longs({1, 2}));
    EXPECT_EQ(as_longs(read(plain, x)), (std::vector<int64_t>{1, 2, 0, 0}));

    // With a count field a read returns only the elements last written, so after {3, 4} it gives
    // two and not four.
    t_attr *counted = attr_offset_array_new("b", gensym("long"), 4, 0, nullptr, nullptr,
                                            offsetof(Owner, array_count), offsetof(Owner, array));
    write(counted, x, longs({5, 6, 7, 8, 9, 10}));  // cut to the most elements
    EXPECT_EQ(x->array_count, 4);
    write(counted, x, longs({3, 4}));
    EXPECT_EQ(x->array_count, 2);
    EXPECT_EQ(as_longs(read(counted, x)), (std::vector<int64_t>{3, 4}));

    object_free(c);
    object_free(p);
    object_free(plain);
    object_free(counted);
    object_free(x);
}

namespace {

// -1 is not a possible count, so it tells "not called" from "called with nothing".
long g_filter_saw = -1;
long g_setter_saw = -1;

// Doubles the atoms in place, which makes it visible whether the filter ran; it is used on the way
// in by one test and on the way out by another.
long counting_proc(void *, void *, long count, atom *atoms)
{
    g_filter_saw = count;
    for (long i = 0; i < count; i++)
        atom_setlong(atoms + i, atom_getlong(atoms + i) * 2);
    return 0;
}

// Records the count and stores nothing, so the attribute's own value does not change.
long counting_setter(void *, t_attr *, long count, atom *)
{
    g_setter_saw = count;
    return 0;
}

}  // namespace

TEST(Attr, SetFilterSeesAtMost256AtomsAndLeavesTheCallersAlone)
{
    t_attr *a = attribute_new("big", gensym("long"), 0, nullptr, as_method(counting_setter));
    ASSERT_EQ(attr_addfilterset_proc(a, as_method(counting_proc)), 0);
    std::vector<atom> many(300);
    for (size_t i = 0; i < many.size(); i++)
        atom_setlong(&many[i], (int64_t)i);
    Owner *x = new_owner();  // the procedure filter runs only for an owner
    write(a, x, many);
    object_free(x);
    EXPECT_EQ(g_filter_saw, 256);
    // The filter runs before the setter, and the setter is given the shortened array, not the 300
    // atoms of the caller.
    EXPECT_EQ(g_setter_saw, 256);
    EXPECT_EQ(atom_getlong(&many[10]), 10);
    object_free(a);
}

TEST(Attr, GetAndSetFiltersRunAroundTheValue)
{
    t_attr *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
    ASSERT_EQ(attr_addfilterget_proc(a, as_method(counting_proc)), 0);
    Owner *x = new_owner();  // the procedure filter wants an owner
    // Stored as 21 because the filter sits on the way out only; reading doubles the atoms handed
    // back and not the stored value.
    write(a, x, longs({21}));
    EXPECT_EQ(as_longs(read(a, x)), (std::vector<int64_t>{42}));
    EXPECT_EQ(as_longs(read(a, nullptr)), (std::vector<int64_t>{21}));  // no owner, no filter run
    EXPECT_EQ(object_method(a, gensym("get_filterset")), nullptr);

    // Something that is no filter is refused and the old filter stays.
    EXPECT_EQ((long)object_method(a, gensym("filterget"), x), -1);
    EXPECT_EQ(as_longs(read(a, x)), (std::vector<int64_t>{42}));
    // Null is accepted and removes the filter. The 21 read next shows that the stored value was
    // never doubled.
    EXPECT_EQ((long)object_method(a, gensym("filterget"), nullptr), 0);
    EXPECT_EQ(as_longs(read(a, x)), (std::vector<int64_t>{21}));
    object_free(a);
    object_free(x);
}

TEST(Attr, ClipFilterClipsScalesAndTruncatesByType)
{
    struct Case {
        const char *type;
        bool scale;
        double in;
        int16_t out_type;
        double out;
    } cases[] = {
        {"long", false, 12.7, ATOM_LONG, 10},
        {"long", false, -3, ATOM_LONG, 0},
        {"long", true, 7, ATOM_LONG, 3},  // 3.5 truncated
        {"char", false, 5.9, ATOM_LONG, 5},
        {"float64", false, 12.7, ATOM_FLOAT, 10},
        {"float64", true, 7, ATOM_FLOAT, 3.5},
        {"atom", false, 12.7, ATOM_FLOAT, 12.7},  // other types pass unchanged
        {"symbol", false, 12.7, ATOM_FLOAT, 12.7},
    };
    for (const auto &c : cases) {
        t_attr_filter_clip *f = attr_filter_clip_new();
        f->type = gensym(c.type);
        f->min = 0;
        // vav is the upper limit, so the range is 0 to 10. Both limits are on by default, as
        // checked below, and need no switching on here.
        f->vav = 10;
        f->usescale = c.scale;
        f->scale = 0.5;
        // The input is a float atom in every row; the filter rewrites it in place, so for "long"
        // and "char" its type changes to ATOM_LONG as well.
        atom a;
        atom_setfloat(&a, c.in);
        method m = object_getmethod(f, gensym("filter"));
        using FilterFn = long (*)(void *, symbol *, long, atom *, void *, void *);
        // Calling through a function pointer of another type is undefined, so the signature is
        // spelled out in full. The last two arguments are not needed and stay null.
        reinterpret_cast<FilterFn>(reinterpret_cast<void (*)()>(m))(f, gensym("filter"), 1, &a,
                                                                    nullptr, nullptr);
        EXPECT_EQ(a.type, c.out_type) << c.type << " " << c.in;
        EXPECT_DOUBLE_EQ(atom_getfloat(&a), c.out) << c.type << " " << c.in;
        object_free(f);
    }
    t_attr_filter_clip *f = attr_filter_clip_new();
    EXPECT_EQ(f->type, gensym("float64"));
    EXPECT_EQ(f->scale, 1.0);
    EXPECT_EQ(f->vav, 1.0);
    EXPECT_EQ(f->usemin, 1);
    EXPECT_EQ(f->usemax, 1);
    EXPECT_EQ(f->usescale, 0);
    // Its fields are attributes set by name.
    EXPECT_EQ(object_attr_setvalueof(f, gensym("vav"), 1, longs({7}).data()), 0);
    EXPECT_EQ(f->vav, 7.0);
    object_free(f);
}

TEST(Attr, MethodTypesFollowTheDeferralFlags)
{
    struct Case {
        // The bits for "set" lie eight places above those for "get": 0x10000 and 0x1000000 both
        // give 65. Combined bits do not simply follow the highest: 0x6000000 gives 66 although
        // 0x4000000 alone gives 67. A flag for "get" leaves "set" at 8, and so does an unknown
        // name.
        long flags;
        const char *which;
        long type;
    } cases[] = {
        {0, "get", 8},          {0x10000, "get", 65},   {0x30000, "get", 66},
        {0x40000, "get", 67},   {0xF0000, "get", 68},   {0x1000000, "set", 65},
        {0x6000000, "set", 66}, {0x4000000, "set", 67}, {0x8000000, "set", 68},
        {0x10000, "set", 8},    {0x10000, "other", 8},
    };
    t_attr *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
    for (const auto &c : cases) {
        // Replaces the flags as a whole: "set" is back at 8 right after the row that gave 68.
        object_method(a, gensym("setflags"), (void *)c.flags);
        EXPECT_EQ((long)object_method(a, gensym("getmethodtype"), gensym(c.which)), c.type)
            << std::hex << c.flags << " " << c.which;
    }
    // The four answers are independent: ATTR_FLAG_NOSET clears "canset" but not "usercanset", and
    // ATTR_FLAG_NOUSERGET clears "usercanget" but not "canget".
    object_method(a, gensym("setflags"), (void *)(long)(ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERGET));
    EXPECT_EQ((long)object_method(a, gensym("canget")), 1);
    EXPECT_EQ((long)object_method(a, gensym("canset")), 0);
    EXPECT_EQ((long)object_method(a, gensym("usercanget")), 0);
    EXPECT_EQ((long)object_method(a, gensym("usercanset")), 1);
    object_free(a);
}

TEST(Attr, NamesTypesAndMethodsCanBeReplaced)
{
    // The setter stands in the getter's place merely as a pointer that differs from the default;
    // this test does not send "get", so it is not called.
    t_attr *a = attribute_new("v", gensym("long"), 0, as_method(counting_setter), nullptr);
    object_method(a, gensym("setname"), nullptr);
    EXPECT_EQ(object_method(a, gensym("getname")), gensym(""));
    object_method(a, gensym("settype"), gensym(""));
    EXPECT_EQ(object_method(a, gensym("gettype")), gensym("atom"));
    EXPECT_NE(object_method(a, gensym("getmethod"), gensym("get")),
              object_method(a, gensym("get_default")));
    // A null method brings the default back rather than leaving the attribute without a getter.
    object_method(a, gensym("setmethod"), gensym("get"), nullptr);
    EXPECT_EQ(object_method(a, gensym("getmethod"), gensym("get")),
              object_method(a, gensym("get_default")));
    EXPECT_EQ(object_method(a, gensym("getmethod"), gensym("other")), nullptr);
    object_free(a);
}

TEST(Attr, TextOfValuesIsCutWithASuffix)
{
    Owner *x = new_owner();
    t_attr *ints = attribute_new("i", gensym("int32"), 0, nullptr, nullptr);
    write(ints, x, longs({1, 2, 3, 4, 5}));
    EXPECT_EQ(text_of(ints, x, 3, 0), "1 2 3 ...");
    EXPECT_EQ(text_of(ints, x, 0, 0), "1 2 3 4 5");
    EXPECT_EQ(text_of(ints, x, 0, 4), "1 2  ...");  // four characters, then the suffix
    EXPECT_EQ(text_of(ints, x, -1, 0), "");

    t_attr *syms = attribute_new("s", gensym("symbol"), 0, nullptr, nullptr);
    atom three[3];
    atom_setsym(&three[0], gensym("a"));
    atom_setsym(&three[1], gensym("b"));
    atom_setsym(&three[2], gensym("c"));
    write(syms, x, {three[0], three[1], three[2]});
    // The element limit does not apply to symbols: with a limit of 1 all three are still written.
    EXPECT_EQ(text_of(syms, x, 1, 0), "a b c");

    // A caller's buffer is filled within its size.
    char buf[6];
    // Six bytes hold "1 2 3" and its terminator exactly; a text that meets the end of the buffer
    // is cut without the suffix.
    long size = sizeof buf;
    char *text = buf;
    object_method(ints, gensym("gettext"), x, &size, &text, (void *)0, (void *)0, (void *)0);
    EXPECT_STREQ(buf, "1 2 3");
    // Text needs an owner, even for an attribute that stores its own value.
    EXPECT_EQ((long)object_method(ints, gensym("gettext"), nullptr, &size, &text, (void *)0,
                                  (void *)0, (void *)0),
              -1);
    object_free(ints);
    object_free(syms);
    object_free(x);
}

TEST(Attr, PlaceholdersCountTheValueWithinOneToNine)
{
    struct Case {
        long size;
        long expected;
    } cases[] = {{12, 9}, {0, 1}, {3, 3}, {6, 6}};
    for (const auto &c : cases) {
        t_attr *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
        // Sets the element count directly, without writing values; 0 and 12 lie outside the range
        // of one to nine and are brought to 1 and 9.
        object_method(a, gensym("size"), (void *)c.size);
        long count = 0;
        atom *atoms = nullptr;
        ASSERT_EQ((long)object_method(a, gensym("getformat"), nullptr, &count, &atoms), 0);
        ASSERT_EQ(count, c.expected) << c.size;
        for (long i = 0; i < count; i++) {
            // Placeholders are numbered from 1, so a value of three elements gives $1 $2 $3.
            EXPECT_EQ(atoms[i].type, ATOM_DOLLAR);
            EXPECT_EQ(atoms[i].value.integer, i + 1);
        }
        sysmem_freeptr(atoms);
        // A caller's array that is too small gets nothing.
        atom small[1];
        count = 1;
        atoms = small;
        // The size 0 row expects one placeholder, which fits the single slot, so there is no
        // failure to check.
        if (c.expected > 1) {
            EXPECT_EQ((long)object_method(a, gensym("getformat"), nullptr, &count, &atoms), -1);
        }
        object_free(a);
    }
}

TEST(Attr, CopiesOwnTheirValueAndFilters)
{
    t_attr *a = attribute_new("v", gensym("long"), 0, nullptr, nullptr);
    write(a, nullptr, longs({1, 2}));
    // The limits are 0 and 5, both switched on. Unlike the procedure filter, this one also runs
    // without an owner.
    attr_addfilterset_clip(a, 0, 5, 1, 1);
    t_attr *copy = (t_attr *)object_clone((object *)a);
    ASSERT_NE(copy, nullptr);
    // Shared pointers would leave the copy with a freed filter and a freed value after the
    // original goes below.
    EXPECT_NE(copy->filterset, a->filterset);
    EXPECT_NE(copy->filterset, nullptr);
    EXPECT_NE(((t_attribute *)copy)->value, ((t_attribute *)a)->value);
    object_free(a);  // the copy keeps working after the original is gone
    write(copy, nullptr, longs({9}));
    // 9 comes back as 5, so the copied filter still clips.
    EXPECT_EQ(as_longs(read(copy, nullptr)), (std::vector<int64_t>{5}));
    object_free(copy);
}

TEST(Attr, ThreadSpecificValuesArePerThread)
{
    t_attr *a = attribute_threadspecific_new("stack", nullptr, 0, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    write(a, nullptr, longs({11}));
    // Started at -1, so that the 0 and the 22 expected below can only come from the reads in the
    // thread.
    int64_t other_before = -1, other_after = -1;
    std::thread t([&] {
        // The new thread starts with its own zero value and does not see the 11 written by the
        // main thread.
        other_before = atom_getlong(&read(a, nullptr)[0]);
        write(a, nullptr, longs({22}));
        other_after = atom_getlong(&read(a, nullptr)[0]);
    });
    // The join must come before the checks: it ends the thread's use of the two locals and of the
    // attribute.
    t.join();
    EXPECT_EQ(other_before, 0);
    EXPECT_EQ(other_after, 22);
    EXPECT_EQ(as_longs(read(a, nullptr)), (std::vector<int64_t>{11}));
    // A one-atom caller array is filled in place.
    atom one;
    long count = 1;
    atom *atoms = &one;
    object_method(a, gensym("get"), nullptr, &count, &atoms);
    EXPECT_EQ(atoms, &one);
    EXPECT_EQ(atom_getlong(&one), 11);
    object_free(a);
}
