// The whole content of a file as bytes, for tests that compare what was
// written: empty when the file cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace kivtest {

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kivtest
