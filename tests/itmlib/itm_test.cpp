// The time base: tempo and unit conversions, bars.beats.units in several
// signatures, parsing and formatting of every unit, the note-value table and
// the refusal of a tempo of zero or below.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/itm.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A private time base at 120 bpm in 4/4, paused at tick 0.
class TimeBase : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so a tempo, signature or position set in one
    // test is gone in the next, although they share the name "itm_test".
    void SetUp() override
    {
        tb = itm_new(gensym("itm_test"), nullptr, nullptr);
        ASSERT_NE(tb, nullptr);
        // This reference pairs with the dereference in TearDown. Dropping the last reference
        // releases a time base and its name, as the registry test below checks, so the next SetUp
        // gets a new one with default settings.
        itm_reference(tb);
    }
    void TearDown() override { itm_dereference(tb); }

    t_itm *tb = nullptr;
};

TEST_F(TimeBase, TicksAndMsFollowTheTempo)
{
    // A quarter note is 480 ticks and lasts 60000 / 120 = 500 ms at the starting tempo. At 60 bpm,
    // further down, the same 480 ticks take 1000 ms.
    EXPECT_DOUBLE_EQ(itm_tickstoms(tb, 480), 500.0);
    EXPECT_DOUBLE_EQ(itm_mstoticks(tb, 500), 480.0);
    ASSERT_EQ(itm_settempo(tb, 60), 0);
    EXPECT_DOUBLE_EQ(itm_gettempo(tb), 60.0);
    EXPECT_DOUBLE_EQ(itm_tickstoms(tb, 480), 1000.0);
    // Samples depend on the sample rate and not on the tempo: at 44100 Hz, 1000 ms are 44100
    // samples and 22050 samples are 500 ms, even though the tempo is now 60.
    EXPECT_DOUBLE_EQ(itm_mstosamps(tb, 1000), 44100.0);
    EXPECT_DOUBLE_EQ(itm_sampstoms(tb, 22050), 500.0);
}

// The attributes read and write through the time base's own functions: a
// tempo of zero is refused and kept, sample rate and external sync only report.
TEST_F(TimeBase, AttributesGoThroughTheTimeBase)
{
    ASSERT_EQ(object_attr_setfloat(tb, gensym("tempo"), 90.0), 0);
    EXPECT_DOUBLE_EQ(itm_gettempo(tb), 90.0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(tb, gensym("tempo")), 90.0);
    {
        // The capture lives in its own block so that it sees just the messages of the refused
        // write. One line must be printed, and the 90 bpm set before must survive.
        kivtest::ConsoleCapture console;
        object_attr_setfloat(tb, gensym("tempo"), 0.0);
        EXPECT_EQ(console.texts().size(), 1u);
    }
    EXPECT_DOUBLE_EQ(itm_gettempo(tb), 90.0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(tb, gensym("sr")), 44100.0);
    // The write is expected to have no effect: the rate reads back as 44100, not 48000.
    object_attr_setfloat(tb, gensym("sr"), 48000.0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(tb, gensym("sr")), 44100.0);
    EXPECT_EQ(object_attr_getlong(tb, gensym("externalsync")), 0);
    ASSERT_EQ(object_attr_setlong(tb, gensym("resetbarcount"), 1), 0);
    EXPECT_EQ(object_attr_getlong(tb, gensym("resetbarcount")), 1);
    EXPECT_EQ(object_attr_getsym(tb, gensym("clocksource")), gensym("internal"));
    // Choosing a source other than the internal one turns "externalsync" to 1, even for a name
    // that this test has not set up as a source. The name "default" brings it back to 0.
    object_attr_setsym(tb, gensym("clocksource"), gensym("itm_test_outside"));
    EXPECT_EQ(object_attr_getsym(tb, gensym("clocksource")), gensym("itm_test_outside"));
    EXPECT_EQ(object_attr_getlong(tb, gensym("externalsync")), 1);
    object_attr_setsym(tb, gensym("clocksource"), gensym("default"));
    EXPECT_EQ(object_attr_getlong(tb, gensym("externalsync")), 0);
}

TEST_F(TimeBase, TempoOfZeroOrBelowIsRefusedWithTheConsoleError)
{
    kivtest::ConsoleCapture console;
    // Both a negative tempo and zero return -1, leave 120 bpm in place and print one console line
    // each, so the capture holds the same text twice.
    EXPECT_EQ(itm_settempo(tb, -5), -1);
    EXPECT_EQ(itm_settempo(tb, 0), -1);
    EXPECT_DOUBLE_EQ(itm_gettempo(tb), 120.0);
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"cannot set master clock tempo negative or zero",
                                        "cannot set master clock tempo negative or zero"}));
}

TEST_F(TimeBase, SourceTempoOfZeroReadsAsDefault)
{
    t_itm_clocksource *src = itm_clocksource_getnamed(gensym("itm_test_zero"), 1);
    ASSERT_NE(src, nullptr);
    // This source reports time 0, state 0 and a tempo of 0 bpm. Lambdas without captures convert
    // to the plain function pointers that the call takes.
    itm_clocksource_setfunctions(
        src, [](t_itm_clocksource *, t_itm *, double *t) { *t = 0; },
        [](t_itm_clocksource *, t_itm *) -> long { return 0; },
        [](t_itm_clocksource *, t_itm *, double *bpm) { *bpm = 0; }, nullptr, nullptr);
    ASSERT_EQ(itm_clocksource_assign(tb, gensym("itm_test_zero")), 0);
    // A tempo of 0 from the source would make tick and ms conversions divide by zero, so the time
    // base answers 120 instead. The sample rate still reads as 44100.
    EXPECT_DOUBLE_EQ(itm_gettempo(tb), 120.0);
    EXPECT_DOUBLE_EQ(itm_getsr(tb), 44100.0);
    EXPECT_EQ(itm_getclocksourcename(tb), gensym("itm_test_zero"));
}

TEST(TimeBaseBars, TicksToBarsBeatsUnits)
{
    // With position 1, bars and beats count from 1; with 0 they are a length counted from 0. In
    // 4/4, tick 3000 is 1920 + 2 * 480 + 120, so 2.3.120, while a length of 500 is 0.1.20. In 6/8
    // a beat is 240 ticks and a bar 1440. There is no bar 0: tick -100 lies 1820 ticks into bar
    // -1, which is 3 * 480 + 380, so beat 4 and 380 units.
    struct Case {
        long n, d;
        char position;
        double ticks;
        long bars, beats;
        double units;
    } cases[] = {
        {4, 4, 1, 0, 1, 1, 0},      {4, 4, 1, 1920, 2, 1, 0}, {4, 4, 0, 1920, 1, 0, 0},
        {4, 4, 1, 3000, 2, 3, 120}, {4, 4, 0, 500, 0, 1, 20}, {6, 8, 1, 240, 1, 2, 0},
        {6, 8, 1, 1440, 2, 1, 0},   {3, 4, 1, 1440, 2, 1, 0}, {4, 4, 1, -100, -1, 4, 380},
        {4, 4, 1, -480, -1, 4, 0},
    };
    for (const Case &c : cases) {
        long bars = 0, beats = 0;
        double units = 0;
        itm_tickstobarbeatunits_timesig(c.n, c.d, &bars, &beats, &units, c.position, c.ticks);
        EXPECT_EQ(bars, c.bars) << c.n << "/" << c.d << " " << c.ticks;
        EXPECT_EQ(beats, c.beats) << c.n << "/" << c.d << " " << c.ticks;
        EXPECT_DOUBLE_EQ(units, c.units) << c.n << "/" << c.d << " " << c.ticks;
        // Every position reads back to its tick.
        if (c.position) {
            // The way back is checked for positions alone, since the call passes 1 for its
            // position argument. It covers the bars before the origin too: -1.4.380 must give -100
            // again.
            double back = 0;
            itm_barbeatunitstoticks_timesig(c.n, c.d, bars, beats, &back, 1, units);
            EXPECT_DOUBLE_EQ(back, c.ticks) << c.n << "/" << c.d << " " << c.ticks;
        }
    }
}

TEST_F(TimeBase, PositionsCountFromTheSignatureOrigin)
{
    long bars = 0, beats = 0;
    double units = 0;
    itm_tickstobarbeatunits(tb, &bars, &beats, &units, 1, 0);
    EXPECT_EQ((std::vector<long>{bars, beats}), (std::vector<long>{1, 1}));
    itm_settimesignature(tb, 3, 4, 0);
    double ticks = 0;
    // In 3/4 a bar is 3 * 480 = 1440 ticks, so bar 2 beat 1 starts there and not at 1920.
    itm_barbeatunitstoticks(tb, 2, 1, &ticks, 1, 0);
    EXPECT_DOUBLE_EQ(ticks, 1440.0);
    // From bar 3 of a 3/4 bar that starts at tick 1920.
    itm_seek(tb, 0, 0, 1920);
    // The new signature takes effect at the current position, so the seek to 1920 has to come
    // first. Ticks before that point keep their 3/4 count.
    itm_settimesignature(tb, 4, 4, 0);
    // Tick 1920 is 2.2.0, one 4/4 bar later is 3.2.0, and one more beat gives 3.3.0 at tick 4320.
    itm_tickstobarbeatunits(tb, &bars, &beats, &units, 1, 1920 + 1920 + 480);
    // 1920 is 2.2.0 in 3/4; the 4/4 bars count on from there.
    EXPECT_EQ(bars, 3);
    EXPECT_EQ(beats, 3);
    // The conversion back has to use the same origin. Counting 4/4 bars from tick 0 would put
    // 3.3.0 at 4800 instead of 4320.
    itm_barbeatunitstoticks(tb, bars, beats, &ticks, 1, units);
    EXPECT_DOUBLE_EQ(ticks, 1920.0 + 1920.0 + 480.0);
}

TEST_F(TimeBase, SixEightHasAQuaverBeat)
{
    itm_settimesignature(tb, 6, 8, 0);
    itm_seek(tb, 0, 0, 100);
    // The result is a distance in ticks, not a position: the next 240-tick beat after 100 is at
    // 240, so 140 remain. For a unit of 1440 the distance is 1440 - 100 = 1340.
    EXPECT_DOUBLE_EQ(itm_nextbeat(tb), 140.0);
    EXPECT_DOUBLE_EQ(itm_nextunit(tb, 1440), 1340.0);
    itm_seek(tb, 0, 100, 1440);
    // A position already on the grid is 0 ticks away, not a full unit of 1440.
    EXPECT_DOUBLE_EQ(itm_nextunit(tb, 1440), 0.0);
}

// A dotted value is one and a half times the plain one and a triplet two thirds of it: "4n" is
// 480, "4nd" 720 and "4nt" 320. The table holds whole ticks, so "128nd" is 22 although 15 * 1.5 is
// 22.5.
TEST(TimeBaseNotes, NoteValuesMapBothWays)
{
    struct Case {
        const char *name;
        long ticks;
    } cases[] = {
        {"1nd", 2880}, {"1n", 1920}, {"2nd", 1440}, {"1nt", 1280}, {"2n", 960}, {"4nd", 720},
        {"2nt", 640},  {"4n", 480},  {"8nd", 360},  {"4nt", 320},  {"8n", 240}, {"16nd", 180},
        {"8nt", 160},  {"16n", 120}, {"32nd", 90},  {"16nt", 80},  {"32n", 60}, {"64nd", 45},
        {"32nt", 40},  {"64n", 30},  {"128nd", 22}, {"128n", 15},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(itm_notevalue_ticks(gensym(c.name)), (double)c.ticks) << c.name;
        EXPECT_EQ(itm_notevalue_name(c.ticks), gensym(c.name)) << c.name;
    }
    // An unknown name gives 0 ticks. The lookup by ticks needs an exact match, so 100, which lies
    // between "16n" at 120 and "32nd" at 90, gives null and is not rounded.
    EXPECT_DOUBLE_EQ(itm_notevalue_ticks(gensym("3n")), 0.0);
    EXPECT_EQ(itm_notevalue_name(100), nullptr);
}

// One input for itm_parse with the outputs expected from it. A null unit marks a case that must
// fail.
struct ParseCase {
    std::vector<atom> atoms;
    long flags;
    long result;
    double ticks, ms;
    const char *unit;
    char bbu_given;
};

atom L(long v)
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

TEST_F(TimeBase, ParsesEveryUnit)
{
    // Flag 1 reads bars and beats as a position: "2.3.120" is 3000 ticks with it and 5400 as a
    // length. Flag 2 asks for ticks, so a bare 500 means ticks and 250 ms also gives 240. Flag 4
    // asks for ms, so "4n" also gives 500, and the pair 1 30 is a minute and a half, while 1 0
    // without flags is one beat and no units, 480 ticks. Flag 0x4000 raises -20.5 to 0. Zero hz
    // gives 0 ms, not a division by zero.
    const ParseCase cases[] = {
        {{L(500)}, 0, 0, 0, 500, "ms", 0},
        {{L(500)}, 2, 0, 500, 0, "ticks", 0},
        {{SA("4n")}, 4, 0, 480, 500, "notevalues", 0},
        {{SA("8nt")}, 0, 0, 160, 0, "notevalues", 0},
        {{SA("128nd")}, 0, 0, 22, 0, "notevalues", 0},
        {{SA("1:02:03.500")}, 0, 0, 0, 3723500, "hh:mm:ss", 0},
        {{SA("0:00:01.000")}, 2, 0, 960, 1000, "hh:mm:ss", 0},
        {{SA("2.3.120")}, 1, 0, 3000, 0, "bbu", 1},
        {{SA("2.3.120")}, 0, 0, 2 * 1920 + 3 * 480 + 120, 0, "bbu", 1},
        {{L(2), SA("hz")}, 0, 0, 0, 500, "hz", 0},
        {{L(0), SA("hz")}, 0, 0, 0, 0, "hz", 0},
        {{L(44100), SA("samples")}, 0, 0, 0, 1000, "samples", 0},
        {{L(960), SA("ticks")}, 4, 0, 960, 1000, "ticks", 0},
        {{L(250), SA("ms")}, 2, 0, 240, 250, "ms", 0},
        {{L(2), L(3), L(120)}, 1, 0, 3000, 0, "bbu", 1},
        {{L(1), L(0)}, 0, 0, 480, 0, "bbu", 1},
        {{L(1), L(2), L(3), L(4)}, 4, 0, 0, 3723004, "hh:mm:ss", 0},
        {{L(1), L(30)}, 4, 0, 0, 90000, "hh:mm:ss", 0},
        {{L(1), L(30), SA("hh:mm:ss")}, 0, 0, 0, 90000, "hh:mm:ss", 0},
        {{F(-20.5)}, 0x4000, 0, 0, 0, "ms", 0},
        {{SA("bogus")}, 0, -1, 0, 0, nullptr, 0},
        {{}, 0, -1, 0, 0, nullptr, 0},
    };
    for (const ParseCase &c : cases) {
        // The cases are const; the copy provides a non-const array to pass on.
        std::vector<atom> atoms = c.atoms;
        // The outputs start at -1, a value no case expects, so itm_parse has to write ticks, ms
        // and the given flag each time, on failure too, where all three must be 0.
        double ticks = -1, ms = -1;
        symbol *unit = nullptr;
        long bbu[3] = {-1, -1, -1};
        char given = -1;
        long r = itm_parse(tb, (long)atoms.size(), atoms.empty() ? nullptr : atoms.data(), c.flags,
                           &ticks, &ms, &unit, bbu, &given);
        // Building a std::string from a null pointer is undefined, so the failing cases get a
        // label of their own.
        std::string label = c.unit ? c.unit : "(fails)";
        EXPECT_EQ(r, c.result) << label;
        EXPECT_DOUBLE_EQ(ticks, c.ticks) << label;
        EXPECT_DOUBLE_EQ(ms, c.ms) << label;
        EXPECT_EQ(unit, c.unit ? gensym(c.unit) : nullptr) << label;
        EXPECT_EQ(given, c.bbu_given) << label;
    }
}

TEST_F(TimeBase, ParsedBarsBeatsUnitsAreReturned)
{
    atom a = SA("2.3.120");
    long bbu[3] = {};
    char given = 0;
    double ticks = 0;
    // Null is accepted for the ms and unit outputs. The three numbers come back as written, still
    // counted from 1, and not as a reduced length.
    ASSERT_EQ(itm_parse(tb, 1, &a, 1, &ticks, nullptr, nullptr, bbu, &given), 0);
    EXPECT_EQ((std::vector<long>{bbu[0], bbu[1], bbu[2]}), (std::vector<long>{2, 3, 120}));
}

// Joins the atoms with single spaces. An atom that is neither an integer nor a float is read as a
// symbol.
std::string text_of(long count, atom *atoms)
{
    std::string out;
    for (long i = 0; i < count; i++) {
        if (i)
            out += ' ';
        char buf[64];
        switch (atom_gettype(atoms + i)) {
        case ATOM_LONG:
            snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(atoms + i));
            break;
        case ATOM_FLOAT:
            // %g drops trailing zeros, so a float of 960 prints as "960", just like an integer.
            // The comparison therefore checks values and not atom types.
            snprintf(buf, sizeof buf, "%g", atom_getfloat(atoms + i));
            break;
        default:
            snprintf(buf, sizeof buf, "%s", atom_getsym(atoms + i)->name);
        }
        out += buf;
    }
    return out;
}

TEST_F(TimeBase, FormatsEveryUnit)
{
    // Each unit reads either ms or ticks, and the other input is left at 0. A period of 500 ms is
    // 1000 / 500 = 2 hz. Tick 3000 with flag 1 prints as the position 2 3 120, while 1920 without
    // it is the length 1 0 0. 161 ticks match no note value and give 0. Flag 0x1000 leaves out the
    // unit name.
    struct Case {
        const char *unit;
        long flags;
        double ms, ticks;
        const char *text;
    } cases[] = {
        {"hh:mm:ss", 0, 3723500, 0, "1 2 3 500 hh:mm:ss"},
        {"bbu", 1, 0, 3000, "2 3 120 bbu"},
        {"bars.beats.units", 0, 0, 1920, "1 0 0 bars.beats.units"},
        {"ms", 0, 250.5, 0, "250.5 ms"},
        {"ticks", 0, 0, 960, "960 ticks"},
        {"hz", 0, 500, 0, "2 hz"},
        {"samples", 0, 1000, 0, "44100 samples"},
        {"notevalues", 0, 0, 160, "8nt notevalues"},
        {"notevalues", 0, 0, 161, "0 notevalues"},
        {"ms", 0x1000, 10, 0, "10"},
    };
    for (const Case &c : cases) {
        long count = 0;
        atom *atoms = nullptr;
        ASSERT_EQ(itm_format(tb, c.flags, gensym(c.unit), &count, &atoms, c.ms, c.ticks), 0)
            << c.unit;
        EXPECT_EQ(text_of(count, atoms), c.text) << c.unit;
        // itm_format hands over an array that the caller must release, and text_of has copied its
        // contents by now.
        sysmem_freeptr(atoms);
    }
    long count = 0;
    atom *atoms = nullptr;
    // An unknown unit returns -1 and leaves the pointer null, so there is nothing to release.
    EXPECT_EQ(itm_format(tb, 0, gensym("fortnights"), &count, &atoms, 1, 1), -1);
    EXPECT_EQ(atoms, nullptr);
}

TEST(TimeBaseRegistry, NamesFindTheirTimeBase)
{
    t_itm *global = itm_getglobal();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(itm_getname(global), gensym("internal"));
    EXPECT_EQ(itm_getnamed(gensym(""), nullptr, nullptr, 0), global);
    EXPECT_EQ(itm_getnamed(gensym("<default>"), nullptr, nullptr, 0), global);
    // With 0 as the last argument a lookup finds existing time bases and returns null for an
    // absent name; with 1, as in the next call, it makes one.
    EXPECT_EQ(itm_getnamed(gensym("itm_test_absent"), nullptr, nullptr, 0), nullptr);
    t_itm *made = itm_getnamed(gensym("itm_test_made"), nullptr, nullptr, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(itm_getnamed(gensym("itm_test_made"), nullptr, nullptr, 0), made);
    itm_reference(made);
    // Giving up the one reference taken above releases the time base, so the name no longer finds
    // it and the pointer must not be used from here on.
    itm_dereference(made);
    EXPECT_EQ(itm_getnamed(gensym("itm_test_made"), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(gensym("##plugsync_host##")->thing != nullptr, true);
}

TEST_F(TimeBase, PauseKeepsThePositionAndResumeRuns)
{
    EXPECT_EQ(itm_getstate(tb), 0);
    itm_seek(tb, 0, 0, 960);
    EXPECT_DOUBLE_EQ(itm_getticks(tb), 960.0);
    itm_resume(tb);
    EXPECT_EQ(itm_getstate(tb), 1);
    // The time base runs between the resume and this read, so the position may already be past
    // 960. An exact comparison could fail on timing.
    EXPECT_GE(itm_getticks(tb), 960.0);
    itm_pause(tb);
    // The position is read after the pause, and a second read must give the same number, whatever
    // was reached while running.
    double held = itm_getticks(tb);
    EXPECT_EQ(itm_getstate(tb), 0);
    EXPECT_DOUBLE_EQ(itm_getticks(tb), held);
}

}  // namespace

namespace {

// The record a plug-in host reads: 16 words at fixed offsets, filled by the
// function in word 13.
TEST(TimeBasePlugSync, RecordDescribesTheTransportWhenFilled)
{
    t_itm *tb = itm_getglobal();
    // The position is bar 2, beat 2 and 120 units, tick 2520 in all. The values expected below
    // also rely on the global time base being at 120 bpm in 4/4.
    itm_seek(tb, 0, itm_getticks(tb), 1920 + 480 + 120);
    char *record = (char *)gensym("##plugsync_host##")->thing;
    ASSERT_NE(record, nullptr);
    // Offsets are in bytes and a word has 8 of them, so the function in word 13 sits at 104.
    // Offset 48 is read as a float instead of a double.
    auto word = [record](int offset) { return *(double *)(record + offset); };
    EXPECT_FLOAT_EQ(*(float *)(record + 48), 1.0f);
    (*(void (**)(void *))(record + 104))(record);
    // The record is read after its fill function has run. 2520 / 480 = 5.25 is the position in
    // quarter notes.
    EXPECT_DOUBLE_EQ(word(24), 5.25);
    EXPECT_DOUBLE_EQ(word(32), 4);
    EXPECT_DOUBLE_EQ(word(40), 4);
    EXPECT_FLOAT_EQ(*(float *)(record + 48), 1.0f);
    // The same position in parts: bar 2, beat 2 and 120 / 480 = 0.25 of a beat.
    EXPECT_DOUBLE_EQ(word(56), 2);
    EXPECT_DOUBLE_EQ(word(64), 2);
    EXPECT_DOUBLE_EQ(word(72), 0.25);
    // One beat at 120 bpm lasts half a second, which is 22050 samples at 44100 Hz.
    EXPECT_DOUBLE_EQ(word(80), 22050);
    EXPECT_DOUBLE_EQ(word(88), 0);
    EXPECT_DOUBLE_EQ(word(96), 30);
    EXPECT_EQ(*(t_itm **)(record + 112), tb);
    EXPECT_DOUBLE_EQ(word(120), 120);
}

TEST(TimeBaseDump, ListsEventsByOwnerAndTick)
{
    t_itm *tb = itm_new(gensym("itm_test_dump"), nullptr, nullptr);
    itm_reference(tb);
    kivtest::ConsoleCapture console;
    // A time base without events still prints the three headings, each starting with its name, and
    // no event lines.
    itm_dump(tb);
    EXPECT_EQ(console.texts(), (std::vector<std::string>{
                                   "itm_test_dump regular list:", "itm_test_dump permanent list:",
                                   "itm_test_dump current eventlist:"}));
    itm_dereference(tb);
}

}  // namespace
