/* Watchpoints on patch cords ("nobox" class "wiretap"): each watches the
   connection of one cord, has a number from 1 to 1000 that the user sees,
   flags (1 watch, 2 break), the last message it saw, a count and a history
   ring of recent atoms. All watchpoints are kept in one list sorted by
   number. Made, freed and re-flagged on the main thread; recording runs on
   whatever thread sends through the watched connection, under the
   watchpoint's own small lock (the readers of its last message take it).
   The history ring ("history") is usable on its own. */
#ifndef KIV_WIRETAP_H
#define KIV_WIRETAP_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _history t_history;

/* A ring of capacity atoms (2048 when capacity is 0 or negative). */
KIV_EXPORT t_history *history_new(long capacity);
KIV_EXPORT void history_free(t_history *x);
KIV_EXPORT void history_appendatom(t_history *x, const atom *a);
/* Atom i, 0 the oldest: 0, or -1 for an index outside 0 to count - 1. */
KIV_EXPORT long history_getatom(t_history *x, long index, atom *out);
KIV_EXPORT long history_getcount(t_history *x);
KIV_EXPORT void history_clear(t_history *x);
/* Up to n (3 when 0, at most 16) atoms before the newest, newest first, as
   text into the caller's buffer; empty with at most one atom. */
KIV_EXPORT void history_textrecent(t_history *x, long n, long size, char *text);
/* The first n atoms in order of arrival as text (a new block the caller
   frees with sysmem_freeptr). */
KIV_EXPORT void history_totext_count(t_history *x, long n, long *size, char **text);

/* Makes the class and the empty list of watchpoints; later calls do
   nothing. */
KIV_EXPORT void wiretap_initclass(void);
/* A watchpoint on the connection from the outlet to the inlet that the cord
   stands for, made by the cord (which owns it): the requested number when it
   is free and within 1 to 1000, else the lowest free one (0 when all are
   taken). Null without an outlet or a cord. */
KIV_EXPORT object *wiretap_new(void *outlet, object *source, object *destination, void *inlet,
                               object *patcher, object *cord, long number, long flags);
/* Takes the watchpoint's monitor off its connection; the cord does this
   before it frees the watchpoint. */
KIV_EXPORT void wiretap_remove(object *tap);
KIV_EXPORT void wiretap_setflags(object *tap, long flags);
/* The patcher library's setter: 0, or -1 for something not a watchpoint. */
KIV_EXPORT long wiretap_set_flags(object *tap, long flags);
KIV_EXPORT long wiretap_get_id(object *tap);
KIV_EXPORT long wiretap_get_flags(object *tap);
KIV_EXPORT long wiretap_getcount(object *tap);
KIV_EXPORT t_history *wiretap_gethistory(object *tap);
/* A copy of the last message (a new block the caller frees), or 0 atoms. */
KIV_EXPORT long wiretap_getlastmessage(object *tap, atom **out);
/* The number of watchpoints, and the n-th in number order. */
KIV_EXPORT long wiretap_count(void);
KIV_EXPORT object *wiretap_nth(long n);
/* The watchpoint of a cord, or null. */
KIV_EXPORT object *wiretap_forline(object *cord);

KIV_END_C

/* The history window is the shell's (kiv/wiretap_window.h); code outside the
   kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/wiretap_window.h"
#endif

#endif
