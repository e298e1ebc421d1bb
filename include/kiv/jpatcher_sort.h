/* Orders of boxes, cords and their dictionaries: comparisons for the
   stable list sort (each answers 1 when its first argument goes first),
   sorts of atom arrays of boxes and cords, and the process-wide default
   grid size. Main thread only. */
#ifndef KIV_JPATCHER_SORT_H
#define KIV_JPATCHER_SORT_H

#include "kiv/linklist.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* By the left (x) or top (y) edge of the patching or presentation
   rectangle; ascending keeps equal edges in list order, descending
   reverses them. */
KIV_EXPORT long jbox_cmpfn_patching_rect_leftright(void *a, void *b);
KIV_EXPORT long jbox_cmpfn_patching_rect_rightleft(void *a, void *b);
KIV_EXPORT long jbox_cmpfn_patching_rect_topbottom(void *a, void *b);
KIV_EXPORT long jbox_cmpfn_patching_rect_bottomtop(void *a, void *b);
KIV_EXPORT long jbox_cmpfn_presentation_rect_leftright(void *a, void *b);
KIV_EXPORT long jbox_cmpfn_presentation_rect_rightleft(void *a, void *b);
KIV_EXPORT long jbox_cmpfn_presentation_rect_topbottom(void *a, void *b);
KIV_EXPORT long jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b);

/* Sorts the boxes of an atom array in place; null atoms move to the end. */
KIV_EXPORT void jpatcher_sortboxes(object *patcher, long count, atom *atoms,
                                   linklist_comparefn compare);
KIV_EXPORT void jpatcher_sortboxes_byxpos_sym(object *patcher, symbol *rect, long ascending,
                                              long count, atom *atoms);
KIV_EXPORT void jpatcher_sortboxes_byypos_sym(object *patcher, symbol *rect, long ascending,
                                              long count, atom *atoms);
/* Cords by the smaller x of their two ends, smallest first. */
KIV_EXPORT void jpatcher_sortlineatoms(object *patcher, long count, atom *atoms);

/* 1 when a comes before b or equals it (bytes as signed characters, a
   prefix first). */
KIV_EXPORT long jpatcher_string_cmpfn(const char *a, const char *b);
/* Box dictionaries by "id"; cord dictionaries by their ends; dictionary
   entries by key. 0 when a key is missing. */
KIV_EXPORT long jpatcher_dictionary_cmpfn_id(void *a, void *b);
KIV_EXPORT long jpatcher_dictionary_cmpfn_line(void *a, void *b);
KIV_EXPORT long jpatcher_sortdictionary_bykeys_cmpfn(void *a, void *b);

/* The grid size of new patchers; a value of 1 or less is not taken. */
KIV_EXPORT void jpatcher_setdefaultgridsize(double x, double y);
KIV_EXPORT void jpatcher_getdefaultgridsize(double *x, double *y);

KIV_END_C

#endif
