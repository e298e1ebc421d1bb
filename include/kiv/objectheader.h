/* The object header every instance starts with, and its magic word, and the
   class record with the message list the header points into: the records
   the value layer's containers embed, test and fill, apart from the calls of
   kiv/object.h and kiv/class.h that make classes and objects. */
#ifndef KIV_OBJECTHEADER_H
#define KIV_OBJECTHEADER_H

#include <stddef.h>

#include "kiv/types.h"

KIV_BEGIN_C

/* The object header. Objects of a tiny class have only the first two
   words; their body follows at once. */
struct object {
  messlist *messages; /* entry 1 of the class's message list */
  int64_t magic;      /* OBJECT_MAGIC while the object exists, 0 once released */
  void *inlets;       /* first inlet record, or null */
  void *outlets;      /* first outlet, or null */
};

KIV_STATIC_ASSERT(sizeof(object) == 32, "object header is four words");
KIV_STATIC_ASSERT(offsetof(object, messages) == 0, "object.messages");
KIV_STATIC_ASSERT(offsetof(object, magic) == 8, "object.magic");
KIV_STATIC_ASSERT(offsetof(object, inlets) == 16, "object.inlets");
KIV_STATIC_ASSERT(offsetof(object, outlets) == 24, "object.outlets");

/* The two-word header of tiny objects. */
#define OBJECT_TINY_HEADER_SIZE 16
#define OBJECT_MAGIC 0x68CEBD9B

struct _hashtab;

/* One message of a class: its selector, its function and up to seven
   argument type codes ended by 0 (the eighth byte is always 0). */
struct messlist {
  symbol *selector;
  method function;
  char types[8];
};

/* The class record. The field order is an interface: externals compile
   against it. */
struct kivclass {
  symbol *name;
  void *reserved; /* always null; keeps its place */
  method free_method;
  int64_t instance_size; /* bytes per instance, header included */
  char tiny;             /* two-word header, no inlets/outlets */
  char noinlet;          /* no automatic first inlet */
  symbol *file_name;
  messlist *new_entry; /* constructor: class name, new function, types */
  method menu_method;
  uint64_t flags;        /* CLASS_FLAG_... */
  int64_t message_count; /* entries, header and terminator included */
  messlist *message_list;
  struct _hashtab *attributes;
  struct _hashtab *extra;   /* named per-class data */
  int64_t obex_offset;      /* >0 word offset, 0 first inlet, <0 none */
  struct _hashtab *methods; /* selector -> method object, set at registration */
  method attr_get_method;   /* 0 not looked up, (method)-1 none */
  method attr_gettarget_method;
  method attr_getnames_method;
  kivclass *superclass;
};

KIV_STATIC_ASSERT(sizeof(messlist) == 24, "messlist is three words");
KIV_STATIC_ASSERT(offsetof(messlist, selector) == 0, "messlist.selector");
KIV_STATIC_ASSERT(offsetof(messlist, function) == 8, "messlist.function");
KIV_STATIC_ASSERT(offsetof(messlist, types) == 16, "messlist.types");
KIV_STATIC_ASSERT(offsetof(kivclass, name) == 0, "kivclass.name");
KIV_STATIC_ASSERT(offsetof(kivclass, reserved) == 8, "kivclass.reserved");
KIV_STATIC_ASSERT(offsetof(kivclass, free_method) == 16, "kivclass.free_method");
KIV_STATIC_ASSERT(offsetof(kivclass, instance_size) == 24, "kivclass.instance_size");
KIV_STATIC_ASSERT(offsetof(kivclass, tiny) == 32, "kivclass.tiny");
KIV_STATIC_ASSERT(offsetof(kivclass, noinlet) == 33, "kivclass.noinlet");
KIV_STATIC_ASSERT(offsetof(kivclass, file_name) == 40, "kivclass.file_name");
KIV_STATIC_ASSERT(offsetof(kivclass, new_entry) == 48, "kivclass.new_entry");
KIV_STATIC_ASSERT(offsetof(kivclass, menu_method) == 56, "kivclass.menu_method");
KIV_STATIC_ASSERT(offsetof(kivclass, flags) == 64, "kivclass.flags");
KIV_STATIC_ASSERT(offsetof(kivclass, message_count) == 72, "kivclass.message_count");
KIV_STATIC_ASSERT(offsetof(kivclass, message_list) == 80, "kivclass.message_list");
KIV_STATIC_ASSERT(offsetof(kivclass, attributes) == 88, "kivclass.attributes");
KIV_STATIC_ASSERT(offsetof(kivclass, extra) == 96, "kivclass.extra");
KIV_STATIC_ASSERT(offsetof(kivclass, obex_offset) == 104, "kivclass.obex_offset");
KIV_STATIC_ASSERT(offsetof(kivclass, methods) == 112, "kivclass.methods");
KIV_STATIC_ASSERT(offsetof(kivclass, attr_get_method) == 120, "kivclass.attr_get_method");
KIV_STATIC_ASSERT(offsetof(kivclass, attr_gettarget_method) == 128,
                  "kivclass.attr_gettarget_method");
KIV_STATIC_ASSERT(offsetof(kivclass, attr_getnames_method) == 136, "kivclass.attr_getnames_method");
KIV_STATIC_ASSERT(offsetof(kivclass, superclass) == 144, "kivclass.superclass");
KIV_STATIC_ASSERT(sizeof(kivclass) == 152, "kivclass size");

/* The marker in the header entry of every class's message list: "obex" as a
   four-character code, first character in the most significant byte of the
   low 32 bits. The header's selector word is the class record; its function
   word belongs to the kernel (it names the class's method table for the
   lookup by name) and is never called. */
#define CLASS_MESSLIST_MARKER 0x6F626578

KIV_END_C

#endif
