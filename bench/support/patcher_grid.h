// A grid of boxes for the patcher benchmarks: n "t b" boxes, 100 to a row,
// and a view of it without a window.

#pragma once

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <string>

namespace kivbench {

constexpr int kColumns = 100, kStepX = 70, kStepY = 30, kWidth = 60, kHeight = 20;

inline double box_x(int i) { return 10.0 + (i % kColumns) * kStepX; }
inline double box_y(int i) { return 10.0 + (i / kColumns) * kStepY; }

// With cords, each even box feeds the box after it; unlocked, the patcher
// opens for editing.
inline object *grid_patcher(int n, bool cords, bool unlocked = false)
{
    std::string text = unlocked ? R"({"locked": 0, "boxes": [)" : R"({"boxes": [)";
    for (int i = 0; i < n; i++)
        text += std::string(i ? "," : "") + R"({"box": {"kivclass": "newobj", "id": "obj-)" +
                std::to_string(i) + R"(", "text": "t b", "patching_rect": [)" +
                std::to_string(box_x(i)) + "," + std::to_string(box_y(i)) + "," +
                std::to_string(kWidth) + "," + std::to_string(kHeight) + "]}}";
    text += R"(], "lines": [)";
    for (int i = 0; cords && i + 1 < n; i += 2)
        text += std::string(i ? "," : "") + R"({"patchline": {"source": ["obj-)" +
                std::to_string(i) + R"(", 0], "destination": ["obj-)" + std::to_string(i + 1) +
                R"(", 0]}})";
    text += "]}";
    t_dictionary *d = dictionary_fromjson(text.c_str());
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    return patcher;
}

inline object *headless_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    return (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
}

}  // namespace kivbench
