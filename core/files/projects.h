// The file search's hand-over to projects (kiv/projects.h) and the package
// folders that join the search path (core/files/packages.cpp).

#pragma once

#include "kiv/projects.h"
