/* Style objects: named sets of values for the style keys (fonts, colours,
   the background fill), optionally per object class, with a parent style.
   They live in three tables (local-and-library, factory, "ambergate") and
   are found by name from an object; the built-in default style "global"
   ends every chain. Their dictionary is the ".kivstyle" file format and the
   form saved in patchers. Main thread only. */
#ifndef KIV_STYLE_H
#define KIV_STYLE_H

#include "kiv/jgraphics.h"
#include "kiv/types.h"

typedef struct _dictionary t_dictionary;
typedef struct _style t_style;
typedef struct _jpopupmenu t_jpopupmenu;

KIV_BEGIN_C

/* Registers "style", "inheritab" and "filldemo", makes the tables and the
   default style and loads the style files; once. */
KIV_EXPORT void style_initclass(void);
/* A new style of that name, in no table, every key inheriting. */
KIV_EXPORT t_style *style_new(symbol *name);
/* The default style "global". */
KIV_EXPORT t_style *style_getdefault(void);

/* The style an object sees under the name: its patcher's local style, then
   a library, factory or ambergate style; null when none. */
KIV_EXPORT t_style *style_lookup(object *x, symbol *name);
/* The patcher an object's local styles belong to, or null. */
KIV_EXPORT object *style_getowner(object *x);
/* "%p|||%s" from the object's owner and the name; the name alone without
   an owner. */
KIV_EXPORT symbol *style_localkey(object *x, symbol *name);
/* Names, sorted, in a new array the caller frees (no array for none): the
   local styles of the object's owner, or the library styles for null. */
KIV_EXPORT void style_getlocalnames(object *x, long *count, symbol ***names);
KIV_EXPORT void style_getfactorynames(long *count, symbol ***names);
KIV_EXPORT void style_getambergatenames(long *count, symbol ***names);
KIV_EXPORT long style_isfactory(symbol *name);

/* Stores a style in the local-and-library table: under owner's local key,
   or as a library style with a null owner. The table owns it; a style
   stored before under that key is freed. */
KIV_EXPORT long style_store(object *owner, t_style *s);
/* Frees every local style of the patcher (it is going away). */
KIV_EXPORT void style_dropowner(object *patcher);

/* A style's value for the key: 0 with the atoms, -1 when it holds none.
   With *count > 0 and *atoms set the caller's array is filled (at most
   *count atoms); otherwise a new array is made that the caller frees. */
KIV_EXPORT long style_getvalue(t_style *s, symbol *key, symbol *attrname, symbol *classname,
                               long *count, atom **atoms, object *requester);
KIV_EXPORT long style_setvalue(t_style *s, symbol *key, symbol *classname, long count, atom *atoms);
KIV_EXPORT long style_copyvalues(t_style *src, t_style *dst);
KIV_EXPORT long style_equal(t_style *a, t_style *b);
KIV_EXPORT long style_defaultcolor(const char *attrname, t_jrgba *out);

/* The style dictionary: written into d, or read into a new style that is
   in no table. */
KIV_EXPORT long style_todictionary(t_style *s, t_dictionary *d);
KIV_EXPORT t_style *style_fromdictionary(t_dictionary *d);

/* Style files. */
KIV_EXPORT void style_scanfolder(short path, long factory, long ambergate);
KIV_EXPORT void style_loadall(void);
KIV_EXPORT short style_getprefsfolder(void);
KIV_EXPORT short style_getlibraryfolder(void);
KIV_EXPORT void style_savelibrary(void);
/* True when a name may become a file name in its folder: not empty, no
   "/", "\", "..", leading "." or control characters. */
KIV_EXPORT long style_safefilename(const char *name);

KIV_EXPORT void style_dump(t_style *s);

/* Fields a caller may read. */
KIV_EXPORT symbol *style_getname(t_style *s);
KIV_EXPORT symbol *style_getparentname(t_style *s);
KIV_EXPORT long style_getmulti(t_style *s);
KIV_EXPORT void style_setmodified(t_style *s, long on);

/* The patcher's own style colours ("bgcolor", "color", ... declared by
   jpatcher_initstyleattrs on the patcher class) in its document: only those
   that do not inherit are written; read back through the style setters. */
KIV_EXPORT void jpatcher_initstyleattrs(kivclass *c);
KIV_EXPORT void style_patcherdefaults_todictionary(object *patcher, t_dictionary *d);
KIV_EXPORT void style_patcherdefaults_fromdictionary(object *patcher, t_dictionary *d);

/* The style popup menu: "No Style", local, library and factory styles, with
   item ids ORed with `base`; `marked` and `section` give the checked row.
   style_handlemenu turns a chosen id (base removed) into a name (null: none),
   copying a library style into the object's patcher first. The display name
   is made in one shared buffer. */
KIV_EXPORT t_jpopupmenu *style_getmenu(object *x, symbol *current, long base, long *marked,
                                       long *section);
KIV_EXPORT void style_handlemenu(object *x, long id, symbol **name);
KIV_EXPORT const char *style_getdisplayname(symbol *name);

/* Defining, renaming, copying and pasting styles. */
KIV_EXPORT t_style *style_define(long count, object **objects, symbol *name);
KIV_EXPORT symbol *style_newname(object *x, long multi);
KIV_EXPORT void style_rename(object *x, symbol *oldname, symbol *newname, long apply);
KIV_EXPORT void style_copytolibrary(object *asker, object *x, symbol *name);
KIV_EXPORT t_style *style_uselibrary(object *x, symbol **name);
KIV_EXPORT void style_addfrompaste(object *patcher, t_dictionary *d, long *changed);
KIV_EXPORT symbol *style_uniquename(object *x, symbol *name);
KIV_EXPORT void style_pasterenames_store(object *patcher, symbol *oldname, symbol *newname);
KIV_EXPORT void style_pasterenames_lookup(object *patcher, symbol *oldname, symbol **newname);
KIV_EXPORT void style_pasterenames_clear(object *patcher);
KIV_EXPORT void style_redrawusers(object *patcher, symbol *name);
KIV_EXPORT long style_derivesfrom(object *x, symbol *name, symbol *target);

KIV_END_C

#endif
