// The platform alert without a display: each alert goes to the answerer a
// test or a headless run has set, else to the system log, answered with its
// first enabled button. The application shell's alert window replaces this
// file and keeps its interface.

#include "kiv/sysalert.h"

#include "kiv/console.h"
#include "kiv/systhread.h"

namespace {

sysalert_answer_fn g_answerer = nullptr;
void *g_answerer_ctx = nullptr;

}  // namespace

KIV_EXPORT long sysalert_advise(void *window, const char *text, const char *explanation,
                                const char *button1, const char *button2, const char *button3,
                                long enable1, long enable2, long enable3)
{
    t_sysalert alert = {
        text ? text : "",
        explanation ? explanation : "",
        {button1, button2, button3},
        {(char)(button1 && enable1), (char)(button2 && enable2), (char)(button3 && enable3)},
        window,
        systhread_ismainthread() ? 1 : 0};
    if (g_answerer)
        return g_answerer(g_answerer_ctx, &alert);
    cpost("alert: %s%s%s\n", alert.text, *alert.explanation ? " " : "", alert.explanation);
    for (int i = 0; i < 3; i++)
        if (alert.enabled[i])
            return i + 1;
    return 0;
}

KIV_EXPORT void sysalert_setanswerer(sysalert_answer_fn fn, void *ctx)
{
    g_answerer = fn;
    g_answerer_ctx = ctx;
}
