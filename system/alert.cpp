// The platform alert's answering rules. An alert goes, in this order, to
// nobody when dialogs are suppressed, to the next answer a test queued, to
// the answerer the application shell installs when it has a display (its
// alert window), and otherwise to the console. Whoever is not a person
// answers with the alert's cancel button, so no question is ever answered
// "save" or "replace" on the user's behalf. Main thread.

#include "kiv/sysalert.h"

#include "core/internal/layerhooks.h"
#include "core/internal/testcontrol.h"

#include "kiv/console.h"
#include "kiv/systhread.h"

#include <cstring>

namespace {

sysalert_answer_fn g_answerer = nullptr;
void *g_answerer_ctx = nullptr;

// The answer a test queued (the "alert_answer" test hook), if any.
bool queued_answer(long *button)
{
    auto *ask = (bool (*)(long *))testcontrol_hook("alert_answer");
    return ask && ask(button);
}

bool is_cancel(const char *title)
{
    return title &&
           (std::strcmp(title, "Cancel") == 0 || std::strcmp(title, layer_str_tr("Cancel")) == 0);
}

}  // namespace

KIV_EXPORT long sysalert_cancelbutton(const t_sysalert *alert)
{
    if (!alert)
        return 0;
    for (int i = 0; i < 3; i++)
        if (alert->enabled[i] && is_cancel(alert->buttons[i]))
            return i + 1;
    for (int i = 0; i < 3; i++)
        if (alert->enabled[i])
            return i + 1;
    return 0;
}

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
    long cancel = sysalert_cancelbutton(&alert);
    if (layer_dialog_suppress())
        return cancel;
    long answer = 0;
    if (queued_answer(&answer))
        return answer;
    if (g_answerer)
        return g_answerer(g_answerer_ctx, &alert);
    post("alert: %s%s%s (no one to answer: %s)", alert.text, *alert.explanation ? " " : "",
         alert.explanation, cancel ? alert.buttons[cancel - 1] : "nothing");
    return cancel;
}

KIV_EXPORT void sysalert_setanswerer(sysalert_answer_fn fn, void *ctx)
{
    g_answerer = fn;
    g_answerer_ctx = ctx;
}
