// A patch document opened in a real, locked patcher window for the tests
// that click the colour boxes: the document is written to a temporary
// folder, loaded and shown; clicks go to the view at canvas points. Needs a
// display (kivtest::with_display) and the application.

#pragma once

#include "kiv/docloader.h"
#include "kiv/fileops.h"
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
