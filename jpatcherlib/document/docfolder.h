// The folder of the document an object lives in: the folder of the nearest
// patcher file around it (a subpatcher's is its parent's). The writing
// objects take relative file names against it. Main thread.
#pragma once

#include "kiv/object.h"

// The path id of that folder; the default path when the object is in no
// patcher, or in patchers that came from no folder (new ones, collectives).
short docfolder_get(object *x);
