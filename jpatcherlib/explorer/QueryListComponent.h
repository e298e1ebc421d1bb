// QueryListComponent: one patcher view's list of a "querylist" box, a
// HierarchicalListBox over a QueryList model, filling the component with no
// border on a transparent background. The view's box component owns it; the
// box reaches it through a safe pointer after each filtering.
#pragma once

#include "jpatcherlib/explorer/QueryList.h"

class QueryListComponent : public juce::Component
{
public:
    explicit QueryListComponent(t_querylist *box);
    ~QueryListComponent() override;

    // The marking changed: show the rows that passed.
    void contentChanged();
    void scrollToSection(QueryListSection *section);

    HierarchicalListBox &getList() noexcept { return list; }
    QueryList &getModel() noexcept { return model; }
    void resized() override;

private:
    QueryList model;
    HierarchicalListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QueryListComponent)
};
