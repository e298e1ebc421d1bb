/*
 * Checks atoms, the tagged values that hold a number, a symbol, an object or a marker, from
 * reading one value to copying lists, writing text and filling in arguments. Small builders make
 * the inputs, and many of the tests walk a table whose rows pair an atom with the results expected
 * from the calls. Symbols are compared by pointer, because gensym gives the same symbol for the
 * same text. Tests that need live objects make their own classes with class_new and release the
 * objects themselves. Console and log captures have to be in place before the calls whose messages
 * they check.
 */
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using kivtest::ConsoleCapture;

namespace {

// The builders return the atom by value, so a table row can hold one as a plain expression. The
// setters' results are ignored here because the address passed is that of a local and cannot be
// null.
atom makeLong(int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom makeFloat(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}
atom makeSym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
atom makeObj(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}
// Writes the two fields directly, which allows markers such as ATOM_SEMI and type numbers the
// setters don't produce, such as 99 or -3. The value is always filled in, so later reads of
// value.integer are well defined.
atom makeType(short type, int64_t value = 0)
{
    atom a;
    a.type = type;
    a.value.integer = value;
    return a;
}
// The text is given without its dollar sign: "1x" here is written out as "$1x".
atom makeDollsym(const char *s)
{
    atom a = makeSym(s);
    a.type = ATOM_DOLLSYM;
    return a;
}

// An object atom's pointer for the getters: a header without the magic word,
// so nothing takes it for a live object.
object g_notLive{};
// Tests compare this address but never free it, since it points to a static and not to an
// allocated object.
object *const kSomeObject = &g_notLive;

}  // namespace

// A null atom gives -2, unlike the -1 that the argument readers and the allocating functions give
// for bad input.
TEST(Atom, SettersRefuseANullAtom)
{
    EXPECT_EQ(atom_setlong(nullptr, 1), -2);
    EXPECT_EQ(atom_setfloat(nullptr, 1.0), -2);
    EXPECT_EQ(atom_setsym(nullptr, gensym("x")), -2);
    EXPECT_EQ(atom_setobj(nullptr, kSomeObject), -2);
    atom a;
    // The number is too large for 32 bits, so it survives only if the full 64-bit value is stored.
    EXPECT_EQ(atom_setlong(&a, -5000000000LL), 0);
    EXPECT_EQ(a.type, ATOM_LONG);
    EXPECT_EQ(a.value.integer, -5000000000LL);
}

// Each row gives one atom and what the six getters must return for it, so a getter is also tried
// on the types it cannot convert. Those give 0, the empty symbol or a null pointer.
TEST(Atom, EveryGetterOnEveryType)
{
    symbol *empty = gensym("");
    struct Case {
        const char *what;
        atom a;
        long type;
        // Floats lose their fraction toward zero, so -2.7 gives -2. A symbol is read by its
        // leading number, so "42abc" gives 42 and " -3.5x" gives -3.
        int64_t asLong;
        // A number read from symbol text has only float precision, which is why the row for "0.1"
        // expects (double)0.1f and not 0.1.
        double asFloat;
        symbol *asSym;
        void *asObj;
        // A value in the range 0 to 255. Longs are clipped to it, so 300 gives 255 and -5 gives 0.
        // Floats are first scaled from 0..1: 0.5 becomes 127.5 and is cut to 127, while 7.9 is
        // clipped to 255. Symbols give 0 even when their text starts with a number.
        long asCharfix;
    } cases[] = {
        {"long 7", makeLong(7), ATOM_LONG, 7, 7.0, empty, nullptr, 7},
        {"long 3", makeLong(3), ATOM_LONG, 3, 3.0, empty, nullptr, 3},
        {"long 300", makeLong(300), ATOM_LONG, 300, 300.0, empty, nullptr, 255},
        {"long -5", makeLong(-5), ATOM_LONG, -5, -5.0, empty, nullptr, 0},
        {"float -2.7", makeFloat(-2.7), ATOM_FLOAT, -2, -2.7, empty, nullptr, 0},
        {"float 0.5", makeFloat(0.5), ATOM_FLOAT, 0, 0.5, empty, nullptr, 127},
        {"float 1.0", makeFloat(1.0), ATOM_FLOAT, 1, 1.0, empty, nullptr, 255},
        {"float 7.9", makeFloat(7.9), ATOM_FLOAT, 7, 7.9, empty, nullptr, 255},
        {"sym 42abc", makeSym("42abc"), ATOM_SYM, 42, 42.0, gensym("42abc"), nullptr, 0},
        {"sym  -3.5x", makeSym(" -3.5x"), ATOM_SYM, -3, (double)-3.5f, gensym(" -3.5x"), nullptr,
         0},
        {"sym 0.1", makeSym("0.1"), ATOM_SYM, 0, (double)0.1f, gensym("0.1"), nullptr, 0},
        {"obj", makeObj(kSomeObject), ATOM_OBJ, 0, 0.0, empty, kSomeObject, 0},
        {"dollar", makeType(ATOM_DOLLAR, 3), ATOM_DOLLAR, 0, 0.0, empty, nullptr, 0},
        {"dollsym", makeDollsym("1x"), ATOM_DOLLSYM, 0, 0.0, empty, nullptr, 0},
        {"semi", makeType(ATOM_SEMI), ATOM_SEMI, 0, 0.0, empty, nullptr, 0},
        {"none", makeType(ATOM_NONE), ATOM_NONE, 0, 0.0, empty, nullptr, 0},
    };
    // Created before the loop so that a warning from any row would be caught.
    ConsoleCapture console;
    for (const auto &c : cases) {
        EXPECT_EQ(atom_gettype(&c.a), c.type) << c.what;
        EXPECT_EQ(atom_getlong(&c.a), c.asLong) << c.what;
        EXPECT_EQ(atom_getfloat(&c.a), c.asFloat) << c.what;
        EXPECT_EQ(atom_getsym(&c.a), c.asSym) << c.what;
        EXPECT_EQ(atom_getobj(&c.a), c.asObj) << c.what;
        EXPECT_EQ(atom_getcharfix(&c.a), c.asCharfix) << c.what;
    }
    EXPECT_TRUE(console.lines().empty()) << "numbers read without warnings";

    // A null atom reads like an atom of type ATOM_NONE, and the two checks of atom_gettype
    // together fix that type's number at 0.
    EXPECT_EQ(atom_gettype(nullptr), 0);
    EXPECT_EQ(atom_getlong(nullptr), 0);
    EXPECT_EQ(atom_getfloat(nullptr), 0.0);
    EXPECT_EQ(atom_getsym(nullptr), empty);
    EXPECT_EQ(atom_getobj(nullptr), nullptr);
    EXPECT_EQ(atom_getcharfix(nullptr), 0);
    EXPECT_EQ(atom_gettype(nullptr), ATOM_NONE);

    atom negative = makeType(-3);
    EXPECT_EQ(atom_gettype(&negative), -3);  // widened with its sign
}

TEST(Atom, ASymbolThatIsNoNumberWarnsAndGivesZero)
{
    ConsoleCapture console;
    atom a = makeSym("abc");
    EXPECT_EQ(atom_getlong(&a), 0);
    EXPECT_EQ(atom_getfloat(&a), 0.0);
    // Both getters warn, one message per call, so a second read of the same symbol is not silent.
    EXPECT_EQ(console.texts(CONSOLE_WARNING),
              (std::vector<std::string>{"abc: bad number", "abc: bad number"}));
}

// These two are stricter than atom_getlong and atom_getfloat: the symbol "12" gives 0 here instead
// of being parsed. A float too large for 64 bits, such as 1e300, gives the integer 0.
TEST(Atom, ListConversionsTruncateFloatsAndIgnoreOtherTypes)
{
    struct Case {
        atom a;
        int64_t asInt;
        double asFloat;
    } cases[] = {
        {makeLong(-4), -4, -4.0}, {makeFloat(-3.9), -3, -3.9},    {makeFloat(1e300), 0, 1e300},
        {makeSym("12"), 0, 0.0},  {makeObj(kSomeObject), 0, 0.0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(atom_toint(&c.a), c.asInt) << atom_string(&c.a);
        EXPECT_EQ(atom_tofloat(&c.a), c.asFloat) << atom_string(&c.a);
    }
}

TEST(Atom, ArgumentReadersRefuseIndexesOutsideTheList)
{
    atom argv[3] = {makeLong(5), makeFloat(0.25), makeSym("s")};
    // The starting values differ from the expected results, so a reader that returned 0 without
    // writing would be noticed.
    int64_t l = -99;
    float f = -99.0f;
    double d = -99.0;
    symbol *s = nullptr;

    EXPECT_EQ(atom_arg_getlong(&l, 0, 3, argv), 0);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(atom_arg_getfloat(&f, 1, 3, argv), 0);
    EXPECT_EQ(f, 0.25f);
    // The readers convert as well as fetch: the atom at index 0 is a long and arrives as the
    // double 5.0.
    EXPECT_EQ(atom_arg_getdouble(&d, 0, 3, argv), 0);
    EXPECT_EQ(d, 5.0);
    EXPECT_EQ(atom_arg_getsym(&s, 2, 3, argv), 0);
    EXPECT_EQ(s, gensym("s"));

    // The rows are an index equal to the count, a negative index, an empty list, a null array, and
    // index 1 with a count of 1. In the last one argv does hold a second atom, so only the count
    // can make the reader refuse it.
    struct Bad {
        long index, argc;
        const atom *argv;
    } bad[] = {
        {3, 3, argv}, {-1, 3, argv}, {0, 0, argv}, {0, 3, nullptr}, {1, 1, argv},
    };
    for (const auto &b : bad) {
        // Reset for each row, because a refused call must leave the caller's variable as it was.
        l = -1;
        f = -1.0f;
        d = -1.0;
        s = nullptr;
        EXPECT_EQ(atom_arg_getlong(&l, b.index, b.argc, b.argv), -1) << b.index << "/" << b.argc;
        EXPECT_EQ(atom_arg_getfloat(&f, b.index, b.argc, b.argv), -1);
        EXPECT_EQ(atom_arg_getdouble(&d, b.index, b.argc, b.argv), -1);
        EXPECT_EQ(atom_arg_getsym(&s, b.index, b.argc, b.argv), -1);
        EXPECT_EQ(l, -1);
        EXPECT_EQ(f, -1.0f);
        EXPECT_EQ(d, -1.0);
        EXPECT_EQ(s, nullptr);
    }
    // The index and list are good here, so the null destination alone causes the refusal.
    EXPECT_EQ(atom_arg_getlong(nullptr, 0, 3, argv), -1);
}

// On entry argc and argv describe the room the caller has; on return they describe the room to
// use. The alloc flag tells the caller whether there is a block to free.
TEST(Atom, ResultRoomUsesTheCallersArrayOrAllocates)
{
    atom mine[3];
    long argc = 3;
    atom *argv = mine;
    // Neither 0 nor 1, so the check below proves that the call wrote the flag.
    char alloc = 7;
    EXPECT_EQ(atom_alloc(&argc, &argv, &alloc), 0);
    EXPECT_EQ(alloc, 0);
    EXPECT_EQ(argc, 3);
    EXPECT_EQ(argv, mine);

    // Four atoms don't fit in the caller's three. The call fails instead of allocating a larger
    // block, and argc keeps its value.
    EXPECT_EQ(atom_alloc_array(4, &argc, &argv, &alloc), -1);
    EXPECT_EQ(argc, 3);
    // A smaller request is met from the caller's array, and argc drops from 3 to the 2 asked for.
    EXPECT_EQ(atom_alloc_array(2, &argc, &argv, &alloc), 0);
    EXPECT_EQ(argc, 2);
    EXPECT_EQ(argv, mine);
    EXPECT_EQ(alloc, 0);

    // No array (either half zero): the function allocates; sysmem_freeptr
    // releases it (the sanitizers catch any other kind of block).
    struct Start {
        long argc;
        atom *argv;
    } starts[] = {{0, nullptr}, {5, nullptr}, {0, mine}};
    for (const auto &start : starts) {
        argc = start.argc;
        argv = start.argv;
        alloc = 0;
        EXPECT_EQ(atom_alloc(&argc, &argv, &alloc), 0);
        EXPECT_EQ(alloc, 1);
        EXPECT_EQ(argc, 1);
        // Has to stop the test on failure, since the lines below would otherwise hand a stack
        // array to sysmem_freeptr.
        ASSERT_NE(argv, mine);
        EXPECT_EQ(sysmem_ptrsize(argv), sizeof(atom));
        sysmem_freeptr(argv);

        argc = start.argc;
        argv = start.argv;
        alloc = 0;
        // The flag pointer may be null; the caller then has to know by other means that the block
        // is its own to free.
        EXPECT_EQ(atom_alloc_array(6, &argc, &argv, nullptr), 0);
        EXPECT_EQ(argc, 6);
        ASSERT_NE(argv, mine);
        EXPECT_EQ(sysmem_ptrsize(argv), 6 * sizeof(atom));
        sysmem_freeptr(argv);
    }

    argc = 0;
    argv = nullptr;
    // The byte size of LONG_MAX atoms cannot be represented, which gives -4 and leaves argc alone.
    // A negative count is a bad argument instead and gives -1.
    EXPECT_EQ(atom_alloc_array(LONG_MAX, &argc, &argv, &alloc), -4);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(atom_alloc_array(-1, &argc, &argv, &alloc), -1);
}

// The fixed array holds four atoms, so a count of 4 still uses it and 5 is the first to allocate.
// Zero and negative counts also get the fixed array, so the result is not null in these cases.
TEST(Atom, DynamicArraysAllocateOnlyForLongLists)
{
    atom fixed[4];
    struct Case {
        long count;
        bool fixedExpected;
    } cases[] = {{0, true}, {-2, true}, {4, true}, {5, false}};
    for (const auto &c : cases) {
        atom *in_use = atom_dynamic_start(fixed, 4, c.count);
        EXPECT_EQ(in_use == fixed, c.fixedExpected) << c.count;
        ASSERT_NE(in_use, nullptr);
        // The size is asked only for an allocated block, as the fixed array did not come from
        // sysmem.
        if (!c.fixedExpected) {
            EXPECT_EQ(sysmem_ptrsize(in_use), (size_t)c.count * sizeof(atom));
        }
        atom_dynamic_end(fixed, in_use);  // frees only its own allocation
    }
    // A null pointer in use is accepted, so there is nothing to free and no failure.
    atom_dynamic_end(fixed, nullptr);
}

TEST(Atom, CopyatomsFillsTheCallersRoomOrAllocates)
{
    atom src[5] = {makeLong(1), makeFloat(2.0), makeSym("three"), makeObj(kSomeObject),
                   makeType(ATOM_SEMI)};

    atom room[3];
    long argc = 3;
    atom *argv = room;
    // Five atoms into room for three is not an error: the first three are copied, the rest are
    // dropped, and argc tells how many arrived.
    EXPECT_EQ(copyatoms(5, src, &argc, &argv), 0);
    EXPECT_EQ(argc, 3);
    EXPECT_EQ(memcmp(room, src, 3 * sizeof(atom)), 0);

    atom big[8];
    argc = 8;
    argv = big;
    EXPECT_EQ(copyatoms(5, src, &argc, &argv), 0);
    // With room to spare, argc comes down from the capacity of 8 to the 5 atoms copied.
    EXPECT_EQ(argc, 5);

    // A zero count with a null array asks copyatoms to allocate, and the caller then frees the
    // block.
    argc = 0;
    argv = nullptr;
    EXPECT_EQ(copyatoms(5, src, &argc, &argv), 0);
    ASSERT_EQ(argc, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(argv[i].type, src[i].type) << i;
        EXPECT_EQ(argv[i].value.integer, src[i].value.integer) << i;  // objects are not duplicated
    }
    sysmem_freeptr(argv);

    EXPECT_EQ(copyatoms(5, src, nullptr, &argv), -1);
    EXPECT_EQ(copyatoms(5, src, &argc, nullptr), -1);
}

namespace {

// The header must stay the first member, because the same pointer is used both as an object and as
// a Counted.
struct Counted {
    object header;
    long serial;
};

// Answers "object_clone". Adding 100 to the serial marks the result as coming from this method: an
// original with serial 1 gives a clone with 101. A failed generic clone is passed on as null.
void *counted_clone(Counted *x)
{
    auto *copy = (Counted *)object_clone_generic(&x->header);
    if (copy)
        copy->serial = x->serial + 100;
    return copy;
}

}  // namespace

TEST(Atom, CloneatomsClonesObjectsThatCanBeCloned)
{
    kivclass *clonable = class_new("clonable_thing", nullptr, nullptr, sizeof(Counted), nullptr, 0);
    // This method is the one difference that matters between the two classes; without it, as for
    // stubborn_thing, cloneatoms keeps the original pointer and logs the class name.
    class_addmethod(clonable, (method)counted_clone, "object_clone", ATOM_CANT, 0);
    kivclass *stubborn = class_new("stubborn_thing", nullptr, nullptr, sizeof(object), nullptr, 0);
    auto *original = (Counted *)object_alloc(clonable);
    object *fixed = object_alloc(stubborn);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(fixed, nullptr);
    original->serial = 1;

    atom src[3] = {makeObj(original), makeLong(9), makeObj(fixed)};
    long argc = 0;
    atom *argv = nullptr;
    std::string logged;
    {
        // The capture covers just the cloneatoms call, and its text is copied out before the scope
        // ends.
        kivtest::SystemLogCapture log;
        EXPECT_EQ(cloneatoms(3, src, &argc, &argv), 0);
        logged = log.text();
    }
    ASSERT_EQ(argc, 3);
    auto *clone = (Counted *)atom_getobj(argv);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, original);
    EXPECT_EQ(clone->serial, 101);
    EXPECT_EQ(atom_getlong(argv + 1), 9);
    EXPECT_EQ(atom_getobj(argv + 2), fixed);  // stays the same pointer
    EXPECT_EQ(logged, "cloneatoms: non-clonable object; class is stubborn_thing");
    // The clone belongs to the caller and is freed separately from the array. The third atom still
    // points to the object in fixed, so that one is freed once, through its own variable.
    object_free(clone);
    object_free(original);
    object_free(fixed);
    sysmem_freeptr(argv);
}

// A long and a float match within a small tolerance, in either order: 2 equals 2.0005 but not 2.5.
// The pair 1 and 1.9999 shows that the float is not simply truncated. Two floats get no such room
// at 2.5 against 2.50001. Objects and markers don't equal even themselves, and a symbol "2" is not
// the number 2.
TEST(Atom, AtomEqualComparesNumbersAndSymbolsOnly)
{
    struct Case {
        atom a, b;
        long equal;
    } cases[] = {
        {makeLong(2), makeLong(2), 1},
        {makeLong(2), makeLong(3), 0},
        {makeFloat(2.5), makeFloat(2.5), 1},
        {makeFloat(2.5), makeFloat(2.50001), 0},
        {makeLong(2), makeFloat(2.0005), 1},
        {makeFloat(2.0005), makeLong(2), 1},
        {makeLong(2), makeFloat(2.5), 0},
        {makeLong(1), makeFloat(1.9999), 0},
        {makeLong(-2), makeFloat(-2.0005), 1},
        {makeLong(0), makeFloat(1e300), 0},
        {makeSym("a"), makeSym("a"), 1},
        {makeSym("a"), makeSym("b"), 0},
        {makeSym("2"), makeLong(2), 0},
        {makeObj(kSomeObject), makeObj(kSomeObject), 0},
        {makeType(ATOM_SEMI), makeType(ATOM_SEMI), 0},
        {makeType(ATOM_DOLLAR, 1), makeType(ATOM_DOLLAR, 1), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(atom_equal(&c.a, &c.b), c.equal)
            << atom_string(&c.a) << " vs " << atom_string(&c.b);
    atom a = makeLong(1);
    EXPECT_EQ(atom_equal(&a, nullptr), 0);
}

TEST(Atom, TextFormsOfEachType)
{
    kivclass *c = class_new("textformthing", nullptr, nullptr, sizeof(object), nullptr, 0);
    object *x = object_alloc(c);
    ASSERT_NE(x, nullptr);
    struct Case {
        atom a;
        // The display form has two decimals and the appended form six, followed by a blank. -0.125
        // lies exactly halfway and shows as -0.12. Semicolons, commas and unknown types have a
        // display form but append nothing.
        const char *string, *append;
    } cases[] = {
        {makeType(ATOM_NONE), "(end)", ""},
        {makeLong(-42), "-42", "-42 "},
        {makeLong(5000000000LL), "5000000000", "5000000000 "},
        {makeFloat(2.5), "2.50", "2.500000 "},
        {makeFloat(-0.125), "-0.12", "-0.125000 "},
        {makeSym("foo"), "foo", "foo "},
        {makeSym(""), "", " "},
        {makeObj(x), "textformthing", "textformthing "},
        {makeObj(nullptr), "NULL", "NULL "},
        {makeObj(kSomeObject), "?", "? "},  // not a live object: its class is never read
        {makeType(ATOM_SEMI), ";", ""},
        {makeType(ATOM_COMMA), ",", ""},
        {makeType(ATOM_DOLLAR, 3), "$3", "$3 "},
        {makeDollsym("1bar"), "$1bar", "$1bar "},
        {makeType(ATOM_GIMME), "?", ""},
        {makeType(99), "?", ""},
    };
    for (const auto &k : cases) {
        EXPECT_STREQ(atom_string(&k.a), k.string) << k.string;
        // Takes the type and value separately and must agree with atom_string.
        EXPECT_STREQ(attostr((char)k.a.type, &k.a.value), k.string) << k.string;
        // Starts with one character, so overwriting the text instead of appending to it would
        // show.
        char text[64] = "[";
        appendatom(&k.a, text);
        EXPECT_EQ(std::string(text), std::string("[") + k.append) << k.string;
    }
    object_free(x);
}

// The text is the appended form of each atom in turn, less one final blank. Semicolons and commas
// add nothing, so a ; b , becomes "a b". A lone empty symbol adds just a blank, which is then
// dropped.
TEST(Atom, AtomsTotextJoinsWithBlanksAndDropsTheLastOne)
{
    struct Case {
        std::vector<atom> atoms;
        const char *text;
    } cases[] = {
        {{makeLong(1), makeFloat(2.5), makeSym("foo")}, "1 2.500000 foo"},
        {{}, ""},
        {{makeSym("a"), makeType(ATOM_SEMI), makeSym("b"), makeType(ATOM_COMMA)}, "a b"},
        {{makeType(ATOM_DOLLAR, 2), makeDollsym("1x")}, "$2 $1x"},
        {{makeSym("")}, ""},
    };
    for (const auto &c : cases) {
        char text[128];
        // Filled with a visible character so that a missing end-of-string byte is not hidden by a
        // zero already there.
        memset(text, '#', sizeof text);
        long len = atoms_totext(text, (short)c.atoms.size(), c.atoms.data());
        EXPECT_STREQ(text, c.text);
        // The length returned does not count the terminating zero, and is 0 for an empty list.
        EXPECT_EQ(len, (long)strlen(c.text)) << c.text;
    }
}

// Placeholder numbers start at 0 and have one digit, so "#1" picks 8 and "#12" is that 8 followed
// by "2", giving "82". A bare placeholder takes the argument with its type; with text after it the
// result is a symbol. A number past the list gives 0, or stays as a "#" placeholder when
// keepMissing is set, and still counts as changed. The prefix must come first in the symbol and be
// followed by a digit.
TEST(Atom, ReplaceargFillsNumberedPlaceholders)
{
    atom args[2] = {makeLong(7), makeLong(8)};
    struct Case {
        atom in;
        char prefix;
        long keepMissing;
        long changed;
        atom out;
    } cases[] = {
        {makeSym("#1"), '#', 0, 1, makeLong(8)},
        {makeSym("#0"), '#', 0, 1, makeLong(7)},
        {makeSym("#5"), '#', 0, 1, makeLong(0)},
        {makeSym("#5"), '#', 1, 1, makeSym("#5")},
        {makeSym("$5"), '$', 1, 1, makeSym("#5")},  // "#" whatever the prefix
        {makeSym("#1-x"), '#', 0, 1, makeSym("8-x")},
        {makeSym("#12"), '#', 0, 1, makeSym("82")},
        {makeSym("#5-x"), '#', 0, 1, makeSym("0-x")},
        {makeSym("#5-x"), '#', 1, 1, makeSym("#5-x")},
        {makeSym("x#1"), '#', 0, 0, makeSym("x#1")},
        {makeSym("#"), '#', 0, 0, makeSym("#")},
        {makeSym("#a"), '#', 0, 0, makeSym("#a")},
        {makeSym("$1"), '#', 0, 0, makeSym("$1")},
        {makeType(ATOM_DOLLAR, 1), '$', 0, 1, makeLong(8)},
        {makeType(ATOM_DOLLAR, 4), '$', 0, 1, makeLong(0)},
        {makeType(ATOM_DOLLAR, 4), '$', 1, 1, makeSym("#4")},
        {makeType(ATOM_DOLLAR, -1), '$', 0, 1, makeLong(0)},  // never an index
        {makeType(ATOM_DOLLAR, 1), '#', 0, 0, makeType(ATOM_DOLLAR, 1)},
        {makeDollsym("0abc"), '$', 0, 1, makeSym("7abc")},
        {makeDollsym("3abc"), '$', 0, 1, makeSym("0abc")},
        {makeDollsym("3abc"), '$', 1, 1, makeSym("#3abc")},
        {makeLong(1), '#', 0, 0, makeLong(1)},
    };
    for (const auto &c : cases) {
        // Works on a copy because atom_replacearg rewrites the atom in place.
        atom a = c.in;
        std::string before = atom_string(&c.in);
        EXPECT_EQ(atom_replacearg(&a, 2, args, c.prefix, c.keepMissing, 0), c.changed) << before;
        EXPECT_EQ(a.type, c.out.type) << before;
        // This also checks symbols, since equal text means the same pointer in the value.
        EXPECT_EQ(a.value.integer, c.out.value.integer) << before << " became " << atom_string(&a);
    }

    // A float argument is written in the short display form.
    atom floatArg = makeFloat(1.5);
    // The digit is 0 and the "x" is trailing text, so 1.5 is written as "1.50" and joined to it.
    atom a = makeSym("#0x");
    EXPECT_EQ(atom_replacearg(&a, 1, &floatArg, '#', 0, 0), 1);
    EXPECT_EQ(atom_getsym(&a), gensym("1.50x"));
}

// The class name merely begins with "string", so the tests must match the whole name. The other
// rows are a dead object, a null object and atoms that hold no object, including a symbol spelled
// "string".
TEST(Atom, KindTestsNeedALiveObjectOfTheClass)
{
    kivclass *c = class_new("string_impostor", nullptr, nullptr, sizeof(object), nullptr, 0);
    object *x = object_alloc(c);
    ASSERT_NE(x, nullptr);
    object dead{};  // magic word 0, as after release
    struct Case {
        atom a;
    } cases[] = {
        {makeObj(x)}, {makeObj(&dead)}, {makeObj(nullptr)}, {makeSym("string")}, {makeLong(4)},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(atomisstring(&k.a), 0);
        EXPECT_EQ(atomisdictionary(&k.a), 0);
        EXPECT_EQ(atomisatomarray(&k.a), 0);
    }
    EXPECT_EQ(atomisstring(nullptr), 0);
    object_free(x);
}

namespace {

// Stand-in text objects: a class named "string" whose "getptr" answers the
// text it holds, made but never registered, so it cannot clash with the
// kernel's own string class.
struct TextThing {
    object header;
    // Borrowed, not owned: the free method below releases nothing, so the text must outlive the
    // object. The tests pass literals.
    const char *text;
};

// Raised by the class's free method. A test that checks it sets it to 0 first, because objects
// freed by other tests count too.
int g_textthings_freed = 0;

void *textthing_getptr(TextThing *x) { return (void *)x->text; }
void textthing_free(TextThing *) { ++g_textthings_freed; }

// The class is built on the first call and then shared, so all these objects have the same class
// pointer.
kivclass *textthing_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("string", nullptr, (method)(void (*)(void))textthing_free,
                                sizeof(TextThing), nullptr, 0);
        class_addmethod(k, (method)textthing_getptr, "getptr", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

TextThing *textthing_new(const char *text)
{
    auto *x = (TextThing *)object_alloc(textthing_class());
    if (x)
        x->text = text;
    return x;
}

}  // namespace

// An object of a class named "string" is asked for its text through "getptr", and atom_getsym
// turns that into a symbol. Other objects give the empty symbol.
TEST(Atom, StringObjectsReadAsTheirText)
{
    TextThing *s = textthing_new("abc");
    ASSERT_NE(s, nullptr);
    atom a = makeObj(s);
    EXPECT_EQ(atomisstring(&a), 1);
    EXPECT_EQ(atomisdictionary(&a), 0);
    EXPECT_EQ(atom_getsym(&a), gensym("abc"));
    object_free(s);
}

// The text "#1" is replaced by the second argument, so the atom becomes the long 8 and no longer
// points to the object. With keepString at 0 the call frees the object; with 1 it still belongs to
// the caller.
TEST(Atom, ReplaceargOnAStringObjectFreesItUnlessKept)
{
    atom args[2] = {makeLong(7), makeLong(8)};
    struct Case {
        long keepString;
        int freed;
    } cases[] = {{0, 1}, {1, 0}};
    for (const auto &c : cases) {
        TextThing *s = textthing_new("#1");
        ASSERT_NE(s, nullptr);
        atom a = makeObj(s);
        g_textthings_freed = 0;
        EXPECT_EQ(atom_replacearg(&a, 2, args, '#', 0, c.keepString), 1);
        EXPECT_EQ(atom_getlong(&a), 8);
        EXPECT_EQ(g_textthings_freed, c.freed) << c.keepString;
        // Freed here only when it was kept; in the other case the call has already released it.
        if (c.keepString)
            object_free(s);
    }
}
