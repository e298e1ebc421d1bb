/* Path names and their styles. Names cross the system in several forms: the
   native form (/home/x/a.kivpat), the canonical absolute form that starts
   with the volume name (Root:/home/x/a.kivpat; the root file system is the
   volume "Root"), the colon form, the backslash form and short forms relative
   to well-known folders (./a, ~/a, OQZ:/a, Desktop:/a, Tempfolder:/a).
   path_nameconform converts any of them into any other. Buffers hold
   KIV_PATH_MAX bytes. Callable from any thread. */
#ifndef KIV_PATHNAME_H
#define KIV_PATHNAME_H

#include "kiv/path.h"

KIV_BEGIN_C

/* Styles: 0 default, 1 native, 3 slash (all three the same here), 2 colon,
   4 backslash. */
enum { PATH_STYLE_DEFAULT = 0, PATH_STYLE_NATIVE = 1, PATH_STYLE_COLON = 2, PATH_STYLE_SLASH = 3,
       PATH_STYLE_BACKSLASH = 4 };

/* Types of result: 0 as passed, 1 absolute, 2 application-relative,
   3 boot-relative (native), 4 support-relative, 5 as 3 but native names
   stay as they are in style 1, 6 desktop-, 7 home-, 8 temporary-relative. */
enum { PATH_TYPE_IGNORE = 0, PATH_TYPE_ABSOLUTE = 1, PATH_TYPE_RELATIVE = 2, PATH_TYPE_BOOT = 3,
       PATH_TYPE_C74 = 4, PATH_TYPE_TILDE_BOOT = 5, PATH_TYPE_DESKTOP = 6, PATH_TYPE_TILDE = 7,
       PATH_TYPE_TEMPFOLDER = 8 };

KIV_EXPORT long path_nameconform(const char *src, char *dst, long style, long type);
KIV_EXPORT long path_getstyle(const char *name);
KIV_EXPORT char path_getseparator(const char *name);
KIV_EXPORT long path_nameisrelative(const char *name, long *skip);
KIV_EXPORT long path_namehasseparators(const char *name, long *fullpath);
KIV_EXPORT void path_finalseparator(char *name, long style);
KIV_EXPORT void path_lastname(const char *path, char *name);
KIV_EXPORT char *path_namefrompathname(const char *path, char *name);
KIV_EXPORT long path_splitnames(const char *path, char *folder, char *name);
KIV_EXPORT void path_concat(char *result, const char *folder, const char *name, char separator);
KIV_EXPORT void add_percent_escapes(const char *text, char *result);
KIV_EXPORT void locatefile_conformname(char *name);
KIV_EXPORT long path_tourl(const char *name, char *result);

/* The canonical full name of a folder id, with the file name appended when
   one is given: 0 or -1. The way back, from a full name to a folder id and a
   file name, is path_frompathname (kiv/fileops.h). */
KIV_EXPORT long path_fullnameof(short pathid, const char *filename, char *out);

KIV_END_C

#endif
