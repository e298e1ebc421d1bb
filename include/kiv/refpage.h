/* Reference pages: one XML document per object class ("NAME.kivref.xml",
   found by file name on the search path; the program's own pages live in
   share/kiv/reference), read into a dictionary, generated from a class's
   own messages, attributes, inlets and outlets, and merged with the
   hand-written texts of an edits document. Page dictionaries are read on
   first need and cached until shutdown. Main thread only, no locks. */
#ifndef KIV_REFPAGE_H
#define KIV_REFPAGE_H

#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/types.h"
#include "kiv/xmltree.h"

KIV_BEGIN_C

/* The event context kind under which a reference is opened for an object;
   object_refpage_contextdictionary finds the newest one. */
enum { EVENTCONTEXT_CLASS_REFERENCE = 12 };

/* Flags of object_refpage_messlist. */
enum {
  REFPAGE_MESSLIST_LEVEL1 = 0x1,     /* also filter the editor's own messages */
  REFPAGE_MESSLIST_MATRIX = 0x2,     /* matrix-extension rules */
  REFPAGE_MESSLIST_PRIVATE = 0x4,    /* admit documented private entries */
  REFPAGE_MESSLIST_GROUP = 0x8,      /* admit the matrix group messages */
  REFPAGE_MESSLIST_IS3D = 0x10,      /* the object belongs to the 3D group */
  REFPAGE_MESSLIST_ISMOP = 0x20,     /* the object is a matrix operator */
  REFPAGE_MESSLIST_GROUP3D = 0x40,   /* admit the 3D group's messages */
  REFPAGE_MESSLIST_GROUPMOP = 0x80,  /* admit the operator's "clear" and "bang" */
  REFPAGE_MESSLIST_ONLYGROUP = 0x100 /* admit group messages only */
};

/* The page reader. */
/* A new dictionary of the class's page (the caller frees it), or null when
   there is no page, it does not parse or it has no "oqzobject" element. */
KIV_EXPORT t_dictionary *object_refpage_getdictionary(symbol *classname);
/* The same from a page held in memory (no "reffile" entry); null when the
   text does not parse or holds no "oqzobject" element. */
KIV_EXPORT t_dictionary *object_refpage_dictionary_frombuffer(const char *text, long length,
                                                              symbol *classname);
/* A new string (sysmem_freeptr) of the element's text: plain with xml 0,
   its XML form with xml 1; null when empty or holding "TEXT_HERE". *size
   (when given) receives the size with the terminator. */
KIV_EXPORT char *object_refpage_xmltree_text_fromelement(t_xmltree_node *element, long *size,
                                                         long xml);
/* The file name of a page: the page name with "%" and "/" written as
   "%25" and "%2F" (so every class name gives one plain file name), then
   the suffix (".kivref.xml" or "_ref.xml"). 0, or -1 when it does not fit. */
KIV_EXPORT long object_refpage_filename(symbol *pagename, const char *suffix, char *out, long room);

/* Lookups. */
/* Start-up and shutdown of the page cache; both may be called again. */
KIV_EXPORT void object_refpage_init(void);
KIV_EXPORT void object_refpage_free(void);
/* The page name of a class name: "jpatcher" is "patcher", a name the name
   table gives a help name for is that name, the legacy movie names stay. */
KIV_EXPORT symbol *object_refpage_objname2objname(symbol *name);
/* The cached page dictionary of a class (owned by the cache: never freed
   by the caller), or null when the class has no page. */
KIV_EXPORT t_dictionary *object_refpage_get_class_info(kivclass *c);
KIV_EXPORT t_dictionary *object_refpage_get_class_info_fromclassname(symbol *classname);
/* As above; the name space is not used (pages are named by class only). */
KIV_EXPORT t_dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *classname,
                                                                        symbol *name_space);
/* The entry of one message ("methods"), attribute ("attributes"),
   argument ("objargs") or see-also ("seealsos") of the object's page, as
   cached; null when missing. */
KIV_EXPORT t_dictionary *object_refpage_get_fallback_dictionary_item(object *x, symbol *section,
                                                                     symbol *item);
/* The digest of a class's page, or null; the text stays valid until
   object_refpage_free. */
KIV_EXPORT const char *object_refpage_digest(symbol *classname);
/* The object's "refpagename" answer into buffer (512 bytes), or 0 without
   that method (the buffer untouched). The name space is not used. */
KIV_EXPORT long object_getrefpagename(object *x, symbol *name_space, char *buffer);
KIV_EXPORT long object_queryrefpagename(object *x, char *buffer);
/* The cached dictionary of the object whose reference is being opened (the
   newest event context of kind EVENTCONTEXT_CLASS_REFERENCE), or null. */
KIV_EXPORT t_dictionary *object_refpage_contextdictionary(void);
/* The class's attribute names in a new array (sysmem_freeptr) and their
   count; a class without attribute support leaves both untouched. 0. */
KIV_EXPORT long class_attr_getnames(kivclass *c, long *count, symbol ***names);
/* 1 when the method object is "undocumented", "obsolete", or undocumented
   for the object's help name ("undocumentedfor"); else 0. */
KIV_EXPORT long object_refpage_method_is_undocumented(object *x, object *method_object);
/* 1 when the method object's "groupreference" attribute is non-zero. */
KIV_EXPORT long object_refpage_method_is_groupreference(object *x, object *method_object);
/* 1 when the message stays out of documentation at level 0 or 1. */
KIV_EXPORT long object_refpage_filter_message(object *x, messlist *entry, long level);
/* Appends to *result (made when null) the documentable entries 1 .. count-1
   of the message list, each selector once; 0, or -1 without list, count or
   result pointer. The list holds the class's own entries. */
KIV_EXPORT long object_refpage_messlist(kivclass *c, object *x, messlist *list, long count,
                                        t_linklist **result, long flags);
/* Non-zero when a sorts before or with b: "bang", "int", "float", "list",
   "anything", then the others in byte order. */
KIV_EXPORT long object_refpage_messlist_sort(void *a, void *b);
/* Non-zero when the entry's selector is the symbol. */
KIV_EXPORT long object_refpage_find_by_messlistsym(void *entry, void *selector);

/* Generation. */
/* Builds the page of the class (with an instance and its box, both may be
   null) into the empty document; final selects the generated-page notice
   over the fill-in note. 0, or -1 without class or document. */
KIV_EXPORT long object_refpage_generate(kivclass *c, object *x, object *box, symbol *classname,
                                        t_xmltree_document *doc, long final);
/* The attribute list of the class (box attributes only on the "jbox" page),
   sorted by name; null when no attribute is documented. */
KIV_EXPORT t_xmltree_node *object_refpage_attributelist(kivclass *c, object *x,
                                                        t_xmltree_document *doc,
                                                        t_xmltree_node *parent, long jbox_page,
                                                        long flags);
/* Element helpers: the first direct child with the tag, else a new one. */
KIV_EXPORT t_xmltree_node *object_refpage_addelement(t_xmltree_document *doc,
                                                     t_xmltree_node *parent, symbol *tag);
/* The direct child with the tag whose "name" is name, else a new one. */
KIV_EXPORT t_xmltree_node *object_refpage_addelement_nameattr(t_xmltree_document *doc,
                                                              t_xmltree_node *parent, symbol *tag,
                                                              symbol *name);
/* The child with the tag holding one text node: the text escaped, or
   "TEXT_HERE" without one; an existing text is kept. */
KIV_EXPORT t_xmltree_node *object_refpage_addtext(t_xmltree_document *doc, t_xmltree_node *parent,
                                                  symbol *tag, const char *text);
/* A named child holding the text; a placeholder text of a same-named child
   is replaced, an equal text (ignoring case) is kept. */
KIV_EXPORT t_xmltree_node *object_refpage_addtext_nameattr(t_xmltree_document *doc,
                                                           t_xmltree_node *parent, symbol *tag,
                                                           symbol *name, const char *text);
/* A deep copy of a text, comment, CDATA or element node made in doc. */
KIV_EXPORT t_xmltree_node *object_refpage_xmltree_clone(t_xmltree_document *doc,
                                                        t_xmltree_node *node);
/* Adds the class's object-browser categories as "tag" metadata; the count. */
KIV_EXPORT long object_refpage_insert_finderdata(t_xmltree_document *doc, t_xmltree_node *list,
                                                 symbol *classname);

/* Batches and merging. */
/* Merges the edits into the generated document; 0, or -1 without both. */
KIV_EXPORT long object_refpage_merge(t_xmltree_document *generated, t_xmltree_document *edits);
/* Generates the page of one class instantiated in the patcher, merges the
   edits document when given and writes "%s.kivref.xml" (merged) or
   "%s_ref.xml" into the folder (a full path name). 0, or -1 with a console line. */
KIV_EXPORT long object_refpage_writepage(object *patcher, symbol *classname,
                                         t_xmltree_document *edits, const char *folder);
/* One page per class of the built-in list: the edits of each class are the
   "oqzobject" element named after it in the edits file (may be null or
   hold none); pages go into the folder. The number of pages written. */
KIV_EXPORT long object_refpage_fromlist(long count, symbol **classnames, t_xmltree_document *edits,
                                        const char *folder);
/* The documentation window's pages of the reference pages in the folder
   pages ("*.kivref.xml"): "index.html" listing them all and one page each
   in its "ref" folder, written into folder (made when missing). The number
   of pages written, or -1 when the index could not be. */
KIV_EXPORT long object_refpage_writehtml(const char *pages, const char *folder);
/* One page per class into the destination folder: kind 1 every registered
   box class and "jbox", kind 0 the externals of a folder the user chooses,
   kinds 2-4 those of the named folders of externals (a folder that does not
   resolve is asked for), kind 5 the host edition's classes. With merge each
   class's "NAME_ref.xml" of the source folder is merged in and
   "NAME.kivref.xml" written, and kinds 4 and 5 pass their hand-made pages
   along; without it "NAME_ref.xml". A source or destination path name that
   is not given or does not resolve is asked for; cancelling ends the batch.
   The number of pages written. The first argument is not used. */
KIV_EXPORT long object_refpage_fromfolder(object *unused, long kind, long merge, symbol *source,
                                          symbol *destination);
/* Passes a hand-made page from the source to the destination folder under
   the new name: read and written again as a reference page with rewrite,
   else copied. 0, or -1 when the source file is missing or does not read. */
KIV_EXPORT long object_refpage_manual_merge(short source, short destination, const char *name,
                                            const char *newname, long rewrite);
/* The names of every registered "box" class in byte order, a new array
   (sysmem_freeptr); the count. */
KIV_EXPORT long object_refpage_boxclassnames(symbol ***names);

KIV_END_C

#endif
