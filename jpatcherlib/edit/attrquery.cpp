// Queries of an attribute's own attributes (its attribute-attributes): the
// edit controller's defaults command asks them, as the inspector will. An
// absent attribute, or an absent attribute-attribute, answers 0.
// Stateless; main thread.

#include "kiv/attrquery.h"
#include "kiv/commonsyms.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/symbol.h"

namespace {

bool has_attrattr(void *x, symbol *name, const char *attrattr)
{
    return x && name && object_attr_attr_get(x, name, gensym(attrattr)) != nullptr;
}

}  // namespace

KIV_EXPORT long object_attr_hasdefault(void *x, symbol *name)
{
    return has_attrattr(x, name, "default") || has_attrattr(x, name, "defaultname") ? 1 : 0;
}

KIV_EXPORT long object_attr_hasappearancedefault(void *x, symbol *name)
{
    return has_attrattr(x, name, "appearance_default") ? 1 : 0;
}

KIV_EXPORT long object_attr_jboxattr(void *x, symbol *name)
{
    return x && name && object_attr_get(x, name) &&
                   object_attr_attr_getlong(x, name, _sym_jboxattr) != 0
               ? 1
               : 0;
}
