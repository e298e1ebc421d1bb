// Layer jpatcherlib/widgets; uses: the toolkit only.
// ToolbarCalendarComponent: a tiny month in the toolbar, six rows of seven
// 2 x 3 pixel cells, today's cell in the colour of today's state in the
// user's calendar of lessons; a click tells the item to open or close the
// calendar window. The item object answers through the functions it sets.
// Message thread.
#pragma once

#include "jpatcherlib/widgets/ToolbarControlComponent.h"

#include <functional>

class ToolbarCalendarComponent : public ToolbarControlComponent
{
public:
    ToolbarCalendarComponent(juce::Component *owner, void *itemObject, void *control);

    // The column (0..6) of the 1st of a month whose 1st falls on weekday
    // (0 Sunday .. 6 Saturday), in a week that starts on Monday or Sunday.
    static int firstColumn(int weekday, bool mondayFirst);
    // The cell (row, column) of a day of the month, or (-1, -1) past the
    // six rows.
    static juce::Point<int> cellOfDay(int day, int firstColumn);
    // The weekday of the 1st and the number of days of a month (1..12).
    static void monthInfo(int year, int month, int &firstWeekday, int &days);

    std::function<void()> clicked;
    std::function<bool()> calendarIsOpen;
    std::function<int()> todayState;  // 1 lesson step, 2 success, else none
    bool mondayFirst = false;

    void paint(juce::Graphics &g) override;
    void mouseDown(const juce::MouseEvent &e) override;
};
