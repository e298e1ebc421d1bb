// Error listeners and the "error" box. Every error posted with error or
// object_error reaches the listeners, newest first, as atoms: the poster's
// console name with a colon, then the words of the text. Errors come from
// any thread, so the list is guarded by a mutex and walked as a snapshot; a
// listener removed meanwhile is skipped, and removing one waits until no
// other thread is calling listeners, so none is called after it is freed.
// An error posted by a listener while it handles one is not passed on again.

#include "internals/control/errorobj.h"
#include "kiv/commonsyms.h"

#include "kiv/errorlisten.h"

#include "core/internal/layerhooks.h"
#include "internals/control/ctlsupport.h"
#include "kiv/atomtext.h"
#include "kiv/class.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_lock;
std::condition_variable g_idle;
std::vector<object *> g_listeners;  // newest first
long g_dispatching = 0;             // threads now calling listeners
thread_local long t_dispatching = 0;

bool listening(object *x)
{
    return std::find(g_listeners.begin(), g_listeners.end(), x) != g_listeners.end();
}

// The name the console shows for an object: its "postname" answer, else
// its class name.
std::string console_name(object *x)
{
    symbol *name = nullptr;
    if (zgetfn(x, _sym_postname))
        object_method(x, _sym_postname, &name);
    if (!name || !name->name[0])
        name = object_classname(x);
    return name ? name->name : "";
}

void dispatch(object *x, const char *text)
{
    if (t_dispatching)
        return;
    std::vector<object *> snapshot;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (g_listeners.empty())
            return;
        snapshot = g_listeners;
        g_dispatching++;
    }
    t_dispatching++;
    long count = 0;
    atom *words = nullptr;
    atom_setparse(&count, &words, text ? text : "");
    std::vector<atom> atoms;
    atoms.reserve((size_t)count + 1);
    if (x) {
        atom a;
        atom_setsym(&a, gensym((console_name(x) + ":").c_str()));
        atoms.push_back(a);
    }
    atoms.insert(atoms.end(), words, words + count);
    sysmem_freeptr(words);
    for (object *listener : snapshot) {
        bool alive;
        {
            std::lock_guard<std::mutex> g(g_lock);
            alive = listening(listener);
        }
        if (alive)
            object_method_typed(listener, _sym_error, (long)atoms.size(), atoms.data(), nullptr);
    }
    t_dispatching--;
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_dispatching--;
    }
    g_idle.notify_all();
}

// ---- the "error" box ----

struct t_errorobj {
    object ob;
    outlet *out;
    long listening;
};
kivclass *g_error_class;

void errorobj_int(t_errorobj *x, int64_t n)
{
    if (n && !x->listening) {
        error_subscribe((object *)x);
        x->listening = 1;
    } else if (!n && x->listening) {
        error_unsubscribe((object *)x);
        x->listening = 0;
    }
}
void errorobj_float(t_errorobj *x, double f) { errorobj_int(x, ctl::trunc_int(f)); }
void errorobj_error(t_errorobj *x, symbol *s, long argc, atom *argv)
{
    outlet_anything(x->out, s, argc, argv);
}
void errorobj_assist(t_errorobj *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s",
                 kind == 1 ? " 1 Turns Error Listening On, 0 Turns It Off"
                           : " Error Message Output");
}
void *errorobj_new(symbol *, long argc, atom *argv)
{
    t_errorobj *x = (t_errorobj *)object_alloc(g_error_class);
    if (!x)
        return nullptr;
    x->out = (outlet *)outlet_new(x, nullptr);
    errorobj_int(x, argc > 0 ? ctl::atom_int(argv) : 0);
    return x;
}
void errorobj_free(t_errorobj *x)
{
    if (x->listening)
        error_unsubscribe((object *)x);
}

}  // namespace

KIV_EXPORT void error_subscribe(object *x)
{
    if (!x)
        return;
    std::lock_guard<std::mutex> g(g_lock);
    g_listeners.insert(g_listeners.begin(), x);
    console_seterrordispatch(dispatch);
}

KIV_EXPORT void error_unsubscribe(object *x)
{
    std::unique_lock<std::mutex> g(g_lock);
    auto found = std::find(g_listeners.begin(), g_listeners.end(), x);
    if (found == g_listeners.end())
        return;
    g_listeners.erase(found);
    // Other threads may be about to call x: wait until they are done.
    g_idle.wait(g, [] { return g_dispatching <= t_dispatching; });
}

KIV_EXPORT void error_dispatch(object *x, const char *text) { dispatch(x, text); }

void errorobj_initclass(void)
{
    if (g_error_class)
        return;
    kivclass *c = class_new("error", as_method(errorobj_new), as_method(errorobj_free),
                            sizeof(t_errorobj), nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(errorobj_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(errorobj_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(errorobj_error), "error", ATOM_GIMME, 0);
    class_addmethod(c, as_method(errorobj_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_error_class = c;
}
