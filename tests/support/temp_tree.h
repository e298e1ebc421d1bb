// Temporary folders for tests: a new folder under TMPDIR, and a folder tree
// made for one test and removed after it (folders and files by relative
// name, and their path ids).

#pragma once

#include "kiv/path.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>

namespace kivtest {

// A new folder under TMPDIR (or /tmp) named prefix-XXXXXX; aborts when none
// can be made, since nothing can run without it.
inline std::filesystem::path make_temp_folder(const char *prefix, const char *base = nullptr)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string where = base && access(base, W_OK) == 0 ? base : (tmp && *tmp ? tmp : "/tmp");
    std::string pattern = where + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

class TempTree
{
public:
    TempTree() : TempTree(nullptr) {}
    // A tree under `base` when that folder is writable (tests that make tens of
    // thousands of folders use the memory file system), else under TMPDIR.
    explicit TempTree(const char *base)
        : root(std::filesystem::canonical(make_temp_folder("tree", base)))
    {}
    ~TempTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    std::filesystem::path dir(const std::string &rel) const
    {
        std::filesystem::path p = root / rel;
        std::filesystem::create_directories(p);
        return p;
    }
    std::filesystem::path file(const std::string &rel, const std::string &content = "text\n") const
    {
        std::filesystem::path p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    short id(const std::string &rel = "") const
    {
        short out = 0;
        path_fromnativefolder((rel.empty() ? root : root / rel).c_str(), &out);
        return out;
    }

    std::filesystem::path root;
};

}  // namespace kivtest
