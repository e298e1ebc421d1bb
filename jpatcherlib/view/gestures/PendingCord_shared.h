// What PendingCord.cpp shares with the files its classes' members moved to: the
// helpers both use, one definition for all of them.

#pragma once

#include "jpatcherlib/document/jpatchline_internal.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/gestures/PatcherMouse.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/gestures/Selection.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_animate.h"
#include "kiv/object.h"
#include "kiv/attrtable.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

namespace PendingCord_shared {

// Reads and writes a cord's bend points as a flat list of numbers, x then y for each point, so
// that a caller can edit a plain vector between midpoints and set_midpoints.
inline std::vector<double> midpoints(object *line)
{
    long n = 0;
    atom *v = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(line, _sym_midpoints, &n, &v) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(v + i));
    // Freed whether or not the read succeeded, since the array belongs to the caller.
    if (v)
        sysmem_freeptr(v);
    // Forces two numbers per bend point: three points give six values, with missing ones filled
    // with zero and surplus ones cut off.
    out.resize(2 * (size_t)jpatchline_get_nummidpoints(line));
    return out;
}

inline void set_midpoints(object *line, const std::vector<double> &m)
{
    std::vector<atom> a(m.size());
    for (size_t i = 0; i < m.size(); i++)
        atom_setfloat(&a[i], m[i]);
    object_attr_setvalueof(line, _sym_midpoints, (long)a.size(), a.data());
}

}  // namespace PendingCord_shared

using PendingCord_shared::midpoints;
using PendingCord_shared::set_midpoints;
