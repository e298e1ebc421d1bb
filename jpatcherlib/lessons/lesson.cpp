// Lessons: the ".kivlesson" reader, step times, the status rules over the
// calendar history, the topic index, opening a lesson's start patcher, and
// the headmaster every lesson view listens to. One lesson object per file
// read; lessons live until the program ends. Main thread only.

#include "jpatcherlib/lessons/lesson_record.h"
#include "jpatcherlib/lessons/lessonbrowser.h"
#include "jpatcherlib/lessons/lessonwindow.h"
#include "jpatcherlib/lessons/tour.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/calendar.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jsonfile.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include "core/internal/callcast.h"
#include "core/internal/kivobj.h"
#include "kiv/locatefile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// lesson_initclass fills this and the next two globals on its first run. lesson_alloc,
// headmaster_get and lesson_drawerwidth call it before they read them, so callers need no set-up
// of their own.
kivclass *g_lessonclass = nullptr;
object *g_headmaster = nullptr;
long g_drawerwidth = 0;
// Topic symbol to the lessons that name it, filled as lessons are read. The keys are ordered by
// symbol address, not by name, so lessontopics_getsorted has to sort them.
std::map<symbol *, std::vector<t_lesson *>> g_topics;

struct Status {
    const char *text, *colour;
};
// Indexed by status code, so the rows must keep the order of the LESSON_ codes. The browser's
// square colours follow the same order but are a table of their own: a new status needs a row in
// both, and the bound of 6 in the two lookups below has to grow with it.
const Status kStatus[] = {
    {"Not Started", "lesson_todo"},      {"Started", "lesson_step_circle"},
    {"Completed", "calendar_success"},   {"In Progress", "lesson_inprogress"},
    {"Not Downloaded", "lesson_remote"}, {"Downloading", "lesson_downloading"}};

// Gives def when d is null, the key is missing or the stored symbol is null. Callers can therefore
// pass the result of subdict without checking it first.
symbol *sym(t_dictionary *d, const char *key, symbol *def)
{
    symbol *s = nullptr;
    return d && dictionary_getsym(d, gensym(key), &s) == 0 && s ? s : def;
}

// Tries the entry as a string, then as a symbol, and gives null if it is neither. The text is not
// copied here: a string result stays owned by the dictionary, which has to outlive whoever keeps
// the pointer.
const char *text(t_dictionary *d, const char *key)
{
    const char *t = nullptr;
    if (d && dictionary_getstring(d, gensym(key), &t) == 0 && t)
        return t;
    symbol *s = sym(d, key, nullptr);
    return s ? s->name : nullptr;
}

t_dictionary *subdict(t_dictionary *d, const char *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, gensym(key), &o) == 0 ? (t_dictionary *)o : nullptr;
}

// A missing entry counts as time 0, the same answer lesson_parsetime gives for text it can't read.
double time_of(t_dictionary *d, const char *key)
{
    atom a;
    return dictionary_getatom(d, gensym(key), &a) == 0 ? lesson_parsetime(&a) : 0;
}

// Replaces the lesson's steps. The old array goes first and the count is zeroed with it, so each
// early return leaves a lesson with no steps rather than a count without an array. A null d just
// clears.
void read_steps(t_lesson *x, t_dictionary *d)
{
    sysmem_freeptr(x->steps);
    x->steps = nullptr;
    x->stepcount = 0;
    long n = 0;
    atom *members = nullptr;
    if (!d || dictionary_getatoms(d, gensym("steps"), &n, &members) != 0 || n <= 0)
        return;
    // Entries that are not dictionaries are dropped before the array is sized. The count then
    // covers usable steps, and "the next step" below means the next usable one.
    std::vector<t_dictionary *> steps;
    for (long i = 0; i < n; i++) {
        object *o = (object *)atom_getobj(&members[i]);
        if (atom_gettype(&members[i]) == ATOM_OBJ && o && object_classname(o) == _sym_dictionary)
            steps.push_back((t_dictionary *)o);
    }
    if (steps.empty())
        return;
    x->steps = (t_lessonstep *)sysmem_newptrclear((long)(steps.size() * sizeof(t_lessonstep)));
    x->stepcount = (long)steps.size();
    for (size_t i = 0; i < steps.size(); i++) {
        t_lessonstep &s = x->steps[i];
        s.start = time_of(steps[i], "start");
        // A step without a stop ends where the next one starts, and the last gets -1, which
        // lesson_stepstop resolves once the movie's length is known. Starts of 0, 12000 and 30000
        // give stops of 12000, 30000 and -1.
        if (dictionary_hasentry(steps[i], _sym_stop))
            s.stop = time_of(steps[i], "stop");
        else
            s.stop = i + 1 < steps.size() ? time_of(steps[i + 1], "start") : -1;
        const char *desc = text(steps[i], "description"), *comment = text(steps[i], "comment");
        // Missing texts become empty strings, so readers of a step get no null pointers.
        s.description = desc ? desc : "";
        s.comment = comment ? comment : "";
    }
}

// Adds x to the list of each topic its metadata names, creating a topic on first use. Entries that
// are not symbols are skipped.
void file_under_topics(t_lesson *x, t_dictionary *meta)
{
    long n = 0;
    atom *topics = nullptr;
    if (dictionary_getatoms(meta, gensym("topics"), &n, &topics) != 0)
        return;
    for (long i = 0; i < n; i++)
        if (atom_gettype(&topics[i]) == ATOM_SYM)
            g_topics[atom_getsym(&topics[i])].push_back(x);
}

// The lessons "openlesson" read, by file: asking again for a file already
// read opens (or brings to the front) the same lesson rather than a second
// copy of its patcher.
std::map<std::pair<symbol *, short>, t_lesson *> g_openedbyname;

// "openlesson" names a lesson file, looked for wherever files are found. A
// message without a name, or a name that finds no file, does nothing and says
// nothing: menus keep items of lessons that may since have been removed. A
// name too long to hold is refused rather than cut to another file's name.
void kiv_openlesson(object *, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    char name[2048];
    // snprintf returns the length the whole name would need, so a result of 2048 or more means it
    // was cut.
    if (snprintf(name, sizeof name, "%s", atom_getsym(argv)->name) >= (int)sizeof name || !*name)
        return;
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    // The brackets make a null entry for a new key, and x is a reference into the map, so the
    // assignment below stores the lesson. The key is the name and path as they stand after the
    // search.
    t_lesson *&x = g_openedbyname[{gensym(name), path}];
    if (!x)
        x = lesson_new(name, path, 0);
    if (x)
        lesson_open(x);
    else
        g_openedbyname.erase({gensym(name), path});
}

// The lesson's patcher is going: the lesson is closed again. (Its own
// "free" comes without data; a box that goes from it, retyped or deleted,
// is announced as "free" with the box.)
void *lesson_notify(t_lesson *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free && sender == x->patcher && !data) {
        // Cleared before the announcement: listeners ask lesson_getstatus, which reports In
        // Progress for as long as patcher is set.
        x->patcher = x->view = x->window = nullptr;
        object_notify(headmaster_get(), gensym("lesson_status_changed"), x);
    }
    return nullptr;
}

}  // namespace

// Symbols that are read through ->name without a check, such as title, filename and startpatcher,
// start as the empty symbol. lesson_getstatus and lesson_open rely on that for a lesson whose file
// left them out.
t_lesson *lesson_alloc()
{
    lesson_initclass();
    auto *x = (t_lesson *)object_alloc(g_lessonclass);
    if (!x)
        return nullptr;
    symbol *empty = _sym_nothing;
    x->description = "";
    x->id = x->title = x->startpatcher = x->movie = x->filename = empty;
    return x;
}

KIV_EXPORT void lesson_initclass(void)
{
    // Set before the calls further down, so a call back into lesson_initclass from one of them
    // returns here instead of registering the classes twice.
    if (g_lessonclass)
        return;
    g_lessonclass = class_new("lesson", nullptr, nullptr, sizeof(t_lesson), nullptr, 0);
    class_addmethod(g_lessonclass, as_method(lesson_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, g_lessonclass);
    kivclass *head = class_new("headmaster", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(_sym_nobox, head);
    // A bare object with no methods of its own. It exists to be attached to: views listen to it
    // and lessons send "lesson_status_changed" through it, with the lesson as data, so no view has
    // to attach to each lesson.
    g_headmaster = object_alloc(head);
    object_register(_sym_nobox, symbol_unique(), g_headmaster);
    t_rect work = {};
    jmonitor_getdisplayrect(1, 0, &work);
    // 38% of the main display's width, at most 500: a width of 1280 gives 486, one of 1920 gives
    // 500. It is worked out once, so a later change of display doesn't alter it.
    g_drawerwidth = std::min(500L, (long)(work.width * 0.38));
    lessonbrowser_initclass();
    tour_initclass();
    lesson_sethandlers();
}

void lesson_sethandlers(void)
{
    kivobj_sethandler("openlesson", as_method(kiv_openlesson));
    tour_sethandlers();
}

KIV_EXPORT object *headmaster_get(void)
{
    lesson_initclass();
    return g_headmaster;
}

KIV_EXPORT long lesson_drawerwidth(void)
{
    lesson_initclass();
    return g_drawerwidth;
}

// Gives milliseconds. A number is taken as milliseconds already; a symbol is read as
// minutes:seconds:hundredths, where later fields may be left out. "1:30:50" gives 60000 + 30000 +
// 500 = 90500, and "2" alone means two minutes, 120000. Null, another atom type or unreadable text
// gives 0.
KIV_EXPORT double lesson_parsetime(const atom *a)
{
    if (!a)
        return 0;
    switch (atom_gettype(a)) {
    case ATOM_LONG:
    case ATOM_FLOAT:
        return atom_getfloat(a);
    case ATOM_SYM: {
        const char *t = atom_getsym(a)->name;
        long field[3] = {0, 0, 0};
        for (int i = 0; i < 3; i++) {
            char *end = nullptr;
            long v = strtol(t, &end, 10);
            // No digits where a field should begin, as in "" or "1:", makes the whole time 0
            // rather than keeping the fields read so far.
            if (end == t)
                return 0;
            field[i] = v;
            if (*end != ':') {
                if (*end)
                    return 0;
                break;
            }
            t = end + 1;
        }
        return field[0] * 60000.0 + field[1] * 1000.0 + field[2] * 10.0;
    }
    default:
        return 0;
    }
}

// Fills the lesson from d and keeps d, since description, step texts and remote addresses point
// into it. A remote entry takes its metadata and its "remote" part, and returns before the file
// names and steps are read.
KIV_EXPORT void lesson_read(t_lesson *x, t_dictionary *d, long remote)
{
    if (!x || !d)
        return;
    x->dictionary = d;
    x->remote = remote ? 1 : 0;
    // Reset first because a local lesson sets none of them, and a record read before as a remote
    // entry would otherwise keep its old addresses.
    x->remoteurl = x->coverurl = x->sha256 = nullptr;
    symbol *empty = _sym_nothing;
    if (t_dictionary *meta = subdict(d, "metadata")) {
        x->title = sym(meta, "title", empty);
        int64_t v = 0;
        dictionary_getdeflong(meta, gensym("estimated_time"), &v, 0);
        x->estimatedtime = (long)v;
        const char *desc = text(meta, "description");
        x->description = desc ? desc : "";
        symbol *level = sym(meta, "level", nullptr);
        static const char *const levels[] = {"intro", "intermediate", "advanced"};
        // Compares symbols by address, which works because gensym gives one symbol per name.
        for (long i = 0; level && i < 3; i++)
            if (level == gensym(levels[i]))
                x->level = i;
        dictionary_getdeflong(meta, gensym("sequence"), &v, 0);
        x->sequence = (long)v;
        file_under_topics(x, meta);
        x->id = sym(meta, "id", empty);
    }
    if (remote) {
        if (t_dictionary *r = subdict(d, "remote")) {
            x->remoteurl = text(r, "url");
            x->coverurl = text(r, "coverurl");
            x->sha256 = text(r, "sha256");
        }
        x->startpatcher = x->endpatcher = x->movie = x->coverimage = empty;
        // A remote entry has no steps to show yet; passing null frees those of an earlier read.
        read_steps(x, nullptr);
        x->downloading = 0;
        return;
    }
    t_dictionary *files = subdict(d, "files");
    // files may be null here; sym then gives the default. endpatcher and coverimage default to
    // null, which readers take as "none", while the other two default to the empty symbol.
    x->startpatcher = sym(files, "start_patcher", empty);
    x->movie = sym(files, "movie", empty);
    x->endpatcher = sym(files, "end_patcher", nullptr);
    x->coverimage = sym(files, "coverimage", nullptr);
    read_steps(x, d);
}

// Reads the file and makes a local lesson of it. The result is null, with a message in the
// console, when the file can't be read. The dictionary passes to the lesson, and is freed here
// just when no lesson could be made to hold it.
KIV_EXPORT t_lesson *lesson_new(const char *filename, short path, long open)
{
    t_dictionary *d = nullptr;
    if (!filename || dictionary_read(filename, path, &d) != 0 || !d) {
        error("lesson %s: can't open", filename ? filename : "");
        return nullptr;
    }
    t_lesson *x = lesson_alloc();
    if (!x) {
        object_free(d);
        return nullptr;
    }
    x->filename = gensym(filename);
    x->path = path;
    lesson_read(x, d, 0);
    if (open)
        lesson_open(x);
    return x;
}

// The first match decides: an open patcher, then a remote entry, then the calendar history.
// Returns nonzero if the status has a date, which is so for Completed and Started when they come
// from the history. date is zeroed otherwise, and a null lesson counts as Not Started. Either
// output may be null.
KIV_EXPORT long lesson_getstatus(t_lesson *x, t_datetime *date, long *code)
{
    long status = LESSON_NOTSTARTED;
    bool dated = false;
    if (date)
        *date = {};
    if (!x) {
    } else if (x->patcher) {
        status = LESSON_INPROGRESS;
    } else if (x->remote) {
        status = x->downloading ? LESSON_DOWNLOADING : LESSON_NOTDOWNLOADED;
    } else {
        static symbol *completed = gensym("completed_lesson"), *type = gensym("lesson");
        // Goes in as the kind wanted and is overwritten with the kind found, hence the comparison
        // after the call. A completed entry therefore outranks a lesson that was merely opened.
        symbol *kind = completed;
        t_datetime day = {};
        if (calendar_findlatest(x->filename->name, type, CALENDAR_FIND_WANTKIND, &day, &kind) &&
            kind == completed) {
            status = LESSON_COMPLETED;
            dated = true;
        } else if (calendar_findlatest(x->filename->name, type, CALENDAR_FIND_OLDESTFIRST, &day,
                                       &kind)) {
            status = LESSON_STARTED;
            dated = true;
        }
        if (dated && date)
            *date = day;
    }
    if (code)
        *code = status;
    return dated;
}

KIV_EXPORT const char *lesson_statustext(long code)
{
    return code >= 0 && code < 6 ? str_tr(kStatus[code].text) : "";
}

KIV_EXPORT const char *lesson_statuscolorname(long code)
{
    return code >= 0 && code < 6 ? kStatus[code].colour : "";
}

// Records an opening, or a completion when completed is nonzero, under the lesson's full path. If
// no full path can be made nothing is recorded, but listeners are still told.
KIV_EXPORT void lesson_addtohistory(t_lesson *x, long completed)
{
    if (!x)
        return;
    char full[KIV_PATH_MAX] = "";
    if (path_topathname(x->path, x->filename->name, full) == 0)
        calendar_additem(full, x->title->name, gensym("lesson"),
                         gensym(completed ? "completed_lesson" : "lesson"));
    object_notify(headmaster_get(), gensym("lesson_status_changed"), x);
}

// Opening an open lesson shows its patcher again without a new history entry. Otherwise the
// opening is recorded first, so a lesson with no start patcher, or one that fails to load, still
// counts as started.
KIV_EXPORT void lesson_open(t_lesson *x)
{
    if (!x)
        return;
    if (x->patcher) {
        object_method(x->patcher, _sym_vis);
        return;
    }
    lesson_addtohistory(x, 0);
    if (x->startpatcher->name[0] == 0)
        return;
    atom args[10];
    short argc = 0;
    crosshatch(&argc, args);
    object *p = nameload(x->startpatcher->name, argc, args, 1);
    if (!p)
        return;
    object_attr_setsym(p, gensym("lesson"), x->filename);
    // No file and no folder: saving asks for a name, so the package's start
    // patcher is never written over.
    object_method(p, _sym_filename, "", (void *)0);
    char title[512];
    snprintf(title, sizeof title, "%s %s", str_tr("lesson"), x->title->name);
    object_attr_setsym(p, _sym_name, gensym(title));
    // Comes after the name and file have been changed, so the patcher starts out with no unsaved
    // changes.
    object_attr_setlong(p, _sym_dirty, 0);
    object_attr_setlong(p, _sym_locked, 0);
    t_rect work = {};
    jmonitor_getdisplayrect(1, 0, &work);
    atom rect[4];
    atom_setfloat(&rect[0], 0);
    atom_setfloat(&rect[1], 0);
    // Leaves 64 units of the display free each way: 1920 by 1080 gives 1856 by 1016. The floor of
    // 100 keeps the size positive when no display is reported and work stays zero.
    atom_setfloat(&rect[2], std::max(100.0, work.width - 64));
    atom_setfloat(&rect[3], std::max(100.0, work.height - 64));
    object_attr_setvalueof(p, _sym_defrect, 4, rect);
    object_method(p, gensym("includetoolbaritem"), gensym("audiomute"));
    object_method(p, _sym_vis);
    x->patcher = p;
    x->view = jpatcher_get_firstview(p);
    // Needed for lesson_notify to hear the patcher's "free"; without it the lesson would hold a
    // dangling pointer and stay In Progress.
    object_attach_byptr_register(x, p, _sym_nobox);
    // A patcher shown in no view (no display) has no window to show the
    // lesson beside.
    if (x->view)
        x->window = lessonwindow_new(x, x->view);
}

// Hands out a new array sorted by symbolarray_sort, which the caller frees with sysmem_freeptr.
// With no topics the count is 0 and the array null. The return value is 0 either way, so callers
// go by the count.
KIV_EXPORT long lessontopics_getsorted(long *count, symbol ***topics)
{
    if (count)
        *count = 0;
    if (topics)
        *topics = nullptr;
    if (!count || !topics || g_topics.empty())
        return 0;
    auto **out = (symbol **)sysmem_newptr((long)(g_topics.size() * sizeof(symbol *)));
    long n = 0;
    for (const auto &t : g_topics)
        out[n++] = t.first;
    symbolarray_sort(n, out);
    *count = n;
    *topics = out;
    return 0;
}

KIV_EXPORT long lessontopics_contains(symbol *topic, t_lesson *x)
{
    auto it = g_topics.find(topic);
    return it != g_topics.end() &&
           std::find(it->second.begin(), it->second.end(), x) != it->second.end();
}

// Resolves a stop of -1 to one millisecond before the movie's end, so a duration of 60000 gives
// 59999. An unknown step gives -1.
KIV_EXPORT double lesson_stepstop(t_lesson *x, long k, double duration)
{
    if (!x || k < 0 || k >= x->stepcount)
        return -1;
    double stop = x->steps[k].stop;
    return stop < 0 ? std::max(0.0, duration - 1) : stop;
}

// A step includes its start and excludes its stop, so a time shared by two neighbours belongs to
// the later one. With starts of 0 and 12000, time 12000 is step 1. Where steps overlap the first
// wins; a gap, or a null lesson, gives -1.
KIV_EXPORT long lesson_stepat(t_lesson *x, double time, double duration)
{
    for (long k = 0; x && k < x->stepcount; k++)
        if (x->steps[k].start <= time && time < lesson_stepstop(x, k, duration))
            return k;
    return -1;
}

KIV_EXPORT double lesson_timefraction(double time, double duration)
{
    // Written as a negation so that a duration that is not a number also ends here, before the
    // division.
    if (!(duration > 0) || !std::isfinite(time))
        return 0;
    return std::clamp(time / duration, 0.0, 1.0);
}

KIV_EXPORT void lesson_timetext(double time, double duration, char *text, long size)
{
    if (!text || size <= 0)
        return;
    auto parts = [](double ms, long *minutes, long *seconds) {
        // Capped just under 100 minutes, so the minutes stay at two digits. Negative, infinite and
        // undefined times become 0.
        ms = std::isfinite(ms) && ms > 0 ? std::min(ms, 5999999.0) : 0;
        *minutes = (long)std::floor(ms / 60000);
        *seconds = (long)(ms / 1000) % 60;
    };
    long tm, ts, dm, ds;
    parts(time, &tm, &ts);
    parts(duration, &dm, &ds);
    // Times of 90500 and 125000 give "01:30 / 02:05".
    snprintf(text, (size_t)size, "%.2ld:%.2ld / %.2ld:%.2ld", tm, ts, dm, ds);
}
