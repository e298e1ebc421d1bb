// The text formatting object: slots filled from its inlet and sent as a
// symbol, what is not a conversion copied as it stands, widths capped, and
// the "getargs"/"eval" pair that code formatting one text uses, bounded by
// its buffer.

#include "internals/ctl_harness.h"

#include "kiv/atom.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The size of the text "eval" writes into, its zero included.
constexpr long SPRINTF_TEXT_MAX = 4096;

using ctltest::Box;
using ctltest::BoxCase;
using ctltest::run_case;

TEST(Sprintf, FillsItsSlotsAndSendsTheText)
{
    const BoxCase cases[] = {
        {"sprintf", "%d Hz", {{0, "440"}, {0, "2.7"}}, {"0: symbol 440 Hz", "0: symbol 2 Hz"}},
        {"sprintf",
         "%.2f dB",
         {{0, "-3.14159"}, {0, ""}},
         {"0: symbol -3.14 dB", "0: symbol -3.14 dB"}},
        {"sprintf", "%s and %s", {{0, "a b"}}, {"0: symbol a and b"}},
        {"sprintf", "%05d|%-4s|%x", {{0, "42 hi 255"}}, {"0: symbol 00042|hi  |ff"}},
        {"sprintf", "%s=%i", {{0, "3"}}, {"0: symbol 3=0"}},
        {"sprintf", "%c%c", {{0, "75 105"}}, {"0: symbol Ki"}},
        {"sprintf", "100%% of %d", {{0, "3"}}, {"0: symbol 100% of 3"}},
        {"sprintf", "%n %*d %q %", {{0, ""}}, {"0: symbol %n %*d %q %"}},
        {"sprintf", "%lld %hf", {{0, "7 0.5"}}, {"0: symbol 7 0.500000"}},
        {"sprintf", "", {{0, "5"}}, {"0: symbol "}},
    };
    for (const BoxCase &c : cases)
        run_case(c);
}

std::vector<atom> getargs(object *x)
{
    long count = -1;
    atom *atoms = nullptr;
    EXPECT_EQ((long)(intptr_t)object_method(x, gensym("getargs"), &count, &atoms), 0);
    std::vector<atom> out(atoms, atoms + (count > 0 ? count : 0));
    sysmem_freeptr(atoms);
    return out;
}

std::string eval(object *x, std::vector<atom> atoms)
{
    std::vector<char> text(SPRINTF_TEXT_MAX, 'x');
    EXPECT_EQ((long)(intptr_t)object_method(x, gensym("eval"), text.data(),
                                            (void *)(intptr_t)atoms.size(), atoms.data()),
              0);
    return text.data();
}

// The slots' types say what each needs; eval fills them as given.
TEST(Sprintf, GetargsNamesTheSlotsAndEvalFillsThem)
{
    Box b("sprintf", "%s is %.1f or %d");
    ASSERT_TRUE(b);
    std::vector<atom> slots = getargs(b.x);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(atom_gettype(&slots[0]), ATOM_SYM);
    EXPECT_EQ(atom_gettype(&slots[1]), ATOM_FLOAT);
    EXPECT_EQ(atom_gettype(&slots[2]), ATOM_LONG);
    atom_setsym(&slots[0], gensym("Gain"));
    atom_setfloat(&slots[1], 2.26);
    atom_setlong(&slots[2], 2);
    EXPECT_EQ(eval(b.x, slots), "Gain is 2.3 or 2");
    EXPECT_EQ(eval(b.x, {}), " is 0.0 or 0");

    Box none("sprintf", "Hz");
    EXPECT_TRUE(getargs(none.x).empty());
    EXPECT_EQ(eval(none.x, {}), "Hz");
    EXPECT_NE((long)(intptr_t)object_method(none.x, gensym("eval"), nullptr, (void *)0, nullptr),
              0);
}

// A format from a patcher cannot make the text outgrow its buffer: widths
// stop at three digits and the whole is cut to the buffer.
TEST(Sprintf, TextsStayInsideTheirBuffer)
{
    Box wide("sprintf", "%99999d|");
    ASSERT_TRUE(wide);
    atom one;
    atom_setlong(&one, 1);
    EXPECT_EQ(eval(wide.x, {one}).size(), 999u + 1u);

    Box many("sprintf", "%999s%999s%999s%999s%999s%999s");
    ASSERT_TRUE(many);
    EXPECT_EQ(eval(many.x, {}).size(), (size_t)SPRINTF_TEXT_MAX - 1);
}

}  // namespace
