// A stand-in patcher view for the patcher tests: an object of class
// "kivtest.view" in "nobox" that logs what reaches it as
// "<tag> <selector> <arguments>" and has the view attributes the patcher
// sets ("viewownswindow", "zoomfactor", "presentation").

#pragma once

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/test_classes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kivtest {

// A stand-in view: logs what reaches it as "<tag> <selector> <args>".
struct View {
    object ob;
    long tag;
    long viewownswindow;
    double zoomfactor;
    long presentation;
};

inline std::vector<std::string> &view_log()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string atom_text(const atom *a)
{
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        return std::to_string((long)atom_getlong(a));
    case ATOM_SYM:
        return atom_getsym(a)->name;
    case ATOM_OBJ:
        return "<obj>";
    default:
        return "?";
    }
}

inline void view_any(View *v, symbol *s, long argc, atom *argv)
{
    std::string line = std::to_string(v->tag) + " " + s->name;
    for (long i = 0; i < argc; i++)
        line += " " + atom_text(argv + i);
    view_log().push_back(line);
}

inline void *view_new(symbol *, long argc, atom *argv)
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.view", as_method(view_new), nullptr, sizeof(View), nullptr,
                                ATOM_GIMME, 0);
        for (const char *m : {"ping", "patchernotify", "boxnotify", "linenotify", "startprogress"})
            class_addmethod(k, as_method(view_any), m, ATOM_GIMME, 0);
        class_addattr(k, (object *)attr_offset_new("viewownswindow", gensym("long"), 0, nullptr,
                                                   nullptr, offsetof(View, viewownswindow)));
        class_addattr(k, (object *)attr_offset_new("zoomfactor", gensym("float64"), 0, nullptr,
                                                   nullptr, offsetof(View, zoomfactor)));
        class_addattr(k, (object *)attr_offset_new("presentation", gensym("long"), 0, nullptr,
                                                   nullptr, offsetof(View, presentation)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    View *v = (View *)object_alloc(c);
    v->tag = argc > 0 ? (long)atom_getlong(argv) : 0;
    return v;
}

inline object *make_view(long tag)
{
    atom a;
    atom_setlong(&a, tag);
    return (object *)view_new(nullptr, 1, &a);
}

}  // namespace kivtest
