// The tool windows' patcher (toolwindow.h).

#include "jpatcherlib/projects/toolwindow.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

object *toolwindow_newpatcher(const double rect[4], const double background[4],
                              const char *toolbarid, const char *title, object *listener)
{
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @bgcolor %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 "
        "@toolbarid %s",
        rect[0], rect[1], rect[2], rect[3], background[0], background[1], background[2],
        background[3], toolbarid);
    object *patcher = d ? jpatcher_new_fromdictionary(d) : nullptr;
    if (d)
        object_free(d);
    if (!patcher)
        return nullptr;
    object_attr_setsym(patcher, _sym_title, gensym(title));
    // Set as an attribute: the dictionary's entry alone does not reach the
    // patcher's frame, which shows the toolbars of the id's group.
    object_attr_setsym(patcher, _sym_toolbarid, gensym(toolbarid));
    object_attr_setlong(patcher, _sym_locked, 1);
    object_attr_setlong(patcher, _sym_enablehscroll, 0);
    object_attr_setlong(patcher, _sym_enablevscroll, 0);
    if (listener)
        object_attach_byptr_register(listener, patcher, _sym_nobox);
    return patcher;
}
