// ContainedComponent: one patcher view's icon palette, a tree of category
// headers each holding a grid of icons. It rebuilds the tree from the box's
// categories, keeps the keyboard (the arrow keys move through the icons and
// on to the neighbouring headers) and answers what the box asks of its view.
// The view's box component owns it. It is the drag container of its icons,
// since the windows it sits in have none: an icon dragged out of it drops
// into any patcher window.
#pragma once

#include "jpatcherlib/browser/ContainerItem.h"

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct t_iconpalette;
class PaletteItem;

class ContainedComponent : public juce::Component, public juce::DragAndDropContainer
{
public:
    explicit ContainedComponent(t_iconpalette *box);
    ~ContainedComponent() override;

    // Builds the tree again from the box's categories, with each header
    // open as last saved, scrolled to the top.
    void regenerate();
    // Tells the tree its items' heights changed (a new cell size or width).
    void refresh();
    void saveDisclosure();
    // The empty name opens every category; another opens that one alone
    // and scrolls it into view (a name no category has closes them all).
    void discloseCategory(symbol *name);
    void scrollToCategory(symbol *name);
    // Icons in the open categories.
    long count() const;
    // Every palette item but the given one forgets its selection.
    void clearOtherSelections(PaletteItem *keep);
    juce::TreeView &getTree() noexcept { return tree; }
    bool isJustBuilt() const noexcept { return justBuilt; }

    void paint(juce::Graphics &) override {}
    void resized() override;
    bool keyPressed(const juce::KeyPress &key) override;

private:
    template <typename Fn> void forEachHeader(Fn fn) const;

    t_iconpalette *box;
    juce::TreeView tree;
    std::unique_ptr<ContainerItem> root;
    bool justBuilt = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ContainedComponent)
};
