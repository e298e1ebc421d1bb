// The calendar history: per local day ("%d-%02d-%02d"), the files the user
// opened and the lessons opened and completed, oldest first. Read from
// "kivcalendar.json" in the preferences folder on first use and written back
// whole after every addition; an entry whose folder is not on the search
// path is never kept. Times are seconds since 1970 UTC, so the file means
// the same after a change of time zone. Main thread only.

#include "kiv/calendar.h"

#include "core/internal/layerhooks.h"
#include "core/internal/files.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/jsonfile.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

// Keeps a map from day key to a list of entries, filled from a JSON file and written back whole
// when an item is added. The query and add calls reach it through loaded(), which reads the file
// on first use, while calendar_load reads it again on demand. Queries turn a date or category into
// day keys and walk the lists found there. Once calendar_history has made the notifier object,
// each write also announces the change through it.
const char *const kFile = "kivcalendar.json";

// A stored entry has a non-null kind and type: read_entry and calendar_additem both put a default
// symbol where none is given.
struct Entry {
    int64_t time;
    symbol *kind;
    std::string pathname, name;
    symbol *type;
};

// A day may be present with an empty list, when the file names it but none of its entries was
// accepted.
struct History {
    std::map<std::string, std::vector<Entry>> days;  // keys sort by date
    object *notifier = nullptr;
    bool loaded = false;
};

History &history()
{
    static History h;
    return h;
}

std::string daykey(long year, long month, long day)
{
    char key[32];
    // The zero padding makes text order equal date order for four-digit years: "2024-03-09" sorts
    // before "2024-10-01", which "2024-3-9" would not.
    snprintf(key, sizeof key, "%ld-%02ld-%02ld", year, month, day);
    return key;
}

t_datetime local_date(int64_t unixtime)
{
    t_datetime d = {};
    // The system's dates count from 1904 in local time, so the epoch difference is added and the
    // zone's lag taken off. In a zone 18000 seconds behind UTC, time 0 becomes 19:00 on 31
    // December 1969.
    systime_secondstodate(
        (uint64_t)(unixtime + (int64_t)SYSTIME_SECONDS_1904_TO_1970 - systime_seconds_behind_utc()),
        &d);
    return d;
}

// The inverse of local_date: the same two terms with opposite signs.
int64_t unix_from_local(const t_datetime &d)
{
    return (int64_t)systime_datetoseconds(&d) - (int64_t)SYSTIME_SECONDS_1904_TO_1970 +
           systime_seconds_behind_utc();
}

bool resolves(const std::string &pathname)
{
    short path = 0;
    char file[KIV_PATH_MAX] = "";
    // The length is tested before the call, so a pathname too long for a KIV_PATH_MAX buffer is
    // refused without being passed on.
    return !pathname.empty() && pathname.size() < KIV_PATH_MAX &&
           path_frompathname(pathname.c_str(), &path, file) == 0;
}

symbol *getsym(t_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    return dictionary_getsym(d, gensym(key), &s) == 0 ? s : nullptr;
}

std::string getstring(t_dictionary *d, const char *key)
{
    const char *text = nullptr;
    if (dictionary_getstring(d, gensym(key), &text) == 0 && text)
        return text;
    // The value may also be held as a symbol. A key that is absent in both forms gives an empty
    // string.
    symbol *s = getsym(d, key);
    return s ? s->name : "";
}

// An entry of the file's day `key`, or false when it names no folder of the
// search path any more.
bool read_entry(t_dictionary *d, const std::string &key, Entry *e)
{
    e->pathname = getstring(d, "pathname");
    if (!resolves(e->pathname))
        return false;
    e->name = getstring(d, "name");
    e->kind = getsym(d, "kind");
    e->type = getsym(d, "type");
    // The first source with a positive time wins: the "timestring" text, then the number under
    // _sym_time, then the day key itself.
    std::string stamp = getstring(d, "timestring");
    e->time = stamp.empty() ? 0 : strtoll(stamp.c_str(), nullptr, 10);
    int64_t seconds = 0;
    if (e->time <= 0 && dictionary_getlong(d, _sym_time, &seconds) == 0)
        e->time = seconds;
    if (e->time <= 0) {
        // noon of the key's day
        t_datetime day = {};
        // substr throws when it starts past the end, hence the length test. "2024-03-09" gives
        // 2024, 3 and 9 from positions 0, 5 and 8.
        if (key.size() >= 10) {
            day.year = (uint32_t)atoi(key.substr(0, 4).c_str());
            day.month = (uint32_t)atoi(key.substr(5, 2).c_str());
            day.day = (uint32_t)atoi(key.substr(8, 2).c_str());
        }
        // Noon is twelve hours from either midnight, so a smaller shift of the clock leaves the
        // entry on its day.
        day.hour = 12;
        e->time = unix_from_local(day);
    }
    if (!e->kind)
        e->kind = _sym_document;
    if (!e->type)
        e->type = _sym_nothing;
    return true;
}

void read_file()
{
    History &h = history();
    // Cleared before anything can fail, so an early return leaves an empty history and not the
    // previous one.
    h.days.clear();
    short prefs = 0;
    t_dictionary *d = nullptr;
    // No file yet is an empty history, the first run's, not a fault to post.
    char full[KIV_PATH_MAX] = "";
    if (preferences_path("", 1, &prefs) != 0 || path_topathname(prefs, kFile, full) != 0 ||
        dictionary_read(kFile, prefs, &d) != 0 || !d)
        return;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys(d, &count, &keys);
    for (long i = 0; i < count; i++) {
        std::vector<Entry> &list = h.days[keys[i]->name];
        long n = 0;
        atom *members = nullptr;
        dictionary_getatoms(d, keys[i], &n, &members);
        for (long j = 0; j < n; j++) {
            t_dictionary *member = (t_dictionary *)atom_getobj(&members[j]);
            Entry e;
            // read_entry comes last in the chain because it treats the member as a dictionary,
            // which the tests before it establish.
            if (atom_gettype(&members[j]) == ATOM_OBJ && member &&
                object_classname(member) == _sym_dictionary &&
                read_entry(member, keys[i]->name, &e))
                list.push_back(e);
        }
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
    object_free(d);
}

History &loaded()
{
    History &h = history();
    if (!h.loaded) {
        // Set before the read, so that a missing or unreadable file is not tried again at each
        // call.
        h.loaded = true;
        read_file();
    }
    return h;
}

void write_file(History &h)
{
    t_dictionary *d = dictionary_new();
    for (const auto &[key, list] : h.days) {
        t_atomarray *array = atomarray_new(0, nullptr);
        for (const Entry &e : list) {
            t_dictionary *member = dictionary_new();
            char stamp[32];
            // The time is written as decimal text, the form read_entry looks for first.
            snprintf(stamp, sizeof stamp, "%lld", (long long)e.time);
            dictionary_appendstring(member, gensym("timestring"), stamp);
            dictionary_appendstring(member, gensym("pathname"), e.pathname.c_str());
            dictionary_appendstring(member, _sym_name, e.name.c_str());
            dictionary_appendsym(member, _sym_kind, e.kind);
            dictionary_appendsym(member, _sym_type, e.type);
            atom a;
            atom_setobj(&a, member);
            atomarray_appendatom(array, &a);
        }
        // The array is handed to the dictionary and not freed here; freeing d at the end is the
        // one release for the whole tree.
        dictionary_appendatomarray(d, gensym(key.c_str()), (object *)array);
    }
    // The opened paths are the user's own business: the file is readable by
    // the user alone from the moment it exists.
    short prefs = 0;
    char full[KIV_PATH_MAX] = "";
    t_handle text = nullptr;
    if (preferences_path("", 1, &prefs) == 0 && path_toabsolutesystempath(prefs, "", full) == 0 &&
        dictionary_serializeblob(d, &text) == 0 && text && *text)
        replacefile_write_private(std::string(full) + "/" + kFile, *text);
    if (text)
        sysmem_freehandle(text);
    object_free(d);
    // Sent whether or not the file could be written, since the history in memory has changed
    // either way.
    if (h.notifier)
        object_notify(h.notifier, _sym_modified, nullptr);
}

// The day keys of a date category, most recent first.
std::vector<std::string> category_days(symbol *category)
{
    // first is how many days back a range starts and count how many days it covers: "last2weeks"
    // is days 7 to 13 ago and "last30days" days 14 to 29. A null or unknown category gives no
    // keys, which the callers treat as an empty range.
    static const struct {
        const char *name;
        int first, count;
    } ranges[] = {{"today", 0, 1},       {"yesterday", 1, 1}, {"2daysago", 2, 1},
                  {"3daysago", 3, 1},    {"4daysago", 4, 1},  {"5daysago", 5, 1},
                  {"6daysago", 6, 1},    {"7daysago", 7, 1},  {"last2weeks", 7, 7},
                  {"last30days", 14, 16}};
    std::vector<std::string> keys;
    if (!category)
        return keys;
    int64_t now = (int64_t)time(nullptr);
    for (const auto &r : ranges)
        if (category->name == std::string(r.name))
            for (int k = r.first; k < r.first + r.count; k++) {
                t_datetime d = local_date(now - 86400LL * k);
                keys.push_back(daykey(d.year, d.month, d.day));
            }
    return keys;
}

// The texts are passed as pointers into the entry's own strings, so they go stale when the entry
// is erased, its day's list grows or the file is read again.
void fill(const Entry &e, t_calendar_entry *out)
{
    *out = {e.time, e.kind, e.pathname.c_str(), e.name.c_str(), e.type};
}

std::string last_component(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// The loader below records what the user opens through this module.
[[maybe_unused]] const bool g_hooks_registered = [] {
    // Runs during static initialisation; the bool exists just to give the lambda a variable to
    // initialise.
    g_layer_hooks.history_add = calendar_additem;
    return true;
}();

}  // namespace

KIV_EXPORT void calendar_load(void)
{
    // Marks the history as loaded so that the next call through loaded() does not read the file a
    // second time.
    history().loaded = true;
    read_file();
}

KIV_EXPORT void calendar_initclass(void)
{
    if (!class_findbyname(_sym_nobox, gensym("calendar")))
        class_register(_sym_nobox,
                       class_new("calendar", nullptr, nullptr, sizeof(object), nullptr, 0));
}

KIV_EXPORT object *calendar_history(void)
{
    History &h = loaded();
    // One notifier serves the whole process, made when first asked for. Additions before that are
    // stored without any notification.
    if (!h.notifier) {
        calendar_initclass();
        h.notifier = object_alloc(class_findbyname(_sym_nobox, gensym("calendar")));
        object_register(_sym_nobox, symbol_unique(), h.notifier);
    }
    return h.notifier;
}

KIV_EXPORT void calendar_additem(const char *pathname, const char *name, symbol *type, symbol *kind)
{
    History &h = loaded();
    // An item that does not resolve is dropped before the list is touched, so nothing is written
    // or announced.
    if (!pathname || !resolves(pathname))
        return;
    int64_t now = (int64_t)time(nullptr);
    t_datetime today = local_date(now);
    std::vector<Entry> &list = h.days[daykey(today.year, today.month, today.day)];
    symbol *t = type ? type : _sym_nothing;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->pathname == pathname && it->type == t) {
            list.erase(it);
            break;
        }
    list.push_back({now, kind ? kind : _sym_document, pathname, name ? name : "", t});
    write_file(h);
}

KIV_EXPORT long calendar_findlatest(const char *filename, symbol *type, long flags,
                                    t_datetime *date, symbol **kind)
{
    History &h = loaded();
    // kind is both input and output: the wanted kind has to be read before the answer overwrites
    // it.
    symbol *wanted = kind ? *kind : nullptr;
    const Entry *found = nullptr;
    std::vector<const std::vector<Entry> *> days;
    for (const auto &day : h.days)
        days.push_back(&day.second);
    if (!(flags & CALENDAR_FIND_OLDESTFIRST))
        std::reverse(days.begin(), days.end());
    for (const std::vector<Entry> *list : days) {
        for (const Entry &e : *list)
            if (e.type == type && filename && last_component(e.pathname) == filename) {
                found = &e;
                break;
            }
        // Without the flag the first day with a match ends the search. With it, a match of another
        // kind is kept while further days are tried, so the caller should look at the kind
        // returned.
        if (found && (!(flags & CALENDAR_FIND_WANTKIND) || found->kind == wanted))
            break;
    }
    if (date)
        *date = found ? local_date(found->time) : t_datetime{};
    if (kind)
        *kind = found ? found->kind : nullptr;
    return found != nullptr;
}

KIV_EXPORT long calendar_numitemsinrange(symbol *category)
{
    History &h = loaded();
    long n = 0;
    for (const std::string &key : category_days(category)) {
        auto it = h.days.find(key);
        if (it != h.days.end())
            n += (long)it->second.size();
    }
    return n;
}

KIV_EXPORT long calendar_getnthiteminrange(symbol *category, long n, t_calendar_entry *out)
{
    History &h = loaded();
    if (n < 0)
        return 0;
    // n is counted down across the days, most recent day first: with days of 2 and 5 entries, n =
    // 3 skips the first day and becomes 1, the second entry of the next. A null out just tests
    // that the item exists.
    for (const std::string &key : category_days(category)) {
        auto it = h.days.find(key);
        if (it == h.days.end())
            continue;
        if (n < (long)it->second.size()) {
            if (out)
                fill(it->second[(size_t)n], out);
            return 1;
        }
        n -= (long)it->second.size();
    }
    return 0;
}

KIV_EXPORT long calendar_dayentries(long year, long month, long day, t_calendar_entry *out,
                                    long max)
{
    History &h = loaded();
    auto it = h.days.find(daykey(year, month, day));
    if (it == h.days.end())
        return 0;
    for (long i = 0; out && i < max && i < (long)it->second.size(); i++)
        fill(it->second[(size_t)i], &out[i]);
    // The full count, even when fewer were filled: 5 entries with max 3 fill three and answer 5. A
    // null out asks for the count alone.
    return (long)it->second.size();
}

KIV_EXPORT long calendar_daystate(long year, long month, long day)
{
    History &h = loaded();
    auto it = h.days.find(daykey(year, month, day));
    // 0 is a day with no key, 1 a day that has one, even with an empty list, and 2 a day with a
    // completed lesson.
    if (it == h.days.end() || it->second.empty())
        return it == h.days.end() ? 0 : 1;
    // Symbols are unique per name, so one lookup is kept and the kinds are compared as pointers.
    static symbol *completed = gensym("completed_lesson");
    for (const Entry &e : it->second)
        if (e.kind == completed)
            return 2;
    return 1;
}
