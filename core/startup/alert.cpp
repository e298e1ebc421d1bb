// Alerts and quit checks. The alerts themselves are drawn by the platform
// alert (include/kiv/sysalert.h); this module chooses their texts and
// buttons, carries alerts raised on other threads over to the main thread,
// and runs the orderly quit that asks every window to close.
//
// Only ouchstring and stackouch (and what is built on them) may run off the
// main thread: there they hand their alert to the low-priority queue. One
// alert waits at a time; the slot is claimed atomically, so two threads can
// never both write it, and the others are dropped until it has been shown.

#include "core/startup/alert.h"

#include "core/internal/callcast.h"
#include "kiv/alert.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/method.h"
#include "kiv/msgstack.h"
#include "kiv/outlet.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"
#include "kiv/systhread.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kShortText = 256;    // 255 characters and the terminator
constexpr size_t kWindowText = 2048;  // 2047 characters and the terminator

char quit_in_progress = 0;
char quit_committed = 0;
char nocancel_once = 0;
char disablesave_once = 0;

// The alert waiting for the main thread. `alert_claimed` is taken before the
// text is written and given back only after the alert was shown.
char alert_pending[kShortText];
std::atomic<bool> alert_claimed{false};
std::atomic<bool> stackouch_claimed{false};

// The outlet layer's record of the object involved in the last overflow.
object **g_overflow_record = nullptr;

// Formats a function's variable arguments into a text buffer, cut to it.
#define FORMAT_TEXT(text, fmt)                                                                     \
    va_list ap;                                                                                    \
    va_start(ap, fmt);                                                                             \
    vsnprintf_zero(text, sizeof text, fmt ? fmt : "", ap);                                         \
    va_end(ap)

symbol *sym(const char *name) { return gensym(name); }

void *syswind_of(object *window)
{
    return window ? object_method(window, sym("getsyswind")) : nullptr;
}

void set_quitting(long value)
{
    if (object *kiv = sym("kiv")->thing)
        object_attr_setlong(kiv, sym("quitting"), value);
}

method jwind_method(const char *name)
{
    // The shell registers the window class; no file on the search path stands
    // in for it, so none is looked for.
    kivclass *c = class_getifloaded(sym("nobox"), sym("jwind"));
    return c ? class_method(c, sym(name)) : nullptr;
}

void *wind_clean_each(object *window, void *)
{
    wind_clean(window);
    return nullptr;
}

void show_ouch(const char *text)
{
    sysalert_advise(nullptr, text, "", "OK", nullptr, nullptr, 1, 0, 0);
}

void warn_exec_deferred(void *, symbol *, short, atom *) { warn_exec(); }

// The window questions answer in the numbering externals were written
// against: 1 the first button, 3 the second, 2 the third. A third button
// without a title, or an alert that ended without a button, answers 3, so
// a save question that no one answered is a Cancel and never a Don't Save.
long window_answer(long place, const char *third)
{
    switch (place) {
    case 1:
        return 1;
    case 3:
        return third && *third ? 2 : 3;
    default:
        return 3;
    }
}

// Steps of stackouch that show something; main thread only.
void stackouch_show(void)
{
    object *involved = g_overflow_record ? *g_overflow_record : nullptr;
    if (involved) {
        object_error(involved, "this object was involved in a stack overflow");
        sysalert_advise(
            nullptr, "Stack overflow.",
            "Objects are probably connected in a loop. Choose Resume to restart the scheduler.",
            "OK", nullptr, nullptr, 1, 0, 0);
    } else {
        show_ouch("Stack overflow. Choose Resume to restart the scheduler");
    }
    outlet_resume();
}

void stackouch_deferred(void *, symbol *, short, atom *)
{
    stackouch_show();
    stackouch_claimed.store(false, std::memory_order_release);
}

}  // namespace

void alert_init(void)
{
    // Nothing has overflowed yet, so clearing the state changes nothing; the
    // answer is where the outlet layer keeps the involved object.
    if (!g_overflow_record)
        g_overflow_record = outlet_resume();
}

bool wind_quit_committed(void) { return quit_committed != 0; }

bool wind_nocancel_take(void)
{
    bool was = nocancel_once != 0;
    nocancel_once = 0;
    return was;
}

bool wind_disablesave_take(void)
{
    bool was = disablesave_once != 0;
    disablesave_once = 0;
    return was;
}

// ---- alerts -----------------------------------------------------------------

KIV_EXPORT long advise_explain(const char *text, const char *explanation, const char *button1,
                               const char *button2, const char *button3)
{
    if (!text)
        return 0;
    return sysalert_advise(nullptr, text, explanation, button1, button2, button3, 1, 1, 1);
}

KIV_EXPORT long wind_advise_explain(object *window, const char *text, const char *explanation,
                                    const char *button1, const char *button2, const char *button3)
{
    if (!text)
        return 0;
    long place =
        sysalert_advise(syswind_of(window), text, explanation, button1, button2, button3, 1, 1, 1);
    return window_answer(place, button3);
}

KIV_EXPORT long advise(const char *fmt, ...)
{
    char text[kShortText];
    FORMAT_TEXT(text, fmt);
    return sysalert_advise(nullptr, text, "", "Yes", "No", "Cancel", 1, 1, 1);
}

KIV_EXPORT long wind_advise(object *window, const char *fmt, ...)
{
    char text[kWindowText];
    FORMAT_TEXT(text, fmt);
    // Without Cancel the question must still offer a way that keeps the
    // work, so a disabled Save keeps Cancel.
    bool save = !disablesave_once;
    const char *cancel = nocancel_once && save ? nullptr : "Cancel";
    long place = sysalert_advise(syswind_of(window), text, "", "Save", cancel, "Don't Save",
                                 save ? 1 : 0, 1, 1);
    return window_answer(place, "Don't Save");
}

KIV_EXPORT void wind_nocancel(void) { nocancel_once = 1; }
KIV_EXPORT void wind_advise_disablesave(void) { disablesave_once = 1; }

KIV_EXPORT void ouchstring(const char *fmt, ...)
{
    char text[kShortText];
    FORMAT_TEXT(text, fmt);
    if (systhread_ismainthread())
        show_ouch(text);
    else
        warn_defer(text);
}

KIV_EXPORT void warn_defer(const char *text)
{
    if (alert_claimed.exchange(true, std::memory_order_acq_rel))
        return;  // one alert is already waiting
    strncpy_zero(alert_pending, text ? text : "", sizeof alert_pending);
    defer_low(nullptr, as_method(warn_exec_deferred), nullptr, 0, nullptr);
}

KIV_EXPORT void warn_exec(void)
{
    if (!systhread_ismainthread() || !alert_claimed.load(std::memory_order_acquire))
        return;
    show_ouch(alert_pending);
    alert_pending[0] = 0;
    alert_claimed.store(false, std::memory_order_release);
}

KIV_EXPORT void readerror(const char *name) { error("%s: read failed", name ? name : ""); }
KIV_EXPORT void memouch(void) { ouchstring("Out of memory"); }
KIV_EXPORT void memloadouch(const char *name)
{
    ouchstring("Not enough memory to open %s", name ? name : "");
}
KIV_EXPORT void memwriteouch(const char *name)
{
    ouchstring("Not enough memory to write %s", name ? name : "");
}

KIV_EXPORT void stackouch(void)
{
    // The overflow usually happens on the scheduler thread; the whole alert,
    // the console line on the object included, is shown on the main thread.
    if (systhread_ismainthread()) {
        stackouch_show();
        return;
    }
    if (stackouch_claimed.exchange(true, std::memory_order_acq_rel))
        return;
    defer_low(nullptr, as_method(stackouch_deferred), nullptr, 0, nullptr);
}

// ---- cleaning and quitting ----------------------------------------------------

KIV_EXPORT void wind_clean(object *window)
{
    if (!window)
        return;
    if (object *patcher = (object *)object_attr_getobj(window, sym("patcher")))
        object_attr_setlong(patcher, sym("dirty"), 0);
}

KIV_EXPORT void *wind_allclean(void)
{
    method iterate = jwind_method("iterate");
    if (!iterate)
        return nullptr;
    return as_fn<void *(*)(method, void *)>(iterate)(as_method(wind_clean_each), nullptr);
}

KIV_EXPORT void wind_quit(void)
{
    if (quit_in_progress)
        return;
    quit_in_progress = 1;
    if (msg_debug_canstep()) {
        advise_explain("Quitting is not possible now",
                       "Before you can quit, you need to finish debugging", "OK", nullptr, nullptr);
        quit_in_progress = 0;
        return;
    }
    set_quitting(1);
    method closeall = jwind_method("closeall");
    if (closeall && as_fn<void *(*)(void *)>(closeall)(nullptr) != nullptr) {
        set_quitting(0);  // a window refused, or the user cancelled
    } else {
        quit_committed = 1;
        if (object *application = sym("kivapplication")->thing)
            object_method(application, sym("quit"), (void *)(intptr_t)1);
    }
    quit_in_progress = 0;
}
