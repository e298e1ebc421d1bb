// A patcher from a document and views of it without windows (window class
// ""), freed after each test: the fixture of the view's editing-aid tests.

#pragma once

#include "jpatcherlib/patcher_support.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <vector>

#include "kiv/patcherwindow.h"

namespace kivtest {

// The boxes a view has selected, in its order.
inline std::vector<object *> view_selectedboxes(object *view)
{
    long n = 0;
    atom *v = nullptr;
    std::vector<object *> out;
    if (object_attr_getvalueof(view, gensym("selectedboxes"), &n, &v) == 0)
        for (long i = 0; i < n; i++)
            out.push_back((object *)atom_getobj(v + i));
    if (v)
        sysmem_freeptr(v);
    return out;
}

// Two print boxes, obj-1 at (20, 30, 80, 22) and obj-2 at (120, 100, 60, 22).
inline const char *const kTwoPrintBoxes =
    R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "print a", "patching_rect": [20.0, 30.0, 80.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "print b", "patching_rect": [120.0, 100.0, 60.0, 22.0]}}]}})";

class HeadlessViewTest : public ::testing::Test
{
protected:
    // Loads the document and makes the first view of it.
    void open(const char *document)
    {
        patcherwindow_init();
        register_test_boxes();
        patcher = load_document(document);
        ASSERT_NE(patcher, nullptr);
        view = make_view(patcher);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        for (object *v : views)
            object_free(v);
        if (patcher)
            object_free(patcher);
        for (object *p : others)
            object_free(p);
    }
    object *make_view(object *p)
    {
        object *v = new_headless_view(p);
        if (v)
            views.push_back(v);
        return v;
    }
    object *box(const char *id) { return jpatcher_getboxfromid(patcher, gensym(id)); }

    object *patcher = nullptr;
    object *view = nullptr;
    std::vector<object *> views, others;  // others: patchers freed after the views
};

}  // namespace kivtest
