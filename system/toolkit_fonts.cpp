// The toolkit builds its list of installed typefaces the first time any of
// its fonts is used, opening every font file on the machine: tens of
// milliseconds of a windowed start-up. The program starts that on a worker
// thread as soon as it knows it has a display, and waits for it before its
// first use of a font, so the scan overlaps the kernel's start-up and the
// desktop's queries; the list is the toolkit's own, the same as if it were
// built on first use; font work that needs the list and that nothing waits
// for may follow on the same worker. The toolkit's list is a singleton without a lock, so
// nothing else may begin it while the worker does: every start of it makes a
// FreeType library first, and the link routes the toolkit's calls to
// FT_Init_FreeType here (cmake/kiv_kernel.cmake), where any thread other than
// the worker waits for the worker before it goes on.
//
// The toolkit opens the files one after the other, and a few dozen Type 1
// files alone take it some 20 ms. Given the files it will scan, the worker
// has helper threads open them, from the last one back while the toolkit
// goes from the first, each file in a FreeType library of its own, and the
// toolkit's request for a face a helper opened is handed that face (the link
// routes FT_New_Face and FT_Done_Face here too). The toolkit reads the same
// face from the same file, and closing it touches only that file's library,
// which no other thread uses by then. A file no helper has finished the
// toolkit opens itself, as it would anyway: it never waits for a helper,
// which a busy machine may keep from running. What the scan reads of each
// face is kept, so that later font work on the worker need not open every
// file again.

#include "system/toolkit_fonts.h"

#include <juce_graphics/juce_graphics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

extern "C" FT_Error __real_FT_Init_FreeType(FT_Library *library);
extern "C" FT_Error __real_FT_New_Face(FT_Library library, const char *path, FT_Long index,
                                       FT_Face *face);
extern "C" FT_Error __real_FT_Done_Face(FT_Face face);

namespace {

std::mutex g_lock;
std::condition_variable g_built_changed;
bool g_pending = false;           // started and not yet built
std::thread *g_worker = nullptr;  // never destroyed: a joinable thread at exit aborts
std::thread::id g_worker_id;
std::atomic<long> g_early{0};
thread_local FT_Face g_opened = nullptr;

// ---- faces opened ahead of the toolkit's scan ----

// At most this many helpers, and only as many as the machine has cores idle
// now beside the worker's: on a busy machine a helper takes its time from
// the program's other threads, the one that opens the window among them,
// and the list is then built by the worker alone, as before.
constexpr long kMaxHelpers = 3;

// Runnable tasks on the whole machine now, from the kernel's count; -1 when
// it cannot be read.
long running_tasks()
{
    FILE *stat = std::fopen("/proc/stat", "r");
    if (!stat)
        return -1;
    char line[256];
    long running = -1;
    while (std::fgets(line, sizeof line, stat))
        if (std::sscanf(line, "procs_running %ld", &running) == 1)
            break;
    std::fclose(stat);
    return running;
}

long idle_helpers()
{
    const long cores = (long)std::thread::hardware_concurrency();
    const long running = running_tasks();
    if (cores < 2 || running < 0)
        return 0;
    return std::max(0L, std::min(kMaxHelpers, cores - running));
}

struct AheadFile {
    enum State { kFree, kOpening, kOpened, kToolkit };
    std::string path;
    State state = kFree;
    FT_Library library = nullptr;  // this file's own, while a face of it is open
    std::vector<FT_Face> faces;    // by face index; null where it would not open
    std::vector<bool> handed;
    int open = 0;  // faces of the library not closed yet
};

// Made by the worker before its scan and never destroyed: a face handed over
// may be closed from any thread.
struct Ahead {
    std::mutex lock;
    std::condition_variable opened;
    bool listed = false;
    std::vector<AheadFile> files;                     // in the toolkit's order, once listed
    std::unordered_map<std::string, size_t> by_path;  // fixed once listed
    std::unordered_map<FT_Face, size_t> handed;       // handed over and not closed yet
    std::atomic<size_t> next{0};                      // files the helpers took, from the last
    std::atomic<bool> stop{false};                    // the scan is over
    std::atomic<long> done{0};                        // files the helpers have opened
    std::vector<std::thread> helpers;
    bool scanning = false;          // set by the worker only
    std::atomic<bool> live{false};  // faces of the helpers' libraries open
};
std::atomic<Ahead *> g_ahead{nullptr};

// The faces the scan opened, by file; written by the worker while it scans,
// read once the list is built.
std::unordered_map<std::string, std::vector<toolkit_scannedface>> g_scanned;
std::atomic<bool> g_scannedready{false};

void keep_scanned(const char *path, FT_Long index, FT_Error error, FT_Face face)
{
    if (!path || index < 0 || std::this_thread::get_id() != g_worker_id ||
        g_scannedready.load(std::memory_order_relaxed))
        return;
    std::vector<toolkit_scannedface> &faces = g_scanned[path];
    if (faces.size() <= (size_t)index)
        faces.resize((size_t)index + 1);
    toolkit_scannedface &kept = faces[(size_t)index];
    kept = toolkit_scannedface{};
    if (error != 0 || !face)
        return;
    kept.opened = true;
    kept.faces = face->num_faces;
    kept.scalable = FT_IS_SCALABLE(face);
    kept.em = face->units_per_EM;
    kept.ascender = face->ascender;
    kept.descender = face->descender;
    kept.named = face->family_name != nullptr;
    kept.family = face->family_name ? face->family_name : "";
    kept.style = face->style_name ? face->style_name : "";
}

std::atomic<long> g_handedcount{0};

// Closes one face of a file, and the file's library with its last (lock held).
void close_ahead_face(AheadFile &file, FT_Face face)
{
    __real_FT_Done_Face(face);
    if (--file.open == 0 && file.library) {
        FT_Done_FreeType(file.library);
        file.library = nullptr;
    }
}

// Opens every face of the file as the toolkit's scan does: the first, and
// then as many more as the first says the file holds.
void open_ahead(Ahead &ahead, AheadFile &file)
{
    {
        std::lock_guard<std::mutex> hold(ahead.lock);
        if (file.state != AheadFile::kFree)
            return;
        file.state = AheadFile::kOpening;
    }
    FT_Library library = nullptr;
    std::vector<FT_Face> faces;
    if (__real_FT_Init_FreeType(&library) != 0)
        library = nullptr;
    for (FT_Long i = 0, count = 1; library && i < count; ++i) {
        FT_Face face = nullptr;
        if (__real_FT_New_Face(library, file.path.c_str(), i, &face) != 0)
            face = nullptr;
        else if (i == 0)
            count = face->num_faces;
        faces.push_back(face);
    }
    const int open = (int)std::count_if(faces.begin(), faces.end(), [](FT_Face f) { return f; });
    if (library && open == 0) {
        FT_Done_FreeType(library);
        library = nullptr;
    }
    std::lock_guard<std::mutex> hold(ahead.lock);
    file.library = library;
    file.faces = std::move(faces);
    file.handed.assign(file.faces.size(), false);
    file.open = open;
    file.state = AheadFile::kOpened;
    ahead.done.fetch_add(1);
    ahead.opened.notify_all();
}

// The first helper names the files while the toolkit lists them for itself;
// the others wait for the names.
void list_ahead(Ahead &ahead, std::vector<std::string> (*list)(void))
{
    std::vector<std::string> paths = list();
    std::vector<AheadFile> files(paths.size());
    std::unordered_map<std::string, size_t> by_path;
    for (size_t i = 0; i < paths.size(); ++i) {
        files[i].path = std::move(paths[i]);
        by_path.emplace(files[i].path, i);
    }
    std::lock_guard<std::mutex> hold(ahead.lock);
    ahead.files = std::move(files);
    ahead.by_path = std::move(by_path);
    ahead.listed = true;
    ahead.opened.notify_all();
}

void start_ahead(std::vector<std::string> (*list)(void), long helpers)
{
    if (!list)
        return;
    if (helpers < 0)
        helpers = idle_helpers();
    if (helpers == 0)
        return;
    auto *ahead = new Ahead;
    ahead->scanning = true;
    ahead->live = true;
    g_ahead = ahead;
    for (long h = 0; h < helpers; ++h)
        ahead->helpers.emplace_back([ahead, list, h] {
            if (h == 0)
                list_ahead(*ahead, list);
            {
                std::unique_lock<std::mutex> hold(ahead->lock);
                ahead->opened.wait(hold, [ahead] { return ahead->listed; });
            }
            const size_t count = ahead->files.size();
            for (size_t i; !ahead->stop && (i = ahead->next.fetch_add(1)) < count;)
                open_ahead(*ahead, ahead->files[count - 1 - i]);
        });
}

// After the scan: the helpers stop, and the faces the toolkit did not take
// are closed with their libraries.
void finish_ahead()
{
    Ahead *ahead = g_ahead.load();
    if (!ahead)
        return;
    ahead->stop = true;
    for (std::thread &helper : ahead->helpers)
        helper.join();
    ahead->helpers.clear();
    std::lock_guard<std::mutex> hold(ahead->lock);
    ahead->scanning = false;
    for (AheadFile &file : ahead->files)
        for (size_t i = 0; i < file.faces.size(); ++i)
            if (file.faces[i] && !file.handed[i])
                close_ahead_face(file, file.faces[i]);
    if (ahead->handed.empty())
        ahead->live = false;
}

// The worker's scan asks for a face: the one a helper opened, when there is
// one; false sends the toolkit its own way.
bool take_ahead(const char *path, FT_Long index, FT_Face *face)
{
    Ahead *ahead = g_ahead.load();
    if (!ahead || !ahead->scanning || !path || std::this_thread::get_id() != g_worker_id)
        return false;
    std::lock_guard<std::mutex> hold(ahead->lock);
    if (!ahead->listed)
        return false;
    auto found = ahead->by_path.find(path);
    if (found == ahead->by_path.end())
        return false;
    AheadFile &file = ahead->files[found->second];
    if (file.state == AheadFile::kFree) {
        file.state = AheadFile::kToolkit;
        return false;
    }
    if (file.state != AheadFile::kOpened || index < 0 || (size_t)index >= file.faces.size() ||
        !file.faces[index] || file.handed[index])
        return false;
    file.handed[index] = true;
    *face = file.faces[index];
    ahead->handed.emplace(*face, found->second);
    g_handedcount.fetch_add(1);
    return true;
}

// True when the face was one handed over, now closed in its own library.
bool close_ahead(FT_Face face)
{
    Ahead *ahead = g_ahead.load();
    if (!ahead || !ahead->live.load())
        return false;
    std::lock_guard<std::mutex> hold(ahead->lock);
    auto found = ahead->handed.find(face);
    if (found == ahead->handed.end())
        return false;
    AheadFile &file = ahead->files[found->second];
    ahead->handed.erase(found);
    close_ahead_face(file, face);
    if (ahead->handed.empty() && !ahead->scanning)
        ahead->live = false;
    return true;
}

}  // namespace

void toolkit_fonts_wait(void)
{
    std::unique_lock<std::mutex> hold(g_lock);
    g_built_changed.wait(hold, [] { return !g_pending; });
}

void toolkit_fonts_prefetch(void (*then)(void), void (*first)(void),
                            std::vector<std::string> (*files)(void), long helpers)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_worker)
        return;
    g_pending = true;
    g_worker = new std::thread([first, then, files, helpers] {
        start_ahead(files, helpers);
        if (first)
            first();
        juce::Font::findAllTypefaceNames();
        finish_ahead();
        g_scannedready = true;
        {
            std::lock_guard<std::mutex> done(g_lock);
            g_pending = false;
            g_built_changed.notify_all();
        }
        if (then)
            then();
    });
    g_worker_id = g_worker->get_id();
}

// Main thread only, as toolkit_fonts_prefetch.
void toolkit_fonts_finish(void)
{
    toolkit_fonts_wait();
    if (g_worker && g_worker->joinable())
        g_worker->join();
}

long toolkit_fonts_earlyuses(void) { return g_early.load(); }

long toolkit_fonts_aheaduses(void) { return g_handedcount.load(); }

long toolkit_fonts_aheadopened(void)
{
    Ahead *ahead = g_ahead.load();
    return ahead ? ahead->done.load() : 0;
}

bool toolkit_fonts_scannedfile(const std::string &path, std::vector<toolkit_scannedface> *faces)
{
    if (!g_scannedready.load())
        return false;
    auto found = g_scanned.find(path);
    if (found == g_scanned.end())
        return false;
    if (faces)
        *faces = found->second;
    return true;
}

extern "C" FT_Error __wrap_FT_Init_FreeType(FT_Library *library)
{
    bool early = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        early = g_pending && std::this_thread::get_id() != g_worker_id;
    }
    if (early) {
        g_early.fetch_add(1);
        toolkit_fonts_wait();
    }
    return __real_FT_Init_FreeType(library);
}

FT_Face toolkit_fonts_takeopenedface(void)
{
    FT_Face face = g_opened;
    g_opened = nullptr;
    return face;
}

extern "C" FT_Error __wrap_FT_New_Face(FT_Library library, const char *path, FT_Long index,
                                       FT_Face *face)
{
    if (face && take_ahead(path, index, face)) {
        g_opened = *face;
        keep_scanned(path, index, 0, *face);
        return 0;
    }
    const FT_Error error = __real_FT_New_Face(library, path, index, face);
    if (face)
        keep_scanned(path, index, error, *face);
    if (error == 0 && face)
        g_opened = *face;
    return error;
}

extern "C" FT_Error __wrap_FT_Done_Face(FT_Face face)
{
    if (face && face == g_opened)
        g_opened = nullptr;
    if (face && close_ahead(face))
        return 0;
    return __real_FT_Done_Face(face);
}
