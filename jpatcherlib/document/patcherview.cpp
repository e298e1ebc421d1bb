// The least patcher view: the two questions the kernel asks of a view, put
// to whatever object stands for it.

#include "kiv/patcherview.h"
#include "kiv/commonsyms.h"

#include "kiv/attribute_access.h"
#include "kiv/dictbinary.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

KIV_EXPORT t_jgraphics *patcherview_get_jgraphics(object *view)
{
    static symbol *const s_get_jgraphics = gensym("get_jgraphics");
    if (!view || !my_object_getmethod(view, s_get_jgraphics))
        return nullptr;
    return (t_jgraphics *)object_method(view, s_get_jgraphics);
}

KIV_EXPORT long patcherview_get_locked(object *view)
{
    return view && object_attr_getlong(view, _sym_locked) != 0 ? 1 : 0;
}
