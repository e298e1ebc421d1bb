// The dependency viewer of a patcher: one window per patcher whose table
// lists what the patcher needs, with texts for name, type and sources, and
// its rectangle and options kept for the next opening; the entries of the
// patcher's own list added, renamed and removed from the window as undo
// steps of the patcher.

#include "../../../jpatcherlib/dataview/jdataview_internal.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/dependencyviewer.h"
#include "kiv/docloader.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jpatcher.h"
#include "kiv/sysmem.h"
#include "probes/probes.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/path.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

object *viewer_of(object *patcher)
{
    object *controller = nullptr;
    if (object_obex_lookup(patcher, gensym("dependencies_editor"), &controller) != 0)
        return nullptr;
    return controller ? (object *)object_method(controller, gensym("getviewer")) : nullptr;
}

object *controller_of(object *patcher)
{
    object *controller = nullptr;
    object_obex_lookup(patcher, gensym("dependencies_editor"), &controller);
    return controller;
}

std::string cell(object *viewer, const char *column, long row)
{
    char text[512] = "?";
    object_method(viewer, gensym("getcelltext"), gensym(column), (void *)(row + 1), text,
                  (void *)(long)sizeof text);
    return text;
}

// A patcher whose one box uses the abstraction "wrap" beside it.
object *load_main(const kivtest::TempTree &tree)
{
    tree.file("w/wrap.kivpat", "{\"patcher\":{\"boxes\":[],\"lines\":[]}}");
    tree.file("w/main.kivpat",
              "{\"patcher\":{\"lines\":[],\"boxes\":[{\"box\":{\"kivclass\":\"newobj\","
              "\"id\":\"obj-1\",\"text\":\"wrap\",\"patching_rect\":[20,20,60,22]}}]}}");
    object *patcher = fileload("main.kivpat", tree.id("w"));
    return patcher;
}

TEST(DependencyViewer, ListsWhatThePatcherNeedsInOneWindow)
{
    kivtest::TempTree tree;
    object *patcher = load_main(tree);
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

// A table view without a window: it keeps the rows selected in it.
struct SelectingView : DataViewSink {
    std::vector<SectionRow> selection;
    object *getPatcherView() override { return nullptr; }
    void handleNotification(t_jdataview *, symbol *, void *) override {}
    std::vector<SectionRow> getSelection() override { return selection; }
    void selectRows(const std::vector<SectionRow> &rows, bool) override { selection = rows; }
    void selectNone() override { selection.clear(); }
};

DataViewSink *make_selecting(t_jdataview *) { return new SelectingView; }

// The patcher's own list, "name:type" in order (type as its four characters).
std::string own_list(object *patcher)
{
    std::string out;
    for (long i = 0, n = jpatcher_getnumdependencies(patcher); i < n; i++) {
        symbol *name = nullptr;
        uint32_t type = 0;
        jpatcher_getdependencyat(patcher, i, &name, &type);
        char code[5] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type, 0};
        out += (i ? " " : "") + std::string(name->name) + ":" + (type ? code : "0");
    }
    return out;
}

long command(object *controller, const char *name)
{
    atom rv{};
    object_method_typed(controller, gensym(name), 0, nullptr, &rv);
    return 0;
}

long enabled(object *controller, const char *name)
{
    long handled = 0;
    return (long)object_method(controller, gensym("updatecommand"), gensym(name), &handled);
}

// The row (1-based) whose name cell reads so; 0 when none.
long row_named(object *viewer, t_jdataview *dv, const char *name)
{
    for (long r = 0, n = jdataview_getnumrows(dv); r < n; r++)
        if (cell(viewer, "name", r) == name)
            return r + 1;
    return 0;
}

TEST(DependencyViewer, ExplicitEntriesAreEditedAsUndoStepsOfThePatcher)
{
    kivtest::TempTree tree;
    tree.file("lib/notes.txt");
    path_addsearchpath(tree.id("lib"), 0);
    object *patcher = load_main(tree);
    ASSERT_NE(patcher, nullptr);
    dependencies_show(patcher);
    object *controller = controller_of(patcher), *viewer = viewer_of(patcher);
    ASSERT_NE(viewer, nullptr);
    auto *dv = (t_jdataview *)object_attr_getobj(viewer, gensym("dv"));

    // New entries are numbered from the patcher's own list, not the rows.
    command(controller, "addfiledependency");
    command(controller, "addfolderdependency");
    EXPECT_EQ(own_list(patcher), "Dependency_1:0 Folder_2:fold");
    EXPECT_EQ(jdataview_getnumrows(dv), 3);

    // Only explicit rows are edited in place, and only a folder's takes folders.
    struct Component {
        const char *row;
        long kind, options, filetypes;
    } components[] = {{"wrap.kivpat", 0, 0, 0}, {"Dependency_1", 2, 25, 0}, {"Folder_2", 2, 25, 1}};
    for (const Component &c : components) {
        SCOPED_TRACE(c.row);
        void *row = (void *)row_named(viewer, dv, c.row);
        ASSERT_NE(row, nullptr);
        long kind = -1, options = -1, count = 0;
        symbol *optsym = nullptr;
        object_method(viewer, gensym("name_rowcomponent"), gensym("name"), row, &kind, &options,
                      &optsym);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(options, c.options);
        uint32_t *types = nullptr;
        char alloc = 0;
        object_method(viewer, gensym("getcellfiletypes"), gensym("name"), row, &count, &types,
                      &alloc);
        EXPECT_EQ(count, c.filetypes);
        if (alloc)
            sysmem_freeptr(types);
    }

    // Renaming to a full path the search path finds by its last part stores
    // the bare name; a name found nowhere is stored as typed.
    struct Rename {
        std::string from, typed, list;
    } renames[] = {
        {"Dependency_1", (tree.root / "lib" / "notes.txt").string(),
         "notes.txt:TEXT Folder_2:fold"},
        {"Folder_2", "/nowhere/kivtest-media", "notes.txt:TEXT /nowhere/kivtest-media:fold"},
    };
    for (const Rename &r : renames) {
        SCOPED_TRACE(r.from);
        atom typed;
        atom_setsym(&typed, gensym(r.typed.c_str()));
        object_method(viewer, gensym("name_setvalue"), gensym("name"),
                      (void *)row_named(viewer, dv, r.from.c_str()), (void *)1L, &typed);
        EXPECT_EQ(own_list(patcher), r.list);
    }
    // Setting a name on a row that is not explicit changes nothing.
    atom other;
    atom_setsym(&other, gensym("other.kivpat"));
    object_method(viewer, gensym("name_setvalue"), gensym("name"),
                  (void *)row_named(viewer, dv, "wrap.kivpat"), (void *)1L, &other);
    EXPECT_EQ(own_list(patcher), "notes.txt:TEXT /nowhere/kivtest-media:fold");

    // Removing wants an explicit row selected first.
    DataViewMaker old = jdataview_setviewmaker(make_selecting);
    jdataview_patchervis(dv, nullptr, nullptr);
    std::unique_ptr<DataViewSink> view(dv->views->back());
    jdataview_setviewmaker(old);
    EXPECT_EQ(enabled(controller, "removedependency"), 0);
    jdataview_selectcellinview(dv, nullptr, gensym("name"),
                               (void *)row_named(viewer, dv, "wrap.kivpat"));
    EXPECT_EQ(enabled(controller, "removedependency"), 0);
    jdataview_selectcellinview(dv, nullptr, gensym("name"),
                               (void *)row_named(viewer, dv, "notes.txt"));
    ASSERT_EQ(enabled(controller, "removedependency"), 1);
    command(controller, "removedependency");
    EXPECT_EQ(own_list(patcher), "/nowhere/kivtest-media:fold");
    EXPECT_EQ(jdataview_getnumrows(dv), 2);

    // Each edit is one step of the patcher's history, undone from the window.
    object *history = jpatcher_get_controller(patcher);
    EXPECT_EQ(jpatchercontroller_getundosize(history), 5);
    ASSERT_EQ(enabled(controller, "undo"), 1);
    command(controller, "undo");
    EXPECT_EQ(own_list(patcher), "/nowhere/kivtest-media:fold notes.txt:TEXT");
    EXPECT_EQ(jdataview_getnumrows(dv), 3);
    command(controller, "redo");
    EXPECT_EQ(own_list(patcher), "/nowhere/kivtest-media:fold");
    object_free(patcher);
}

}  // namespace
