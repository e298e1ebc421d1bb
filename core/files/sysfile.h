// The file handle's record, for the modules that open handles (the file
// layer, collectives, the asynchronous worker). Everyone else goes through
// the sysfile_ functions of kiv/sysfile.h.
#pragma once

#include "kiv/sysfile.h"

#include <cstdint>

struct sysfile {
    int fd;          // the open descriptor; -1 for memory files
    uint32_t flags;  // SYSFILE_* bits
    uint64_t start;  // window start of a subfile; 0 for memory files
    uint64_t size;   // window length, or the memory file's end of file
    uint64_t pos;    // memory files only: position counted from start
    char **mem;      // the memory file's block; null for a descriptor
    uint64_t cap;    // bytes of a wrapped pointer's block (SYSFILE_POINTER_MEMORY)
    object *owner;   // sent "fclose" when the handle closes, or null
};

// A fresh zeroed record for a descriptor (fd -1 until set); null without memory.
t_filehandle sysfile_newrecord(void);
