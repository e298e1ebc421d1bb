// Class factories: the object a patcher of another class name space than
// "box" makes its boxes through. Shared by the patcher's box making and the
// processing domains, which give a factory their own creation function.
// Main thread only.
#pragma once

#include "kiv/types.h"

// Makes instances: (name space, class name, argument count, arguments).
typedef object *(*classfactory_creator)(symbol *name_space, symbol *classname, long argc,
                                        atom *argv);

// The factory registered for the name space ("jpatcher_classfactory"
// registrations), or null.
object *jpatcher_classfactory_find(symbol *name_space);
// Makes and registers the factory of the name space; with a creator the
// factory calls it instead of making instances by class name.
object *jpatcher_classfactory_make(symbol *name_space, classfactory_creator creator);
