// Layer jpatcherlib/lessons. LessonListComponent: the component a
// "lessonlist" box hosts in a patcher view: a list box of 100-pixel rows on
// a transparent background filling it, whose mouse it follows to light the
// row and button under the pointer; a release over a row clicks that row.
// The view's box component owns it. Message thread.

#pragma once

#include "jpatcherlib/lessons/LessonList.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LessonListComponent : public juce::Component
{
public:
    explicit LessonListComponent(object *box);
    ~LessonListComponent() override;

    // Re-reads the rows, deselects all and scrolls to the first.
    void refresh();
    void repaintRow(int row);

    void resized() override;

    juce::ListBox &getListBox() noexcept { return list; }
    const LessonList &getModel() const noexcept { return model; }

    // The list box's and its rows' mouse events, which it listens to.
    void mouseMove(const juce::MouseEvent &) override;
    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;

private:
    // Takes the row and button under the event; pressed says the button is
    // held. Answers the row, -1 for none.
    int track(const juce::MouseEvent &, bool pressed);

    object *box;
    LessonList model;
    juce::ListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LessonListComponent)
};
