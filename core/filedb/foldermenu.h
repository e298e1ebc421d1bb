// The files of one folder as the file database knows them, for the menus
// that list a folder: each file's name and four-character type, in name
// order. Main thread.

#pragma once

#include "kiv/filetypes.h"
#include "kiv/types.h"

#include <string>
#include <vector>

struct folder_file {
    std::string name;
    std::string type;
};

// The files the database holds for the folder, only those of the listed
// types when any are given, otherwise only those the caller's condition
// (an SQL expression over _things, or null) admits. 0, the path layer's
// error for an unknown folder, or -1 when there is no database.
long foldermenu_files(short path, const t_fourcc *types, short typecount, const char *condition,
                      std::vector<folder_file> *files);
