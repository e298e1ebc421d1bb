// A plain host program that loads libkiv.so at run time, as plug-in hosts and
// scripting bindings do: it is not linked against the kernel, opens it with
// dlopen, starts it, sends the "kiv" receiver a message whose reply comes back
// to an object of a class the host makes, and shuts the kernel down.
// Prints "reply <selector> <count>" and exits 0 when all of that worked.

#include "kiv/atom.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <dlfcn.h>

namespace {

struct Recorder {
    object ob;
    symbol *selector;
    long argc;
};

void *recorder_new() { return nullptr; }

void recorder_anything(Recorder *x, symbol *s, long argc, atom *)
{
    x->selector = s;
    x->argc = argc;
}

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

template <typename T> bool find(void *lib, const char *name, T *out)
{
    *out = reinterpret_cast<T>(dlsym(lib, name));
    if (!*out)
        fprintf(stderr, "no %s: %s\n", name, dlerror());
    return *out != nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: dlopen_host LIBRARY\n");
        return 2;
    }
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    long (*startup)(void);
    void (*shutdown)(void);
    symbol *(*sym)(const char *);
    void *(*newclass)(const char *, method, method, long, method, short, ...);
    long (*addmethod)(void *, method, const char *, ...);
    long (*registerclass)(symbol *, void *);
    void *(*alloc)(void *);
    long (*freeobject)(void *);
    void *(*send)(object *, symbol *, short, atom *);
    if (!find(lib, "kiv_startup", &startup) || !find(lib, "kiv_shutdown", &shutdown) ||
        !find(lib, "gensym", &sym) || !find(lib, "class_new", &newclass) ||
        !find(lib, "class_addmethod", &addmethod) || !find(lib, "class_register", &registerclass) ||
        !find(lib, "object_alloc", &alloc) || !find(lib, "object_free", &freeobject) ||
        !find(lib, "typedmess", &send))
        return 1;
    if (startup() != 0) {
        fprintf(stderr, "kiv_startup failed\n");
        return 1;
    }
    void *c = newclass("dlopenhost.recorder", as_method(recorder_new), nullptr, sizeof(Recorder),
                       nullptr, 0);
    addmethod(c, as_method(recorder_anything), "anything", ATOM_GIMME, 0);
    registerclass(sym("nobox"), c);
    Recorder *r = (Recorder *)alloc(c);
    symbol *reply = sym("dlopenhost.reply");
    reply->thing = &r->ob;
    atom a;
    a.type = ATOM_SYM;
    a.value.sym = reply;
    object *kiv = sym("kiv")->thing;
    if (kiv)
        send(kiv, sym("getversion"), 1, &a);
    reply->thing = nullptr;
    int status = r->selector ? 0 : 1;
    printf("reply %s %ld\n", r->selector ? r->selector->name : "none", r->argc);
    freeobject(r);
    shutdown();
    // The kernel stays mapped until the process ends: its tables (symbols,
    // classes) outlive shutdown by design, as externals may still hold them.
    return status;
}
