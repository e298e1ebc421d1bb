// A window's refresh timer rests while nothing is to be painted, and what a
// repaint or an uncovered part asks for is painted all the same.

#include "kiv/kivapplication.h"

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>

TEST(WindowRefreshGate, RestsWhenIdleAndPaintsWhatRepaintsAndExposuresAsk)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    char report[128] = "";
    ASSERT_EQ(refreshgate_probe(report, sizeof report), 0);
    EXPECT_EQ(std::string(report), "gated=1 rested=1 woken=1 painted=1 rested=1 exposed=1");
}
