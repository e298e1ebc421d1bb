// The name the save-as-template popup proposes. The popup starts from it
// rather than from an empty name, so Save with the name field untouched
// saves under this name and never under an empty one.

#include "kiv/saveastemplate.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/filetypes.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cstdio>

KIV_EXPORT void saveastemplate_proposedname(object *patcher, char *out, long size)
{
    if (!out || size <= 0)
        return;
    out[0] = 0;
    if (!patcher)
        return;
    symbol *file = object_attr_getsym(patcher, _sym_filename);
    symbol *name = file && file->name[0] ? file : object_attr_getsym(patcher, _sym_name);
    char base[KIV_PATH_MAX];
    snprintf(base, sizeof base, "%s", name ? name->name : "");
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    fileformat_stripsuffix(base, types, count);
    snprintf(out, (size_t)size, "%s_%s", base, str_tr("template"));
}
