/* The history window of the application shell, which shows a message history. The histories
   and wiretaps themselves are kiv/wiretap.h's. */
#ifndef KIV_WIRETAP_WINDOW_H
#define KIV_WIRETAP_WINDOW_H

#include "kiv/wiretap.h"

KIV_BEGIN_C

/* Opens the whole history in a text window titled "Wiretap History
   (classname)", which frees itself when closed; the window object, or null
   when the history is empty or no window can open (no display). */
KIV_EXPORT object *history_open(t_history *x, symbol *classname);

KIV_END_C

#endif
