// The global parameter settings object and the host's colours
// (paramcolors.cpp). Main thread.

#pragma once

#include "kiv/types.h"

typedef struct _dictionary t_dictionary;
typedef struct _linklist t_linklist;

// Makes the class and its one instance.
void param_global_init(void);
// The instance, made when needed.
object *param_global_getinstance(void);
// The host's colours in d (name: r g b a) become the current ones; every
// registered attribute's named default follows its colour.
void param_global_colors_changed(object *instance, t_dictionary *d);
// Releases the registrations, the colour records and the names list.
void param_global_free_contents(void);
// Appends the 24 host colour names in their fixed order.
void object_parameter_init_color_list(t_linklist *names);
// The built-in red, green and blue of a host colour name: 0, or -1.
long param_host_colour_builtin(symbol *name, double *rgb);
