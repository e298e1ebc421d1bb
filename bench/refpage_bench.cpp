// Reference lookups against plain C++ over the same shipped pages: the
// digest of a class asked 100,000 times (hover help and menus ask one text
// again and again) against a std::unordered_map from class name to the same
// texts, and reading every shipped page into its dictionary against reading
// the same files' bytes. Pages are read on first need, never at start-up:
// the second pair says what reading them all would cost.

#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr long kLookups = 100000;

const std::vector<symbol *> &classes()
{
    static std::vector<symbol *> names = [] {
        symbol **all = nullptr;
        long count = object_refpage_boxclassnames(&all);
        std::vector<symbol *> v(all, all + count);
        sysmem_freeptr(all);
        return v;
    }();
    return names;
}

// The shipped page files, found beside the program as the lookups find them.
std::vector<std::string> page_files()
{
    std::vector<std::string> files;
    std::filesystem::path dir =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
        "share/kiv/reference";
    for (const auto &e : std::filesystem::directory_iterator(dir))
        files.push_back(e.path().string());
    return files;
}

void kivDigest(benchmark::State &state)
{
    const std::vector<symbol *> &names = classes();
    for (symbol *n : names)
        object_refpage_digest(n);
    for (auto _ : state) {
        size_t total = 0;
        for (long i = 0; i < kLookups; i++)
            if (const char *d = object_refpage_digest(names[(size_t)i % names.size()]))
                total += (unsigned char)d[0];
        benchmark::DoNotOptimize(total);
    }
}

void baseDigest(benchmark::State &state)
{
    const std::vector<symbol *> &names = classes();
    std::unordered_map<std::string, std::string> map;
    std::vector<std::string> keys;
    for (symbol *n : names) {
        const char *d = object_refpage_digest(n);
        map.emplace(n->name, d ? d : "");
        keys.push_back(n->name);
    }
    for (auto _ : state) {
        size_t total = 0;
        for (long i = 0; i < kLookups; i++) {
            auto it = map.find(keys[(size_t)i % keys.size()]);
            if (it != map.end() && !it->second.empty())
                total += (unsigned char)it->second[0];
        }
        benchmark::DoNotOptimize(total);
    }
}

void kivReadAll(benchmark::State &state)
{
    const std::vector<symbol *> &names = classes();
    for (auto _ : state) {
        long read = 0;
        for (symbol *n : names)
            if (t_dictionary *d = object_refpage_getdictionary(n)) {
                read++;
                object_free(d);
            }
        benchmark::DoNotOptimize(read);
    }
}

void baseReadAll(benchmark::State &state)
{
    std::vector<std::string> files = page_files();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string &f : files) {
            std::ifstream in(f, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            bytes += s.str().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK(kivDigest)->Name("kiv:refpage_digest_100000");
BENCHMARK(baseDigest)->Name("base:refpage_digest_100000");
BENCHMARK(kivReadAll)->Name("kiv:refpage_read_all")->Unit(benchmark::kMillisecond);
BENCHMARK(baseReadAll)->Name("base:refpage_read_all")->Unit(benchmark::kMillisecond);
