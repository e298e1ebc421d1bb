// A class's messages as a table of data: each row a name, a function and the
// argument type, added to the class in order by class_addmethods. Used by
// classes with many messages of one kind. Main thread, while the class is
// being made.

#pragma once

#include "kiv/class.h"
#include "kiv/method.h"

#include <span>

struct class_methodentry {
    const char *name;
    method fn;
    long type;  // ATOM_CANT, ATOM_GIMME, ATOM_LONG ... (one argument type)
};

// class_addmethod for each row.
void class_addmethods(kivclass *c, std::span<const class_methodentry> rows);
