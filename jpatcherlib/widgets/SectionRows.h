// Layer jpatcherlib/widgets; uses: the toolkit only.
// The flat-row arithmetic the sectioned list and table share: each section
// of a model contributes its header row (when visible) and then its visible
// item rows, and a flat row maps back to a section, a row within it (-1 for
// a header) and a header flag. The movement of the selection by the arrow
// keys, which skips headers that cannot be selected, is here too. Nothing
// is cached: every answer asks the model again. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kivwidgets {

// Model is HierarchicalListBoxModel or HierarchicalTableListBoxModel: both
// answer the same section queries.
template <class Model> struct SectionRows {
    Model *model;

    int rowCount(void *section) const
    {
        if (!model)
            return 0;
        const int h = model->isSectionHeaderVisible(section) ? 1 : 0;
        if (!model->isSectionOpen(section))
            return h;
        const int n = model->getNumRowsForSection(section);
        const int d = model->getSectionDefaultShowingItemCount(section);
        if (d == 0 || model->sectionShowsAll(section))
            return n + h;
        return juce::jmin(n, d) + h;
    }

    int total() const
    {
        int sum = 0;
        if (model)
            for (int i = 0, n = model->getNumSections(); i < n; ++i)
                sum += rowCount(model->getSectionAtIndex(i));
        return sum;
    }

    // The flat row of a row in a section; row -1 is its header. A section
    // the model does not list gives 0.
    int toFlat(void *section, int row) const
    {
        int start = 0;
        if (model)
            for (int i = 0, n = model->getNumSections(); i < n; ++i) {
                void *s = model->getSectionAtIndex(i);
                if (s == section)
                    return start + row + (model->isSectionHeaderVisible(s) ? 1 : 0);
                start += rowCount(s);
            }
        return 0;
    }

    // Section, row in the section and header flag of a flat row; a row
    // outside every section leaves section null and rowInSection untouched.
    void fromFlat(int flat, void *&section, int &rowInSection, bool &isHeader) const
    {
        section = nullptr;
        isHeader = false;
        if (!model)
            return;
        int start = 0;
        for (int i = 0, n = model->getNumSections(); i < n; ++i) {
            void *s = model->getSectionAtIndex(i);
            const int count = rowCount(s);
            if (flat >= start && flat < start + count) {
                const bool header = model->isSectionHeaderVisible(s);
                section = s;
                rowInSection = flat - start - (header ? 1 : 0);
                isHeader = header && flat == start;
                return;
            }
            start += count;
        }
    }

    // Rows a keyboard move may land on: items, and headers the model lets
    // the user select.
    bool acceptable(int flat) const
    {
        void *s = nullptr;
        int r = 0;
        bool header = false;
        fromFlat(flat, s, r, header);
        return !header || (s && model->sectionHeaderIsSelectable(s));
    }

    // Row 0 counts as the top when the first section shows a header the
    // user cannot select.
    bool firstHeaderBlocksTop() const
    {
        if (!model || model->getNumSections() < 1)
            return false;
        void *first = model->getSectionAtIndex(0);
        return model->isSectionHeaderVisible(first) && !model->sectionHeaderIsSelectable(first);
    }

    // The selected flat rows as rows of one section: each range keeps its
    // length and starts at its first row's row in section; section becomes
    // the section of the last range's start.
    juce::SparseSet<int> transform(const juce::SparseSet<int> &rows, void *&section) const
    {
        juce::SparseSet<int> result;
        section = nullptr;
        for (int i = 0; i < rows.getNumRanges(); ++i) {
            const juce::Range<int> r = rows.getRange(i);
            int within = 0;
            bool header = false;
            fromFlat(r.getStart(), section, within, header);
            result.addRange({within, within + r.getLength()});
        }
        return result;
    }
};

// What a keyboard move ends in.
struct Move {
    enum Kind { nothing, select, top } kind = nothing;
    int row = -1;
};

struct MoveRules {
    bool circular = true;
    bool topSelectable = false;
    // The table keeps wrapping upward until it comes back to the selected
    // row; the list wraps once.
    bool wrapUpEveryTime = false;
};

// Moving up from sel (-1: nothing selected) among total rows.
Move movePrevious(int total, int sel, const MoveRules &rules,
                  const std::function<bool(int)> &acceptable, bool firstHeaderBlocksTop);
// Moving down from sel (-1: from row 0).
Move moveNext(int total, int sel, const MoveRules &rules,
              const std::function<bool(int)> &acceptable);

// Carries a move out on a list or table box: the row selected, or the
// selection given up to the model's top item.
template <typename Box, typename Model> void applyMove(Box &box, Model &model, const Move &m)
{
    if (m.kind == Move::select) {
        box.selectRow(m.row);
    } else if (m.kind == Move::top) {
        box.deselectAllRows();
        model.topWasSelected();
    }
}

}  // namespace kivwidgets
