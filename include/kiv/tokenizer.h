/* The tokenizer: message text (box contents, message boxes, text files,
   pasted text) into atoms, one atom per call. The caller keeps all state: a
   token buffer of TOKENIZER_BUFSIZE bytes, the text, the position and the
   length. Two rule sets exist; the older one is selected by one global switch
   while documents of the old text format are read. The switch has no lock:
   tokenize on the main thread. Nothing is allocated but interned symbols. */
#ifndef KIV_TOKENIZER_H
#define KIV_TOKENIZER_H

#include "kiv/types.h"

KIV_BEGIN_C

/* Token buffer size; a token holds at most TOKENIZER_BUFSIZE - 1 characters. */
enum { TOKENIZER_BUFSIZE = 32768 };

/* Flags of readatom_flags. */
enum {
  READATOM_COMMA_PLAIN = 1, /* "," is an ordinary character */
  READATOM_SEMI_PLAIN = 2   /* ";" is an ordinary character */
};

/* Reads the next atom of text[*pos .. length) into *a and advances *pos: 1
   when an atom was written, 0 at the end of the text (no atom written).
   text is a pointer to the text pointer (the text may live in a handle) and
   need not be zero-terminated. */
KIV_EXPORT long readatom(char *token, char **text, long *pos, long length, atom *a);
/* With flags (READATOM_...); the old rule set, when selected, ignores them. */
KIV_EXPORT long readatom_flags(char *token, char **text, long *pos, long length, atom *a,
                               long flags);
/* One rule set each, whatever the switch says. */
KIV_EXPORT long readatom_new_flags(char *token, char **text, long *pos, long length, atom *a,
                                   long flags);
KIV_EXPORT long readatom_old(char *token, char **text, long *pos, long length, atom *a);
/* Selects the old rule set (non-zero) or the current one (0); returns the
   previous setting, which the caller restores when done. */
KIV_EXPORT long cmdlex_setoldreadatom(long old);

/* Reads all atoms of a zero-terminated text into the caller's array and sets
   *count. The caller's array must have room for every atom of the text; at
   most 32767 are written. The two names are the same call. */
KIV_EXPORT void text_toatoms(const char *text, short *count, atom *atoms);
KIV_EXPORT void textToAtoms(const char *text, short *count, atom *atoms);

KIV_END_C

#endif
