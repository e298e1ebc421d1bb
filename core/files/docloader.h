// Kernel-internal entries of the document loader that start-up and the
// command line use. Until patcher documents can be built, only message-text
// documents load: their messages are evaluated, each sent to the receiver its
// first word names ("kiv setslop 2;"). Main thread.

#pragma once

#include "kiv/filetypes.h"

// A start-up file: comment lines ("// ...") go to the "kiv" receiver while it
// loads. 1 when it loaded, else 0.
long startupfile(const char *name, short path, t_fourcc type);

// A document named by the user (the command line, a dropped file): a native
// path name, or a name on the search path. 1 when it loaded, else 0.
long dropload(const char *name);
