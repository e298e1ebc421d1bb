// A box's own text as a recent or favourite text of its class: the bridge
// from the patcher's boxes to the collections of texts (core/filedb). Main
// thread.

#include "kiv/objectcollection.h"

#include "kiv/filedb.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/commonsyms.h"

KIV_EXPORT long objectcollection_addobject(symbol *name_space, symbol *list, object *box)
{
    object *field = box ? jbox_get_textfield(box) : nullptr;
    object *o = box ? jbox_get_object(box) : nullptr;
    if (!field || !o)
        return 0;
    const char *text = (const char *)object_method(field, _sym_getptr);
    if (!text || !*text)
        return 0;
    return objectcollection_addtext(name_space, object_classname(o), list, gensym(text));
}
