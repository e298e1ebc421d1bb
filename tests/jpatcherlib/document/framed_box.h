// "kivtest.framed": a "kivtest.node" box (two inlets, two outlets, a
// border) that answers "getdrawparams" with its own look: tall tabs on the
// edges, a wide corner, a thick red border and a blue fill. It keeps the
// view it was last asked for.

#pragma once

#include "jpatcherlib/patcher_support.h"

namespace kivtest {

inline object *&framed_last_view()
{
    static object *view = nullptr;
    return view;
}

inline void framed_getdrawparams(Node *, object *view, t_jboxdrawparams *p)
{
    framed_last_view() = view;
    p->d_inletheight = 8;
    p->d_inletoffset = 0;
    p->d_outletheight = 8;
    p->d_outletoffset = 2;
    p->d_cornersize = 10;
    p->d_borderthickness = 3;
    p->d_bordercolor = {1, 0, 0, 1};
    p->d_boxfillcolor = {0, 0, 1, 1};
}

inline void register_framed_box()
{
    static const bool done = [] {
        kivclass *c = node_class_named("kivtest.framed");
        class_addmethod(c, as_method(framed_getdrawparams), "getdrawparams", ATOM_CANT, 0);
        return true;
    }();
    (void)done;
}

}  // namespace kivtest
