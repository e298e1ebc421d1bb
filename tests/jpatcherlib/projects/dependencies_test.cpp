// The dependency viewer of a patcher: one window per patcher whose table
// lists what the patcher needs, with texts for name, type and sources, and
// its rectangle and options kept for the next opening.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/dependencyviewer.h"
#include "kiv/docloader.h"
#include "kiv/jdataview.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

object *viewer_of(object *patcher)
{
    object *controller = nullptr;
    if (object_obex_lookup(patcher, gensym("dependencies_editor"), &controller) != 0)
        return nullptr;
    return controller ? (object *)object_method(controller, gensym("getviewer")) : nullptr;
}

std::string cell(object *viewer, const char *column, long row)
{
    char text[512] = "?";
    object_method(viewer, gensym("getcelltext"), gensym(column), (void *)(row + 1), text,
                  (void *)(long)sizeof text);
    return text;
}

TEST(DependencyViewer, ListsWhatThePatcherNeedsInOneWindow)
{
    kivtest::TempTree tree;
    tree.file("w/wrap.kivpat", "{\"patcher\":{\"boxes\":[],\"lines\":[]}}");
    tree.file("w/main.kivpat",
              "{\"patcher\":{\"lines\":[],\"boxes\":[{\"box\":{\"kivclass\":\"newobj\","
              "\"id\":\"obj-1\",\"text\":\"wrap\",\"patching_rect\":[20,20,60,22]}}]}}");
    object *patcher = fileload("main.kivpat", tree.id("w"));
    ASSERT_NE(patcher, nullptr);
    dependencies_show(patcher);
    object *viewer = viewer_of(patcher);
    ASSERT_NE(viewer, nullptr);
    auto *dv = (t_jdataview *)object_attr_getobj(viewer, gensym("dv"));
    ASSERT_NE(dv, nullptr);
    EXPECT_EQ(jdataview_getnumrows(dv), 1);
    EXPECT_EQ(cell(viewer, "name", 0), "wrap.kivpat");
    EXPECT_EQ(cell(viewer, "type", 0), "patcher");
    EXPECT_EQ(cell(viewer, "sources", 0), "");  // brought in by the top patcher itself
    EXPECT_EQ(cell(viewer, "name", 5), "");     // past the rows: empty
    // Asked again, the same window answers.
    dependencies_show(patcher);
    EXPECT_EQ(viewer_of(patcher), viewer);
    object_free(patcher);
}

}  // namespace
