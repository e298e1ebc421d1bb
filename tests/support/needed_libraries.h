// The libraries a shared object names as its needs (DT_NEEDED): what the
// loader brings in with it at start.
#pragma once

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kivtest {

// Read from the section table: the dynamic section and the string table it
// links to.
inline std::vector<std::string> needed_libraries(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    Elf64_Ehdr eh;
    if (bytes.size() < sizeof eh)
        return out;
    memcpy(&eh, bytes.data(), sizeof eh);
    auto section = [&](size_t i, Elf64_Shdr *sh) {
        size_t at = eh.e_shoff + i * sizeof *sh;
        if (i >= eh.e_shnum || at + sizeof *sh > bytes.size())
            return false;
        memcpy(sh, bytes.data() + at, sizeof *sh);
        return sh->sh_offset + sh->sh_size <= bytes.size();
    };
    Elf64_Shdr dyn, str;
    for (size_t i = 0; i < eh.e_shnum; i++) {
        if (!section(i, &dyn) || dyn.sh_type != SHT_DYNAMIC || !section(dyn.sh_link, &str))
            continue;
        for (size_t at = dyn.sh_offset; at + sizeof(Elf64_Dyn) <= dyn.sh_offset + dyn.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            memcpy(&d, bytes.data() + at, sizeof d);
            if (d.d_tag == DT_NEEDED && d.d_un.d_val < str.sh_size)
                out.emplace_back(bytes.data() + str.sh_offset + d.d_un.d_val);
        }
    }
    return out;
}

}  // namespace kivtest
