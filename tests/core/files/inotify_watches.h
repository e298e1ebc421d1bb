// What this process's inotify instances watch, read from /proc, for tests
// that must tell a watch standing from none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace kivtest {

// Each watched inode with its event mask.
inline std::vector<std::pair<unsigned long, uint32_t>> inotify_watches()
{
    namespace fs = std::filesystem;
    std::vector<std::pair<unsigned long, uint32_t>> found;
    for (const auto &fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(fd.path(), ec).string() != "anon_inode:inotify")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        for (std::string line; std::getline(info, line);) {
            auto ino = line.find(" ino:"), mask = line.find(" mask:");
            if (line.rfind("inotify ", 0) != 0 || ino == std::string::npos ||
                mask == std::string::npos)
                continue;
            found.emplace_back(std::stoul(line.substr(ino + 5), nullptr, 16),
                               (uint32_t)std::stoul(line.substr(mask + 6), nullptr, 16));
        }
    }
    return found;
}

// The mask of the watch on the file's inode, 0 when it has none.
inline uint32_t watch_mask(const std::filesystem::path &p)
{
    struct stat st {
    };
    if (stat(p.c_str(), &st) != 0)
        return 0;
    for (const auto &[ino, mask] : inotify_watches())
        if (ino == (unsigned long)st.st_ino)
            return mask;
    return 0;
}

}  // namespace kivtest
