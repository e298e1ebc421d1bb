// The framework's signal box classes: the helper that makes one (a signal
// class of the "box" name space with its messages) and the set-ups of the
// classes kept in files of their own; z_sysinit (sigobjects.cpp) calls
// them once.
#pragma once

#include "kiv/class.h"

#include <initializer_list>

struct signal_message {
    const char *name;
    method fn;
    short type;  // one argument type, or 0 for none
};

// Casts a function of any shape to the general method shape.
template <typename F> method as_signalmethod(F f) { return (method)(void (*)(void))f; }

// Makes, fills and registers the class; answers it.
kivclass *signal_class(const char *name, method nw, method fr, long size, long argtype,
                       std::initializer_list<signal_message> messages);

void sfplay_initclass(void);
void dac_initclass(void);
void snapshot_initclass(void);
