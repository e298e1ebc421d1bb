/* The regular-expression object "kivpcre" (name space "nobox"): one compiled
   pattern and an optional substitution template. "execute" finds every match
   of the pattern in a subject, left to right, and hands out the matched texts
   and their groups as atoms and, when a template is set, the subject with each
   match replaced by the filled-in template. Made by class name with raw
   arguments (pattern text or null, template text or null); its methods take
   raw arguments too ("set", "set_substitution_string", "execute"). An object
   is used by one thread at a time. */
#ifndef KIV_KIVPCRE_H
#define KIV_KIVPCRE_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _atomarray t_atomarray;
typedef struct _string t_string;
typedef struct _kivpcre t_kivpcre;

/* Registers the class (once). */
KIV_EXPORT void kivpcre_init(void);
/* The object, also when the pattern did not compile (the error is posted). */
KIV_EXPORT t_kivpcre *kivpcre_new(const char *pattern, const char *substitution);
KIV_EXPORT void kivpcre_free(t_kivpcre *x);
/* Compiles and installs a pattern; a pattern that does not compile leaves the
   former one in place. */
KIV_EXPORT void kivpcre_set_regex(t_kivpcre *x, const char *pattern);
/* Replaces the template; the new string object, owned by x. */
KIV_EXPORT t_string *kivpcre_set_substitution_string(t_kivpcre *x, const char *substitution);
/* 0 when at least one match was found: *results holds, per match, its text
   as one atom and, when the match set a group, an atom array of the groups;
   *substituted (when asked for and a template is set) the substituted text.
   The caller frees both with object_free. -1 when nothing matched or no
   pattern is compiled, another negative code when matching failed; nothing
   is handed out then. */
KIV_EXPORT long kivpcre_execute(t_kivpcre *x, const char *subject, t_atomarray **results,
                                t_string **substituted);

KIV_END_C

#endif
