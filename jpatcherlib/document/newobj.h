// The object box "newobj", the placeholder object "jbogus" it holds when its
// text makes nothing, and the inlet and outlet boxes "inlet" and "outlet"
// that give a patcher its inlets and outlets. Main thread only.

#pragma once

#include "kiv/types.h"

typedef struct _dictionary t_dictionary;

// Registers "newobj" (alias "newex") and "jbogus" in the "box" name space.
void jnewobj_initclass(void);
// Registers "inlet" and "outlet" in the "box" name space.
void inletoutlet_initclass(void);

// The placeholder object an object box holds for a missing class, or null.
object *jnewobj_placeholder(object *box);
// Grows a placeholder object's inlets or outlets up to the index; the inlet
// or outlet of that index, or null.
void *jnewobj_growinlet(object *held, long index);
void *jnewobj_growoutlet(object *held, long index);
// Puts an old-format "newex" or "newobj" line (x, y, width, font code, then
// the box text) into a box dictionary: "patching_rect", "fontsize" and
// "text". Missing numbers count as 0; a font code of 0 leaves the font size
// to the patcher.
void jnewobj_stdargs(t_dictionary *d, long argc, atom *argv);
// 1 when the first word of the box's text is "p" or "patcher", else 0.
long jnewobj_containspatcher(object *box);

// Puts the patcher's inlets and outlets in the left-to-right order of its
// inlet and outlet boxes. Holds the global critical region.
void inletoutlet_sort(object *patcher);
