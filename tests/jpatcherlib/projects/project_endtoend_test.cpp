// A project made of the example patchers, end to end: saved, closed and
// reopened, it finds its own files before the search path's copies; the
// dependency list of its patchers names every abstraction, external, image
// and text file they use; and the collective built from it opens on its own
// in a fresh home and prints what the patcher prints.

#include "kiv/collective.h"
#include "kiv/dependencylist.h"
#include "kiv/docloader.h"
#include "kiv/eventcontext.h"
#include "kiv/fileops.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "support/downloaded_home.h"
#include "support/program_run.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kExamples = fs::path(KIV_SOURCE_DIR) / "examples";

std::string output_of(const std::vector<fs::path> &documents)
{
    kivtest::DownloadedHome home("project-");
    std::string args = "--headless";
    for (const fs::path &d : documents)
        args += " '" + d.string() + "'";
    args += " '" + (fs::path(KIV_SOURCE_DIR) / "app/quit.kivpat").string() + "'";
    kivtest::ProgramRun run = kivtest::runUntilSignal(args, 0, home.environment());
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.out;
    return run.out;
}

TEST(ProjectEndToEnd, ExamplesProjectFindsListsAndCollectsItsFiles)
{
    kivtest::TempTree tree;
    for (const char *name : {"abstraction.kivpat", "scale.kivpat"})
        fs::copy(kExamples / name, tree.dir("Song/patchers") / name);
    tree.file("Song/data/notes.txt", "project notes\n");
    tree.file("Song/media/cover.png", "png");
    tree.file("Song/patchers/uses.kivpat",
              "{\"patcher\":{\"fileversion\":1,\"rect\":[0.0,0.0,300.0,200.0],\"boxes\":["
              "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-1\",\"text\":\"usesfiles notes.txt "
              "cover.png\",\"patching_rect\":[20.0,20.0,160.0,22.0]}},"
              "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-2\",\"text\":\"scale 2\","
              "\"patching_rect\":[20.0,60.0,80.0,22.0]}}],\"lines\":[]}}");
    // The search path has its own notes.txt, which the project must not take.
    tree.file("Global/notes.txt", "global notes\n");
    short externals = 0;
    ASSERT_EQ(path_fromnativefolder(KIV_TEST_EXTERNALS, &externals), 0);
    path_addpath(externals, 0, 0);
    path_addpath(tree.id("Global"), 0, 0);

    object *p = project_new(gensym("Song"), tree.id("Song"), 0);
    ASSERT_NE(p, nullptr);
    for (const char *name : {"abstraction.kivpat", "scale.kivpat", "uses.kivpat"})
        ASSERT_EQ(project_add_file(p, name, tree.id("Song/patchers"), -1, nullptr), 1) << name;
    ASSERT_EQ(project_add_file(p, "notes.txt", tree.id("Song/data"), -1, nullptr), 1);
    object_free(p);  // written on every change; closing loses nothing

    p = project_new(gensym("Song"), tree.id("Song"), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(project_getitemcount(p) >= 4, true);
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, 0, p);
    char name[KIV_PATH_MAX] = "notes.txt";
    short where = 0;
    t_fourcc type = 0;
    ASSERT_EQ(locatefile_extended(name, &where, &type, nullptr, 0), 0);
    EXPECT_EQ(where, tree.id("Song/data"));

    std::set<std::string> needed;
    for (const char *doc : {"abstraction.kivpat", "uses.kivpat"}) {
        object *patcher = fileload(doc, tree.id("Song/patchers"));
        ASSERT_NE(patcher, nullptr) << doc;
        t_dependencylist *list = dependencylist_new(patcher);
        for (long i = 0, n = dependencylist_getsize(list); i < n; i++) {
            t_dependency *d = dependencylist_getindex(list, i);
            needed.insert(d->name->name);
            EXPECT_NE(d->path, 0) << d->name->name;
        }
        if (std::string(doc) == "abstraction.kivpat") {
            t_xpcoll *coll = nullptr;
            ASSERT_EQ(xpcoll_beginwrite("song.kvf", tree.id(), &coll), 0);
            dependencylist_buildcollective(list, coll, 0);
            xpcoll_endwrite(coll);
        }
        object_free(list);
        object_free(patcher);
    }
    eventcontext_end();
    object_free(p);
    EXPECT_EQ(needed,
              (std::set<std::string>{"scale.kivpat", "usesfiles.kvo", "notes.txt", "cover.png"}));

    // The collective alone, in a home that has none of the project's files,
    // prints what the example prints.
    std::string direct = output_of({kExamples / "abstraction.kivpat"});
    fs::path moved = kivtest::make_temp_folder("collective") / "song.kvf";
    fs::copy(tree.root / "song.kvf", moved);
    std::string collected = output_of({moved});
    for (const char *line : {"tripled: 21\n", "tenfold: 70\n"}) {
        EXPECT_NE(direct.find(line), std::string::npos) << direct;
        EXPECT_NE(collected.find(line), std::string::npos) << collected;
    }
    fs::remove_all(moved.parent_path());
}

}  // namespace
