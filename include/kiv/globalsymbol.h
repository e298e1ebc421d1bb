/* Global symbols, symbol objects and single copies.
   - A global symbol publishes one object under a global name for its class;
     referrers attach to the shared binding record, hear when an object binds
     ("globalsymbol_binding") or unbinds ("globalsymbol_unbinding"), and hear
     what the bound object broadcasts through the name. Records are used by
     one thread at a time (no lock).
   - A symbol object wraps a symbol with a flags word and a data word so that
     symbols can be kept in a linked list and found with a match function.
   - Single copies open a document file once; a second request brings the
     open copy forward. */
#ifndef KIV_GLOBALSYMBOL_H
#define KIV_GLOBALSYMBOL_H

#include <stddef.h>

#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The object bound to the name for that class (null when none yet); the
   client is attached to the binding either way. Nothing for an empty name. */
KIV_EXPORT void *globalsymbol_reference(object *client, const char *name, const char *classname);
KIV_EXPORT void globalsymbol_dereference(object *client, const char *name, const char *classname);
/* 0, or -1 for an empty name or a name bound for another class. */
KIV_EXPORT long globalsymbol_bind(object *x, const char *name);
/* Only the bound object itself unbinds. */
KIV_EXPORT void globalsymbol_unbind(object *x, const char *name);
/* Sends message and data to the referrers of the name for x's class. */
KIV_EXPORT void globalsymbol_notify(object *x, const char *name, symbol *message, void *data);
/* The bindings key of a name and class name; distinct pairs give distinct
   keys. Null when the pair is too long to bind. */
KIV_EXPORT symbol *globalsymbol_hash(const char *name, const char *classname);

/* The symbol object (class "symobject" in "nobox"). */
typedef struct _symobject {
  object ob;
  symbol *sym;   /* never null: the empty symbol when none was given */
  int64_t flags; /* the caller's, 0 at creation */
  void *data;    /* the caller's, 0 at creation */
} t_symobject;

KIV_STATIC_ASSERT(offsetof(t_symobject, sym) == 32, "symobject.sym");
KIV_STATIC_ASSERT(offsetof(t_symobject, flags) == 40, "symobject.flags");
KIV_STATIC_ASSERT(offsetof(t_symobject, data) == 48, "symobject.data");
KIV_STATIC_ASSERT(sizeof(t_symobject) == 56, "symobject size");

/* A new symbol object holding sym (null: the empty symbol); null when memory
   runs out. */
KIV_EXPORT t_symobject *symobject_new(symbol *sym);
/* A match function for linklist_findfirst and linklist_findall. */
KIV_EXPORT long symobject_linklist_match(void *x, void *sym);

KIV_END_C

/* Loading a document once is the document loader's (kiv/docloader.h); code
   outside the kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/docloader.h"
#endif

#endif
