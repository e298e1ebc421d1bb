// The loader's records used by message-buffer evaluation. See core/files/loadstate.h.

#include "core/files/loadstate.h"

#include "kiv/atom.h"
#include "kiv/symbol.h"

namespace {

int64_t g_argpad_serial = 1000;
long g_load_error = LOADER_ERROR_NONE;
object *g_last_object = nullptr;

}  // namespace

KIV_EXPORT void argpad(short argc, atom *argv, short *outcount, atom *out)
{
    if (outcount)
        *outcount = 10;
    if (!out)
        return;
    // Every message box evaluation pads its arguments, so the atoms are
    // written in place rather than through the exported setters.
    out[0].type = ATOM_LONG;
    out[0].value.integer = g_argpad_serial++;
    long given = argv && argc > 0 ? (argc < 9 ? argc : 9) : 0;
    for (long i = 1; i <= given; ++i)
        out[i] = argv[i - 1];
    for (long i = given + 1; i < 10; ++i) {
        out[i].type = ATOM_LONG;
        out[i].value.integer = 0;
    }
}

bool binbuf_ispatchertext(t_binbuf *x)
{
    long ti = 0, vi = 0;
    atom a;
    return x && binbuf_getatom(x, &ti, &vi, &a) == 0 && a.type == ATOM_SYM &&
           a.value.sym == gensym("#N");
}

long loader_geterror() { return g_load_error; }
void loader_seterror(long code) { g_load_error = code; }
object *loader_getlastobject() { return g_last_object; }
void loader_setlastobject(object *x) { g_last_object = x; }
