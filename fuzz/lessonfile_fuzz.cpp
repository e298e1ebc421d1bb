// The lesson file reader on arbitrary bytes: a file either makes a lesson or
// is refused, and whatever it made can be asked for its status, steps and
// times without a crash: steps that are not dictionaries, times of any type,
// topics that are numbers, no steps at all.

#include "support/prefs_home.h"

#include "kiv/lesson.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const short path = kiv_fuzz::input_in_settings("fuzz.kivlesson", data, size);
    if (!path)
        return 0;
    t_lesson *x = lesson_new("fuzz.kivlesson", path, 0);
    if (!x)
        return 0;
    long code = 0;
    lesson_getstatus(x, nullptr, &code);
    lesson_statustext(code);
    for (long k = -1; k < 4; k++)
        lesson_stepstop(x, k, 1000);
    lesson_stepat(x, 500, 1000);
    char text[32];
    lesson_timetext(500, 0, text, sizeof text);
    long count = 0;
    symbol **topics = nullptr;
    lessontopics_getsorted(&count, &topics);
    for (long i = 0; i < count; i++)
        lessontopics_contains(topics[i], x);
    sysmem_freeptr(topics);
    return 0;
}
