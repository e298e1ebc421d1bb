// The ranges of the stored preferences that pace the program, kept as one
// table: the event handler's interval, the display refresh interval, the
// scheduler's interval, and the most boxes one paste or open makes. No
// state; any thread.

#include "core/prefs/prefbounds.h"

#include <cstring>

namespace {

struct Range {
    const char *name;
    double low, high;
};

// Milliseconds, but for the load limit. The scheduler interval is the range "interval" takes; the
// others are wide enough for any use and short enough to keep start-up and
// drawing responsive. The scheduler holds its slop to its own range.
const Range kRanges[] = {
    {"seteventinterval", 1.0, 100.0},
    {"eventinterval", 1.0, 100.0},
    {"refreshrate", 1.0, 1000.0},
    {"setinterval", 1.0, 20.0},
    // Boxes one paste or open may make: the top is far above any real
    // patcher and still far below what fills the memory.
    {"loadlimit", 1000.0, 10000000.0},
};

}  // namespace

double prefbounds_clamp(const char *name, double value)
{
    if (!name)
        return value;
    for (const Range &r : kRanges) {
        if (strcmp(r.name, name) != 0)
            continue;
        if (!(value >= r.low))
            return r.low;  // below, or not a number
        return value > r.high ? r.high : value;
    }
    return value;
}
