// Finding or making a hub holder's hub and registry, and a parameter
// object's registration (see paramhub.h). Work in progress: filled in on the
// hub branch.

#include "parameter/paramhub.h"

t_param_hub *parameter_get_hub_for_patcher(object *, long) { return nullptr; }

t_param_hub *param_object_gethub(t_param_object *) { return nullptr; }
