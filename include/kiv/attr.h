/* Attribute objects: named, typed values of an object, read and written
   through a getter and a setter, optionally through a get filter and a set
   filter. Four classes differ in where the value lives: "attribute" (its own
   block, under its own mutex), "attr_offset" (a field of the owner),
   "attr_offset_array" (an array in the owner) and "attribute_threadspecific"
   (one integer per thread). All their messages are called directly only
   (type "cant"); the records below are an interface externals read. */
#ifndef KIV_ATTR_H
#define KIV_ATTR_H

#include <stddef.h>

#include "kiv/object.h"
#include "kiv/systhread.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Attribute flags. */
enum {
  ATTR_FLAG_NOGET = 0x1,
  ATTR_FLAG_NOSET = 0x2,
  ATTR_FLAG_NOUSERGET = 0x100,
  ATTR_FLAG_NOUSERSET = 0x200,
  ATTR_FLAG_GET_DEFER = 0x10000,
  ATTR_FLAG_GET_USURP = 0x20000,
  ATTR_FLAG_GET_DEFER_LOW = 0x40000,
  ATTR_FLAG_GET_USURP_LOW = 0x80000,
  ATTR_FLAG_SET_DEFER = 0x1000000,
  ATTR_FLAG_SET_USURP = 0x2000000,
  ATTR_FLAG_SET_DEFER_LOW = 0x4000000,
  ATTR_FLAG_SET_USURP_LOW = 0x8000000,
  ATTR_FLAG_BOXATTR = 0x10000000,
  ATTR_FLAG_TOUCHED = 0x20000000
};

/* get(owner, attr, &count, &atoms) and set(owner, attr, count, atoms). When
   both *count and *atoms are non-zero the getter fills the caller's array;
   otherwise it allocates (freed with sysmem_freeptr). */
typedef long (*attr_getter)(void *owner, void *attr, long *count, atom **atoms);
typedef long (*attr_setter)(void *owner, void *attr, long count, atom *atoms);

/* The record every attribute class starts with. */
typedef struct _attr {
  object ob;
  symbol *name;
  symbol *type;
  int64_t flags;
  method get;        /* never null after construction */
  method set;        /* never null after construction */
  object *filterget; /* owned */
  object *filterset; /* owned */
  void *reserved;
} t_attr;

typedef struct _attribute {
  t_attr attr;
  char *value;  /* size x element size bytes, or null */
  int64_t size; /* element count */
  t_systhread_mutex lock;
} t_attribute;

typedef struct _attr_offset {
  t_attr attr;
  int64_t offset; /* byte offset of the value in the owner */
} t_attr_offset;

typedef struct _attr_offset_array {
  t_attr attr;
  int64_t offset;      /* byte offset of element 0 in the owner */
  int64_t size;        /* most elements */
  int64_t offsetcount; /* byte offset of the owner's 64-bit count, 0 for none */
} t_attr_offset_array;

typedef struct _attribute_threadspecific {
  t_attr attr;
  object *values;      /* an atom array kept with the attribute, when that class exists */
  t_systhread_key key; /* the calling thread's value */
} t_attribute_threadspecific;

/* Filters: "attr_filter_clip" clips (and scales) numbers; "attr_filter_proc"
   hands the atoms to a function that may change them in place. */
typedef long (*attr_filter_procfn)(void *owner, void *attr, long count, atom *atoms);

typedef struct _attr_filter_clip {
  object ob;
  symbol *type;
  double scale;
  double min;
  double vav; /* the upper bound */
  char usescale;
  char usemin;
  char usemax;
} t_attr_filter_clip;

typedef struct _attr_filter_proc {
  object ob;
  method proc;
} t_attr_filter_proc;

KIV_STATIC_ASSERT(sizeof(t_attr) == 96, "attribute record");
KIV_STATIC_ASSERT(offsetof(t_attr, name) == 32, "t_attr.name");
KIV_STATIC_ASSERT(offsetof(t_attr, filterget) == 72, "t_attr.filterget");
KIV_STATIC_ASSERT(offsetof(t_attribute, value) == 96, "t_attribute.value");
KIV_STATIC_ASSERT(offsetof(t_attr_offset_array, offsetcount) == 112,
                  "t_attr_offset_array.offsetcount");

/* Makes the attribute classes; later calls do nothing. */
KIV_EXPORT void attr_init(void);

/* A new attribute of the name and type (null type: "atom") whose value it
   holds itself, get and set overriding its own access; null before attr_init
   or when memory runs out. */
KIV_EXPORT t_attr *attribute_new(const char *name, symbol *type, long flags, method get,
                                 method set);
/* A new attribute whose value is the field at offset in its object; null
   before attr_init or when memory runs out. */
KIV_EXPORT t_attr *attr_offset_new(const char *name, symbol *type, long flags, method get,
                                   method set, long offset);
/* A new attribute of up to size values at offset, their count at
   offsetcount; null before attr_init or when memory runs out. */
KIV_EXPORT t_attr *attr_offset_array_new(const char *name, symbol *type, long size, long flags,
                                         method get, method set, long offsetcount, long offset);
/* A new attribute holding one value per thread; null before attr_init or
   when memory runs out. */
KIV_EXPORT t_attr *attribute_threadspecific_new(const char *name, symbol *type, long flags,
                                                method get, method set);
/* A setter that calls the method object held in the attribute's own
   "typedfun" attribute with the atoms: 0, -2 for a null attribute. */
KIV_EXPORT long attr_typedfun_set(void *x, t_attr *attr, long count, atom *atoms);
/* A new clip filter clipping to 0..1 with no scale; null before the filter
   classes exist or when memory runs out. */
KIV_EXPORT t_attr_filter_clip *attr_filter_clip_new(void);
/* A new filter calling proc; null before the filter classes exist or when
   memory runs out. */
KIV_EXPORT t_attr_filter_proc *attr_filter_proc_new(method proc);

KIV_END_C

#endif
