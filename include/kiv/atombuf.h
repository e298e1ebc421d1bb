/* Atom buffers: the text of a box kept as atoms (one plain block: a count and
   the atoms), so the box can be re-created, shown, saved and evaluated; and
   two small helpers for inlet and outlet descriptions. An atombuf belongs to
   its box and is used on the main thread. */
#ifndef KIV_ATOMBUF_H
#define KIV_ATOMBUF_H

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct atombuf {
  int64_t count;
  atom atoms[1]; /* count atoms; room for one even when empty */
} t_atombuf;

/* A new buffer of argc atoms copied from argv (cleared when argv is null);
   null when memory runs out. */
KIV_EXPORT void *atombuf_new(long argc, const atom *argv);
/* Frees the buffer; nothing for null. */
KIV_EXPORT void atombuf_free(t_atombuf *x);
/* The number of atoms; 0 for null. */
KIV_EXPORT short atombuf_count(t_atombuf *x);
/* Copies the atom at *index into *a and advances *index; 0, or 1 at the end
   or for null arguments. */
KIV_EXPORT long atombuf_next(t_atombuf *x, long *index, atom *a);
/* Copies the first atom into *a; 0, or 1 when empty or for null arguments. */
KIV_EXPORT long atombuf_firstatom(t_atombuf *x, atom *a);
/* Replaces the atom at index; nothing when index is out of range. */
KIV_EXPORT void atombuf_subst(t_atombuf *x, const atom *a, long index);
/* 1: the first atom is "patcher" or "p"; 2: a separator before the last atom. */
KIV_EXPORT long atombuf_misc(t_atombuf *x);
/* Converts atoms in place as binbuf_set does; n 0 from 0 means all. */
KIV_EXPORT void atombuf_set(t_atombuf *x, long start, long n);
KIV_EXPORT void atombuf_append(t_atombuf **x, symbol *s, long argc, atom *argv);
KIV_EXPORT void atombuf_prepend(t_atombuf **x, symbol *s, long argc, atom *argv);
KIV_EXPORT void atombuf_replace(t_atombuf **x, symbol *s, long argc, atom *argv);
KIV_EXPORT void atombuf_text(t_atombuf **x, char **text, long length);
KIV_EXPORT void atombuf_text_flags(t_atombuf **x, char **text, long length, long flags);
KIV_EXPORT long atombuf_totext(t_atombuf *x, char **text, long *length);
KIV_EXPORT long atombuf_totext_flags(t_atombuf *x, char **text, long *length, long flags);
KIV_EXPORT long atombuf_replaceargs(t_atombuf *x, long argc, atom *argv, char prefix,
                                    long keep_missing);
KIV_EXPORT long atombuf_replacepoundargs(t_atombuf *x, long argc, atom *argv);
KIV_EXPORT void *atombuf_frombinbuf(t_binbuf *b, long typeoffset, long valoffset, long before);
/* Writes at most max atoms in the saved form; the number written. */
KIV_EXPORT long atombuf_save(t_atombuf *x, atom *out, long max);
/* A table document: 1 unless the first atom is s; 0 with the integers after
   it in a new handle of 64-bit values; -1 out of memory. */
KIV_EXPORT long atombuf_gethandle(long n, atom *atoms, int64_t ***h, long *count, symbol *s);

/* Every inlet but the leftmost is cold. */
KIV_EXPORT void stdinletinfo(object *x, void *box, long index, char *flag);
/* The inlet or outlet string of a string resource, formatted; there are no
   string resources, so the description is empty. */
KIV_EXPORT void assist_string(short resource, long message, long index, short first_inlet,
                              short first_outlet, char *dst, ...);

KIV_END_C

/* Evaluating an atombuf's messages is the object layer's (kiv/atomcalls.h);
   code outside the kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/atomcalls.h"
#endif

#endif
