// Named semaphores over the POSIX calls. A semaphore is made for this user
// only (0600) and exclusively: an older one of the same name is removed first
// only when it is our own, so another user's semaphore is never clobbered.

#include "kiv/syssem.h"

#include "core/sched/sysipcname.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ipcname_posix(const char *name)
{
    if (!name || !*name)
        return {};
    // "foo" and "/foo" both become "/foo", so either spelling reaches the same object.
    std::string n = name[0] == '/' ? name : std::string("/") + name;
    // The 4 leaves room for the "sem." file prefix: with NAME_MAX at 255, "/" plus 250 characters
    // passes and gives a 254-character file name.
    if (n.size() < 2 || n.find('/', 1) != std::string::npos || n.size() > NAME_MAX - 4)
        return {};
    return n;
}

int ipcname_owner(const std::string &posix_name, const char *prefix)
{
    // "/foo" with prefix "sem." is looked up as "/dev/shm/sem.foo"; lstat judges a symbolic link
    // itself, not its target.
    std::string path = "/dev/shm/" + std::string(prefix) + posix_name.substr(1);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 1 : -1;
    return st.st_uid == geteuid() ? 0 : -1;
}

KIV_EXPORT long syssem_create(t_syssem *handle, const char *name, long flags, long value)
{
    (void)flags;
    if (!handle || !name)
        return -1;
    *handle = nullptr;
    std::string n = ipcname_posix(name);
    // Checked before the unlink below, so a bad value leaves an existing semaphore in place.
    if (n.empty() || value < 0 || value > SEM_VALUE_MAX)
        return -1;
    int owner = ipcname_owner(n, "sem.");
    if (owner < 0)
        return -1;
    // Only the name goes; processes holding the old semaphore open keep using it.
    if (owner == 0)
        sem_unlink(n.c_str());
    // O_EXCL fails if the name has reappeared since the unlink, rather than adopting a semaphore
    // with an unknown count.
    sem_t *s = sem_open(n.c_str(), O_CREAT | O_EXCL, 0600, (unsigned)value);
    if (s == SEM_FAILED)
        return -1;
    *handle = s;
    return 0;
}

KIV_EXPORT long syssem_open(t_syssem *handle, const char *name, long flags)
{
    (void)flags;
    if (!handle || !name)
        return -1;
    *handle = nullptr;
    std::string n = ipcname_posix(name);
    if (n.empty())
        return -1;
    sem_t *s = sem_open(n.c_str(), 0);
    if (s == SEM_FAILED)
        return -1;
    *handle = s;
    return 0;
}

KIV_EXPORT long syssem_post(t_syssem handle)
{
    return handle && sem_post((sem_t *)handle) == 0 ? 0 : -1;
}

KIV_EXPORT long syssem_wait(t_syssem handle)
{
    if (!handle)
        return -1;
    int r;
    // A signal handler can interrupt the wait without a decrement, so it starts again.
    while ((r = sem_wait((sem_t *)handle)) != 0 && errno == EINTR) {
    }
    return r == 0 ? 0 : -1;
}

KIV_EXPORT long syssem_trywait(t_syssem handle)
{
    // A count of 0 gives -1 at once, the same answer as an error.
    return handle && sem_trywait((sem_t *)handle) == 0 ? 0 : -1;
}

// The name outlives the close, so the semaphore can be opened again.
KIV_EXPORT long syssem_close(t_syssem handle)
{
    if (!handle)
        return 0;
    return sem_close((sem_t *)handle) == 0 ? 0 : -1;
}
