// Reading the whole of a file that outside input named, within a bound:
// declared beside the whole-file writer, where the floors above the kernel
// find it too.

#pragma once

#include "core/internal/files.h"
