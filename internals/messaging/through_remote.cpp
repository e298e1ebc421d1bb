// The "kiv" receiver's "handleremotesend": a send that arrived from another
// process goes out through the named "through" object's scheduler-safe
// send, as a "send" box on this side would send it. The built-in objects'
// start-up puts the handler in place. Main thread.

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "core/internal/kivobj.h"
#include "internals/messaging/through.h"

#include "kiv/atom.h"
#include "kiv/clock.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/through.h"

namespace {

// Name of the "through" object, the selector, then the message's atoms.
void *kiv_handleremotesend(t_kiv *, symbol *, long argc, atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return nullptr;
    object *target = atom_getsym(argv)->thing;
    if (!target || !object_islive(target) || object_classname(target) != gensym("through"))
        return nullptr;
    through_scheduler_sendit((t_through *)target, scheduler_get(), nullptr, 0,
                             atom_getsym(argv + 1), argc - 2, argv + 2);
    return nullptr;
}

}  // namespace

void through_remote_init(void)
{
    kivobj_sethandler("handleremotesend", as_method(kiv_handleremotesend));
}
