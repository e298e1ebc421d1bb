// Kernel-internal: the walk that turns a folder of documents into menu
// entries, shared by the Extras, preference-editor and template menus.

#pragma once

#include "kiv/symbol.h"

#include <vector>

struct FileMenuEntry {
    symbol *label;    // the file name without its extension (and "..." when asked)
    symbol *submenu;  // "" at the top, else the subfolder names joined by "/"
    symbol *file;     // the file name
    short path;       // its folder
};

struct FileMenuWalk {
    bool submenus;        // subfolders become submenus (else they are skipped)
    bool ellipsis;        // "..." after each label
    const char *needs;    // a file name must hold this, when given
    const char *refuses;  // a file name holding this is left out, when given
};

// Appends the documents of the folder (and its subfolders, when asked).
void filemenu_fill(std::vector<FileMenuEntry> &table, short folder, const FileMenuWalk &walk);

// Entry `command` (from 1) of a table into the caller's fields; -1 when none.
long filemenu_getentry(const std::vector<FileMenuEntry> &table, long command, symbol **label,
                       symbol **submenu, symbol **file, short *path);
