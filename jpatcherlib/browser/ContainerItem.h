// ContainerItem: a category header of the icon palette's tree (or its
// hidden root, "root"), holding the category's PaletteItem. Opening or
// closing it tells the box's clients the shown count changed. The tree (or
// the parent item) owns it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct t_iconpalette;

class ContainerItem : public juce::TreeViewItem
{
public:
    ContainerItem(t_iconpalette *box, const juce::String &title, bool isRoot);

    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return 22; }
    bool canBeSelected() const override { return !root; }
    juce::String getUniqueName() const override { return title; }
    const juce::String &getTitle() const noexcept { return title; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area,
                              juce::Colour background, bool isMouseOver) override;
    void itemOpennessChanged(bool isNowOpen) override;
    void itemSelectionChanged(bool isNowSelected) override;

private:
    t_iconpalette *box;
    juce::String title;
    bool root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ContainerItem)
};
