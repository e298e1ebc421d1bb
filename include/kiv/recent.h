/* Recent files and projects: two lists, newest first, that back the
   "recent" menus. Each use of a file (recent_add) moves it to the front and
   the lists are kept in "recentitems.txt" in the preferences folder, one
   "kiv recentfile <type> <full path> <time>;" line per item. Main thread
   only. */
#ifndef KIV_RECENT_H
#define KIV_RECENT_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _recentitem {
  symbol *name;     /* the file name */
  short path;       /* its folder */
  uint32_t type;    /* four-character file type */
  long time;        /* time of use, seconds since 1970 */
  long cmd;         /* the menu command id it was given, or 0 */
  symbol *fullpath; /* the full path name */
  symbol *typesym;  /* the type as a symbol */
} t_recentitem;

/* Full path names of the items, newest first, as symbol atoms in a new
   array (sysmem_freeptr); count 0 and no array for an empty list. */
KIV_EXPORT void recent_getlist(long *count, atom **atoms);
KIV_EXPORT void recent_project_getlist(long *count, atom **atoms);
/* The item with that full path name, or null. */
KIV_EXPORT t_recentitem *recent_fromname(symbol *fullpath);
KIV_EXPORT t_recentitem *recent_project_fromname(symbol *fullpath);
/* The item given that menu command id, or null. */
KIV_EXPORT t_recentitem *recent_fromcmd(long cmd);
KIV_EXPORT t_recentitem *recent_project_fromcmd(long cmd);
/* Sets the menu command id of the item with that full path name. */
KIV_EXPORT void recent_setcmd(symbol *fullpath, long cmd);

/* Records a use of the file (projects, types "mPrj" and "mZip", go to the
   project list) and writes the lists; 0, or -1 when the file has no full
   path name. */
KIV_EXPORT long recent_add(const char *name, short path, uint32_t type);
/* Reads "recentitems.txt" into the lists, replacing them; lines that do not
   parse are skipped. 0, or -1 when there is no such file. */
KIV_EXPORT long recent_read(void);
/* Writes the lists to "recentitems.txt"; 0 or an error. */
KIV_EXPORT long recent_save(void);
/* Appends the item's line to the text. */
KIV_EXPORT void recent_savefile(t_recentitem *item, char **text);
/* Opens a remembered file by type; the current time in seconds. */
KIV_EXPORT long recent_openfile(const char *name, short path, uint32_t type);
/* The preferences folder. */
KIV_EXPORT void recent_getpath(short *path);

KIV_END_C

#endif
