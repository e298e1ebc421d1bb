// File watchers on inotify. One thread per process reads the change events
// of every watch and moves each concerned watcher's update one second on;
// when a watcher's second has passed the thread sets its queue element, so
// the update and the owner's "filechanged" run on the main thread. A folder
// watcher watches its folder for everything that happens in it. A file
// watcher watches its folder only for names coming and going, and the file
// itself for its content and attributes: a folder watched for changes within
// its entries makes the kernel mark every entry of the folder at each watch,
// which costs milliseconds in a folder of many files. A file made or moved in
// under the watched name is another inode, so the thread watches it then and
// drops the watch of the one it replaced. The source's mutex guards the
// entries, the watches and every watcher's due time; the watcher's other
// fields belong to the main thread.

#include "kiv/commonsyms.h"
#include "kiv/filewatcher.h"

#include "core/internal/callcast.h"
#include "core/internal/testcontrol.h"
#include "core/files/fileops.h"
#include "core/files/path.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/errors.h"
#include "kiv/fileops.h"
#include "kiv/legacy.h"
#include "kiv/mess.h"
#include "kiv/path.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Changes closer together than this are one burst.
constexpr int64_t kSettleNs = 1000000000;

// A folder's own events: none of them can happen to an entry, so a watch
// for only these leaves the entries unmarked.
constexpr uint32_t kNameEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kContentEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;
constexpr uint32_t kFolderEvents = kNameEvents | kContentEvents;
constexpr uint32_t kFileEvents = kContentEvents | IN_DELETE_SELF | IN_MOVE_SELF;

// The steady clock, or the clock a test drives ("filewatcher_clock": bool
// (*)(int64_t *now), false while the test leaves the steady clock on).
int64_t now_ns(bool *driven = nullptr)
{
    auto *clock = (bool (*)(int64_t *))testcontrol_hook("filewatcher_clock");
    int64_t now = 0;
    bool fake = clock && clock(&now);
    if (driven)
        *driven = fake;
    if (fake)
        return now;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Entry {
    t_filewatcher *watcher;
    std::string folder;  // native
    std::string file;    // native, empty for a folder watcher
    int inode = -1;      // the watch on the file itself, or -1
};

struct Source {
    std::mutex mutex;
    int inotify = -1;
    int wake = -1;
    bool running = false;
    std::map<int, int> watch_users;  // watch -> entries using it
    std::vector<Entry> entries;
    bool quit_installed = false;  // the quit task is due to end every watch
};

Source &source()
{
    static Source *s = new Source;  // lives as long as its thread
    return *s;
}

kivclass *g_filewatcher_class;

void wake_thread(Source &s)
{
    uint64_t one = 1;
    if (s.wake >= 0 && write(s.wake, &one, sizeof one) < 0) {
        // The counter is full: the thread is already due to wake.
    }
}

// One user fewer of a watch; the last one's going removes it.
void drop_watch(Source &s, int wd)
{
    auto it = wd >= 0 ? s.watch_users.find(wd) : s.watch_users.end();
    if (it == s.watch_users.end())
        return;  // the kernel ended it already
    if (--it->second <= 0) {
        s.watch_users.erase(it);
        inotify_rm_watch(s.inotify, wd);
    }
}

// Watches the folder for what the entry needs of it; the watch of a folder
// that holds watchers of both kinds keeps the larger mask. -1 on failure.
int watch_folder(Source &s, const Entry &e, bool contents)
{
    return inotify_add_watch(s.inotify, e.folder.c_str(),
                             (contents ? kFolderEvents : kNameEvents) | IN_MASK_ADD);
}

// Watches the inode now under the entry's name and drops the watch of the one
// before. A file that cannot be watched itself (unreadable) is watched within
// its folder instead; one that is gone is watched again once it is made.
void watch_file(Source &s, Entry &e)
{
    int wd = inotify_add_watch(s.inotify, e.file.c_str(), kFileEvents);
    int err = wd < 0 ? errno : 0;
    if (wd >= 0 && wd == e.inode)
        return;
    drop_watch(s, e.inode);
    e.inode = wd;
    if (wd >= 0)
        s.watch_users[wd]++;
    else if (err != ENOENT && err != ENOTDIR)
        watch_folder(s, e, true);
}

// Moves on the update of every watcher that the event concerns: all folder
// watchers of that folder, the file watchers of the name it carries, and the
// file watchers of the inode it happened to.
void note_event(Source &s, const inotify_event *ev, int64_t now)
{
    const bool overflow = (ev->mask & IN_Q_OVERFLOW) != 0;
    const bool whole_folder = (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) != 0;
    for (Entry &e : s.entries) {
        t_filewatcher *w = e.watcher;
        if (ev->wd >= 0 && ev->wd == e.inode) {
            if (ev->mask & IN_IGNORED)
                e.inode = -1;
            w->due = now + kSettleNs;
            continue;
        }
        if (w->subscription != ev->wd && !overflow)
            continue;
        const bool named = ev->len && !strcmp(ev->name, w->name);
        if (w->name[0] && !whole_folder && !named)
            continue;
        if (w->name[0] && (overflow || (named && (ev->mask & (IN_CREATE | IN_MOVED_TO))))) {
            watch_file(s, e);
        } else if (named && (ev->mask & (IN_DELETE | IN_MOVED_FROM))) {
            // What went away under the name is no longer the watched file.
            drop_watch(s, e.inode);
            e.inode = -1;
        }
        w->due = now + kSettleNs;
    }
    if (ev->mask & IN_IGNORED)
        s.watch_users.erase(ev->wd);
}

void run_source()
{
    Source &s = source();
    alignas(inotify_event) char buf[16384];
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            bool driven = false;
            int64_t now = now_ns(&driven), next = 0;
            for (Entry &e : s.entries) {
                t_filewatcher *w = e.watcher;
                if (w->due && w->due <= now) {
                    w->due = 0;
                    qelem_set(w->update);
                } else if (w->due && (!next || w->due < next)) {
                    next = w->due;
                }
            }
            if (next)
                timeout = (int)std::max<int64_t>(1, (next - now + 999999) / 1000000);
            // A driven clock moves without waking the thread.
            if (driven && (timeout < 0 || timeout > 2))
                timeout = 2;
        }
        pollfd fds[2] = {{s.inotify, POLLIN, 0}, {s.wake, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            if (read(s.wake, &count, sizeof count) < 0) {
                // Nothing to drain.
            }
        }
        if (fds[0].revents & POLLIN) {
            ssize_t n = read(s.inotify, buf, sizeof buf);
            std::lock_guard<std::mutex> lock(s.mutex);
            int64_t now = now_ns();
            for (ssize_t at = 0; n > 0 && at + (ssize_t)sizeof(inotify_event) <= n;) {
                const inotify_event *ev = reinterpret_cast<const inotify_event *>(buf + at);
                note_event(s, ev, now);
                at += (ssize_t)sizeof(inotify_event) + ev->len;
            }
        }
    }
}

// Starts the source once; false when inotify is not available.
// At quit every watch is ended. The kernel lets go of a watch ended by its
// owner in the background, where it takes down the watches still standing
// when the process exits only after a grace period that the exit waits for:
// about ten milliseconds added to every quit that watched a document.
void quit_watches(void *)
{
    Source &s = source();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const auto &[wd, users] : s.watch_users)
        inotify_rm_watch(s.inotify, wd);
    s.watch_users.clear();
    for (Entry &e : s.entries) {
        e.inode = -1;
        e.watcher->subscription = -1;
        e.watcher->due = 0;
    }
    s.quit_installed = false;
}

bool source_ready(Source &s)
{
    if (!s.quit_installed) {
        // Once per run of the kernel: a new start after a shutdown installs it again.
        s.quit_installed = quittask_install(as_method(quit_watches), nullptr) != nullptr;
    }
    if (s.running)
        return true;
    s.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    s.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.inotify < 0 || s.wake < 0) {
        if (s.inotify >= 0)
            close(s.inotify);
        if (s.wake >= 0)
            close(s.wake);
        s.inotify = s.wake = -1;
        return false;
    }
    std::thread(run_source).detach();
    s.running = true;
    return true;
}

// The modification time and size of what the watcher watches.
bool read_date(t_filewatcher *x, int64_t *sec, int64_t *nsec, int64_t *size)
{
    fileops_stat st = fileops_statpath(path_native(x->path) + (x->name[0] ? "/" : "") + x->name);
    if (!st.exists)
        return false;
    *sec = st.modified;
    *nsec = st.modified_ns;
    *size = (int64_t)st.size;
    return true;
}

void filewatcher_update(t_filewatcher *x)
{
    if (x->path > 0)
        return;
    int64_t sec = 0, nsec = 0, size = 0;
    read_date(x, &sec, &nsec, &size);
    // A change elsewhere in the folder does not concern a watched file.
    if (x->name[0] && sec == x->moddate && nsec == x->modnsec && size == x->size)
        return;
    x->moddate = sec;
    x->modnsec = nsec;
    x->size = size;
    method fn = getfn(x->owner, gensym("filechanged"));
    if (fn)
        as_fn<void (*)(object *, const char *, long)>(fn)(x->owner, x->name, (long)x->path);
}

void filewatcher_free(t_filewatcher *x)
{
    if (x->started)
        filewatcher_stop(x);
    qelem_free(x->update);
}

}  // namespace

void filewatcher_initclass(void)
{
    if (g_filewatcher_class)
        return;
    kivclass *c = class_new("filewatcher", nullptr, as_method(filewatcher_free),
                            (long)sizeof(t_filewatcher), nullptr, 0);
    class_addmethod(c, as_method(filewatcher_start), "start", ATOM_CANT, 0);
    class_addmethod(c, as_method(filewatcher_stop), "stop", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_filewatcher_class = c;
}

t_filewatcher *filewatcher_new(object *owner, short path, const char *name)
{
    filewatcher_initclass();
    t_filewatcher *x = reinterpret_cast<t_filewatcher *>(object_alloc(g_filewatcher_class));
    if (!x)
        return nullptr;
    x->name[0] = 0;
    x->subscription = -1;
    x->due = 0;
    x->update = nullptr;
    if (name && *name && path_namesfolder(path, name, 0)) {
        short folder = 0;
        if (path_getpath(path, name, &folder) || !folder) {
            cpost("filewatcher_new: error in path_getpath(), fatal.\n");
            object_free(x);
            return nullptr;
        }
        x->path = folder;
    } else {
        x->path = path;
        if (name)
            strncpy_zero(x->name, name, sizeof x->name);
    }
    x->update = qelem_new(x, as_method(filewatcher_update));
    qelem_setowner(x->update, &x->ob);
    x->owner = owner;
    x->started = 0;
    return x;
}

void filewatcher_start(t_filewatcher *x)
{
    if (!x || x->started || x->path > 0)
        return;
    if (!read_date(x, &x->moddate, &x->modnsec, &x->size)) {
        char full[KIV_PATH_MAX];
        if (path_topathname(x->path, x->name, full))
            strncpy_zero(full, x->name, sizeof full);
        cpost("filewatcher_start: file [%s] doesn't appear to exist\n", full);
        return;
    }
    std::string folder = path_native(x->path);
    if (folder.empty()) {
        error("filewatcher: %s: can't reference file, error %d", x->name,
              (int)KIV_FILEERR_NOTFOUND);
        return;
    }
    Source &s = source();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        Entry e{x, folder, x->name[0] ? folder + "/" + x->name : std::string()};
        int wd = source_ready(s) ? watch_folder(s, e, e.file.empty()) : -1;
        int err = wd < 0 ? (s.running ? errno : ENOSYS) : 0;
        x->subscription = wd;
        x->due = 0;
        if (wd >= 0) {
            s.watch_users[wd]++;
            if (!e.file.empty())
                watch_file(s, e);
        }
        s.entries.push_back(std::move(e));
        if (err)
            error("filewatcher: %s: can't subscribe to file, error %d", x->name,
                  (int)kiv_errno_to_fileerr(err));
    }
    wake_thread(s);
    x->started = 1;
}

void filewatcher_stop(t_filewatcher *x)
{
    if (!x)
        return;
    Source &s = source();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = std::find_if(s.entries.begin(), s.entries.end(),
                               [x](const Entry &e) { return e.watcher == x; });
        if (it != s.entries.end()) {
            drop_watch(s, it->inode);
            s.entries.erase(it);
        }
        drop_watch(s, x->subscription);
        x->subscription = -1;
        x->due = 0;
    }
    x->started = 0;
    // A pending update is cancelled.
    qelem_unset(x->update);
}
