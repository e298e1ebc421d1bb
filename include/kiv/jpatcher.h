/* Patchers: the document object ("jpatcher" in "nobox") that owns boxes,
   patch cords and the table of box names; made empty, from a patcher
   dictionary or from the older text form, written back as the same
   dictionary; its loadbang passes, and dictionaries as JSON files. The
   calls the object layer needs are in kiv/patcher.h. Main thread only. */
#ifndef KIV_JPATCHER_H
#define KIV_JPATCHER_H

#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jsonfile.h"
#include "kiv/patcher.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Registers the classes of the patcher library (patcher, cord,
   placeholder boxes) once; the kernel's start-up calls it. */
KIV_EXPORT void jpatcher_library_init(void);

/* A new patcher: no arguments, a patcher dictionary (the "patcher" value of
   a document), or the older text form's x, y, width, height, locked,
   visible. Null when it can't be made. */
KIV_EXPORT object *jpatcher_new_fromdictionary(t_dictionary *patcher_dictionary);
/* jpatcher_setobexprototype is declared with the loader (kiv/docloader.h). */

/* Makes a box from its dictionary ({"box": B} or B) or from an old-format
   message; the box goes into *result (null when none was made). -1 when the
   arguments name no class, else 0 (a missing class gives a placeholder). */
KIV_EXPORT long jpatcher_newobject(object *patcher, symbol *s, long argc, atom *argv, atom *result);
/* The placeholder box for a class that could not be made; keeps the whole
   dictionary and writes it back unchanged. */
KIV_EXPORT object *jpatcher_makejuibogus(object *patcher, symbol *classname, t_dictionary *d);
KIV_EXPORT void jpatcher_offsetobject(object *patcher, object *box);
/* The class's default attribute values as the patcher's "defaults" object
   overrides them (made once per class and kept), or null without one. */
KIV_EXPORT t_dictionary *jpatcher_getoverriddenprototype(object *patcher, kivclass *c);
KIV_EXPORT void jpatcher_setoffset(object *patcher, double x, double y);
KIV_EXPORT void jpatcher_getoffset(object *patcher, double *x, double *y);
KIV_EXPORT void jpatcher_appendnewobject(object *patcher, object *box);

/* The document form. */
KIV_EXPORT long jpatcher_appendtodictionary(object *patcher, t_dictionary *d);
KIV_EXPORT long jpatcher_pastefromdictionary(object *patcher, t_dictionary *d);
/* "boxes" and "lines" alone; with marked_only, only the marked ones. */
KIV_EXPORT long jpatcher_doappendboxestodictionary(object *patcher, t_dictionary *d,
                                                   long marked_only);
KIV_EXPORT long jpatcher_doappendlinestodictionary(object *patcher, t_dictionary *d,
                                                   long marked_only);
/* {"patchline": L} in place of every atom that names a cord of the
   patcher; other places stay empty. The caller frees the array
   (sysmem_freeptr) and the dictionaries in it. */
KIV_EXPORT long jpatcher_linestodictionaries(object *patcher, long argc, atom *argv, atom **out);
/* Adds "dependency_cache" to a top-level patcher's dictionary (nothing for
   a sub-patcher): an entry {"name": "<class>.kvo", "type": "iLaX"} per
   external class its tree uses. */
KIV_EXPORT long jpatcher_doappenddependencycachetodictionary(object *patcher, t_dictionary *d,
                                                             long skip_externals);
/* Pastes the older text form: its "#P" lines make boxes and cords here;
   with intoself its first "#N vpatcher" reuses this patcher. "#0" to "#9"
   stay as they are. */
KIV_EXPORT long jpatcher_pastefrombinbuf(object *patcher, t_binbuf *b, long intoself);
/* The "major" of the "appversion" being pasted, else the running major. */
KIV_EXPORT long jpatcher_dictionary_version(void);

/* What box text is evaluated against: the "#N" receiver for patchers of
   the "box" name space (and null), else the shared factory of the
   patcher's name space. */
KIV_EXPORT object *jpatcher_getclassfactory(object *patcher);

/* Connecting: a cord from outlet of box1 to inlet of box2; 0 or -1. */
KIV_EXPORT long jpatcher_connect(object *patcher, object *box1, long outlet, object *box2,
                                 long inlet);
KIV_EXPORT long jpatcher_hiddenconnect(object *patcher, object *box1, long outlet, object *box2,
                                       long inlet);
KIV_EXPORT long jpatcher_disconnect(object *patcher, object *box1, long outlet, object *box2,
                                    long inlet);

/* The connect operation of the edit controller and of code that builds
   patchers: refuses a duplicate; a colour index other than 0 colours the
   cord with box colour index - 1; the sixth argument is unused. */
KIV_EXPORT long jpatcher_connectobj(object *patcher, object *box1, long outlet, object *box2,
                                    long inlet, object *unused, short colorindex, short hidden);
/* Box colour table index 1 to 16 (anything else gives row 1). */
KIV_EXPORT void set_jrgba_from_boxcolor_index(long index, t_jrgba *c);

/* Finding boxes: scripting names and ids with a poly instance suffix
   (name.N), "::" name paths ("parent", a leading "::" for a global patcher
   name, box::attribute), box paths of ids. Null when nothing resolves. */
KIV_EXPORT object *jpatcher_getnamedbox_ex(object *patcher, symbol *name, object **patcher_out);
KIV_EXPORT object *jpatcher_getboxfromid_ex(object *patcher, symbol *id, object **patcher_out);
KIV_EXPORT object *jpatcher_subpatcherfrombox(object *box, long index);
KIV_EXPORT object *jpatcher_resolvebox(object *patcher, symbol *name, symbol **attr_out);
KIV_EXPORT object *jpatcher_resolveobj(object *patcher, symbol *name, symbol **attr_out);
KIV_EXPORT object *jpatcher_resolvebox_ex(object *patcher, symbol *name, symbol **attr_out,
                                          object **patcher_out);
KIV_EXPORT object *jpatcher_resolvepatcher(object *patcher, symbol *name);
KIV_EXPORT object *jpatcher_resolvebox_boxpath(object *patcher, symbol *path);
KIV_EXPORT object *jpatcher_resolveobj_boxpath(object *patcher, symbol *path);
/* A new moniker (owned by the caller): {"type": "jbox", "id" [,
   "isfirstin": 1]} or {"type": "jpatchline", "box1", "outletnum", "box2",
   "inletnum"}; null without ids. */
KIV_EXPORT t_dictionary *jpatcher_monikerforobject(object *patcher, object *x);
/* Sends the atoms as one message: a leading symbol is the selector, else
   "int", "float" or "list". */
KIV_EXPORT void jpatcher_sendmessage(object *receiver, short argc, atom *argv);
/* Gives the box the scripting name, taking it from any box that had it. */
KIV_EXPORT void jpatcher_forceboxname(object *patcher, object *box, symbol *name);
/* 1 when there are at least n atoms and the first n have the n type codes
   that follow. */
KIV_EXPORT long jpatcher_script_validate_args(long argc, atom *argv, long n, ...);

/* 1 while the patcher is being made inside a loading context (the loader
   finishing a patcher file, or a top-level patcher being made), else 0. */
KIV_EXPORT long jpatcher_isloadingcontext(object *patcher);

/* Accessors. */
KIV_EXPORT object *jpatcher_get_firstobject(object *patcher);
KIV_EXPORT object *jpatcher_get_lastobject(object *patcher);
KIV_EXPORT object *jbox_get_nextobject(object *box);
KIV_EXPORT object *jbox_get_prevobject(object *box);
KIV_EXPORT object *jpatcher_get_firstline(object *patcher);
KIV_EXPORT long jpatcher_get_count(object *patcher);
KIV_EXPORT long jpatcher_get_linecount(object *patcher);
KIV_EXPORT object *jpatcher_getboxfromid(object *patcher, symbol *id);
KIV_EXPORT object *jpatcher_getnamedbox(object *patcher, symbol *name);
/* The id a pasted box took for the one it asked for (the id map), or the
   id itself. */
KIV_EXPORT symbol *jpatcher_mappedid(object *patcher, symbol *id);
KIV_EXPORT symbol *jpatcher_get_patcherid(object *patcher);
KIV_EXPORT object *jpatcher_frompatcherid(symbol *id);
KIV_EXPORT long jpatcher_get_locked(object *patcher);
KIV_EXPORT long jpatcher_get_visible(object *patcher);
KIV_EXPORT symbol *jpatcher_get_name(object *patcher);
KIV_EXPORT symbol *jpatcher_get_title(object *patcher);
/* 0, or -1 (outputs untouched) for a non-patcher or a null output. */
KIV_EXPORT long jpatcher_get_rect(object *patcher, t_rect *r);
KIV_EXPORT long jpatcher_get_gridsize(object *patcher, double *x, double *y);
KIV_EXPORT long jpatcher_get_patchlinecolor(object *patcher, t_jrgba *c);
KIV_EXPORT symbol *jpatcher_get_classnamespace(object *patcher);
/* Through the attribute interface (the attribute's getter and setter run). */
KIV_EXPORT long jpatcher_is_patcher(object *x);
KIV_EXPORT long jpatcher_is_box_namespace(object *patcher);
KIV_EXPORT long jpatcher_get_currentfileversion(void);
KIV_EXPORT object *jpatcher_get_box(object *patcher);
KIV_EXPORT object *jpatcher_get_firstview(object *patcher);
KIV_EXPORT symbol *jpatcher_get_kivclass(object *patcher);
KIV_EXPORT symbol *jpatcher_get_parentclass(object *patcher);
KIV_EXPORT symbol *jpatcher_get_filename(object *patcher);
KIV_EXPORT symbol *jpatcher_get_default_fontname(object *patcher);
KIV_EXPORT double jpatcher_get_default_fontsize(object *patcher);
KIV_EXPORT long jpatcher_get_default_fontface(object *patcher);
KIV_EXPORT long jpatcher_set_title(object *patcher, symbol *title);
KIV_EXPORT long jpatcher_get_bglocked(object *patcher);
KIV_EXPORT long jpatcher_set_bglocked(object *patcher, char locked);
KIV_EXPORT long jpatcher_get_dirty(object *patcher);
KIV_EXPORT long jpatcher_get_fileversion(object *patcher);
KIV_EXPORT long jpatcher_get_imprint(object *patcher);
KIV_EXPORT long jpatcher_set_rect(object *patcher, const t_rect *r);
KIV_EXPORT long jpatcher_get_defrect(object *patcher, t_rect *r);
KIV_EXPORT long jpatcher_get_bgcolor(object *patcher, t_jrgba *c);
KIV_EXPORT long jpatcher_set_bgcolor(object *patcher, const t_jrgba *c);
KIV_EXPORT long jpatcher_get_editing_bgcolor(object *patcher, t_jrgba *c);
KIV_EXPORT long jpatcher_set_gridsize(object *patcher, double x, double y);
KIV_EXPORT long jpatcher_set_locked(object *patcher, char locked);
KIV_EXPORT symbol *jpatcher_get_filepath(object *patcher);
KIV_EXPORT long jpatcher_get_noedit(object *patcher);
/* The attribute takes no value from outside: the dirty state follows the
   edit history. */
KIV_EXPORT long jpatcher_set_dirty(object *patcher, char dirty);
/* The font of an old-format box of that font number. With no "window
   setfont" in force: the number's name, the size left alone, and the font
   number; else the state's name and size, and 0. -1 for a non-patcher. */
KIV_EXPORT long jpatcher_getboxfont(object *patcher, long fontnumber, double *size,
                                    symbol **fontname);
/* Finds the patcher's file again on the search path and takes the found
   folder as its own; 1 when that differs from oldpath (the patcher then
   rereads its file on the low-priority queue), else 0. */
KIV_EXPORT long jpatcher_resolvepath(object *patcher, short oldpath);
/* Help, reference page and a file-browser search for a class name: each
   opens what it names when that viewer exists, else nothing. */
KIV_EXPORT void classname_openhelp(const char *classname);
KIV_EXPORT void classname_openrefpage(const char *classname);
KIV_EXPORT void classname_openquery(const char *classname);
/* A scripting name no box of the patcher has: the name itself, else the
   first free of "name[1]", "name[2]" ... (a name ending in brackets gets a
   second suffix); names are cut at 511 characters. Null for a non-patcher
   or a null name. */
KIV_EXPORT symbol *jpatcher_uniqueboxname(object *patcher, symbol *name);

/* Temporary marks: each nested operation pushes a level (a bit of a 64-bit
   word; a 65th is refused with -1), marks boxes with it and pops it. */
KIV_EXPORT long jpatcher_box_pushtemp(object *patcher);
KIV_EXPORT long jpatcher_box_poptemp(object *patcher);
KIV_EXPORT uint64_t jpatcher_box_gettemp(object *patcher);
KIV_EXPORT long jpatcher_box_checktemp(object *patcher, object *box);
KIV_EXPORT void jpatcher_box_settemp(object *patcher, object *box, long flag);
KIV_EXPORT void jpatcher_box_cleartemp(object *patcher);
/* Every box reachable downstream from the given boxes (themselves
   included), in box-list order, in a new array the caller frees with
   sysmem_freeptr. */
KIV_EXPORT long jpatcher_findconnected(object *patcher, long argc, atom *argv, long *count,
                                       atom **out);

/* Drawing order (back to front; background boxes first): 0, or -1 when the
   box is not in a patcher or the move is impossible. */
KIV_EXPORT long jbox_sendtoback(object *box);
KIV_EXPORT long jbox_sendbackward(object *box);
KIV_EXPORT long jbox_bringforward(object *box);
KIV_EXPORT long jbox_bringtofront(object *box);
KIV_EXPORT long jbox_orderbefore(object *box, object *other);
KIV_EXPORT long jbox_orderafter(object *box, object *other);
KIV_EXPORT long jbox_canmoveforward(object *box);
KIV_EXPORT long jbox_canmovebackward(object *box);
/* The ids of the boxes that hold the box's patcher, outermost first, joined
   with "::" and followed by the box's own id ("obj-3::obj-7"). */
KIV_EXPORT symbol *jbox_get_boxpath(object *box);

/* Bulk brackets: notifications made while one is open reach the views
   once, when the outermost closes. */
KIV_EXPORT void jpatcher_bulkbegin(object *patcher);
KIV_EXPORT void jpatcher_bulkend(object *patcher);

/* Removes and frees a box of the patcher; from a thread other than the main
   thread the removal is deferred to the main thread, the box whole until
   then. 0, or -1 when the box is not in the patcher. */
KIV_EXPORT long jpatcher_deleteobj(object *patcher, object *box);
/* Sets the text of a box's text field, deferred to the main thread when
   called elsewhere; -1 for a box without a text field. */
KIV_EXPORT long jbox_settext(object *box, const char *text);

/* Rectangles in dictionaries: four numbers. Reading fails (-1) when the
   key holds fewer, with the lookup's error when it is missing. */
KIV_EXPORT long dictionary_gettrect(t_dictionary *d, symbol *key, t_rect *r);
KIV_EXPORT long dictionary_appendtrect(t_dictionary *d, symbol *key, const t_rect *r);
/* Points (two numbers) and colours (four) in dictionaries; reading a point
   fails (-1) unless the key holds at least two. The default colour is
   copied when the key is missing; the lookup's result. */
KIV_EXPORT long dictionary_appendtpt(t_dictionary *d, symbol *key, const t_pt *pt);
KIV_EXPORT long dictionary_gettpt(t_dictionary *d, symbol *key, t_pt *pt);
KIV_EXPORT long dictionary_appendjrgba(t_dictionary *d, symbol *key, const t_jrgba *c);
KIV_EXPORT long dictionary_getdefjrgba(t_dictionary *d, symbol *key, t_jrgba *c,
                                       const t_jrgba *deflt);

/* Rectangles, points, sizes and colours in attributes, as float atoms.
   Reading: 0, or -1 (output untouched) unless the attribute holds exactly
   four (two) numbers, the attribute layer's error when it has none; null
   arguments give -1. Writing: the attribute setter's result. */
KIV_EXPORT long object_attr_get_rect(void *x, symbol *name, t_rect *r);
KIV_EXPORT long object_attr_set_rect(void *x, symbol *name, const t_rect *r);
KIV_EXPORT long object_attr_set_xywh(void *x, symbol *name, double left, double top, double width,
                                     double height);
KIV_EXPORT long object_attr_getpt(void *x, symbol *name, t_pt *pt);
KIV_EXPORT long object_attr_setpt(void *x, symbol *name, const t_pt *pt);
KIV_EXPORT long object_attr_getsize(void *x, symbol *name, t_size *size);
KIV_EXPORT long object_attr_setsize(void *x, symbol *name, const t_size *size);
KIV_EXPORT long object_attr_getcolor(void *x, symbol *name, t_jrgba *c);
KIV_EXPORT long object_attr_setcolor(void *x, symbol *name, const t_jrgba *c);
/* The colour as four float atoms. */
KIV_EXPORT void jrgbatoatoms(const t_jrgba *c, atom *atoms);
/* Up to four numbers; missing components are 0 and a missing alpha 1. */
KIV_EXPORT void atomstojrgba(long argc, const atom *argv, t_jrgba *c);
/* Colour of the fixed palette's index (black past its end), alpha 1. */
KIV_EXPORT void set_jrgba_from_palette_index(long index, t_jrgba *c);
/* The 0-based index of the box colour (16-bit table) equal to the colour,
   or -1. */
KIV_EXPORT long get_boxcolor_index_from_jrgba(const t_jrgba *c);

/* A file was replaced: every box whose sub-patcher was read from a file of
   that name is sent "pupdate" (box, sub-patcher). */
KIV_EXPORT void jpatcher_dopupdate(symbol *filename);

/* Sends "loadbang" to the patcher and every patcher nested in it,
   innermost first. */
KIV_EXPORT void loadbang_patcher(object *patcher);

/* An error shown in the message bar of the nearest window that shows the
   patcher (once per text), else posted to the console. */
KIV_EXPORT void jpatcher_error_obtrusive_owner(object *patcher, object *about, const char *message,
                                               object *owner, long param, const char *linktext,
                                               const char *hyperlink, symbol *dontshowid);
KIV_EXPORT void jpatcher_error_obtrusive(object *patcher, object *about, const char *message,
                                         const char *linktext, const char *hyperlink,
                                         symbol *dontshowid);
KIV_EXPORT long jpatcher_getobtrusiveerrorcount(object *patcher);
/* "JSON" for the "box" name space, else the name space's fifth character and
   its first three in upper case ("dsp.morl" gives "mDSP"). */
KIV_EXPORT symbol *jpatcher_getfiletype(object *patcher);
KIV_EXPORT uint32_t jpatcher_filetype(object *patcher);

KIV_END_C

/* The loadbang queue is the patcher objects' (kiv/loadbang.h); code outside
   the kernel gets it here too, as it always did. */
#ifndef KIV_BUILDING_KERNEL
#include "kiv/loadbang.h"
#endif

#endif
