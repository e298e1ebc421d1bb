// Reads the section headers, finds the dynamic symbol table (SHT_DYNSYM) and
// its string table (sh_link), and lists each defined global symbol. Every
// offset and size read from the file is checked against the bytes first.

#include "system/elfsymbols.h"

#include <elf.h>

#include <cstring>

namespace {

// [offset, offset + length) lies within size, without overflow.
bool within(size_t size, uint64_t offset, uint64_t length)
{
    return offset <= size && length <= size - offset;
}

}  // namespace

bool elfsymbols_defined(const unsigned char *data, size_t size, std::vector<std::string> &names)
{
    names.clear();
    Elf64_Ehdr eh;
    if (!data || size < sizeof eh)
        return false;
    std::memcpy(&eh, data, sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    if (!within(size, eh.e_shoff, (uint64_t)eh.e_shnum * sizeof(Elf64_Shdr)))
        return false;
    auto section = [&](size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, data + eh.e_shoff + i * sizeof sh, sizeof sh);
        return sh;
    };
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sym = section(i);
        if (sym.sh_type != SHT_DYNSYM)
            continue;
        if (sym.sh_link >= eh.e_shnum || !within(size, sym.sh_offset, sym.sh_size))
            return false;
        const Elf64_Shdr str = section(sym.sh_link);
        if (!within(size, str.sh_offset, str.sh_size))
            return false;
        const char *strings = (const char *)data + str.sh_offset;
        const size_t count = sym.sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count; ++k) {
            Elf64_Sym s;
            std::memcpy(&s, data + sym.sh_offset + k * sizeof s, sizeof s);
            const int type = ELF64_ST_TYPE(s.st_info);
            if (s.st_shndx == SHN_UNDEF || ELF64_ST_BIND(s.st_info) != STB_GLOBAL ||
                (type != STT_FUNC && type != STT_OBJECT) || s.st_name >= str.sh_size)
                continue;
            const char *name = strings + s.st_name;
            const size_t room = str.sh_size - s.st_name;
            const size_t length = strnlen(name, room);
            if (length > 0 && length < room)
                names.emplace_back(name, length);
        }
        return true;
    }
    return true;
}
