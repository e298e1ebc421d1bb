// kiv-neededpath PROGRAM: makes the program name the kernel library by its
// place beside the program instead of searching for it.
//
// A library needed by a bare name is looked for in each folder of the
// program's search path and, before that, in every platform-specific
// subfolder of each (glibc-hwcaps/x86-64-v4 ... tls/x86_64): a dozen failed
// opens and looks at folders at every start. A needed name with a slash in
// it is opened as it stands, with "$ORIGIN" taken as the program's folder.
// The linker writes the library's own name ("libkiv.so"), so the program is
// linked with the wanted name as its only search path entry, "$ORIGIN/../lib/
// libkiv.so", and this step points the needed entry at that text and drops
// the search path, which nothing else the program loads by name needs.
// Running it again on its own output changes nothing.

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int fail(const char *program, const char *why)
{
    std::fprintf(stderr, "kiv-neededpath: %s: %s\n", program, why);
    return 1;
}

// The file offset of a virtual address inside one of the loaded segments.
bool file_offset(const std::vector<char> &image, const Elf64_Ehdr &eh, Elf64_Addr address,
                 Elf64_Off *out)
{
    for (unsigned i = 0; i < eh.e_phnum; i++) {
        Elf64_Phdr ph;
        std::memcpy(&ph, image.data() + eh.e_phoff + (size_t)i * eh.e_phentsize, sizeof ph);
        if (ph.p_type == PT_LOAD && address >= ph.p_vaddr && address < ph.p_vaddr + ph.p_filesz) {
            *out = ph.p_offset + (address - ph.p_vaddr);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiv-neededpath PROGRAM\n");
        return 2;
    }
    const char *program = argv[1];
    std::vector<char> image;
    {
        std::ifstream in(program, std::ios::binary);
        if (!in)
            return fail(program, "cannot be read");
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Elf64_Ehdr eh;
    if (image.size() < sizeof eh)
        return fail(program, "not an ELF file");
    std::memcpy(&eh, image.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_phentsize != sizeof(Elf64_Phdr) ||
        eh.e_phoff + (size_t)eh.e_phnum * sizeof(Elf64_Phdr) > image.size())
        return fail(program, "not a 64-bit ELF file");

    Elf64_Off dynamic = 0;
    size_t count = 0;
    for (unsigned i = 0; i < eh.e_phnum; i++) {
        Elf64_Phdr ph;
        std::memcpy(&ph, image.data() + eh.e_phoff + (size_t)i * sizeof ph, sizeof ph);
        if (ph.p_type == PT_DYNAMIC) {
            dynamic = ph.p_offset;
            count = ph.p_filesz / sizeof(Elf64_Dyn);
        }
    }
    if (!dynamic || dynamic + count * sizeof(Elf64_Dyn) > image.size())
        return fail(program, "no dynamic section");
    std::vector<Elf64_Dyn> entries(count);
    std::memcpy(entries.data(), image.data() + dynamic, count * sizeof(Elf64_Dyn));

    Elf64_Addr strtab = 0;
    Elf64_Xword strsz = 0;
    for (const Elf64_Dyn &d : entries) {
        if (d.d_tag == DT_STRTAB)
            strtab = d.d_un.d_ptr;
        else if (d.d_tag == DT_STRSZ)
            strsz = d.d_un.d_val;
    }
    Elf64_Off strings = 0;
    if (!strtab || !file_offset(image, eh, strtab, &strings) || strings + strsz > image.size())
        return fail(program, "no dynamic string table");
    auto text = [&](Elf64_Xword at) -> std::string {
        if (at >= strsz)
            return std::string();
        const char *start = image.data() + strings + at;
        return std::string(start, strnlen(start, strsz - at));
    };

    size_t runpath = count;
    for (size_t i = 0; i < count && entries[i].d_tag != DT_NULL; i++)
        if (entries[i].d_tag == DT_RUNPATH || entries[i].d_tag == DT_RPATH)
            runpath = i;
    if (runpath == count) {
        // Already done: the library is needed by its full name.
        for (const Elf64_Dyn &d : entries)
            if (d.d_tag == DT_NEEDED && text(d.d_un.d_val).find('/') != std::string::npos)
                return 0;
        return fail(program, "no search path naming the library");
    }
    const std::string wanted = text(entries[runpath].d_un.d_val);
    const size_t slash = wanted.rfind('/');
    if (slash == std::string::npos || wanted.find(':') != std::string::npos)
        return fail(program, "the search path is not one library's name");
    const std::string library = wanted.substr(slash + 1);
    size_t needed = count;
    for (size_t i = 0; i < count && entries[i].d_tag != DT_NULL; i++)
        if (entries[i].d_tag == DT_NEEDED && text(entries[i].d_un.d_val) == library)
            needed = i;
    if (needed == count)
        return fail(program, ("does not need " + library).c_str());

    entries[needed].d_un.d_val = entries[runpath].d_un.d_val;
    entries.erase(entries.begin() + (long)runpath);
    entries.push_back(Elf64_Dyn{DT_NULL, {0}});
    std::memcpy(image.data() + dynamic, entries.data(), count * sizeof(Elf64_Dyn));

    // Written in place: the file keeps its permissions, and the entries keep
    // their size, so nothing else in it moves.
    std::fstream out(program, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp((std::streamoff)dynamic);
    out.write((const char *)entries.data(), (std::streamsize)(count * sizeof(Elf64_Dyn)));
    if (!out)
        return fail(program, "cannot be written");
    return 0;
}
