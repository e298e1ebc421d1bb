// Evaluating an object's file-usage reports, for the dependency list and the
// project (defined with the list, in dependencylist.cpp).
#pragma once

#include "kiv/object.h"

// Asks the object for the files it uses ("fileusage") and evaluates the
// reports with "#CX" naming the receiver; what "#CX" named before is put
// back afterwards, so a report that loads a patcher whose boxes report in
// turn leaves the outer receiver bound. Nothing happens for an object that
// reports no files.
void fileusage_evaluate(object *receiver, object *o);
