/* The XML tree: documents, elements, attributes, text, comments and CDATA
   sections as objects of six "nobox" classes, parsed with expat from files
   or buffers and written back in a plain indented layout or in the
   reference-page layout that keeps inline markup on one line. Node values
   are atoms or text. A node owns its children and attributes, so freeing a
   document frees its tree. Child edits run inside the global critical
   region; everything else belongs to the main thread. */
#ifndef KIV_XMLTREE_H
#define KIV_XMLTREE_H

#include <stddef.h>

#include "kiv/atom.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/sysfile.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Value kinds. */
enum { XMLTREE_VALUE_NONE = 0, XMLTREE_VALUE_ATOMS = 1, XMLTREE_VALUE_TEXT = 2 };

/* The fields every node class starts with; each is also an attribute. */
typedef struct _xmltree_node {
  object ob;
  symbol *name; /* tag or attribute name; the type word otherwise */
  atom *value;  /* kind 1: the value atoms, owned */
  int64_t value_count;
  char *value_text; /* kind 2: the value text, owned */
  symbol *type;     /* "document", "element", ... */
  struct _xmltree_node *parent;
  t_linklist *children; /* owned; null until the first child */
  struct _xmltree_node *firstchild;
  struct _xmltree_node *lastchild;
  struct _xmltree_node *previoussibling;
  struct _xmltree_node *nextsibling;
  t_linklist *attributes;              /* owned; null until the first attribute */
  struct _xmltree_node *ownerdocument; /* null for a document */
  char value_kind;                     /* XMLTREE_VALUE_... */
} t_xmltree_node;

/* Text, comment and CDATA nodes. */
typedef struct _xmltree_charnode {
  t_xmltree_node node;
  int64_t length;
  char *data; /* owned, terminated */
} t_xmltree_charnode;
typedef t_xmltree_charnode t_xmltree_text;
typedef t_xmltree_charnode t_xmltree_comment;
typedef t_xmltree_charnode t_xmltree_cdata;

typedef struct _xmltree_attribute {
  t_xmltree_node node;
  int64_t specified; /* 1 for attributes read from a file */
} t_xmltree_attribute;

typedef struct _xmltree_element {
  t_xmltree_node node;
  char reserved; /* always 0 */
} t_xmltree_element;

typedef struct _xmltree_document {
  t_xmltree_node node;
  symbol *filename;
  short path;
  t_xmltree_node *cursor; /* during a parse only */
  int64_t depth;          /* during a parse only */
  char header;            /* write the XML declaration */
  symbol *encoding;       /* "utf-8", "utf-16", "iso-8859-1", "us-ascii" */
  char pi;                /* write the processing instruction */
  symbol *pi_target;
  symbol *pi_data;
  object *converter; /* during a write only */
} t_xmltree_document;

KIV_STATIC_ASSERT(offsetof(t_xmltree_node, name) == 32, "node.name");
KIV_STATIC_ASSERT(offsetof(t_xmltree_node, value) == 40, "node.value");
KIV_STATIC_ASSERT(offsetof(t_xmltree_node, value_count) == 48, "node.value_count");
KIV_STATIC_ASSERT(offsetof(t_xmltree_node, value_text) == 56, "node.value_text");
KIV_STATIC_ASSERT(offsetof(t_xmltree_node, type) == 64, "node.type");
KIV_STATIC_ASSERT(offsetof(t_xmltree_node, parent) == 72, "node.parent");
KIV_STATIC_ASSERT(offsetof(t_xmltree_node, children) == 80, "node.children");
KIV_STATIC_ASSERT(offsetof(t_xmltree_node, attributes) == 120, "node.attributes");
KIV_STATIC_ASSERT(offsetof(t_xmltree_node, ownerdocument) == 128, "node.ownerdocument");
KIV_STATIC_ASSERT(offsetof(t_xmltree_node, value_kind) == 136, "node.value_kind");
KIV_STATIC_ASSERT(sizeof(t_xmltree_node) == 144, "node size");
KIV_STATIC_ASSERT(offsetof(t_xmltree_charnode, length) == 144, "charnode.length");
KIV_STATIC_ASSERT(offsetof(t_xmltree_charnode, data) == 152, "charnode.data");
KIV_STATIC_ASSERT(offsetof(t_xmltree_attribute, specified) == 144, "attribute.specified");
KIV_STATIC_ASSERT(offsetof(t_xmltree_document, filename) == 144, "document.filename");

/* Plain text taken out of markup by xmltree_text_collect. */
typedef struct _xmltree_textbuffer {
  char *text;
  long capacity; /* bytes, the terminator included */
  long length;
} t_xmltree_textbuffer;

typedef long (*xmltree_comparefn)(void *a, void *b);

/* The six classes; from the object layer's start-up. */
KIV_EXPORT void xmltree_init(void);

/* Constructors and destructors of the node classes. A constructor makes a
   node that belongs to no document and no tree; a destructor releases what
   the node owns (value, children, attributes, data) and is called by
   object_free, which is how a node is freed. */
/* Makes a freshly allocated object of a node class a node: its class's type
   word as type, the empty name (the type word for a character node), no
   value, no relatives; returns x. */
KIV_EXPORT t_xmltree_node *xmltree_node_new(t_xmltree_node *x);
KIV_EXPORT void xmltree_node_free(t_xmltree_node *x);
/* As xmltree_node_new, and no data. */
KIV_EXPORT t_xmltree_charnode *xmltree_charnode_new(t_xmltree_charnode *x);
KIV_EXPORT void xmltree_charnode_free(t_xmltree_charnode *x);
KIV_EXPORT void xmltree_document_free(t_xmltree_document *x);
/* A new element named tag. */
KIV_EXPORT t_xmltree_element *xmltree_element_new(symbol *tag);
KIV_EXPORT void xmltree_element_free(t_xmltree_element *x);
/* A new attribute named name, with no value. */
KIV_EXPORT t_xmltree_attribute *xmltree_attribute_new(symbol *name);
KIV_EXPORT void xmltree_attribute_free(t_xmltree_attribute *x);
/* New character nodes without data. */
KIV_EXPORT t_xmltree_text *xmltree_text_new(void);
KIV_EXPORT void xmltree_text_free(t_xmltree_text *x);
KIV_EXPORT t_xmltree_comment *xmltree_comment_new(void);
KIV_EXPORT void xmltree_comment_free(t_xmltree_comment *x);
KIV_EXPORT t_xmltree_cdata *xmltree_cdata_new(void);
KIV_EXPORT void xmltree_cdata_free(t_xmltree_cdata *x);

/* Adds the node messages and attributes to a class; the character-node
   interface adds those and the character data messages and "length". */
KIV_EXPORT void xmltree_node_addinterface(kivclass *c);
KIV_EXPORT void xmltree_charnode_addinterface(kivclass *c);
/* The "filename" attribute's setter: the first atom's symbol, or the empty
   symbol without atoms. */
KIV_EXPORT long xmltree_document_filename(t_xmltree_document *x, void *attr, long count,
                                          atom *atoms);
/* Compare functions for xmltree_node_sortchildlist and the list calls:
   non-zero when a's name sorts before b's or equals it, so sorts are stable. */
KIV_EXPORT long xmltree_element_symcompare(void *a, void *b);
KIV_EXPORT long xmltree_attr_symcompare(void *a, void *b);

/* Tree operations: 0, or -1 where stated. */
KIV_EXPORT long xmltree_node_appendchild(t_xmltree_node *x, t_xmltree_node *child);
KIV_EXPORT long xmltree_node_insertbefore(t_xmltree_node *x, t_xmltree_node *child,
                                          t_xmltree_node *ref);
KIV_EXPORT long xmltree_node_replacechild(t_xmltree_node *x, t_xmltree_node *child,
                                          t_xmltree_node *old);
KIV_EXPORT long xmltree_node_removechild(t_xmltree_node *x, t_xmltree_node *child);
KIV_EXPORT long xmltree_node_removeallchildren(t_xmltree_node *x);
KIV_EXPORT long xmltree_node_haschildnodes(t_xmltree_node *x);
KIV_EXPORT long xmltree_node_sortchildlist(t_xmltree_node *x, xmltree_comparefn compare);
KIV_EXPORT void *xmltree_node_clonenode(t_xmltree_node *x, long deep);
/* New lists of tree nodes (release with linklist_chuck), or null when none. */
KIV_EXPORT t_linklist *xmltree_element_getchildrenbytagname(t_xmltree_node *x, symbol *tag);
KIV_EXPORT t_linklist *xmltree_element_getelementsbytagname(t_xmltree_node *x, symbol *tag);
KIV_EXPORT t_linklist *xmltree_document_getelementsbytagname(t_xmltree_node *x, symbol *tag);

/* Creation: the document owns what it makes; nothing is in the tree yet. */
KIV_EXPORT t_xmltree_document *xmltree_document_new(void);
KIV_EXPORT t_xmltree_element *xmltree_document_createelement(t_xmltree_document *x, symbol *tag);
KIV_EXPORT t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *x,
                                                                 symbol *name);
KIV_EXPORT t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *x, const char *text);
KIV_EXPORT t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *x,
                                                             const char *text);
KIV_EXPORT t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *x,
                                                                const char *text);
KIV_EXPORT long xmltree_document_createheader(t_xmltree_document *x, symbol *encoding);
KIV_EXPORT long xmltree_document_createprocessinginstruction(t_xmltree_document *x, symbol *target,
                                                             symbol *data);

/* Attributes of elements. */
KIV_EXPORT t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_node *x, symbol *name);
KIV_EXPORT long xmltree_element_setattributenode(t_xmltree_node *x, t_xmltree_attribute *attr);
KIV_EXPORT long xmltree_element_removeattributenode(t_xmltree_node *x, t_xmltree_attribute *attr);
KIV_EXPORT long xmltree_element_removeattribute(t_xmltree_node *x, symbol *name);
KIV_EXPORT long xmltree_element_getattribute(t_xmltree_node *x, symbol *name, long *count,
                                             atom **atoms);
KIV_EXPORT long xmltree_element_setattribute(t_xmltree_node *x, symbol *name, long count,
                                             atom *atoms);
KIV_EXPORT int64_t xmltree_element_getattribute_long(t_xmltree_node *x, symbol *name);
KIV_EXPORT float xmltree_element_getattribute_float(t_xmltree_node *x, symbol *name);
KIV_EXPORT symbol *xmltree_element_getattribute_sym(t_xmltree_node *x, symbol *name);
KIV_EXPORT long xmltree_element_getattribute_long_array(t_xmltree_node *x, symbol *name, long room,
                                                        int64_t *values);
KIV_EXPORT long xmltree_element_getattribute_float_array(t_xmltree_node *x, symbol *name, long room,
                                                         float *values);
KIV_EXPORT long xmltree_element_getattribute_sym_array(t_xmltree_node *x, symbol *name, long room,
                                                       symbol **values);
KIV_EXPORT long xmltree_element_setattribute_long(t_xmltree_node *x, symbol *name, int64_t value);
KIV_EXPORT long xmltree_element_setattribute_float(t_xmltree_node *x, symbol *name, float value);
KIV_EXPORT long xmltree_element_setattribute_sym(t_xmltree_node *x, symbol *name, symbol *value);
KIV_EXPORT long xmltree_element_setattribute_long_array(t_xmltree_node *x, symbol *name, long count,
                                                        const int64_t *values);
KIV_EXPORT long xmltree_element_setattribute_float_array(t_xmltree_node *x, symbol *name,
                                                         long count, const float *values);
KIV_EXPORT long xmltree_element_setattribute_sym_array(t_xmltree_node *x, symbol *name, long count,
                                                       symbol **values);

/* Node values; the attribute argument is that of an attribute getter or
   setter and is not read. */
KIV_EXPORT long xmltree_node_nodevalue(t_xmltree_node *x, void *attr, long count, atom *atoms);
KIV_EXPORT long xmltree_node_getnodevalue(t_xmltree_node *x, void *attr, long *count, atom **atoms);
KIV_EXPORT long xmltree_node_setnodevalasstring(t_xmltree_node *x, const char *text);
KIV_EXPORT long xmltree_node_getnodevalasstring(t_xmltree_node *x, long *size, char **text);
KIV_EXPORT long xmltree_node_nodevalue_long(t_xmltree_node *x, int64_t value);
KIV_EXPORT long xmltree_node_nodevalue_float(t_xmltree_node *x, float value);
KIV_EXPORT long xmltree_node_nodevalue_sym(t_xmltree_node *x, symbol *value);
KIV_EXPORT long xmltree_node_nodevalue_long_array(t_xmltree_node *x, long count,
                                                  const int64_t *values);
KIV_EXPORT long xmltree_node_nodevalue_float_array(t_xmltree_node *x, long count,
                                                   const float *values);
KIV_EXPORT long xmltree_node_nodevalue_sym_array(t_xmltree_node *x, long count, symbol **values);
KIV_EXPORT int64_t xmltree_node_getnodevalue_long(t_xmltree_node *x);
KIV_EXPORT float xmltree_node_getnodevalue_float(t_xmltree_node *x);
KIV_EXPORT symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *x);
KIV_EXPORT long xmltree_node_getnodevalue_long_array(t_xmltree_node *x, long room, int64_t *values);
KIV_EXPORT long xmltree_node_getnodevalue_float_array(t_xmltree_node *x, long room, float *values);
KIV_EXPORT long xmltree_node_getnodevalue_sym_array(t_xmltree_node *x, long room, symbol **values);
/* The atoms' text form in a new block (sysmem_freeptr). */
KIV_EXPORT char *xmltree_atoms_totext(long count, const atom *atoms);

/* Character data of text, comment and CDATA nodes. */
KIV_EXPORT long xmltree_charnode_appenddata(t_xmltree_charnode *x, const char *text);
KIV_EXPORT long xmltree_charnode_insertdata(t_xmltree_charnode *x, long offset, const char *text);
KIV_EXPORT long xmltree_charnode_deletedata(t_xmltree_charnode *x, long offset, long count);
KIV_EXPORT long xmltree_charnode_replacedata(t_xmltree_charnode *x, long offset, long count,
                                             const char *text);
KIV_EXPORT char *xmltree_charnode_substringdata(t_xmltree_charnode *x, long offset, long count);
/* Splitting is not offered: both do nothing and answer null. */
KIV_EXPORT void *xmltree_text_splittext(t_xmltree_charnode *x, long offset);
KIV_EXPORT void *xmltree_cdata_splittext(t_xmltree_charnode *x, long offset);

/* Files and buffers. */
KIV_EXPORT long xmltree_document_read(t_xmltree_document *x, symbol *s, long argc, atom *argv);
KIV_EXPORT long xmltree_document_read_frombuffer(t_xmltree_document *x, const char *text,
                                                 long length);
KIV_EXPORT long xmltree_document_parse(t_xmltree_document *x, const char *text, long length,
                                       const char *label);
KIV_EXPORT long xmltree_document_write(t_xmltree_document *x, symbol *s, long argc, atom *argv);
KIV_EXPORT long xmltree_document_write_refpage(t_xmltree_document *x, symbol *s, long argc,
                                               atom *argv);
/* The parse callbacks, with the signatures of expat's handlers and the
   document as user data. They build the tree at the document's parse cursor
   (the document itself when no parse is under way) exactly as
   xmltree_document_parse does, nesting limit aside. */
/* A new element with its attributes (name, value pairs up to a null name;
   values as text, "specified" 1) appended at the cursor; it becomes the
   cursor one level deeper. */
KIV_EXPORT void xmltree_document_xmlparse_element_start(void *doc, const char *tag,
                                                        const char **atts);
/* The cursor moves up to its parent, one level less deep. */
KIV_EXPORT void xmltree_document_xmlparse_element_end(void *doc, const char *tag);
/* Appended to the cursor when it is a CDATA section, else to the cursor's
   last child when that is text, else as a new text node. */
KIV_EXPORT void xmltree_document_xmlparse_characterdata(void *doc, const char *text, int length);
/* A new empty CDATA section appended at the cursor becomes the cursor. */
KIV_EXPORT void xmltree_document_xmlparse_cdata_start(void *doc);
KIV_EXPORT void xmltree_document_xmlparse_cdata_end(void *doc);
/* A new comment with the text appended at the cursor. */
KIV_EXPORT void xmltree_document_xmlparse_comment(void *doc, const char *text);
/* Ignore what they are given. */
KIV_EXPORT void xmltree_document_xmlparse_default(void *doc, const char *text, int length);
KIV_EXPORT void xmltree_document_xmlparse_doctype_start(void *doc, const char *name,
                                                        const char *sysid, const char *pubid,
                                                        int has_internal_subset);
KIV_EXPORT void xmltree_document_xmlparse_doctype_end(void *doc);
/* One node and its descendants in the plain layout, in UTF-8. */
KIV_EXPORT long xmltree_node_write(t_xmltree_node *x, t_filehandle file, long depth);
KIV_EXPORT long xmltree_document_print(t_xmltree_document *x);
/* New texts, or null when there is nothing to change. */
KIV_EXPORT char *xmltree_convert_entities(const char *text, long *length);
KIV_EXPORT char *xmltree_unconvert_entities(const char *text, long *length);
KIV_EXPORT long xmltree_text_collect(t_xmltree_node *x, t_xmltree_textbuffer *buffer);

KIV_END_C

#endif
