// Layer jpatcherlib/lessons. LessonList: the list-box model of the lesson
// browser's list. It asks its "lessonlist" box for the rows and paints each
// as a large row: the "new" badge, title, description, status line, the
// cover at the right and, under the mouse, a play or download button. The
// component that owns it tells it where the mouse is. Message thread.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LessonList : public juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 100;

    explicit LessonList(object *listbox) : box(listbox) {}

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                          bool selected) override;

    // Whether a point of a row (row coordinates) is on its button.
    static bool isOverButton(int rowWidth, int x, int y);

    object *box;
    int hoveredRow = -1;
    bool pressed = false;
    bool overButton = false;
    int lastRowWidth = 0;
};
