// Finding files by bare name on a search path of 10,000 files in 500
// folders: a lookup through locatefile_extended with the document types and
// one through the fast cache alone, both with the cache warm, against a
// std::unordered_map from name to std::filesystem::path; and building the
// cache for that tree against a plain std::filesystem walk into such a map.
// The kernel reads every found file and every indexed file on disk once, so
// each case is also set beside a baseline that does those reads.

#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 500;
constexpr int kFilesPerFolder = 20;
constexpr int kFiles = kFolders * kFilesPerFolder;

std::string file_name(int n, bool with_extension)
{
    char text[32];
    snprintf(text, sizeof text, "f%d%s", n, with_extension ? ".kivpat" : "");
    return text;
}

// The tree, made once per process: 25 top folders of 20 folders each, the
// files named f<n>.kivpat, and an empty default folder.
struct Tree {
    fs::path root;
    short top = 0;
    Tree()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kiv-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        int n = 0;
        for (int f = 0; f < kFolders; f++) {
            fs::path folder =
                root / "tree" / ("group" + std::to_string(f / 20)) / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; i++)
                std::ofstream(folder / file_name(n++, true)) << "{}";
        }
        fs::create_directories(root / "default");
        short def = 0;
        path_fromnativefolder((root / "default").c_str(), &def);
        path_setdefault(def, 0);
        path_freelist(&g_path_pathlist_search);
        path_fromnativefolder((root / "tree").c_str(), &top);
    }
    ~Tree()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Tree &tree()
{
    static Tree made;
    return made;
}

void warm_cache()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    path_addpath(tree().top, 1, 0);
}

std::vector<std::string> names(bool with_extension)
{
    std::vector<std::string> out;
    for (int i = 0; i < kFiles; i++)
        out.push_back(file_name((i * 7919) % kFiles, with_extension));
    return out;
}

// The plain walk into a map; with `stat_each`, each entry's modification
// time and size are read as well, as the cache records them.
std::unordered_map<std::string, fs::path> walk(const fs::path &root, bool stat_each = false)
{
    std::unordered_map<std::string, fs::path> map;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(root)) {
        if (stat_each) {
            struct stat st;
            if (lstat(e.path().c_str(), &st) != 0)
                std::abort();
        }
        map.emplace(e.path().filename().string(), e.path());
    }
    return map;
}

// Bare names looked up one after another in a fixed scattered order, through
// the lookup given (the full search or the fast cache alone).
template <typename Lookup> void locate_all(benchmark::State &state, Lookup lookup)
{
    warm_cache();
    std::vector<std::string> bare = names(false);
    t_fourcc docs[TYPELIST_SIZE];
    short ndocs = 0;
    typelist_make(docs, TYPELIST_DOCUMENTS, &ndocs);
    size_t i = 0;
    for (auto _ : state) {
        char name[KIV_PATH_MAX];
        snprintf(name, sizeof name, "%s", bare[i].c_str());
        short path;
        t_fourcc type;
        if (lookup(name, &path, &type, docs, ndocs) != 0)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(path);
        i = (i + 1) % bare.size();
    }
}

void kivLocate(benchmark::State &state)
{
    locate_all(state, [](char *name, short *path, t_fourcc *type, t_fourcc *docs, short ndocs) {
        return locatefile_extended(name, path, type, docs, ndocs);
    });
}

void kivCacheLocate(benchmark::State &state)
{
    locate_all(state, [](char *name, short *path, t_fourcc *type, t_fourcc *docs, short ndocs) {
        return pathcache_fast_locatefile_noentry(path_getcache(), name, path, type, docs, ndocs);
    });
}

// The map lookup; with `stat_found`, the file found is also read on disk
// once, as the cache must do to drop files deleted behind its back; with
// `list_default` as well, the default folder's names are read once, as the
// search order asks before the cache is consulted.
void base_locate(benchmark::State &state, bool stat_found, bool list_default = false)
{
    std::string default_folder = (tree().root / "default").string();
    std::unordered_map<std::string, fs::path> map = walk(tree().root / "tree");
    std::vector<std::string> full = names(true);
    size_t i = 0;
    for (auto _ : state) {
        auto found = map.find(full[i]);
        if (found == map.end())
            state.SkipWithError("not found");
        struct stat st;
        if (stat_found && lstat(found->second.c_str(), &st) != 0)
            state.SkipWithError("gone");
        if (list_default) {
            DIR *dir = opendir(default_folder.c_str());
            if (!dir)
                state.SkipWithError("no default folder");
            while (struct dirent *d = dir ? readdir(dir) : nullptr)
                benchmark::DoNotOptimize(d);
            if (dir)
                closedir(dir);
        }
        benchmark::DoNotOptimize(found);
        i = (i + 1) % full.size();
    }
}

void baseLocate(benchmark::State &state) { base_locate(state, false); }

void baseLocateStat(benchmark::State &state) { base_locate(state, true); }

void baseLocateDisk(benchmark::State &state) { base_locate(state, true, true); }

void kivBuildCache(benchmark::State &state)
{
    warm_cache();
    // A fresh cache over the search list each time, freed outside the timing:
    // rebuilding the kernel's own cache would also time freeing the old one.
    for (auto _ : state) {
        t_pathcache_fast *cache = pathcache_fast_new();
        for (t_pathlink *p = g_path_pathlist_search; p; p = p->next)
            pathcache_fast_addfolder(cache, p->id);
        benchmark::DoNotOptimize(cache);
        state.PauseTiming();
        bool complete = pathcache_fast_getsize(cache) >= kFiles;
        pathcache_fast_free(cache);
        state.ResumeTiming();
        if (!complete)
            state.SkipWithError("cache incomplete");
    }
}

void base_build(benchmark::State &state, bool stat_each)
{
    for (auto _ : state) {
        std::unordered_map<std::string, fs::path> map = walk(tree().root / "tree", stat_each);
        benchmark::DoNotOptimize(map);
    }
}

void baseBuildCache(benchmark::State &state) { base_build(state, false); }

void baseBuildCacheStat(benchmark::State &state) { base_build(state, true); }

}  // namespace

// Each kernel case is paired with the plain map; the "_vs_stat" and "_vs_disk"
// pairs set the same kernel case beside a baseline that also does the disk
// reads the kernel cannot skip (one per found file, one per indexed file, and
// for the full search one listing of the default folder).
BENCHMARK(kivLocate)->Name("kiv:locate_bare_name");
BENCHMARK(baseLocate)->Name("base:locate_bare_name");
BENCHMARK(kivLocate)->Name("kiv:locate_bare_name_vs_disk");
BENCHMARK(baseLocateDisk)->Name("base:locate_bare_name_vs_disk");
BENCHMARK(kivCacheLocate)->Name("kiv:locate_bare_name_cache_only");
BENCHMARK(baseLocate)->Name("base:locate_bare_name_cache_only");
BENCHMARK(kivCacheLocate)->Name("kiv:locate_bare_name_cache_only_vs_stat");
BENCHMARK(baseLocateStat)->Name("base:locate_bare_name_cache_only_vs_stat");
BENCHMARK(kivBuildCache)->Name("kiv:build_cache_10000_files")->Unit(benchmark::kMillisecond);
BENCHMARK(baseBuildCache)->Name("base:build_cache_10000_files")->Unit(benchmark::kMillisecond);
BENCHMARK(kivBuildCache)
    ->Name("kiv:build_cache_10000_files_vs_stat")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(baseBuildCacheStat)
    ->Name("base:build_cache_10000_files_vs_stat")
    ->Unit(benchmark::kMillisecond);
