// A fresh home for a run of the program on documents someone downloaded:
// `folder` is its downloads folder (or a folder unpacked there), the program
// keeps its settings in top/config and its temporary files in top/tmp, and
// all of it is named after the running test.

#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kivtest {

struct DownloadedHome {
    std::filesystem::path top, home, folder;

    explicit DownloadedHome(const std::string &prefix, const std::string &unpacked = "")
    {
        namespace fs = std::filesystem;
        const char *tmp = std::getenv("TMPDIR");
        const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix + t->name();
        for (char &c : name)
            if (c == '/')  // a parameterised test's name
                c = '-';
        top = fs::weakly_canonical(fs::path(tmp ? tmp : "/tmp")) / name;
        fs::remove_all(top);
        home = top / "home";
        folder = home / "Downloads";
        if (!unpacked.empty())
            folder /= unpacked;
        for (const fs::path &p : {folder, top / "config", top / "tmp"})
            fs::create_directories(p);
    }

    // The variables that give the program this home and its folders.
    std::string environment() const
    {
        return "HOME='" + home.string() + "' XDG_CONFIG_HOME='" + (top / "config").string() +
               "' TMPDIR='" + (top / "tmp").string() + "'";
    }
};

}  // namespace kivtest
