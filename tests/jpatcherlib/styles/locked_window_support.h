// A patch document opened in a real, locked patcher window for the tests
// that click the colour boxes: the document is written to a temporary
// folder, loaded and shown; clicks go to the view at canvas points. Needs a
// display (kivtest::with_display) and the application.

#pragma once

#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/patcherview.h"
#include "probes/probes.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kivtest {

// The colour the view shows at a canvas point of the area; -1s when the
// view gives no picture.
inline t_jrgba pixel_at(object *view, t_rect area, double x, double y)
{
    t_jrgba c{-1, -1, -1, -1};
    t_jsurface *shown = patcherview_probe_image(view, &area);
    if (shown)
        jgraphics_image_surface_get_pixel(shown, (int)x, (int)y, &c);
    jgraphics_surface_destroy(shown);
    return c;
}

class LockedWindow
{
public:
    // Null patcher or view when the document did not open.
    explicit LockedWindow(const char *document)
    {
        kivapplication_init();
        auto file = dir.dir("patch") / "window.kivpat";
        std::ofstream(file) << document;
        char name[KIV_PATH_MAX] = "";
        short folder = 0;
        if (path_frompathname(file.c_str(), &folder, name) != 0)
            return;
        patcher = fileload(name, folder);
        if (!patcher)
            return;
        object_method(patcher, gensym("vis"));
        run_for(600);
        view = jpatcher_get_firstview(patcher);
        if (view)
            patcherview_set_locked(view, 1);
        run_for(100);
    }
    void click(double x, double y)
    {
        patcherview_mouseevent(view, "down", x, y, 0, 1);
        patcherview_mouseevent(view, "up", x, y, 0, 1);
    }
    void close()
    {
        if (patcher)
            object_method(patcher, gensym("wclose"));
        patcher = view = nullptr;
        run_for(300);
    }

    TempTree dir;
    object *patcher = nullptr;
    object *view = nullptr;
};

}  // namespace kivtest
