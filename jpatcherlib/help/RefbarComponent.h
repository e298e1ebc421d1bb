// RefbarComponent: the reference list of a "refbar" box in one patcher
// view: a HierarchicalListBox over a RefbarListModel of the box, filling the
// component. The view's box component owns it; the box reaches it through a
// safe pointer to refresh it after a filter.
#pragma once

#include "jpatcherlib/help/RefbarListModel.h"

class RefbarComponent : public juce::Component
{
public:
    explicit RefbarComponent(t_refbar *box);
    ~RefbarComponent() override;

    HierarchicalListBox &getListBox() noexcept { return list; }
    void resized() override;

private:
    RefbarListModel model;
    HierarchicalListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RefbarComponent)
};
