// Own-symbols-first loading of plug-in and external binaries. Deep binding
// also puts the file's own dependencies before the program's, so it is used
// only where a name is shared: a plug-in whose libraries (GL, GTK) free what
// the program's allocator made would otherwise mix two allocators in a
// checked build. For a deep-bound file the C library's dlopen is called
// directly: the sanitizer runtimes put a dlopen of their own in front of it
// that stops the program on RTLD_DEEPBIND. A release build calls the same
// function either way.

#include "system/ownsymbols.h"

#include "system/elfsymbols.h"
#include "system/ownlibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using DlopenFn = void *(*)(const char *, int);

DlopenFn c_library_dlopen()
{
    // The C library follows the kernel library in the load order, and any
    // sanitizer runtime comes before both, so the next definition after this
    // library is the C library's own.
    static const DlopenFn fn = [] {
        auto f = (DlopenFn)dlsym(RTLD_NEXT, "dlopen");
        return f ? f : &dlopen;
    }();
    return fn;
}

// Whether the object holding the address is the program's own: the kernel
// library or the executable.
bool programs_own(const void *address)
{
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname)
        return false;
    if (!*info.dli_fname || std::strcmp(info.dli_fname, ownlibrary_path()) == 0)
        return true;
    static const std::string program = [] {
        char buffer[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return n > 0 ? std::string(buffer, (size_t)n) : std::string();
    }();
    char *real = realpath(info.dli_fname, nullptr);
    const bool same = real && program == real;
    free(real);
    return same;
}

// Whether the file defines a name that the program defines too.
bool shares_a_name(const char *path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool shared = false;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void *map = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            std::vector<std::string> names;
            elfsymbols_defined((const unsigned char *)map, (size_t)st.st_size, names);
            for (const std::string &name : names) {
                void *found = dlsym(RTLD_DEFAULT, name.c_str());
                if (found && programs_own(found)) {
                    shared = true;
                    break;
                }
            }
            munmap(map, (size_t)st.st_size);
        }
    }
    close(fd);
    return shared;
}

}  // namespace

void *ownsymbols_open(const char *path)
{
    if (!path || !*path)
        return nullptr;
    if (shares_a_name(path))
        return c_library_dlopen()(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

bool ownsymbols_preload(const char *path)
{
    static std::mutex lock;
    static std::set<std::string> opened;
    if (!path || !*path)
        return false;
    std::lock_guard<std::mutex> hold(lock);
    if (opened.count(path))
        return true;
    if (!ownsymbols_open(path))
        return false;
    opened.insert(path);
    return true;
}
