// Kernel-internal entries of the document loader that start-up uses. The
// exported loader is include/kiv/docloader.h; the entries the patcher library
// and the object box use are in core/internal/files.h. Main thread.

#pragma once

#include "core/internal/files.h"
#include "kiv/docloader.h"
#include "kiv/filetypes.h"

// A start-up file: comment lines ("// ...") go to the "kiv" receiver while it
// loads. 1 when it loaded, else 0.
long startupfile(const char *name, short path, t_fourcc type);

// The nesting depth of JSON patcher file loads (0: no file is being read).
long jpatcher_loaddepth();

// Whether an outermost document load is running.
bool loader_isloading();

// A device file's patcher, loaded; null (reported) when the file is no
// device or has no patcher.
object *loader_loaddevice(const char *name, short path);
