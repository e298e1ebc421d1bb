// The toolkit's font list built on a worker at start-up: a thread that begins
// the list before the worker has built it is counted and waits for the worker
// (the list is a singleton without a lock), and one that begins it after the
// program waited for the worker is not held.

#include "probes/probes.h"

#include <gtest/gtest.h>

TEST(ToolkitFonts, AThreadThatBeginsTheListBeforeTheWorkerBuiltItWaitsForIt)
{
    long early = -1, returnedWhileHeld = -1, afterWait = -1;
    toolkitfonts_earlyprobe(&early, &returnedWhileHeld, &afterWait);
    EXPECT_EQ(early, 1);
    EXPECT_EQ(returnedWhileHeld, 0);
    EXPECT_EQ(afterWait, 1);
}
