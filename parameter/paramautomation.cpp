// Automation and modulation values from the host, ticks, the host's
// parameter buffer events, gestures, device state and focus (see
// paramhub.h). Work in progress: filled in on the host branch.

#include "parameter/paramhub.h"

long param_hub_set_automation_value(t_param_hub *, long, double, double, double) { return 0; }

long param_hub_create_param_automation(t_param_hub *, t_param_object *) { return 0; }

void object_parameter_tarsk_gesture_begin(object *, t_param_object *) {}
