// A plain host program that loads libkiv.so at run time, as plug-in hosts and
// scripting bindings do: it is not linked against the kernel, opens it with
// dlopen, starts it, sends the "kiv" receiver a message whose reply comes back
// to an object of a class the host makes, and shuts the kernel down.
// Prints "reply <selector> <count>" and exits 0 when all of that worked;
// first it prints "stub bound" when the externals' stub library beside the
// kernel (kiv/KivAPI.framework) was loaded by the time kiv_startup returned,
// else "stub not bound". Before starting it prints "common symbols ready"
// when the common-symbol block already names "bang", as calls that read the
// _sym_ names need before any start-up.

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include "host/host_loader.h"

#include <cstdio>
#include <string>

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

}  // namespace

int main(int argc, char **argv)
{
    int failed = 0;
    void *lib = host::open_library(argc, argv, "dlopen_host", &failed);
    if (!lib)
        return failed;
    long (*startup)(void);
    void (*shutdown)(void);
    symbol *(*sym)(const char *);
    void *(*newclass)(const char *, method, method, long, method, short, ...);
    long (*addmethod)(void *, method, const char *, ...);
    long (*registerclass)(symbol *, void *);
    void *(*alloc)(void *);
    long (*freeobject)(void *);
    void *(*send)(object *, symbol *, short, atom *);
    if (!host::find(lib, "kiv_startup", &startup) || !host::find(lib, "kiv_shutdown", &shutdown) ||
        !host::find(lib, "gensym", &sym) || !host::find(lib, "class_new", &newclass) ||
        !host::find(lib, "class_addmethod", &addmethod) ||
        !host::find(lib, "class_register", &registerclass) ||
        !host::find(lib, "object_alloc", &alloc) || !host::find(lib, "object_free", &freeobject) ||
        !host::find(lib, "typedmess", &send))
        return 1;
    t_common_symbols_table **common = nullptr;
    if (!host::find(lib, "_common_symbols", &common))
        return 1;
    const bool ready = *common && (*common)->s_bang == sym("bang");
    printf("common symbols %s\n", ready ? "ready" : "not ready");
    if (startup() != 0) {
        fprintf(stderr, "kiv_startup failed\n");
        return 1;
    }
    std::string stub = argv[1];
    stub = stub.substr(0, stub.rfind('/') + 1) + "kiv/KivAPI.framework/Contents/Linux/KivAPI";
    void *bound = dlopen(stub.c_str(), RTLD_NOW | RTLD_NOLOAD);
    printf("stub %s\n", bound ? "bound" : "not bound");
    if (bound)
        dlclose(bound);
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
