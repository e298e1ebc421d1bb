// The parameter hub's host-side probes (see probes.h): what the hub keeps
// between host calls, reached by name from the tests.

#include "tests/probes/probes.h"

#include "parameter/paramhub.h"

#include "kiv/linklist.h"

#include <cstring>

long param_hub_hostprobe(object *hub, const char *what)
{
    auto *x = (t_param_hub *)hub;
    if (!x || !what)
        return -1;
    if (!std::strcmp(what, "touched"))
        return x->touched ? linklist_getsize(x->touched) : 0;
    if (!std::strcmp(what, "restore"))
        return x->restore_state;
    return -1;
}
