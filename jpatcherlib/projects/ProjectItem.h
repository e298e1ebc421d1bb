// One file row of the project tree: the model's item at an index of a
// category, painted from the item's flags (bold when opened with the
// project, italic when global, faded with " (implicit)" when only needed by
// another item, in the error colour when missing).
#pragma once

#include "jpatcherlib/projects/ProjectViewComponent.h"

class ProjectItem : public juce::TreeViewItem
{
public:
    ProjectItem(ProjectViewComponent &owner, symbol *category, long index);

    symbol *getCategory() const { return category; }
    long getIndex() const { return index; }

    bool mightContainSubItems() override { return false; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return ProjectViewComponent::itemHeight; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool isNowSelected) override;
    juce::String getTooltip() override;
    bool isInterestedInFileDrag(const juce::StringArray &files) override;
    void filesDropped(const juce::StringArray &files, int insertIndex) override;
    juce::var getDragSourceDescription() override;
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &source) override;
    void itemDropped(const juce::DragAndDropTarget::SourceDetails &source,
                     int insertIndex) override;

private:
    ProjectViewComponent &owner;
    symbol *category;
    long index;
};
