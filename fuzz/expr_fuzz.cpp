// Expression text from outside (a box's arguments in a patcher file) through
// the expression language's lexer, matcher and parser, then evaluated with a
// few inlet values. The first line is the expression; the rest is ignored.

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/expr.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void silent(void *, object *, long, const char *, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    console_setecho(silent, nullptr);
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    std::string text((const char *)data, size);
    text = text.substr(0, text.find('\0'));
    atom arg;
    atom_setsym(&arg, gensym(text.c_str()));
    atom types[9];
    object *x = expr_new(1, &arg, types);
    if (!x)
        return 0;
    atom in[9];
    for (int k = 0; k < 9; k++) {
        if (atom_gettype(&types[k]) == 2)
            atom_setfloat(&in[k], k * 1.5 - 3.0);
        else if (atom_gettype(&types[k]) == 3)
            atom_setsym(&in[k], gensym("t"));
        else
            atom_setlong(&in[k], k == 0 ? INT64_MIN : (k == 1 ? -1 : k - 4));
    }
    atom result;
    expr_eval(x, 9, in, &result);
    expr_eval(x, 0, nullptr, &result);
    object_free(x);
    return 0;
}
