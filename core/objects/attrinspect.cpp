// What an attribute's own attributes say about it, as the inspector and the
// edit controller ask: its defaults, whether it is the box's, its label, its
// editor, whether it is listed at all, its display text. An absent attribute, or an absent attribute-attribute, answers 0 or
// null, so a query never fails on an object that lacks what it asks about.
// Stateless apart from the symbol wrapper class; main thread.

#include "kiv/attrquery.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/commands.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>
#include <initializer_list>

namespace {

// Answers questions about an attribute by reading the attributes attached to it, mostly through
// three helpers: has_attrattr tests presence, attrattr_on tests for a nonzero value, and
// attrattr_sym fetches a symbol. The editor, numeric and text queries combine these with the
// attribute's type and value count. Display text comes from the frozen value, the object or the
// attribute's own formatter, depending on what is asked and stored. The last functions wrap
// symbols in small objects so they can be stored in a class or an object; those wrappers share one
// class, created on first use.
bool has_attrattr(void *x, symbol *name, const char *attrattr)
{
    return x && name && object_attr_get(x, name) &&
           object_attr_attr_get(x, name, gensym(attrattr)) != nullptr;
}

// Needs a nonzero value, not just presence: an attribute whose "save" is 0 has it, yet it is not
// on.
bool attrattr_on(void *x, symbol *name, const char *attrattr)
{
    return x && name && object_attr_get(x, name) &&
           object_attr_attr_getlong(x, name, gensym(attrattr)) != 0;
}

// The first value of the attribute-attribute as a symbol; null when absent.
symbol *attrattr_sym(void *x, symbol *name, const char *attrattr)
{
    if (!has_attrattr(x, name, attrattr))
        return nullptr;
    long count = 0;
    atom *atoms = nullptr;
    object_attr_attr_getvalueof(x, name, gensym(attrattr), &count, &atoms);
    // Only a symbol in the first atom counts; a number stored there gives null, the same as no
    // value. The symbol is read before the array is freed.
    symbol *s =
        count > 0 && atoms && atom_gettype(atoms) == ATOM_SYM ? atom_getsym(atoms) : nullptr;
    if (atoms)
        sysmem_freeptr(atoms);
    return s;
}

// Fetches the values only to count them and frees them again. The count stays 0 when the attribute
// cannot be read.
long value_count(void *x, symbol *name)
{
    long count = 0;
    atom *atoms = nullptr;
    object_attr_getvalueof(x, name, &count, &atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    return count;
}

symbol *attr_type(void *x, symbol *name)
{
    t_attr *a = (t_attr *)object_attr_get(x, name);
    return a ? a->type : nullptr;
}

// Compares by text, so the names can be plain literals with no symbols made for them. A null
// symbol matches nothing.
bool is_name(symbol *s, std::initializer_list<const char *> names)
{
    if (!s)
        return false;
    for (const char *n : names)
        if (!std::strcmp(s->name, n))
            return true;
    return false;
}

// Symbols kept where only objects may live: a class's extra table and an
// object's extension.
struct SymObj {
    // Must stay the first member, since a SymObj pointer is cast to object * and back.
    object ob;
    symbol *s;
};

kivclass *symobj_class;

SymObj *symobj_make(symbol *s)
{
    // Creating the class here means a symbol can be stored before anyone has called
    // symobj_initclass.
    symobj_initclass();
    SymObj *o = (SymObj *)object_alloc(symobj_class);
    if (o)
        o->s = s;
    return o;
}

symbol *symobj_value(object *o)
{
    // Checks the class name before the cast, because the same slot may hold an unrelated object,
    // which then reads as null. If the class was never created, no wrapper can exist and the
    // answer is null too.
    return o && symobj_class && object_classname(o) == gensym("symobj") ? ((SymObj *)o)->s
                                                                        : nullptr;
}

}  // namespace

KIV_EXPORT void symobj_initclass(void)
{
    // Makes repeated calls harmless, which symobj_make depends on since it calls this every time.
    if (symobj_class)
        return;
    symobj_class = class_new("symobj", nullptr, nullptr, sizeof(SymObj), nullptr, 0, 0);
    class_register(_sym_nobox, symobj_class);
}

KIV_EXPORT long object_attr_hasdefault(void *x, symbol *name)
{
    // Either form is enough: a "default" value or a "defaultname". Only presence counts, so a
    // default of 0 is still a default.
    return has_attrattr(x, name, "default") || has_attrattr(x, name, "defaultname") ? 1 : 0;
}

KIV_EXPORT long object_attr_hasappearancedefault(void *x, symbol *name)
{
    return has_attrattr(x, name, "appearance_default") ? 1 : 0;
}

KIV_EXPORT long object_attr_jboxattr(void *x, symbol *name)
{
    return attrattr_on(x, name, "jboxattr") ? 1 : 0;
}

KIV_EXPORT long object_attr_getenumvals(void *x, symbol *name, long *count, atom **atoms)
{
    return object_attr_attr_getvalueof(x, name, _sym_enumvals, count, atoms);
}

KIV_EXPORT long object_attr_getenumenabled(void *x, symbol *name, long *count, atom **atoms)
{
    return object_attr_attr_getvalueof(x, name, gensym("enumenabled"), count, atoms);
}

KIV_EXPORT long object_attr_basic(void *x, symbol *name) { return attrattr_on(x, name, "basic"); }

KIV_EXPORT long object_attr_saveable(void *x, symbol *name)
{
    // Any one of the three suffices, so a box attribute is saveable even when its "save" is 0.
    return attrattr_on(x, name, "save") || attrattr_on(x, name, "jboxattr") ||
           attrattr_on(x, name, "selfsave");
}

KIV_EXPORT long object_attr_frozen(void *x, symbol *name) { return attrattr_on(x, name, "frozen"); }

KIV_EXPORT long object_attr_instanceattr(void *x, symbol *name)
{
    return attrattr_on(x, name, "instanceattr");
}

KIV_EXPORT long object_attr_unique(void *x, symbol *name) { return attrattr_on(x, name, "unique"); }

KIV_EXPORT long object_attr_disabled(void *x, symbol *name)
{
    // The lookup comes first so that an absent attribute answers 0 without asking for its disabled
    // state.
    return x && name && object_attr_get(x, name) ? object_attr_getdisabled(x, name) : 0;
}

KIV_EXPORT symbol *object_attr_getlabel(void *x, symbol *name)
{
    symbol *label = attrattr_sym(x, name, "label");
    // An empty label counts as none, so the result is never an empty label and falls back to the
    // attribute's own name.
    return label && *label->name ? label : name;
}

// Names the editor for an attribute. No style, or a style that is not a symbol, gives null. An
// empty style means the editor follows from the type and value count, and any other style is
// returned as it is, except for enum on a font size.
KIV_EXPORT symbol *object_attr_geteditortype(void *x, symbol *name)
{
    if (!x || !name || !object_attr_get(x, name) || !has_attrattr(x, name, "style"))
        return nullptr;
    symbol *style = attrattr_sym(x, name, "style");
    if (!style)
        return nullptr;
    if (!*style->name) {
        symbol *type = attr_type(x, name);
        // The count is tested before the type: a long with one value gets the number editor, while
        // a long with two values is edited as text.
        if (value_count(x, name) >= 2 || is_name(type, {"atom", "symbol"}))
            return _sym_text;
        if (is_name(type, {"float32", "float64"}))
            return _sym_flonum;
        if (is_name(type, {"char", "long"}))
            return _sym_number;
        if (is_name(type, {"text_onesymbol"}))
            return _sym_text_onesymbol;
        return _sym_text;
    }
    if (!std::strcmp(style->name, "enum") && is_name(name, {"fontsize", "default_fontsize"}))
        return _sym_fontsize;
    return style;
}

// Returns 2 for floating-point types, 1 for integer types and 0 otherwise. Attributes with two or
// more values are not numeric, so a pair of floats gives 0.
KIV_EXPORT long object_attr_numeric(void *x, symbol *name)
{
    if (!x || !name || !object_attr_get(x, name) || value_count(x, name) >= 2)
        return 0;
    symbol *type = attr_type(x, name);
    if (is_name(type, {"float32", "float64", "atom_float"}))
        return 2;
    if (is_name(type, {"char", "long", "atom_long"}))
        return 1;
    return 0;
}

namespace {

bool parameter_category(void *x, symbol *name)
{
    symbol *cat = attrattr_sym(x, name, "category");
    return cat && !std::strcmp(cat->name, "Parameter");
}

}  // namespace

KIV_EXPORT long object_attr_isparam(void *x, symbol *name)
{
    // A category of Parameter is not enough: the object must also have the parameter_enable
    // attribute.
    return x && name && object_attr_get(x, name) && object_attr_get(x, _sym_parameter_enable) &&
           parameter_category(x, name);
}

KIV_EXPORT long object_attr_params_purgeable(void *x, symbol *name)
{
    symbol *enable = _sym_parameter_enable;
    // The presence of the enable attribute is tested separately because object_attr_getlong also
    // returns 0 when it is absent, which would otherwise look like parameters being switched off.
    // The enable attribute itself is excluded.
    return x && name && name != enable && object_attr_get(x, name) && object_attr_get(x, enable) &&
           object_attr_getlong(x, enable) == 0 && parameter_category(x, name);
}

KIV_EXPORT long object_attr_inspectable(void *x, symbol *name)
{
    if (!x || !name || !object_attr_get(x, name) || !object_attr_usercanget(x, name))
        return 0;
    // Naming an alias hides the attribute, whatever symbol is given there.
    if (attrattr_sym(x, name, "alias"))
        return 0;
    return !attrattr_on(x, name, "invisible") && !attrattr_on(x, name, "dynamicattr");
}

KIV_EXPORT long object_attr_getunitsyms(void *x, symbol *name, long *count, atom **atoms)
{
    // The object fills count and atoms itself. The return value is 0 whatever the method did, so
    // callers must judge by the outputs.
    object_method(x, _sym_getunitsyms, name, count, atoms);
    return 0;
}

KIV_EXPORT long object_attr_getunits(void *x, symbol *name, char *text, long size)
{
    object_method(x, _sym_getunitstext, name, text, (void *)(intptr_t)size);
    return 0;
}

KIV_EXPORT long object_attr_setunits(void *x, symbol *name, symbol *units)
{
    object_method(x, _sym_setunitsym, name, units);
    return 0;
}

// Builds display text for an attribute. With *text null the result is allocated and its pointer
// stored there. An attribute that is absent or has no values gives size 0 and, if a buffer was
// passed, an empty string in it.
KIV_EXPORT long object_attr_gettext_frozen(void *x, symbol *name, long frozen, long *size,
                                           char **text)
{
    if (!size || !text)
        return KIV_ERR_GENERIC;
    long count = 0;
    atom *atoms = nullptr;
    t_attr *a = x && name ? (t_attr *)object_attr_get(x, name) : nullptr;
    if (a) {
        if (frozen)
            object_attr_getvalueof_frozen(x, name, 1, &count, &atoms);
        else
            object_attr_getvalueof(x, name, &count, &atoms);
    }
    if (count <= 0 || !atoms) {
        if (atoms)
            sysmem_freeptr(atoms);
        if (*text && *size > 0)
            **text = 0;
        *size = 0;
        return 0;
    }
    if (frozen) {
        // Two decimals keep the frozen value short beside the label.
        atom_gettext(count, atoms, size, text, 65 | ATOM_TEXT_KEEPZEROS);
    } else if (atom_gettype(atoms) == ATOM_OBJ) {
        // An object value has no text of its own here, so x is asked first. Without that method
        // only the first atom is turned into text.
        if (object_getmethod(x, _sym_getattrtext))
            object_method(x, _sym_getattrtext, name, (void *)(intptr_t)count, atoms, size, text);
        else
            atom_gettext(1, atoms, size, text, 0);
    } else {
        // The attribute's own formatting decides; we allocate for the caller.
        long flags = object_attr_geteditortype(x, name) == _sym_text_onesymbol ? 3 : 1;
        long got = 0;
        char *made = nullptr;
        // The target is the object the formatter works on. A custom message goes to the target
        // with the attribute as argument; the standard gettext goes to the attribute with the
        // target as argument.
        void *target = object_attr_gettarget(x, name);
        if (symbol *custom = attrattr_sym(x, name, "custom_gettext_message"))
            object_method(target, custom, a, &got, &made, nullptr, nullptr,
                          (void *)(intptr_t)flags);
        else
            object_method(a, gensym("gettext"), target, &got, &made, nullptr, nullptr,
                          (void *)(intptr_t)flags);
        // A formatter that produced nothing leaves `made` null, and the raw atoms are written out
        // instead.
        if (!made)
            atom_gettext(count, atoms, &got, &made, flags);
        if (made && *text && *size > 0) {
            // strncpy does not terminate a string that fills its limit, so the last byte is set by
            // hand: a buffer of 8 takes at most 7 characters. The allocated text is then freed,
            // since the caller has its copy.
            std::strncpy(*text, made, (size_t)*size - 1);
            (*text)[*size - 1] = 0;
            sysmem_freeptr(made);
        } else {
            *text = made;
            *size = got;
        }
    }
    sysmem_freeptr(atoms);
    return 0;
}

KIV_EXPORT long object_attr_gettext(void *x, symbol *name, long *size, char **text)
{
    return object_attr_gettext_frozen(x, name, 0, size, text);
}

// Returns 1 when the current values equal the frozen ones in number and in each atom, and 0
// otherwise. Nothing frozen also gives 0, so 0 does not by itself mean that a frozen value
// differs.
KIV_EXPORT long frozen_comparevalue(void *x, symbol *name)
{
    long fcount = 0, ccount = 0;
    atom *fatoms = nullptr, *catoms = nullptr;
    bool same = false;
    if (x && name && object_attr_get(x, name) &&
        object_attr_getvalueof_frozen(x, name, 1, &fcount, &fatoms) == 0 && fcount > 0) {
        object_attr_getvalueof(x, name, &ccount, &catoms);
        same = ccount == fcount;
        for (long i = 0; same && i < fcount; i++)
            same = atom_equal(fatoms + i, catoms + i) != 0;
    }
    if (fatoms)
        sysmem_freeptr(fatoms);
    if (catoms)
        sysmem_freeptr(catoms);
    return same;
}

KIV_EXPORT symbol *jinspector_classname(void *x)
{
    if (!x)
        return nullptr;
    // The object's own help name takes precedence over its class name.
    if (object_getmethod(x, _sym_helpname)) {
        char buf[512] = "";
        object_method(x, _sym_helpname, buf);
        buf[sizeof buf - 1] = 0;
        // A help name left empty names nothing: the class name stands.
        if (buf[0])
            return gensym(buf);
    }
    return object_classname(x);
}

// Wraps the symbol in an object because the extra table holds only objects; read it back with
// class_extra_lookup_symbol, which unwraps it.
KIV_EXPORT long class_extra_store_symbol(kivclass *c, symbol *key, symbol *s)
{
    SymObj *o = symobj_make(s);
    return o ? class_extra_store(c, key, (object *)o) : (long)KIV_ERR_GENERIC;
}

KIV_EXPORT long class_extra_lookup_symbol(kivclass *c, symbol *key, symbol **s)
{
    if (!s)
        return KIV_ERR_GENERIC;
    *s = symobj_value((object *)class_extra_lookup(c, key));
    // A missing key, an entry of another class and a stored null symbol all end the same way: *s
    // is null and the result is an error.
    return *s ? 0 : KIV_ERR_GENERIC;
}

KIV_EXPORT long object_obex_store_symbol(void *x, symbol *key, symbol *s)
{
    SymObj *o = symobj_make(s);
    return o ? object_obex_store(x, key, (object *)o) : (long)KIV_ERR_GENERIC;
}

KIV_EXPORT long object_obex_lookup_symbol(void *x, symbol *key, symbol **s)
{
    if (!s)
        return KIV_ERR_GENERIC;
    // Stays null when the lookup finds nothing, which symobj_value turns into a null symbol, so
    // the status of the lookup need not be checked.
    object *o = nullptr;
    object_obex_lookup(x, key, &o);
    *s = symobj_value(o);
    return *s ? 0 : KIV_ERR_GENERIC;
}
