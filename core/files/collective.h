// Kernel-internal half of collectives: the byte layout's writer and reader
// (collective.cpp), which the volumes (collective_volumes.cpp) and the path
// layer use. The exported API is include/kiv/collective.h. Main thread.
#pragma once

#include "core/internal/files.h"
#include "kiv/collective.h"

#include <cstdint>
#include <vector>

// The header chunk with the directory's offset, at the current position.
long collective_writeheader(t_filehandle fh, uint64_t offset);
long collective_writechunkheader(t_filehandle fh, t_fourcc type, uint32_t size);
// A 12-byte chunk holding one big-endian 32-bit value.
long collective_write32bitchunk(t_filehandle fh, t_fourcc type, uint32_t value);
// A string chunk: the text, its zero and zeros up to a multiple of 4.
long collective_writechunkstring(t_filehandle fh, t_fourcc type, const char *text);
// Writes the entry's bytes at the current position and records their range.
long collective_appendentry(t_filehandle fh, t_xpcentry *e, const char *data, uint64_t size);
// Patches the header with the current position and writes the directory.
long collective_writedirectory(t_filehandle fh, const std::vector<t_xpcentry *> &entries);
// Reads the directory: 0 with the entries appended (the caller owns them,
// also on failure), else -1 or a file error.
long collective_readdirectory(t_filehandle fh, t_xpcoll *owner, std::vector<t_xpcentry *> *out);

// The path layer's way into collective volumes: opens the named entry of the
// collective of that (positive) volume. 0 or -1.
long collective_opensysfile(const char *name, short vol, t_filehandle *fh);

// collective_folder and collective_init are in core/internal/files.h.
