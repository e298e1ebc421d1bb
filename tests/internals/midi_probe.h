// A receiver for outlet capture in MIDI tests: every int, float or list it
// gets is logged as text with its tag ("L 60", "R list 60 100"), in order,
// into one log shared by all probes of a test.
#pragma once

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <string>
#include <vector>

namespace kivtest {

struct Probe {
    object ob;
    const char *tag;
};

inline std::vector<std::string> &probe_log()
{
    static std::vector<std::string> log;
    return log;
}

inline void probe_int(Probe *p, int64_t n)
{
    probe_log().push_back(std::string(p->tag) + " " + std::to_string(n));
}

inline void probe_float(Probe *p, double f)
{
    probe_log().push_back(std::string(p->tag) + " f" + std::to_string(f));
}

inline void probe_bang(Probe *p) { probe_log().push_back(std::string(p->tag) + " bang"); }

inline void probe_list(Probe *p, symbol *, long argc, atom *argv)
{
    std::string text = std::string(p->tag) + " list";
    for (long i = 0; i < argc; i++)
        text += " " + std::to_string(atom_getlong(argv + i));
    probe_log().push_back(text);
}

inline kivclass *probe_class()
{
    static kivclass *c = [] {
        auto m = [](auto f) {
            return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
        };
        kivclass *k = class_new("midi_test_probe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, m(probe_int), "int", ATOM_LONG, 0);
        class_addmethod(k, m(probe_float), "float", ATOM_FLOAT, 0);
        class_addmethod(k, m(probe_bang), "bang", 0);
        class_addmethod(k, m(probe_list), "list", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

inline atom SA(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

inline atom L(long n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}

// A probe connected to outlet `index` of x; freed by the caller with object_free.
inline Probe *probe_attach(void *x, long index, const char *tag)
{
    auto *p = (Probe *)object_alloc(probe_class());
    p->tag = tag;
    if (x)
        outlet_add(outlet_nth(x, index), p);
    return p;
}

}  // namespace kivtest

#include "kiv/sysmidi.h"

namespace kivtest {

// Removes every port, so each test starts from the same empty port lists
// whatever the machine's ALSA sequencer holds and whatever ports earlier tests
// of this process made.
inline void midi_clear_ports()
{
    for (long in : {1L, 0L}) {
        for (long i = 0; t_sysmidiport *p = sysmidi_indextoport(i, in); i++)
            p->deletemark = 1;
        sysmidi_deletemarked(in);
    }
}

}  // namespace kivtest
