// A box class for the patcher fuzz targets: "fuzzbox", one inlet and one
// outlet, made from its dictionary, so documents and pasted text can hold
// boxes of a real class beside missing ones. Also starts the kernel quietly.

#pragma once

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/jbox.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <cstdint>

namespace kiv_fuzz {

struct FuzzBox {
    t_jbox box;
    void *out;
};

template <typename F> method fuzzbox_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

inline kivclass *&fuzzbox_class()
{
    static kivclass *c = nullptr;
    return c;
}

inline void *fuzzbox_new(symbol *, long argc, atom *argv)
{
    FuzzBox *x = (FuzzBox *)object_alloc(fuzzbox_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    inlet_new(x, nullptr);
    x->out = outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

inline void fuzzbox_free(FuzzBox *x) { jbox_free(&x->box); }
inline void fuzzbox_int(FuzzBox *, int64_t) {}
inline void fuzzbox_silent(void *, object *, long, const char *, const char *) {}

// Starts the kernel with the console silent and registers "fuzzbox"; once.
inline void start_with_fuzzbox()
{
    static const bool started = [] {
        console_setecho(fuzzbox_silent, nullptr);
        kiv_startup();
        kivclass *c =
            class_new("fuzzbox", fuzzbox_method(fuzzbox_new), fuzzbox_method(fuzzbox_free),
                      sizeof(FuzzBox), nullptr, ATOM_GIMME, 0);
        c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(c, 0);
        class_addmethod(c, fuzzbox_method(fuzzbox_int), "int", ATOM_LONG, 0);
        class_register(gensym("box"), c);
        fuzzbox_class() = c;
        return true;
    }();
    (void)started;
}

}  // namespace kiv_fuzz
