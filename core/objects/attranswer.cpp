// The answers attribute getters give and the setter of read-only
// attributes (core/internal/attranswer.h). Any thread that may call the
// getter; no state.

#include "core/internal/attranswer.h"

namespace {

template <typename Set> long answer_one(long *argc, atom **argv, Set set)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    set(*argv);
    *argc = 1;
    return 0;
}

}  // namespace

long attr_answerlong(int64_t value, long *argc, atom **argv)
{
    return answer_one(argc, argv, [value](atom *a) { atom_setlong(a, value); });
}

long attr_answerfloat(double value, long *argc, atom **argv)
{
    return answer_one(argc, argv, [value](atom *a) { atom_setfloat(a, value); });
}

long attr_answersym(symbol *value, long *argc, atom **argv)
{
    return answer_one(argc, argv, [value](atom *a) { atom_setsym(a, value); });
}

long attr_answerobj(void *value, long *argc, atom **argv)
{
    return answer_one(argc, argv, [value](atom *a) { atom_setobj(a, value); });
}

long attr_setreadonly(void *, void *, long, atom *) { return -1; }
