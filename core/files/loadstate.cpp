// The loader's records used by message-buffer evaluation. See core/files/loadstate.h.

#include "core/files/loadstate.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/symbol.h"

#include <cstring>

int64_t g_argpad_serial = 1000;

namespace {

long g_load_error = LOADER_ERROR_NONE;
object *g_last_object = nullptr;

}  // namespace

KIV_EXPORT void argpad(short argc, atom *argv, short *outcount, atom *out)
{
    if (outcount)
        *outcount = 10;
    if (!out)
        return;
    // Every message box evaluation pads its arguments: the padding is one
    // block copy of zeros, then the serial and the given atoms over it.
    static constexpr atom kZeros[10] = {
        {ATOM_LONG, {0}}, {ATOM_LONG, {0}}, {ATOM_LONG, {0}}, {ATOM_LONG, {0}}, {ATOM_LONG, {0}},
        {ATOM_LONG, {0}}, {ATOM_LONG, {0}}, {ATOM_LONG, {0}}, {ATOM_LONG, {0}}, {ATOM_LONG, {0}}};
    memcpy(out, kZeros, sizeof kZeros);
    out[0].value.integer = argpad_takeserial();
    long given = argv && argc > 0 ? (argc < 9 ? argc : 9) : 0;
    for (long i = 0; i < given; ++i)
        out[i + 1] = argv[i];
}

bool binbuf_ispatchertext(t_binbuf *x)
{
    long ti = 0, vi = 0;
    atom a;
    return x && binbuf_getatom(x, &ti, &vi, &a) == 0 && a.type == ATOM_SYM &&
           a.value.sym == _sym_pound_N;
}

long loader_geterror() { return g_load_error; }
void loader_seterror(long code) { g_load_error = code; }
object *loader_getlastobject() { return g_last_object; }
void loader_setlastobject(object *x) { g_last_object = x; }
