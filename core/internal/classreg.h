// Kernel-internal parts of the class registry: the table of name spaces,
// made by obex_init before any class is registered, and the record of the
// objects the classes make that code above the kernel reads. The exported
// calls are in include/kiv/class.h and include/kiv/object.h.

#pragma once

#include "kiv/class.h"

// Makes the name-space table; false when it cannot be made.
bool classreg_init(void);

// Whether the name-space table exists (class_register refuses before).
bool classreg_ready(void);

// Takes the class out of every name space that holds it under its name, so a
// freed class is never found again.
void classreg_forget(kivclass *c);

// How many times a class joined or left a name space through the registry:
// what a cache of a name space's names compares to know it is current.
long classreg_changes(void);

// A built-in class registered on first use: the name space ("box", or null
// for "nobox") and name it is found by, and the init function that
// registers it. An init function that registers several classes has a row
// for each, and runs once for all of them.
struct classreg_deferred {
    const char *name_space;
    const char *name;
    void (*init)(void);
};

// The name space's table as it stands, its deferred classes not made (null
// means "nobox"; null when the registry is not made).
struct _hashtab *classreg_table(symbol *name_space);

// Takes rows of classes whose init functions run on the first lookup that
// misses one of their names, or before their name space is listed or
// handed out (class_namespace_fromsym, class_namespace_getclassnames).
void classreg_defer(const classreg_deferred *table, long count);

// The objects classes make. Raised by the object-box constructor after
// binding "#B" to the new box; the next allocation of a box class records
// that box and lowers it.
void object_newboxpending_set(void);

// Whether p is the address of an object that object_alloc made and that has
// not been freed since. Safe on any pointer (it is never read); for checking
// pointers of unknown origin, such as a symbol's thing, before use.
bool object_islive(const void *p);
