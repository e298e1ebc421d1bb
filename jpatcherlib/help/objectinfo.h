// The "obc_objectinfo" record: one listed class or document in the reference
// list, the tab menu and drags (its name, the class name space it belongs
// to, its kind as the "dragrole" attribute, its digest and the alias shown
// in its place), and opening its documentation. Records are plain kernel
// objects, freed with object_free. Main thread.
#pragma once

#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/types.h"

struct t_objectinfo {
    object ob;
    symbol *name;
    symbol *classnamespace;
    symbol *dragrole;  // "object", "tutorial", "vignette" or the empty symbol
    symbol *digest;    // null: none
    symbol *alias;     // null: none
    char marked;       // the reference list's filter let it through
};

void objectinfo_initclass();
// A new record of that name and name space (null namespace: "box").
t_objectinfo *objectinfo_new(symbol *name, symbol *classnamespace);
// The record, or null when o is not one.
t_objectinfo *objectinfo_cast(object *o);
// The shown name: the alias when there is one, else the name.
symbol *objectinfo_title(t_objectinfo *x);
// A digest worth showing: not the page's placeholder texts.
symbol *objectinfo_usable_digest(symbol *digest);
// Decides the kind of a see-also record (tutorial, vignette or object) from
// the file database and reads a tutorial's or vignette's digest from its
// document when the record has none.
void objectinfo_getseealso_docinfo(t_objectinfo *x);
// Records for the see-also entries (a dictionary entry's digest, a symbol
// entry's alias), in stored order; a new list the caller frees with its
// records (object_free each), or null when the dictionary is empty.
t_linklist *objectinfo_getseealsos(t_dictionary *seealsos);
// Opens the record's documentation: "showdoc" to the "kiv" receiver for a
// tutorial or vignette, the class's help patcher for an object.
void objectinfo_open(t_objectinfo *x);
