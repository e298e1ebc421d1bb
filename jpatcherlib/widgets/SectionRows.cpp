// Keyboard movement of the sectioned list and table (SectionRows.h). Both
// searches end: each wraps a bounded number of times or stops when it comes
// back to the row it started from. Message thread.

#include "jpatcherlib/widgets/SectionRows.h"

namespace kivwidgets {

Move movePrevious(int total, int sel, const MoveRules &rules,
                  const std::function<bool(int)> &acceptable, bool firstHeaderBlocksTop)
{
    if (total <= 0)
        return {};
    int r;
    // Starting from nothing, the search already begins at the last row, so
    // it may not wrap again.
    bool wrapped = sel < 0;
    if (sel < 0) {
        if (!rules.circular)
            return {};
        r = total - 1;
    } else {
        r = sel - 1;
    }
    for (int steps = 0; steps <= 2 * total + 2; ++steps) {
        if (r < 0 || (r == 0 && firstHeaderBlocksTop)) {
            if (rules.topSelectable)
                return {Move::top, -1};
            if (rules.circular && (!wrapped || (rules.wrapUpEveryTime && sel >= 0))) {
                wrapped = true;
                r = total - 1;
                if (r == sel)
                    return {};
                continue;
            }
            return {};
        }
        if (acceptable(r))
            return {Move::select, r};
        if (r == sel)
            return {};
        --r;
    }
    return {};
}

Move moveNext(int total, int sel, const MoveRules &rules,
              const std::function<bool(int)> &acceptable)
{
    if (total <= 0)
        return {};
    int r = sel < 0 ? 0 : sel + 1;
    bool wrapped = false;
    for (int steps = 0; steps <= 2 * total + 2; ++steps) {
        if (r >= total) {
            if (!rules.circular)
                return {};
            if (rules.topSelectable)
                return {Move::top, -1};
            if (wrapped)
                return {};
            wrapped = true;
            r = 0;
        }
        if (acceptable(r))
            return {Move::select, r};
        if (r == sel)
            return {};
        ++r;
    }
    return {};
}

}  // namespace kivwidgets
