// The sectioned list and table against one fake model: the flat-row mapping
// both ways, showing more and closing sections, and the keyboard movement
// that skips unselectable headers, wraps and reaches the top. The table's
// own parts: the header strip in the first visible column only, its
// show-more texts, and keys that arrive with nothing selected.

#include "jpatcherlib/widgets/HierarchicalListBox.h"
#include "jpatcherlib/widgets/HierarchicalTableListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fields are filled by position in the tests' brace lists, so their order matters: {"D", 3,
// false, true, 0} sets `showing` to 0 and leaves the two last flags false.
struct Section {
    std::string name;
    int rows;
    bool header, open;
    int showing = 20;
    bool selectableHeader = false;
    bool showsAll = false;
};

// The section queries both models answer, over a vector of sections.
template <class Base> struct Fake : Base {
    // The address of an element is the opaque section pointer the boxes pass around, so assigning
    // or growing this vector invalidates every pointer taken before.
    std::vector<Section> sections;
    int topCalls = 0;
    std::vector<int> nothingSelectedKeys;

    // The cast is unchecked: a pointer that is not a live Section, null included, must not get
    // here.
    Section &sec(void *s) { return *static_cast<Section *>(s); }
    int getNumSections() override { return (int)sections.size(); }
    void *getSectionAtIndex(int i) override { return &sections[(size_t)i]; }
    bool sectionHeaderIsSelectable(void *s) override { return sec(s).selectableHeader; }
    bool isSectionOpen(void *s) override { return sec(s).open; }
    void sectionSetOpen(void *s, bool o) override { sec(s).open = o; }
    bool sectionShowsAll(void *s) override { return sec(s).showsAll; }
    void sectionSetShowsAll(void *s, bool a) override { sec(s).showsAll = a; }
    bool isSectionHeaderVisible(void *s) override { return sec(s).header; }
    int getNumRowsForSection(void *s) override { return sec(s).rows; }
    int getSectionDefaultShowingItemCount(void *s) override { return sec(s).showing; }
    // Counts the calls, because reaching the top and merely having no selection both show as
    // selected row -1.
    void topWasSelected() override { topCalls++; }
};

struct ListModel : Fake<HierarchicalListBoxModel> {
    bool circular = true, top = false;
    bool getSelectionIsCircular() override { return circular; }
    bool getTopIsSelectable() override { return top; }
};

struct TableModel : Fake<HierarchicalTableListBoxModel> {
    // Returning true reports the key as handled. The record lets a test see that the key came here
    // instead of moving the selection.
    bool keyPressedWhenNothingSelected(const juce::KeyPress &k) override
    {
        nothingSelectedKeys.push_back(k.getKeyCode());
        return true;
    }
};

// A: 25 rows shown as 20 under a header; B: closed without a header (no
// rows at all); C: closed with a header; D: a showing count of 0 shows all.
template <class M> void fillMixed(M &m)
{
    // Flat rows that result: 0 is A's header, 1 to 20 its items, 21 is C's header, 22 to 24 are
    // D's items. B takes no row.
    m.sections = {{"A", 25, true, true},
                  {"B", 4, false, false},
                  {"C", 7, true, false},
                  {"D", 3, false, true, 0}};
}

// A single click without a drag: the current and the mouse-down position are the same, and `c` is
// both the event's component and its originator. `x` is relative to `c`.
juce::MouseEvent press(juce::Component *c, float x)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, 5.0f}, {}, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, c, c, juce::Time(), {x, 5.0f}, juce::Time(), 1,
                            false);
}

// The box must already have `m` as its model. The sections are filled in afterwards, and the row
// count has to follow without a call to updateContent.
template <class Box, class M> void checkMapping(Box &box, M &m)
{
    fillMixed(m);
    EXPECT_EQ(box.getNumRows(), 21 + 0 + 1 + 3);
    // Taken only after fillMixed, whose assignment replaces the vector's elements.
    void *A = &m.sections[0], *C = &m.sections[2], *D = &m.sections[3];
    // Row -1 stands for the header, and items count from 0 inside their section. Flat row 20 is
    // A's item 19 because the header takes row 0, while D has no header, so its first flat row,
    // 22, is item 0.
    struct Case {
        int flat;
        void *section;
        int row;
        bool header;
    } cases[] = {{0, A, -1, true},  {1, A, 0, false},  {20, A, 19, false},
                 {21, C, -1, true}, {22, D, 0, false}, {24, D, 2, false}};
    for (const Case &c : cases) {
        void *s = nullptr;
        int row = 99;
        bool header = false;
        box.rowToSectionAndRow(c.flat, s, row, header);
        EXPECT_EQ(s, c.section) << c.flat;
        EXPECT_EQ(row, c.row) << c.flat;
        EXPECT_EQ(header, c.header) << c.flat;
        int back = -1;
        box.sectionAndRowToRow(c.section, c.row, back);
        EXPECT_EQ(back, c.flat);
    }
    // Flat row 25 is the first one past the end. The outputs start with values that differ from
    // the expected null and false, so the checks prove that both are written.
    void *s = &m;
    int row = 99;
    bool header = true;
    box.rowToSectionAndRow(25, s, row, header);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(row, 99) << "a row outside every section leaves the row alone";
    EXPECT_FALSE(header);
    // A section the model does not hold gives flat row 0, the same answer as A's header, so a 0
    // alone does not prove that the section was found.
    Section stranger{"X", 1, true, true};
    int flat = -1;
    box.sectionAndRowToRow(&stranger, 0, flat);
    EXPECT_EQ(flat, 0);
    // 25 rows less the 20 showing leaves 5 extra. D's showing count of 0 means no limit, so it has
    // 0 extra and not 3.
    EXPECT_EQ(m.getNumExtraRowsForSection(A), 5);
    EXPECT_EQ(m.getNumExtraRowsForSection(D), 0);
    EXPECT_TRUE(m.sectionShowsMoreOrLess(A));

    juce::SparseSet<int> picked;
    // The range excludes its end: flat rows 2, 3 and 4 become A's items 1, 2 and 3, one less each
    // for the header.
    picked.addRange({2, 5});
    void *from = nullptr;
    const juce::SparseSet<int> &within = box.transformRows(picked, from);
    EXPECT_EQ(from, A);
    EXPECT_EQ(within.getRange(0), juce::Range<int>(1, 4));

    // Showing all gives A its header and 25 items, 26 rows. Closing it next leaves only the
    // header, although it still shows all.
    box.toggleMoreOrLess(A);
    EXPECT_EQ(box.getNumRows(), 26 + 1 + 3);
    box.toggleHeaderOpen(A);
    EXPECT_EQ(box.getNumRows(), 1 + 1 + 3);
}

TEST(SectionedRows, ListAndTableMapFlatRowsToSectionsAndBack)
{
    // Each model is declared before its box, so the box, which holds a plain pointer to it, is
    // destroyed first.
    ListModel lm;
    HierarchicalListBox list("list", &lm);
    checkMapping(list, lm);
    TableModel tm;
    HierarchicalTableListBox table("table", &tm);
    checkMapping(table, tm);
}

TEST(SectionedRows, EmptyModelsGiveNoRowsAndIgnoreMovement)
{
    ListModel lm;
    HierarchicalListBox list("list", &lm);
    EXPECT_EQ(list.getNumRows(), 0);
    list.selectNext();
    list.selectPrevious();
    EXPECT_EQ(list.getSelectedRow(), -1);
    EXPECT_EQ(lm.topCalls, 0);
    TableModel tm;
    HierarchicalTableListBox table("table", &tm);
    EXPECT_EQ(table.getColumnAutoSizeWidth(1), 0);
}

// Two sections under unselectable headers: 0 H, 1 a0, 2 a1, 3 H, 4 b0, 5 b1.
TEST(SectionedRows, ArrowKeysSkipHeadersWrapAndReachTheTop)
{
    // Down from 5 wraps to 0, a header, and so lands on 1. When the top is selectable, the same
    // step clears the selection and calls topWasSelected instead of wrapping.
    struct Case {
        int from;  // -1: nothing selected
        int key;
        bool circular, top;
        int expected;  // -1: nothing selected afterwards
        int topCalls;
    } cases[] = {
        {2, juce::KeyPress::downKey, true, false, 4, 0},
        {5, juce::KeyPress::downKey, true, false, 1, 0},
        {4, juce::KeyPress::upKey, true, false, 2, 0},
        {1, juce::KeyPress::upKey, true, false, 5, 0},
        {1, juce::KeyPress::upKey, true, true, -1, 1},
        {5, juce::KeyPress::downKey, true, true, -1, 1},
        {5, juce::KeyPress::downKey, false, false, 5, 0},
        {1, juce::KeyPress::upKey, false, false, 1, 0},
        {-1, juce::KeyPress::upKey, true, false, 5, 0},
        {-1, juce::KeyPress::upKey, false, false, -1, 0},
        {-1, juce::KeyPress::downKey, true, false, 1, 0},
    };
    for (const Case &c : cases) {
        ListModel m;
        m.sections = {{"A", 2, true, true}, {"B", 2, true, true}};
        m.circular = c.circular;
        m.top = c.top;
        HierarchicalListBox list("list", &m);
        list.setSize(200, 200);
        if (c.from >= 0)
            list.selectRow(c.from);
        // The key counts as handled even when the selection cannot move, as with down on row 5
        // without wrapping.
        EXPECT_TRUE(list.keyPressed(juce::KeyPress(c.key)));
        EXPECT_EQ(list.getSelectedRow(), c.expected) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(m.topCalls, c.topCalls) << "from " << c.from;
    }
}

TEST(SectionedRows, OnlyUnselectableHeadersKeepTheSelection)
{
    ListModel m;
    m.sections = {{"A", 0, true, true}, {"B", 0, true, true}};
    HierarchicalListBox list("list", &m);
    // Rows 0 and 1 are both headers. selectRow can still select one directly; only the stepping
    // skips them. With wrapping on, the search finds nothing to land on and must end with the
    // selection as it was.
    list.selectRow(1);
    list.selectNext();
    EXPECT_EQ(list.getSelectedRow(), 1);
    list.selectPrevious();
    EXPECT_EQ(list.getSelectedRow(), 1);
}

TEST(SectionedRows, TheTableMovesLikeTheListAndPassesKeysWithNothingSelected)
{
    TableModel m;
    m.sections = {{"A", 2, true, true}, {"B", 2, true, true}};
    HierarchicalTableListBox table("table", &m);
    table.getHeader().addColumn("one", 1, 100);
    table.setSize(200, 200);
    table.selectRow(5);
    EXPECT_TRUE(table.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(table.getSelectedRow(), 1);
    EXPECT_TRUE(table.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(table.getSelectedRow(), 5) << "up from the first item wraps to the last row";
    table.deselectAllRows();
    // Here the table differs from the list, where up with nothing selected picks the last row: the
    // key goes to the model and the selection stays empty.
    table.keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    table.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_EQ(table.getSelectedRow(), -1);
    EXPECT_EQ(m.nothingSelectedKeys,
              (std::vector<int>{juce::KeyPress::upKey, juce::KeyPress::deleteKey}));
}

TEST(SectionedRows, TheTableHeaderSitsInTheFirstVisibleColumnAndCountsRows)
{
    TableModel m;
    m.sections = {{"Results", 30, true, true}};
    HierarchicalTableListBox table("table", &m);
    table.getHeader().addColumn("one", 1, 100);
    table.getHeader().addColumn("two", 2, 100);
    table.setSize(300, 400);
    table.updateContent();
    auto *header = dynamic_cast<HTLBSectionHeaderComponent *>(table.getCellComponent(1, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(dynamic_cast<HTLBSectionHeaderComponent *>(table.getCellComponent(2, 0)), nullptr);
    // The header component belongs to the cell of column 1, 100 wide, yet it spans the table's
    // full 300.
    EXPECT_EQ(header->getWidth(), table.getWidth());
    void *s = &m.sections[0];
    EXPECT_EQ(m.getSectionHeaderShowMoreText(s), "Show 10 More");
    // Before any paint the label's x is 0: a click right of the triangle
    // shows all; one on the triangle closes the section.
    header->mouseDown(press(header, 18));
    EXPECT_TRUE(m.sections[0].showsAll);
    EXPECT_EQ(m.getSectionHeaderShowMoreText(s), "Show First 20 Results");
    // All 30 items plus the header.
    EXPECT_EQ(table.getNumRows(), 31);

    table.getHeader().setColumnVisible(1, false);
    // A refresh builds the header in the new first visible column only.
    EXPECT_EQ(table.refreshComponentForCell(0, 1, false, nullptr), nullptr);
    // With no existing component passed in, the call makes a new one that the caller owns, so the
    // test has to delete it.
    std::unique_ptr<juce::Component> moved(table.refreshComponentForCell(0, 2, false, nullptr));
    EXPECT_NE(dynamic_cast<HTLBSectionHeaderComponent *>(moved.get()), nullptr);
}

}  // namespace
