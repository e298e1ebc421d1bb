// ResultsRowComponent: the component of one visible row of a results list,
// reused by the list box as it scrolls (a reused row only takes its new
// row). It shows the controller's preview at its left, when there is one,
// and turns presses, double clicks, context clicks and drags into the
// results protocol. Owned by the list box.
#pragma once

#include "jpatcherlib/browser/ResultsModel.h"

#include <memory>

class ResultsRowComponent : public juce::Component
{
public:
    ResultsRowComponent(ResultsModel &model, juce::ListBox &list,
                        std::unique_ptr<juce::Component> preview);
    ~ResultsRowComponent() override;

    // Shows row r from now on: asks its file name for the preview.
    void takeRow(int r, bool selected);
    int getRow() const noexcept { return row; }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void mouseUp(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

private:
    ResultsModel &model;
    juce::ListBox &list;
    std::unique_ptr<juce::Component> preview;
    int row = -1;
    bool selected = false;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ResultsRowComponent)
};
