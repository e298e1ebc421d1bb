/* The patcher's services around editing: the files it depends on, reloading
   when its file changes on disk, snapshots of its objects (to a file or
   embedded in the document), subpatchers shown as tabs, box queries and
   neighbours, drops of files and objects, and object-name completion. Main
   thread only. */
#ifndef KIV_JPATCHER_SERVICES_H
#define KIV_JPATCHER_SERVICES_H

#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* ---- Explicit dependencies: (name, four-character type), in insertion
   order; "fold" for a folder. -1 for a null patcher or no such record. */
KIV_EXPORT long jpatcher_getnumdependencies(object *patcher);
KIV_EXPORT long jpatcher_getdependencyat(object *patcher, long index, symbol **name,
                                         uint32_t *type);
KIV_EXPORT long jpatcher_setdependencyat(object *patcher, long index, symbol *name, uint32_t type);
/* Index of the first record of that name and type (type 0: any), or -1. */
KIV_EXPORT long jpatcher_getdependencyindex(object *patcher, symbol *name, uint32_t type);
/* 0, or -1 when a matching record exists already. */
KIV_EXPORT long jpatcher_adddependency(object *patcher, symbol *name, uint32_t type);
KIV_EXPORT long jpatcher_removedependency(object *patcher, symbol *name, uint32_t type);
KIV_EXPORT long jpatcher_removedependencyat(object *patcher, long index);
KIV_EXPORT void jpatcher_cleardependencies(object *patcher);
/* "dependencies" in the patcher dictionary: written when there are records,
   read back (a dictionary without it clears the list; the lookup's error). */
KIV_EXPORT void jpatcher_savedependencies(object *patcher, t_dictionary *d);
KIV_EXPORT long jpatcher_restoredependencies(object *patcher, t_dictionary *d);
/* Tells the dependency editor (the patcher's "dependencies_editor"). */
KIV_EXPORT void jpatcher_updatedependencies(object *patcher);

/* ---- File watching: patchers that show one file share one watcher. */
KIV_EXPORT void filewatchermanager_initclass(void);
KIV_EXPORT void filewatcherclient_initclass(void);
KIV_EXPORT object *filewatcherclient_new(object *owner, short path, const char *name);
KIV_EXPORT void filewatcherclient_start(object *client);
KIV_EXPORT void filewatcherclient_stop(object *client);
/* Tells every other client of the same file that it changed. */
KIV_EXPORT void filewatcherclient_notifyotherclients(object *client);
/* After the patcher's file name or folder changed: makes its client (files
   in a registered folder only) and starts it. */
KIV_EXPORT void jpatcher_filewatch_update(object *patcher);
/* Around the patcher's own save of its file: the watcher pauses, and the
   other patchers of that file are told afterwards, never the saver. */
KIV_EXPORT void jpatcher_filewatch_savebegin(object *patcher);
KIV_EXPORT void jpatcher_filewatch_saveend(object *patcher);
/* A file the patcher uses changed: its owner box (or "assoc" object)
   reloads it. */
KIV_EXPORT void jpatcher_filechanged(object *patcher);
KIV_EXPORT void jpatcher_pupdate(object *patcher, object *reloader);

/* ---- Snapshots (top-level patchers only). */
KIV_EXPORT object *jpatcher_getsnapshotinfo(object *patcher);
KIV_EXPORT long jpatcher_hasembeddedsnapshot(object *patcher);
KIV_EXPORT long jpatcher_getembedsnapshot(object *patcher);
/* 0, or -1 for a patcher without snapshot info. */
KIV_EXPORT long jpatcher_setembedsnapshot(object *patcher, long on);
KIV_EXPORT void jpatcher_dosnapshot(object *patcher, symbol *name);
KIV_EXPORT void jpatcher_dorestore(object *patcher, symbol *name, long argc, atom *argv);
KIV_EXPORT long jpatcher_restoreenabled(object *patcher);
KIV_EXPORT void jpatcher_appendsnapshottodictionary(object *patcher, t_dictionary *d);
KIV_EXPORT void jpatcher_getsnapshotfromdictionary(object *patcher, t_dictionary *d);
KIV_EXPORT void jpatcher_aftersnapshotrestore_fun(object *box);

/* ---- Tabs. */
KIV_EXPORT void patchertabimpl_initclass(void);
KIV_EXPORT object *patchertabimpl_new(object *patcher, long show);
KIV_EXPORT void patchertabimpl_addtab(object *record, object *host);
KIV_EXPORT void patchertabimpl_setshowontab(object *record, long show);
KIV_EXPORT void patchertabimpl_removetab(object *record);
KIV_EXPORT void patchertabimpl_updatename(object *record);
KIV_EXPORT symbol *patchertabimpl_gettabname(object *record);
KIV_EXPORT void jpatcher_addtab(object *host, object *record);
KIV_EXPORT void jpatcher_removetab(object *host, object *record);
KIV_EXPORT void jpatcher_resorttabs(object *host);
KIV_EXPORT void jpatcher_set_showrootpatcherontab(object *host, long on);
/* "showontab" of a subpatcher: shown as a tab of the patcher of its box. */
KIV_EXPORT void jpatcher_setshowontab(object *patcher, long on);
KIV_EXPORT long jpatcher_getshowontab(object *patcher);
/* The host's tab records in tab order (count and a new array the caller
   frees with sysmem_freeptr); count 0 and null when it shows no tabs. */
KIV_EXPORT void jpatcher_gettabs(object *host, long *count, object ***records);
/* Whether the patcher's own "showontab" was disabled by hosting tabs. */
KIV_EXPORT long jpatcher_showontab_disabled(object *patcher);

/* ---- Box queries. Filters keep, in place and in order, the boxes of the
   atoms that pass and set *count; 0, or -1 for a required null pointer. */
typedef long (*jpatcher_selector_fn)(object *box, void *arg, long unused);
KIV_EXPORT long jpatcher_apply_selector(object *patcher, jpatcher_selector_fn fn, void *arg,
                                        long *count, atom *boxes);
KIV_EXPORT long jpatcher_understands(object *patcher, symbol *message, long *count, atom *boxes);
KIV_EXPORT long jpatcher_queryattr(object *patcher, symbol *attr, long op, long invert, long argc,
                                   atom *argv, long *count, atom *boxes);
KIV_EXPORT long jpatcher_ptintersectsboxrect(object *patcher, t_pt pt, symbol *rectname,
                                             long *count, atom *boxes);
KIV_EXPORT long jpatcher_rectintersectsboxrect(object *patcher, t_rect *r, symbol *rectname,
                                               long *count, atom *boxes);
KIV_EXPORT long jpatcher_inletcanconnect(object *patcher, object *src, long inlet, long *count,
                                         atom *boxes);
KIV_EXPORT long jpatcher_outletcanconnect(object *patcher, object *dst, long outlet, long *count,
                                          atom *boxes);
KIV_EXPORT long jpatcher_filterboxes_vertical(object *patcher, long above, long topedge, double y,
                                              long *count, atom *boxes);
KIV_EXPORT long jpatcher_boxesbelowline(object *patcher, symbol *rectname, t_pt a, t_pt b,
                                        long *count, atom *boxes);
KIV_EXPORT long jpatcher_boxesaboveline(object *patcher, symbol *rectname, t_pt a, t_pt b,
                                        long *count, atom *boxes);
/* region: reference x, y; first line x1 y1 x2 y2; second line x1 y1 x2 y2. */
KIV_EXPORT long jpatcher_boxesinregion(object *patcher, symbol *rectname, const double *region,
                                       long *count, atom *boxes);
KIV_EXPORT long jpatcher_connectableinlets_inregion(object *patcher, object *view, object *src,
                                                    long outlet, const double *region, long *count,
                                                    atom *boxes);
KIV_EXPORT long jpatcher_connectableoutlets_inregion(object *patcher, object *view, object *dst,
                                                     long inlet, const double *region, long *count,
                                                     atom *boxes);
KIV_EXPORT long jpatcher_excludemarkedboxes(object *patcher, long *count, atom *boxes);
/* Up to `maximum` boxes nearest below the box (flags bit 1: boxes without
   inlets too; excluded: class names ended by the empty symbol, or null). */
KIV_EXPORT long jpatcher_getneighbors(object *patcher, object *box, symbol **excluded, long maximum,
                                      long flags, long *count, atom **out);
KIV_EXPORT object *jpatcher_nthintobox(object *patcher, symbol *classname, long n);
KIV_EXPORT object *jpatcher_classintobox(object *patcher, long argc, atom *argv);
KIV_EXPORT void jpatcher_snapobjecttoconnection(object *patcher, object *box, long excludedcount,
                                                object **excluded, long skipfirst, long *index,
                                                double *x, double *y, long *isdestination,
                                                double *otherx, double *othery, double tolerance);

/* ---- Drops. The patcher offers drop actions for the drag's roles (see
   kiv/jdrag.h) and makes the box of the chosen one. */
KIV_EXPORT long jpatcher_acceptsdrag(object *patcher, t_jdrag *drag, object *view);
/* While on, the patcher is asked on behalf of a locked patcher: it answers
   whether it would take a drag but offers no actions. */
KIV_EXPORT void jpatcher_setdropinquiry(object *patcher, long on);
/* Carries out the drop action through the patcher's drop message at the
   point; the first box made, or null. */
KIV_EXPORT object *jpatcher_dodrop(object *patcher, t_jdrag *drag, long action, object *view,
                                   double x, double y);

/* ---- Object-name completion (the object box's queries). */
KIV_EXPORT long jnewobj_tokenmode(object *box, const char *text, long cursor, long *tokenstart);
KIV_EXPORT void jnewobj_replacenametext(object *box, symbol *name, const char *text, long ignored,
                                        char **newtext, long *selstart, long *selend);
/* Candidates: names and kinds in new arrays (sysmem_freeptr), and the
   user-history table or null. */
KIV_EXPORT void jnewobj_autocompletion_query(object *box, const char *text, long mode, long *count,
                                             symbol ***names, symbol ***kinds, t_hashtab **history);

KIV_END_C

#endif
