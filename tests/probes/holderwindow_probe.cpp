// A palette window's click screen as the tests drive and read it: the
// user's gestures over a box, and what the screen shows after them.

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/popups/HolderWindow.h"
#include "tests/probes/probes.h"

#include <cstring>

// Replays a gesture over a box on the palette window's click screen, or reads back what the screen
// shows, with values going out through the caller's array. Gestures are matched first; any other
// name makes the chain fetch the screen's state, and only then are the questions compared. "move"
// returns 1 like the others but leaves out[0] untouched.
KIV_EXPORT long jpatcherholder_probe(object *holder, const char *what, object *box, long code,
                                     double *out, long n)
{
    PatcherComponent *pc = jpatcherholder_patcher(holder);
    if (!pc || !what || !out || n < 1)
        return -1;
    auto is = [what](const char *name) { return std::strcmp(what, name) == 0; };
    BoxComponent *bc = box ? pc->boxComponentFromBox(box) : nullptr;
    HolderScreenShows shows{};
    if (is("move"))
        jpatcherholder_moveover(holder, bc);
    else if (is("click"))
        out[0] = (double)jpatcherholder_click(holder, bc, false);
    else if (is("doubleclick"))
        out[0] = (double)jpatcherholder_click(holder, bc, true);
    else if (is("key"))
        out[0] = jpatcherholder_key(holder, (int)code) ? 1 : 0;
    else if (!jpatcherholder_shows(holder, shows))
        return -1;
    else if (is("trackingbox"))
        out[0] = shows.trackingbox == box ? 1 : 0;
    else if (is("tracked"))
        out[0] = shows.tracked && shows.tracked == bc ? 1 : 0;
    else if (is("hascaption"))
        out[0] = shows.caption ? 1 : 0;
    else if (is("prototype")) {
        // 0 values, not -1: no prototype is showing, which is an answer and not a failure.
        if (!shows.prototype)
            return 0;
        out[0] = shows.prototypevalue;
        // The rectangle needs four more places. With n at 3 only the value is written and the
        // result is 1.
        if (n >= 5) {
            for (int i = 0; i < 4; i++)
                out[1 + i] = shows.prototyperect[i];
            return 5;
        }
    } else if (is("aspect"))
        out[0] = shows.aspect;
    else
        return -1;
    return 1;
}
