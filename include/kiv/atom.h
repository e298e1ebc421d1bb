/* Atoms: the tagged values every message carries. An atom is a 16-bit type
   code and an 8-byte value word; a list of atoms is always a count and a
   pointer to the first (argc, argv). Setters, getters and tests touch only the
   atom given and are safe from any thread; atom_string and attostr each return
   a buffer of the calling thread, valid until that thread's next call. */
#ifndef KIV_ATOM_H
#define KIV_ATOM_H

#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* Type codes. The deferral codes 65 to 68 of method type lists belong to
   typed dispatch. */
enum {
  ATOM_NONE = 0,      /* end of a type list; no atom */
  ATOM_LONG = 1,      /* 64-bit signed integer */
  ATOM_FLOAT = 2,     /* double */
  ATOM_SYM = 3,       /* symbol pointer */
  ATOM_OBJ = 4,       /* object pointer (never parsed from text) */
  ATOM_DEFLONG = 5,   /* type lists: optional integer */
  ATOM_DEFFLOAT = 6,  /* type lists: optional float */
  ATOM_DEFSYM = 7,    /* type lists: optional symbol */
  ATOM_GIMME = 8,     /* type lists: selector and atoms as given */
  ATOM_CANT = 9,      /* type lists: called directly only */
  ATOM_SEMI = 10,     /* message text: ";" */
  ATOM_COMMA = 11,    /* message text: "," */
  ATOM_DOLLAR = 12,   /* message text: $N, the value holds N */
  ATOM_DOLLSYM = 13,  /* message text: $N..., the value holds the text after "$" */
  ATOM_GIMMEBACK = 14 /* type lists: as ATOM_GIMME, with a result atom */
};

/* The value word. Message storage keeps atoms as separate type bytes and
   value words, so the word has a type of its own. */
typedef union atom_word {
  int64_t integer; /* ATOM_LONG, ATOM_DOLLAR */
  double real;     /* ATOM_FLOAT */
  symbol *sym;     /* ATOM_SYM, ATOM_DOLLSYM */
  object *obj;     /* ATOM_OBJ */
} atom_word;

/* The atom record: a binary interface that separately built externals read
   and write directly. The value starts on an 8-byte boundary, so an atom takes
   16 bytes and an array of atoms is a contiguous run of them. */
struct atom {
  int16_t type; /* ATOM_... code */
  atom_word value;
};

KIV_STATIC_ASSERT(sizeof(atom_word) == 8, "atom value word is 8 bytes");
KIV_STATIC_ASSERT(sizeof(atom) == 16, "atom is 16 bytes");
KIV_STATIC_ASSERT(offsetof(atom, type) == 0, "atom.type");
KIV_STATIC_ASSERT(offsetof(atom, value) == 8, "atom.value");

/* Setters: -2 for a null atom, else 0. */
KIV_EXPORT long atom_setlong(atom *a, int64_t value);
KIV_EXPORT long atom_setfloat(atom *a, double value);
KIV_EXPORT long atom_setsym(atom *a, symbol *value);
KIV_EXPORT long atom_setobj(atom *a, void *value);

/* Getters: never fail; a null atom or a type without that value gives the
   neutral result (0, 0.0, the empty symbol, null). */
KIV_EXPORT long atom_gettype(const atom *a);
KIV_EXPORT int64_t atom_getlong(const atom *a);
KIV_EXPORT double atom_getfloat(const atom *a);
KIV_EXPORT symbol *atom_getsym(const atom *a);
KIV_EXPORT void *atom_getobj(const atom *a);
KIV_EXPORT long atom_getcharfix(const atom *a);

/* Conversions for list unpacking; the atom must not be null. */
KIV_EXPORT int64_t atom_toint(const atom *a);
KIV_EXPORT double atom_tofloat(const atom *a);

/* Argument-list readers: -1 with the destination untouched when the index
   is outside 0..argc-1 or a pointer is null, else 0. */
KIV_EXPORT long atom_arg_getlong(int64_t *dest, long index, long argc, const atom *argv);
KIV_EXPORT long atom_arg_getfloat(float *dest, long index, long argc, const atom *argv);
KIV_EXPORT long atom_arg_getdouble(double *dest, long index, long argc, const atom *argv);
KIV_EXPORT long atom_arg_getsym(symbol **dest, long index, long argc, const atom *argv);

/* Object kind tests: 1 when the atom holds an object of that class. */
KIV_EXPORT long atomisstring(const atom *a);
KIV_EXPORT long atomisdictionary(const atom *a);
KIV_EXPORT long atomisatomarray(const atom *a);

/* Result room. A function returning atoms takes (long *argc, atom **argv):
   when both *argc and *argv are non-zero the caller's array is used,
   otherwise the function allocates and the caller frees with sysmem_freeptr.
   The flag (may be null) tells which happened: 1 allocated, 0 caller's. */
KIV_EXPORT long atom_alloc(long *argc, atom **argv, char *alloc);
KIV_EXPORT long atom_alloc_array(long minsize, long *argc, atom **argv, char *alloc);
/* A fixed array for short lists, an allocation for long ones. */
KIV_EXPORT atom *atom_dynamic_start(const atom *fixed, long fixed_count, long count);
KIV_EXPORT void atom_dynamic_end(const atom *fixed, atom *in_use);

/* Copies into result room; cloneatoms also clones every object atom. */
KIV_EXPORT long copyatoms(long n, const atom *src, long *argc, atom **argv);
KIV_EXPORT long cloneatoms(long n, const atom *src, long *argc, atom **argv);

/* 1 when equal: integers and floats by value (mixed within 0.001), symbols
   by identity; objects, separators and placeholders never. */
KIV_EXPORT long atom_equal(const atom *a, const atom *b);

/* Short text forms for display and error messages (not message syntax). */
KIV_EXPORT char *atom_string(const atom *a);
KIV_EXPORT char *attostr(char type, const atom_word *value);
/* Appends to a text the caller sized for it. */
KIV_EXPORT void appendatom(const atom *a, char *text);
/* Empties the text, appends each atom, drops one trailing blank; the length. */
KIV_EXPORT long atoms_totext(char *text, short argc, const atom *argv);

/* Replaces a numbered placeholder (prefix and one digit) by an argument;
   1 when the atom changed. */
KIV_EXPORT long atom_replacearg(atom *a, long argc, const atom *argv, char prefix,
                                long keep_missing, long keep_string);

/* The atom's appendatom text, trailing blank included; nothing for atoms
   without a text form. */
KIV_EXPORT void postatom(const atom *a);

KIV_END_C

#endif
