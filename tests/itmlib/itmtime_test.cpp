// Time-base clocks and time values: events fire at their ticks through the
// time base's scheduler, move with a seek (onto their grid when quantized),
// quantized delays land on the grid, a rate-limited schedule runs at most once
// per value, and values follow the tempo and the time signature.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/itm.h"
#include "kiv/itmclock.h"
#include "kiv/itmtime.h"
#include "kiv/obex.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "support/console_capture.h"
#include "support/test_classes.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kivtest::as_method;

// An owner of time values that runs on a scheduler the test drives.
struct owner {
    object ob;
    void *obex;
    // Both vectors belong to the fixture. The owner just points to them, so SetUp must set the
    // pointers before a task runs.
    std::vector<double> *fired;  // scheduler times of the tick task
    t_itm *tb;                   // the time base whose position a task reads
    std::vector<double> *positions;
};

kivclass *owner_class()
{
    // The static local runs the lambda once per process, so the class is registered a single time
    // however many tests ask for it.
    static kivclass *c = [] {
        kivclass *k =
            class_new("itmtime_test_owner", nullptr, nullptr, (long)sizeof(owner), nullptr, 0);
        // The library has to know where the obex pointer lies in the struct before SetUp can store
        // the scheduler on an owner.
        class_obexoffset_set(k, (long)offsetof(owner, obex));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void owner_tick(owner *x, long)
{
    double now = 0;
    // The scheduler is looked up through the owner, where SetUp stored it under "#S". The recorded
    // number is scheduler time in ms, not a tick position.
    scheduler_gettime(scheduler_fromobject(x), &now);
    x->fired->push_back(now);
}

// Records the tick position and then, through owner_tick, the scheduler time, so entry i of both
// vectors describes the same event.
void owner_event(owner *x)
{
    x->positions->push_back(itm_getticks(x->tb));
    owner_tick(x, 0);
}

// A scheduler with logical time only, at 1000 ms, and a running time base on it.
class TimeValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sched = scheduler_new();
        // With logical time the scheduler's clock moves when a test sets or runs it and not with
        // the real clock, so the tests can compare exact times.
        scheduler_uselogicaltime(sched);
        scheduler_settime(sched, 1000);
        tb = itm_new(gensym("itmtime_test"), sched, nullptr);
        itm_reference(tb);
        o = (owner *)object_alloc(owner_class());
        // Without this entry the time values and clocks made for the owner would not be tied to
        // the scheduler that the tests step.
        object_obex_store(o, gensym("#S"), (object *)sched);
        o->fired = &fired;
        o->positions = &positions;
        o->tb = tb;
    }
    // The time values were made with the owner as their object, so they go first, then the owner,
    // and last the reference to the time base.
    void TearDown() override
    {
        for (t_timeobject *t : values)
            time_free(t);
        object_free(o);
        itm_dereference(tb);
    }

    // Makes a time value without a clock. The text arrives as one symbol atom, so "4n" or "2.1.0"
    // can be given but a number is not passed as an integer. The size of the list gives each value
    // a name of its own on the owner.
    t_timeobject *value(const char *text, long flags)
    {
        t_timeobject *t =
            time_new((object *)o, gensym(("v" + std::to_string(values.size())).c_str()),
                     as_method(owner_tick), flags);
        // Values in this list are freed by TearDown, so a test must not free them itself.
        values.push_back(t);
        atom a;
        atom_setsym(&a, gensym(text));
        time_setvalue(t, gensym("list"), 1, &a);
        return t;
    }

    // A value with clocks that call time_tick, set to a number and a unit.
    t_timeobject *clocked_value(long number, const char *unit)
    {
        // The clock and queue flags are what lets time_schedule and its relatives run owner_tick
        // later; value() makes its objects without them unless asked.
        t_timeobject *t =
            time_new((object *)o, gensym(("c" + std::to_string(values.size())).c_str()),
                     as_method(owner_tick), TIME_FLAGS_USECLOCK | TIME_FLAGS_USEQUEUE);
        values.push_back(t);
        atom a[2];
        atom_setlong(a, number);
        atom_setsym(a + 1, gensym(unit));
        time_setvalue(t, gensym("list"), 2, a);
        return t;
    }

    double now()
    {
        double t = 0;
        scheduler_gettime(sched, &t);
        return t;
    }

    // Runs the scheduler in 1 ms steps up to the time.
    void run_to(double t)
    {
        // The first step is 1 ms after the current time, so a target that is not at least that far
        // ahead runs nothing. Small steps let each event run near its due time instead of in one
        // large jump.
        for (double at = now() + 1; at <= t; at += 1)
            scheduler_run(sched, at);
    }

    t_scheduler *sched = nullptr;
    t_itm *tb = nullptr;
    owner *o = nullptr;
    std::vector<t_timeobject *> values;
    std::vector<double> fired, positions;
};

TEST_F(TimeValues, NoteValueReadsInTicksAndFollowsTheTempo)
{
    t_timeobject *t = value("4n", 0);
    EXPECT_DOUBLE_EQ(time_getticks(t), 480.0);
    EXPECT_DOUBLE_EQ(time_getms(t), 500.0);
    // A note value is not fixed because its length in ms changes with the tempo.
    EXPECT_EQ(time_isfixedunit(t), 0);
    EXPECT_EQ(time_getunit(t), gensym("notevalues"));
    // The value follows the global time base, not the fixture's tb, as time_getitm shows at the
    // end. Its 480 ticks stay and just the ms change. The tempo is put back to 120 because other
    // tests share the global time base.
    ASSERT_EQ(itm_settempo(itm_getglobal(), 60), 0);
    EXPECT_DOUBLE_EQ(time_getms(t), 1000.0);
    itm_settempo(itm_getglobal(), 120);

    // With the ticks-only flag a bare number means ticks, so 500 is not taken as ms.
    t_timeobject *ticks = time_new((object *)o, gensym("ticks"), nullptr, TIME_FLAGS_TICKSONLY);
    values.push_back(ticks);
    atom n;
    atom_setlong(&n, 500);
    time_setvalue(ticks, gensym("list"), 1, &n);
    EXPECT_DOUBLE_EQ(time_getticks(ticks), 500.0);
    EXPECT_EQ(time_getunit(ticks), gensym("ticks"));
    // A selector other than "list" is the value itself.
    EXPECT_EQ(time_setvalue(ticks, gensym("8nt"), 0, nullptr), 0);
    EXPECT_DOUBLE_EQ(time_getticks(ticks), 160.0);
    // The name given to time_new finds the value again on its owner.
    EXPECT_EQ(time_getnamed((object *)o, gensym("ticks")), ticks);
    EXPECT_EQ(time_getitm(ticks), itm_getglobal());
}

TEST_F(TimeValues, BadTextKeepsTheOldValue)
{
    t_timeobject *t = value("250", 0);
    t = values.back();
    atom ms;
    // This sets 250 as an integer, which a value without the ticks-only flag reads as ms. That is
    // a fixed unit, since no tempo is involved.
    atom_setlong(&ms, 250);
    time_setvalue(t, gensym("list"), 1, &ms);
    EXPECT_DOUBLE_EQ(time_getms(t), 250.0);
    EXPECT_EQ(time_isfixedunit(t), 1);
    // A selector that cannot be parsed returns -1, and the 250 ms set before stay.
    EXPECT_EQ(time_setvalue(t, gensym("bogus"), 0, nullptr), -1);
    EXPECT_DOUBLE_EQ(time_getms(t), 250.0);
}

// The result is the delay in ticks that ends on the 480 grid, and each case lands on 1440. From
// 1000 a "4n" would end at 1480 and is pulled back by 40; from 1100 an "8n" would end at 1340 and
// is pushed on by 100. A zero value at 1000 goes forward, as 960 has passed, and at 1440 it needs
// no delay.
TEST_F(TimeValues, QuantizedDelaysLandOnTheGrid)
{
    t_timeobject *q = value("4n", 0);
    struct Case {
        const char *value;
        double position, delay;
    } cases[] = {
        {"0", 1000, 440}, {"0", 1430, 10}, {"4n", 1000, 440}, {"8n", 1100, 340}, {"0", 1440, 0},
    };
    for (const Case &c : cases) {
        t_timeobject *t = time_new((object *)o, gensym("q"), nullptr, TIME_FLAGS_TICKSONLY);
        atom a;
        // Zero is given as a number and the note values as symbols. The ticks-only flag makes the
        // number mean ticks.
        if (c.value[0] == '0')
            atom_setlong(&a, 0);
        else
            atom_setsym(&a, gensym(c.value));
        time_setvalue(t, gensym("list"), 1, &a);
        // The time base is paused here, so the position stays exactly where the seek puts it while
        // the delay is worked out.
        itm_seek(tb, 0, itm_getticks(tb), c.position);
        EXPECT_DOUBLE_EQ(time_calcquantize(t, tb, q), c.delay) << c.value << " at " << c.position;
        // Freed in the loop and therefore kept out of the list, which TearDown frees.
        time_free(t);
    }
}

TEST_F(TimeValues, TimeBaseClocksFireAtTheirTicksAndMoveWithASeek)
{
    itm_resume(tb);
    itm_seek(tb, 0, 0, 1000);
    t_itmclock *plain = itmclock_new(o, nullptr, as_method(owner_event), nullptr, 0);
    t_itmclock *grid = itmclock_new(o, nullptr, as_method(owner_event), nullptr, 0);
    // The first clock is set to an absolute tick. The second is given a delay of 200 from 1000 and
    // a grid of 480, so both aim at 1200 before the seek.
    itmclock_set(plain, tb, nullptr, 1200);
    itmclock_delay(grid, tb, nullptr, 200, 480);
    // The seek keeps the 200 ticks each clock had left. The plain one moves to 5200, while the
    // quantized one moves on to the next multiple of 480, which is 5280.
    itm_seek(tb, 0, 1000, 5000);
    run_to(now() + 400);  // 384 ticks at 120 bpm
    EXPECT_EQ(positions, (std::vector<double>{5200, 5280}));

    // A quantized delay from 1000 fires on 1440.
    positions.clear();
    itm_seek(tb, 0, itm_getticks(tb), 1000);
    t_timeobject *zero = time_new((object *)o, gensym("zero"), nullptr, TIME_FLAGS_TICKSONLY);
    t_timeobject *q = value("4n", 0);
    atom a;
    atom_setlong(&a, 0);
    time_setvalue(zero, gensym("list"), 1, &a);
    // From 1000 the calculated delay is 440 ticks, which ends on 1440, already a multiple of the
    // 480 grid.
    itmclock_delay(plain, tb, nullptr, time_calcquantize(zero, tb, q), 480);
    run_to(now() + 500);  // 440 ticks are 458 ms
    EXPECT_EQ(positions, (std::vector<double>{1440}));
    // Unset clocks never fire.
    positions.clear();
    // Ten ticks are a little over 10 ms at 120 bpm, so the clock would have fired within the 50 ms
    // run if it were still set.
    itmclock_delay(plain, tb, nullptr, 10, 0);
    itmclock_unset(plain);
    run_to(now() + 50);
    EXPECT_TRUE(positions.empty());
    time_free(zero);
    // The clocks call owner_event on the owner, so they are freed before TearDown frees it.
    itmclock_free(plain);
    itmclock_free(grid);
}

TEST_F(TimeValues, RegularEventsFireUpToThreeTicksEarly)
{
    itm_resume(tb);
    itm_seek(tb, 0, 0, 100);
    std::vector<t_itmclock *> clocks;
    // 110 and 112 are 2 ticks apart and can share a scheduler turn; 114 is 4 ticks after 110 and
    // cannot.
    for (double tick : {110.0, 112.0, 114.0}) {
        clocks.push_back(itmclock_new(o, nullptr, as_method(owner_event), nullptr, 0));
        itmclock_set(clocks.back(), tb, nullptr, tick);
    }
    // 30 ms are 28.8 ticks at 120 bpm, which takes the position from 100 past the last event at
    // 114. An event that runs early still reads its own tick as the position.
    run_to(now() + 30);
    EXPECT_EQ(positions, (std::vector<double>{110, 112, 114}));
    // 112 rode along with 110; 114, more than 3 ticks on, had its own turn.
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_DOUBLE_EQ(fired[0], fired[1]);
    EXPECT_GT(fired[2], fired[1]);
    for (t_itmclock *c : clocks)
        itmclock_free(c);
}

TEST_F(TimeValues, PausedTimeBaseHoldsItsEvents)
{
    itm_seek(tb, 0, 0, 100);
    t_itmclock *c = itmclock_new(o, nullptr, as_method(owner_event), nullptr, 0);
    itmclock_set(c, tb, nullptr, 200);
    // Scheduler time passes while the time base stands still, so the event at 200 stays pending
    // and is not lost.
    run_to(now() + 500);
    EXPECT_TRUE(positions.empty());
    itm_resume(tb);
    // The position is still 100 after the pause. The 100 ticks left take about 104 ms, within the
    // 150 ms run.
    run_to(now() + 150);
    EXPECT_EQ(positions, (std::vector<double>{200}));
    itmclock_free(c);
}

TEST_F(TimeValues, RateLimitedScheduleRunsOncePerValue)
{
    t_timeobject *t = clocked_value(100, "ms");
    // The scheduler is run before each new request, so a task that has come due fires first. The
    // 101 requests, one per 10 ms, end in 11 runs: one at 1000 and then one per 100 ms up to and
    // including 2000.
    for (double at = 1000; at <= 2000; at += 10) {
        scheduler_run(sched, at);
        time_schedule_limit(t, nullptr);
    }
    ASSERT_EQ(fired.size(), 11u);
    for (size_t i = 0; i < fired.size(); i++)
        EXPECT_DOUBLE_EQ(fired[i], 1000.0 + 100.0 * (double)i);
}

TEST_F(TimeValues, FixedValueSchedulesOnTheSchedulerAndStops)
{
    // 2 hz is a period of 500 ms, so the task scheduled at 1000 fires at 1500.
    t_timeobject *t = clocked_value(2, "hz");
    time_schedule(t, nullptr);
    run_to(1600);
    EXPECT_EQ(fired, (std::vector<double>{1500}));
    time_schedule(t, nullptr);
    // The second schedule, made at 1600, would be due at 2100. The run to 2200 goes past that, and
    // the count stays at 1 because of the stop.
    time_stop(t);
    run_to(2200);
    EXPECT_EQ(fired.size(), 1u);
}

// Runs in a fresh process: it needs the global transport at its start-up tempo
// and signature, which other tests change.
TEST_F(TimeValues, SignatureChangeMovesAPositionNotYetReached)
{
    kivtest::in_fresh_process([&] {
        // The location flag makes the text a position counted from bar 1, so 2.1.0 is one bar from
        // the start: 1920 ticks in 4/4 and 1440 in 3/4.
        t_timeobject *t = value("2.1.0", TIME_FLAGS_LOCATION);
        EXPECT_DOUBLE_EQ(time_getticks(t), 1920.0);
        // This value has no permanent flag, and the test asks it to listen before the signature
        // changes.
        time_listen(t, nullptr, 0);
        itm_settimesignature(itm_getglobal(), 3, 4, 0);
        EXPECT_DOUBLE_EQ(time_getticks(t), 1440.0);
        itm_settimesignature(itm_getglobal(), 4, 4, 0);
    });
}

// Runs in a fresh process: it needs the global transport at its start-up tempo
// and signature, which other tests change.
TEST_F(TimeValues, PermanentPositionsFollowTheSignatureUnasked)
{
    kivtest::in_fresh_process([&] {
        // With the permanent flag there is no call to time_listen or time_schedule. 3.1.0 is two
        // bars from the start: 3840 ticks in 4/4 and 2880 in 3/4.
        t_timeobject *t = value("3.1.0", TIME_FLAGS_LOCATION | TIME_FLAGS_PERMANENT |
                                             TIME_FLAGS_USECLOCK | TIME_FLAGS_USEQUEUE);
        EXPECT_DOUBLE_EQ(time_getticks(t), 3840.0);
        kivtest::ConsoleCapture console;
        // The dump shows that the pending event itself sits at the tick, which time_getticks alone
        // would not prove.
        itm_dump(itm_getglobal());
        EXPECT_TRUE(console.contains("time 3840.00")) << ::testing::PrintToString(console.texts());
        itm_settimesignature(itm_getglobal(), 3, 4, 0);
        EXPECT_DOUBLE_EQ(time_getticks(t), 2880.0);
        // Clearing drops the first dump, so the next check can match nothing but the new one.
        console.clear();
        itm_dump(itm_getglobal());
        EXPECT_TRUE(console.contains("time 2880.00")) << ::testing::PrintToString(console.texts());
        itm_settimesignature(itm_getglobal(), 4, 4, 0);
    });
}

TEST_F(TimeValues, ValuesPrintInTheirUnit)
{
    t_timeobject *t = value("8nt", 0);
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(time_getvalue(t, &count, &atoms), 0);
    // The count is asserted first because the second atom is read below. The value prints as its
    // note name and unit, not as 160 ticks.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(atom_getsym(atoms), gensym("8nt"));
    EXPECT_EQ(atom_getsym(atoms + 1), gensym("notevalues"));
    sysmem_freeptr(atoms);
}

// An owner whose class carries a time attribute "delay" with every companion;
// "reschedule" records the time values it is asked to schedule again.
struct timed_owner {
    object ob;
    void *obex;
    t_timeobject *delay;
    // Points to a vector in the test, which must be set before a change of transport calls
    // "reschedule".
    std::vector<t_timeobject *> *rescheduled;
};

void timed_owner_reschedule(timed_owner *x, t_timeobject *t) { x->rescheduled->push_back(t); }

kivclass *timed_owner_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("itmtime_test_timed", nullptr, nullptr, (long)sizeof(timed_owner),
                                nullptr, 0);
        class_obexoffset_set(k, (long)offsetof(timed_owner, obex));
        // The library finds this method by its name when it has moved the owner's values to
        // another transport.
        class_addmethod(k, as_method(timed_owner_reschedule), "reschedule", ATOM_CANT, 0);
        // The flags choose which companion attributes are added next to "delay": "lookahead",
        // "defer", "transport" and "eventlist", all used in the test below.
        class_time_addattr(k, "delay", "Delay Time",
                           TIME_FLAGS_LOOKAHEAD | TIME_FLAGS_USEQUEUE | TIME_FLAGS_TRANSPORT |
                               TIME_FLAGS_EVENTLIST);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Reads each atom as a symbol, so it fits results without numbers.
std::vector<std::string> symbols_of(long count, atom *atoms)
{
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(atom_getsym(atoms + i)->name);
    return out;
}

TEST(TimeAttributes, ClassAttributeReadsAndWritesTheOwnersTimeValue)
{
    timed_owner *o = (timed_owner *)object_alloc(timed_owner_class());
    ASSERT_NE(o, nullptr);
    std::vector<t_timeobject *> rescheduled;
    o->rescheduled = &rescheduled;
    // The name has to be the attribute's name, "delay", for reads and writes of the attribute to
    // reach this time value.
    o->delay =
        time_new((object *)o, gensym("delay"), nullptr, TIME_FLAGS_USECLOCK | TIME_FLAGS_USEQUEUE);
    atom a[2];
    atom_setsym(a, gensym("4n"));
    // The count is 1, so the second atom, not set yet, is not read. The unit comes from the text
    // "4n" itself.
    ASSERT_EQ(object_attr_setvalueof(o, gensym("delay"), 1, a), 0);
    EXPECT_DOUBLE_EQ(time_getticks(o->delay), 480.0);
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(object_attr_getvalueof(o, gensym("delay"), &count, &atoms), 0);
    EXPECT_EQ(symbols_of(count, atoms), (std::vector<std::string>{"4n", "notevalues"}));
    // Each read hands over an array that the caller releases. The pointer and count are set back
    // to null and 0 before the next read.
    sysmem_freeptr(atoms);
    atom_setlong(a, 250);
    atom_setsym(a + 1, gensym("ms"));
    ASSERT_EQ(object_attr_setvalueof(o, gensym("delay"), 2, a), 0);
    EXPECT_DOUBLE_EQ(time_getms(o->delay), 250.0);

    // The attribute attributes describe it as a time.
    struct AttrAttr {
        const char *attr, *name;
        std::vector<std::string> value;
    };
    const AttrAttr expected[] = {
        {"delay", "style", {"time"}},
        {"delay", "label", {"Delay Time"}},
        {"delay", "category", {"Timing"}},
        {"delay",
         "units",
         {"ms", "hh:mm:ss", "ticks", "bars.beats.units", "notevalues", "hz", "samples"}},
        {"lookahead", "timeobj", {"delay"}},
        {"defer", "style", {"onoff"}},
        {"transport", "label", {"Transport"}},
        {"eventlist", "label", {"Event List"}},
    };
    for (const AttrAttr &e : expected) {
        count = 0;
        atoms = nullptr;
        ASSERT_EQ(object_attr_attr_getvalueof(o, gensym(e.attr), gensym(e.name), &count, &atoms), 0)
            << e.attr << " " << e.name;
        EXPECT_EQ(symbols_of(count, atoms), e.value) << e.attr << " " << e.name;
        sysmem_freeptr(atoms);
    }

    // The companions act on the same time value.
    ASSERT_EQ(object_attr_setfloat(o, gensym("lookahead"), 5.0), 0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(o, gensym("lookahead")), 5.0);
    ASSERT_EQ(object_attr_setfloat(o, gensym("defer"), 1.0), 0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(o, gensym("defer")), 1.0);
    ASSERT_EQ(object_attr_setsym(o, gensym("eventlist"), gensym("verse")), 0);
    EXPECT_EQ(object_attr_getsym(o, gensym("eventlist")), gensym("verse"));

    // A transport of another name moves the owner's values there and asks the
    // owner to schedule each again; the default is shown as "<default>".
    EXPECT_EQ(object_attr_getsym(o, gensym("transport")), gensym("<default>"));
    // The name is new, so setting it makes a time base, which the lookup below finds without
    // asking for one to be made.
    ASSERT_EQ(object_attr_setsym(o, gensym("transport"), gensym("itmtime_test_band")), 0);
    EXPECT_EQ(object_attr_getsym(o, gensym("transport")), gensym("itmtime_test_band"));
    EXPECT_EQ(time_getitm(o->delay),
              itm_getnamed(gensym("itmtime_test_band"), nullptr, nullptr, 0));
    EXPECT_EQ(rescheduled, (std::vector<t_timeobject *>{o->delay}));
    // Setting the current name again must not call "reschedule", so the vector keeps its single
    // entry.
    ASSERT_EQ(object_attr_setsym(o, gensym("transport"), gensym("itmtime_test_band")), 0);
    EXPECT_EQ(rescheduled.size(), 1u) << "the same transport moves nothing";
    // Going back to the default takes the value off the named time base. Nothing else refers to
    // that one, so it is released and its name finds nothing.
    ASSERT_EQ(object_attr_setsym(o, gensym("transport"), gensym("<default>")), 0);
    EXPECT_EQ(time_getitm(o->delay), itm_getglobal());
    EXPECT_EQ(itm_getnamed(gensym("itmtime_test_band"), nullptr, nullptr, 0), nullptr)
        << "the time base nobody uses any more is released";
    // This test has no fixture, so it frees the time value itself, before the owner it was made
    // for.
    time_free(o->delay);
    object_free(o);
}

}  // namespace
