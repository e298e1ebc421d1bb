// The console window's line queue. Until the console window itself exists,
// lines are kept in posting order (so a window opened later can show them) and,
// when an echo is set, passed to it at once: the headless program prints them
// to standard output and tests collect them. Any thread may post; one mutex
// guards the kept lines and the echo.

#include "kiv/console.h"
#include "kiv/commonsyms.h"

#include "core/values/atom.h"
#include "core/objects/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <deque>
#include <mutex>
#include <string>

namespace {

struct KeptLine {
    object *x;
    long kind;
    std::string source;  // the name shown beside the text, taken when posted
    std::string text;
};

// Lines kept for a console window that has not opened yet; the oldest go first
// once the bound is reached, so a long headless run cannot grow without limit.
constexpr size_t kKeptLinesMax = 10000;

std::mutex g_console_mutex;
std::deque<KeptLine> g_kept;
console_echo_fn g_echo = nullptr;
void *g_echo_ctx = nullptr;

// The name the console shows for a line's object: its "postname" answer (a
// box names what it holds) or else its class name. Pointers that are not
// live objects show no name.
std::string postrow_refname(object *x)
{
    if (!atom_objectvalid(x))
        return "";
    symbol *name = nullptr;
    if (messlist *m = class_messlist_find(object_class(x), _sym_postname); m && m->function)
        m->function(x, &name);
    if (!name)
        name = object_classname(x);
    return name && name->name ? name->name : "";
}

}  // namespace

KIV_EXPORT void object_poststring(object *x, long kind, long flags, const char *text)
{
    (void)flags;
    std::string line = text ? text : "";
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    std::string source = postrow_refname(x);
    std::lock_guard<std::mutex> lock(g_console_mutex);
    if (g_echo)
        g_echo(g_echo_ctx, x, kind, source.c_str(), line.c_str());
    if (g_kept.size() == kKeptLinesMax)
        g_kept.pop_front();
    g_kept.push_back({x, kind, std::move(source), std::move(line)});
}

KIV_EXPORT void console_setecho(console_echo_fn fn, void *ctx)
{
    std::lock_guard<std::mutex> lock(g_console_mutex);
    g_echo = fn;
    g_echo_ctx = ctx;
}
