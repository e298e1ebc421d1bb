/* Object prototypes (saved boxes of one class, found in the
   "object-prototypes" folders) and patcher templates (saved patchers whose
   settings new patchers take, found in the "templates" folders), with the
   default template chosen per class name space. Main thread. */
#ifndef KIV_TEMPLATES_H
#define KIV_TEMPLATES_H

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Templates. */
KIV_EXPORT long templates_applytopatcher(object *patcher, const char *name);
KIV_EXPORT long templates_savepatcher(object *patcher, const char *name, long asdefault);
KIV_EXPORT void templates_setdefault(symbol *name, symbol *classnamespace);
KIV_EXPORT symbol *templates_getdefault(symbol *classnamespace);
/* "<none>" first, then every template name sorted; count 0 and no array
   when there is no template at all. The caller frees the array. */
KIV_EXPORT void templates_getnames(long *count, symbol ***names);
/* The template menu ("listtemplates"): the documents of every template
   folder, extension removed, subfolders as submenus; until the shell shows
   it the menu is this table, command n being entry n (from 1). */
KIV_EXPORT long templates_enumerate(void *menu, void *context);
KIV_EXPORT long templates_getentry(long command, symbol **label, symbol **submenu, symbol **file,
                                   short *path);
KIV_EXPORT long templates_getentrybyname(const char *filename, short *path);
/* The user's own template folder, made when missing; 0 when it cannot be. */
KIV_EXPORT short templates_userfolder(void);

/* Prototypes (kernel calls). */
KIV_EXPORT void prototype_init5(void);
/* A prototype's dictionary: 0 (with *d) on success; -1 (and *d null) when no
   such prototype is known or its file is not a ".kivproto" file. The run-only
   program also finds a moved file in the packages' "object-prototypes/CLASS"
   folders and answers 0 with no dictionary when it finds none. */
KIV_EXPORT long prototype_getdictionary(symbol *classname, symbol *protoname, t_dictionary **d);
/* Files the prototypes of a folder under the class. */
KIV_EXPORT void prototype_findfiles(symbol *classname, short path);
/* Where a class's prototypes (protoname null) or one prototype live: 0 with
   the folder in *path and the file name (KIV_PATH_MAX bytes), -1 when the
   class or the prototype is not known. */
KIV_EXPORT long prototype_pathlookup(symbol *classname, symbol *protoname, char *filename,
                                     short *path);
KIV_EXPORT long prototype_getbinbuf(symbol *classname, symbol *protoname, t_binbuf **b);
KIV_EXPORT long prototype_count(symbol *classname);
KIV_EXPORT long prototype_getlist(symbol *classname, long *count, atom **atoms);
KIV_EXPORT void prototype_updatelist(symbol *classname);
KIV_EXPORT short prototype_getpath(symbol *classname);

KIV_END_C

#endif
