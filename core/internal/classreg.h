// Kernel-internal parts of the class registry: the table of name spaces,
// made by obex_init before any class is registered; and what code above the
// kernel reads of the classes and the objects they make: the live-object
// record, the new-box flag, the pooled-class flag, the start-up of the
// classes a run-only program makes itself, the legacy creation receiver and
// its newest object, and the tracing flag. The exported calls are in
// include/kiv/class.h and include/kiv/object.h.

#pragma once

#include "core/base/systhread.h"  // KIV_TLS_IE
#include "kiv/class.h"

#include <cstdint>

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

// Kernel's own class flag: instances come from the block pool. Set on a
// class before its first instance is made, and never cleared.
constexpr uint64_t CLASS_FLAG_POOLED = 1ull << 40;

// The "globalsymbol" class, the bindings table and the two notification
// symbols; kernel start-up, main thread.
void globalsymbol_initclass(void);

// The "onecopy" box class; kernel start-up (also made on first onecopy_new).
void onecopy_init(void);

// Makes the two heaps and the symbol "willfree"; later calls do nothing. The
// heaps are also made on first use.
void utils_init(void);

// The legacy object-creation receiver: the record bound to "#N", whose
// message list holds the legacy box constructors (called without a
// receiver). Made on first call from the built-in objects' definition
// function, or with no constructors until those exist. Null while it is
// being made.
object *legacy_newobject(void);

// The object most recently made through the legacy creation receiver (the
// record bound to "#N"), one per thread: every creation writes it and its
// readers look at it right after a creation of their own, so boxes made on
// two threads at once must not see each other's. The symbol "g_kiv_newest"
// is bound to the address of the main thread's copy.
extern constinit thread_local object *g_kiv_newest KIV_TLS_IE;

// The kernel flag that adds tracing lines to the console (registration,
// attachment, unique-name reuse); 0 at start, set by the kiv receiver.
extern int16_t kiv_debug;
