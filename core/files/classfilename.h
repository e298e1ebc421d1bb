// Kernel-internal part of the bundle properties: the platform bundle of a
// bundle file. The exported layer is include/kiv/classfilename.h.

#pragma once

#include "system/bundle.h"

// The bundle of that file in that folder, or null; released with
// bundle_release.
kiv_bundle *classfilename_loadbundle(const char *filename, short path);

// The native path of a file in a folder; empty when the folder is unknown.
std::string classfilename_nativepath(const char *filename, short path);
