// LessonListComponent: the list box and the mouse tracking over its rows.

#include "jpatcherlib/lessons/LessonListComponent.h"

#include "jpatcherlib/lessons/lessonbrowser.h"

// Hosts the list box and follows the mouse over its rows. The mouse handlers all go through track,
// which turns the pointer's position into a row and a button flag, stores them in the model and
// repaints just the rows concerned; the model's painting reads them back. A release also reports
// its row to the box.
LessonListComponent::LessonListComponent(object *b) : box(b), model(b)
{
    list.setModel(&model);
    list.setRowHeight(LessonList::rowHeight);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setOutlineThickness(0);
    addAndMakeVisible(list);
    // The rows are the list's children: listening to the list box with
    // its children hears every row.
    list.addMouseListener(this, true);
}

LessonListComponent::~LessonListComponent()
{
    list.removeMouseListener(this);
    list.setModel(nullptr);
}

void LessonListComponent::refresh()
{
    // The row count is taken anew before the scrolling, which works on the list's current rows.
    // The closing repaint covers rows whose contents changed while the count stayed the same.
    list.updateContent();
    list.deselectAllRows();
    list.scrollToEnsureRowIsOnscreen(0);
    list.setVerticalPosition(0.0);
    list.repaint();
}

void LessonListComponent::repaintRow(int row) { list.repaintRow(row); }

void LessonListComponent::resized() { list.setBounds(getLocalBounds()); }

int LessonListComponent::track(const juce::MouseEvent &e, bool pressed)
{
    // Events arrive in the coordinates of whichever child was hit, so they are first brought into
    // the list's own.
    const juce::Point<int> at = e.getEventRelativeTo(&list).getPosition();
    int row = -1;
    bool over = false;
    if (list.getLocalBounds().contains(at)) {
        row = list.getRowContainingPosition(at.x, at.y);
        // The model is asked for its count now, so a row that has gone since the last refresh
        // counts as none.
        if (row >= model.getNumRows())
            row = -1;
        if (row >= 0) {
            const juce::Rectangle<int> r = list.getRowPosition(row, true);
            over = LessonList::isOverButton(r.getWidth(), at.x - r.getX(), at.y - r.getY());
        }
    }
    if (row < 0)
        pressed = false, over = false;
    const int before = model.hoveredRow;
    const bool changed = before != row || model.pressed != pressed || model.overButton != over;
    model.hoveredRow = row;
    model.pressed = pressed;
    model.overButton = over;
    if (changed) {
        // The row left behind is repainted too, or its button would stay on screen.
        if (before >= 0)
            list.repaintRow(before);
        if (row >= 0)
            list.repaintRow(row);
    }
    return row;
}

void LessonListComponent::mouseMove(const juce::MouseEvent &e) { track(e, false); }
void LessonListComponent::mouseEnter(const juce::MouseEvent &e) { track(e, false); }
void LessonListComponent::mouseExit(const juce::MouseEvent &e) { track(e, false); }
void LessonListComponent::mouseDown(const juce::MouseEvent &e) { track(e, true); }
void LessonListComponent::mouseDrag(const juce::MouseEvent &e) { track(e, false); }

void LessonListComponent::mouseUp(const juce::MouseEvent &e)
{
    // The release point decides: pressing on one row and letting go on another clicks the second,
    // on its button or not.
    const int row = track(e, false);
    if (row >= 0)
        lessonlist_clicked(box, row);
}
