// A visible row of a results list (see ResultsRowComponent.h).

#include "jpatcherlib/browser/ResultsRowComponent.h"

#include "jpatcherlib/browser/PreviewComponent.h"
#include "jpatcherlib/browser/resultsprotocol.h"
#include "jpatcherlib/styles/PlayCircleComponent.h"

#include "kiv/method.h"

// Stands for one visible row, with an optional preview that it owns, and passes painting and mouse
// actions on to the model and the list. The list reuses the component, so takeRow must run before
// it shows or acts on another row; the other methods use the row stored there.
ResultsRowComponent::ResultsRowComponent(ResultsModel &m, juce::ListBox &l,
                                         std::unique_ptr<juce::Component> p)
    : model(m), list(l), preview(std::move(p))
{
    if (preview)
        addAndMakeVisible(*preview);
}

ResultsRowComponent::~ResultsRowComponent() = default;

void ResultsRowComponent::takeRow(int r, bool isSelected)
{
    row = r;
    selected = isSelected;
    char *filename = nullptr;
    if (object *c = model.controller())
        object_method(c, model.message("rowfilename"), (void *)(intptr_t)r, &filename);
    if (preview) {
        // The list also keeps components for the empty places below its
        // last row: those have no file to preview.
        preview->setVisible(filename && *filename);
        // The ID is set before fileChanged, so the preview finds the new name when it is told.
        // This happens at each refresh, even for the same row.
        preview->setComponentID(juce::String::fromUTF8(filename ? filename : ""));
        if (auto *p = dynamic_cast<PreviewComponent *>(preview.get()))
            p->fileChanged();
        else if (auto *circle = dynamic_cast<PlayCircleComponent *>(preview.get()))
            circle->fileChanged();
    }
    repaint();
}

void ResultsRowComponent::mouseEnter(const juce::MouseEvent &)
{
    if (object *c = model.controller())
        object_method(c, model.message("displayinfo"), (void *)(intptr_t)row);
}

void ResultsRowComponent::mouseDown(const juce::MouseEvent &e)
{
    dragStarted = false;
    if (row < 0)
        return;
    // Tested first, so the second press of a double click neither opens a menu nor changes the
    // selection.
    if (e.getNumberOfClicks() >= 2) {
        model.listBoxItemDoubleClicked(row, e);
        return;
    }
    if (e.mods.isPopupMenu()) {
        object *c = model.controller();
        long count = 0;
        symbol **items = nullptr;
        if (c)
            object_method(c, model.message("getcontextmenu"), (void *)(intptr_t)row, &count,
                          &items);
        // The callback keeps the model and the row number, not this component, which may show
        // another row by the time a choice is made. The controller is fetched again for the same
        // reason.
        ResultsModel *m = &model;
        const int r = row;
        // The owner counts its items from 0, as the photo grid hands them.
        resultsprotocol::showContextMenu(count, items, this, [m, r](int chosen) {
            if (object *now = m->controller())
                object_method(now, m->message("contextmenu"), (void *)(intptr_t)r,
                              (void *)(intptr_t)(chosen - 1));
        });
        return;
    }
    // The submenu check comes before the selection. The false below marks a press: on a row
    // already selected it keeps the others, so several rows can be dragged.
    model.listBoxItemClicked(row, e.getEventRelativeTo(this));
    list.selectRowsBasedOnModifierKeys(row, e.mods, false);
}

void ResultsRowComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (dragStarted || list.getNumSelectedRows() == 0)
        return;
    // Without a description dragStarted stays false, and the next movement asks again.
    const juce::var description = model.getDragSourceDescription(list.getSelectedRows());
    if (description.isVoid() || description.toString().isEmpty())
        return;
    dragStarted = true;
    list.startDragAndDrop(e.getEventRelativeTo(&list), list.getSelectedRows(), description, true);
}

void ResultsRowComponent::mouseUp(const juce::MouseEvent &) { dragStarted = false; }

void ResultsRowComponent::paint(juce::Graphics &g)
{
    model.paintRow(row, g, getWidth(), getHeight(), selected, preview ? preview->getWidth() : 0);
}

void ResultsRowComponent::resized()
{
    // A row 22 high gets a 20-pixel square, so paint starts the text at 20 + 5 = 25.
    if (preview)
        preview->setBounds(1, 1, getHeight() - 2, getHeight() - 2);
}
