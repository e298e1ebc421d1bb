// The "freebang" object: a bang out of its one outlet when its patcher is
// being freed, so a patcher can run clean-up messages as it closes. The
// patcher calls its "freebang" method directly. Main thread.

#include "internals/patcher/freebang.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <cstdio>

namespace {

struct t_freebang {
    object ob;
    void *out;
};

kivclass *g_freebang = nullptr;

void *freebang_new()
{
    t_freebang *x = (t_freebang *)object_alloc(g_freebang);
    if (x)
        x->out = outlet_new(x, "bang");
    return x;
}

void freebang_freebang(t_freebang *x) { outlet_bang((outlet *)x->out); }

void freebang_assist(t_freebang *, void *, long, long index, char *out)
{
    if (out && index == 0)
        snprintf(out, 512, " Sends bang When Patcher Is Freed");
}

}  // namespace

void freebang_initclass(void)
{
    if (g_freebang)
        return;
    kivclass *c =
        class_new("freebang", as_method(freebang_new), nullptr, sizeof(t_freebang), nullptr, 0);
    class_addmethod(c, as_method(freebang_freebang), "freebang", ATOM_CANT, 0);
    class_addmethod(c, as_method(freebang_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_freebang = c;
}
