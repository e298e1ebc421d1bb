/* The run-only preset box's bubbles: the grid its slots are laid out in,
   the slot under a point, each slot's display state and where the hover
   caption of a bubble goes. Plain geometry; main thread or any. */
#ifndef KIV_PRESETLOOK_H
#define KIV_PRESETLOOK_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* ---- The preset box's bubbles ---- */

typedef struct _preset_grid {
  long columns;
  long rows;
  long cell; /* bubble size + spacing */
  long margin;
  long bubblesize;
} t_preset_grid;

/* Slot display states. */
enum { PRESET_EMPTY = 0, PRESET_STORED = 1, PRESET_ACTIVE = 2, PRESET_CLICKED = 3 };

/* The grid of a box w by h for the bubble size, spacing and margin (each
   already clipped: size at least 2, spacing and margin at least 0). */
KIV_EXPORT void preset_grid(double w, double h, long bubblesize, long spacing, long margin,
                            t_preset_grid *g);
/* The bubble square of slot s (1-based). */
KIV_EXPORT void preset_bubblerect(const t_preset_grid *g, long s, t_rect *r);
/* The slot under a point in box coordinates; 0 when the grid is empty. */
KIV_EXPORT long preset_pointtoslot(const t_preset_grid *g, double x, double y);
/* The display state of slot s from whether it holds data and the box's
   pressed slot, current slot and storing flag. */
KIV_EXPORT long preset_slotstate(long s, long stored, long pressed, long current, long storing);

/* Where the hover caption of a bubble goes: in the bubble, in a square of
   the bubble's size beside it, or on one line beside it cut with an
   ellipsis (*ellipsis set). */
KIV_EXPORT void preset_captionrect(const t_rect *bubble, double textwidth, double textheight,
                                   double w, double h, long spacing, t_rect *r, long *ellipsis);

KIV_END_C

#endif
