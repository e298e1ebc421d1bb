// The folder of the document an object lives in: the folder of the nearest
// patcher file around it (a subpatcher's is its parent's). The writing
// objects take relative file names against it. Main thread.
#pragma once

#include "kiv/object.h"

// The path id of that folder (for a collective's patchers, the folder of the
// collective's file); 0 when the object is in no patcher, or in patchers
// that came from no folder (new ones). The default
// path is no answer: it is the loading document's folder only while a
// document loads.
short docfolder_get(object *x);
