/* Interface labels: the text shown for each fixed item identifier (a menu
   entry, an inspector row, a patcher command) of the class that owns it,
   read once from "kivelements.json" in the application's "interfaces"
   folder, named at start-up and read by the first call that needs it, and
   translated into the interface language. Read-only once read; any thread
   may look up. */
#ifndef KIV_LOCALIZE_H
#define KIV_LOCALIZE_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _dictionary t_dictionary;

/* Makes the tables and names "kivelements.json" of the "interfaces" folder
   as the file the first call that needs the tables reads; the folder
   look-up's error (and nothing made) when it is missing. */
KIV_EXPORT long localize_init(void);
/* -1 when the file is not in the folder, else the result of loading it. */
KIV_EXPORT long localize_interface_fromfile(const char *name, short path);
/* Reads the JSON file and loads each class entry of its "kivelements"
   array; the read's result. */
KIV_EXPORT long localize_interface_fromjsonfile(const char *name, short path);
/* Loads one class entry ("class" and its "elements"); 0. */
KIV_EXPORT long localize_class_fromdictionary(t_dictionary *entry);
/* 0 and the label's text when the class has a label for the item; -1 and
   the identifier's own text otherwise. */
KIV_EXPORT long localize_lookupstring(symbol *classname, symbol *id, const char **text);

KIV_END_C

#endif
