// Toolbar items: the calendar's cells (leap years, weeks from Monday) and
// the zoom label and menu (truncated percentages, ticks, dismissal).

#include "jpatcherlib/widgets/ToolbarCalendarComponent.h"
#include "jpatcherlib/widgets/ToolbarViewZoomMenuComponent.h"

#include <gtest/gtest.h>

namespace {

// Checks the calendar's arithmetic and the zoom control's label, ticks and menu handling. The
// calendar goes from a year and month to a weekday and day count, from there to the first day's
// column, and then to a cell for each day. The zoom part first tests the static helpers, then
// sends presses to a component whose menu is replaced by a lambda returning a chosen id.
TEST(ToolbarCalendar, MonthsFillTheirCellsFromTheWeeksFirstDay)
{
    // The year 2000 is a leap year although it ends a century, because it divides by 400.
    struct Case {
        int year, month;
        bool mondayFirst;
        int days, firstColumn;
    } cases[] = {
        {2024, 2, false, 29, 4},  // a leap February starting on Thursday
        {2023, 2, false, 28, 3},
        {2026, 11, true, 30, 6},  // starts on Sunday: the last column for Monday-first
        {2026, 11, false, 30, 0},
        {2000, 2, false, 29, 2},
    };
    for (const Case &c : cases) {
        int weekday = -1, days = 0;
        ToolbarCalendarComponent::monthInfo(c.year, c.month, weekday, days);
        EXPECT_EQ(days, c.days) << c.year << "-" << c.month;
        EXPECT_EQ(ToolbarCalendarComponent::firstColumn(weekday, c.mondayFirst), c.firstColumn)
            << c.year << "-" << c.month;
    }
    EXPECT_EQ(ToolbarCalendarComponent::cellOfDay(1, 6), juce::Point<int>(6, 0));
    EXPECT_EQ(ToolbarCalendarComponent::cellOfDay(2, 6), juce::Point<int>(0, 1));
    // The cell index is the first column plus the day less one: 6 + 30 = 36, which is row 5,
    // column 1 in rows of seven. Day 37 gives 42, the first index beyond the six rows.
    EXPECT_EQ(ToolbarCalendarComponent::cellOfDay(31, 6), juce::Point<int>(1, 5));
    EXPECT_EQ(ToolbarCalendarComponent::cellOfDay(37, 6).x, -1) << "past the sixth row";
}

TEST(ToolbarZoom, TheLabelTruncatesAndTheMenuTicksOnlyAListedZoom)
{
    struct Case {
        double zoom;
        const char *label;
        int ticked;  // id, 0 none
    } cases[] = {{1.0, "100%", 4}, {1.256, "125%", 5}, {0.999, "99%", 0}, {2.0, "200%", 7}};
    for (const Case &c : cases) {
        EXPECT_EQ(ToolbarViewZoomMenuComponent::label(c.zoom), c.label);
        // Ids are positions in the list counted from one, so 100 is id 4. The truncated percentage
        // is what is compared: 1.256 becomes 125 and ticks id 5, while 0.999 becomes 99 and ticks
        // nothing.
        int ticked = 0;
        for (const auto &e : ToolbarViewZoomMenuComponent::menuEntries(
                 {25, 50, 75, 100, 125, 150, 200, 300, 400}, c.zoom))
            if (e.ticked)
                ticked = e.id;
        EXPECT_EQ(ticked, c.ticked) << c.zoom;
    }
    ToolbarViewZoomMenuComponent zoom(nullptr, nullptr, nullptr);
    zoom.setSize(60, 24);
    double set = -1;
    int answer = 7;
    // Returns at once in place of a real menu. answer is captured by reference, so changing it
    // below changes what the next press gets.
    zoom.showMenu = [&](const auto &, juce::Rectangle<int>) { return answer; };
    zoom.setZoomFactor = [&](double z) { set = z; };
    auto press = [&](juce::ModifierKeys mods) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f},
                                mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &zoom, &zoom, juce::Time(),
                                {5.0f, 5.0f}, juce::Time(), 1, false);
    };
    zoom.mouseDown(press({}));
    // Id 7 is the seventh entry, 200 percent, which arrives as the factor 2.0.
    EXPECT_DOUBLE_EQ(set, 2.0);
    set = -1;
    answer = 0;
    zoom.mouseDown(press({}));
    EXPECT_EQ(set, -1) << "a dismissed menu changes nothing";
    // Back to an id that would set a zoom; with 0 left in place, a menu opened by mistake would go
    // unnoticed.
    answer = 7;
    zoom.mouseDown(press(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ(set, -1) << "a context click opens nothing";
}

}  // namespace
