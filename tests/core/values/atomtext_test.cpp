// Atoms from and to plain values: atom_gettext's forms and flags, the format
// letters of atom_setformat and atom_getformat with the buffer rule, the
// array converters, and the source/consumer families.

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/binbuf.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using kivtest::as_method;

namespace {

atom L(int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom F(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}
atom SA(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}
// Sets type and value directly, for the kinds of atom the setters above do not make, such as
// separators and dollar arguments.
atom T(int16_t type, int64_t v)
{
    atom a;
    a.type = type;
    a.value.integer = v;
    return a;
}
// The symbol is stored without its dollar sign; "1-x" is written out as $1-x.
atom DS(const char *s)
{
    atom a;
    a.type = ATOM_DOLLSYM;
    a.value.sym = gensym(s);
    return a;
}
atom O(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

// Size 0 and a null pointer ask atom_gettext for a block, which is freed here once copied. Each
// use also checks that the reported size counts the terminator, so an empty list must report 1 and
// still give a block.
std::string text(std::vector<atom> atoms, long flags = 0)
{
    long size = 0;
    char *t = nullptr;
    EXPECT_EQ(atom_gettext((long)atoms.size(), atoms.data(), &size, &t, flags), 0);
    std::string out = t ? t : "<null>";
    EXPECT_EQ(size, (long)out.size() + 1);
    if (t)
        sysmem_freeptr(t);
    return out;
}

// Instance layout shared by both classes below, which differ only in whether they have a
// getvaluetext method.
struct Valued {
    object ob;
};

// Gives out a new block on each call and keeps no pointer to it. The size of 6 covers "seven" and
// its terminator.
long valued_text(Valued *, long *size, char **text)
{
    *text = (char *)sysmem_newptr(6);
    strcpy(*text, "seven");
    *size = 6;
    return 0;
}

// Has no getvaluetext method, so its objects appear in text under their class name. The static
// makes sure the class is built and registered only once.
kivclass *plain_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("atomtext_plain", nullptr, nullptr, sizeof(Valued), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The same layout with getvaluetext added, so its objects supply their own text.
kivclass *valued_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("atomtext_valued", nullptr, nullptr, sizeof(Valued), nullptr, 0);
        class_addmethod(k, as_method(valued_text), "getvaluetext", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// What record_typed saw in its latest call. The starting -1 cannot be mistaken for a real count.
long g_seen_count = -1;
int64_t g_seen_first = 0;

// Stands in for a method that takes an atom list. The 17 lets tests check that its result is
// passed through, distinct from the -2 given for a missing method. An empty list records 0 without
// reading atoms.
long record_typed(void *, symbol *, long count, atom *atoms, atom *)
{
    g_seen_count = count;
    g_seen_first = count > 0 ? atom_getlong(atoms) : 0;
    return 17;
}

}  // namespace

TEST(Atomtext, TextOfEachKindOfAtom)
{
    // Rows with the same atoms and different flags show what each flag does: 0x08 puts commas
    // between atoms, 0x02 leaves out quotes and escapes, 0x04 quotes even a plain word, 0x10
    // writes six decimals and 0x40 shortens 3.14159 to 3.14. A comma atom joins the word before
    // it, while a semicolon atom gets a space on both sides.
    struct Case {
        std::vector<atom> atoms;
        long flags;
        const char *expected;
    } cases[] = {
        {{L(5), F(0.5), SA("a b"), SA("x;y")}, 0, "5 0.5 \"a b\" x\\;y"},
        {{L(5), F(0.5), SA("a b"), SA("x;y")}, 0x08, "5, 0.5, \"a b\", x\\;y"},
        {{F(3.0)}, 0, "3."},
        {{F(-0.25)}, 0, "-0.25"},
        {{F(3.0)}, 0x10, "3.000000"},
        {{F(3.14159)}, 0x40, "3.14"},
        {{F(3.0)}, 0x40, "3."},
        {{F(0.1)}, 0x20, "0.1"},
        {{SA("say \"hi\" now")}, 0, "\"say \\\"hi\\\" now\""},
        {{SA("say \"hi\" now")}, 0x02, "say \"hi\" now"},
        {{SA("plain")}, 0x04, "\"plain\""},
        {{SA("a,b$c\\d")}, 0, "a\\,b\\$c\\\\d"},
        {{SA("a"), T(ATOM_COMMA, 0), SA("b")}, 0, "a, b"},
        {{SA("a"), T(ATOM_SEMI, 0), SA("b")}, 0, "a ; b"},
        {{T(ATOM_DOLLAR, 2)}, 0, "$2"},
        {{DS("1-x")}, 0, "$1-x"},
        {{DS("1 x")}, 0, "\"$1 x\""},
        {{O(nullptr)}, 0, "<nogood_object>"},
        {{T(ATOM_NONE, 0), T(ATOM_GIMME, 0)}, 0, "<unknown> <unknown>"},
        {{}, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(c.atoms, c.flags), c.expected) << c.expected;

    object *plain = object_alloc(plain_class());
    object *valued = object_alloc(valued_class());
    // An object atom prints its own text if its class offers one, otherwise the class name. Only
    // pointers are in the atoms, so the objects are freed separately.
    EXPECT_EQ(text({O(plain), O(valued)}), "atomtext_plain seven");
    object_free(plain);
    object_free(valued);
}

TEST(Atomtext, TextIntoACallersBufferIsCutAndTerminated)
{
    atom a = L(12345);
    // Filled without a terminator, so the string comparison below holds only if the call writes
    // one. Four bytes leave room for "123".
    char buf[4] = {'#', '#', '#', '#'};
    long size = 4;
    char *t = buf;
    ASSERT_EQ(atom_gettext(1, &a, &size, &t, 0), 0);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(t, buf);
    // Overwritten to show that converting zero atoms still empties the buffer.
    buf[0] = 'z';
    ASSERT_EQ(atom_gettext(0, nullptr, &size, &t, 0), 0);
    EXPECT_EQ(buf[0], 0);
    // A negative count is refused, and so is a null atom pointer with a positive count. Null with
    // a count of 0 was accepted above.
    EXPECT_EQ(atom_gettext(-1, &a, &size, &t, 0), -1);
    EXPECT_EQ(atom_gettext(2, nullptr, &size, &t, 0), -1);
}

TEST(Atomtext, SetFormatBuildsAtomsByLetter)
{
    // A zero count and a null pointer ask for a new array, which the caller frees.
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(atom_setformat(&count, &atoms, "lsf", 3, gensym("foo"), 1.5), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getlong(&atoms[0]), 3);
    EXPECT_EQ(atom_getsym(&atoms[1]), gensym("foo"));
    EXPECT_EQ(atom_getfloat(&atoms[2]), 1.5);
    sysmem_freeptr(atoms);

    int64_t pair[] = {7, 8};
    count = 0;
    atoms = nullptr;
    // A capital letter takes a count and an array: X uses 2 and pair for two atoms, s adds the
    // third.
    ASSERT_EQ(atom_setformat(&count, &atoms, "Xs", 2, pair, gensym("z")), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getlong(&atoms[1]), 8);
    EXPECT_EQ(atom_getsym(&atoms[2]), gensym("z"));
    sysmem_freeptr(atoms);

    // A caller's array is the capacity; nothing is allocated.
    atom two[2];
    count = 2;
    atoms = two;
    ASSERT_EQ(atom_setformat(&count, &atoms, "lll", 1, 2, 3), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(atoms, two);

    const char *names[] = {"p", nullptr};
    atom given = F(2.0);
    count = 0;
    atoms = nullptr;
    kivtest::ConsoleCapture console;
    // By letter: z with null gives the symbol <NULL>, Z gives p and <NULL>, a copies the given
    // atom, ? takes no argument and adds nothing, L gives 7 with a warning, and a with null gives
    // a long. That makes 1 + 2 + 1 + 1 + 1 = 6 atoms.
    ASSERT_EQ(atom_setformat(&count, &atoms, "zZa?La", nullptr, 2, names, &given, 1, pair, nullptr),
              0);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(atom_getsym(&atoms[0]), gensym("<NULL>"));
    EXPECT_EQ(atom_getsym(&atoms[1]), gensym("p"));
    EXPECT_EQ(atom_getsym(&atoms[2]), gensym("<NULL>"));
    EXPECT_EQ(atom_getfloat(&atoms[3]), 2.0);
    EXPECT_EQ(atom_getlong(&atoms[4]), 7);
    EXPECT_EQ(atoms[5].type, ATOM_LONG);
    EXPECT_TRUE(console.contains("atom_setformat: warning! 'L' is ambiguous!"));
    sysmem_freeptr(atoms);

    count = 0;
    atoms = nullptr;
    // An empty format succeeds without allocating, so there is nothing to free.
    ASSERT_EQ(atom_setformat(&count, &atoms, ""), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(atoms, nullptr);
}

TEST(Atomtext, SetFormatReadsObjectAndAttributeValues)
{
    t_attr *a = attribute_new_format("holder", gensym("long"), 0, "ll", 4, 5);
    object *owner = object_alloc(plain_class());
    // From here the attribute belongs to the owner, and freeing the owner is all the cleanup it
    // needs.
    object_addattr(owner, (object *)a);
    long count = 0;
    atom *atoms = nullptr;
    // The @ letter takes a name and an object and adds all values of that attribute: 1, then 4 and
    // 5.
    ASSERT_EQ(atom_setformat(&count, &atoms, "l@", 1, gensym("holder"), owner), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getlong(&atoms[2]), 5);
    sysmem_freeptr(atoms);
    // Setting by format replaces the whole value, so the two old longs give way to 9.
    EXPECT_EQ(object_attr_setformat(owner, gensym("holder"), "l", 9), 0);
    EXPECT_EQ(object_attr_getlong(owner, gensym("holder")), 9);
    object_free(owner);
}

TEST(Atomtext, GetFormatFillsPointersWhileAtomsLast)
{
    std::vector<atom> atoms = {L(1), F(2.5), SA("s"), L(300)};
    // The last two start at -1 to show they are left alone: only two atoms are passed for four
    // letters. Reading 2.5 as a long drops the fraction.
    int64_t l1 = 0, l2 = 0, l3 = -1, l4 = -1;
    ASSERT_EQ(atom_getformat(2, atoms.data(), "llll", &l1, &l2, &l3, &l4), 0);
    EXPECT_EQ(l1, 1);
    EXPECT_EQ(l2, 2);
    EXPECT_EQ(l3, -1);
    EXPECT_EQ(l4, -1);

    double d = 0;
    const char *z = nullptr;
    char c = 0;
    // A null pointer skips its atom: the second d passes over 2.5, so z gets "s" and c gets 300.
    // The ? uses up neither an atom nor an argument.
    ASSERT_EQ(atom_getformat(4, atoms.data(), "d?dzc", &d, nullptr, &z, &c), 0);
    EXPECT_EQ(d, 1.0);  // an integer read as a double
    EXPECT_STREQ(z, "s");
    // Only the low byte fits: 300 - 256 = 44.
    EXPECT_EQ((unsigned char)c, 300 & 0xFF);

    double arr[3] = {0, 0, 0};
    symbol *sym = nullptr;
    // D takes two atoms for its array, so s reads the third. The fourth atom is left over, which
    // is no error.
    ASSERT_EQ(atom_getformat(4, atoms.data(), "Ds", 2, arr, &sym), 0);
    EXPECT_EQ(arr[1], 2.5);
    EXPECT_EQ(sym, gensym("s"));
}

TEST(Atomtext, ArrayConvertersReportCountMismatches)
{
    atom atoms[3];
    int64_t values[] = {1, 2, 3, 4};
    // The result is -1 when the source holds more than the destination has room for, but what fits
    // is still converted. Fewer values than atoms is no error, as the next call shows.
    EXPECT_EQ(atom_setlong_array(3, atoms, 4, values), -1);  // one value too many, three written
    EXPECT_EQ(atom_getlong(&atoms[2]), 3);
    EXPECT_EQ(atom_setlong_array(3, atoms, 2, values), 0);
    int64_t back[2] = {0, 0};
    EXPECT_EQ(atom_getlong_array(3, atoms, 2, back), -1);  // fewer places than atoms
    EXPECT_EQ(back[1], 2);
    // Bytes are read as unsigned, so 200 does not turn negative.
    unsigned char bytes[] = {200};
    EXPECT_EQ(atom_setchar_array(1, atoms, 1, bytes), 0);
    EXPECT_EQ(atom_getlong(&atoms[0]), 200);
    EXPECT_EQ(atom_setlong_array(0, atoms, 0, values), 0);
}

TEST(Atomtext, ConsumersGetTheBuiltAtoms)
{
    atom result;
    // A null method gives -2 instead of a call.
    EXPECT_EQ(call_method_long(nullptr, nullptr, gensym("x"), 3, &result), -2);
    EXPECT_EQ(call_method_format(nullptr, nullptr, gensym("x"), &result, "l", 3), -2);
    EXPECT_EQ(call_method_long(as_method(record_typed), nullptr, gensym("x"), 3, &result), 17);
    EXPECT_EQ(g_seen_count, 1);
    EXPECT_EQ(g_seen_first, 3);
    // A long list must reach the method whole, not cut to some fixed buffer.
    std::vector<int64_t> many(3000, 6);
    EXPECT_EQ(call_method_long_array(as_method(record_typed), nullptr, gensym("x"), 3000,
                                     many.data(), &result),
              17);
    EXPECT_EQ(g_seen_count, 3000);
    // The cast matters: the argument is variadic, so nothing widens it, and x reads 64 bits. 1 <<
    // 40 would lose its only set bit if it were cut to 32.
    EXPECT_EQ(call_method_format(as_method(record_typed), nullptr, gensym("x"), &result, "xl",
                                 (int64_t)1 << 40, 2),
              17);
    EXPECT_EQ(g_seen_count, 2);
    EXPECT_EQ(g_seen_first, (int64_t)1 << 40);
}

TEST(Atomtext, NewAttributesTakeTheirFirstValue)
{
    // A symbol attribute made without values still holds one symbol, while a long attribute made
    // the same way has size 0.
    t_attr *s = attribute_new_atoms("s", gensym("symbol"), 0, 0, nullptr);
    long count = 0;
    atom *atoms = nullptr;
    object_method(s, gensym("get"), nullptr, &count, &atoms);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(atom_getsym(atoms), gensym(""));
    sysmem_freeptr(atoms);
    object_free(s);

    t_attr *l = attribute_new_atoms("l", gensym("long"), 0, 0, nullptr);
    EXPECT_EQ((long)object_method(l, gensym("getsize")), 0);
    object_free(l);

    // The count starts at 5 and the pointer is left from the earlier call, so 0 and null prove
    // that the getter sets both.
    long n = 5;
    EXPECT_EQ(object_attr_obsolete_getter(nullptr, nullptr, &n, &atoms), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(atoms, nullptr);
}

TEST(Atomtext, ParsedTextAndMessageBuffersAreSources)
{
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(atom_setparse(&count, &atoms, "1 2.5 foo"), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atoms[0].type, ATOM_LONG);
    EXPECT_EQ(atoms[1].type, ATOM_FLOAT);
    EXPECT_EQ(atom_getsym(&atoms[2]), gensym("foo"));
    sysmem_freeptr(atoms);
    count = 0;
    atoms = nullptr;
    ASSERT_EQ(atom_setparse(&count, &atoms, ""), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(atoms, nullptr);
    // A null count pointer is tolerated and still returns 0.
    EXPECT_EQ(atom_setparse(nullptr, &atoms, "1"), 0);
    atom two[2];
    // The caller's array sets the limit: of four words the first two are stored, without an error.
    count = 2;
    atoms = two;
    ASSERT_EQ(atom_setparse(&count, &atoms, "a b c d"), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(atom_getsym(&two[1]), gensym("b"));

    void *b = binbuf_new();
    atom msg[] = {L(4), SA("x")};
    // Inserting a message adds the semicolon that ends it, so two atoms go in and three come out.
    binbuf_insert((t_binbuf *)b, nullptr, 2, msg);
    count = 0;
    atoms = nullptr;
    ASSERT_EQ(atom_setbinbuf(&count, &atoms, b), 0);
    ASSERT_EQ(count, 3);  // 4 x ;
    EXPECT_EQ(atom_getlong(&atoms[0]), 4);
    EXPECT_EQ(atoms[2].type, ATOM_SEMI);
    sysmem_freeptr(atoms);

    count = 0;
    atoms = nullptr;
    // p parses text, b reads the message buffer and l takes a number: 7 eight, then 4 x ; and last
    // 9. So index 2 is the buffer's first atom and index 5 the 9.
    ASSERT_EQ(atom_setformat(&count, &atoms, "pbl", "7 eight", b, 9), 0);
    ASSERT_EQ(count, 6);
    EXPECT_EQ(atom_getsym(&atoms[1]), gensym("eight"));
    EXPECT_EQ(atom_getlong(&atoms[2]), 4);
    EXPECT_EQ(atom_getlong(&atoms[5]), 9);
    sysmem_freeptr(atoms);

    atom result;
    EXPECT_EQ(call_method_parse(as_method(record_typed), nullptr, gensym("x"), "5 6", &result), 17);
    EXPECT_EQ(g_seen_count, 2);
    EXPECT_EQ(g_seen_first, 5);
    EXPECT_EQ(call_method_binbuf(nullptr, nullptr, gensym("x"), b, &result), -2);
    object_free(b);

    t_attr *a = attribute_new_parse("p", gensym("float64"), 0, "1 2 3");
    EXPECT_EQ((long)object_method(a, gensym("getsize")), 3);
    object_free(a);
}

TEST(Atomtext, PlaceholdersTakeThePatchersArguments)
{
    // The extra pointer gives each object a place for its stored entries. The class has to know
    // its offset, set below, before object_obex_store is used on an instance.
    struct Boxed {
        object ob;
        void *extension;
    };
    static kivclass *c = [] {
        kivclass *k = class_new("atomtext_boxed", nullptr, nullptr, sizeof(Boxed), nullptr, 0);
        k->obex_offset = offsetof(Boxed, extension);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *x = object_alloc(c);
    std::vector<atom> atoms = {SA("#1"), SA("#2"), SA("#3"), SA("keep")};
    // The failed call must leave the atoms as they were, because the same vector is used again
    // once there is a patcher.
    EXPECT_EQ(object_replaceargs(x, 4, atoms.data(), '#', 0), -1);  // in no patcher

    // A plain object serves as the patcher: what counts is its "arguments" attribute and being
    // stored in x under #P.
    object *patcher = object_alloc(plain_class());
    // The patcher's arguments are numbered from #0.
    atom args[] = {SA("0123"), L(10), SA("twenty")};
    object_addattr_atoms(patcher, "arguments", gensym("atom"), 0, 3, args);
    object_obex_store(x, gensym("#P"), patcher);
    // #1 becomes 10 and #2 twenty, while "0123" would answer to #0, which is not used. #3 lies
    // past the three arguments and becomes a long 0; a symbol without the marker is untouched.
    ASSERT_EQ(object_replaceargs(x, 4, atoms.data(), '#', 0), 0);
    EXPECT_EQ(atom_getlong(&atoms[0]), 10);
    EXPECT_EQ(atom_getsym(&atoms[1]), gensym("twenty"));
    EXPECT_EQ(atoms[2].type, ATOM_LONG);  // missing: 0
    EXPECT_EQ(atom_getsym(&atoms[3]), gensym("keep"));
    object_free(x);
    object_free(patcher);
}
