// Calls with typed argument lists: every supported argument shape reaches a
// function declared with exactly those parameter types (doubles and words in
// their own registers), unsupported shapes are refused with their shape
// number, and the type-letter and by-name calls.

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/funcall.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/binbuf_contents.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::unique_name;

namespace {

// Builds a probe function for each argument shape at compile time, calls it through funcall and
// ob_funcall with matching atoms, and compares what the probe saw with what the atoms held. The
// probes report through globals that the tests read back after the call. Those globals keep their
// values from one call to the next, so the shape and refusal tests clear g_got first; otherwise a
// call that was missed could pass on old text. The later tests check calls whose arguments are
// described by type letters, and calls by method name.
std::string g_got;
void *g_receiver = nullptr;

// Bit i of Mask set: parameter i is a double, else a 64-bit word.
template <unsigned Mask, size_t I>
using Param = std::conditional_t<((Mask >> I) & 1u) != 0, double, int64_t>;

// The fold writes the values from left to right with a space after each, so the text shows both
// order and type: a word 20 and a double 2.5 give "20 2.5 ".
template <typename... A> void *note(A... values)
{
    std::ostringstream out;
    ((out << values << ' '), ...);
    g_got = out.str();
    return (void *)0x5a;
}

// Mask and the index pack fix the signature between them: Mask 2 with indices 0, 1 declares
// (int64_t, double). A caller that put a value in the wrong kind of register would make the noted
// text differ.
template <unsigned Mask, size_t... I> void *plain(Param<Mask, I>... values)
{
    return note(values...);
}

template <unsigned Mask, size_t... I> void *with_object(void *x, Param<Mask, I>... values)
{
    g_receiver = x;
    return note(values...);
}

template <unsigned Mask, size_t... I> method plain_for(std::index_sequence<I...>)
{
    // The cast drops the parameter types, so from here on the pointer is right only together with
    // the count and mask it was built for.
    return as_method(&plain<Mask, I...>);
}

template <unsigned Mask, size_t... I> method with_object_for(std::index_sequence<I...>)
{
    return as_method(&with_object<Mask, I...>);
}

// Atoms for a shape: doubles i + 0.5, words (i + 1) * 10; and the text the
// function should note for them.
std::pair<std::string, long> make_atoms(unsigned mask, long n, atom *atoms)
{
    // Values depend on their position, so swapped arguments show. Mask 5 with n 3 gives 0.5, 20,
    // 2.5 and the text "0.5 20 2.5 ", formatted by the same kind of stream as in note().
    std::ostringstream out;
    for (long i = 0; i < n; i++) {
        if ((mask >> i) & 1u) {
            atom_setfloat(&atoms[i], i + 0.5);
            out << i + 0.5 << ' ';
        } else {
            atom_setlong(&atoms[i], (i + 1) * 10);
            out << (i + 1) * 10 << ' ';
        }
    }
    return {out.str(), n};
}

// Both pointers are instantiated for this same count and mask, so one set of atoms and one
// expected text serve the two calls.
struct Shape {
    long count;
    unsigned mask;
    method plain_fn;
    method object_fn;
};

template <long N, unsigned Mask> Shape shape()
{
    return {N, Mask, plain_for<Mask>(std::make_index_sequence<N>{}),
            with_object_for<Mask>(std::make_index_sequence<N>{})};
}

template <long N, unsigned... Masks>
void add_shapes(std::vector<Shape> &out, std::integer_sequence<unsigned, Masks...>)
{
    (out.push_back(shape<N, Masks>()), ...);
}

// All 30 mixes of one to four values, and the word-only shapes of five to
// eight values.
std::vector<Shape> callable_shapes()
{
    std::vector<Shape> shapes;
    // The sequence yields the masks 0 and 1. N values need 2 to the power N masks, hence 2, 4, 8
    // and 16 for the four calls.
    add_shapes<1>(shapes, std::make_integer_sequence<unsigned, 2>{});
    add_shapes<2>(shapes, std::make_integer_sequence<unsigned, 4>{});
    add_shapes<3>(shapes, std::make_integer_sequence<unsigned, 8>{});
    add_shapes<4>(shapes, std::make_integer_sequence<unsigned, 16>{});
    shapes.push_back(shape<5, 0>());
    shapes.push_back(shape<6, 0>());
    shapes.push_back(shape<7, 0>());
    shapes.push_back(shape<8, 0>());
    return shapes;
}

TEST(Funcall, EveryCallableShapeReachesItsParametersInOrder)
{
    auto shapes = callable_shapes();
    ASSERT_EQ(shapes.size(), 34u);
    symbol *s = gensym("shape");
    // with_object just stores this pointer for comparison, so the address of any variable can
    // stand for the receiver.
    object *receiver = (object *)&g_got;
    for (const Shape &sh : shapes) {
        // Eight is the largest count in callable_shapes().
        atom atoms[8];
        auto [expected, n] = make_atoms(sh.mask, sh.count, atoms);
        SCOPED_TRACE("count " + std::to_string(sh.count) + " mask " + std::to_string(sh.mask));

        g_got.clear();
        EXPECT_EQ(funcall(sh.plain_fn, s, n, atoms), (void *)0x5a);
        EXPECT_EQ(g_got, expected);

        g_got.clear();
        g_receiver = nullptr;
        EXPECT_EQ(ob_funcall(sh.object_fn, receiver, s, n, atoms), (void *)0x5a);
        EXPECT_EQ(g_got, expected);
        EXPECT_EQ(g_receiver, receiver);
    }
}

TEST(Funcall, SymbolsAndObjectsPassAsTheirWords)
{
    atom atoms[2];
    symbol *word = gensym("word");
    atom_setsym(&atoms[0], word);
    atom_setfloat(&atoms[1], 2.5);
    g_got.clear();
    // Mask 2 sets bit 1, so parameter 0 is a word and takes the symbol's address, while parameter
    // 1 is a double.
    funcall(plain_for<2>(std::make_index_sequence<2>{}), gensym("s"), 2, atoms);
    EXPECT_EQ(g_got, std::to_string((int64_t)(intptr_t)word) + " 2.5 ");
}

void *no_values(void *first)
{
    g_receiver = first;
    g_got = "called";
    return (void *)7;
}

TEST(Funcall, NoValuesPassOneNullOrTheObjectAlone)
{
    // Starts as non-null so that the null found afterwards must have been written by the call.
    g_receiver = (void *)1;
    EXPECT_EQ(funcall(as_method(no_values), gensym("s"), 0, nullptr), (void *)7);
    EXPECT_EQ(g_receiver, nullptr);
    int dummy = 0;
    EXPECT_EQ(ob_funcall(as_method(no_values), &dummy, gensym("s"), 0, nullptr), (void *)7);
    EXPECT_EQ(g_receiver, &dummy);
}

TEST(Funcall, UnsupportedShapesAreRefusedWithTheirNumber)
{
    // The number has one hex digit per atom, atom 0 lowest: 1 for a word, 2 for a float. In
    // "llllf" the float is the fifth atom, giving 0x21111, or 135441. Nine words need 36 bits, so
    // the number does not fit in 32.
    struct Case {
        std::string kinds;  // 'l' word, 'f' float, from atom 0
        long count;         // passed count (may differ from kinds for -1)
        std::string text;
    } cases[] = {
        {"fllll", 5, "sel: 69906: unknown argument combination"},           // 0x11112
        {"llllf", 5, "sel: 135441: unknown argument combination"},          // 0x21111
        {"lllllllll", 9, "sel: 4581298449: unknown argument combination"},  // 0x111111111
        {"", -1, "sel: 0: unknown argument combination"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kinds);
        atom atoms[9];
        for (size_t i = 0; i < c.kinds.size(); i++)
            c.kinds[i] == 'f' ? atom_setfloat(&atoms[i], 1.5) : atom_setlong(&atoms[i], 1);
        ConsoleCapture console;
        g_got.clear();
        // no_values would set g_got to "called", so text that is still empty afterwards proves
        // that neither refused call reached it.
        EXPECT_EQ(funcall(as_method(no_values), gensym("sel"), c.count, atoms), nullptr);
        EXPECT_EQ(ob_funcall(as_method(no_values), &g_got, gensym("sel"), c.count, atoms), nullptr);
        EXPECT_EQ(g_got, "");
        // The text appears twice, once for funcall and once for ob_funcall.
        EXPECT_EQ(console.texts(CONSOLE_ERROR), (std::vector<std::string>{c.text, c.text}));
    }
}

long g_count = -1;
atom g_atoms[40];

// Copies the atoms so that the test can read them after the call has returned. The bound of 40
// protects g_atoms, while g_count still records the full argc.
void *gimme(void *x, symbol *s, long argc, atom *argv)
{
    g_receiver = x;
    g_got = s ? s->name : "";
    g_count = argc;
    for (long i = 0; i < argc && i < 40; i++)
        g_atoms[i] = argv[i];
    return (void *)3;
}

TEST(Funcall, TypeLettersBuildAtomsForAGimmeCall)
{
    symbol *sym = gensym("third");
    int x = 0;
    // Three arguments serve four letters: "x" takes no argument and adds no atom, so "f" reads 0.1
    // and "s" reads the symbol.
    EXPECT_EQ(vfun(&x, as_method(gimme), gensym("sel"), "lxfs", 3, 0.1, sym), (void *)3);
    EXPECT_EQ(g_receiver, &x);
    EXPECT_EQ(g_got, "sel");
    ASSERT_EQ(g_count, 3);
    EXPECT_EQ(atom_gettype(&g_atoms[0]), ATOM_LONG);
    EXPECT_EQ(atom_getlong(&g_atoms[0]), 3);
    EXPECT_EQ(atom_gettype(&g_atoms[1]), ATOM_FLOAT);
    // This is 0.1 rounded to a 32-bit float and widened again; comparing with 0.1 itself would
    // fail.
    EXPECT_EQ(atom_getfloat(&g_atoms[1]), 0.10000000149011612);
    EXPECT_EQ(atom_getsym(&g_atoms[2]), sym);
}

// binbuf_vinsert reads the letters as vfun does and stores one message.
TEST(Funcall, TypeLettersAppendOneMessageToABinbuf)
{
    symbol *sym = gensym("third");
    t_binbuf *b = (t_binbuf *)binbuf_new();
    binbuf_vinsert(b, "lxfs", 3, 0.1, sym);
    std::vector<atom> got = kivtest::binbuf_contents(b);
    // Three values and the closing semicolon atom.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(atom_getlong(&got[0]), 3);
    EXPECT_EQ(atom_getfloat(&got[1]), 0.10000000149011612);
    EXPECT_EQ(atom_getsym(&got[2]), sym);
    EXPECT_EQ(atom_gettype(&got[3]), ATOM_SEMI);
    object_free(b);
}

TEST(Funcall, TypeLettersStopAtThirtyTwoAtoms)
{
    // Forty letters are given but just 32 values, so reading has to stop at the limit: a 33rd read
    // would have no argument behind it.
    std::string letters(40, 'l');
    vfun(nullptr, as_method(gimme), gensym("sel"), letters.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
         11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32);
    ASSERT_EQ(g_count, 32);
    EXPECT_EQ(atom_getlong(&g_atoms[31]), 32);
}

struct caller {
    object ob;
};

// Takes its three words directly, not as atoms, and gets no count.
void *three_words(caller *x, void *a, void *b, void *c)
{
    g_receiver = x;
    g_got = std::to_string((intptr_t)a) + " " + std::to_string((intptr_t)b) + " " +
            std::to_string((intptr_t)c);
    return (void *)9;
}

TEST(Funcall, VarmessCallsByNameWithUpToThreeWords)
{
    kivclass *c =
        class_new(unique_name("caller").c_str(), nullptr, nullptr, sizeof(caller), nullptr, 0);
    class_addmethod(c, as_method(three_words), "three", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    object *x = object_alloc(c);

    EXPECT_EQ(varmess(x, gensym("three"), 3, (void *)1, (void *)2, (void *)3), (void *)9);
    EXPECT_EQ(g_receiver, x);
    EXPECT_EQ(g_got, "1 2 3");

    ConsoleCapture console;
    g_got.clear();
    // A count above three is refused with a bug report even though the method exists. The unknown
    // name on the next line gives an ordinary error instead, and both calls return null.
    EXPECT_EQ(varmess(x, gensym("three"), 4, (void *)1, (void *)2, (void *)3), nullptr);
    EXPECT_EQ(varmess(x, gensym("missing"), 1, (void *)1, nullptr, nullptr), nullptr);
    EXPECT_EQ(g_got, "");
    EXPECT_EQ(console.texts(CONSOLE_BUG), std::vector<std::string>{"varmess"});
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"doesn't understand \"missing\""});
    object_free(x);
}

}  // namespace
