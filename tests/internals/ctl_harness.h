// Test harness for the built-in control objects: makes boxes by class name
// from argument text, sends messages parsed from text, and records what
// reaches a sink connected to an outlet as lines of text ("int 3",
// "float 0.5", "bang", "list 1 2", "foo 1").

#pragma once

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/class.h"
#include "kiv/inlet.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ctltest {

// Atoms parsed from message text, freed with the holder.
struct Atoms {
    long count = 0;
    atom *atoms = nullptr;
    explicit Atoms(const std::string &text)
    {
        if (!text.empty())
            atom_setparse(&count, &atoms, text.c_str());
    }
    ~Atoms() { sysmem_freeptr(atoms); }
    Atoms(const Atoms &) = delete;
    Atoms &operator=(const Atoms &) = delete;
};

inline std::string atom_text(const atom *a)
{
    char buf[64];
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(a));
        return buf;
    case ATOM_FLOAT:
        snprintf(buf, sizeof buf, "%g", atom_getfloat(a));
        return buf;
    case ATOM_SYM:
        return atom_getsym(a)->name;
    default:
        return "?";
    }
}

inline std::string describe(const char *selector, long argc, const atom *argv)
{
    std::string text = selector;
    for (long k = 0; k < argc; k++)
        text += " " + atom_text(argv + k);
    return text;
}

// A box made by class name in "box" from argument text; freed with the holder.
struct Box {
    object *x = nullptr;
    Box(const char *cls, const std::string &args)
    {
        Atoms a(args);
        x = (object *)object_new_typed(gensym("box"), gensym(cls), a.count, a.atoms);
    }
    ~Box()
    {
        if (x)
            object_free(x);
    }
    Box(const Box &) = delete;
    Box &operator=(const Box &) = delete;
    explicit operator bool() const { return x != nullptr; }
};

// Records what arrives, each line prefixed by the sink's tag when it has one.
struct Sink {
    object ob;
    std::vector<std::string> *log;
    std::string *tag;
};

inline void sink_record(Sink *s, const std::string &text)
{
    s->log->push_back(s->tag->empty() ? text : *s->tag + ": " + text);
}
inline void sink_int(Sink *s, int64_t n) { sink_record(s, "int " + std::to_string(n)); }
inline void sink_float(Sink *s, double f)
{
    char buf[64];
    snprintf(buf, sizeof buf, "float %g", f);
    sink_record(s, buf);
}
inline void sink_bang(Sink *s) { sink_record(s, "bang"); }
inline void sink_anything(Sink *s, symbol *sel, long argc, atom *argv)
{
    sink_record(s, describe(sel->name, argc, argv));
}
inline void sink_free(Sink *s) { delete s->tag; }

template <typename F> method fn(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

inline kivclass *sink_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("ctltest.sink", nullptr, fn(sink_free), sizeof(Sink), nullptr, 0, 0);
        class_addmethod(k, fn(sink_int), "int", ATOM_LONG, 0);
        class_addmethod(k, fn(sink_float), "float", ATOM_FLOAT, 0);
        class_addmethod(k, fn(sink_bang), "bang", 0);
        class_addmethod(k, fn(sink_anything), "list", ATOM_GIMME, 0);
        class_addmethod(k, fn(sink_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// One log shared by every sink of a test, so the order across outlets shows.
struct Capture {
    std::vector<std::string> log;
    std::vector<std::pair<outlet *, object *>> sinks;
    // The watched boxes must outlive the capture (declare it after them):
    // the sinks are disconnected before they go.
    ~Capture()
    {
        for (auto &[o, s] : sinks) {
            outlet_rm(o, s);
            object_free(s);
        }
    }
    // Connects outlet n of x to a new sink with the tag.
    void watch(object *x, long n = 0, const std::string &tag = "")
    {
        Sink *s = (Sink *)object_alloc(sink_class());
        s->log = &log;
        s->tag = new std::string(tag);
        outlet *o = outlet_nth(x, n);
        sinks.emplace_back(o, (object *)s);
        outlet_add(o, s);
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

// The sending end of a patch cord, so messages arrive the way they do in a
// patcher (lists spread into right inlets when there is no "list" method).
struct Source {
    object ob;
};
inline outlet *source_outlet()
{
    static outlet *o = [] {
        kivclass *k = class_new("ctltest.source", nullptr, nullptr, sizeof(Source), nullptr, 0, 0);
        object *src = object_alloc(k);
        return (outlet *)outlet_new(src, nullptr);
    }();
    return o;
}

// Sends a message given as text ("3", "2.5", "1 2", "foo bar", "" for bang)
// through a cord into inlet n of the object.
inline void send(object *x, const std::string &text, long n = 0)
{
    Atoms a(text);
    void *target = n == 0 ? (void *)x : inlet_nth(x, n);
    if (!target)
        return;
    outlet *o = source_outlet();
    outlet_add(o, target);
    if (a.count == 0)
        outlet_bang(o);
    else if (atom_gettype(a.atoms) == ATOM_SYM)
        outlet_anything(o, atom_getsym(a.atoms), a.count - 1, a.atoms + 1);
    else if (a.count > 1)
        outlet_list(o, nullptr, a.count, a.atoms);
    else if (atom_gettype(a.atoms) == ATOM_LONG)
        outlet_int(o, atom_getlong(a.atoms));
    else
        outlet_float(o, atom_getfloat(a.atoms));
    outlet_rm(o, target);
}

// One worked case of a box: made from its arguments, every outlet watched
// and tagged with its number, messages sent into the inlets in order.
struct BoxCase {
    const char *cls;
    const char *args;
    std::vector<std::pair<long, const char *>> in;  // inlet, message
    std::vector<std::string> out;                   // "outlet: message"
};

inline void run_case(const BoxCase &c)
{
    SCOPED_TRACE(std::string(c.cls) + " " + c.args);
    Box b(c.cls, c.args);
    ASSERT_TRUE(b);
    Capture cap;
    for (long n = 0; n < outlet_count(b.x); n++)
        cap.watch(b.x, n, std::to_string(n));
    for (auto &[n, msg] : c.in)
        send(b.x, msg, n);
    EXPECT_EQ(cap.take(), c.out);
}

}  // namespace ctltest
