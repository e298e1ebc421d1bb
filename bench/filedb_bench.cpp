// The file database: scanning a tree of 20,000 files (200 folders of 100)
// into "__kivdb__" against a walk that reads and stats the same files, as
// `find` with `stat` does; a typed search over 100,000 rows against the same
// SQL run through SQLite's own calls on a copy of the rows; and, while the
// worker thread scans the tree, the longest a main-thread query waits
// (counter "longest_wait_ms").

#include "../tests/probes/probes.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/object.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The recursive part counts i from 1 to 100,000, and i % 3 picks the kind, which makes 33,333
// patchers. Row 4242 is divisible by 3, so it is a patcher in folder 42, and the search below has
// something to find.
const char *kRows =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
    "INSERT INTO _things (_name, _kind, _filename, _path, _native, _status) SELECT 'file' || i, "
    "CASE i % 3 WHEN 0 THEN 'patcher' WHEN 1 THEN 'audiofile' ELSE 'imagefile' END, 'file' || i "
    "|| '.kivpat', 'Root:/rows/' || (i % 100), '/rows/' || (i % 100), '' FROM n";

// Built on the first call and shared by the cases that scan. Whatever an earlier run left in the
// folder is removed first, so the tree holds exactly 200 * 100 files.
fs::path tree()
{
    static fs::path root = [] {
        const char *tmp = std::getenv("TMPDIR");
        fs::path r = fs::path(tmp ? tmp : "/tmp") / "kiv_filedb_bench";
        fs::remove_all(r);
        for (int f = 0; f < 200; ++f) {
            fs::path folder = r / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int i = 0; i < 100; ++i)
                std::ofstream(folder / ("f" + std::to_string(i) + ".kivpat")) << "{}";
        }
        return r;
    }();
    return root;
}

// Returns the number of entries that are not folders, 20,000 for the tree above. A folder that
// cannot be opened counts as 0.
long walk(const std::string &folder)
{
    long count = 0;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    while (dirent *e = readdir(dir)) {
        // Skipping "." and ".." is essential, as the walk would otherwise descend into the same
        // folder again and again. Other dot files are left out too.
        if (e->d_name[0] == '.')
            continue;
        struct stat st;
        // The name is resolved against the open directory, so no path has to be put together for a
        // plain file. Flag 0 follows symbolic links; an entry that cannot be read is passed over.
        if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            count += walk(folder + "/" + e->d_name);
        else
            ++count;
    }
    closedir(dir);
    return count;
}

void kiv_scan(benchmark::State &state)
{
    // Taken before the loop, so that creating the tree is not timed.
    std::string root = tree().string();
    for (auto _ : state)
        benchmark::DoNotOptimize(kivdb_scanfolder(root.c_str()));
}
BENCHMARK(kiv_scan)->Name("kiv:scan")->Unit(benchmark::kMillisecond);

void base_scan(benchmark::State &state)
{
    std::string root = tree().string();
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(root));
}
BENCHMARK(base_scan)->Name("base:scan")->Unit(benchmark::kMillisecond);

const char *kSearch = "file4242 kind:patcher";

std::string search_sql()
{
    char where[16384];
    searchterm_whereprobe(kSearch, where, sizeof where);
    std::string w = where;
    // The probe's text holds the condition, a '|' and then the ordering: "A|B" splits into w = "A"
    // and order = "B". The ordering must be copied before w is cut short.
    std::string order = w.substr(w.find('|') + 1);
    w = w.substr(0, w.find('|'));
    return "SELECT DISTINCT _filename, _kind, _type, _typedesc, _added, _created, _modified, "
           "_tags, _path, _name, _desc, _package, _icon FROM _things WHERE (_filename IS NOT "
           "NULL AND (_status IS '') AND _kind NOT IN ('folder', 'application')) AND " +
           w + " " + order;
}

// The values bound to the search's "?"s, in order.
std::vector<std::string> search_values()
{
    std::vector<std::string> out;
    char value[4096];
    // The index runs up from 0 until the probe returns something other than 0, which marks the end
    // of the values.
    for (long i = 0; searchterm_wherevalueprobe(kSearch, i, value, sizeof value) == 0; ++i)
        out.emplace_back(value);
    return out;
}

void kiv_search(benchmark::State &state)
{
    // Static, because the function is entered more than once and each insert would add another
    // 100,000 rows.
    static bool filled = db_query_direct((object *)kivdb_getdb(), nullptr, kRows) == 0;
    benchmark::DoNotOptimize(filled);
    for (auto _ : state) {
        t_dictionary *results = dictionary_new();
        benchmark::DoNotOptimize(unibrowser_search_dosearch(kSearch, results));
        object_free(results);
    }
}
BENCHMARK(kiv_search)->Name("kiv:search")->Unit(benchmark::kMillisecond);

void base_search(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE _things (_id INTEGER PRIMARY KEY, _name TEXT, _kind TEXT, _type "
                 "TEXT, _typedesc TEXT, _filename TEXT, _path TEXT, _package TEXT, _tags TEXT "
                 "NOT NULL DEFAULT '', _desc TEXT NOT NULL DEFAULT '', _status TEXT, _added "
                 "TEXT, _created TEXT, _modified TEXT, _icon TEXT, _native TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, kRows, nullptr, nullptr, nullptr);
    std::string sql = search_sql();
    std::vector<std::string> values = search_values();
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        // Preparing and finalizing inside the loop charges every search with compiling its SQL.
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, (int)i + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
        long bytes = 0;
        // Reading each column makes SQLite deliver its text. NULL columns, such as _type, which
        // kRows leaves unset, give a null pointer and are skipped. The sum only keeps the reads
        // from being optimized away.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                if (const unsigned char *t = sqlite3_column_text(stmt, c))
                    bytes += t[0];
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(base_search)->Name("base:search")->Unit(benchmark::kMillisecond);

// The main thread queries the database over and over while the worker scans.
void kiv_mainthread_wait(benchmark::State &state)
{
    std::string root = tree().string();
    double longest = 0;
    for (auto _ : state) {
        // Read before the scan is requested: a scan that finished before the count was taken would
        // otherwise be missed, and the loop would wait for another one.
        long target = kivdb_scancount() + 1;
        kivdb_watchfolder(root.c_str());
        while (kivdb_scancount() < target) {
            auto start = std::chrono::steady_clock::now();
            object *result = nullptr;
            db_query_direct((object *)kivdb_getdb(), &result, "SELECT COUNT(*) FROM _things");
            if (result)
                object_free(result);
            // The clock is read after the result is freed, so the wait covers the query and the
            // release of its result.
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            longest = ms > longest ? ms : longest;
        }
    }
    state.counters["longest_wait_ms"] = longest;
}
// A fixed count of three scans, and the counter reports the single longest wait across them, not
// an average.
BENCHMARK(kiv_mainthread_wait)->Name("kiv:scanwait")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
