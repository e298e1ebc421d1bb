// The least form of projects and packages: no event context belongs to a
// project, and the package lists hold only the application folder. The real
// subsystem replaces this file.

#pragma once

#include "kiv/projects.h"
