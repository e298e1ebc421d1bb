// Layer jpatcherlib/lessons. LessonBubble: the bubble a level bar's square
// shows while hovered: the lesson's status in its colour, its title and its
// estimated minutes, in a rounded body under a small arrow whose tip is the
// point it describes. A temporary desktop window that ignores keys and
// clicks; it hides itself 2.5 seconds after it shows. The browser that made
// it deletes it. Message thread.

#pragma once

#include "kiv/lesson.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LessonBubble : public juce::Component, private juce::Timer
{
public:
    static constexpr int showMilliseconds = 2500;
    static constexpr int arrowHeight = 6;

    explicit LessonBubble(t_lesson *lesson);
    ~LessonBubble() override;

    // Shows the bubble below a screen point, the arrow's tip on it, and
    // starts its timer.
    void showAt(juce::Point<int> screen);
    // The content's size: as wide as the bold title and a margin, at least
    // 130, and 78 high.
    juce::Point<int> getContentSize() const;

    void paint(juce::Graphics &g) override;

    t_lesson *getLesson() const noexcept { return lesson; }

private:
    void timerCallback() override;

    t_lesson *lesson;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LessonBubble)
};
