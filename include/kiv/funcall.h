/* Calling functions with argument lists given as atoms or as type letters:
   funcall and ob_funcall turn converted atoms into an ordinary call (doubles
   as floating-point arguments, every other atom's word as an integer-class
   argument) for a fixed set of argument shapes; vfun and varmess call
   methods with plain values. No state, no locks: callable from any thread. */
#ifndef KIV_FUNCALL_H
#define KIV_FUNCALL_H

#include "kiv/types.h"

KIV_BEGIN_C

/* The function called with the atoms' values (one null argument when there
   are none); 0 and the "unknown argument combination" error for a shape
   that cannot be called. */
KIV_EXPORT void *funcall(method f, symbol *s, long count, atom *atoms);
/* The same with the object in front of the values. */
KIV_EXPORT void *ob_funcall(method f, void *x, symbol *s, long count, atom *atoms);

/* Calls f(x, s, count, atoms) with the atoms the type letters describe:
   'f' a double (stored at single precision), 'l' a 32-bit int, 's' a
   symbol, 'o' an object; other letters take no value. */
KIV_EXPORT void *vfun(void *x, method f, symbol *s, const char *letters, ...);

/* Calls the object's method for s with the object and the first n (0 to 3)
   of a, b, c. */
KIV_EXPORT void *varmess(void *x, symbol *s, long n, void *a, void *b, void *c);

KIV_END_C

#endif
