/* Evaluating message streams: each message of a stream of atoms (separated
   by commas and semicolons, receivers named by symbols, "$N" placeholders
   filled from the caller's arguments) is sent with typed dispatch. eval
   walks the compact storage of a message buffer, aeval a plain array. Both
   run on the thread that calls them; a message may change the buffer being
   evaluated. */
#ifndef KIV_EVAL_H
#define KIV_EVAL_H

#include "kiv/sysmem.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The handle holds type bytes ended by 0 and the value words from valoffset.
   Placeholder N reads argv[N] for 0 < N < argc. The result of the last
   message sent (0 if none). eval collects into 4096 atoms. */
KIV_EXPORT void *eval(t_handle h, long valoffset, short argc, atom *argv, void *receiver);
KIV_EXPORT void *eval_internal(t_handle h, long valoffset, short argc, atom *argv, void *receiver,
                               atom *buffer, long buffersize);
KIV_EXPORT void *aeval(long count, atom *atoms, long argc, atom *argv, void *receiver);

/* The dollar symbol with its leading digit d replaced by the text of argv[d],
   or null when there is no such argument. */
KIV_EXPORT symbol *getdollsym(symbol *s, long argc, atom *argv);
/* 1 for a symbol whose text is "#" and a decimal digit. */
KIV_EXPORT long ispound(const atom *a);

KIV_END_C

#endif
