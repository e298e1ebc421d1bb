// The parameter hub's probes (see probes.h): a holder's hub, the hub's
// current list and table, and a parameter object's registration state.

#include "tests/probes/probes.h"

#include "parameter/paramhub.h"

#include <cstring>

// Looks into the hub's current data block, the one x->current points to, and reads its list, table
// and counts without changing them. Only param_hub_probe may do more, passing create on to the hub
// lookup. The last probe reads a parameter object's own registration fields.
object *param_hub_probe(object *holder, long create)
{
    return (object *)parameter_get_hub_for_patcher(holder, create);
}

object *param_hub_itemprobe(object *hub, const char *which, long index)
{
    auto *x = (t_param_hub *)hub;
    t_param_hub_data *d = x ? x->current : nullptr;
    if (!d || index < 0)
        return nullptr;
    if (!std::strcmp(which, "list"))
        return d->list ? (object *)linklist_getindex(d->list, index) : nullptr;
    // The table and the remotes are plain arrays, so the index is checked against their counts
    // here.
    if (!std::strcmp(which, "table"))
        return d->table && index < d->count ? (object *)d->table[index] : nullptr;
    if (!std::strcmp(which, "remote"))
        return d->remotes && index < d->remote_count ? d->remotes[index] : nullptr;
    return nullptr;
}

long param_hub_countprobe(object *hub, const char *which)
{
    auto *x = (t_param_hub *)hub;
    t_param_hub_data *d = x ? x->current : nullptr;
    // Tells which block is current: 0 for the hub's a, 1 for another, -2 for none.
    if (!std::strcmp(which, "current"))
        return !d ? -2 : d == &x->a ? 0 : 1;
    if (!d)
        return -2;
    // The negative results differ: -1 is a block without a list, -2 no block and -3 an unknown
    // word.
    if (!std::strcmp(which, "list"))
        return d->list ? linklist_getsize(d->list) : -1;
    if (!std::strcmp(which, "count"))
        return d->count;
    if (!std::strcmp(which, "remotes"))
        return d->remote_count;
    if (!std::strcmp(which, "files"))
        return d->file_count;
    return -3;
}

double param_object_stateprobe(object *x, const char *field)
{
    auto *p = (t_param_object *)x;
    if (!std::strcmp(field, "readonly"))
        return p->readonly;
    if (!std::strcmp(field, "initialized"))
        return p->initialized;
    if (!std::strcmp(field, "bogus"))
        return p->bogus;
    if (!std::strcmp(field, "index"))
        return (double)p->index;
    if (!std::strcmp(field, "saved_count"))
        return (double)p->saved_count;
    if (!std::strcmp(field, "load_queued"))
        return p->load_queued;
    return -1;
}
