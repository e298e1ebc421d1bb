// A message recorder for the web views' tests: an object whose messages are
// kept as text ("selector a b c"), and a sender with one outlet wired to it.

#pragma once

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "support/test_classes.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace webtest {

inline std::string atom_text(const atom &a)
{
    char text[64];
    switch (a.type) {
    case ATOM_LONG:
        return std::to_string(a.value.integer);
    case ATOM_FLOAT:
        std::snprintf(text, sizeof text, "%g", a.value.real);
        return text;
    case ATOM_SYM:
        return std::string("'") + a.value.sym->name + "'";
    case ATOM_OBJ:
        return "<" + std::string(object_classname(a.value.obj)->name) + ">";
    default:
        return "<none>";
    }
}

struct Recorder {
    object ob;
    std::vector<std::string> *messages;
    outlet *out;  // the sender's outlet, wired to the recorder
};

inline void recorder_anything(Recorder *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        line += " " + atom_text(argv[i]);
    x->messages->push_back(line);
}

// The plain-argument calls a web box gets from its page's client.
inline void recorder_v8outlet(Recorder *x, long argc, atom *argv)
{
    recorder_anything(x, gensym("v8_outlet"), argc, argv);
}

inline void recorder_bindinlet(Recorder *x, long id, symbol *name)
{
    x->messages->push_back("bindinlet " + std::to_string(id) + " '" + name->name + "'");
}

inline void recorder_int(Recorder *x, int64_t n)
{
    x->messages->push_back("int " + std::to_string(n));
}

inline kivclass *recorder_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("webtest_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, kivtest::as_method(recorder_anything), "anything", ATOM_GIMME, 0);
        class_addmethod(k, kivtest::as_method(recorder_anything), "list", ATOM_GIMME, 0);
        class_addmethod(k, kivtest::as_method(recorder_int), "int", ATOM_LONG, 0);
        class_addmethod(k, kivtest::as_method(recorder_v8outlet), "v8_outlet", ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(recorder_bindinlet), "bindinlet", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// A recorder and a sender whose outlet reaches it; both freed with it.
class Wired
{
public:
    Wired()
    {
        receiver = (Recorder *)object_alloc(recorder_class());
        receiver->messages = &messages;
        sender = (Recorder *)object_alloc(recorder_class());
        sender->messages = &messages;
        sender->out = (outlet *)outlet_new(sender, nullptr);
        outlet_add(sender->out, receiver);
    }
    ~Wired()
    {
        object_free(sender);
        object_free(receiver);
    }
    Wired(const Wired &) = delete;
    Wired &operator=(const Wired &) = delete;

    outlet *out() const { return sender->out; }
    object *recorder() const { return &receiver->ob; }

    std::vector<std::string> messages;

private:
    Recorder *receiver = nullptr;
    Recorder *sender = nullptr;
};

// Stands in for a patcher view's find bar: its "findmaster" attribute, the
// bar's text (handed out as a copy the caller frees) and the messages it got.
struct FindView {
    object ob;
    object *findmaster;
    const char *text;
    std::vector<std::string> *messages;
};

inline void findview_getfindtext(FindView *x, char **out)
{
    x->messages->push_back("getfindtext");
    *out = (char *)sysmem_newptr((long)std::strlen(x->text) + 1);
    std::strcpy(*out, x->text);
}

inline void findview_finddoneclicked(FindView *x) { x->messages->push_back("finddoneclicked"); }

inline kivclass *findview_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("webtest_findview", nullptr, nullptr, sizeof(FindView), nullptr, 0);
        class_addmethod(k, kivtest::as_method(findview_getfindtext), "getfindtext", ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(findview_finddoneclicked), "finddoneclicked",
                        ATOM_CANT, 0);
        class_addattr(k, (object *)attr_offset_new("findmaster", gensym("object"), 0, nullptr,
                                                   nullptr, (long)offsetof(FindView, findmaster)));
        return k;
    }();
    return c;
}

// Stands in for the "kiv" receiver while it lives.
class KivReceiver
{
public:
    explicit KivReceiver(object *stand_in) : saved(gensym("kiv")->thing)
    {
        gensym("kiv")->thing = stand_in;
    }
    ~KivReceiver() { gensym("kiv")->thing = saved; }
    KivReceiver(const KivReceiver &) = delete;
    KivReceiver &operator=(const KivReceiver &) = delete;

private:
    object *saved;
};

// A dictionary registered under a name while it lives, holding tempo 120.
struct NamedDictionary {
    t_dictionary *d;
    explicit NamedDictionary(const char *name)
    {
        symbol *s = gensym(name);
        d = dictobj_register(dictionary_new(), &s);
        dictionary_appendlong(d, gensym("tempo"), 120);
    }
    ~NamedDictionary() { dictobj_unregister(d); }
    NamedDictionary(const NamedDictionary &) = delete;
    NamedDictionary &operator=(const NamedDictionary &) = delete;
};

inline bool has(const std::vector<std::string> &lines, const std::string &line)
{
    for (const std::string &l : lines)
        if (l == line)
            return true;
    return false;
}

}  // namespace webtest
