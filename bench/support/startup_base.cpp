// The start-up benchmark's baseline program: a plain C++ program linked with
// the libraries the loader loads for the kernel (bench/CMakeLists.txt), and
// nothing of the kernel. It starts, touches the C++ runtime and ends.

#include <cstdio>
#include <string>

int main(int argc, char **)
{
    std::string said = "ready " + std::to_string(argc);
    return std::fputs(said.c_str(), stdout) < 0 ? 1 : 0;
}
