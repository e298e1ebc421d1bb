// The file search's hand-over to projects (kiv/projects.h) and the package
// folders that join the search path (core/files/packages.cpp). The start-up
// of the "packages" class is in core/internal/files.h.

#pragma once

#include "core/internal/files.h"
#include "kiv/projects.h"
