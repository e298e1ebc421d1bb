// "seq" and "follow": recording with running status, long gaps and system exclusive
// messages, playing at speed, the two MIDI files it must write byte for
// byte (tests/data/midi), reading them back, text files that round-trip,
// and the bad files and edits it refuses. Time is the global scheduler's,
// moved by polling it at made-up times.

#include "internals/midi_probe.h"
#include "kiv/atom.h"
#include "kiv/clock.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/systimer.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kivtest::probe_log;
using Log = std::vector<std::string>;
// Made-up times are offsets in milliseconds from this base, so the expected delays can be read
// straight from the calls.
constexpr double kBase = 1e9;

// Moves the scheduler to the given time and runs what has come due. Between two calls time stands
// still, so messages sent there share one time stamp.
void poll_at(double now) { sched_takepoll(1, &now); }

// Opens in binary so the bytes compare exactly. A file that cannot be opened gives an empty
// string.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// KIV_TEST_DATA must be a string defined by the build, the root of the test data folder.
std::string golden(const char *name) { return std::string(KIV_TEST_DATA) + "/midi/" + name; }

std::string scratch(const char *name)
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

// Fixture with one seq and a probe on each of two outlets, "b" for the bytes played and "end" for
// the bang after the last event.
class Seq : public testing::Test
{
protected:
    void SetUp() override
    {
        probe_log().clear();
        // Messages outside a poll see the last poll's time, not the timer's.
        scheduler_uselogicaltime(scheduler_getglobal());
        // Sets the logical time to the base before a test records, so the first event gets delay 0
        // and later ones count from here.
        poll_at(kBase);
        seq = (object *)object_new_typed(gensym("box"), gensym("seq"), 0, nullptr);
        ASSERT_NE(seq, nullptr);
        bytes = kivtest::probe_attach(seq, 0, "b");
        done = kivtest::probe_attach(seq, 1, "end");
    }
    void TearDown() override
    {
        object_free(seq);
        object_free(bytes);
        object_free(done);
        // The scheduler is global, so it is brought back to real time before another test uses it.
        double now = systimer_gettime();
        sched_takepoll(1, &now);
    }

    void msg(const char *selector)
    {
        object_method_typed(seq, gensym(selector), 0, nullptr, nullptr);
    }
    void msg(const char *selector, long n)
    {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(seq, gensym(selector), 1, &a, nullptr);
    }
    void file(const char *selector, const std::string &path)
    {
        atom a;
        atom_setsym(&a, gensym(path.c_str()));
        object_method_typed(seq, gensym(selector), 1, &a, nullptr);
    }
    // Feeds the bytes one message at a time, as they would arrive from midiin. They all get the
    // time of the last poll_at().
    void record(std::vector<int> in)
    {
        for (int b : in)
            msg("int", b);
    }
    Log take()
    {
        Log out = probe_log();
        probe_log().clear();
        return out;
    }
    // Captures the console around one "print" and returns its lines. The first is the title
    // "midiseq:", or "no sequence" when there is nothing to print.
    std::vector<std::string> printed()
    {
        kivtest::ConsoleCapture console;
        msg("print");
        return console.texts();
    }

    object *seq = nullptr;
    kivtest::Probe *bytes = nullptr, *done = nullptr;
};

// The pair 62, 100 is recorded without a status and is played back with 144 in front, so events
// are stored whole. Playing starts at base + 100 and the second event lies 100 ms on, which makes
// 199 too early and 200 right.
TEST_F(Seq, RecordsRunningStatusAndPlaysItBack)
{
    msg("record");
    record({0x90, 60, 100, 62, 100});
    poll_at(kBase + 100);
    record({0xC2, 7});
    msg("stop");
    msg("start");
    poll_at(kBase + 100);
    EXPECT_EQ(take(), (Log{"b 144", "b 60", "b 100", "b 144", "b 62", "b 100"}));
    poll_at(kBase + 199);
    EXPECT_TRUE(take().empty());
    poll_at(kBase + 200);
    EXPECT_EQ(take(), (Log{"b 194", "b 7", "end bang"}));
}

// 1024 is the recorded speed, and a delay becomes delay * 1024 / speed: the 100 ms gap lasts 50 ms
// at 2048 and 200 ms at 512.
TEST_F(Seq, PlaysFasterAndSlower)
{
    msg("record");
    record({0x90, 60, 100});
    poll_at(kBase + 100);
    record({0x90, 62, 100});
    msg("stop");
    struct Case {
        long speed;
        double second;
    } cases[] = {{2048, 50}, {512, 200}, {1024, 100}};
    double t = kBase + 1000;
    for (Case &c : cases) {
        // The first poll fixes the time that "start" counts from, and the second plays the event
        // due at once. take() then drops it, so the checks below see the second event alone.
        poll_at(t);
        msg("start", c.speed);
        poll_at(t);
        take();
        poll_at(t + c.second - 1);
        EXPECT_TRUE(take().empty()) << c.speed;
        poll_at(t + c.second);
        // Three bytes and the end bang make four entries.
        EXPECT_EQ(take().size(), 4u) << c.speed;
        t += 1000;
    }
    // A negative speed waits for ticks.
    poll_at(t);
    msg("start", -1);
    poll_at(t + 500);
    EXPECT_TRUE(take().empty());
}

// One event's delay goes up to 65535 ms. The gap of 70000 is therefore split into an event without
// bytes at 65535 and the note-off 4465 later.
TEST_F(Seq, WritesTheLongGapFileByteForByte)
{
    msg("record");
    record({0x90, 60, 100});
    poll_at(kBase + 70000);
    record({0x80, 60, 0});
    msg("stop");
    EXPECT_EQ(printed(), (std::vector<std::string>{"midiseq:", "(0) 144 60 100", "(65535)-> ",
                                                   "(4465) 128 60 0"}));
    file("write", scratch("gap.mid"));
    EXPECT_EQ(slurp(scratch("gap.mid")), slurp(golden("gap70s.mid")));
}

// An event holds up to four bytes, so these seven take two events, the second with delay 0 and
// marked "->". Playback joins them again without a gap.
TEST_F(Seq, WritesTheSysexFileByteForByte)
{
    msg("record");
    record({0xF0, 1, 2, 3, 4, 5, 0xF7});
    msg("stop");
    EXPECT_EQ(printed(),
              (std::vector<std::string>{"midiseq:", "(0) 240 1 2 3 ", "(0)-> 4 5 247 "}));
    file("write", scratch("sysex.mid"));
    EXPECT_EQ(slurp(scratch("sysex.mid")), slurp(golden("sysex.mid")));
    msg("start");
    poll_at(kBase);
    EXPECT_EQ(take(), (Log{"b 240", "b 1", "b 2", "b 3", "b 4", "b 5", "b 247", "end bang"}));
}

// The delay read is 13439 * 1000 / 192 = 69994.8, cut to 69994, and 69994 - 65535 leaves 4459
// after the filler. Reading also leaves a last event without bytes. The sysex file must survive
// reading and writing unchanged.
TEST_F(Seq, ReadsTheGoldenFilesBack)
{
    // 13439 ticks at 192 per second are 69994 ms: whole milliseconds are kept.
    file("read", golden("gap70s.mid"));
    EXPECT_EQ(printed(), (std::vector<std::string>{"midiseq:", "(0) 144 60 100", "(65535)-> ",
                                                   "(4459) 128 60 0", "(0)-> "}));
    file("read", golden("sysex.mid"));
    file("write", scratch("again.mid"));
    EXPECT_EQ(slurp(scratch("again.mid")), slurp(golden("sysex.mid")));
}

// Text lines carry times from the start, not delays, so the filler for the long gap is not
// written. Reading has to build it again, which the equal printouts prove. A long system exclusive
// message takes several lines with the same time.
TEST_F(Seq, TextFilesRoundTrip)
{
    msg("record");
    record({0x90, 60, 100, 0xC1, 5});
    poll_at(kBase + 70001);
    record({0xF0, 1, 2, 3, 4, 5, 6, 0xF7, 0xB0, 7, 64});
    msg("stop");
    std::vector<std::string> before = printed();
    file("write", scratch("seq.txt"));
    std::string text = slurp(scratch("seq.txt"));
    EXPECT_EQ(text, "0 144 60 100;\n0 193 5;\n70001 240 1 2 3;\n70001 4 5 6 247;\n"
                    "70001 176 7 64;\n");
    file("read", scratch("seq.txt"));
    EXPECT_EQ(printed(), before);
    file("write", scratch("seq2.txt"));
    EXPECT_EQ(slurp(scratch("seq2.txt")), text);
}

// Builds a MIDI file with one track chunk. header_tail must be the six bytes of format, track
// count and division, since the header length is fixed at 6.
std::string smf(std::vector<unsigned char> header_tail, std::vector<unsigned char> track)
{
    std::string out = "MThd";
    // The explicit length is needed, as the literal would otherwise end at its first zero byte.
    out += std::string("\0\0\0\6", 4);
    for (unsigned char c : header_tail)
        out.push_back((char)c);
    out += "MTrk";
    // The chunk length is four bytes, highest first, as the MIDI file format asks.
    for (int i = 3; i >= 0; i--)
        out.push_back((char)((track.size() >> (8 * i)) & 255));
    for (unsigned char c : track)
        out.push_back((char)c);
    return out;
}

TEST_F(Seq, RefusesBadFilesAndSurvivesBadTempos)
{
    // A refused file must leave no sequence behind. The third case has a division of 0, which
    // cannot be used to turn ticks into time. In the fourth, both tempo events stay as events
    // without bytes, so the note makes three. In the last, the note read before the endless number
    // is kept.
    struct Case {
        std::string bytes;
        const char *message;
        long events;  // printed lines after "midiseq:", -1 for an empty sequence
    } cases[] = {
        {"RIFFxxxx", "bad midi file", -1},
        {smf({0, 1, 0, 2, 0, 96}, {}), "sorry, I take single-track files only", -1},
        {smf({0, 0, 0, 1, 0, 0}, {0, 0x90, 60, 1}), "bad midi file", -1},
        // A tempo of 0 and a tempo of the wrong length are ignored.
        {smf({0, 0, 0, 1, 0, 96},
             {0, 0xFF, 0x51, 3, 0, 0, 0, 0, 0xFF, 0x51, 1, 9, 0x60, 0x90, 60, 1}),
         nullptr, 3},
        // A variable-length number that never ends stops the reading.
        {smf({0, 0, 0, 1, 0, 96}, {0, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), nullptr, 1},
    };
    int i = 0;
    for (Case &c : cases) {
        std::string path = scratch(("bad" + std::to_string(i++) + ".mid").c_str());
        // The unnamed stream closes at the end of the statement, so the file is complete before it
        // is read.
        std::ofstream(path, std::ios::binary) << c.bytes;
        // Recording nothing empties the sequence. Otherwise events from the case before could be
        // mistaken for events of this file.
        msg("record");
        msg("stop");
        kivtest::ConsoleCapture console;
        file("read", path);
        std::vector<std::string> lines = printed();
        if (c.message) {
            bool found = false;
            for (const std::string &t : console.texts())
                found |= t.find(c.message) != std::string::npos;
            EXPECT_TRUE(found) << c.message;
        }
        if (c.events < 0) {
            EXPECT_EQ(lines, (std::vector<std::string>{"no sequence"})) << i;
        } else {
            // The title line is not an event, hence the 1 taken off.
            EXPECT_EQ((long)lines.size() - 1, c.events) << i;
        }
    }
}

TEST_F(Seq, TempoSetsTicksPerSecond)
{
    // 500000 microseconds per quarter note: 192 ticks of division 96 last 1000 ms.
    std::string path = scratch("tempo.mid");
    std::ofstream(path, std::ios::binary)
        << smf({0, 0, 0, 1, 0, 96}, {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x81, 0x40, 0x90, 60, 1});
    file("read", path);
    EXPECT_EQ(printed(), (std::vector<std::string>{"midiseq:", "(0)-> ", "(1000) 144 60 1"}));
}

TEST_F(Seq, DelayAndHookEdits)
{
    kivtest::ConsoleCapture console;
    msg("delay", 10);
    EXPECT_TRUE(console.contains("empty"));
    msg("record");
    record({0x90, 60, 100});
    poll_at(kBase + 100);
    record({0x90, 61, 100});
    msg("stop");
    msg("delay", 65535);
    EXPECT_TRUE(console.contains("delay limited to 65535"));
    // Sets the first delay and does not add to it, so the 65535 from before is gone.
    msg("delay", 7);
    atom f;
    atom_setfloat(&f, 1000.0);
    // "hook" multiplies each delay: 7 * 1000 is 7000, while 100 * 1000 is cut to 65535. A negative
    // factor below gives 0 instead of wrapping.
    object_method_typed(seq, gensym("hook"), 1, &f, nullptr);
    EXPECT_EQ(printed(),
              (std::vector<std::string>{"midiseq:", "(7000) 144 60 100", "(65535) 144 61 100"}));
    atom_setfloat(&f, -2.0);
    object_method_typed(seq, gensym("hook"), 1, &f, nullptr);
    EXPECT_EQ(printed(),
              (std::vector<std::string>{"midiseq:", "(0) 144 60 100", "(0) 144 61 100"}));
}

}  // namespace

namespace {

// "follow" on a recorded score of five notes 100 ms apart (60, 62, 64, 65, 67).
class Follow : public testing::Test
{
protected:
    // Records the score through the object itself, with plain pitches in place of MIDI bytes. The
    // time moves before each note, so the first lies at the base and the last 400 ms later.
    void SetUp() override
    {
        probe_log().clear();
        scheduler_uselogicaltime(scheduler_getglobal());
        f = (object *)object_new_typed(gensym("box"), gensym("follow"), 0, nullptr);
        ASSERT_NE(f, nullptr);
        index = kivtest::probe_attach(f, 0, "n");
        pitch = kivtest::probe_attach(f, 1, "p");
        poll_at(kBase);
        object_method_typed(f, gensym("record"), 0, nullptr, nullptr);
        double t = kBase;
        for (long p : {60, 62, 64, 65, 67}) {
            poll_at(t);
            play(p);
            t += 100;
        }
        object_method_typed(f, gensym("stop"), 0, nullptr, nullptr);
        // Drops whatever the probes logged during the recording, so that tests start from an empty
        // log.
        probe_log().clear();
    }
    void TearDown() override
    {
        object_free(f);
        object_free(index);
        object_free(pitch);
        double now = systimer_gettime();
        sched_takepoll(1, &now);
    }
    void play(long p)
    {
        atom a;
        atom_setlong(&a, p);
        object_method_typed(f, gensym("int"), 1, &a, nullptr);
    }
    // Starts following at note n, counted from 0, and reports n from the left outlet at once.
    void follow(long n)
    {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(f, gensym("follow"), 1, &a, nullptr);
    }
    Log take()
    {
        Log out = probe_log();
        probe_log().clear();
        return out;
    }
    object *f = nullptr;
    kivtest::Probe *index = nullptr, *pitch = nullptr;
};

// The number reported is how many notes have been passed, and skipped ones are counted out one by
// one. A late 62 is used up without output and does not move the position back, so 65 still gives
// 4.
TEST_F(Follow, SkipsNotesAndConsumesLateOnes)
{
    follow(0);
    EXPECT_EQ(take(), (Log{"n 0"}));
    play(64);  // the third note, after skipping two
    EXPECT_EQ(take(), (Log{"n 1", "n 2", "n 3"}));
    play(62);  // a skipped note, played late within the window
    EXPECT_TRUE(take().empty());
    play(65);
    EXPECT_EQ(take(), (Log{"n 4"}));
    play(50);  // nowhere in the score
    EXPECT_TRUE(take().empty());
}

TEST_F(Follow, NextPlaysTheScoreNoteByNote)
{
    kivtest::ConsoleCapture console;
    object_method_typed(f, gensym("next"), 0, nullptr, nullptr);
    EXPECT_TRUE(console.contains("next: need to turn on follow"));
    follow(3);
    EXPECT_EQ(take(), (Log{"n 3"}));
    // Note 3 of the score is 65. Its pitch comes from the right outlet first, then the new
    // position 4 from the left one.
    object_method_typed(f, gensym("next"), 0, nullptr, nullptr);
    EXPECT_EQ(take(), (Log{"p 65", "n 4"}));
    // The first of these plays the last note, 67, and the second finds nothing left and says so.
    object_method_typed(f, gensym("next"), 0, nullptr, nullptr);
    object_method_typed(f, gensym("next"), 0, nullptr, nullptr);
    EXPECT_TRUE(console.contains("end of score"));
    // Playing the score reports each pitch from the right outlet.
    take();
    object_method_typed(f, gensym("start"), 0, nullptr, nullptr);
    poll_at(kBase + 10000);
    // Steps of 100 ms match the spacing of the score. Just the order of the pitches is checked,
    // not their times.
    for (int i = 1; i <= 4; i++)
        poll_at(kBase + 10000 + 100 * i);
    EXPECT_EQ(take(), (Log{"p 60", "p 62", "p 64", "p 65", "p 67"}));
}

}  // namespace

namespace {

// The second line's delay would be 50 - 100 = -50 and becomes 0. In the recording, the bytes 1 to
// 6 must neither overflow the event begun by 248 nor start another, and 0x90 then begins a new one
// as usual.
TEST_F(Seq, OddInputKeepsTimingSane)
{
    // Times that go back in a text file give a delay of 0, not a wrapped one.
    std::string path = scratch("back.txt");
    std::ofstream(path) << "100 144 60 1;\n50 144 61 1;\n";
    file("read", path);
    EXPECT_EQ(printed(), (std::vector<std::string>{"midiseq:", "(100) 144 60 1", "(0) 144 61 1"}));
    // Data bytes after a one-byte status are dropped, however many come.
    msg("record");
    record({0xF8, 1, 2, 3, 4, 5, 6, 0x90, 60, 1});
    msg("stop");
    EXPECT_EQ(printed(), (std::vector<std::string>{"midiseq:", "(0) 248 0 0", "(0) 144 60 1"}));
}

TEST_F(Seq, ReadingStopsAtTheSequencesBounds)
{
    // Each file would grow the sequence by gigabytes of 65,535 ms fillers;
    // the total length is bounded, so the fillers are too.
    struct Case {
        // In the second case a jump of 2147480000 ms needs 32768 fillers of 65535 ms and then the
        // note. With the line before it and the step back after it that makes 32771 events, so a
        // limit of 32772 has room for one such jump but not for two.
        const char *what;
        std::string path;
        long most;  // events kept at most
    } cases[] = {
        {"one line 292 million years on", golden("huge-time.txt"), 0},
        {"times that go forth and back", scratch("forth-and-back.txt"), 32772},
        {"hours-long deltas at one tick a beat", golden("long-delays.mid"), 0},
        {"a system exclusive message past the bound", scratch("sysex-past.txt"), 0},
    };
    std::ofstream(scratch("sysex-past.txt")) << "932327203685001 240 1 2 3;\n70001 4 5 6;\n";
    {
        // The inner block closes the stream, so all 1000 lines are on disk before the loop reads
        // the file.
        std::ofstream out(scratch("forth-and-back.txt"));
        for (int i = 0; i < 1000; i++)
            out << (i % 2 ? "2147480000" : "0") << " 144 60 1;\n";
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kivtest::ConsoleCapture console;
        file("read", c.path);
        bool stopped = false;
        for (const std::string &t : console.texts())
            stopped |= t.find("sequence too long") != std::string::npos;
        // The stop must be reported on the console; a sequence cut short in silence fails the
        // test.
        EXPECT_TRUE(stopped) << ::testing::PrintToString(console.texts());
        std::vector<std::string> lines = printed();
        // The title line is taken off the count. A limit of 0 is raised to 1, so one event is
        // still accepted there.
        EXPECT_LE((long)lines.size() - 1, std::max(c.most, 1L));
    }
}

}  // namespace
