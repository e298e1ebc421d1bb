// DictionaryViewComponent: the read-only tree of a "dict.view" box's
// dictionary, made for one patcher view and owned by the box. Keys with one
// value are leaf rows ("key: value"); sub-dictionaries and lists holding
// objects are branches that open and close. Message thread.
#pragma once

#include "internals/ui/dictview.h"
#include "kiv/atomarray.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DictionaryViewComponent : public juce::Component
{
public:
    explicit DictionaryViewComponent(t_dictview *box);
    ~DictionaryViewComponent() override;

    void paint(juce::Graphics &g) override;
    void resized() override;

    void showTreeView();
    // Fills the tree anew from the box's dictionary and scrolls to the top.
    void regenerateTree();
    void addDictionaryToItem(juce::TreeViewItem *item, t_dictionary *d);
    void addAtomArrayToItem(juce::TreeViewItem *item, const juce::String &label,
                            t_atomarray *array);

    juce::TreeViewItem *getRootItem() const noexcept { return root.get(); }
    juce::TreeView *getTreeView() const noexcept { return tree.get(); }

private:
    void layOutNow();

    std::unique_ptr<juce::TreeViewItem> root;
    std::unique_ptr<juce::TreeView> tree;
    t_dictview *box;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DictionaryViewComponent)
};
