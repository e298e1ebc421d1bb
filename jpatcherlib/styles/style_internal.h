// The style record and what the style attributes, the fills and the
// patcher's style hooks share of the style module. Main thread only.
#pragma once

#include "kiv/style.h"

#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <vector>

// A style's values: key -> {class name or "default" -> value atoms, or one
// fill dictionary for a fill key}. A key holds a value exactly when the
// style's inherited flag for it is clear; every store clears it.
struct _style {
    object ob;
    long multi;  // 1: values are kept per class name
    symbol *name;
    symbol *parentstyle;   // empty for none; also the style's "style" attribute
    symbol *classname;     // the class a single-class style last took a value from
    object *owner;         // the patcher of a local style, else null
    t_dictionary *values;  // owned
    char modified;         // a library style not yet written to its file
};

bool style_isstyle(void *x);
// The style getter's answer for a style that holds the key for the
// requester (flag clear, a value, and one for the requester's class when
// the style is multi-class); the default style holds every key.
bool style_holds(t_style *s, symbol *key, object *requester);

// The entry of the local-and-library table under exactly that owner (null:
// the library) and name, or null.
t_style *style_findlocal(object *owner, symbol *name);
// Takes that entry out of the table without freeing it: the caller owns the
// style from now on. Null when there is none.
t_style *style_unstore(object *owner, symbol *name);
// Whether the style holds a value for the key (its flag clear and an entry
// in its values).
bool style_hasvalue(t_style *s, symbol *key);

// The names a lister hands out in a new array (count, array), as a vector;
// the array is freed.
template <class Lister> std::vector<symbol *> style_names(Lister list)
{
    long n = 0;
    symbol **names = nullptr;
    list(&n, &names);
    std::vector<symbol *> out(names, names + (names ? n : 0));
    if (names)
        sysmem_freeptr(names);
    return out;
}

// Stores the style name in the object's extension, not through its "style"
// setter: the object's own values stay as they are.
void style_storename(object *x, symbol *name);

// The "filldemo" box class, registered with the style class.
void filldemo_initclass(void);
