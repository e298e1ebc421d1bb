// The cache folder and its "cacheinfo.json" record. Each entry is keyed by
// the cached file's name inside the folder; only plain names are ever
// turned into paths, so a doctored record cannot reach outside the folder.
// The record is written at once on each use and again later from the
// manager's queue element: its clock may fire on the timer thread, and only
// the queue element's task, on the main thread, touches the file.

#include "kiv/commonsyms.h"
#include "kiv/kivcache.h"

#include "core/internal/callcast.h"
#include "core/files/fileops.h"
#include "core/files/path.h"
#include "core/files/prefsfile.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The one manager: a clock whose firing sets the queue element, whose task
// writes the record.
struct kivcache {
    // The header stands first because the pointer from object_alloc is used as a kivcache.
    object header;
    t_clock *clock;
    t_qelem *write;
};

// Created empty by setup, then replaced by the record on disk if one can be read; owned here.
t_dictionary *g_info = nullptr;
// Empty until setup has found or made the folder; write_info does nothing while it is empty.
std::string g_folder;
kivcache *g_manager = nullptr;
constexpr int64_t kPurgeAge = 2592000;  // 30 days in seconds

void write_info();

void manager_tick(kivcache *x) { qelem_set(x->write); }
void manager_write(kivcache *) { write_info(); }

// Does its work once. g_manager is set last, so a failed class or object allocation leaves it null
// and the next setup tries again.
void make_manager()
{
    if (g_manager)
        return;
    kivclass *c = class_findbyname(_sym_nobox, gensym("kivcache"));
    if (!c) {
        c = class_new("kivcache", nullptr, nullptr, sizeof(kivcache), nullptr, 0);
        if (!c)
            return;
        class_register(_sym_nobox, c);
    }
    kivcache *x = (kivcache *)object_alloc(c);
    if (!x)
        return;
    x->clock = clock_new(x, as_method(manager_tick));
    x->write = qelem_new(x, as_method(manager_write));
    g_manager = x;
}

// False means there is no usable folder, but g_info has been set up by then, so callers that
// ignore the result work on the record in memory. Once g_folder is set, later calls return early
// and the file is not read again.
bool setup()
{
    make_manager();
    if (!g_info)
        g_info = dictionary_new();
    if (!g_folder.empty())
        return true;
    std::string prefs = prefsfile_folder(true);
    std::error_code ec;
    if (prefs.empty() || !fs::is_directory(prefs, ec))
        return false;
    std::string folder = prefs + "/Cache";
    fs::create_directories(folder, ec);
    // The folder itself is tested, not the error code, so one that already exists counts as
    // success.
    if (!fs::is_directory(folder, ec))
        return false;
    g_folder = folder;
    t_dictionary *read = nullptr;
    if (prefsfile_readjson(g_folder + "/cacheinfo.json", &read) == PrefsRead::ok && read) {
        // A missing or unreadable record skips this and keeps the dictionary already in g_info;
        // setup still succeeds.
        object_free(g_info);
        g_info = read;
    }
    return true;
}

void write_info()
{
    std::string text;
    if (!g_folder.empty() && prefsfile_tojson(g_info, &text))
        prefsfile_writetext(g_folder + "/cacheinfo.json", text);
}

// The entry returned still belongs to g_info, so callers must not free it.
t_dictionary *entry_of(const char *name)
{
    object *e = nullptr;
    if (dictionary_getdictionary(g_info, S(name), &e) != 0)
        return nullptr;
    return (t_dictionary *)e;
}

// The path and the date are looked up independently; each flag tells whether its value may be
// used, and *full stays untouched without a path.
bool source_facts(short path, const char *name, std::string *full, int64_t *modified, bool *hasfull,
                  bool *hasdate)
{
    char buffer[2048];
    *hasfull = path_topathname(path, name, buffer) == 0;
    if (*hasfull)
        *full = buffer;
    uint64_t date = 0;
    *hasdate = path_getfilemoddate(name, path, &date) == 0;
    *modified = (int64_t)date;
    return *hasfull || *hasdate;
}

}  // namespace

KIV_EXPORT short kivcache_getpath(void)
{
    if (!setup())
        return 0;
    return path_register_native(g_folder);
}

KIV_EXPORT void kivcache_usefile(const char *cachedname, short srcpath, const char *srcname)
{
    if (!cachedname || !*cachedname)
        return;
    setup();
    t_dictionary *e = entry_of(cachedname);
    bool fresh = !e;
    if (fresh)
        e = dictionary_new();
    dictionary_appendlong(e, S("last_accessed"), (int64_t)time(nullptr));
    if (srcname && *srcname) {
        std::string full;
        int64_t modified = 0;
        bool hasfull = false, hasdate = false;
        source_facts(srcpath, srcname, &full, &modified, &hasfull, &hasdate);
        // Old facts go first, so one that can't be found now leaves a gap instead of a stale
        // value, and kivcache_checkfile then answers 0. A call without a source name keeps the old
        // facts.
        dictionary_deleteentry(e, _sym_path);
        dictionary_deleteentry(e, _sym_modified);
        if (hasfull)
            dictionary_appendstring(e, _sym_path, full.c_str());
        if (hasdate)
            dictionary_appendlong(e, _sym_modified, modified);
    }
    // A new entry joins the record only once filled; an existing one was changed in place.
    if (fresh)
        dictionary_appenddictionary(g_info, S(cachedname), (object *)e);
    write_info();
    kivcache_startclock();
}

// Without a source name, a recorded entry is enough for 1. With one, path and date must both equal
// the recorded ones, so a source with an older date fails too. The cached file itself is not
// looked at.
KIV_EXPORT long kivcache_checkfile(const char *cachedname, short srcpath, const char *srcname)
{
    if (!cachedname)
        return 0;
    setup();
    t_dictionary *e = entry_of(cachedname);
    if (!e)
        return 0;
    if (!srcname || !*srcname)
        return 1;
    int64_t recorded = 0;
    const char *path = nullptr;
    if (dictionary_getlong(e, _sym_modified, &recorded) != 0 ||
        dictionary_getstring(e, _sym_path, &path) != 0 || !path)
        return 0;
    std::string full;
    int64_t modified = 0;
    bool hasfull = false, hasdate = false;
    source_facts(srcpath, srcname, &full, &modified, &hasfull, &hasdate);
    return hasfull && hasdate && modified == recorded && full == path ? 1 : 0;
}

KIV_EXPORT void kivcache_purge(void)
{
    if (!setup())
        return;
    int64_t now = (int64_t)time(nullptr);
    long count = 0;
    symbol **keys = nullptr;
    // The keys are listed beforehand because the loop deletes entries as it goes.
    dictionary_getkeys_ordered(g_info, &count, &keys);
    bool changed = false;
    for (long i = 0; i < count; i++) {
        t_dictionary *e = entry_of(keys[i]->name);
        // An entry without a readable date keeps 0 and so counts as expired.
        int64_t last = 0;
        if (e)
            dictionary_getlong(e, S("last_accessed"), &last);
        // With now at 10000000 the limit is 7408000: an entry last used at 7408000 stays, one at
        // 7407999 goes.
        if (last >= now - kPurgeAge)
            continue;
        if (translation_isplainname(keys[i]->name)) {
            std::error_code ec;
            fs::remove(g_folder + "/" + keys[i]->name, ec);
        }
        // The entry goes even when its name is not plain or the file could not be removed.
        dictionary_deleteentry(g_info, keys[i]);
        changed = true;
    }
    if (keys)
        dictionary_freekeys(g_info, count, keys);
    if (changed)
        write_info();
}

KIV_EXPORT void kivcache_startclock(void)
{
    setup();
    if (g_manager && g_manager->clock)
        clock_delay(g_manager->clock, 0);
}
