// "thispatcher": passes messages to the patcher that holds the box, always
// on the main thread, with the box's outlets set as the shared reply outlets
// for the length of the call. It also writes and reads back the box's lines
// in the old text form of patchers, addressed through "#Q". Messages may
// come from any thread; the reply outlets are only touched on the main one.

#include "kiv/thispatcher.h"
#include "kiv/commonsyms.h"

#include "internals/control/ctlsupport.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_vinsert.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"

#include <cstdio>

namespace {

struct t_thispatcher {
    object ob;
    object *patcher;  // "#P" when the box was made
    void *left;
    void *right;
    char savewindow;
};

kivclass *g_thispatcher_class;
void *g_out;   // thing of "g_thispatcher_out"
void *g_out2;  // thing of "g_thispatcher_out2"

struct syms_t {
    symbol *Q, *P, *N, *window, *replace, *patcher, *wclose, *bgcolor, *locked_bgcolor, *savewindow,
        *end, *thispatcher;
};
const syms_t &syms()
{
    static const syms_t s = {gensym("#Q"),    _sym_pound_P,  _sym_pound_N,
                             _sym_window,     _sym_replace,  _sym_patcher,
                             _sym_wclose,     _sym_bgcolor,  gensym("locked_bgcolor"),
                             _sym_savewindow, gensym("end"), gensym("thispatcher")};
    return s;
}

void deliver(t_thispatcher *x, symbol *s, short argc, atom *argv)
{
    if (s == syms().bgcolor)
        s = syms().locked_bgcolor;
    void *saved = g_out, *saved2 = g_out2;
    g_out = x->left;
    g_out2 = x->right;
    typedmess(x->patcher, s, argc, argv);
    g_out = saved;
    g_out2 = saved2;
}

void thispatcher_anything(t_thispatcher *x, symbol *s, long argc, atom *argv)
{
    const syms_t &S = syms();
    // Messages that may close or replace the patcher wait in the low-priority
    // queue, so the box and its patcher outlive the message that asked.
    bool low = s == S.replace || s == S.patcher || s == S.wclose ||
               (s == S.window && S.Q->thing != &x->ob);
    short n = (short)(argc > 32767 ? 32767 : argc);
    if (low)
        defer_low(x, as_method(deliver), s, n, argv);
    else
        defer_medium(x, as_method(deliver), s, n, argv);
}

void thispatcher_bang(t_thispatcher *x) { thispatcher_anything(x, _sym_bang, 0, nullptr); }
void thispatcher_int(t_thispatcher *x, int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    thispatcher_anything(x, _sym_int, 1, &a);
}
void thispatcher_float(t_thispatcher *x, double v)
{
    atom a;
    atom_setfloat(&a, v);
    thispatcher_anything(x, _sym_float, 1, &a);
}

void thispatcher_end(t_thispatcher *) { syms().Q->thing = nullptr; }
void thispatcher_savewindow(t_thispatcher *x, int64_t v) { x->savewindow = v != 0; }

void thispatcher_save(t_thispatcher *x, t_binbuf *b)
{
    const syms_t &S = syms();
    binbuf_vinsert(b, "ss", S.N, S.thispatcher);
    if (x->savewindow) {
        if (x->patcher)
            object_method(x->patcher, S.savewindow, b, S.Q);
        binbuf_vinsert(b, "ssl", S.Q, S.savewindow, 1);
    }
    binbuf_vinsert(b, "ss", S.Q, S.end);
}

void thispatcher_assist(t_thispatcher *, void *, long io, long n, char *s)
{
    const char *text = io == 1  ? " Messages (write,dispose,etc.) to Send to Patcher"
                       : n == 0 ? " Output From window info Messages"
                                : " Pathname If patcher Is a File";
    snprintf(s, 512, "%s", text);
}

void *thispatcher_new(symbol *, long, atom *)
{
    t_thispatcher *x = (t_thispatcher *)object_alloc(g_thispatcher_class);
    if (!x)
        return nullptr;
    x->patcher = syms().P->thing;
    x->right = outlet_new(x, nullptr);
    x->left = outlet_new(x, nullptr);
    x->savewindow = 0;
    syms().Q->thing = &x->ob;
    return x;
}

void thispatcher_free(t_thispatcher *x)
{
    if (syms().Q->thing == &x->ob)
        syms().Q->thing = nullptr;
}

}  // namespace

KIV_EXPORT void thispatcher_initclass(void)
{
    if (g_thispatcher_class)
        return;
    kivclass *c = class_new("thispatcher", as_method(thispatcher_new), as_method(thispatcher_free),
                            sizeof(t_thispatcher), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(thispatcher_end), "end", 0);
    class_addmethod(c, as_method(thispatcher_savewindow), "savewindow", ATOM_LONG, 0);
    class_addmethod(c, as_method(thispatcher_save), "save", ATOM_CANT, 0);
    class_addmethod(c, as_method(thispatcher_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(thispatcher_bang), "bang", 0);
    class_addmethod(c, as_method(thispatcher_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(thispatcher_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(thispatcher_anything), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(thispatcher_anything), "anything", ATOM_GIMME, 0);
    class_register(_sym_box, c);
    gensym("g_thispatcher_out")->thing = (object *)(void *)&g_out;
    gensym("g_thispatcher_out2")->thing = (object *)(void *)&g_out2;
    g_thispatcher_class = c;
}
