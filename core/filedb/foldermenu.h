// The files of one folder as the file database knows them, for the menus
// that list a folder: each file's name and four-character type, in name
// order. Main thread. Declared in core/internal/filedb.h,
// where the shell's menus find it.

#pragma once

#include "core/internal/filedb.h"
