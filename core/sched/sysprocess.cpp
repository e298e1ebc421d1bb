// Process services over /proc, kill(pid, 0), fork and execv, and the process
// watcher class ("sysprocesswatcher"), whose thread tests every 100 ms
// whether its process still runs and calls back once when it has ended.
// Children we launched are reaped here, so that an ended child does not
// linger as a zombie that still looks alive.

#include "kiv/commonsyms.h"
#include "kiv/sysprocess.h"

#include "core/internal/callcast.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::mutex g_launch_lock;
std::set<long> g_launched;  // children of this process not yet reaped

std::string exe_of(long pid)
{
    char link[64], buf[512];
    snprintf(link, sizeof link, "/proc/%ld/exe", pid);
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = 0;
    return buf;
}

// The application path: the executable's location cut before "/Contents".
std::string app_path(long pid)
{
    std::string exe = exe_of(pid);
    size_t at = exe.find("/Contents");
    return at == std::string::npos ? exe : exe.substr(0, at);
}

bool is_zombie(long pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE *f = fopen(path, "re");
    if (!f)
        return false;
    char buf[512];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    // The state follows the command name, which ends with the last ')'.
    const char *close = strrchr(buf, ')');
    return close && close[1] == ' ' && (close[2] == 'Z' || close[2] == 'X');
}

// The executable of an application: a bundle folder's
// "Contents/Linux/<name without extension>", or the file itself.
std::string executable_for(const char *path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return {};
    if (S_ISREG(st.st_mode))
        return access(path, X_OK) == 0 ? path : std::string();
    if (!S_ISDIR(st.st_mode))
        return {};
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    std::string stem = p.substr(p.rfind('/') + 1);
    size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0)
        stem.resize(dot);
    std::string exe = p + "/Contents/Linux/" + stem;
    if (exe.size() > 2047 || stat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        access(exe.c_str(), X_OK) != 0)
        return {};
    return exe;
}

}  // namespace

KIV_EXPORT t_procid sysprocess_getcurrentid(void) { return (t_procid)getpid(); }

KIV_EXPORT long sysprocess_isfront(void) { return juce::Process::isForegroundProcess() ? 1 : 0; }

KIV_EXPORT long sysprocess_fitsarch(t_procid pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/exe", (long)pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned char head[5] = {0};
    ssize_t n = read(fd, head, sizeof head);
    close(fd);
    return n == 5 && !memcmp(head, "\177ELF", 4) && head[4] == 2 ? 1 : 0;
}

KIV_EXPORT long sysprocess_getpath(t_procid pid, char **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    std::string path = pid > 0 ? app_path(pid) : std::string();
    if (path.empty())
        return -1;
    char *block = (char *)sysmem_newptr((long)path.size() + 1);
    if (!block)
        return -1;
    memcpy(block, path.c_str(), path.size() + 1);
    *out = block;
    return 0;
}

KIV_EXPORT t_procid sysprocess_getid(const char *path)
{
    struct stat want;
    if (!path || stat(path, &want) != 0)
        return 0;
    DIR *d = opendir("/proc");
    if (!d)
        return 0;
    t_procid found = 0;
    while (dirent *e = readdir(d)) {
        char *end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        std::string app = app_path(pid);
        struct stat st;
        if (!app.empty() && stat(app.c_str(), &st) == 0 && st.st_dev == want.st_dev &&
            st.st_ino == want.st_ino) {
            found = pid;
            break;
        }
    }
    closedir(d);
    return found;
}

KIV_EXPORT long sysprocess_activate(t_procid pid)
{
    // There is no front process to switch to here; a process that exists is
    // as active as it can be made.
    return sysprocess_isrunning(pid) ? 0 : -1;
}

KIV_EXPORT t_procid sysprocess_launch(const char *path, const char *arguments)
{
    std::string exe = executable_for(path);
    if (exe.empty())
        return 0;
    // Everything the child needs is made before the fork: only execv and
    // _exit run in it.
    std::vector<std::string> parts{exe};
    std::string text = arguments ? arguments : "";
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    for (;;) {
        size_t space = text.find(' ', pos);
        if (parts.size() == 9) {
            error("sysprocess_launch: too many arguments, skipping %s\n", text.c_str() + pos);
            break;
        }
        if (space == std::string::npos) {
            parts.push_back(text.substr(pos));
            break;
        }
        parts.push_back(text.substr(pos, space - pos));
        pos = text.find_first_not_of(' ', space);
        if (pos == std::string::npos)
            pos = text.size();
    }
    std::vector<char *> argv;
    for (auto &p : parts)
        argv.push_back(p.data());
    argv.push_back(nullptr);
    std::lock_guard<std::mutex> lock(g_launch_lock);
    pid_t pid = fork();
    if (pid == 0) {
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0)
        return 0;
    g_launched.insert(pid);
    return pid;
}

KIV_EXPORT long sysprocess_isrunning(t_procid pid)
{
    if (pid <= 0)
        return 0;
    {
        std::lock_guard<std::mutex> lock(g_launch_lock);
        if (g_launched.count(pid)) {
            int status;
            pid_t r = waitpid((pid_t)pid, &status, WNOHANG);
            if (r == (pid_t)pid || (r < 0 && errno == ECHILD)) {
                g_launched.erase(pid);
                return 0;
            }
        }
    }
    if (kill((pid_t)pid, 0) != 0 && errno != EPERM)
        return 0;
    return is_zombie(pid) ? 0 : 1;
}

// ---- The watcher ----

namespace {

struct t_watcher {
    object ob;
    std::atomic<bool> stop;
    long pid;
    sysprocesswatcher_fn callback;
    void *arg;
    t_systhread thread;
};

kivclass *g_watcher_class = nullptr;

void *watch_thread(t_watcher *x)
{
    // The first test comes at once: a process that is already gone is
    // reported without a wait.
    while (!x->stop && sysprocess_isrunning(x->pid)) {
        for (int i = 0; i < 10 && !x->stop; ++i)
            systhread_sleep(10);
    }
    if (!x->stop && x->callback)
        x->callback(x->arg, 0);
    return nullptr;
}

void watcher_free(t_watcher *x)
{
    x->stop = true;
    if (x->thread) {
        unsigned int ignored = 0;
        systhread_join(x->thread, &ignored);
        x->thread = nullptr;
    }
}

kivclass *watcher_class()
{
    static std::once_flag once;
    std::call_once(once, [] {
        kivclass *c = class_new("sysprocesswatcher", nullptr, as_method(watcher_free),
                                sizeof(t_watcher), nullptr, 0);
        class_addattr(c, (object *)attr_offset_new("pid", _sym_long, 0, nullptr, nullptr,
                                                   offsetof(t_watcher, pid)));
        class_register(_sym_nobox, c);
        g_watcher_class = c;
    });
    return g_watcher_class;
}

}  // namespace

KIV_EXPORT void *sysprocesswatcher_new(t_procid pid, sysprocesswatcher_fn callback, void *arg)
{
    t_watcher *x = (t_watcher *)object_alloc(watcher_class());
    if (!x)
        return nullptr;
    new (&x->stop) std::atomic<bool>(false);
    x->pid = pid;
    x->callback = callback;
    x->arg = arg;
    x->thread = nullptr;
    if (systhread_create(as_method(watch_thread), x, 0, 0, 0, &x->thread) != 0) {
        x->thread = nullptr;
        object_free(x);
        return nullptr;
    }
    return x;
}
