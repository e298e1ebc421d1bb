/* The matrix framework ("RavlenAPI", lib/kiv/RavlenAPI.framework): matrices
   of 1 to 32 dimensions of char, long, float32 or float64 cells with any
   plane count, the operator classes that compute output matrices from input
   matrices, and the wrapping that turns an operator class into a box class.
   Matrix externals link it beside the API stub. A matrix is guarded by its
   own lock word: whoever reads or writes its data holds "lock" 1 and gives
   back the state it found; the registry of named matrices has a mutex. */
#ifndef KIV_RVLMATRIX_H
#define KIV_RVLMATRIX_H

#include <stddef.h>
#include <stdint.h>

#include "kiv/atom.h"
#include "kiv/types.h"

KIV_BEGIN_C

#define RVL_MATRIX_MAXDIMCOUNT 32
#define RVL_MATRIX_MAXPLANECOUNT 32

/* Result codes: 0, or a four-character code the wrapper reports. */
#define RVL_FOURCC(a, b, c, d)                                                                     \
  ((long)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d)))
#define RVL_ERR_NONE 0
#define RVL_ERR_GENERIC RVL_FOURCC('E', 'R', 'O', 'R')
#define RVL_ERR_INVALID_PTR RVL_FOURCC('I', 'N', 'V', 'P')
#define RVL_ERR_INVALID_INPUT RVL_FOURCC('I', 'N', 'V', 'I')
#define RVL_ERR_INVALID_OUTPUT RVL_FOURCC('I', 'N', 'V', 'O')
#define RVL_ERR_MISMATCH_TYPE RVL_FOURCC('M', 'S', 'T', 'P')
#define RVL_ERR_MISMATCH_PLANE RVL_FOURCC('M', 'S', 'P', 'L')
#define RVL_ERR_MISMATCH_DIM RVL_FOURCC('M', 'S', 'D', 'M')
#define RVL_ERR_OUT_OF_MEM RVL_FOURCC('M', 'E', 'M', 'O')

/* A matrix's description. Cells of dimension 0 are dimstride[0] bytes
   apart (planecount elements, planes adjacent); dimension k steps by
   dimstride[k]. The element type is one of the symbols "char", "long",
   "float32", "float64". */
typedef struct _rvl_matrix_info {
  symbol *type;
  long flags; /* unused, 0 */
  long size;  /* bytes of data */
  long planecount;
  long dimcount;
  long dim[RVL_MATRIX_MAXDIMCOUNT];
  long dimstride[RVL_MATRIX_MAXDIMCOUNT];
} t_rvl_matrix_info;

/* Externals read the description field by field: its layout is fixed. */
#ifdef __cplusplus
static_assert(sizeof(t_rvl_matrix_info) == 5 * 8 + 2 * RVL_MATRIX_MAXDIMCOUNT * 8,
              "matrix description layout");
static_assert(offsetof(t_rvl_matrix_info, dim) == 40, "dim follows dimcount");
#endif

typedef struct _rvl_matrix t_rvl_matrix;

/* ---- Matrices ---- */

/* Fills a description of that type, plane count and dimensions with packed
   strides and its size; 0, or RVL_ERR_INVALID_INPUT for a type, plane count
   or dimension the framework does not hold (the description is then zero). */
KIV_EXPORT long rvl_matrix_info_make(t_rvl_matrix_info *info, symbol *type, long planecount,
                                     long dimcount, const long *dim);
/* The bytes of one element of the type, 0 when it is not a matrix type. */
KIV_EXPORT long rvl_matrix_typesize(symbol *type);
/* A new matrix of the description (strides and size are recomputed), its
   data zeroed, with a generated name; null for a bad description. */
KIV_EXPORT t_rvl_matrix *rvl_matrix_new(const t_rvl_matrix_info *info);
/* Frees the matrix and drops its name; null is ignored. */
KIV_EXPORT void rvl_matrix_free(t_rvl_matrix *m);
/* The matrix of that name, or null. */
KIV_EXPORT t_rvl_matrix *rvl_matrix_findbyname(symbol *name);
/* The matrix's name ("u" and a number). */
KIV_EXPORT symbol *rvl_matrix_getname(t_rvl_matrix *m);
/* Sets the lock state (0 or 1) and answers the state it had. */
KIV_EXPORT long rvl_matrix_lock(t_rvl_matrix *m, long lock);
/* Copies the description out; 0, or RVL_ERR_INVALID_PTR. */
KIV_EXPORT long rvl_matrix_getinfo(t_rvl_matrix *m, t_rvl_matrix_info *info);
/* Takes type, plane count and dimensions of the description (strides are
   packed again), reallocating and zeroing the data when they changed; 0, or
   an error code and the matrix unchanged. */
KIV_EXPORT long rvl_matrix_setinfo(t_rvl_matrix *m, const t_rvl_matrix_info *info);
/* The first byte of the data, null when the matrix holds no cells. */
KIV_EXPORT char *rvl_matrix_getdata(t_rvl_matrix *m);
/* New dimensions, type and planes kept; as rvl_matrix_setinfo. */
KIV_EXPORT long rvl_matrix_dim(t_rvl_matrix *m, long dimcount, const long *dim);
/* Makes dst the same description as src and copies the cells; 0 or a code. */
KIV_EXPORT long rvl_matrix_frommatrix(t_rvl_matrix *dst, t_rvl_matrix *src);

/* ---- Operator classes ---- */

typedef struct _rvl_opclass t_rvl_opclass;

/* An operator object starts with this header; the class's own fields follow. */
typedef struct _rvl_object {
  t_rvl_opclass *cls;
  void *box; /* the box that wraps it, null when unwrapped */
} t_rvl_object;

/* matrix_calc: the inputs and outputs of the operator, in inlet order.
   Answers 0 or a result code. */
typedef long (*rvl_calcfunction)(t_rvl_object *x, long numinputs, t_rvl_matrix **inputs,
                                 long numoutputs, t_rvl_matrix **outputs);
/* Constructor: fills a zeroed object from its creation arguments; non-zero
   fails the creation. Destructor: frees what the object holds. */
typedef long (*rvl_newfunction)(t_rvl_object *x, long argc, atom *argv);
typedef void (*rvl_freefunction)(t_rvl_object *x);
/* Attribute setter and getter. The setter answers 0 or refuses with non-zero
   (the value stays); the getter fills at most `max` atoms and answers how
   many it filled. */
typedef long (*rvl_attrsetter)(t_rvl_object *x, long argc, atom *argv);
typedef long (*rvl_attrgetter)(t_rvl_object *x, long max, atom *argv);

/* A new operator class of that name (registered at once; a second class of
   the same name is refused with null); instance size includes the header. */
KIV_EXPORT t_rvl_opclass *rvl_opclass_new(const char *name, size_t size, rvl_newfunction nw,
                                          rvl_freefunction fr, rvl_calcfunction calc,
                                          long numinputs, long numoutputs);
/* The registered class of that name, or null. */
KIV_EXPORT t_rvl_opclass *rvl_opclass_findbyname(symbol *name);
/* The class's name. */
KIV_EXPORT symbol *rvl_opclass_getname(t_rvl_opclass *c);
/* Declares an attribute stored at `offset`: `count` elements of the type
   ("char", "long", "float64", "symbol"). With a setter or getter those are
   called instead of the store. The label is shown in hints. 0, or -1 for a
   bad type or a duplicate name. */
KIV_EXPORT long rvl_opclass_addattr(t_rvl_opclass *c, const char *name, symbol *type, long count,
                                    size_t offset, const char *label, rvl_attrsetter set,
                                    rvl_attrgetter get);
/* One row of an operator class's table of attributes. */
typedef struct _rvl_attrdef {
  const char *name;
  const char *type;
  long count;
  size_t offset;
  const char *label;
  rvl_attrsetter set;
  rvl_attrgetter get;
} t_rvl_attrdef;
/* Declares every attribute of the table, as rvl_opclass_addattr; 0, or -1
   when one was refused (the others are declared). */
KIV_EXPORT long rvl_opclass_addattrs(t_rvl_opclass *c, const t_rvl_attrdef *table, long count);
/* A new object of the class of that name, its attributes at their zero
   values, then the constructor; null when the class is missing, memory
   runs out or the constructor refuses. */
KIV_EXPORT t_rvl_object *rvl_object_new(symbol *classname, long argc, atom *argv);
/* Runs the destructor and frees the object; null is ignored. */
KIV_EXPORT void rvl_object_free(t_rvl_object *x);
/* Sets the named attribute: 0, -1 for an unknown name, the setter's refusal
   otherwise. Numbers are converted to the attribute's type; missing
   elements keep their values. */
KIV_EXPORT long rvl_object_setattr(t_rvl_object *x, symbol *name, long argc, atom *argv);
/* Fills at most `max` atoms with the attribute's value; the count, -1 when
   the attribute is unknown. */
KIV_EXPORT long rvl_object_getattr(t_rvl_object *x, symbol *name, long max, atom *argv);
/* Runs the class's matrix_calc. */
KIV_EXPORT long rvl_object_calc(t_rvl_object *x, long numinputs, t_rvl_matrix **inputs,
                                long numoutputs, t_rvl_matrix **outputs);
/* The text of a result code ("invalid pointer" for INVP ...). */
KIV_EXPORT const char *rvl_error_text(long code);

/* ---- Boxes wrapping an operator ----
   A wrapped box class is an object header followed by a t_rvl_box. The box
   has one inlet per operator input and one outlet per output, then a dump
   outlet. "rvl_matrix NAME" in an input copies that matrix into the input
   matrix; in the first input it then calculates and sends "rvl_matrix
   OUTNAME" out of each output. "bang" calculates again with the inputs
   held. "type SYM" (or the argument "@type SYM") sets the element type of
   the output matrices. Any other message naming an attribute sets it;
   "getNAME" sends the value out of the dump outlet. */

typedef struct _rvl_box {
  t_rvl_object *op;
  t_rvl_matrix **inputs;
  t_rvl_matrix **outputs;
  void **outlets; /* the outputs' outlets, then the dump outlet */
  void **proxies;
  long inletnum; /* the proxies' inlet word */
  long adapt;    /* outputs take the first input's description */
} t_rvl_box;

/* How a box's calculation runs: the default calls matrix_calc with the
   inputs and outputs, then sends the outputs. */
typedef long (*rvl_mprocfunction)(void *box, t_rvl_box *state);

/* Adds the wrapping messages to a box class whose record holds a t_rvl_box
   at `offset`; `mproc`, when not null, runs in place of the default
   calculation. 0, or -1 when the operator class is missing. */
KIV_EXPORT long rvl_box_wrap(kivclass *boxclass, symbol *opname, size_t offset,
                             rvl_mprocfunction mproc);
/* Fills the box's state: the operator object from the creation arguments
   before the first "@", its inlets, outlets and matrices, then the "@name
   values" arguments. 0; non-zero when the operator cannot be made (its
   error has been posted and nothing is left to free). */
KIV_EXPORT long rvl_box_setup(void *box, long argc, atom *argv);
/* Frees what rvl_box_setup made. */
KIV_EXPORT void rvl_box_free(void *box);
/* The box's state, or null when the box's class is not wrapped. */
KIV_EXPORT t_rvl_box *rvl_box_state(void *box);
/* Runs the default calculation and sends the outputs; the result code. */
KIV_EXPORT long rvl_box_calc(void *box);
/* Sends each output matrix's name out of its outlet. */
KIV_EXPORT void rvl_box_outputmatrices(void *box);
/* Reports a result code as "NAME: TEXT" on the console, naming the box. */
KIV_EXPORT void rvl_box_reporterror(void *box, long code);

KIV_END_C

#endif
