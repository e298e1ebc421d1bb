// The console's post queue: every posted line, from any thread, passes
// through here on its way to the console's rows, which the console window
// shows on the main thread. Before the console is opened lines are kept in
// posting order (at most kKeptMax, the oldest going first); afterwards they
// wait in a ring of kRingMax entries that a queue element drains on the main
// thread at most every kDrainInterval ms, assembling partial posts into rows.
// One mutex guards the kept lines, the ring, the scheduling fields, the rows
// and the line being assembled; an object being freed is forgotten under it,
// so no entry or row ever points at freed memory. An echo, when set, gets
// every post at once (the headless program prints them, tests collect them).

#include "kiv/console.h"
#include "kiv/consolewindow.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/shell/jkivwindow_hooks.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/obex.h"
#include "kiv/strings.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr size_t kRingMax = 10000;
constexpr size_t kKeptMax = 10000;
constexpr double kDrainInterval = 200;  // ms between drains under a steady stream
constexpr size_t kLineMax = 2049;       // bytes of one assembled line

struct Entry {
    object *x;  // null once the object is freed
    long kind;
    long flags;
    std::string source;  // the name shown beside the text, taken when posted
    std::string text;
};

struct Row {
    object *x;
    long kind;
    std::string source;
    std::string text;
};

struct Queue {
    std::mutex mutex;
    bool open = false;
    std::deque<Entry> kept;  // before the console is open
    std::deque<Entry> ring;  // after; at most kRingMax
    bool overflow = false;
    double nextdrain = 0;
    bool armed = false;
    t_qelem *drain = nullptr;
    t_clock *tick = nullptr;
    std::vector<Row> rows;
    // The line being assembled: its text, and its row once it is shown.
    std::string line;
    object *lineobject = nullptr;
    long linekind = 0;
    std::string linesource;
    long linerow = -1;
    console_echo_fn echo = nullptr;
    void *echo_ctx = nullptr;
    console_rows_fn rows_changed = nullptr;
    void *rows_ctx = nullptr;
};

Queue &queue()
{
    static Queue *q = new Queue;  // lives to the end: posts may come late at exit
    return *q;
}

// The name the console shows for a line's object: its "postname" answer (a
// box names what it holds) or else its class name, "patcher" for a patcher.
// The poster is alive while it posts; pointers that are not objects show no
// name.
std::string postrow_refname(object *x)
{
    if (!atom_objectvalid(x))
        return "";
    symbol *name = nullptr;
    if (messlist *m = class_messlist_find(object_class(x), _sym_postname); m && m->function)
        m->function(x, &name);
    if (!name || !name->name || !*name->name)
        name = object_classname(x);
    if (!name || !name->name)
        return "";
    return std::string(name->name) == "jpatcher" ? "patcher" : name->name;
}

// Cuts text to at most max bytes without splitting a UTF-8 character.
void cut_utf8(std::string &text, size_t max)
{
    if (text.size() <= max)
        return;
    size_t end = max;
    while (end > 0 && ((unsigned char)text[end] & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

void add_row(Queue &q, object *x, long kind, const std::string &source, const std::string &text)
{
    q.rows.push_back({x, kind, source, text});
}

void append_to_row(Queue &q, long row, const std::string &text)
{
    std::string &t = q.rows[(size_t)row].text;
    t += " ";
    t += text;
}

// Shows the line being assembled: it extends its row when it has one, else
// becomes a new row. Afterwards the buffer is empty.
void show_line(Queue &q, bool keep_row)
{
    if (!q.line.empty()) {
        if (q.linerow >= 0)
            append_to_row(q, q.linerow, q.line);
        else {
            add_row(q, q.lineobject, q.linekind, q.linesource, q.line);
            if (keep_row)
                q.linerow = (long)q.rows.size() - 1;
        }
    }
    q.line.clear();
}

// One entry into the rows (mutex held): the flags start a line (1, or 8
// when the object differs), add the text (2) and end the line (4).
void assemble(Queue &q, Entry &e)
{
    if ((e.flags & CONSOLE_FLAG_NEWLINE) ||
        ((e.flags & CONSOLE_FLAG_NEWOBJECT) && e.x != q.lineobject)) {
        show_line(q, false);
        q.linerow = -1;
        q.lineobject = nullptr;
        q.linekind = 0;
        q.linesource.clear();
    }
    if (e.flags & CONSOLE_FLAG_ADD) {
        if (!q.line.empty())
            q.line += " ";
        q.line += e.text;
        cut_utf8(q.line, kLineMax);
        q.lineobject = e.x;
        q.linekind = e.kind;
        q.linesource = std::move(e.source);
    }
    if (e.flags & CONSOLE_FLAG_END)
        show_line(q, true);
}

void drain_task(void *) { console_drain(); }

void tick_task(void *)
{
    Queue &q = queue();
    double now = 0;
    clock_getftime(&now);
    t_qelem *drain = nullptr;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.nextdrain = now + kDrainInterval;
        drain = q.drain;
    }
    if (drain)
        qelem_set(drain);
}

}  // namespace

void jkivwindow_objectfreed(object *x)
{
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    for (Entry &e : q.kept)
        if (e.x == x)
            e.x = nullptr;
    for (Entry &e : q.ring)
        if (e.x == x)
            e.x = nullptr;
    for (Row &r : q.rows)
        if (r.x == x)
            r.x = nullptr;
    if (q.lineobject == x)
        q.lineobject = nullptr;
}

void console_queue_line(object *x, long kind, long flags, const char *text)
{
    Entry e{x, kind, flags, postrow_refname(x), text ? text : ""};
    if (!e.text.empty() && e.text.back() == '\n')
        e.text.pop_back();
    // The entry keeps the object only when its release will reach the hook
    // above: a pointer that is no object, or an object without an extension
    // to mark, is shown by name alone.
    if (!atom_objectvalid(x) || (!object_obex_posted_get(x) && object_obex_posted_set(x, 1) != 0))
        e.x = nullptr;
    Queue &q = queue();
    t_qelem *set_drain = nullptr;
    t_clock *arm = nullptr;
    double delay = 0;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.echo)
            q.echo(q.echo_ctx, x, kind, e.source.c_str(), e.text.c_str());
        if (!q.open) {
            if (q.kept.size() == kKeptMax)
                q.kept.pop_front();
            q.kept.push_back(std::move(e));
            return;
        }
        if (q.overflow || q.ring.size() >= kRingMax) {
            q.overflow = true;
            return;
        }
        q.ring.push_back(std::move(e));
        // A lone post is drained at once; a steady stream once per interval.
        double now = 0;
        clock_getftime(&now);
        if (now >= q.nextdrain) {
            q.nextdrain = now + kDrainInterval;
            set_drain = q.drain;
        } else if (!q.armed) {
            q.armed = true;
            arm = q.tick;
            delay = q.nextdrain - now;
        }
    }
    if (set_drain)
        qelem_set(set_drain);
    if (arm)
        clock_fdelay(arm, delay);
}

KIV_EXPORT void object_poststring(object *x, long kind, long flags, const char *text)
{
    console_queue_line(x, kind, flags, text);
    console_mirrorline(text);
}

KIV_EXPORT void console_setecho(console_echo_fn fn, void *ctx)
{
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.echo = fn;
    q.echo_ctx = ctx;
}

KIV_EXPORT void console_open(void)
{
    Queue &q = queue();
    t_qelem *drain = nullptr;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.open)
            return;
        q.open = true;
        if (!q.drain)
            q.drain = qelem_new(nullptr, as_method(drain_task));
        if (!q.tick)
            q.tick = clock_new(nullptr, as_method(tick_task));
        // The lines kept so far come first, in order, as the first rows.
        for (Entry &e : q.kept)
            q.ring.push_back(std::move(e));
        q.kept.clear();
        while (q.ring.size() > kRingMax)
            q.ring.pop_front();
        drain = q.drain;
    }
    qelem_set(drain);
}

KIV_EXPORT long console_isopen(void)
{
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.open ? 1 : 0;
}

KIV_EXPORT long console_drain(void)
{
    Queue &q = queue();
    long handled = 0;
    bool overflowed = false;
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        while (!q.ring.empty() && handled < (long)kRingMax) {
            Entry e = std::move(q.ring.front());
            q.ring.pop_front();
            assemble(q, e);
            ++handled;
        }
        if (q.ring.empty()) {
            q.armed = false;
            overflowed = q.overflow;
            q.overflow = false;
        } else {
            more = true;  // a flood is shown in slices
        }
    }
    if (overflowed)
        error("Too many lines (more than %ld) were posted to the Kiv Window at once; output "
              "truncated.",
              (long)kRingMax);
    if (more && q.drain)
        qelem_set(q.drain);
    console_rows_fn changed = nullptr;
    void *ctx = nullptr;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        changed = q.rows_changed;
        ctx = q.rows_ctx;
    }
    if (changed && handled)
        changed(ctx);
    return handled;
}

KIV_EXPORT long console_rowcount(void)
{
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return (long)q.rows.size();
}

KIV_EXPORT long console_getrow(long index, t_console_row *row)
{
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (!row || index < 0 || index >= (long)q.rows.size())
        return -1;
    const Row &r = q.rows[(size_t)index];
    row->x = r.x;
    row->kind = r.kind;
    strncpy_zero(row->source, r.source.c_str(), sizeof row->source);
    strncpy_zero(row->text, r.text.c_str(), sizeof row->text);
    return 0;
}

KIV_EXPORT void console_clearrows(void)
{
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.rows.clear();
    q.linerow = -1;
}

KIV_EXPORT long console_removerows(const long *indices, long count)
{
    if (!indices || count <= 0)
        return 0;
    std::vector<long> gone(indices, indices + count);
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    long removed = 0;
    // From the last, so the indices still to go stay where they were.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        long i = *it;
        if (i < 0 || i >= (long)q.rows.size())
            continue;
        q.rows.erase(q.rows.begin() + i);
        ++removed;
        // The line being assembled keeps its row, or starts a new one.
        if (q.linerow == i)
            q.linerow = -1;
        else if (q.linerow > i)
            --q.linerow;
    }
    return removed;
}

KIV_EXPORT void console_setrowslistener(console_rows_fn fn, void *ctx)
{
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.rows_changed = fn;
    q.rows_ctx = ctx;
}
