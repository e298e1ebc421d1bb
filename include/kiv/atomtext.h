/* Atoms from and to plain values: array converters, the format-letter
   converters atom_setformat / atom_getformat, atoms as text (atom_gettext)
   and from text (atom_setparse), an object's value or attribute as atoms.
   The families that hand such atoms to an object are in kiv/atomcalls.h.
   Buffer rule: with *count and *atoms both non-zero the
   caller's array is filled, else the atoms are allocated and freed by the
   caller with sysmem_freeptr. No shared state. */
#ifndef KIV_ATOMTEXT_H
#define KIV_ATOMTEXT_H

#include <stdarg.h>
#include <stdint.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* A method function of the any-atoms-with-result kind. */
typedef long (*method_typed_fn)(void *x, symbol *s, long count, atom *atoms, atom *result);

/* Array converters: min(atom count, value count) elements. set: -1 when
   the values outnumber the atoms; get: -1 when the atoms outnumber the
   values. */
KIV_EXPORT long atom_setlong_array(long ac, atom *av, long count, const int64_t *values);
KIV_EXPORT long atom_setchar_array(long ac, atom *av, long count, const unsigned char *values);
KIV_EXPORT long atom_setfloat_array(long ac, atom *av, long count, const float *values);
KIV_EXPORT long atom_setdouble_array(long ac, atom *av, long count, const double *values);
KIV_EXPORT long atom_setsym_array(long ac, atom *av, long count, symbol **values);
KIV_EXPORT long atom_setobj_array(long ac, atom *av, long count, void **values);
KIV_EXPORT long atom_setatom_array(long ac, atom *av, long count, const atom *values);
KIV_EXPORT long atom_getlong_array(long ac, const atom *av, long count, int64_t *values);
KIV_EXPORT long atom_getchar_array(long ac, const atom *av, long count, unsigned char *values);
KIV_EXPORT long atom_getfloat_array(long ac, const atom *av, long count, float *values);
KIV_EXPORT long atom_getdouble_array(long ac, const atom *av, long count, double *values);
KIV_EXPORT long atom_getsym_array(long ac, const atom *av, long count, symbol **values);
KIV_EXPORT long atom_getobj_array(long ac, const atom *av, long count, void **values);
KIV_EXPORT long atom_getatom_array(long ac, const atom *av, long count, atom *values);

/* Format letters: a c l x d f s z o p b v @, and the arrays A C D F O S X L Z
   (a 32-bit count, then a pointer). */
KIV_EXPORT long atom_setformat(long *count, atom **atoms, const char *format, ...);
KIV_EXPORT long atom_setformat_va(long *count, atom **atoms, const char *format, va_list args);
KIV_EXPORT long atom_getformat(long count, atom *atoms, const char *format, ...);
KIV_EXPORT long atom_getformat_va(long count, atom *atoms, const char *format, va_list args);
KIV_EXPORT long atom_setparse(long *count, atom **atoms, const char *text);
KIV_EXPORT long atom_setbinbuf(long *count, atom **atoms, void *b);
KIV_EXPORT long atom_setobjval(long *count, atom **atoms, void *x);
KIV_EXPORT long atom_setattrval(long *count, atom **atoms, symbol *name, void *x);

/* Text flags of atom_gettext. */
enum {
  ATOM_TEXT_BARE = 0x02,       /* symbols without quotes or escapes */
  ATOM_TEXT_QUOTE = 0x04,      /* symbols always quoted */
  ATOM_TEXT_COMMA = 0x08,      /* ", " between atoms */
  ATOM_TEXT_KEEPZEROS = 0x10,  /* floats keep their trailing zeros */
  ATOM_TEXT_SHORTFLOAT = 0x20, /* floats in the shortest form that reads back */
  ATOM_TEXT_TWODECIMALS = 0x40 /* floats with two decimals */
};
KIV_EXPORT long atom_gettext(long count, const atom *atoms, long *size, char **text, long flags);

KIV_END_C

/* The atom calls that reach objects are the object layer's: code outside the
   kernel gets them (kiv/atomcalls.h) and the attribute calls (kiv/attr.h)
   here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/atomcalls.h"
#include "kiv/attr.h"
#endif

#endif
