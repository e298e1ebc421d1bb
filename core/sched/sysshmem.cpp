// Named shared memory over the POSIX calls. Objects are made for this user
// only (0600) and exclusively: an older object of the same name is removed
// first only when it is our own. The mapping is shared and as large as the
// platform reports the object to be.

#include "kiv/sysshmem.h"

#include "core/sched/sysipcname.h"
#include "kiv/sysmem.h"

#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

struct _sysshmem {
    uint64_t size;
    void *addr;
    int fd;
};

KIV_EXPORT long sysshmem_alloc(t_sysshmem *record, const char *name, long size, long flags)
{
    if (!record || !name)
        return -1;
    *record = nullptr;
    std::string n = ipcname_posix(name);
    if (n.empty() || size < 0)
        return -1;
    bool readonly = (flags & SYSSHMEM_FLAGS_READONLY) != 0;
    int fd;
    if (size > 0) {
        int owner = ipcname_owner(n, "");
        if (owner < 0)
            return -1;
        if (owner == 0)
            shm_unlink(n.c_str());
        fd = shm_open(n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        if (ftruncate(fd, size) != 0) {
            close(fd);
            return -1;
        }
    } else {
        fd = shm_open(n.c_str(), (readonly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
        if (fd < 0)
            return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return -1;
    }
    void *addr = mmap(nullptr, (size_t)st.st_size, readonly ? PROT_READ : PROT_READ | PROT_WRITE,
                      MAP_SHARED, fd, 0);
    if (addr == MAP_FAILED) {
        close(fd);
        return -1;
    }
    auto *r = (t_sysshmem)sysmem_newptrclear(sizeof(_sysshmem));
    if (!r) {
        munmap(addr, (size_t)st.st_size);
        close(fd);
        return -1;
    }
    r->size = (uint64_t)st.st_size;
    r->addr = addr;
    r->fd = fd;
    *record = r;
    return 0;
}

KIV_EXPORT long sysshmem_open(t_sysshmem *record, const char *name, long flags)
{
    return sysshmem_alloc(record, name, 0, flags);
}

KIV_EXPORT unsigned long sysshmem_getsize(t_sysshmem record) { return record ? record->size : 0; }

KIV_EXPORT void *sysshmem_getptr(t_sysshmem record) { return record ? record->addr : nullptr; }

KIV_EXPORT long sysshmem_close(t_sysshmem record)
{
    if (!record)
        return -1;
    long err = munmap(record->addr, (size_t)record->size) == 0 ? 0 : -1;
    if (close(record->fd) != 0)
        err = -1;
    sysmem_freeptr(record);
    return err;
}
