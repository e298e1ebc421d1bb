// The "kiv" receiver's messages whose work belongs to the drawing layer and
// the interface colours: repaint tracing and coalescing, the scroll-wheel
// multiplier, the named interface colours and the font panel's favourites. The kernel registers them; the
// shell puts these handlers in place at start-up (interface_init), keeping
// each message's argument types and marks. Main thread.

#include "core/internal/kivobj.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/fontpanel.h"
#include "kiv/jgraphics.h"
#include "kiv/jmenu.h"
#include "kiv/symbol.h"

void interface_kivdrawinghandlers(void);

namespace {

void *kiv_debugrepaints(t_kiv *, int64_t on)
{
    jgraphics_setdebugrepaints(on != 0);
    return nullptr;
}

void *kiv_coalescerepaintrectangles(t_kiv *, int64_t on)
{
    jgraphics_setcoalescerepaintrectangles(on != 0);
    return nullptr;
}

void *kiv_triggerrepaintsfrommainthread(t_kiv *, int64_t on)
{
    jgraphics_settriggerrepaintsfrommainthread(on != 0);
    return nullptr;
}

void *kiv_setscrollmultiplier(t_kiv *, double m)
{
    jgraphics_setscrollmultiplier(m);
    return nullptr;
}

// "setcolor" name r g b a: exactly five atoms, the name first; anything
// else is ignored.
void *kiv_setcolor(t_kiv *, symbol *, long argc, atom *argv)
{
    if (argc != 5 || atom_gettype(argv) != ATOM_SYM)
        return nullptr;
    t_jrgba colour{};
    if (atoms_to_jrgba(4, argv + 1, &colour) == 0)
        jcolor_setcolor(atom_getsym(argv), &colour, nullptr);
    return nullptr;
}

void *kiv_favoritefont(t_kiv *, symbol *name)
{
    fontpanel_addfavorite(name);
    return nullptr;
}

}  // namespace

void interface_kivdrawinghandlers(void)
{
    kivobj_sethandler("debugrepaints", as_method(kiv_debugrepaints));
    kivobj_sethandler("coalescerepaintrectangles", as_method(kiv_coalescerepaintrectangles));
    kivobj_sethandler("triggerrepaintsfrommainthread",
                      as_method(kiv_triggerrepaintsfrommainthread));
    kivobj_sethandler("setscrollmultiplier", as_method(kiv_setscrollmultiplier));
    kivobj_sethandler("setcolor", as_method(kiv_setcolor));
    kivobj_sethandler("favoritefont", as_method(kiv_favoritefont));
}
