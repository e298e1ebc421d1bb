/* The legacy creation table: the receiver bound to "#N" makes the objects
   named in the older text form of patchers, by entry name, and falls back
   to any box class (or a file) of the name. Also the symbol shortcuts the
   older class layer compares selectors with, and the retired text-editor
   calls. Main thread. */
#ifndef KIV_CREATION_H
#define KIV_CREATION_H

#include "kiv/types.h"

KIV_BEGIN_C

/* No class: the first obj_new on the table defines it with c_qnew. */
KIV_EXPORT kivclass *qnew_getclass(void);
/* Adds the table's entries to the class of the receiver bound to "#N";
   later calls do nothing. */
KIV_EXPORT void c_qnew(void);
/* Makes the object the name stands for: a box class of that name, else a
   file of that name on the search path; null when neither is found. */
KIV_EXPORT void *newload(symbol *name, long argc, atom *argv);

/* Shortcuts to the statically allocated symbols, set by symbols_init. */
KIV_EXPORT extern symbol *sym_int, *sym_bang, *sym_float, *sym_list, *sym_set, *sym_in1, *sym_in2,
    *sym_ft1, *sym_ft2, *sym_assist, *sym_anything, *sym_dblclick, *sym_click, *sym_enable,
    *sym_update, *sym_symbol, *sym_monitor, *sym_nothing;
KIV_EXPORT void symbols_init(void);

/* Retired: each posts "<name>: no longer supported"; ed_new answers null. */
KIV_EXPORT void *ed_new(void *owner);
KIV_EXPORT void ed_vis(void *editor);
KIV_EXPORT void ed_settext(void *editor, void *text, long size);

KIV_END_C

#endif
