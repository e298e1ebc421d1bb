// ToolbarCalendarComponent: the month's cells from the system clock, the
// week's first day, today's state colour. Message thread.

#include "jpatcherlib/widgets/ToolbarCalendarComponent.h"

#include "jpatcherlib/widgets/WidgetEnvironment.h"

// Paints the current month as a grid of small cells and reports clicks through a function member.
// paint reads the clock afresh each time, takes the month's shape from monthInfo, shifts it with
// firstColumn and places each day through cellOfDay. The three helpers are static and hold no
// state, so they depend on their arguments alone.
ToolbarCalendarComponent::ToolbarCalendarComponent(juce::Component *o, void *item, void *c)
    : ToolbarControlComponent(o, item, c)
{}

int ToolbarCalendarComponent::firstColumn(int weekday, bool mondayFirst)
{
    if (!mondayFirst)
        return weekday;
    // With Monday first, Monday 1 becomes column 0 and Saturday 6 becomes 5, while Sunday 0 wraps
    // round to 6.
    return weekday == 0 ? 6 : weekday - 1;
}

juce::Point<int> ToolbarCalendarComponent::cellOfDay(int day, int first)
{
    // With the 1st in column 6, day 31 has index 36, which is column 1 of row 5; so no month runs
    // past the 42 cells.
    const int index = first + day - 1;
    if (day < 1 || index >= 42)
        return {-1, -1};
    return {index % 7, index / 7};
}

void ToolbarCalendarComponent::monthInfo(int year, int month, int &firstWeekday, int &days)
{
    // juce::Time counts months from 0, hence the minus one; noon keeps the date clear of clock
    // changes around midnight.
    const juce::Time first(year, month - 1, 1, 12, 0);
    firstWeekday = first.getDayOfWeek();
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when 400 divides them: 2000 is, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    days = month == 2 && leap ? 29 : lengths[(month - 1) % 12];
}

void ToolbarCalendarComponent::paint(juce::Graphics &g)
{
    const juce::Time now = juce::Time::getCurrentTime();
    int weekday = 0, days = 0;
    monthInfo(now.getYear(), now.getMonth() + 1, weekday, days);
    const int first = firstColumn(weekday, mondayFirst);
    juce::Colour on, off, disabled;
    getForegroundColours(on, off);
    getDisabledColour(disabled);
    const juce::Colour base = calendarIsOpen && calendarIsOpen() ? on : off;
    const int state = todayState ? todayState() : 0;
    const juce::Colour today =
        state == 1   ? kivwidgets::namedColour("lesson_step_circle", juce::Colour(255, 170, 0))
        : state == 2 ? kivwidgets::namedColour("calendar_success", juce::Colour(100, 200, 100))
                     : disabled;
    // Seven columns at a pitch of 3 less the last gap are 20 pixels wide, and five rows at a pitch
    // of 4 are 19 high, hence the offsets 10 and 9.
    const int x0 = getWidth() / 2 - 10, y0 = getHeight() / 2 - 9;
    for (int day = 1; day <= days; ++day) {
        const juce::Point<int> cell = cellOfDay(day, first);
        if (cell.x < 0)
            break;
        g.setColour(day == now.getDayOfMonth() ? today : base);
        g.fillRect(x0 + 3 * cell.x, y0 + 4 * cell.y, 2, 3);
    }
}

void ToolbarCalendarComponent::mouseDown(const juce::MouseEvent &e)
{
    if (isContextClick(e) || e.mods.isAltDown())
        return;
    if (clicked)
        clicked();
    // The click may have changed what calendarIsOpen answers, and paint asks it again.
    repaint();
}
