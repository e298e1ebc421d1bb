// The owner side of a parameter: how a class becomes parameter-capable, how
// one of its objects switches parameter mode on and off, and how the
// parameter object's settings appear on the owner. The centre is the owner's
// per-object attribute "valueof", whose own attributes (sub-attributes, the
// table below) forward to the parameter object; the owner also gets a mirror
// "_" + name of each sub-attribute the inspector shows. Main thread, except
// the default message wrappers, which run on whatever thread sends.

#include "parameter/paramhub.h"
#include "parameter/paramobject.h"
#include "parameter/parameter.h"

#include "core/internal/attranswer.h"  // the value attribute is found without the table
#include "core/internal/callcast.h"
#include "core/internal/layerhooks.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdarg>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace {

// One symbol per name the code below compares or looks up. Symbols are interned, so two symbols of
// the same name are the same pointer and can be compared with ==.
struct Syms {
    symbol *valueof = gensym("valueof");
    symbol *parameter = gensym("_parameter");
    symbol *dictionary = gensym("_parameter_dictionary");
    symbol *owner = gensym("parameter_owner");
    symbol *enable = gensym("parameter_enable");
    symbol *type = gensym("parameter_type");
    symbol *type_enable = gensym("parameter_type_enable");
    symbol *initial = gensym("parameter_initial");
    symbol *inspector = gensym("inspector");
    symbol *blobenable = gensym("blobenable");
    symbol *enumvals = gensym("enumvals");
    symbol *disabled = gensym("disabled");
    symbol *varname = gensym("varname");
    symbol *real_method = gensym("real_method");
    symbol *pre_method = gensym("pre_method");
    symbol *post_method = gensym("post_method");
    symbol *paramtype = gensym("paramtype");
    symbol *anything = gensym("anything");
    symbol *list = gensym("list");
};

// The table is built on the first call and not at program load, so gensym does not run before
// something needs it. Initialisation of a local static is guarded by the language, which matters
// because the message wrappers reach this from whatever thread sends.
const Syms &syms()
{
    static const Syms s;
    return s;
}

// ---- the sub-attributes of "valueof" ----

enum : unsigned {
    SAVE = 1,        // saved with the box
    HIDDEN = 2,      // not shown by the inspector
    FORBLOB = 4,     // shown for a Blob parameter
    FORFILE = 8,     // shown for a File parameter
    NEVERLOCK = 16,  // settable by the user even in a read-only parameter
};

// Chooses the branch in sub_get and sub_set. A tag may be special in one direction and fall to the
// default in the other: mmin and mmax have their own getter but an ordinary setter, type,
// linknames and lval have their own setter but an ordinary getter, and path answers reads while
// ignoring writes.
enum class Fwd {
    plain,
    linknames,
    path,
    type,
    type_enable,
    mmin,
    mmax,
    lval,
    initial_editable,
    scriptname,
};

// One row describes one sub-attribute. add_sub_attr turns its fields into attributes of that
// sub-attribute, and add_mirrors later decides from those, not from the row, what appears on the
// owner. Changing a flag here therefore takes effect the next time "valueof" is built.
struct SubAttr {
    const char *name;
    const char *type;
    unsigned flags;
    long order;  // -1: none
    const char *label;
    const char *style;
    long inspector;  // -1: none
    // Text that is parsed into atoms. When it is null, a saved row of type "symbol" still gets a
    // default, one with no atoms; other rows get none.
    const char *defaults;
    // Filled from the front: add_sub_attr stops at the first null key, so a gap would hide the
    // entries after it. The texts at the same positions are parsed into atoms, quotes keeping a
    // label with spaces together as one choice.
    const char *extra_key[3];
    const char *extra_text[3];
    Fwd fwd;
};

// In the order the inspector lists them.
const SubAttr kSubAttrs[] = {
    {"parameter_order",
     "long",
     SAVE | FORBLOB | FORFILE | NEVERLOCK,
     2,
     "Order",
     nullptr,
     -1,
     "0",
     {},
     {},
     Fwd::plain},
    {"parameter_linknames",
     "char",
     SAVE | NEVERLOCK,
     3,
     "Link to Scripting Name",
     "onoff",
     -1,
     "0",
     {},
     {},
     Fwd::linknames},
    {"parameter_longname",
     "symbol",
     SAVE | FORBLOB | FORFILE | NEVERLOCK,
     4,
     "Long Name",
     nullptr,
     -1,
     nullptr,
     {},
     {},
     Fwd::plain},
    {"parameter_shortname",
     "symbol",
     SAVE | FORBLOB | NEVERLOCK,
     5,
     "Short Name",
     nullptr,
     -1,
     nullptr,
     {},
     {},
     Fwd::plain},
    {"parameter_index", "long", 0, -1, nullptr, nullptr, -1, nullptr, {}, {}, Fwd::plain},
    {"parameter_path", "symbol", 0, -1, nullptr, nullptr, -1, nullptr, {}, {}, Fwd::path},
    {"parameter_type",
     "long",
     SAVE | HIDDEN,
     6,
     "Type",
     "enumindex",
     0,
     nullptr,
     {"enumvals", "blobenable"},
     {"Float \"Int (0-255)\" Enum", "0"},
     Fwd::type},
    {"parameter_type_enable",
     "char",
     HIDDEN,
     -1,
     nullptr,
     nullptr,
     -1,
     nullptr,
     {},
     {},
     Fwd::type_enable},
    {"parameter_mmin", "float64", SAVE | HIDDEN, 7, "Min", nullptr, -1, "0", {}, {}, Fwd::mmin},
    {"parameter_mmax", "float64", SAVE | HIDDEN, 7, "Max", nullptr, -1, "127", {}, {}, Fwd::mmax},
    {"parameter_mval", "atom", 0, -1, nullptr, nullptr, -1, nullptr, {}, {}, Fwd::plain},
    {"parameter_enum",
     "atom",
     SAVE | HIDDEN,
     -1,
     "Enumeration Values",
     nullptr,
     -1,
     nullptr,
     {},
     {},
     Fwd::plain},
    {"parameter_range", "atom", 0, 9, "Range/Enum", nullptr, 1, nullptr, {}, {}, Fwd::plain},
    {"parameter_lmin", "float64", 0, -1, nullptr, nullptr, -1, nullptr, {}, {}, Fwd::plain},
    {"parameter_lmax", "float64", 0, -1, nullptr, nullptr, -1, nullptr, {}, {}, Fwd::plain},
    {"parameter_lval", "float64", 0, -1, nullptr, nullptr, -1, nullptr, {}, {}, Fwd::lval},
    {"parameter_modmode",
     "long",
     SAVE,
     10,
     "Modulation Mode",
     "enumindex",
     -1,
     "0",
     {"enumvals", "enumenabled"},
     {"None Unipolar Bipolar Additive Absolute", "1 1 1 1 1"},
     Fwd::plain},
    {"parameter_modmin",
     "float64",
     SAVE | HIDDEN,
     11,
     "Modulation Min",
     nullptr,
     -1,
     "0",
     {},
     {},
     Fwd::plain},
    {"parameter_modmax",
     "float64",
     SAVE | HIDDEN,
     12,
     "Modulation Max",
     nullptr,
     -1,
     "127",
     {},
     {},
     Fwd::plain},
    {"parameter_modrange",
     "atom",
     0,
     13,
     "Modulation Range",
     nullptr,
     1,
     nullptr,
     {"disabled"},
     {"1"},
     Fwd::plain},
    {"parameter_initial_enable",
     "char",
     SAVE | FORBLOB | FORFILE,
     14,
     "Initial Enable",
     "onoff",
     -1,
     "0",
     {},
     {},
     Fwd::plain},
    {"parameter_initial",
     "atom",
     SAVE | FORBLOB | FORFILE,
     15,
     "Initial Value",
     nullptr,
     1,
     nullptr,
     {},
     {},
     Fwd::plain},
    {"parameter_initial_editable",
     "char",
     HIDDEN,
     -1,
     nullptr,
     nullptr,
     0,
     nullptr,
     {},
     {},
     Fwd::initial_editable},
    {"parameter_unitstyle",
     "long",
     SAVE,
     16,
     "Unit Style",
     "enumindex",
     -1,
     "10",
     {"enumvals", "enumenabled"},
     {"Int Float Time Hertz deciBel % Pan Semitones MIDI Custom Native", "1 1 1 1 1 1 1 1 1 1 1"},
     Fwd::plain},
    {"parameter_units",
     "symbol",
     SAVE,
     17,
     "Custom Units",
     nullptr,
     -1,
     nullptr,
     {},
     {},
     Fwd::plain},
    {"parameter_exponent", "float64", SAVE, 18, "Exponent", nullptr, -1, "1", {}, {}, Fwd::plain},
    {"parameter_steps", "long", SAVE, 19, "Steps", nullptr, -1, "0", {}, {}, Fwd::plain},
    {"parameter_speedlim",
     "float64",
     SAVE,
     20,
     "Update Limit (ms)",
     nullptr,
     -1,
     "1",
     {},
     {},
     Fwd::plain},
    {"parameter_defer",
     "char",
     SAVE,
     21,
     "Defer Automation Output",
     "onoff",
     -1,
     "0",
     {},
     {},
     Fwd::plain},
    {"parameter_info",
     "symbol",
     SAVE | HIDDEN,
     22,
     "Info View Text",
     nullptr,
     -1,
     nullptr,
     {},
     {},
     Fwd::plain},
    {"parameter_invisible",
     "char",
     SAVE | FORBLOB,
     23,
     "Parameter Visibility",
     "enumindex",
     -1,
     "0",
     {"enumvals", "enumenabled"},
     {"\"Automated and Stored\" \"Stored Only\" Hidden", "1 1 1"},
     Fwd::plain},
    {"parameter_annotation_name",
     "symbol",
     SAVE | HIDDEN,
     0,
     "Annotation Name",
     nullptr,
     -1,
     nullptr,
     {},
     {},
     Fwd::plain},
    {"parameter_scriptname",
     "symbol",
     HIDDEN,
     -1,
     nullptr,
     nullptr,
     -1,
     nullptr,
     {},
     {},
     Fwd::scriptname},
    {"parameter_mapping_index",
     "long",
     SAVE,
     24,
     "Automapping Index",
     nullptr,
     -1,
     "0",
     {"showonlyinTarsk9"},
     {"1"},
     Fwd::plain},
};

// Linear search by string, which is enough for a table this short. Null means the name is not a
// sub-attribute, and sub_get and sub_set then do nothing.
const SubAttr *subattr_row(symbol *name)
{
    for (const SubAttr &r : kSubAttrs)
        if (!std::strcmp(r.name, name->name))
            return &r;
    return nullptr;
}

object *owner_box(t_param_object *p);

}  // namespace

// Gives other source files access to owner_box, which has internal linkage. The declaration above
// is needed because the definition follows in the reopened namespace.
object *param_object_owner_box(t_param_object *p) { return owner_box(p); }

namespace {

// The owner's box: the owner itself for a user-interface object, else the
// box that holds it; null outside a patcher.
object *owner_box(t_param_object *p)
{
    if (!p || !p->owner)
        return nullptr;
    object *box = nullptr;
    // A stored box wins even when the owner is itself a user-interface object. The owner stands in
    // for its box just when none is stored.
    if (object_obex_lookup(p->owner, _sym_pound_B, &box) == 0 && box)
        return box;
    // The test for "varname" goes with the class test because callers treat the result as a box
    // and read or write its scripting name.
    if (class_is_ui(object_class(p->owner)) && object_attr_get(p->owner, syms().varname))
        return p->owner;
    return nullptr;
}

object *owner_patcher(t_param_object *p)
{
    object *patcher = nullptr;
    if (p && p->owner)
        object_obex_lookup(p->owner, _sym_pound_P, &patcher);
    return patcher;
}

long set_one(object *x, symbol *attr, atom a) { return object_attr_setvalueof(x, attr, 1, &a); }

atom long_atom(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom sym_atom(symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    return a;
}

// Answers an attribute read with a single atom. atom_alloc has to run before the write, since the
// caller may arrive with no buffer; if it fails, the getter reports -1 and *argv is not
// dereferenced.
long answer_one(long *argc, atom **argv, atom value)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    **argv = value;
    *argc = 1;
    return 0;
}

object *value_attr_of(object *owner) { return object_attr_get(owner, syms().valueof); }

// Sets an attribute of a sub-attribute, adding it first when it is missing. The type argument
// counts just in that second case; an existing one keeps the type it was made with.
void sub_attr_set(object *valueof, symbol *sub, symbol *key, symbol *type, long n, atom *av)
{
    if (object_attr_attr_get(valueof, sub, key))
        object_attr_attr_setvalueof(valueof, sub, key, n, av);
    else
        object_attr_addattr_atoms(valueof, sub, key->name, type, 0, n, av);
}

// ---- forwarding getters and setters of the sub-attributes ----

void add_mirror(object *owner, object *valueof, symbol *sub);
void delete_mirror(object *owner, symbol *sub);

long linknames_apply(t_param_object *p, long on);

// Three outcomes: a symbol that differs from the present name renames the box; no arguments on a
// nameless box picks a unique name based on the owner's class name; anything else leaves the name
// alone. enable_set uses the form without arguments so that a newly enabled parameter has a name.
long scriptname_apply(t_param_object *p, long argc, atom *argv)
{
    object *box = owner_box(p);
    if (box) {
        symbol *now = jbox_get_varname(box);
        if (argc > 0 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) != now) {
            jbox_set_varname(box, atom_getsym(argv));
        } else if (argc == 0 && (!now || now == _sym_nothing)) {
            object *patcher = owner_patcher(p);
            symbol *unique =
                patcher ? jpatcher_uniqueboxname(patcher, object_classname(p->owner)) : nullptr;
            if (unique && unique != _sym_nothing)
                jbox_set_varname(box, unique);
        }
    }
    // Runs after the rename so that a linked long name is taken from the new scripting name, not
    // the old one.
    if (p->linknames)
        linknames_apply(p, 1);
    return 0;
}

// Ties the long name to the scripting name. The scripting name wins when there is one: a box named
// "cutoff" with long name "Freq" ends with both as "cutoff". Only a nameless box takes the long
// name instead. Turning the link off clears the flag and leaves both names as they are.
long linknames_apply(t_param_object *p, long on)
{
    p->linknames = on != 0;
    if (!p->linknames)
        return 0;
    object *box = owner_box(p);
    symbol *script = box ? jbox_get_varname(box) : nullptr;
    if (script && script != _sym_nothing) {
        // The comparison stops a needless set, and with it a second round of whatever the long
        // name's setter does.
        if (script != p->longname)
            set_one(&p->ob, S("parameter_longname"), sym_atom(script));
    } else if (box && p->longname != _sym_nothing) {
        // The guard is up exactly while the rename runs, which lets the parameter tell a rename
        // begun here from one made elsewhere. It must surround the call, because notifications of
        // the rename can arrive before jbox_set_varname returns.
        p->rename_guard = 1;
        jbox_set_varname(box, p->longname);
        p->rename_guard = 0;
    }
    return 0;
}

// Decides whether the inspector offers the type, and with which choices. 0 withdraws it, 1 offers
// Float, Int and Enum, and 2 or more adds Blob. The state is kept as two flags on
// "parameter_type", and sub_get adds them up again, so a value of 5 sets both flags and reads back
// as 2.
long type_enable_apply(t_param_object *p, long v)
{
    object *owner = p->owner;
    object *valueof = owner ? value_attr_of(owner) : nullptr;
    if (!valueof)
        return 0;
    const Syms &s = syms();
    long inspector = v != 0, blob = v > 1;
    // Nothing to do when both flags already agree. A freshly built "valueof" starts with both at
    // 0, so applying 0 to it ends here without touching the mirror.
    if (object_attr_attr_getlong(valueof, s.type, s.inspector) == inspector &&
        object_attr_attr_getlong(valueof, s.type, s.blobenable) == blob)
        return 0;
    atom a = long_atom(inspector);
    sub_attr_set(valueof, s.type, s.inspector, _sym_long, 1, &a);
    a = long_atom(blob);
    sub_attr_set(valueof, s.type, s.blobenable, _sym_long, 1, &a);
    if (v != 0) {
        // File is never a choice: it is a type only a class gives itself.
        atom vals[4] = {sym_atom(S("Float")), sym_atom(S("Int (0-255)")), sym_atom(S("Enum")),
                        sym_atom(S("Blob"))};
        // The count cuts the array: with blob at 0 the first three names are used and "Blob" is
        // left out. This must come before add_mirror, which copies enumvals to the owner as they
        // are at that moment.
        sub_attr_set(valueof, s.type, s.enumvals, _sym_atom, blob ? 4 : 3, vals);
        add_mirror(owner, valueof, s.type);
    } else {
        delete_mirror(owner, s.type);
    }
    return 0;
}

// Keeps two things in step: the inspector flag on "parameter_initial" and the mirror
// "_parameter_initial" on the owner. The mirror is added only if absent and deleted only if
// present, so repeating the same value does not rebuild it.
long initial_editable_apply(t_param_object *p, long v)
{
    object *owner = p->owner;
    object *valueof = owner ? value_attr_of(owner) : nullptr;
    if (!valueof)
        return 0;
    const Syms &s = syms();
    atom a = long_atom(v != 0);
    sub_attr_set(valueof, s.initial, s.inspector, _sym_long, 1, &a);
    symbol *mirror = S("_parameter_initial");
    if (v && !object_attr_get(owner, mirror))
        add_mirror(owner, valueof, s.initial);
    else if (!v && object_attr_get(owner, mirror))
        delete_mirror(owner, s.initial);
    return 0;
}

// Getter shared by the sub-attributes. The object it receives is "valueof", not the owner, so the
// parameter is found through the "parameter_owner" link. Without a parameter or a table row the
// answer is empty, yet counts as success.
long sub_get(object *valueof, t_attr *a, long *argc, atom **argv)
{
    t_param_object *p = object_parameter_getparameter(valueof);
    const SubAttr *row = subattr_row(a->name);
    if (!p || !row) {
        *argc = 0;
        return 0;
    }
    const Syms &s = syms();
    switch (row->fwd) {
    case Fwd::path:
        return answer_one(argc, argv, sym_atom(parameter_path(p)));
    case Fwd::scriptname:
        return answer_one(argc, argv, sym_atom(parameter_scriptname(p)));
    case Fwd::type_enable:
        return answer_one(argc, argv,
                          long_atom(object_attr_attr_getlong(valueof, s.type, s.inspector) +
                                    object_attr_attr_getlong(valueof, s.type, s.blobenable)));
    case Fwd::initial_editable: {
        object *flag = object_attr_attr_get(valueof, s.initial, s.inspector);
        // A missing flag reads as editable, so 0 is answered only where the flag exists and is 0.
        return answer_one(
            argc, argv,
            long_atom(flag ? object_attr_attr_getlong(valueof, s.initial, s.inspector) : 1));
    }
    case Fwd::mmin: {
        atom v;
        atom_setfloat(&v, p->mmin);
        return answer_one(argc, argv, v);
    }
    case Fwd::mmax: {
        atom v;
        atom_setfloat(&v, p->mmax);
        return answer_one(argc, argv, v);
    }
    default:
        return object_attr_getvalueof(p, a->name, argc, argv);
    }
}

// Setter shared by the sub-attributes. A value that is refused is dropped with a return of 0, so
// the caller cannot tell a refusal from success by the result.
long sub_set(object *valueof, t_attr *a, long argc, atom *argv)
{
    t_param_object *p = object_parameter_getparameter(valueof);
    const SubAttr *row = subattr_row(a->name);
    if (!p || !row)
        return 0;
    const Syms &s = syms();
    switch (row->fwd) {
    case Fwd::path:
        return 0;
    case Fwd::linknames:
        return argc > 0 ? linknames_apply(p, atom_getlong(argv)) : 0;
    case Fwd::scriptname:
        return scriptname_apply(p, argc, argv);
    case Fwd::type: {
        // Only a type the inspector offers can be chosen.
        if (argc < 1 || object_attr_attr_getlong(valueof, s.type, s.inspector) != 1)
            return 0;
        long t = (long)atom_getlong(argv);
        // Types numbered from PARAM_TYPE_BLOB up need the second flag as well. With type_enable at
        // 1, choosing Enum passes and choosing Blob is ignored.
        if (t >= PARAM_TYPE_BLOB && object_attr_attr_getlong(valueof, s.type, s.blobenable) != 1)
            return 0;
        return object_attr_setvalueof(p, a->name, argc, argv);
    }
    case Fwd::type_enable:
        // The flags live on "valueof", which is deleted when parameter mode goes off. The cached
        // copy lives on the parameter object, and object_parameter_enable uses it to restore them
        // when "valueof" is built again.
        if (argc > 0)
            p->type_enable_cache = (char)atom_getlong(argv);
        return argc > 0 ? type_enable_apply(p, atom_getlong(argv)) : 0;
    case Fwd::initial_editable:
        return argc > 0 ? initial_editable_apply(p, atom_getlong(argv)) : 0;
    case Fwd::lval:
        if (argc < 1)
            return 0;
        param_object_parameter_lval_setter(p, atom_getfloat(argv));
        // One write changes two readable values, so both sides are told: observers of "valueof"
        // hear of the sub-attribute that was set, and observers of the parameter object hear of
        // "parameter_mval".
        object_notify(valueof, _sym_attr_modified, a);
        object_notify(p, _sym_attr_modified, object_attr_get(p, S("parameter_mval")));
        return 0;
    default:
        return object_attr_setvalueof(p, a->name, argc, argv);
    }
}

// ---- mirrors on the owner ----

const char *const kMirrored[] = {"order", "label", "style", "default", "enumvals", "enumenabled"};

// The name itself says where to forward: skipping the leading underscore turns "_parameter_steps"
// into "parameter_steps", which is then read from "valueof". The mirror holds no value of its own.
long mirror_get(object *owner, t_attr *a, long *argc, atom **argv)
{
    return object_attr_attr_getvalueof(owner, syms().valueof, S(a->name->name + 1), argc, argv);
}

// Forwards like mirror_get, then marks the parameter dirty. The mark is made even if the forwarded
// set was refused, but not for a parameter whose index is negative.
long mirror_set(object *owner, t_attr *a, long argc, atom *argv)
{
    long r = object_attr_attr_setvalueof(owner, syms().valueof, S(a->name->name + 1), argc, argv);
    t_param_object *p = nullptr;
    object_obex_lookup(owner, syms().parameter, (object **)&p);
    if (p && p->index >= 0)
        p->dirty = 1;
    return r;
}

// Puts one mirror on the owner. Its value is forwarded, but its label, order, choices and so on
// are copied once, here. A later change to them on "valueof" must be repeated on the mirror, as
// param_object_refresh_owner_attrs does, or the mirror built anew, as type_enable_apply does.
void add_mirror(object *owner, object *valueof, symbol *sub)
{
    std::string name = std::string("_") + sub->name;
    symbol *mname = S(name.c_str());
    // An earlier mirror is replaced, not kept, so that the copied details are current.
    // object_parameter_enable may already have made some of the mirrors that add_mirrors goes
    // through again.
    if (object_attr_get(owner, mname))
        object_deleteattr(owner, mname);
    t_attr *m =
        attribute_new(name.c_str(), _sym_atom, 0, as_method(mirror_get), as_method(mirror_set));
    if (!m || object_addattr(owner, (object *)m) != 0) {
        // The owner takes the attribute over only when adding succeeds; until then it belongs to
        // this function, which must free it.
        if (m)
            object_free(m);
        return;
    }
    for (const char *key : kMirrored) {
        // Both start out empty so that the getter allocates the atoms, which are freed below even
        // if the count is 0. An empty default, as "parameter_longname" has, is therefore not
        // copied.
        long n = 0;
        atom *v = nullptr;
        if (object_attr_attr_get(valueof, sub, S(key)) &&
            object_attr_attr_getvalueof(valueof, sub, S(key), &n, &v) == 0 && n > 0)
            object_attr_addattr_atoms(owner, mname, key, _sym_atom, 0, n, v);
        if (v)
            sysmem_freeptr(v);
    }
    atom one = long_atom(1);
    if (object_attr_attr_getlong(valueof, sub, syms().disabled))
        object_attr_setdisabled(owner, mname, 1);
    atom category = sym_atom(S("Parameter"));
    object_attr_addattr_atoms(owner, mname, "category", _sym_symbol, 0, 1, &category);
    for (const char *key : {"hidefromquickref", "nofreeze", "dragdisabled"})
        object_attr_addattr_atoms(owner, mname, key, _sym_long, 0, 1, &one);
}

void delete_mirror(object *owner, symbol *sub)
{
    std::string name = std::string("_") + sub->name;
    object_deleteattr(owner, S(name.c_str()));
}

// Mirrors of every sub-attribute the inspector shows for the type.
void add_mirrors(t_param_object *p)
{
    object *owner = p->owner;
    object *valueof = value_attr_of(owner);
    if (!valueof)
        return;
    for (const SubAttr &r : kSubAttrs) {
        symbol *sub = S(r.name);
        long save = object_attr_attr_getlong(valueof, sub, _sym_save);
        long invisible = object_attr_attr_getlong(valueof, sub, _sym_invisible);
        long inspector = object_attr_attr_getlong(valueof, sub, syms().inspector);
        // Saved and not invisible is enough, and so is the inspector flag. "parameter_order"
        // passes by the first, "parameter_range" is not saved but passes by the second, and
        // "parameter_mmin" is saved but invisible without the flag, so it gets no mirror.
        if (!((save && !invisible) || inspector))
            continue;
        // The atom types show a shorter list. "parameter_shortname" is marked for Blob but not for
        // File, so a File parameter lacks that mirror, while "parameter_steps" is marked for
        // neither.
        if (p->type == PARAM_TYPE_BLOB && !object_attr_attr_getlong(valueof, sub, S("showforblob")))
            continue;
        if (p->type == PARAM_TYPE_FILE && !object_attr_attr_getlong(valueof, sub, S("showforfile")))
            continue;
        if (object_attr_attr_getlong(valueof, sub, S("showonlyinTarsk9")) &&
            !object_parameter_is_in_Tarsk(owner))
            continue;
        add_mirror(owner, valueof, sub);
    }
}

// Collects the names first and deletes afterwards, so the deletions do not disturb a walk over the
// live attributes. The array is freed here; the symbols in it are shared and stay.
void delete_mirrors(object *owner)
{
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(owner, &n, &names);
    // Eleven is the length of "_parameter_". The leading underscore spares "parameter_enable" on
    // the owner, which must survive to switch the mode on again.
    for (long i = 0; i < n; i++)
        if (!std::strncmp(names[i]->name, "_parameter_", 11))
            object_deleteattr(owner, names[i]);
    if (names)
        sysmem_freeptr(names);
}

// ---- building "valueof" ----

void add_attr_attr_text(object *valueof, symbol *sub, const char *key, const char *text)
{
    object_attr_addattr_parse(valueof, sub, key, _sym_atom, 0, text);
}

void add_attr_attr_long(object *valueof, symbol *sub, const char *key, long v)
{
    atom a = long_atom(v);
    object_attr_addattr_atoms(valueof, sub, key, _sym_long, 0, 1, &a);
}

void add_attr_attr_sym(object *valueof, symbol *sub, const char *key, const char *text)
{
    atom a = sym_atom(S(text));
    object_attr_addattr_atoms(valueof, sub, key, _sym_symbol, 0, 1, &a);
}

// Builds one sub-attribute from its row. The attribute has to be on "valueof" before the details
// are added, since they are attached by name; if adding fails, the attribute is freed and the row
// is skipped.
void add_sub_attr(object *valueof, const SubAttr &r, bool locked)
{
    // In a read-only parameter a row without NEVERLOCK refuses user writes: "parameter_steps" is
    // locked, while "parameter_longname" stays open.
    long flags = locked && !(r.flags & NEVERLOCK) ? ATTR_FLAG_NOUSERSET : 0;
    t_attr *a = attribute_new(r.name, S(r.type), flags, as_method(sub_get), as_method(sub_set));
    if (!a || object_addattr(valueof, (object *)a) != 0) {
        if (a)
            object_free(a);
        return;
    }
    symbol *sub = S(r.name);
    if (r.flags & SAVE)
        add_attr_attr_long(valueof, sub, "save", 1);
    if (r.order >= 0)
        add_attr_attr_long(valueof, sub, "order", r.order);
    if (r.label)
        add_attr_attr_sym(valueof, sub, "label", r.label);
    if (r.style)
        add_attr_attr_sym(valueof, sub, "style", r.style);
    if (r.flags & HIDDEN)
        add_attr_attr_long(valueof, sub, "invisible", 1);
    if (r.inspector >= 0)
        add_attr_attr_long(valueof, sub, "inspector", r.inspector);
    if (r.flags & FORBLOB)
        add_attr_attr_long(valueof, sub, "showforblob", 1);
    if (r.flags & FORFILE)
        add_attr_attr_long(valueof, sub, "showforfile", 1);
    if (r.defaults)
        add_attr_attr_text(valueof, sub, "default", r.defaults);
    else if (r.flags & SAVE && !std::strcmp(r.type, "symbol"))
        object_attr_addattr_atoms(valueof, sub, "default", _sym_symbol, 0, 0, nullptr);
    for (int i = 0; i < 3 && r.extra_key[i]; i++)
        add_attr_attr_text(valueof, sub, r.extra_key[i], r.extra_text[i]);
}

// The name is kept on the parameter object, so it outlives switching the mode off. An owner with
// no parameter object answers with the empty symbol.
long annotation_get(object *owner, t_attr *, long *argc, atom **argv)
{
    t_param_object *p = nullptr;
    object_obex_lookup(owner, syms().parameter, (object **)&p);
    return answer_one(argc, argv, sym_atom(p ? p->annotation_name : _sym_nothing));
}

// Anything but a symbol, and also an empty argument list, clears the name. Without a parameter
// object the value is dropped.
long annotation_set(object *owner, t_attr *, long argc, atom *argv)
{
    t_param_object *p = nullptr;
    object_obex_lookup(owner, syms().parameter, (object **)&p);
    if (p)
        p->annotation_name =
            argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    return 0;
}

// The value attribute with its sub-attributes, registered and observed by
// the owner; then the defaults of the saved settings.
void object_parameter_enable(object *owner, t_param_object *p)
{
    const Syms &s = syms();
    t_attr *v = attribute_new("valueof", _sym_float64, 0, as_method(object_valueof_get),
                              as_method(object_valueof_set));
    if (!v)
        return;
    if (object_addattr(owner, (object *)v) != 0) {
        object_free(v);
        return;
    }
    object *valueof = (object *)v;
    // The owner sets it by name on every change of its value.
    attrtable_sethot(owner, valueof);
    // Registration under a unique name is what allows the owner to attach to the attribute as an
    // observer. object_parameter_free undoes the two steps in the opposite order before it deletes
    // the attribute.
    object_register(_sym_nobox, symbol_unique(), valueof);
    object_attach_byptr(owner, valueof);
    object_attr_addattr_parse(owner, s.valueof, "invisible", _sym_long, 0, "1");
    atom label = sym_atom(S("Parameter Value"));
    object_attr_addattr_atoms(owner, s.valueof, "label", _sym_symbol, 0, 1, &label);
    object_attr_addattr_parse(owner, s.valueof, "save", _sym_long, 0, "0");
    object_attr_addattr_parse(owner, s.valueof, "default", _sym_float64, 0, "0");
    atom category = sym_atom(S("Parameter"));
    object_attr_addattr_atoms(owner, s.valueof, "category", _sym_symbol, 0, 1, &category);
    object_attr_addattr_parse(owner, s.valueof, "attr_attr_save", _sym_long, 0, "1");

    // The link back from "valueof" to the owner, closed to users in both directions.
    // object_parameter_getparameter follows it, so it has to be set before the sub-attributes go
    // on: their getters and setters cannot find the parameter without it.
    t_attr *o = attribute_new("parameter_owner", _sym_object,
                              ATTR_FLAG_NOUSERGET | ATTR_FLAG_NOUSERSET, nullptr, nullptr);
    if (o && object_addattr(valueof, (object *)o) == 0)
        object_attr_setobj(valueof, s.owner, owner);
    else if (o)
        object_free(o);
    p->value_attr = valueof;
    // The parameter sets "valueof" itself and ignores being told of it.
    attrtable_sethotquiet(owner, &p->ob);
    for (const SubAttr &r : kSubAttrs)
        add_sub_attr(valueof, r, p->readonly != 0);
    // Comes after the loop because it changes a detail of "parameter_initial", which must exist by
    // then.
    initial_editable_apply(p, 1);
    if (p->type_enable_cache)
        type_enable_apply(p, p->type_enable_cache);

    // An owner that already has an attribute of this name keeps its own. The one added here is not
    // removed with "valueof", so this test also keeps a second enabling from adding it again.
    if (!object_attr_get(owner, _sym_annotation_name)) {
        t_attr *an = attribute_new("annotation_name", _sym_symbol, 0, as_method(annotation_get),
                                   as_method(annotation_set));
        if (an && object_addattr(owner, (object *)an) == 0) {
            atom l = sym_atom(S("Annotation Name"));
            object_attr_addattr_atoms(owner, _sym_annotation_name, "label", _sym_symbol, 0, 1, &l);
            atom c = sym_atom(S("Description"));
            object_attr_addattr_atoms(owner, _sym_annotation_name, "category", _sym_symbol, 0, 1,
                                      &c);
            object_attr_addattr_parse(owner, _sym_annotation_name, "save", _sym_long, 0, "1");
        } else if (an) {
            object_free(an);
        }
    }
}

long enable_get(object *x, t_attr *, long *argc, atom **argv)
{
    t_param_object *p = nullptr;
    object_obex_lookup(x, syms().parameter, (object **)&p);
    return answer_one(argc, argv, long_atom(p ? p->enabled : 0));
}

// Switches parameter mode. Turning it off keeps the parameter object attached to x's storage with
// its settings, so turning it on again finds the same object and rebuilds just "valueof" and the
// mirrors.
long enable_set(object *x, t_attr *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    long on = atom_getlong(argv) != 0;
    // The second argument makes the lookup create a parameter object only when switching on.
    // Switching off an object that has none ends at the test below.
    t_param_object *p = object_parameter_lookup(x, (char)on);
    if (!p)
        return 0;
    p->enabled = (char)on;
    if (!on) {
        // The mirrors go first, because they forward to "valueof" and object_parameter_free
        // deletes that.
        delete_mirrors(x);
        p->bogus = 1;
        object_parameter_free(x);
        return 0;
    }
    p->owner = x;
    if (!value_attr_of(x))
        object_parameter_enable(x, p);
    if (!value_attr_of(x))
        return -1;
    // Covers an owner whose "valueof" was there already, so object_parameter_enable was not called
    // and did not fill in the pointer.
    if (!p->value_attr) {
        p->value_attr = value_attr_of(x);
        attrtable_sethotquiet(x, &p->ob);
    }
    // A value of 1 means the owner is not observing the parameter object, which is the state that
    // switching off leaves. Clearing it here keeps a repeated enable from attaching twice.
    if (p->bogus == 1) {
        object_attach_byptr(x, p);
        p->bogus = 0;
    }
    if (!p->initialized) {
        // Sends the name and type that the parameter already holds through its own setters, now
        // that "valueof" exists for them to act on. The scripting name comes first, since with
        // linked names it may change the long name sent next.
        scriptname_apply(p, 0, nullptr);
        set_one(&p->ob, S("parameter_longname"), sym_atom(p->longname));
        set_one(&p->ob, syms().type, long_atom(p->type));
    }
    // Last, because which mirrors appear depends on the type and on the flags settled above.
    add_mirrors(p);
    return 0;
}

// ---- default message wrappers ----

method attr_method(object *m, symbol *key)
{
    if (!m || !object_attr_get(m, key))
        return nullptr;
    return (method)object_attr_getobj(m, key);
}

// Looks without creating: an ordinary message to an object must not turn it into one with a
// parameter object.
bool enabled(object *x)
{
    t_param_object *p = nullptr;
    object_obex_lookup(x, syms().parameter, (object **)&p);
    return p && p->enabled;
}

}  // namespace

// ---- type-dependent states of the owner's attributes ----

void param_object_refresh_owner_attrs(t_param_object *p)
{
    object *owner = p->owner;
    object *valueof = owner ? value_attr_of(owner) : nullptr;
    if (!valueof)
        return;
    // The tests rely on the order of the type numbers: everything from Enum up loses the numeric
    // styles, and everything from Blob up loses range, steps and the like too. An Enum parameter
    // thus has "parameter_range" enabled and "parameter_unitstyle" disabled. A new type has to be
    // numbered with this in mind.
    const bool atoms = p->type >= PARAM_TYPE_BLOB;
    const bool no_number_style = p->type >= PARAM_TYPE_ENUM;
    struct Rule {
        const char *name;
        bool disabled;
    } rules[] = {
        {"parameter_range", atoms},
        {"parameter_exponent", atoms},
        {"parameter_steps", atoms},
        {"parameter_speedlim", atoms},
        {"parameter_defer", atoms},
        {"parameter_info", atoms},
        {"parameter_unitstyle", no_number_style},
        {"parameter_modmode", no_number_style},
        {"parameter_units", p->unitstyle != PARAM_UNIT_CUSTOM || no_number_style},
        {"parameter_modrange", no_number_style || p->modmode != PARAM_MOD_ABSOLUTE},
    };
    for (const Rule &r : rules) {
        atom a = long_atom(r.disabled);
        sub_attr_set(valueof, S(r.name), syms().disabled, _sym_long, 1, &a);
        std::string mirror = std::string("_") + r.name;
        if (object_attr_get(owner, S(mirror.c_str())))
            object_attr_setdisabled(owner, S(mirror.c_str()), r.disabled);
    }
    // Indexed by type, each digit standing for one modulation mode in the order of its enumvals.
    // Index 1, Int, has "1 0 0 0 1", which leaves None and Absolute. Types above Enum share the
    // last row, where no mode is enabled.
    static const char *const kModMasks[] = {"1 1 1 1 1", "1 0 0 0 1", "1 0 0 0 0", "0 0 0 0 0"};
    const char *mod = kModMasks[p->type <= PARAM_TYPE_ENUM ? p->type : 3];
    // For Blob and above the first choice, "Automated and Stored", is switched off and the other
    // two remain.
    const char *vis = atoms ? "0 1 1" : "1 1 1";
    for (auto [name, mask] :
         {std::pair{"parameter_modmode", mod}, std::pair{"parameter_invisible", vis}}) {
        symbol *sub = S(name);
        object_attr_addattr_parse(valueof, sub, "enumenabled", _sym_atom, 0, mask);
        std::string mirror = std::string("_") + name;
        symbol *m = S(mirror.c_str());
        if (object_attr_get(owner, m)) {
            object_attr_addattr_parse(owner, m, "enumenabled", _sym_atom, 0, mask);
            // The change is to a detail of the mirror and not to its value, so observers of the
            // owner are told explicitly.
            object_notify(owner, _sym_attr_modified, object_attr_get(owner, m));
        }
    }
}

// ---- parameter-capable classes ----

void parameter_get_methods(object *x, symbol *s, char want_prepost, method *real, method *pre,
                           method *post)
{
    if (real)
        *real = nullptr;
    if (pre)
        *pre = nullptr;
    if (post)
        *post = nullptr;
    if (!x)
        return;
    kivclass *c = object_class(x);
    auto *table = (t_hashtab *)class_extra_lookup(c, _sym_methods);
    object *m = nullptr;
    // Falls back to the record for "anything" when the selector has no record, or has one without
    // a real method. All three functions then come from that one record: a message "foo" that was
    // not recorded uses the pre and post methods of "anything" too.
    if (!table || (hashtab_lookup(table, s, &m) != 0 || !m || !attr_method(m, syms().real_method)))
        if (!table || hashtab_lookup(table, syms().anything, &m) != 0)
            m = nullptr;
    if (!m)
        return;
    if (real)
        *real = attr_method(m, syms().real_method);
    if (want_prepost) {
        if (pre)
            *pre = attr_method(m, syms().pre_method);
        if (post)
            *post = attr_method(m, syms().post_method);
    }
}

// Runs a message in a fixed order: pre may replace the number, real receives the result, and then
// the value is stored. If pre turns 200 into 127, real and "valueof" both get 127. With parameter
// mode off, pre, post and the store are skipped and real gets the number unchanged.
long parameter_default_int(object *x, int64_t n)
{
    method real, pre, post;
    parameter_get_methods(x, _sym_int, 1, &real, &pre, &post);
    // Read once, so pre and the final store follow the same decision for this message.
    bool e = enabled(x);
    if (e && pre)
        n = (int64_t)(intptr_t)as_fn<void *(*)(object *, int64_t)>(pre)(x, n);
    if (real)
        as_fn<void (*)(object *, int64_t)>(real)(x, n);
    if (e) {
        // A post method takes over the storing: when there is one, the wrapper does not set
        // "valueof", so post has to do so if the value is to change.
        if (post)
            as_fn<void (*)(object *, int64_t)>(post)(x, n);
        else
            object_attr_setlong(x, syms().valueof, n);
    }
    return 0;
}

// Same order as the integer wrapper. The pre method must be declared as returning double, since it
// is called through exactly that function type.
long parameter_default_float(object *x, double f)
{
    method real, pre, post;
    parameter_get_methods(x, _sym_float, 1, &real, &pre, &post);
    bool e = enabled(x);
    if (e && pre)
        f = as_fn<double (*)(object *, double)>(pre)(x, f);
    if (real)
        as_fn<void (*)(object *, double)>(real)(x, f);
    if (e) {
        if (post)
            as_fn<void (*)(object *, double)>(post)(x, f);
        else
            object_attr_setfloat(x, syms().valueof, f);
    }
    return 0;
}

// Handles lists and other selectors in the same order. Unlike the two number wrappers, the result
// of pre is ignored; pre can affect what follows only by changing the atoms in place.
long parameter_default_anything(object *x, symbol *s, long argc, atom *argv)
{
    method real, pre, post;
    parameter_get_methods(x, s, 1, &real, &pre, &post);
    using Fn = void (*)(object *, symbol *, long, atom *);
    bool e = enabled(x);
    if (e && pre)
        as_fn<Fn>(pre)(x, s, argc, argv);
    if (real)
        as_fn<Fn>(real)(x, s, argc, argv);
    if (!e)
        return 0;
    if (post) {
        as_fn<Fn>(post)(x, s, argc, argv);
    } else if (s == syms().list) {
        object_attr_setvalueof(x, syms().valueof, argc, argv);
    } else {
        // The selector is part of the value here, so it goes in front: "foo 1 2" is stored as the
        // three atoms foo, 1 and 2. A list, handled above, is stored without its selector.
        std::vector<atom> all((size_t)argc + 1);
        atom_setsym(&all[0], s);
        for (long i = 0; i < argc; i++)
            all[(size_t)i + 1] = argv[i];
        object_attr_setvalueof(x, syms().valueof, argc + 1, all.data());
    }
    return 0;
}

namespace {

// A bang carries no value, so there is nothing to store: the real method runs the same way with
// parameter mode on or off, and pre and post are not asked for.
void parameter_default_bang(object *x)
{
    method real = nullptr;
    parameter_get_methods(x, _sym_bang, 0, &real, nullptr, nullptr);
    if (real)
        as_fn<void (*)(object *)>(real)(x);
}

void store_method_attr(object *m, symbol *key, method f)
{
    if (!f)
        return;
    atom a;
    atom_setobj(&a, (void *)f);
    object_addattr_atoms(m, key->name, _sym_object, 0, 1, &a);
}

}  // namespace

// Installs a wrapper under the message name and records the class's functions for the wrapper to
// find. After flags come, in this order, the wrapper if bit 4 is set, otherwise pre for bit 1 and
// post for bit 2, then up to seven argument types ended by 0. The caller's list must match its
// flags exactly, since nothing can check it.
long class_parameter_addmethod(kivclass *c, method m, const char *name, long flags, ...)
{
    if (!c)
        return -2;
    va_list ap;
    va_start(ap, flags);
    method wrapper = nullptr, pre = nullptr, post = nullptr;
    // With this bit the function m goes into the class as it is and no real method is recorded, so
    // pre and post are not read from the arguments either.
    const bool own = flags & 0x8000;
    if (flags & 4)
        wrapper = va_arg(ap, method);
    if (!(flags & 4) && !own) {
        if (flags & 1)
            pre = va_arg(ap, method);
        if (flags & 2)
            post = va_arg(ap, method);
    }
    messlist entry{};
    entry.selector = gensym(name ? name : "");
    for (int i = 0; i < 7; i++) {
        // Small integer types are promoted to int when passed through an ellipsis, so they are
        // read as int and narrowed afterwards. The entry starts zeroed, so a list shorter than
        // seven is already terminated.
        int t = va_arg(ap, int);
        if (t == 0)
            break;
        entry.types[i] = (char)t;
    }
    va_end(ap);
    // For a message with its own method the record holds no real method. parameter_get_methods
    // then treats that selector as if it had no record and goes on to "anything".
    method real = own ? nullptr : m;
    if (own) {
        entry.function = m;
    } else if (wrapper) {
        entry.function = wrapper;
    } else if (entry.selector == _sym_int) {
        entry.function = as_method(parameter_default_int);
        // The default wrapper has its own fixed signature, so the types the caller listed are
        // replaced. Keeping them would have the message dispatched with arguments the wrapper does
        // not take; a method "foo" declared with two longs, for example, is installed as taking a
        // selector and a list of atoms.
        std::memset(entry.types, 0, sizeof entry.types);
        entry.types[0] = ATOM_LONG;
    } else if (entry.selector == _sym_float) {
        entry.function = as_method(parameter_default_float);
        std::memset(entry.types, 0, sizeof entry.types);
        entry.types[0] = ATOM_FLOAT;
    } else if (entry.selector == _sym_bang) {
        entry.function = as_method(parameter_default_bang);
        std::memset(entry.types, 0, sizeof entry.types);
    } else {
        entry.function = as_method(parameter_default_anything);
        std::memset(entry.types, 0, sizeof entry.types);
        entry.types[0] = ATOM_GIMME;
    }
    // Once registered, a class keeps its message list; the method record
    // is still kept for the wrappers to find.
    if (class_namespace(c) == _sym_nothing)
        class_addmethod(c, entry.function, name, entry.types[0], entry.types[1], entry.types[2],
                        entry.types[3], entry.types[4], entry.types[5], entry.types[6], 0);
    object *mo = method_object_new_messlist(&entry);
    if (!mo)
        return 0;
    store_method_attr(mo, syms().real_method, real);
    store_method_attr(mo, syms().pre_method, pre);
    store_method_attr(mo, syms().post_method, post);
    auto *table = (t_hashtab *)class_extra_lookup(c, _sym_methods);
    if (table && class_namespace(c) != _sym_nothing) {
        // A registered class's table is closed to writes; this one entry is
        // let in.
        hashtab_readonly(table, 0);
        hashtab_store(table, entry.selector, mo);
        hashtab_readonly(table, 1);
    } else {
        // Files the record under the same _sym_methods key that parameter_get_methods reads. This
        // branch also serves a registered class that has no such table yet.
        class_sticky(c, _sym_methods, entry.selector, mo);
    }
    return 0;
}

// Gives a class the "parameter_enable" attribute, which starts all the rest: setting it on an
// object runs enable_set. The attribute is saved with the object and is 0 by default. The result
// is 0 even when the attribute could not be added.
long class_parameter_init(kivclass *c)
{
    if (!c)
        return 0;
    t_attr *a = attribute_new("parameter_enable", _sym_char, 0, as_method(enable_get),
                              as_method(enable_set));
    if (!a || class_addattr(c, (object *)a) != 0) {
        if (a)
            object_free(a);
        return 0;
    }
    symbol *name = syms().enable;
    atom label = sym_atom(S("Parameter Mode Enable"));
    class_attr_addattr_atoms(c, name, "label", _sym_symbol, 0, 1, &label);
    class_attr_addattr_parse(c, name, "style", _sym_symbol, 0, "onoff");
    class_attr_addattr_parse(c, name, "order", _sym_long, 0, "1");
    class_attr_addattr_parse(c, name, "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, name, "default", _sym_char, 0, "0");
    atom category = sym_atom(S("Parameter"));
    class_attr_addattr_atoms(c, name, "category", _sym_symbol, 0, 1, &category);
    return 0;
}

// ---- parameter-enabled objects ----

long object_parameter_alloc(object *x)
{
    int32_t *type = (int32_t *)class_extra_lookup(object_class(x), syms().paramtype);
    return object_parameter_init(x, type ? *type : PARAM_TYPE_BLOB);
}

// Takes the parameter settings out of a box's saved dictionary, where they lie under
// "saved_attribute_attributes" and then "valueof". The result is a clone that the caller owns, or
// null when there are no settings. The box's dictionary itself is changed on the way.
t_dictionary *object_parameter_do_dictionary_process(object *, t_dictionary *boxdict)
{
    if (!boxdict)
        return nullptr;
    const Syms &s = syms();
    t_dictionary *soa = nullptr;
    // A saved value of "valueof" itself is dropped, so it is not applied from the box's
    // dictionary. It is looked for among the saved object attributes, or at the top level when
    // there is no such dictionary.
    if (dictionary_getdictionary(boxdict, _sym_saved_object_attributes, (object **)&soa) == 0 &&
        soa)
        dictionary_deleteentry(soa, s.valueof);
    else
        dictionary_deleteentry(boxdict, s.valueof);
    t_dictionary *saa = nullptr, *settings = nullptr;
    // The lookups return nonzero on failure, and the chain stops at the first one that finds
    // nothing, so saa is not used unless it was set.
    if (dictionary_getdictionary(boxdict, S("saved_attribute_attributes"), (object **)&saa) ||
        !saa || dictionary_getdictionary(saa, s.valueof, (object **)&settings) || !settings)
        return nullptr;
    t_dictionary *copy = dictionary_clone(settings);
    // An update limit saved as the integer 0 stands for the smallest one the
    // parameter keeps; the box applies its own dictionary later, so it is
    // mended there while the copy keeps what was saved.
    long n = 0;
    atom *v = nullptr;
    symbol *speedlim = S("parameter_speedlim");
    if (dictionary_getatoms(settings, speedlim, &n, &v) == 0 && n > 0 && v &&
        atom_gettype(v) == ATOM_LONG && atom_getlong(v) == 0) {
        // The atoms are copied first because v points at data of the entry that is deleted below.
        // Only the first atom changes, so a saved 0 becomes 1.0, while a saved float 0.0 does not
        // reach this point.
        std::vector<atom> fixed(v, v + n);
        atom_setfloat(&fixed[0], 1.0);
        dictionary_deleteentry(settings, speedlim);
        if (n == 1)
            dictionary_appendatom(settings, speedlim, &fixed[0]);
        else
            dictionary_appendatoms(settings, speedlim, n, fixed.data());
    }
    return copy;
}

// Prepares an object without creating its parameter object yet: the settings are parked in a
// dictionary on x until object_parameter_lookup first creates one. An object that already has a
// parameter is left alone, and -1 means that x is null or cannot hold attached data, or that no
// dictionary could be made.
long object_parameter_init(object *x, long type)
{
    if (!x || !object_obex_enforce(x))
        return -1;
    const Syms &s = syms();
    object *existing = nullptr;
    if (object_obex_lookup(x, s.parameter, &existing) == 0 && existing)
        return 0;
    t_dictionary *boxdict = (t_dictionary *)_sym_pound_D->thing;
    t_dictionary *d = nullptr;
    // The symbol can be bound to nothing or to some other object, so the class is checked before
    // it is used as a dictionary.
    if (boxdict && object_classname(boxdict) == _sym_dictionary)
        d = object_parameter_do_dictionary_process(x, boxdict);
    if (!d)
        d = dictionary_new();
    if (!d)
        return -1;
    // The type passed in is a default: a type saved with the box stays in force.
    if (!dictionary_hasentry(d, s.type))
        dictionary_appendlong(d, s.type, type);
    // For classes with this flag the inspector offers the type including Blob, unless the saved
    // settings already say otherwise.
    if ((object_class(x)->flags & CLASS_FLAG_PARAMETER) && !dictionary_hasentry(d, s.type_enable))
        dictionary_appendlong(d, s.type_enable, 2);
    object *old = nullptr;
    if (object_obex_lookup(x, s.dictionary, &old) == 0 && old) {
        // Taken out of x's storage before it is freed, so that x does not hold a dead pointer.
        object_obex_chuck(x, s.dictionary);
        object_free(old);
    }
    object_obex_store(x, s.dictionary, (object *)d);
    return 0;
}

// Returns the parameter object of x, creating it on request. Creation uses up the dictionary left
// by object_parameter_init, so the saved settings are applied once; later calls find the stored
// object and return early.
t_param_object *object_parameter_lookup(object *x, char create)
{
    if (!x)
        return nullptr;
    const Syms &s = syms();
    object *found = nullptr;
    if (object_obex_lookup(x, s.parameter, &found) == 0 && found)
        return (t_param_object *)found;
    if (!create)
        return nullptr;
    auto *p = (t_param_object *)object_new(_sym_nobox, S("param_object"), x);
    if (!p) {
        object_error(x, "%s: could not create parameter object", object_classname(x)->name);
        return nullptr;
    }
    object *d = nullptr;
    if (object_obex_lookup(x, s.dictionary, &d) == 0 && d) {
        auto *dict = (t_dictionary *)d;
        // The keys whose order matters first: the range needs its type.
        for (const char *key :
             {"parameter_linknames", "parameter_type", "parameter_mmin", "parameter_mmax"}) {
            long n = 0;
            atom *v = nullptr;
            if (dictionary_getatoms(dict, S(key), &n, &v) == 0 && n > 0)
                object_attr_setvalueof(p, S(key), n, v);
            // Deleted once applied, so the general loop below does not set these keys a second
            // time and out of order.
            dictionary_deleteentry(dict, S(key));
        }
        long count = 0;
        symbol **keys = nullptr;
        dictionary_getkeys_ordered(dict, &count, &keys);
        for (long i = 0; i < count; i++) {
            long n = 0;
            atom *v = nullptr;
            // A key that the parameter object has no attribute for is passed over silently, so
            // unknown entries in a saved dictionary do no more than disappear.
            if (dictionary_getatoms(dict, keys[i], &n, &v) == 0 && object_attr_get(p, keys[i]))
                object_attr_setvalueof(p, keys[i], n, v);
        }
        if (keys)
            sysmem_freeptr(keys);
        object_obex_chuck(x, s.dictionary);
        object_free(d);
    } else {
        set_one(&p->ob, s.type, long_atom(PARAM_TYPE_BLOB));
    }
    object_attach_byptr_register(p, x, _sym_box);
    // Stored only after the settings are in. Code that runs from a setter during loading and looks
    // the parameter up through the owner does not find it yet; sub_get, for one, answers empty
    // then.
    object_obex_storeflags(x, s.parameter, &p->ob, 2);
    return p;
}

// Goes from "valueof" to its owner and from there to the parameter object. The first test returns
// null for an object without the link.
t_param_object *object_parameter_getparameter(object *valueof)
{
    if (!valueof || !object_attr_get(valueof, syms().owner))
        return nullptr;
    object *owner = (object *)object_attr_getobj(valueof, syms().owner);
    object *p = nullptr;
    if (!owner || object_obex_lookup(owner, syms().parameter, &p) != 0)
        return nullptr;
    return (t_param_object *)p;
}

// Takes down "valueof" and the links around it, but does not free the parameter object, which
// stays in x's storage for the next enabling or for other lookups.
long object_parameter_free(object *x)
{
    if (!x)
        return 0;
    t_param_object *p = nullptr;
    object_obex_lookup(x, syms().parameter, (object **)&p);
    if (p) {
        object_detach_byptr(x, p);
        // Cleared before the attribute is deleted below, as the pointer would otherwise dangle.
        // enable_set also reads the null as a sign that the link must be made again.
        p->value_attr = nullptr;
    }
    attrtable_sethotquiet(x, nullptr);
    if (object *valueof = value_attr_of(x)) {
        // The owner stops observing before the attribute is unregistered and deleted, so its end
        // does not reach the owner as a notification.
        object_detach_byptr(x, valueof);
        object_unregister(valueof);
        object_deleteattr(x, syms().valueof);
    }
    return 0;
}

// Translates a notification from the parameter object into a code and atoms for the owner. A
// result of 1 means pnd is filled in; 0 means the message was of another kind, with code at -1.
// The atoms are not freed here, so they are left to whoever receives pnd.
long object_parameter_notify(object *x, symbol *s, symbol *msg, object *sender, void *data,
                             t_parameter_notify_data *pnd)
{
    (void)s;
    if (!pnd)
        return 0;
    pnd->code = -1;
    pnd->count = 0;
    pnd->atoms = nullptr;
    // The owner also observes "valueof", and messages from it or from other senders end here.
    if (!sender || object_classname(sender) != S("param_object"))
        return 0;
    if (msg == _sym_attr_modified) {
        symbol *name = data ? ((t_attr *)data)->name : nullptr;
        long code = name ? parameter_info_code(name) : -1;
        if (code < 0 || name == syms().type_enable)
            return 0;
        pnd->code = code;
        object_attr_getvalueof(sender, name, &pnd->count, &pnd->atoms);
        std::string mirror = std::string("_") + name->name;
        // The mirror's value is forwarded, so it has changed without having been set. Touching it
        // tells those who watch the mirror, such as an inspector.
        if (object_attr_get(x, S(mirror.c_str())))
            object_attr_touch(x, S(mirror.c_str()));
        return 1;
    }
    if (msg == S("devicestatechanged")) {
        pnd->code = PARAM_INFO_DEVICESTATE;
        pnd->count = 1;
        pnd->atoms = (atom *)sysmem_newptr(sizeof(atom));
        // For this message data is not a pointer to anything but a number carried in one, so it is
        // converted and not dereferenced.
        if (pnd->atoms)
            atom_setlong(pnd->atoms, (int64_t)(intptr_t)data);
        return 1;
    }
    return 0;
}

// ---- names and paths ----

symbol *parameter_scriptname(t_param_object *p)
{
    object *box = owner_box(p);
    symbol *name = box ? jbox_get_varname(box) : nullptr;
    return name ? name : _sym_nothing;
}

// Builds the path from the inside out, putting the id of each enclosing box in front. A box
// "obj-3" in a patcher held by "obj-7", itself in instance 2 of a container "obj-1", gives
// "obj-1.2::obj-7::obj-3". Without a box or patcher the result is the empty symbol.
symbol *parameter_path(t_param_object *p)
{
    object *box = owner_box(p);
    symbol *id = box ? jbox_get_id(box) : nullptr;
    std::string path = id ? id->name : "";
    object *patcher = owner_patcher(p);
    while (patcher) {
        bool container = false;
        object *holder = jpatcher_get_box(patcher);
        object *assoc = nullptr;
        // A patcher without a box of its own may still belong to an object that loaded it. That
        // object's box then stands for the patcher in the path; with neither, the walk has reached
        // the top.
        if (!holder) {
            assoc = (object *)object_method(patcher, _sym_getassoc);
            if (assoc)
                object_obex_lookup(assoc, _sym_pound_B, &holder);
            container = holder != nullptr;
        }
        if (!holder)
            break;
        symbol *hid = jbox_get_id(holder);
        if (!hid || hid == _sym_nothing) {
            // Without an id the path cannot be continued, so it ends here and the part built so
            // far is returned.
            object_error(p->owner, "error constructing path for parameter object");
            break;
        }
        std::string next = hid->name;
        if (container && assoc && object_getmethod(assoc, _sym_getindex)) {
            // Several patchers can share one containing box, and the index keeps their paths
            // apart. An index below 1 adds nothing.
            long k = (long)(intptr_t)object_method(assoc, _sym_getindex, patcher);
            if (k >= 1)
                next += "." + std::to_string(k);
        }
        path = next + "::" + path;
        object *outer = nullptr;
        object_obex_lookup(holder, _sym_pound_P, &outer);
        patcher = outer;
    }
    return gensym(path.c_str());
}

// ---- focus and the host's context menu ----

long object_parameter_wants_focus(object *x)
{
    t_param_object *p = param_object_of(x);
    t_param_hub *hub = p ? param_object_gethub(p) : nullptr;
    if (!hub)
        return -1;
    object_method(hub, S("wantsfocus"), p);
    return 0;
}

void object_parameter_getcontextmenuitems(object *x, void **items, long a, long b, long c)
{
    // Cleared before any test, so the caller reads null whenever there is no device, no parameter
    // or no automation.
    if (items)
        *items = nullptr;
    object *device = nullptr;
    object_parameter_getplugdevice(x, &device);
    t_param_object *p = param_object_of(x);
    if (device && p && object_parameter_is_automated(x))
        object_method(device, S("contextmenu_items"), (void *)(intptr_t)p->index, items,
                      (void *)(intptr_t)a, (void *)(intptr_t)b, (void *)(intptr_t)c);
}

// Hands the chosen item to the device together with the parameter's index, the same index under
// which the items were asked for.
void object_parameter_contextaction(object *x, long item)
{
    object *device = nullptr;
    object_parameter_getplugdevice(x, &device);
    t_param_object *p = param_object_of(x);
    if (device && p)
        object_method(device, S("contextmenu_action"), (void *)(intptr_t)p->index,
                      (void *)(intptr_t)item);
}
