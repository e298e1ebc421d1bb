// The file dialogs' answering rules. A dialog is cancelled at once while
// dialogs are suppressed (-1, the text prompt 0, nothing written); otherwise
// it takes the next answer a test queued (the "dialog_answer" test hook), else
// goes to the panel the application shell installs
// when it has a display, else is cancelled with a console line. Each dialog
// remembers what it was asked so the caller's preparation can be checked.
// Main thread.

#include "kiv/jdialog.h"

#include "core/internal/layerhooks.h"
#include "core/internal/testcontrol.h"

#include "kiv/console.h"
#include "kiv/path.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

namespace {

jdialog_panel_fn g_panel = nullptr;
void *g_panel_ctx = nullptr;

short s_last_start = 0;
long s_last_autoextension = 0;
t_fourcc s_last_type = 0;

const char *const kKindNames[] = {"open", "save", "folder", "text"};

// Scripts that test the system without anyone at the screen ask every
// dialog to answer "cancelled" at once, showing nothing and writing nothing.
constexpr long kSuppressed = -1;

bool suppressed() { return layer_dialog_suppress(); }

long answer(const t_jdialog_request *request, char *name, short *path, t_fourcc *type)
{
    using queued_fn = bool (*)(long *, char *, short *, t_fourcc *);
    long result = 0;
    if (auto *queued = (queued_fn)testcontrol_hook("dialog_answer"))
        if (queued(&result, name, path, type))
            return result;
    if (g_panel)
        return g_panel(g_panel_ctx, request, name, path, type);
    post("dialog: %s%s%s cancelled (no one to answer)", kKindNames[request->kind],
         request->prompt && *request->prompt ? " " : "", request->prompt ? request->prompt : "");
    return 1;
}

}  // namespace

KIV_EXPORT long jdialog_getfile(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                long count, short startfolder, const char *message,
                                const char *prompt)
{
    if (suppressed())
        return kSuppressed;
    s_last_start = startfolder;
    s_last_type = 0;
    t_jdialog_request request = {
        JDIALOG_OPEN, prompt && *prompt ? prompt : message, nullptr, startfolder, types, count};
    return answer(&request, name, path, type);
}

KIV_EXPORT long jdialog_savefile(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                                 long count, short startfolder, const char *suggested,
                                 const char *prompt, const char *message, long autoextension)
{
    if (suppressed())
        return kSuppressed;
    s_last_start = startfolder;
    s_last_autoextension = autoextension;
    s_last_type = type ? *type : 0;
    t_jdialog_request request = {
        JDIALOG_SAVE, prompt && *prompt ? prompt : message, suggested, startfolder, types, count};
    return answer(&request, name, path, type);
}

KIV_EXPORT long jdialog_choosefolder(short *path, short startfolder)
{
    if (suppressed())
        return kSuppressed;
    s_last_start = startfolder;
    t_jdialog_request request = {JDIALOG_FOLDER, nullptr, nullptr, startfolder, nullptr, 0};
    return answer(&request, nullptr, path, nullptr);
}

KIV_EXPORT long jdialog_showtext(const char *prompt, const char *text, long, symbol **result)
{
    if (suppressed())
        return 0;
    char entered[KIV_PATH_MAX] = "";
    t_jdialog_request request = {JDIALOG_TEXT, prompt, text, 0, nullptr, 0};
    if (answer(&request, entered, nullptr, nullptr) != 0)
        return 0;
    if (result)
        *result = gensym(entered);
    return 1;
}

KIV_EXPORT void jdialog_setpanel(jdialog_panel_fn fn, void *ctx)
{
    g_panel = fn;
    g_panel_ctx = ctx;
}

KIV_EXPORT void jdialog_headless_lastrequest(short *startfolder, long *autoextension,
                                             t_fourcc *type)
{
    if (startfolder)
        *startfolder = s_last_start;
    if (autoextension)
        *autoextension = s_last_autoextension;
    if (type)
        *type = s_last_type;
}
