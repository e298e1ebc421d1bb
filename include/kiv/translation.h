/* Translation of interface text: every text the user sees passes through
   these calls when it is shown or registered. The table from English text to
   its translation is filled at start-up from the active translation's string
   tables and only read afterwards, from any thread. Until a translation is
   loaded every text is its own translation. */
#ifndef KIV_TRANSLATION_H
#define KIV_TRANSLATION_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The symbol's translation, or the symbol itself; null gives null. */
KIV_EXPORT symbol *symbol_tr(symbol *s);

KIV_END_C

#endif
