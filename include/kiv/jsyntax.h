/* Names that the code editors colour: syntax_addtoken adds a function name
   for the syntax ".js", ".expr" or ".lua" (any other syntax is ignored);
   kind 0 colours it as a core function, any other kind as one of the second
   list. Every editor of that language, open or opened later, colours it.
   Main thread only. */
#ifndef KIV_JSYNTAX_H
#define KIV_JSYNTAX_H

#include "kiv/types.h"

KIV_BEGIN_C

KIV_EXPORT void syntax_addtoken(symbol *syntax, const char *name, long kind);

KIV_END_C

#endif
