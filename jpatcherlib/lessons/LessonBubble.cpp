// LessonBubble: measured from the lesson's title, painted from its status.

#include "jpatcherlib/lessons/LessonBubble.h"

#include "jpatcherlib/lessons/lesson_record.h"
#include "jpatcherlib/lessons/lessonwindow.h"

#include "kiv/translation.h"

#include <algorithm>

namespace {

// Sizes, places and paints a small desktop window that describes one lesson. The constructor fixes
// the size from the title, showAt puts the window on the desktop and starts the timer, and the
// timer callback hides it without deleting it. The status is read again at each paint, while the
// width stays as measured at construction.
constexpr int kArrowLeft = 12;  // the arrow's tip, from the body's left edge

juce::String title_of(t_lesson *x)
{
    return juce::String::fromUTF8(x && x->title ? x->title->name : "");
}

}  // namespace

LessonBubble::LessonBubble(t_lesson *l) : lesson(l)
{
    setInterceptsMouseClicks(false, false);
    setAlwaysOnTop(true);
    const juce::Point<int> size = getContentSize();
    // The arrow's strip comes on top of the content's height: 78 + 6 makes the window 84 high, and
    // paint puts its text below that strip.
    setSize(size.x, size.y + arrowHeight);
}

LessonBubble::~LessonBubble() { stopTimer(); }

juce::Point<int> LessonBubble::getContentSize() const
{
    return {
        std::max(130, (int)lesson_jucefont(13.f, true).getStringWidthFloat(title_of(lesson)) + 15),
        78};
}

void LessonBubble::showAt(juce::Point<int> screen)
{
    // Shifted left so that the arrow's tip, not the window's corner, meets the point: for x = 200
    // the window starts at 188.
    setTopLeftPosition(screen.x - kArrowLeft, screen.y);
    addToDesktop(juce::ComponentPeer::windowIsTemporary |
                 juce::ComponentPeer::windowIgnoresKeyPresses |
                 juce::ComponentPeer::windowIgnoresMouseClicks);
    setVisible(true);
    startTimer(showMilliseconds);
}

void LessonBubble::paint(juce::Graphics &g)
{
    const float w = (float)getWidth();
    const float a = (float)arrowHeight;
    juce::Path body;
    body.addRoundedRectangle(0.5f, a + 0.5f, w - 1.f, (float)getHeight() - a - 1.f, 4.f);
    // The base runs from x = 6 to 18 at y = 7, half a pixel inside the body's top edge at 6.5, so
    // no gap shows between arrow and body.
    body.addTriangle((float)kArrowLeft - a, a + 1.f, (float)kArrowLeft, 0.5f, (float)kArrowLeft + a,
                     a + 1.f);
    g.setColour(lesson_jucecolour("toolbar_background_active"));
    g.fillPath(body);
    g.setColour(lesson_jucecolour("toolbar_enabled_off"));
    g.strokePath(body, juce::PathStrokeType(1.f));

    const int width = getWidth(), top = arrowHeight;
    long code = LESSON_NOTSTARTED;
    lesson_getstatus(lesson, nullptr, &code);
    g.setFont(lesson_jucefont(12.f, false));
    g.setColour(lesson_jucecolour(lesson_statuscolorname(code)));
    g.drawText(juce::String::fromUTF8(lesson_statustext(code)), 5, top + 3, width - 3, 15,
               juce::Justification::centredLeft, true);
    g.setFont(lesson_jucefont(13.f, true));
    g.setColour(juce::Colours::white);
    g.drawText(title_of(lesson), 5, top + 20, width - 3, 18, juce::Justification::centredLeft,
               true);
    if (lesson && lesson->estimatedtime != 0) {
        g.setFont(lesson_jucefont(12.f, false));
        g.setColour(lesson_jucecolour("patcherbrowser_results_textcolor"));
        g.drawText(juce::String(lesson->estimatedtime) + " " +
                       juce::String::fromUTF8(str_tr("minutes")),
                   5, top + 45, width - 3, 15, juce::Justification::centredLeft, true);
    }
}

void LessonBubble::timerCallback()
{
    // A juce::Timer repeats until stopped; stopping it here makes it fire once per showing.
    stopTimer();
    setVisible(false);
}
