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
enum {
  PATH_STYLE_DEFAULT = 0,
  PATH_STYLE_NATIVE = 1,
  PATH_STYLE_COLON = 2,
  PATH_STYLE_SLASH = 3,
  PATH_STYLE_BACKSLASH = 4
};

/* Types of result: 0 as passed, 1 absolute, 2 application-relative,
   3 boot-relative (native), 4 support-relative, 5 as 3 but native names
   stay as they are in style 1, 6 desktop-, 7 home-, 8 temporary-relative. */
enum {
  PATH_TYPE_IGNORE = 0,
  PATH_TYPE_ABSOLUTE = 1,
  PATH_TYPE_RELATIVE = 2,
  PATH_TYPE_BOOT = 3,
  PATH_TYPE_C74 = 4,
  PATH_TYPE_TILDE_BOOT = 5,
  PATH_TYPE_DESKTOP = 6,
  PATH_TYPE_TILDE = 7,
  PATH_TYPE_TEMPFOLDER = 8
};

/* Writes src in the style and of the type into dst; 0, or -1 (dst empty)
   for null arguments or a name that has no form of that type. */
KIV_EXPORT long path_nameconform(const char *src, char *dst, long style, long type);
/* The style the name is written in, from its first separator; -1 for a null
   name or one without separators. */
KIV_EXPORT long path_getstyle(const char *name);
/* The name's first separator ('/' for a volume's ":/"); 0 when it has none. */
KIV_EXPORT char path_getseparator(const char *name);
/* 1 when the name starts ":" or "./" (or ".\"), with *skip set to the
   length of that start; else 0 and *skip 0. */
KIV_EXPORT long path_nameisrelative(const char *name, long *skip);
/* 1 when the name holds a separator (or is relative), else 0; *fullpath is
   1 for a relative name or one whose first separator starts it or is ':' or
   '\\', else 0. */
KIV_EXPORT long path_namehasseparators(const char *name, long *fullpath);
/* Appends the style's separator unless the name ends in one or the buffer
   has no room. */
KIV_EXPORT void path_finalseparator(char *name, long style);
/* The last part of the path, trailing separators left out, into name. */
KIV_EXPORT void path_lastname(const char *path, char *name);
/* The text after the path's last separator into name; answers name. */
KIV_EXPORT char *path_namefrompathname(const char *path, char *name);
/* Splits the path at its last separator into folder and name (either may be
   null); the length of the name, 0 for a null path. */
KIV_EXPORT long path_splitnames(const char *path, char *folder, char *name);
/* folder, the separator unless folder ends in one, and name, into result. */
KIV_EXPORT void path_concat(char *result, const char *folder, const char *name, char separator);
/* The text with each blank written "%20", into result. */
KIV_EXPORT void add_percent_escapes(const char *text, char *result);
/* Brings a non-ASCII name into Unicode composed form, in place. */
KIV_EXPORT void locatefile_conformname(char *name);
/* A "file://" address of the file found by the name (any "#" or "?" tail
   kept); 0, or -1 (result empty) when it is not found. */
KIV_EXPORT long path_tourl(const char *name, char *result);

/* The canonical full name of a folder id, with the file name appended when
   one is given: 0 or -1. The way back, from a full name to a folder id and a
   file name, is path_frompathname (kiv/fileops.h). */
KIV_EXPORT long path_fullnameof(short pathid, const char *filename, char *out);

KIV_END_C

#endif
