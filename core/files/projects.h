// The file search's hand-over to projects (kiv/projects.h) and the package
// folders that join the search path (core/files/packages.cpp).

#pragma once

#include "kiv/projects.h"

// Registers the nobox class "packages", whose one message "getsubpaths"
// (subfolder name, optional extra folder) answers the full path names of
// the packages' subfolders of that name as a new atom array; once.
void packages_initclass(void);
