// The bridge to the matrix extension, an outside framework that sets up an
// anchor object bound to "ravlen" when it loads. Kernel code reaches matrix
// objects only through the functions found on that object; until all of them
// are found the bridge is unbound and callers take their generic paths.

#pragma once

#include "kiv/obex.h"

#include <cstdint>

// The class marker of matrix objects, in the word before their message
// list's entry 1 where kernel objects carry CLASS_MESSLIST_MARKER: the code
// "RVL!" formed the same way as "obex".
constexpr int64_t RVL_MESSLIST_MARKER = 0x52564C21;

struct rvl_bridge {
    void *(*object_method)(void *x, symbol *s, void *a1, void *a2, void *a3, void *a4, void *a5,
                           void *a6, void *a7, void *a8);
    method (*object_getmethod)(void *x, symbol *s);
    void *(*object_findregistered)(symbol *name);
    void *(*obex_rvlob_get)(void *wrapper);
    long (*method_is_attr)(void *x, void *message);
    long (*method_is_undocumented)(void *x, void *message);
    long (*method_is_groupreference)(void *x, void *message);
    void *(*obex_attrlist_get)(void *wrapper);
    symbol *(*mop_ioproc_tosym)(method ioproc);
    void *(*classex_get)(kivclass *c);
    method defer_method;  // found with the others; the kernel never calls it
    method usurp_method;  // likewise
};

// The bound functions, or null while the bridge is unbound (it tries to bind
// first).
const rvl_bridge *rvl_bridge_get(void);

// The bound bridge when `x` is a matrix object (its marker is "RVL!") and the
// bridge can be bound, else null: such objects then take the generic path.
const rvl_bridge *rvl_bridge_for(const object *x);
