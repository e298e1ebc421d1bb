// The hierarchical list box on its own, with the toolkit and nothing of the
// kernel: row heights from the model at construction and on setModel, the
// more-or-less threshold, the background hook receiving exactly what the
// viewport shows (scrolled too), and a model that outlives its list box.

#include "jpatcherlib/widgets/HierarchicalListBox.h"

#include <gtest/gtest.h>

namespace {

struct Seen {
    int calls = 0, x = -1, y = -1, width = -1, height = -1;
};

// Answers `height` (0: the base answer) and records its background calls.
struct Model : HierarchicalListBoxModel {
    explicit Model(int h = 0, bool paints = false, bool *gone = nullptr)
        : height(h), paintsBackground(paints), destroyed(gone)
    {}
    ~Model() override
    {
        if (destroyed)
            *destroyed = true;
    }
    int getRowHeight() override
    {
        rowHeightAsked++;
        return height ? height : HierarchicalListBoxModel::getRowHeight();
    }
    // One open section of 20 rows without a header.
    int getNumSections() override { return 1; }
    void *getSectionAtIndex(int) override { return this; }
    bool isSectionOpen(void *) override { return true; }
    int getNumRowsForSection(void *) override { return 20; }
    // The rows paint nothing, so what lies behind them shows.
    bool paintSectionRowItem(void *, int, juce::Graphics &, int, int, bool) override
    {
        return true;
    }
    void paintBackground(juce::Graphics &g, int x, int y, int w, int h) override
    {
        if (!paintsBackground)
            return HierarchicalListBoxModel::paintBackground(g, x, y, w, h);
        seen = {seen.calls + 1, x, y, w, h};
        g.setColour(juce::Colours::red);
        g.fillRect(x, y, w, h);
    }
    int height;
    bool paintsBackground;
    bool *destroyed;
    int rowHeightAsked = 0;
    Seen seen;
};

juce::Image snapshot(juce::Component &c) { return c.createComponentSnapshot(c.getLocalBounds()); }

TEST(HierarchicalListBox, RowHeightsComeFromTheModel)
{
    int toolkitDefault = juce::ListBox().getRowHeight();
    Model base, sixteen(16);
    {
        HierarchicalListBox none("none", nullptr);
        EXPECT_EQ(none.getRowHeight(), toolkitDefault);
        EXPECT_EQ(none.getMoreOrLessThreshold(), 0);
        none.setModel(&sixteen);
        EXPECT_EQ(none.getRowHeight(), 16);
    }
    HierarchicalListBox a("a", &base), b("b", &sixteen);
    EXPECT_EQ(a.getRowHeight(), 20);
    EXPECT_EQ(b.getRowHeight(), 16);
    EXPECT_EQ(a.getMoreOrLessThreshold(), 0);
}

TEST(HierarchicalListBox, TheBackgroundHookGetsTheVisibleAreaOfTheRows)
{
    Model painting(20, true);
    HierarchicalListBox list("list", &painting);
    list.setSize(200, 100);
    list.updateContent();
    list.getViewport()->setViewPosition(0, 40);
    juce::Image shot = snapshot(list);
    ASSERT_GE(painting.seen.calls, 1);
    EXPECT_EQ(painting.seen.x, 0);
    EXPECT_EQ(painting.seen.y, 40);
    EXPECT_EQ(painting.seen.width, list.getViewport()->getMaximumVisibleWidth());
    EXPECT_EQ(painting.seen.height, list.getViewport()->getMaximumVisibleHeight());
    EXPECT_EQ(shot.getPixelAt(10, 50), juce::Colours::red);
}

TEST(HierarchicalListBox, WithoutAPaintingModelOnlyTheBackgroundColourShows)
{
    Model base;
    for (HierarchicalListBoxModel *m :
         {(HierarchicalListBoxModel *)&base, (HierarchicalListBoxModel *)nullptr}) {
        HierarchicalListBox list("list", m);
        list.setColour(juce::ListBox::backgroundColourId, juce::Colours::blue);
        list.setSize(120, 80);
        juce::Image shot = snapshot(list);
        EXPECT_EQ(shot.getPixelAt(60, 40), juce::Colours::blue);
    }
}

TEST(HierarchicalListBox, DestroyingTheListLeavesTheModel)
{
    bool gone = false;
    Model kept(0, false, &gone);
    {
        HierarchicalListBox list("list", &kept);
    }
    EXPECT_FALSE(gone);
    EXPECT_GE(kept.rowHeightAsked, 1);
}

}  // namespace
