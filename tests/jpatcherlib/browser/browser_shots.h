// The picture of an area of a view written as a PNG under the screenshot
// folder (kivtest::shot), for the file browser's window tests.
#pragma once

#include "jpatcherlib/display_support.h"
#include "probes/probes.h"

#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/path.h"

#include <gtest/gtest.h>

#include <string>

namespace kivtest {

inline void save_view_png(object *view, t_rect area, const char *name)
{
    const std::string file = shot(name);
    t_jsurface *shown = patcherview_probe_image(view, &area);
    if (!shown)
        return;
    char filename[KIV_PATH_MAX] = "";
    short folder = 0;
    if (path_frompotentialpathname(file.c_str(), &folder, filename) == 0) {
        EXPECT_EQ(jgraphics_image_surface_writepng(shown, filename, folder, 72), 0);
    }
    jgraphics_surface_destroy(shown);
}

}  // namespace kivtest
