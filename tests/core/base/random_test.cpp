// Random numbers and the 80-bit extended format: golden sequences of the
// generator, its seeding rules, and conversions checked against the x87
// extended type of this machine.

#include "kiv/random.h"

#include "../sf-support/ieee80.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The first values from a fresh state seeded with 1, and with 12345.
const long kSeed1[] = {893351816, 197493099,  1624379149, 1137522503, 1998097157,
                       823564440, 1404280278, 143542612,  1551901393, 1441282327};
const long kSeed12345[] = {1982386332, 715426902, 424962143, 2038867620, 1683198519};

struct State {
    int32_t seed;
    int32_t table[RANDOM_TABLE_SIZE] = {};
    int32_t output = 0;
    long next()
    {
        ran1s(&seed, table, &output);
        return output;
    }
};

std::string hex(const unsigned char *b, int n)
{
    std::string s;
    char part[4];
    for (int i = 0; i < n; i++) {
        snprintf(part, sizeof part, i ? " %02X" : "%02X", b[i]);
        s += part;
    }
    return s;
}

// The machine's own 80-bit form of a double, big-endian.
std::string x87(double v)
{
    long double e = v;
    unsigned char le[16] = {};
    memcpy(le, &e, 10);
    unsigned char be[10];
    for (int i = 0; i < 10; i++)
        be[i] = le[9 - i];
    return hex(be, 10);
}

std::string converted(double v)
{
    unsigned char out[10];
    memset(out, 0xEE, sizeof out);
    double_to_ieee_80(out, v);
    return hex(out, 10);
}

}  // namespace

TEST(Random, CallerStateFollowsTheGoldenSequences)
{
    // Seeds 0 and 1 start alike; a negative seed is negated.
    for (int32_t seed : {1, 0}) {
        State s{seed};
        for (long expected : kSeed1)
            EXPECT_EQ(s.next(), expected) << "seed " << seed;
    }
    for (int32_t seed : {12345, -12345}) {
        State s{seed};
        for (long expected : kSeed12345)
            EXPECT_EQ(s.next(), expected) << "seed " << seed;
    }
}

TEST(Random, RerandRestartsFromANegativeSeedAndStaysInRange)
{
    // A negative seed makes the main generator initialise again from its
    // magnitude, whatever it gave out before.
    rand_setseed(-1);
    for (long expected : kSeed1)
        EXPECT_EQ(rerand(), expected);
    rand_setseed(-12345);
    for (long expected : kSeed12345)
        EXPECT_EQ(rerand(), expected);
    for (int i = 0; i < 20000; i++) {
        long v = rerand();
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 2147483646);
    }
}

TEST(Random, SeedsOutsideTheGeneratorsRangeDoNotLockIt)
{
    for (int32_t seed : {INT32_MIN, INT32_MAX, -INT32_MAX}) {
        State s{seed};
        long first = s.next(), second = s.next();
        EXPECT_GE(first, 1) << seed;
        EXPECT_NE(first, second) << seed;
    }
}

TEST(Ieee80, KnownValuesAndTheMachinesExtendedForm)
{
    struct Case {
        double v;
        const char *bytes;
    } golden[] = {
        {44100.0, "40 0E AC 44 00 00 00 00 00 00"}, {1.0, "3F FF 80 00 00 00 00 00 00 00"},
        {-2.0, "C0 00 80 00 00 00 00 00 00 00"},    {0.0, "00 00 00 00 00 00 00 00 00 00"},
        {-0.0, "00 00 00 00 00 00 00 00 00 00"},    {48000.0, "40 0E BB 80 00 00 00 00 00 00"},
    };
    for (const Case &c : golden)
        EXPECT_EQ(converted(c.v), c.bytes) << c.v;

    // Every finite double has an exact extended form: the machine's must match,
    // including values whose logarithm rounds badly and subnormals.
    const double values[] = {1.0 / 3.0,
                             M_PI,
                             -M_E,
                             0.1,
                             96000.0,
                             22050.5,
                             4294967296.0,
                             4294967295.0,
                             1e-300,
                             4.9e-324,
                             DBL_MIN,
                             DBL_MAX,
                             -DBL_MAX,
                             0.9999999999999999,
                             std::nextafter(2.0, 0.0),
                             1e300};
    for (double v : values)
        EXPECT_EQ(converted(v), x87(v)) << v;
}

TEST(Ieee80, InfinitiesAndNotANumberGetTheTopExponent)
{
    EXPECT_EQ(converted(std::numeric_limits<double>::infinity()), "7F FF 80 00 00 00 00 00 00 00");
    EXPECT_EQ(converted(-std::numeric_limits<double>::infinity()), "FF FF 80 00 00 00 00 00 00 00");
    EXPECT_EQ(converted(std::numeric_limits<double>::quiet_NaN()).substr(0, 5), "7F FF");
    double_to_ieee_80(nullptr, 1.0);
}

TEST(Ieee80, DoubleToUlongTruncatesIntoThirtyTwoBits)
{
    struct Case {
        double v;
        uint32_t expected;
    } cases[] = {{0.0, 0u},
                 {1.9, 1u},
                 {2147483648.0, 2147483648u},
                 {4294967295.0, 4294967295u},
                 {4294967295.9, 4294967295u},
                 {1e20, 4294967295u},
                 {-1.0, 0u},
                 {std::nan(""), 0u}};
    for (const Case &c : cases)
        EXPECT_EQ(myDoubleToUlong(c.v), c.expected) << c.v;
}
