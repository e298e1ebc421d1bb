// The recent and favourite texts of box classes (objectcollection.cpp) as
// the start-up reaches them; the texts themselves are exported through
// kiv/filedb.h.

#pragma once

// Registers the nobox class "objectcollection" (made with a class name
// space and a class name) and loads the stored collections. Once.
void objectcollection_initclass(void);
