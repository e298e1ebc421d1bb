// Small helpers the box classes of this folder share while they build their
// attribute tables.

#pragma once

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

namespace uiclass {

// Adds an attribute to the class; one the class refuses is freed.
inline void add_attr(kivclass *c, t_attr *a)
{
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

// Marks an attribute saved, with its inspector label and, when given, style.
inline void add_saved(kivclass *c, const char *name, const char *label, const char *style)
{
    symbol *s = gensym(name);
    class_attr_addattr_parse(c, s, "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, s, "label", _sym_symbol, 0, label);
    if (style)
        class_attr_addattr_parse(c, s, "style", _sym_symbol, 0, style);
}

}  // namespace uiclass
