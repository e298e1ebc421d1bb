// Console output: the printf-style front of the console. Each call formats one
// line on the caller's stack and hands it, as plain text, to the console
// window's queue (the shell's object_poststring, through the hook table);
// errors then go to the error listeners and are counted. Safe from any
// thread: the error count is atomic, and the mirror flag and the dispatch
// seam are single atomic words.

#include "core/base/console.h"

#include "core/internal/layerhooks.h"
#include "core/base/strings.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLineBytes = kConsoleLineBytes;
constexpr long kConsoleFlags = 7;  // a complete line: start, add, end

std::atomic<long> g_errorcount{0};
std::atomic<bool> g_mirror{false};
std::atomic<console_errordispatch_fn> g_errordispatch{nullptr};

// The system log of this platform is standard error. One write per line keeps
// lines from different threads whole.
void log_write(const char *text, size_t len, bool line_feed)
{
    char line[kLineBytes + 1];
    if (len > kLineBytes - 1)
        len = kLineBytes - 1;
    memcpy(line, text, len);
    if (line_feed)
        line[len++] = '\n';
    fwrite(line, 1, len, stderr);
}

}  // namespace

void console_mirrorline(const char *text)
{
    if (!text || !g_mirror.load(std::memory_order_relaxed))
        return;
    size_t len = strlen(text);
    if (len && text[len - 1] == '\n')  // exactly one line per post
        --len;
    log_write(text, len, true);
}

namespace {

// What every posting function does once its text is formatted: the line goes
// to the console, to the mirrored log when that is on, and errors to the
// error dispatcher and count.
void console_line(object *x, long kind, const char *text)
{
    if (g_layer_hooks.console_line)
        g_layer_hooks.console_line(x, kind, kConsoleFlags, text);
    console_mirrorline(text);
    if (kind == CONSOLE_ERROR) {
        if (console_errordispatch_fn dispatch = g_errordispatch.load(std::memory_order_acquire))
            dispatch(x, text);
        g_errorcount.fetch_add(1, std::memory_order_relaxed);
    }
}

void console_vpost(object *x, long kind, const char *fmt, va_list ap)
{
    char line[kLineBytes];
    if (vsnprintf_zero(line, sizeof line, fmt, ap) < 0)
        line[0] = 0;
    console_line(x, kind, line);
}

}  // namespace

#define CONSOLE_FORWARD(obj, kind)                                                                 \
    va_list ap;                                                                                    \
    va_start(ap, fmt);                                                                             \
    console_vpost((obj), (kind), fmt, ap);                                                         \
    va_end(ap)

KIV_EXPORT void post(const char *fmt, ...) { CONSOLE_FORWARD(nullptr, CONSOLE_POST); }

// Older externals ask where the console's next line goes; the console has
// no position of its own to give.
KIV_EXPORT void post_getpos(short *x, short *y)
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
}
KIV_EXPORT void error(const char *fmt, ...) { CONSOLE_FORWARD(nullptr, CONSOLE_ERROR); }
KIV_EXPORT void warn(const char *fmt, ...) { CONSOLE_FORWARD(nullptr, CONSOLE_WARNING); }
KIV_EXPORT void bug(const char *fmt, ...) { CONSOLE_FORWARD(nullptr, CONSOLE_BUG); }
KIV_EXPORT void object_post(object *x, const char *fmt, ...) { CONSOLE_FORWARD(x, CONSOLE_POST); }
KIV_EXPORT void object_error(object *x, const char *fmt, ...) { CONSOLE_FORWARD(x, CONSOLE_ERROR); }
KIV_EXPORT void object_warn(object *x, const char *fmt, ...)
{
    CONSOLE_FORWARD(x, CONSOLE_WARNING);
}
KIV_EXPORT void object_bug(object *x, const char *fmt, ...) { CONSOLE_FORWARD(x, CONSOLE_BUG); }

// An ordinary error line, which the patcher library also shows in the error
// bar of the patcher the object stands in.
KIV_EXPORT void object_error_obtrusive(object *x, const char *fmt, ...)
{
    char line[kLineBytes];
    va_list ap;
    va_start(ap, fmt);
    if (vsnprintf_zero(line, sizeof line, fmt, ap) < 0)
        line[0] = 0;
    va_end(ap);
    console_line(x, CONSOLE_ERROR, line);
    if (g_layer_hooks.obtrusive_error)
        g_layer_hooks.obtrusive_error(x, line);
}

KIV_EXPORT void poststring(const char *s) { console_line(nullptr, CONSOLE_POST, s ? s : ""); }

KIV_EXPORT void postlong(long n) { post("%ld", n); }

KIV_EXPORT void xsetpost(void) { poststring("\n"); }

KIV_EXPORT void post_displayrecent(void)
{
    bug("post_displayrecent: deprecated and no longer supported");
}

KIV_EXPORT void cpost(const char *fmt, ...)
{
    char line[kLineBytes];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf_zero(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    log_write(line, strlen(line), false);
}

KIV_EXPORT long errorcount_get(void) { return g_errorcount.load(std::memory_order_relaxed); }
KIV_EXPORT void errorcount_set(long count) { g_errorcount.store(count, std::memory_order_relaxed); }

// The console window comes to the front when the shell has one.
KIV_EXPORT void post_show(void)
{
    if (g_layer_hooks.console_show)
        g_layer_hooks.console_show();
}
KIV_EXPORT void post_mayshow(void) {}
KIV_EXPORT void post_init(void) {}

KIV_EXPORT void console_setmirror(long on) { g_mirror.store(on != 0, std::memory_order_relaxed); }
KIV_EXPORT long console_getmirror(void) { return g_mirror.load(std::memory_order_relaxed) ? 1 : 0; }

void console_seterrordispatch(console_errordispatch_fn fn)
{
    g_errordispatch.store(fn, std::memory_order_release);
}
