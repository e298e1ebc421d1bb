// The file dialogs without a display: each dialog takes the next queued
// headless answer, or is cancelled when none is queued, and remembers what it
// was asked so the caller's preparation can be checked. The application
// shell's panels replace this file.

#include "kiv/jdialog.h"

#include "core/startup/kivoptions.h"

#include "kiv/path.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <deque>
#include <string>

namespace {

struct Answer {
    long result;
    std::string name;
    short path;
    t_fourcc type;
};

std::deque<Answer> &answers()
{
    static std::deque<Answer> queue;
    return queue;
}

short s_last_start = 0;
long s_last_autoextension = 0;
t_fourcc s_last_type = 0;

long answer(char *name, short *path, t_fourcc *type)
{
    // Scripts that test the system without anyone at the screen ask every
    // dialog to answer "cancelled" at once.
    if (kivoptions_dialogsuppress() || answers().empty())
        return 1;
    Answer a = answers().front();
    answers().pop_front();
    if (a.result != 0)
        return a.result;
    if (name)
        strncpy_zero(name, a.name.c_str(), KIV_PATH_MAX);
    if (path)
        *path = a.path;
    if (type)
        *type = a.type;
    return 0;
}

}  // namespace

KIV_EXPORT long jdialog_getfile(char *name, short *path, t_fourcc *type, const t_fourcc *, long,
                                short startfolder, const char *, const char *)
{
    s_last_start = startfolder;
    s_last_type = 0;
    return answer(name, path, type);
}

KIV_EXPORT long jdialog_savefile(char *name, short *path, t_fourcc *type, const t_fourcc *, long,
                                 short startfolder, const char *, const char *, const char *,
                                 long autoextension)
{
    s_last_start = startfolder;
    s_last_autoextension = autoextension;
    s_last_type = type ? *type : 0;
    return answer(name, path, type);
}

KIV_EXPORT long jdialog_choosefolder(short *path, short startfolder)
{
    s_last_start = startfolder;
    return answer(nullptr, path, nullptr);
}

KIV_EXPORT void jdialog_showtext(const char *, const char *, long, symbol **result)
{
    char text[KIV_PATH_MAX] = "";
    if (result)
        *result = answer(text, nullptr, nullptr) == 0 ? gensym(text) : nullptr;
}

KIV_EXPORT void jdialog_headless_answer(long result, const char *name, short path, t_fourcc type)
{
    answers().push_back({result, name ? name : "", path, type});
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
