// The kernel library's own file. The loader's list of objects is walked once
// for the one whose loaded segments hold this code: dladdr would answer too,
// but it scans the library's whole symbol table on every call.

#include "system/ownlibrary.h"

#include <link.h>

#include <cstdint>
#include <string>

namespace {

struct search {
    uintptr_t address;
    std::string name;
};

int holds_address(dl_phdr_info *info, size_t, void *data)
{
    search *s = (search *)data;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && s->address >= begin && s->address < begin + ph.p_memsz) {
            s->name = info->dlpi_name ? info->dlpi_name : "";
            return 1;
        }
    }
    return 0;
}

std::string find_own_library()
{
    search s{(uintptr_t)(void *)&ownlibrary_path, std::string()};
    dl_iterate_phdr(holds_address, &s);
    return s.name;
}

}  // namespace

const char *ownlibrary_path(void)
{
    static const std::string path = find_own_library();
    return path.c_str();
}
