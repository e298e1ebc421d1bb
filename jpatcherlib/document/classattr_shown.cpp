// A box class's attributes with their inspector look: see classattr_shown.h.

#include "jpatcherlib/document/classattr_shown.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/method.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

// Registers the attribute with the class first, because the inspector properties that follow are
// attached through the class by the attribute's name.
void class_addattr_shown(kivclass *c, t_attr *a, const char *label, const char *style, bool saved)
{
    if (!a)
        return;
    symbol *name = (symbol *)object_method(a, _sym_getname);
    // On a nonzero result the attribute still belongs to this function, and returning skips the
    // by-name property calls.
    if (class_addattr(c, (object *)a) != 0) {
        object_free(a);
        return;
    }
    if (saved)
        class_attr_addattr_parse(c, name, "save", _sym_long, 0, "1");
    // Only a null label hides the attribute; an empty string still counts as a label.
    if (label)
        class_attr_addattr_parse(c, name, "label", _sym_symbol, 0, label);
    else
        class_attr_addattr_parse(c, name, "invisible", _sym_long, 0, "1");
    if (style)
        class_attr_addattr_parse(c, name, "style", _sym_symbol, 0, style);
}
