// What the run-only program hands a plug-in host: the MIDI event buffer of
// its plug-in wrapper and the time-base record.

#include "kiv/itm_sync.h"
#include "kiv/midieventbuf.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(RunOnlyHost, MidiEventBufferKeepsItsEventsAndRefusesOneTooMany)
{
    // Room for two events of four bytes each: the third append returns -1 and leaves the count and
    // both stored events as they were.
    t_midieventbuf *b = midieventbuf_new(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(midieventbuf_isempty(b), 1);
    const uint8_t on[4] = {0x90, 60, 100, 0}, off[4] = {0x80, 60, 0, 0}, cc[4] = {0xB0, 7, 1, 0};
    EXPECT_EQ(midieventbuf_append(b, on), 0);
    EXPECT_EQ(midieventbuf_append(b, off), 0);
    EXPECT_EQ(midieventbuf_append(b, cc), -1);
    EXPECT_EQ(b->count, 2);
    // The caller holds the read position: getnext moves it on by one event per call and returns -1
    // once both have been read.
    long index = 0;
    uint8_t event[4];
    ASSERT_EQ(midieventbuf_getnext(b, &index, event), 0);
    EXPECT_EQ(memcmp(event, on, 4), 0);
    ASSERT_EQ(midieventbuf_getnext(b, &index, event), 0);
    EXPECT_EQ(memcmp(event, off, 4), 0);
    EXPECT_EQ(midieventbuf_getnext(b, &index, event), -1);
    // Valid positions run from 0 to count - 1, so 2 is out of range here, and after the clear even
    // 0 is.
    EXPECT_EQ(midieventbuf_nth(b, 2), nullptr);
    midieventbuf_clear(b);
    EXPECT_EQ(midieventbuf_isempty(b), 1);
    EXPECT_EQ(midieventbuf_nth(b, 0), nullptr);
    midieventbuf_free(b);
    EXPECT_EQ(midieventbuf_new(0), nullptr);
}

TEST(RunOnlyHost, TheHostRecordCountsSamplesPerBeatAt44100)
{
    t_itm *tb = itm_getglobal();
    ASSERT_NE(tb, nullptr);
    itm_settempo(tb, 120.0);
    itm_settimesignature(tb, 3, 8, 0);
    t_itm_hostsync rec;
    // Filled with 0xff bytes so that the zeros checked at the end must have been written by
    // itm_syncproc.
    memset(&rec, 0xff, sizeof rec);
    itm_syncproc(tb, &rec);
    EXPECT_DOUBLE_EQ(rec.tempo, 120.0);
    // At 120 beats a minute a beat lasts 0.5 seconds, and 0.5 * 44100 = 22050 samples.
    EXPECT_DOUBLE_EQ(rec.samplesperbeat, 22050.0);
    EXPECT_EQ(rec.tsnumerator, 3);
    EXPECT_EQ(rec.tsdenominator, 8);
    EXPECT_DOUBLE_EQ(rec.beatfraction, 0.5);
    EXPECT_EQ(rec.flags, 0x1e);
    EXPECT_EQ(rec.reserved[0], 0.0);
    EXPECT_EQ(rec.hostvalue, 0.0);
}
