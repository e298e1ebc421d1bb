// The byte stream under the old binary format and whole-file text reading
// (the exported API is kiv/toolfile.h): the file types it creates, the
// error codes callers test, and the errno mapping. One stream belongs to one
// thread.
#pragma once

#include "kiv/toolfile.h"

#include <cstdint>

// File types for creation.
constexpr uint32_t TOOLFILE_TYPE_TEXT = 0x54455854;    // 'TEXT'
constexpr uint32_t TOOLFILE_TYPE_BINARY = 0x6B697662;  // 'kivb'

// Error codes callers test: end of file, file not found, I/O, permission,
// disk full.
constexpr long TOOLFILE_EOFERR = -39;
constexpr long TOOLFILE_FNFERR = -43;
constexpr long TOOLFILE_IOERR = -36;
constexpr long TOOLFILE_PERMERR = -54;
constexpr long TOOLFILE_DSKFULERR = -34;

// The error code for an errno value.
long toolfile_errorcode(int err);
