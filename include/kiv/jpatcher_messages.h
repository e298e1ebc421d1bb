/* The patcher's window, name, file, collective, help and error-bar calls,
   and the helpers that write or resolve parts of a patcher dictionary
   (cords, monikers, toolbars, the application version, the new-object log)
   with the queries that find a patcher's device, hub and processing chain.
   Main thread only. */
#ifndef KIV_JPATCHER_MESSAGES_H
#define KIV_JPATCHER_MESSAGES_H

#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The title when set and not empty (*fromtitle 1), else the name (0). */
KIV_EXPORT symbol *jpatcher_get_windowtitle(object *patcher, long *fromtitle);
/* The open top-level patcher of that file (path 0: any folder); null when
   none is open in a window. */
KIV_EXPORT object *jpatcher_windowalreadyopen(const char *filename, short path);
/* 1 (with an error-bar line) when a box's object is on the message
   debugger's stack, so the patcher must stay open; else 0. */
KIV_EXPORT long jpatcher_forbidclose(object *patcher);
/* The folder of the patcher's file (only for registered folders), its
   full path, or the empty symbol. */
KIV_EXPORT symbol *jpatcher_getpathname(object *patcher);
KIV_EXPORT symbol *jpatcher_getfilepath(object *patcher);
KIV_EXPORT long jpatcher_saveas_disabled(object *patcher);
KIV_EXPORT long jpatcher_isprotected(object *patcher);
/* The name the patcher's help is looked up under; out holds 2048 bytes. */
KIV_EXPORT void jpatcher_helpname(object *patcher, char *out);

/* The collective the patcher was loaded from: one reference is held. */
KIV_EXPORT void jpatcher_setcoll(object *patcher, object *coll);
KIV_EXPORT void jpatcher_freecoll(object *patcher);
KIV_EXPORT object *jpatcher_getcoll(object *patcher);

/* Error-bar records: dictionaries with "object", "owner", "param",
   "message", "linktext", "hyperlink" and "dontshowid". */
KIV_EXPORT long jpatcher_obtrusiveerror_count(object *patcher);
/* Fills the outputs given (texts up to textsize bytes); always -1. */
KIV_EXPORT long jpatcher_get_obtrusiveerror(object *patcher, long index, object **obj,
                                            const char **message, object **owner, long *param,
                                            char *linktext, char *hyperlink, symbol **dontshowid,
                                            long textsize);
/* Tells the owner "errordismissed" and drops the record; 0, or -1 for no
   such record. */
KIV_EXPORT long jpatcher_clear_obtrusiveerror(object *patcher, long index);
KIV_EXPORT void jpatcher_clearall_obtrusiveerrors(object *patcher);
/* 1 when the record's "message" is the text. */
KIV_EXPORT long jpatcher_match_obstrusive_cb(t_dictionary *record, const char *text);
/* A "kiv:" link sends its message (one of a fixed few) to the "kiv"
   receiver and answers 0; an http or https link answers 1 for the caller to
   open; any other link is refused with a console line and answers 0. */
KIV_EXPORT long jpatcher_obtrusiveerror_linkclicked(object *patcher, long index, const char *link);
/* Adds a record (the patcher owns it from now on). */
KIV_EXPORT void jpatcher_add_obtrusiveerror(object *patcher, t_dictionary *record);

/* Patcher colours and grid. */
KIV_EXPORT void jpatcher_setbgcolor(object *patcher, double r, double g, double b, double a);
KIV_EXPORT long jpatcher_setgridsize(object *patcher, double x, double y);
KIV_EXPORT void jpatcher_setbglocked(object *patcher, long locked);

/* Toolbar customisation lists, read from and written to a patcher
   dictionary ("toolbaradditions", "toolbarexclusions"). */
KIV_EXPORT void jpatcher_toolbarsfromdictionary(object *patcher, t_dictionary *d);
KIV_EXPORT void jpatcher_toolbarstodictionary(object *patcher, t_dictionary *d);

/* Styles: local styles travel with a patcher dictionary; in a build
   without a style table none are kept, and a box's style is left as it is. */
KIV_EXPORT void jpatcher_stylesfromdictionary(object *patcher, t_dictionary *d, long flag);
KIV_EXPORT void jpatcher_stylestodictionary(object *patcher, t_dictionary *d);
KIV_EXPORT void jpatcher_applystyle(object *patcher, object *box);

/* "appversion" = {major, minor, revision, architecture, modernui}; 0 or -1. */
KIV_EXPORT long jpatcher_appendappversiontodictionary(t_dictionary *d);
/* "lines" for the cords the atoms name (cords or cord monikers). */
KIV_EXPORT long jpatcher_appendlinestodictionary(object *patcher, t_dictionary *d, long argc,
                                                 atom *argv);
/* A box or cord named by a moniker dictionary; other objects unchanged;
   null for an unknown moniker. */
KIV_EXPORT object *jpatcher_objectformoniker(object *patcher, object *moniker);
/* An object atom through jpatcher_objectformoniker, a symbol as a box id. */
KIV_EXPORT object *jpatcher_boxfromatom(object *patcher, atom *a);
KIV_EXPORT object *jpatcher_getjboxfromobj(object *x);

/* The id-change log of a paste: a box whose id was taken gets a new one
   and the log maps the old id to it; without a log nothing is recorded and
   an id maps to itself. */
KIV_EXPORT void jpatcher_beginlognamechanges(object *patcher);
KIV_EXPORT void jpatcher_appendnamechange(object *patcher, symbol *old_id, symbol *new_id);
KIV_EXPORT symbol *jpatcher_getnamechange(object *patcher, symbol *id);
KIV_EXPORT void jpatcher_endlognamechanges(object *patcher);

/* The new-object log: boxes made while it is open. */
KIV_EXPORT void jpatcher_beginlognewobjects(object *patcher);
KIV_EXPORT void jpatcher_endlognewobjects(object *patcher);
KIV_EXPORT long jpatcher_getnewobjectssize(object *patcher);
/* The logged boxes in a new array (sysmem_freeptr); -1 when none. */
KIV_EXPORT long jpatcher_getnewobjects(object *patcher, long *count, atom **atoms);

/* Sends each (object, tinge) pair of the list "fadetinge"; frees the list. */
KIV_EXPORT void jpatcher_fadetinges(t_linklist *pairs);
/* The object default of the attribute as a colour; c unchanged without. */
KIV_EXPORT void jpatcher_getdefaultcolor(object *patcher, symbol *attr, t_jrgba *c);
/* Makes *atoms hold exactly count atoms; 0, or -1 (and *ac 0). */
KIV_EXPORT long jpatcher_atomrealloc(long count, long *ac, atom **atoms);
/* Splits "a::b:c" at runs of ':' (a leading one gives "global" first) into
   a new null-ended array (sysmem_freeptr); the number of symbols. */
KIV_EXPORT long jpatcher_namepath_symarray_new(const char *text, symbol ***out);

/* The patcher that holds the parameter hub: the outermost patcher of the
   innermost device, else the top-level patcher. */
KIV_EXPORT object *jpatcher_get_hubholder(object *patcher);
KIV_EXPORT object *jpatcher_getplugdevice(object *patcher);
KIV_EXPORT long jpatcher_getdspchain(object *patcher, object **chain);
KIV_EXPORT void jpatcher_setdspchain(object *patcher, object *chain);

KIV_END_C

#endif
