// For the tests that edit a patcher in a real window: a patcher written to
// a file and opened in its window, and a key typed into the view (where
// screenshots go is display_support.h's shot()).

#pragma once

#include "jpatcherlib/display_support.h"

#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/patcherview.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "probes/probes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kivtest {

// A patcher file opened and shown in its window.
inline object *open_window_file(const std::filesystem::path &file)
{
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    if (path_frompathname(file.c_str(), &folder, name) != 0)
        return nullptr;
    object *patcher = fileload(name, folder);
    if (patcher)
        object_method(patcher, gensym("vis"));
    return patcher;
}

// An unlocked patcher of those boxes (JSON box entries) at the window
// rectangle, saved under the file name and shown.
inline object *open_window_patcher(const char *filename, const char *rect, const char *boxes)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::filesystem::path file = std::filesystem::path(tmp ? tmp : "/tmp") / filename;
    std::ofstream(file) << R"({"patcher": {"rect": [)" << rect << R"(], "locked": 0,)"
                        << R"( "boxes": [)" << boxes << R"(], "lines": []}})";
    return open_window_file(file);
}

// Types a key into the box being edited, or on the canvas with key
// commands acting at (x, y); 1 when it was handled.
inline long press_in(object *view, long code, long character, double x = 0, double y = 0)
{
    double io[5] = {(double)code, 0, (double)character, x, y};
    return patcherview_keys_probe(view, "press", io, 5);
}

}  // namespace kivtest
