/* The interface definition: every menu, command, shortcut and named interface
   colour of the application, read at start-up from "kivinterface.json" in the
   "interfaces" folder, and the name tables through which the rest of the
   system finds them. Commands (shortcut, id, check state, enable query,
   dispatch to their receiver) are declared in kiv/jcommand.h. Records live
   until the process ends; a later definition under a name already in a table
   replaces the earlier one there. Main thread only. */
#ifndef KIV_JMENU_H
#define KIV_JMENU_H

#include "kiv/filetypes.h"
#include "kiv/interfacetypes.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _dictionary t_dictionary;
typedef struct _hashtab t_hashtab;
typedef struct _jmenubar t_jmenubar;
typedef struct _jcolor t_jcolor;

/* Item kinds. */
enum { JMENUITEM_COMMAND = 1, JMENUITEM_SUBMENU = 2, JMENUITEM_SEPARATOR = 3 };
/* Menu flags: bit 0 marks a generated menu (its command items are neither
   updated nor enumerated into); bit 1 goes with it on folder submenus. */
enum { JMENU_FLAG_GENERATED = 1, JMENU_FLAG_FOLDER = 2 };
/* Colour flags: a single colour has no second colour. */
enum { JCOLOR_FLAG_SINGLE = 1 };

/* Makes the name tables and interns the symbols the menu code compares
   against; once per process, later calls do nothing. */
KIV_EXPORT void jmenu_init(void);

/* Loads a definition file of the folder: -1 when its information cannot be
   read, 0 (nothing built) when its type is neither 'JSON' nor 'TEXT', else
   the result of jmenu_interface_fromjsonfile. */
KIV_EXPORT long jmenu_interface_fromfile(const char *name, short path);
/* Parses the file and builds its "interface" dictionary, which is kept;
   the read's error (nothing built) when the file does not parse, -1 with a
   console line when it has no "interface" object; 0. */
KIV_EXPORT long jmenu_interface_fromjsonfile(const char *name, short path);
/* Builds the sections in the order colours, commands, menus, menu bar,
   controls, command groups, toolbars, toolbar groups; 0. The dictionary
   stays the caller's. */
KIV_EXPORT long jmenu_interface_fromdictionary(t_dictionary *d);
/* The kept "interface" dictionary of the last file loaded, or null. */
KIV_EXPORT t_dictionary *jmenu_interface_getdictionary(void);

/* The start-up step: loads "kivinterface.json" from the "interfaces" folder
   and fixes the ids of "quit", "about" and "preferences" to 'quit', 'abou'
   and 'pref'. Without the folder it logs so and builds nothing. */
KIV_EXPORT long jmenu_interface_startup(void);

/* Look-ups by name or numeric id: the record or null. */
KIV_EXPORT t_jcommand *jcommand_lookup(symbol *name);
KIV_EXPORT t_jmenu *jmenu_lookup(symbol *name);
KIV_EXPORT t_jcolor *jcolor_lookup(symbol *name);
KIV_EXPORT t_jcommand *jcommand_fromid(long id);
KIV_EXPORT t_jmenuitem *jmenuitem_fromid(long id);
/* The application's menu bar (the "menubar" section), or null. */
KIV_EXPORT t_jmenubar *jmenubar_get(void);

/* Key helpers: 0 when the key (or, when it is absent, its "_mac" form) has a
   value. getsym sets *out to the empty symbol and getlong to 0 first. */
KIV_EXPORT long jmenu_platform_getsym(t_dictionary *d, symbol *key, symbol **out);
KIV_EXPORT long jmenu_platform_getlong(t_dictionary *d, symbol *key, long *out);
/* A list key: the first present of KEY_runtime, KEY_runtime_mac, KEY and
   KEY_mac. *atoms points into the dictionary (not to be freed). */
KIV_EXPORT long jmenu_platform_getatoms(t_dictionary *d, symbol *key, long *count, atom **atoms);
/* The symbol "<key>_mac". */
KIV_EXPORT symbol *jmenu_sym_append_platform(symbol *key);
/* A new array of count atoms (the caller frees it with sysmem_freeptr):
   string objects become the symbol of their text, other atoms are copied. */
KIV_EXPORT long jmenu_stringstosymbols(long count, const atom *atoms, atom **out);

/* Named interface colours. getcolor: -1 when there is no such colour, else
   copies the colour and, unless it is single, the second colour; 0. */
KIV_EXPORT long jcolor_getcolor(symbol *name, t_jrgba *color, t_jrgba *second);
KIV_EXPORT t_jcolor *jcolor_setcolor(symbol *name, const t_jrgba *color, const t_jrgba *second);
/* The colour rule of the definition: fewer than three numbers give opaque
   black; three are red, green, blue with alpha 1; four or more give alpha
   too. Floats are used as they are, integers are divided by 255. */
KIV_EXPORT void jcolor_atomstorgba(long count, const atom *atoms, t_jrgba *out);

/* Menus. A menu's items are in display order; rows are 1-based. */
KIV_EXPORT t_jmenu *jmenu_new(symbol *name, symbol *title, symbol *enabler, symbol *defaultcommand,
                              long navkey, long flags, long count, const atom *atoms);
KIV_EXPORT t_jmenu *jmenu_fromdictionary(t_dictionary *d);
/* Appends the items a definition list names: "-" a separator, a command
   name its item, else a menu name defined earlier its submenu; anything
   else is left out with an error line. */
KIV_EXPORT void jmenu_addsymarray(t_jmenu *menu, long count, const atom *atoms);
KIV_EXPORT t_jmenuitem *jmenu_add(t_jmenu *menu, t_jcommand *command);
KIV_EXPORT t_jmenuitem *jmenu_addsubmenu(t_jmenu *menu, t_jmenu *submenu, t_jcommand *enabler);
KIV_EXPORT void jmenu_addseparator(t_jmenu *menu);
KIV_EXPORT long jmenu_getitemcount(t_jmenu *menu);
/* The item at the 1-based row, or null. */
KIV_EXPORT t_jmenuitem *jmenu_getitem(t_jmenu *menu, long row);
KIV_EXPORT symbol *jmenu_gettitle(t_jmenu *menu);
KIV_EXPORT symbol *jmenu_getdefaultcommand(t_jmenu *menu);
KIV_EXPORT void jmenu_enableitem(t_jmenu *menu, long row, long enable);
KIV_EXPORT void jmenu_checkitem(t_jmenu *menu, long row, long check);
/* Enables or disables each command item from its command's enable query
   (the context answers for "owner" targets); an item whose query cannot
   tell is left alone. Generated menus are left alone. */
KIV_EXPORT void jmenu_update(t_jmenu *menu, void *context);

KIV_EXPORT long jmenuitem_getkind(t_jmenuitem *item);
KIV_EXPORT t_jcommand *jmenuitem_getcommand(t_jmenuitem *item);
KIV_EXPORT t_jmenu *jmenuitem_getsubmenu(t_jmenuitem *item);
KIV_EXPORT long jmenuitem_getid(t_jmenuitem *item);
KIV_EXPORT long jmenuitem_getenabled(t_jmenuitem *item);
KIV_EXPORT void jmenuitem_enable(t_jmenuitem *item, long enable);
KIV_EXPORT long jmenuitem_getcheck(t_jmenuitem *item);
KIV_EXPORT void jmenuitem_check(t_jmenuitem *item, long check);
KIV_EXPORT symbol *jmenuitem_gettext(t_jmenuitem *item);
KIV_EXPORT void jmenuitem_settext(t_jmenuitem *item, symbol *text);

/* Enumerated items: a command with an enumeration message fills its items
   at its place in each menu that names it. clearenums forgets them (their
   ids then find nothing); addenum2 appends one with a value and a thing of
   the caller's, shown with text, and gives it a fresh id. */
KIV_EXPORT void jmenu_clearenums(t_jmenu *menu, t_jcommand *command);
KIV_EXPORT t_jmenuitem *jmenu_addenum2(t_jmenu *menu, t_jcommand *command, symbol *text, long value,
                                       void *data);
KIV_EXPORT void *jmenuitem_getdata(t_jmenuitem *item);
/* A generated submenu among the command's enumerated items, made under the
   name or, when a generated menu of that name exists, emptied and reused;
   the command enumerates into it too. Null without the command's place. */
KIV_EXPORT t_jmenu *jmenu_addenumsubmenu(t_jmenu *menu, t_jcommand *command, symbol *name,
                                         symbol *title);
/* Asks each enumerated command's target to fill the menu: the target's
   enumeration message with the menu and the command. */
KIV_EXPORT void jmenu_enumerate(t_jmenu *menu);
/* The enumerated commands of a menu: their count; for one of them its slot
   (the row its items come before) and its items, whose count it returns. */
KIV_EXPORT long jmenu_getenumcount(t_jmenu *menu);
KIV_EXPORT long jmenu_getenumslot(t_jmenu *menu, long index, long *slot, t_jmenuitem ***items);

/* Appends an item made elsewhere (the shared separator, a submenu item or a
   command item) shown with the text: "-" shows a separator row. A command
   item enters the id tables and becomes its command's id. */
KIV_EXPORT void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, symbol *text);

/* Clears and refills the enumerated items of the named command in the menu,
   or in every menu it enumerates into when menu is null. A context given
   answers for an "owner" enumeration target meanwhile. Nothing for a name
   without a command or a command that enumerates nothing. */
KIV_EXPORT void jmenu_command_invalidate(symbol *name, t_jmenu *menu, void *context);

/* Fills the command's enumerated items of the menu from fn, called with
   index 0, 1, 2 ... until it returns 0: each call gives one item, its label
   written into the 512-byte buffer; a non-null *extra is stored in the table
   (when one is given, as a reference) under the item's id. The third
   argument is not used. */
typedef long (*t_jmenu_enumfn)(long index, void *data, char *label, void **extra);
KIV_EXPORT void jmenu_enumerate_data(t_jmenu *menu, t_jcommand *command, void *unused,
                                     t_jmenu_enumfn fn, void *data, t_hashtab *table);

/* Folder enumeration flags. */
enum {
  JMENU_PATH_SUBFOLDERS = 1, /* subfolders become submenus */
  JMENU_PATH_STRIPSUFFIX = 2,
  JMENU_PATH_ELLIPSIS = 4, /* labels end with "..." */
  JMENU_PATH_APPEND = 8    /* the command's earlier items stay */
};
/* A filter answering non-zero leaves the entry out (a folder, out of the
   submenus too). */
typedef long (*t_jmenu_filefilter)(const char *name, short path, t_fourcc type);
/* Fills the command's enumerated items of the menu from the folder, in the
   folder's order, names beginning with "." left out: with type flags only
   files of those types (typelist_make), else every entry. With a table, each
   file item's file is kept there under its id (jmenu_enumerate_getfile).
   An unopenable folder adds nothing. */
KIV_EXPORT void jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, short path, long flags,
                                     t_jmenu_filefilter filter, long typeflags, t_hashtab *table);
/* The file of an enumerated item: 0, or the table's error when the id is
   not in it. Outs may be null. */
KIV_EXPORT long jmenu_enumerate_getfile(t_hashtab *table, long id, t_fourcc *type, symbol **name,
                                        short *path, void **data);

/* Pops up a menu of the strings for the object's window and answers the
   0-based index of the string chosen, or -1 (nothing chosen, or no window).
   "-" is a separator, a string beginning with "(" a disabled item showing
   the rest. */
KIV_EXPORT long jmenu_proxy_popup(long count, symbol **strings, object *owner, long x, long y);

/* The menu bar: its menus left to right. */
KIV_EXPORT t_jmenubar *jmenubar_fromdictionary(t_dictionary *d, symbol *name, symbol *listkey);
KIV_EXPORT long jmenubar_getmenucount(t_jmenubar *bar);
/* The menu at the 0-based position, or null. */
KIV_EXPORT t_jmenu *jmenubar_getmenu(t_jmenubar *bar, long index);

/* The database mode of folder menus: the file items of the folder (menu,
   command, folder, JMENU_PATH_* flags, condition function answering SQL for
   the folder or null, type flags or 0, item table or null) from the file
   database's rows for it; 0, or the path layer's error for an unknown
   folder. */
KIV_EXPORT long jmenu_enumeratepath_fromdb(void *menu, void *arg, short path, long flags,
                                           method condition, long typeflags, void *table);

KIV_END_C

#endif
