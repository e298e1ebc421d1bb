/* The edit controller of a patcher (class "jpatchercontroller" in "nobox"):
   every edit of a patcher's content runs through it as a named, nestable
   transaction whose outermost end pushes one undoable step; its operations
   record do and undo invocations that name boxes and cords by monikers. It
   also keeps the patcher's saved serial number (the dirty test) and names
   the patcher's editor log file. Main thread only. */
#ifndef KIV_JEDIT_H
#define KIV_JEDIT_H

#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher.h"
#include "kiv/jundo.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The patcher's controller, made with the patcher's first edit; null for
   anything but a patcher. */
KIV_EXPORT object *jpatcher_get_controller(object *patcher);
/* The patcher goes away: its controller, history and log file go too. */
KIV_EXPORT void jpatchercontroller_patcherfreed(object *patcher);
KIV_EXPORT object *jpatchercontroller_getpatcher(object *controller);
KIV_EXPORT t_undomanager *jpatchercontroller_getundomanager(object *controller);

/* Transactions: begin answers 0; end and cancel -1 when none is open. */
KIV_EXPORT long jpatchercontroller_begintransaction(object *controller, const char *name);
KIV_EXPORT long jpatchercontroller_endtransaction(object *controller);
KIV_EXPORT long jpatchercontroller_canceltransaction(object *controller, char undo);
KIV_EXPORT long jpatchercontroller_settransactionname(object *controller, const char *name);
KIV_EXPORT long jpatchercontroller_intransaction(object *controller);
KIV_EXPORT long jpatchercontroller_toptransactionisempty(object *controller);
KIV_EXPORT t_undoable_command *jpatchercontroller_opengroup(object *controller);

KIV_EXPORT long jpatchercontroller_canundo(object *controller);
KIV_EXPORT long jpatchercontroller_canredo(object *controller);
KIV_EXPORT const char *jpatchercontroller_topundoname(object *controller);
KIV_EXPORT const char *jpatchercontroller_topredoname(object *controller);
KIV_EXPORT int64_t jpatchercontroller_topserialnumber(object *controller);
KIV_EXPORT long jpatchercontroller_getundosize(object *controller);
KIV_EXPORT long jpatchercontroller_getredosize(object *controller);
KIV_EXPORT void jpatchercontroller_undo(object *controller);
KIV_EXPORT void jpatchercontroller_redo(object *controller);
KIV_EXPORT void jpatchercontroller_schedulelog(object *controller);
KIV_EXPORT void jpatchercontroller_setpatcherview(object *controller, object *view);

/* One-shot settings for the next operation. */
KIV_EXPORT void jpatchercontroller_setkeepnewobjects(object *controller, long flag);
KIV_EXPORT long jpatchercontroller_disableoffset(object *controller, long flag);

/* The selection the next new box connects to (auto-connection), as the
   patcher view would hand it over. */
KIV_EXPORT void jpatchercontroller_setselection(object *controller, long nboxes, object **boxes,
                                                long nlines, object **lines);

/* Arranging, each one step: a row or column ("alignboxes"), a rule
   ("align_left" ... "align_bottom") or an even spread
   ("distribute_horizontally", "distribute_vertically"). */
KIV_EXPORT long jpatchercontroller_alignboxes(object *controller, symbol *which, long nboxes,
                                              object **boxes);
KIV_EXPORT long jpatchercontroller_alignboxes_specific(object *controller, symbol *which,
                                                       symbol *mode, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_distribute(object *controller, symbol *which, symbol *mode,
                                              long nboxes, object **boxes);
/* Moves connected boxes so that their cords from outlet 0 or into inlet 0
   run straight down, as one step. */
KIV_EXPORT long jpatchercontroller_alignconnections(object *controller, long nboxes,
                                                    object **boxes);

/* Edits of the patcher's own dependency list, each one undo step: send
   "adddependency", "setdependency", "removedependency" to the controller
   (by index: the entry's name and type are read first). -1 when the edit
   fails (a duplicate, no entry at the index) and nothing changes. */
KIV_EXPORT long jpatchercontroller_adddependency(object *controller, symbol *name, long type);
KIV_EXPORT long jpatchercontroller_setdependencyat(object *controller, long index, symbol *name,
                                                   long type);
KIV_EXPORT long jpatchercontroller_removedependencyat(object *controller, long index);

/* The dirty test: the patcher is dirty while the current serial number
   differs from the saved one (or a patcher inside it is dirty). */
KIV_EXPORT int64_t jpatchercontroller_getsavedserialnumber(object *controller);
KIV_EXPORT void jpatchercontroller_setsavedserialnumber(object *controller, int64_t serial);
/* The current state becomes the saved one (a successful save, "clean"). */
KIV_EXPORT void jpatcher_markclean(object *patcher);
KIV_EXPORT long jpatcher_isdirty(object *patcher);
/* Recomputes the dirty flag and notifies "dirty" to the patcher and, while
   it has no file of its own, to its parents. */
KIV_EXPORT void jpatcher_updatedirty(object *patcher);

/* Monikers: {"type" "jbox", "id" ...} or {"type" "jpatchline", "box1",
   "outletnum", "box2", "inletnum"}; new dictionaries the caller frees. */
KIV_EXPORT t_dictionary *jpatchercontroller_monikerforobject(object *controller, object *o);
KIV_EXPORT object *jpatchercontroller_objectformoniker(object *controller, t_dictionary *moniker);
/* A box from a box pointer, a moniker or a box id; null when none is in
   the patcher. */
KIV_EXPORT object *jpatchercontroller_boxfromatom(object *controller, const atom *a);
/* -1 with "%s: object in use by debugger" when a box's object is on the
   message stack, else 0. */
KIV_EXPORT long jpatchercontroller_checkdebugstack(object *controller, long argc, atom *argv,
                                                   const char *name);
/* 1 when the symbol names one of the controller's operations. */
KIV_EXPORT long jpatchercontroller_isoperation(symbol *message);

/* Operations (each opens its own transaction level unless an undo or redo
   is replaying; -1 for bad arguments). */
KIV_EXPORT long jpatchercontroller_setattr(object *controller, symbol *attr, long inherited,
                                           long count, atom *values, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_setboxrect(object *controller, symbol *which, long flags,
                                              object *box, double x, double y, double w, double h);
KIV_EXPORT long jpatchercontroller_moveboxes(object *controller, symbol *which, double dx,
                                             double dy, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_newobjects(object *controller, long flags, long argc,
                                              atom *argv);
KIV_EXPORT object *jpatchercontroller_createobject(object *controller, t_dictionary *box,
                                                   long flags);
KIV_EXPORT long jpatchercontroller_removeobjects(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_newlines(object *controller, long argc, atom *argv);
KIV_EXPORT long jpatchercontroller_removelines(object *controller, long nlines, object **lines);
KIV_EXPORT long jpatchercontroller_connectobjects(object *controller, object *box1, long outletnum,
                                                  object *box2, long inlet, const char *key);
KIV_EXPORT long jpatchercontroller_bringtofront(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_sendtoback(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_bringforward(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_sendbackward(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_hideobjects(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_showobjects(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_ignoreclick(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_respondtoclick(object *controller, long nboxes, object **boxes);
/* Pastes the boxes and cords of a document dictionary at the paste offset
   (new-box flags as for "newobjects"), as one step; the paste's result. */
KIV_EXPORT long jpatchercontroller_pastefromdictionary(object *controller, t_dictionary *d,
                                                       long flags);
/* The same from the older text form (mode as jpatcher_pastefrombinbuf's
   intoself). */
KIV_EXPORT long jpatchercontroller_pastefrombinbuf(object *controller, t_binbuf *b, long mode,
                                                   long flags);
/* The clipboard: copy puts the boxes and the cords between them there
   (compressed on request) and leaves the next paste 15 right and 15 down;
   cut copies and removes them as one step; paste takes a patcher
   dictionary or older patcher text off it as one step, each paste a
   further 15 along; pasteat pastes at a point; pastereplace replaces the
   boxes with the clipboard's first box. */
KIV_EXPORT long jpatchercontroller_copyboxes(object *controller, long nboxes, object **boxes,
                                             long compressed);
KIV_EXPORT long jpatchercontroller_cutboxes(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_paste(object *controller);
KIV_EXPORT long jpatchercontroller_pasteat(object *controller, double x, double y);
KIV_EXPORT long jpatchercontroller_pastereplaceboxes(object *controller, long nboxes,
                                                     object **boxes);
/* The boxes and cords of a patcher document file (a full path, or a name
   found on the search path; JSON, or the older text and binary forms)
   pasted at the point as one step; 0 without change when no such document
   is found. */
KIV_EXPORT long jpatchercontroller_pastefileat(object *controller, const char *name, double x,
                                               double y);
/* Copies the boxes and the cords between them 15 right and 15 down. */
KIV_EXPORT long jpatchercontroller_duplicateboxes(object *controller, long nboxes, object **boxes);
/* Bend points: "lineup" or "route" on each cord, as one step. */
/* Finishes a half-made cord on the box's inlet as one "connect" step; the
   cord's result, -1 for anything but a cord and a box. */
KIV_EXPORT long jpatchercontroller_completeconnection(object *controller, object *line, object *box,
                                                      long inlet);
/* Boxes join (includebg) or leave (excludebg) the background layer. */
KIV_EXPORT long jpatchercontroller_includebg(object *controller, long nboxes, object **boxes);
KIV_EXPORT long jpatchercontroller_excludebg(object *controller, long nboxes, object **boxes);
/* The first box of the dictionary's "boxes" takes the place and id of each
   box (new-box flags as for "newobjects"); records into the open
   transaction only. */
KIV_EXPORT long jpatchercontroller_replaceboxes(object *controller, long flags, t_dictionary *d,
                                                long nboxes, object **boxes);
/* -1: no patcher has a parameter hub, so no parameter is found by its
   long name. */
KIV_EXPORT long jpatchercontroller_setparameterattr(object *controller, symbol *name, symbol *attr,
                                                    long count, atom *values);
/* "setattr" of the attribute "prefix_key" with each key's atoms, in the
   caller's transaction. */
KIV_EXPORT long jpatchercontroller_applynamedattrs(object *controller, const char *prefix,
                                                   t_dictionary *d, long inherited, long nboxes,
                                                   object **boxes);
/* Styles do not serve attributes yet: nothing to reapply, 0. */
KIV_EXPORT long jpatchercontroller_reapplystyleattrs(object *controller, long nboxes,
                                                     object **boxes, long inherited);
/* The box's class prototype of that name (a prototype dictionary, else
   the first box of an older text prototype) replaces the box as one step;
   0 without change when there is no such prototype. */
KIV_EXPORT long jpatchercontroller_applyboxprototype(object *controller, object *box, symbol *name,
                                                     long flags);
/* Text boxes fit their width to their text as one step ("patching_rect"
   or "presentation_rect" is the rectangle recorded). */
KIV_EXPORT long jpatchercontroller_fixwidth(object *controller, symbol *which, long nboxes,
                                            object **boxes);
/* Bend point edits, each one step recording "midpoints" after, and before
   unless the record flag is 0: all cleared; segment index moved by x, y;
   every bend point offset by dx, dy. */
KIV_EXPORT long jpatchercontroller_removesegments(object *controller, long nlines, object **lines);
KIV_EXPORT long jpatchercontroller_movesegment(object *controller, object *line, long record,
                                               long index, double x, double y);
KIV_EXPORT long jpatchercontroller_movelines(object *controller, long record, long nlines,
                                             object **lines, double dx, double dy);
/* One step recording the cords' bend points into the do (1) or undo (0)
   list. */
KIV_EXPORT long jpatchercontroller_savelinemidpoints(object *controller, long do_list, long nlines,
                                                     object **lines);
KIV_EXPORT long jpatchercontroller_alignlines(object *controller, long nlines, object **lines);
KIV_EXPORT long jpatchercontroller_route(object *controller, long nlines, object **lines);
/* Always -1: a history is never taken from a document, only from the
   program's own editor logs (jpatchercontroller_recover). */
KIV_EXPORT long jpatchercontroller_restoreundo(object *controller, t_dictionary *d);
KIV_EXPORT long jpatchercontroller_setpatcherattr(object *controller, symbol *attr, long count,
                                                  atom *values);

/* The cord's bend point (an index out of range: the last one) removed as
   one step. */
KIV_EXPORT long jpatchercontroller_removesegment(object *controller, object *line, long index);

/* Typing into a box: beginentertext keeps the box's state when its text
   editor opens (0, -1 for anything but a box of the patcher); entertext
   gives the box the text (null: the text its field holds now), lets it
   make its object anew, fits its width when asked, and records one
   "typing" step unless a transaction is open. savetext records the box's
   text as "entertext" into the open group's do (1) or undo (0) list. */
KIV_EXPORT long jpatchercontroller_beginentertext(object *controller, object *box);
KIV_EXPORT long jpatchercontroller_entertext(object *controller, object *box, long fixwidth,
                                             const char *text);
KIV_EXPORT long jpatchercontroller_savetext(object *controller, long do_list, object *box);
/* The box replaced by what the transform of that name makes of it, as one
   step; -1 when the transform makes nothing. */
KIV_EXPORT long jpatchercontroller_transformbox(object *controller, object *box, symbol *transform);
/* The boxes go back to their classes' defaults (styles cleared, appearance
   defaults set) as one step. */
KIV_EXPORT long jpatchercontroller_setdefaults(object *controller, long nboxes, object **boxes);
/* The boxes replaced by a patcher file's contents as one step: a JSON
   patcher's first box takes each box's place, older text is pasted and the
   boxes removed; 0 without change when no such file is found. */
KIV_EXPORT long jpatchercontroller_replaceboxeswithfile(object *controller, const char *name,
                                                        long nboxes, object **boxes, long flags);
/* The file pasted at 0, 0 into every patcher the object holds, each
   through its own controller. */
KIV_EXPORT long jpatchercontroller_pastefileintoobject(object *controller, object *o,
                                                       const char *name);
/* A patcher dictionary, or the dictionary registered under the name ("no
   dict for %s" when there is none), pasted at the point as one step. */
KIV_EXPORT long jpatchercontroller_pastedictionaryat(object *controller, t_dictionary *d, double x,
                                                     double y);
KIV_EXPORT long jpatchercontroller_pastenameddictionaryat(object *controller, symbol *name,
                                                          double x, double y);

/* "script" on a patcher: its sub-commands edit the patcher by scripting
   name. */
KIV_EXPORT void jpatcher_script(object *patcher, symbol *s, long argc, atom *argv);

/* The editor log (folder "KivEditorLogFiles" of the preferences folder). */
KIV_EXPORT short jpatchercontroller_logfolder(void);
KIV_EXPORT void jpatchercontroller_getlogfile(object *controller, short *path, char *name);
/* Adopts a log file of that name when it exists in the log folder and is a
   plain "stack-...log" name; the name, or null. */
KIV_EXPORT const char *jpatchercontroller_setlogfile(object *controller, const char *name);
KIV_EXPORT void jpatchercontroller_makelogfile(object *controller);
KIV_EXPORT void jpatchercontroller_deletelogfile(object *controller, long notify);
KIV_EXPORT long jpatchercontroller_appendundotodictionary(object *controller, t_dictionary *d,
                                                          long all);
/* Replays the log onto the patcher opened from its file at the saved
   serial number. */
KIV_EXPORT void jpatchercontroller_recover(object *controller);

/* Fixes the width of a box that has "bfixwidth": for the view, or without
   one for its patching rectangle and, in the presentation, its
   presentation rectangle. */
KIV_EXPORT void jpatchercontroller_dofixwidth(object *box, object *view);
/* Puts every box's rectangle of that kind at (x, y), keeping its size; not
   recorded. */
KIV_EXPORT void jpatchercontroller_assignboxposition(object *controller, long nboxes,
                                                     object **boxes, symbol *which, double x,
                                                     double y);

/* One-shot settings for the next boxes the controller makes: open the text
   editor on a single new object, message or comment box; give them a
   prototype name (flag 128); put them at a placement position (flag 256).
   Each is used up by the boxes it applies to. */
KIV_EXPORT void jpatchercontroller_setautoeditnextbox(object *controller);
KIV_EXPORT void jpatchercontroller_setprotoname(object *controller, symbol *name);
KIV_EXPORT void jpatchercontroller_setposition(object *controller, double x, double y);

/* Objects a drop makes in the view: a box from a box dictionary, a message
   box, or a box of the two texts. */
KIV_EXPORT object *jdrag_createobject(t_jdrag *drag, object *view, t_dictionary *boxdictionary,
                                      long index);
KIV_EXPORT object *jdrag_createmessage(t_jdrag *drag, object *view, symbol *selector, long count,
                                       atom *atoms);
KIV_EXPORT object *jdrag_createnewobj(t_jdrag *drag, object *view, const char *text1,
                                      const char *text2);

KIV_END_C

#endif
