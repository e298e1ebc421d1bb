// The binding of the exported API into the externals' stub library. Externals
// built against "KivAPI" call the API through its forwarding functions; this
// module finds the library, loads it, calls its optional "abi_set" with 1 and
// hands each "fset_<name>" setter it exports the address of that kernel
// function, in the order of apibind/apinames.inc. Start-up does it first for
// every client of the kernel but the program itself, whose binding waits for
// the first external's load (a run that loads no external never loads the
// library). Shutdown unloads it as its last step.
//
// It may run before the console exists, so it uses nothing of the kernel but
// the console: what it has to say waits in s_report until start-up's report
// step, and is said at once after that. s_binding guards the binding.

#include "apibind/apinames.h"
#include "core/internal/layerhooks.h"
#include "system/ownlibrary.h"
#include "kiv/console.h"
#include "kiv/machoglue.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KIV_SYSTEM_FRAMEWORKS
#define KIV_SYSTEM_FRAMEWORKS "/usr/local/lib/kiv"
#endif

namespace {

constexpr char kFramework[] = "KivAPI.framework";
// Inside the framework folder, in the layout of every bundle the kernel loads.
constexpr const char *kInside[] = {"Contents", "Linux", "KivAPI"};

// The loaded stub library; null when none was found or it did not load.
void *s_machoglue_bundle = nullptr;
// Binding is done once, by start-up or the first external's load on whichever
// thread.
std::mutex &s_binding = *new std::mutex;
bool s_bound = false;
// The one console line about the binding, empty when it all went well. It
// waits for start-up's report step; a binding after that says it at once.
char s_report[1024];
bool s_report_due = false;

void report(const char *fmt, const std::string &a, const std::string &b = "",
            const std::string &c = "")
{
    snprintf(s_report, sizeof s_report, fmt, a.c_str(), b.c_str(), c.c_str());
}

// lib/kiv beside the kernel's own library: the program's frameworks folder.
std::string program_folder()
{
    const char *own = ownlibrary_path();
    char real[PATH_MAX];
    if (!*own || !realpath(own, real))
        return std::string();
    std::string lib(real);
    size_t cut = lib.rfind('/');
    return cut == std::string::npos ? std::string() : lib.substr(0, cut) + "/kiv";
}

bool is_folder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The system folder is shared by every user of the machine: its copy is loaded
// only when no one but root or this user can change what would be loaded, the
// folder and every step down to the executable included. False with the
// offending path in *why.
bool trusted(const std::string &system_folder, std::string *why)
{
    std::vector<std::string> steps{system_folder};
    std::string path = system_folder + "/" + kFramework;
    steps.push_back(path);
    for (const char *step : kInside)
        steps.push_back(path += std::string("/") + step);
    for (const std::string &p : steps) {
        struct stat st;
        if (stat(p.c_str(), &st) != 0)
            break;  // a missing step fails at the load, with its own line
        if ((st.st_uid != 0 && st.st_uid != geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH))) {
            *why = p;
            return false;
        }
    }
    return true;
}

// The framework folder to load: the copy beside the kernel always wins, the
// system folder is looked at only when there is none. Empty when neither
// place holds one or the system copy is refused (s_report then says which).
std::string machoglue_get(const char *name)
{
    std::string own = program_folder();
    if (!own.empty() && is_folder(own + "/" + name))
        return own + "/" + name;
    std::string system = KIV_SYSTEM_FRAMEWORKS;
    if (!is_folder(system + "/" + name)) {
        report("%s: not found in %s or %s; externals built against it will not run", name,
               own.empty() ? std::string("the program's folder") : own, system);
        return std::string();
    }
    std::string why;
    if (!trusted(system, &why)) {
        report("%s: not loaded from %s: %s can be changed by other users", name, system, why);
        return std::string();
    }
    return system + "/" + name;
}

// The address ranges of a loaded library's own segments. dlsym also answers
// from the libraries it links, and dladdr scans every symbol on each call,
// too slow for two thousand names: a range test tells the library's own
// functions apart.
struct own_ranges {
    const link_map *map;
    std::vector<std::pair<uintptr_t, uintptr_t>> spans;

    explicit own_ranges(const link_map *m) : map(m)
    {
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *data) {
                own_ranges *self = (own_ranges *)data;
                if (info->dlpi_addr != self->map->l_addr || !info->dlpi_name ||
                    strcmp(info->dlpi_name, self->map->l_name) != 0)
                    return 0;
                for (int i = 0; i < info->dlpi_phnum; i++) {
                    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                    if (ph.p_type == PT_LOAD)
                        self->spans.emplace_back(info->dlpi_addr + ph.p_vaddr,
                                                 info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
                }
                return 1;
            },
            this);
    }

    // The function of that name when the library itself defines it, else null.
    void *function(void *lib, const char *name) const
    {
        void *f = dlsym(lib, name);
        for (const auto &[begin, end] : spans)
            if ((uintptr_t)f >= begin && (uintptr_t)f < end)
                return f;
        return nullptr;
    }
};

// The library's own dynamic symbols, found through its GNU hash table: a hash
// and a short chain walk per name, where each dlsym also searches everything
// the library links and takes the loader's lock and error frame. Only what
// the library itself defines is found. A library without that table (an old
// linker's) is asked through dlsym and own_ranges instead.
class own_symbols
{
public:
    explicit own_symbols(const link_map *m) : base_(m->l_addr)
    {
        for (const ElfW(Dyn) *d = m->l_ld; d && d->d_tag != DT_NULL; d++) {
            if (d->d_tag == DT_SYMTAB)
                symtab_ = (const ElfW(Sym) *)address(d->d_un.d_ptr);
            else if (d->d_tag == DT_STRTAB)
                strtab_ = (const char *)address(d->d_un.d_ptr);
            else if (d->d_tag == DT_GNU_HASH)
                table_ = (const uint32_t *)address(d->d_un.d_ptr);
        }
        if (!symtab_ || !strtab_ || !table_ || table_[0] == 0 || table_[2] == 0)
            table_ = nullptr;
    }

    bool usable() const { return table_ != nullptr; }

    // The symbol of that name the library defines, else null.
    const ElfW(Sym) * find(const char *name) const
    {
        constexpr unsigned kBits = sizeof(ElfW(Addr)) * 8;
        uint32_t h = 5381;
        for (const unsigned char *c = (const unsigned char *)name; *c; c++)
            h = h * 33 + *c;
        const uint32_t buckets = table_[0], first = table_[1], words = table_[2], shift = table_[3];
        const ElfW(Addr) *bloom = (const ElfW(Addr) *)(table_ + 4);
        const ElfW(Addr) word = bloom[(h / kBits) % words];
        const ElfW(Addr) mask =
            ((ElfW(Addr))1 << (h % kBits)) | ((ElfW(Addr))1 << ((h >> shift) % kBits));
        if ((word & mask) != mask)
            return nullptr;
        const uint32_t *bucket = (const uint32_t *)(bloom + words);
        const uint32_t *chain = bucket + buckets;
        uint32_t i = bucket[h % buckets];
        if (i < first)
            return nullptr;
        for (;; i++) {
            const uint32_t hash = chain[i - first];
            const ElfW(Sym) &sym = symtab_[i];
            if ((hash | 1) == (h | 1) && sym.st_shndx != SHN_UNDEF &&
                strcmp(strtab_ + sym.st_name, name) == 0)
                return &sym;
            if (hash & 1)
                return nullptr;
        }
    }

    // The address of a symbol find() gave; null for one whose address only
    // the loader can work out (an indirect function, thread-local data).
    void *address_of(const ElfW(Sym) * sym) const
    {
        const unsigned type = ELF64_ST_TYPE(sym->st_info);
        return type == STT_GNU_IFUNC || type == STT_TLS ? nullptr : (void *)(base_ + sym->st_value);
    }

private:
    // The loader rewrites the dynamic section's addresses in place where it
    // is writable; elsewhere they are still offsets from the load address.
    uintptr_t address(ElfW(Addr) value) const { return value < base_ ? base_ + value : value; }

    ElfW(Addr) base_;
    const ElfW(Sym) *symtab_ = nullptr;
    const char *strtab_ = nullptr;
    const uint32_t *table_ = nullptr;
};

void bind(void *lib, const std::string &executable)
{
    link_map *map = nullptr;
    if (dlinfo(lib, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return;
    const own_symbols table(map);
    const own_ranges own(map);
    auto function = [&](const char *name) -> void * {
        if (!table.usable())
            return own.function(lib, name);
        const ElfW(Sym) *sym = table.find(name);
        if (!sym)
            return nullptr;
        void *f = table.address_of(sym);
        return f ? f : own.function(lib, name);
    };
    if (auto abi_set = (void (*)(long))function("abi_set"))
        abi_set(1);
    // "fset_" and the longest name of the table take 54 bytes.
    char setter[256] = "fset_";
    constexpr size_t prefix = sizeof "fset_" - 1;
    long handed = 0, missing = 0;
    for (size_t i = 0; i < g_apibind_count; i++) {
        void *address = g_apibind_addresses[i];
        if (!address)
            continue;
        const char *name = apibind_name(g_apibind_names[i]);
        const size_t length = strnlen(name, sizeof setter - prefix - 1);
        memcpy(setter + prefix, name, length);
        setter[prefix + length] = 0;
        auto set = (void (*)(void *))function(setter);
        if (set) {
            set(address);
            handed++;
        } else {
            missing++;
        }
    }
    if (missing)
        report("%s: %s API functions have no setter in %s; externals built against it cannot "
               "call them",
               kFramework, std::to_string(missing) + " of " + std::to_string(handed + missing),
               executable);
}

void say_report()
{
    if (s_report[0])
        post("%s", s_report);
    s_report[0] = 0;
}

void machoglue_report(void)
{
    std::lock_guard<std::mutex> hold(s_binding);
    s_report_due = true;
    say_report();
}

void bind_framework()
{
    std::string folder = machoglue_get(kFramework);
    if (folder.empty())
        return;
    std::string executable = folder;
    for (const char *step : kInside)
        executable += std::string("/") + step;
    // RTLD_LOCAL: the stub's forwarding functions carry the API's own names
    // and must never stand in for the kernel's in the process.
    s_machoglue_bundle = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s_machoglue_bundle) {
        const char *why = dlerror();
        report("%s: cannot load %s: %s", kFramework, executable, why ? why : "unknown error");
        return;
    }
    bind(s_machoglue_bundle, executable);
}

}  // namespace

KIV_EXPORT void machoglue_init(void)
{
    std::lock_guard<std::mutex> hold(s_binding);
    if (s_bound)
        return;
    s_bound = true;
    s_report[0] = 0;
    bind_framework();
    if (s_report_due)
        say_report();
}

KIV_EXPORT void machoglue_close(void)
{
    std::lock_guard<std::mutex> hold(s_binding);
    if (s_machoglue_bundle)
        dlclose(s_machoglue_bundle);
    s_machoglue_bundle = nullptr;
    s_bound = false;
    s_report_due = false;
}

namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.api_bind = machoglue_init;
    g_layer_hooks.api_report = machoglue_report;
    g_layer_hooks.api_unbind = machoglue_close;
    return true;
}();
}  // namespace
