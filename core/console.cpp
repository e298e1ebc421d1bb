// Console output: the printf-style front of the console. Each call formats one
// line on the caller's stack and hands it, as plain text, to the console
// window's queue (object_poststring). Safe from any thread; the error count is
// atomic.

#include "kiv/console.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr size_t kLineBytes = 2048;  // at most 2047 characters and the terminator
constexpr long kConsoleFlags = 7;    // a complete line: start, add, end

std::atomic<long> g_errorcount{0};

void console_vpost(object *x, long kind, const char *fmt, va_list ap)
{
    char line[kLineBytes];
    int n = vsnprintf(line, sizeof line, fmt ? fmt : "", ap);
    if (n < 0)
        line[0] = 0;
    object_poststring(x, kind, kConsoleFlags, line);
    if (kind == CONSOLE_ERROR)
        g_errorcount.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#define CONSOLE_FORWARD(obj, kind)      \
    va_list ap;                         \
    va_start(ap, fmt);                  \
    console_vpost((obj), (kind), fmt, ap); \
    va_end(ap)

KIV_EXPORT void post(const char *fmt, ...) { CONSOLE_FORWARD(nullptr, CONSOLE_POST); }
KIV_EXPORT void error(const char *fmt, ...) { CONSOLE_FORWARD(nullptr, CONSOLE_ERROR); }
KIV_EXPORT void warn(const char *fmt, ...) { CONSOLE_FORWARD(nullptr, CONSOLE_WARNING); }
KIV_EXPORT void bug(const char *fmt, ...) { CONSOLE_FORWARD(nullptr, CONSOLE_BUG); }
KIV_EXPORT void object_post(object *x, const char *fmt, ...) { CONSOLE_FORWARD(x, CONSOLE_POST); }
KIV_EXPORT void object_error(object *x, const char *fmt, ...) { CONSOLE_FORWARD(x, CONSOLE_ERROR); }
KIV_EXPORT void object_warn(object *x, const char *fmt, ...) { CONSOLE_FORWARD(x, CONSOLE_WARNING); }
KIV_EXPORT void object_bug(object *x, const char *fmt, ...) { CONSOLE_FORWARD(x, CONSOLE_BUG); }

KIV_EXPORT void poststring(const char *s)
{
    object_poststring(nullptr, CONSOLE_POST, kConsoleFlags, s ? s : "");
}

// The system log of this platform is standard error.
KIV_EXPORT void cpost(const char *fmt, ...)
{
    char line[kLineBytes];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt ? fmt : "", ap);
    va_end(ap);
    if (n < 0)
        return;
    fputs(line, stderr);
}

KIV_EXPORT long errorcount_get(void) { return g_errorcount.load(std::memory_order_relaxed); }
KIV_EXPORT void errorcount_set(long count) { g_errorcount.store(count, std::memory_order_relaxed); }
KIV_EXPORT void post_init(void) {}
