// The answers a test queues for the alerts and file dialogs the program
// shows, what the file database's scans tell a test, and the clock a test
// drives the file watchers' settling with: the "alert_answer",
// "dialog_answer", "filedb_scanned" and "filewatcher_clock" test hooks, set
// when libkiv.so loads.

#include "core/internal/testcontrol.h"
#include "tests/probes/probes.h"

#include "kiv/path.h"
#include "kiv/strings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

namespace {

std::deque<long> &alert_answers()
{
    static std::deque<long> queue;
    return queue;
}

bool next_alert_answer(long *button)
{
    if (alert_answers().empty())
        return false;
    *button = alert_answers().front();
    alert_answers().pop_front();
    return true;
}

struct DialogAnswer {
    long result;
    std::string name;
    short path;
    t_fourcc type;
};

std::deque<DialogAnswer> &dialog_answers()
{
    static std::deque<DialogAnswer> queue;
    return queue;
}

// result 0 chooses the name, path and type; anything else is returned as
// the dialog's answer with nothing written.
bool next_dialog_answer(long *result, char *name, short *path, t_fourcc *type)
{
    if (dialog_answers().empty())
        return false;
    DialogAnswer a = dialog_answers().front();
    dialog_answers().pop_front();
    *result = a.result;
    if (a.result != 0)
        return true;
    if (name)
        strncpy_zero(name, a.name.c_str(), KIV_PATH_MAX);
    if (path)
        *path = a.path;
    if (type)
        *type = a.type;
    return true;
}

// Told on the scanning thread.
std::atomic<long> g_folders_read{0}, g_folders_kept{0};
std::atomic<void (*)(const char *)> g_scan_watch{nullptr};

void scanned(const char *folder, long read)
{
    if (!read) {
        g_folders_kept.fetch_add(1);
        return;
    }
    g_folders_read.fetch_add(1);
    if (auto watch = g_scan_watch.load())
        watch(folder);
}

// Asked on the watchers' thread.
std::atomic<bool> g_clock_driven{false};
std::atomic<int64_t> g_clock_now{0};

bool driven_clock(int64_t *now)
{
    if (!g_clock_driven.load())
        return false;
    *now = g_clock_now.load();
    return true;
}

[[maybe_unused]] const bool g_set =
    testcontrol_sethook("alert_answer", (void *)&next_alert_answer) &&
    testcontrol_sethook("dialog_answer", (void *)&next_dialog_answer) &&
    testcontrol_sethook("filedb_scanned", (void *)&scanned) &&
    testcontrol_sethook("filewatcher_clock", (void *)&driven_clock);

}  // namespace

KIV_EXPORT void sysalert_answerprobe(long button)
{
    if (button <= 0)
        alert_answers().clear();
    else
        alert_answers().push_back(button);
}

KIV_EXPORT void jdialog_answerprobe(long result, const char *name, short path, t_fourcc type)
{
    dialog_answers().push_back({result, name ? name : "", path, type});
}

KIV_EXPORT void kivdb_scanstatsprobe(long *read, long *kept)
{
    if (read)
        *read = g_folders_read.load();
    if (kept)
        *kept = g_folders_kept.load();
}

KIV_EXPORT void kivdb_scanwatchprobe(void (*watch)(const char *folder)) { g_scan_watch = watch; }

KIV_EXPORT void filewatcher_clockprobe(int drive)
{
    if (drive && !g_clock_driven.load())
        g_clock_now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    g_clock_driven = drive != 0;
}

KIV_EXPORT void filewatcher_advanceprobe(int64_t ns) { g_clock_now.fetch_add(ns); }
