// The parameter layer as the object layer sees it. Parameter attributes and
// records need the attribute layer, so for now a parameter-capable class only
// carries its class flag: these calls attach nothing, and start-up and
// shutdown have no parameter classes or globals to make or free.

#include "parameter/parameter.h"

void class_parameter_init(kivclass *) {}

void object_parameter_alloc(object *) {}

void parameter_init(void) {}

void parameter_free(void) {}
