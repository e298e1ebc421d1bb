// Projects: finding a file by name in a project of 5,000 items (spread over
// 50 category folders) against the same lookup on a search path of 5,000
// files without a project; and listing the dependencies of a 1,000-box
// patcher that uses 50 abstractions, against a plain walk of the same boxes.

#include "kiv/dependencylist.h"
#include "kiv/docloader.h"
#include "kiv/jpatcher.h"
#include "kiv/jbox.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One lazily built fixture holds the files, project and patcher, and the four benchmarks below
// only read from it, so building it stays outside their timed loops. The two lookups run through
// the same loop with different find calls. The two patcher cases work on the same loaded boxes,
// one building a dependency list and the other just stepping from box to box.
constexpr int kItems = 5000;
constexpr int kFolders = 50;
constexpr int kBoxes = 1000;
constexpr int kAbstractions = 50;

std::string item_name(int n)
{
    char text[32];
    snprintf(text, sizeof text, "item%d.txt", n);
    return text;
}

short folder_id(const fs::path &p)
{
    short id = 0;
    path_fromnativefolder(p.c_str(), &id);
    return id;
}

// Made once per process: the project folder "Proj" and a plain tree "Path"
// with the same files, and the patcher with its abstractions in "Abs".
struct Fixture {
    fs::path root;
    object *project = nullptr;
    object *patcher = nullptr;
    Fixture()
    {
        const char *tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkdtemp needs the six trailing X characters
        // and overwrites them in place, so the pattern must be writable and root is taken from it
        // only afterwards.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kiv-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        for (const char *top : {"Proj", "Path"})
            for (int n = 0; n < kItems; n++) {
                // Items are dealt out in turn, 100 to a folder: item 57 goes to f7, since 57 % 50
                // is 7. The project loop below repeats this formula and must match it.
                // create_directories accepts a folder that already exists, as it does from item 50
                // on.
                fs::path folder = root / top / ("f" + std::to_string(n % kFolders));
                fs::create_directories(folder);
                std::ofstream(folder / item_name(n)) << "x";
            }
        path_addpath(folder_id(root / "Path"), 1, 0);
        project = project_new(gensym("Proj"), folder_id(root / "Proj"), PROJECT_FLAG_NOSAVE);
        for (int n = 0; n < kItems; n++)
            project_add_file(project, item_name(n).c_str(),
                             folder_id(root / "Proj" / ("f" + std::to_string(n % kFolders))), -1,
                             nullptr);
        fs::create_directories(root / "Abs");
        for (int a = 0; a < kAbstractions; a++)
            std::ofstream(root / "Abs" / ("abs" + std::to_string(a) + ".kivpat"))
                << "{\"patcher\":{\"fileversion\":1,\"rect\":[0.0,0.0,200.0,200.0],\"boxes\":["
                   "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-1\",\"text\":\"+ 1\","
                   "\"patching_rect\":[10.0,10.0,40.0,22.0]}}],\"lines\":[]}}";
        // Joins the search path before the patcher is loaded, so that the names abs0 to abs49 can
        // be found by then.
        path_addpath(folder_id(root / "Abs"), 0, 0);
        std::string boxes;
        for (int b = 0; b < kBoxes; b++) {
            // The first 200 boxes name each abstraction four times, so box 57 is "abs7". The other
            // 800 are plain "+ n" boxes.
            std::string text = b < kAbstractions * 4 ? "abs" + std::to_string(b % kAbstractions)
                                                     : "+ " + std::to_string(b);
            boxes += (b ? "," : "") +
                     std::string("{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-") +
                     std::to_string(b + 1) + "\",\"text\":\"" + text +
                     "\",\"patching_rect\":[10.0,10.0,40.0,22.0]}}";
        }
        std::ofstream(root / "big.kivpat")
            << "{\"patcher\":{\"fileversion\":1,\"rect\":[0.0,0.0,800.0,600.0],\"boxes\":[" << boxes
            << "],\"lines\":[]}}";
        // The temporary stream above closed at the end of its statement, so the whole file is on
        // disk before it is loaded.
        patcher = fileload("big.kivpat", folder_id(root));
    }
    ~Fixture()
    {
        if (patcher)
            object_free(patcher);
        if (project)
            object_free(project);
        // With an error code, remove_all reports a failed deletion there instead of throwing,
        // which would end the program from inside a destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Fixture &fixture()
{
    // Built on the first call and destroyed at normal program exit, so the benchmarks share one
    // tree.
    static Fixture f;
    return f;
}

// Looks the items up in turn with find(name, &path, &type): 0 when found.
template <class Find> void locate_each(benchmark::State &state, Find find)
{
    int n = 0;
    for (auto _ : state) {
        char name[KIV_PATH_MAX];
        // Each step copies the name into a fresh writable buffer, because find takes a non-const
        // char pointer. Making the name is timed too, equally for both lookups.
        snprintf(name, sizeof name, "%s", item_name(n++ % kItems).c_str());
        short path = 0;
        t_fourcc type = 0;
        if (find(name, &path, &type) != 0)
            state.SkipWithError("not found");
    }
}

void kivProjectLocate(benchmark::State &state)
{
    object *project = fixture().project;
    locate_each(state, [&](char *name, short *path, t_fourcc *type) {
        // Set again for each call, since the lookup receives its address.
        long local = 1;
        return project_locatefile_flags(project, name, path, type, nullptr, 0, &local, 0);
    });
}

void baseSearchPathLocate(benchmark::State &state)
{
    // Called only for its effect: the files must exist and be on the search path.
    fixture();
    locate_each(state, [](char *name, short *path, t_fourcc *type) {
        return locatefile_extended_flags_internal(name, path, type, nullptr, 0, 0);
    });
}

void kivDependencies(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        t_dependencylist *list = dependencylist_new(f.patcher);
        // A lower bound only: the list may hold more than the 50 abstractions.
        if (dependencylist_getsize(list) < kAbstractions)
            state.SkipWithError("abstractions missing");
        // Freed within the loop, so the timing covers building and releasing the list.
        object_free(list);
    }
}

void baseBoxWalk(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        long n = 0;
        for (object *box = jpatcher_get_firstobject(f.patcher); box; box = jbox_get_nextobject(box))
            n += jbox_get_object(box) != nullptr;
        // Keeps the count in use, so the walk can't be optimised away.
        benchmark::DoNotOptimize(n);
    }
}

}  // namespace

// Both halves of a pair carry the same name after "kiv:" or "base:".
BENCHMARK(kivProjectLocate)->Name("kiv:locate_in_project_5000_items");
BENCHMARK(baseSearchPathLocate)->Name("base:locate_in_project_5000_items");
BENCHMARK(kivDependencies)
    ->Name("kiv:dependencies_1000_boxes_50_abstractions")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseBoxWalk)
    ->Name("base:dependencies_1000_boxes_50_abstractions")
    ->Unit(benchmark::kMillisecond);
