// The parameter hub's class, records, gathering, sorting, notifications and
// saving (see paramhub.h). Work in progress: filled in on the hub branch.

#include "parameter/paramhub.h"

void param_hub_init(void) {}

void param_hub_initialize_data(t_param_hub_data *d)
{
    *d = t_param_hub_data{};
    d->count = d->remote_count = d->file_count = -1;
}
