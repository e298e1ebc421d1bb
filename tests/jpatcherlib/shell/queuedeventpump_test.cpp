// Events that Xlib has already read off the display reach the windows
// without waiting for another event from the display.

#include "kiv/kivapplication.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>

TEST(QueuedEventPump, EventsReadIntoTheQueueByARoundTripReachTheWindow)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    char report[128] = "";
    ASSERT_EQ(xevents_queueprobe(report, sizeof report), 0);
    EXPECT_EQ(std::string(report), "queued=1 before=0 pumped=1 after=1/1 again=0");
}
