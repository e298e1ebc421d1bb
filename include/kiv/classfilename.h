/* Properties of external bundles: the plain key/value texts of a bundle's
   "OQZObjectProperties" information dictionary, read once per bundle file
   and cached, asked for by file name, class or object; and the check of a
   system-supplied external's version against the system's own (7.0.1).
   Main thread, like external loading. */
#ifndef KIV_CLASSFILENAME_H
#define KIV_CLASSFILENAME_H

#include "kiv/hashtab.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The value of a property of the bundle file in that folder (0: search for
   the file among the external types), or null. A file's properties are read
   at its first query and never again. */
KIV_EXPORT symbol *classfilename_getproperty_forfile(const char *filename, short path,
                                                     symbol *property);
KIV_EXPORT symbol *classfilename_getproperty(const char *filename, symbol *property);
/* For the file the class, or the object's class, was loaded from. */
KIV_EXPORT symbol *class_getproperty(kivclass *c, symbol *property);
KIV_EXPORT symbol *object_getproperty(object *x, symbol *property);

/* Reads the properties into the table (property symbol -> value symbol,
   plain data): 0, or -1 when the file cannot be found (path 0 searches) or
   has no bundle or information dictionary. */
KIV_EXPORT long classfilename_readproperties(const char *filename, short path, t_hashtab *table);
KIV_EXPORT long classfilename_doreadproperties(const char *filename, short path, t_hashtab *table);

/* For a bundle marked "oqzfactoryexternal" "yes": 0 when its version is the
   system's, 1 when newer, -1 when older, reported on the console when
   report is nonzero. 0 without a folder or for any other bundle. */
KIV_EXPORT long classfilename_verify_version(const char *filename, short path,
                                             const char *class_name, long report);

KIV_END_C

#endif
