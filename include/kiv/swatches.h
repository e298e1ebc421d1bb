// The swatches file: the program-wide 56 colour swatches of the colour
// selector as JSON, {"swatches": [{"color": [r, g, b, a]}, ...]} in swatch
// order, read at first use from "swatches.kivswatches" in the preferences
// folder (else the older "swatches.kivpref") and written back at shutdown
// when changed. Main thread.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* 0, or an error with a console line: a file that cannot be read, is not
   JSON or has no "swatches" array leaves the table as it was. At most 56
   entries are taken; an entry without four numbers in "color" leaves its
   swatch as it was. */
KIV_EXPORT long swatches_read(const char *name, short path);
/* Writes the table through a temporary file renamed over the old one. */
KIV_EXPORT long swatches_write(const char *name, short path);
/* The table from a dictionary in the file's form; 0, or an error (no
   "swatches" array) leaving the table untouched. */
KIV_EXPORT long swatches_fromdictionary(t_dictionary *d);
/* A new dictionary of the table in the file's form; the caller frees it. */
KIV_EXPORT t_dictionary *swatches_todictionary(void);
/* First use: the file in the preferences folder, then its old name. */
KIV_EXPORT void swatches_init(void);
/* Swatch i as four doubles; 0, or -1 for an index outside 0..55. */
KIV_EXPORT long swatches_getcolor(long i, double *rgba);
KIV_EXPORT long swatches_setcolor(long i, const double *rgba);
/* At shutdown: a changed table goes to "swatches.kivswatches". */
KIV_EXPORT void swatches_shutdown(void);

KIV_END_C
