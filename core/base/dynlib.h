// Finding the calls of a library loaded with dlopen on first use (libcurl,
// OSMesa): dynlib_resolve, kept with the kernel's shared helpers.
#pragma once

#include "core/internal/callcast.h"
