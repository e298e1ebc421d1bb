// A category's header row in the project tree (or, with no category, the
// hidden root): its name from the model over a gradient, an open/close
// triangle, the header menu, and files dropped on it.
#pragma once

#include "jpatcherlib/projects/ProjectViewComponent.h"

class ProjectCategoryHeaderItem : public juce::TreeViewItem
{
public:
    ProjectCategoryHeaderItem(ProjectViewComponent &owner, symbol *category, bool isRoot);

    symbol *getCategory() const { return category; }

    bool mightContainSubItems() override { return true; }
    void itemOpennessChanged(bool) override {}
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return ProjectViewComponent::headerHeight; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area,
                              juce::Colour background, bool isMouseOver) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool isNowSelected) override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int insertIndex) override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &source) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &source,
                     int insertIndex) override;

private:
    ProjectViewComponent &owner;
    symbol *category;
    bool root;
};
