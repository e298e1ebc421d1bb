// Atoms as one text (atom_gettext with the flags given), for the help
// surfaces that show or compare message texts; an empty text for no atoms.
#pragma once

#include "kiv/atomtext.h"
#include "kiv/sysmem.h"

#include <string>

inline std::string reference_atoms_text(long argc, const atom *argv, long flags = 0)
{
    if (argc <= 0)
        return {};
    long size = 0;
    char *text = nullptr;
    atom_gettext(argc, argv, &size, &text, flags);
    std::string s = text ? text : "";
    sysmem_freeptr(text);
    return s;
}
