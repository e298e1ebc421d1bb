// Object defaults: the singleton "defaults" object whose attributes are the
// defaults of class attributes, their file, the definitions that packages
// add, the notification that lets boxes at an old default follow a new one,
// and the older named defaults per patcher.

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "kiv/commonsyms.h"
#include "kiv/defaults.h"

#include "core/files/prefsfile.h"
#include "core/prefs/preferences_parts.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/atomarray.h"
#include "kiv/attrtable.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/hashtab.h"
#include "kiv/jdialog.h"
#include "kiv/linklist.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/projects.h"
#include "kiv/registry.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/fileops.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Object defaults are attributes of a "defaults" object, named by class and attribute, with the
// value and its description (label, style, category, choices) stored as attributes of that
// attribute. g_singleton holds the global set; a patcher may have its own object, which is looked
// at first. define adds entries, from classes and from definition files. def_set announces a
// change before storing it, and defaults_setdefaultvalue lets an object still at the old value
// follow. defaults_startup reads definitions and then the saved file; defaults_shutdown saves if
// something changed. The named defaults per patcher use a separate map.
kivclass *g_defclass = nullptr;
object *g_singleton = nullptr;
// Set when def_set changes the singleton, and cleared at the end of start-up and at shutdown. Code
// that stores through put_value leaves it alone.
bool g_dirty = false;
bool g_started = false;
// Filled while the saved file is restored, kept for the whole run and freed in defaults_shutdown.
t_dictionary *g_filedict = nullptr;
std::set<symbol *> g_categories;
const char *const kDefaultsFile = "defaults.kivdefaults";

using Atoms = std::vector<atom>;

// Returns a copy, so callers have nothing to free. An empty result means either no such default or
// one without atoms.
Atoms get_value(object *x, symbol *name)
{
    long n = 0;
    atom *av = nullptr;
    Atoms out;
    if (object_attr_attr_getvalueof(x, name, _sym_value, &n, &av) == 0 && av)
        out.assign(av, av + n);
    if (av)
        sysmem_freeptr(av);
    return out;
}

// Stores directly: no notification and no dirty mark. Use it for definitions; a user's change has
// to go through def_set.
void put_value(object *x, symbol *name, const Atoms &v)
{
    object_attr_addattr_atoms(x, name, "value", _sym_atom, 0, (long)v.size(),
                              const_cast<atom *>(v.data()));
}

long def_get(void *owner, void *attr, long *count, atom **atoms)
{
    Atoms v = get_value((object *)owner, ((t_attr *)attr)->name);
    // The caller's buffer is used when it is large enough. Otherwise a new block replaces the
    // pointer and the caller frees it: room for 2 atoms and a value of 4 gives a new block of 4.
    // An empty value still gets a block of one atom, so null can only mean that memory ran out.
    if (!(*count >= (long)v.size() && *atoms))
        *atoms = (atom *)sysmem_newptr(sizeof(atom) * std::max<size_t>(v.size(), 1));
    if (!*atoms)
        return KIV_ERR_OUT_OF_MEM;
    std::copy(v.begin(), v.end(), *atoms);
    *count = (long)v.size();
    return 0;
}

long def_set(void *owner, void *attr, long count, atom *atoms)
{
    object *x = (object *)owner;
    symbol *name = ((t_attr *)attr)->name;
    // Only a name that already has a value can be set, so an attribute must go through define
    // first.
    if (!object_attr_attr_get(x, name, _sym_value))
        return KIV_ERR_GENERIC;
    Atoms old = get_value(x, name);
    // A negative count is taken as 0, which gives an empty value rather than a reversed range.
    Atoms fresh(atoms, atoms + std::max(count, 0L));
    t_defaults_change change;
    change.defaults = x;
    change.oldcount = (long)old.size();
    change.oldatoms = old.data();
    change.attrname = nullptr;
    change.classname = nullptr;
    long n = 0;
    atom *av = nullptr;
    if (object_attr_attr_getvalueof(x, name, _sym_attrname, &n, &av) == 0 && n > 0)
        change.attrname = atom_getsym(av);
    if (av)
        sysmem_freeptr(av), av = nullptr;
    if (object_attr_attr_getvalueof(x, name, _sym_classname, &n, &av) == 0 && n > 0)
        change.classname = atom_getsym(av);
    if (av)
        sysmem_freeptr(av);
    change.newcount = (long)fresh.size();
    change.newatoms = fresh.data();
    change.name = name;
    // Receivers are told before the value is stored, so reading the default during the
    // notification still gives the old one. The record points into the local vectors; a receiver
    // must copy what it wants to keep.
    object_notify(x, _sym_defaultvaluechanged, &change);
    put_value(x, name, fresh);
    // A patcher's own defaults object can change without marking the preference file for saving.
    if (x == g_singleton)
        g_dirty = true;
    return 0;
}

// Declared early because defaults_class needs it, while the handlers it adds stand at the end of
// the file and themselves use define and defaults_class.
void add_methods(kivclass *c);

kivclass *defaults_class()
{
    if (g_defclass)
        return g_defclass;
    g_defclass =
        class_new("defaults", nullptr, nullptr, sizeof(object) + sizeof(void *), nullptr, 0);
    add_methods(g_defclass);
    class_register(_sym_nobox, g_defclass);
    return g_defclass;
}

// A category that is given and not empty wins. Otherwise the class name serves, except that
// jpatcher is shown as "Patcher".
symbol *category_of(symbol *given, symbol *classname)
{
    if (given && *given->name)
        return given;
    if (classname == _sym_jpatcher)
        return S("Patcher");
    return classname ? classname : _sym_nothing;
}

void set_attrattr_sym(object *x, symbol *name, const char *key, symbol *value)
{
    atom a;
    atom_setsym(&a, value ? value : _sym_nothing);
    object_attr_addattr_atoms(x, name, key, _sym_symbol, 0, 1, &a);
}

// Adds a default to x (or updates the one there).
object *define(object *x, symbol *classname, symbol *attrname, symbol *label, symbol *style,
               symbol *category, long nchoices, atom *choices, const Atoms &value,
               bool record = true)
{
    if (!x || !classname || !attrname)
        return nullptr;
    // Class "slider" and attribute "bgcolor" give "slider_bgcolor". defaults_register and
    // defaults_attr_getvalueof build the same name, so the form must change in all three places
    // together.
    std::string n = std::string(classname->name) + "_" + attrname->name;
    symbol *name = S(n.c_str());
    // A second definition of the same name reuses the attribute and overwrites its value and
    // description, so the last one wins.
    object *attr = object_attr_get(x, name);
    if (!attr) {
        attr = (object *)attribute_new(name->name, _sym_atom, 0, as_method(def_get),
                                       as_method(def_set));
        if (!attr)
            return nullptr;
        object_addattr(x, attr);
    }
    // Stored without def_set, since defining a default is not a change that objects should follow
    // or that needs saving.
    put_value(x, name, value);
    set_attrattr_sym(x, name, "label", label && *label->name ? symbol_tr(label) : _sym_nothing);
    // A missing style leaves an earlier one in place, unlike the label above, which is overwritten
    // with the empty symbol.
    if (style)
        set_attrattr_sym(x, name, "style", style);
    set_attrattr_sym(x, name, "classname", classname);
    set_attrattr_sym(x, name, "attrname", attrname);
    if (nchoices > 0 && choices)
        object_attr_addattr_atoms(x, name, "enumvals", _sym_atom, 0, nchoices, choices);
    symbol *cat = category_of(category, classname);
    g_categories.insert(cat);
    set_attrattr_sym(x, name, "category", cat);
    if (cat == S("Patcher")) {
        atom one;
        atom_setlong(&one, 1);
        object_attr_addattr_atoms(x, name, "category_first", _sym_atom, 0, 1, &one);
    }
    // The value also goes into the prototype of the "defaults" class, which is where
    // defs_defaultdefaults finds what to go back to. Copies made for a patcher pass false, so that
    // they don't replace it.
    if (t_dictionary *proto = record ? dictionary_prototypefromclass(defaults_class()) : nullptr)
        if (!value.empty())
            dictionary_appendatoms(proto, name, (long)value.size(), value.data());
    return attr;
}

// The result has at least one atom: null, empty or unreadable text becomes a single integer 0.
Atoms parse_value(const char *text)
{
    long n = 0;
    atom *av = nullptr;
    Atoms out;
    if (text && atom_setparse(&n, &av, text) == 0 && av)
        out.assign(av, av + n);
    if (av)
        sysmem_freeptr(av);
    if (out.empty()) {
        atom zero;
        atom_setlong(&zero, 0);
        out.push_back(zero);
    }
    return out;
}

// Null when the entry is missing or its first atom is not a symbol; callers take that as not
// given.
symbol *class_attrattr_sym(kivclass *c, symbol *attr, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    symbol *s = nullptr;
    if (class_attr_attr_getvalueof(c, attr, S(key), &n, &av) == 0 && n > 0 &&
        av[0].type == ATOM_SYM)
        s = atom_getsym(av);
    if (av)
        sysmem_freeptr(av);
    return s;
}

// The class's prototype comes first and its "defaultname" entry second. The result is empty when
// neither has a value, and each caller deals with that itself.
Atoms class_default_value(kivclass *c, symbol *attrname)
{
    Atoms out;
    long n = 0;
    atom *av = nullptr;
    t_dictionary *proto = dictionary_prototypefromclass(c);
    if (proto && dictionary_copyatoms(proto, attrname, &n, &av) == 0 && av)
        out.assign(av, av + n);
    // The pointer must be cleared here: when the second lookup is skipped, the free below would
    // otherwise release the same block twice.
    if (av)
        sysmem_freeptr(av), av = nullptr;
    if (out.empty() && class_attr_attr_getvalueof(c, attrname, _sym_defaultname, &n, &av) == 0 &&
        av)
        out.assign(av, av + n);
    if (av)
        sysmem_freeptr(av);
    return out;
}

std::vector<std::string>
    g_deffolders;  // the "default-definitions" folders, the application's first

// Named defaults per patcher.
std::map<symbol *, std::map<object *, Atoms>> g_named;

// Gives the next step up for patcher_getdefault. The pointer value -1 stands for the global level
// and has no parent. A "parentpatcher" attribute is preferred; the layer hook is asked only for
// real patchers, and only once it is filled in.
object *parent_of(object *p)
{
    if (!p || p == (object *)-1)
        return nullptr;
    if (object_attr_get(p, _sym_parentpatcher))
        return (object *)object_attr_getobj(p, _sym_parentpatcher);
    return ispatcher(p) && g_layer_hooks.patcher_parent ? g_layer_hooks.patcher_parent(p) : nullptr;
}

}  // namespace

KIV_EXPORT object *defaults_new(void) { return object_alloc(defaults_class()); }

// The object is made on first use and kept in g_singleton. Binding it to "defs" lets messages
// reach it by that name.
KIV_EXPORT object *defaults_getinstance(void)
{
    if (g_singleton)
        return g_singleton;
    g_singleton = defaults_new();
    object_register(_sym_nobox, symbol_unique(), g_singleton);
    S("defs")->thing = g_singleton;
    return g_singleton;
}

KIV_EXPORT long defaults_isdirty(void) { return g_dirty ? 1 : 0; }

// A null object means the singleton. No choices are passed, and without a category the class name
// is used.
KIV_EXPORT object *defaults_define_parse(object *x, symbol *classname, symbol *attrname,
                                         symbol *label, symbol *style, symbol *category,
                                         const char *value)
{
    return define(x ? x : defaults_getinstance(), classname, attrname, label, style, category, 0,
                  nullptr, parse_value(value));
}

// Called for one attribute of a class. If the default is unknown it is defined from the class; if
// a definition file or an earlier call made it already, only the gaps are filled and its value is
// mostly kept.
KIV_EXPORT void defaults_register(kivclass *c, symbol *attrname)
{
    if (!c || !attrname)
        return;
    object *x = defaults_getinstance();
    symbol *classname = class_nameget(c);
    int64_t nodefault = 0;
    {
        long n = 0;
        atom *av = nullptr;
        if (class_attr_attr_getvalueof(c, attrname, S("nodefaultname"), &n, &av) == 0 && n > 0)
            nodefault = atom_getlong(av);
        if (av)
            sysmem_freeptr(av);
    }
    // A non-zero "nodefaultname" entry keeps the attribute out of the defaults altogether.
    if (nodefault)
        return;
    std::string n = std::string(classname->name) + "_" + attrname->name;
    symbol *name = S(n.c_str());
    Atoms value = class_default_value(c, attrname);
    symbol *label = class_attrattr_sym(c, attrname, "label");
    symbol *style = class_attrattr_sym(c, attrname, "style");
    if (!object_attr_get(x, name)) {
        long nc = 0;
        atom *choices = nullptr;
        class_attr_attr_getvalueof(c, attrname, _sym_enumvals, &nc, &choices);
        // A class that gives no value still gets a default, the integer 0, so the name exists and
        // can be set later.
        if (value.empty()) {
            atom zero;
            atom_setlong(&zero, 0);
            value.push_back(zero);
        }
        define(x, classname, attrname, label, style, classname, nc, choices, value);
        if (choices)
            sysmem_freeptr(choices);
        return;
    }
    // Bring the existing default up to date with the class.
    Atoms had = get_value(x, name);
    long nl = 0;
    atom *lv = nullptr;
    // True when the label is missing, not a symbol or empty. The tests run in this order so that
    // the atoms are read only after a successful call that returned at least one.
    bool nolabel = object_attr_attr_getvalueof(x, name, _sym_label, &nl, &lv) != 0 || nl < 1 ||
                   lv[0].type != ATOM_SYM || !*atom_getsym(lv)->name;
    if (lv)
        sysmem_freeptr(lv);
    if (nolabel && label) {
        // The class name tells equal labels apart: "Color" on class "slider" becomes "Color
        // (slider)".
        std::string text = std::string(label->name) + " (" + classname->name + ")";
        set_attrattr_sym(x, name, "label", S(text.c_str()));
    }
    if (style)
        set_attrattr_sym(x, name, "style", style);
    set_attrattr_sym(x, name, "category", category_of(nullptr, classname));
    // The class's value replaces the stored one only when the number of atoms differs. A lone 0
    // gives way to a four-part colour, but a colour from a definition file stays even if the class
    // has another.
    if (!value.empty() && value.size() != had.size())
        put_value(x, name, value);
}

// On success the caller gets a new block and a free flag of 1, and releases it with
// sysmem_freeptr. The outputs are cleared first, so after an early failure there is nothing to
// free.
KIV_EXPORT long defaults_attr_getvalueof(object *x, symbol *attrname, long *count, atom **atoms,
                                         long *freeflag)
{
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    if (freeflag)
        *freeflag = 0;
    if (!x || !attrname || !count || !atoms)
        return KIV_ERR_GENERIC;
    std::string n = std::string(object_classname(x)->name) + "_" + attrname->name;
    symbol *name = S(n.c_str());
    object *local = nullptr;
    // The object's own defaults are tried first, then those of the patcher it sits in. Patchers
    // further up are not asked.
    if (object_obex_lookup(x, _sym_defaults, &local) != 0 || !local) {
        local = nullptr;
        object *patcher = nullptr;
        if (object_obex_lookup(x, _sym_pound_P, &patcher) == 0 && patcher &&
            (object_obex_lookup(patcher, _sym_defaults, &local) != 0))
            local = nullptr;
    }
    // A local object counts only if it has this very name; otherwise the singleton answers. The
    // singleton is read directly, so a query does not create it.
    object *from = local && object_attr_get(local, name) ? local : g_singleton;
    if (!from || !object_attr_get(from, name))
        return KIV_ERR_GENERIC;
    Atoms v = get_value(from, name);
    if (v.empty())
        return KIV_ERR_GENERIC;
    *atoms = (atom *)sysmem_newptr(sizeof(atom) * v.size());
    if (!*atoms)
        return KIV_ERR_OUT_OF_MEM;
    std::copy(v.begin(), v.end(), *atoms);
    *count = (long)v.size();
    if (freeflag)
        *freeflag = 1;
    return 0;
}

// Gives 1 only when both values have the same number of atoms and each pair is equal. An object
// without a default gives 0, the same as a different value.
KIV_EXPORT long defaults_comparevalue(object *x, symbol *attrname)
{
    long dn = 0, freeflag = 0;
    atom *dv = nullptr;
    if (defaults_attr_getvalueof(x, attrname, &dn, &dv, &freeflag) != 0)
        return 0;
    long n = 0;
    atom *av = nullptr;
    long result = 0;
    if (object_attr_getvalueof(x, attrname, &n, &av) == 0 && n == dn) {
        result = 1;
        for (long i = 0; i < n; i++)
            if (!atom_equal(av + i, dv + i))
                result = 0;
    }
    if (av)
        sysmem_freeptr(av);
    if (freeflag && dv)
        sysmem_freeptr(dv);
    return result;
}

KIV_EXPORT long defaults_comparecolor(object *x, symbol *attrname, const double *color)
{
    long dn = 0, freeflag = 0;
    atom *dv = nullptr;
    if (!color || defaults_attr_getvalueof(x, attrname, &dn, &dv, &freeflag) != 0)
        return 0;
    // The default must have exactly four components, and they are compared without tolerance: 0.2
    // and 0.2001 count as different.
    long result = dn == 4;
    for (long i = 0; result && i < 4; i++)
        result = atom_getfloat(dv + i) == color[i];
    if (freeflag && dv)
        sysmem_freeptr(dv);
    return result;
}

// The receiving end of the change that def_set announces. With a default going from 12 to 14, an
// object at 12 moves to 14 and one at 18 keeps its value, because it no longer stands at the
// default. A record without a class name applies to objects of whatever class.
KIV_EXPORT void defaults_setdefaultvalue(object *x, t_defaults_change *change)
{
    if (!x || !change || !change->attrname)
        return;
    if (change->classname && object_classname(x) != change->classname)
        return;
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, change->attrname, &n, &av) != 0) {
        if (av)
            sysmem_freeptr(av);
        return;
    }
    // Both the count and every atom must match the old default; a different count alone is enough
    // to leave the object as it is.
    bool atold = n == change->oldcount;
    for (long i = 0; atold && i < n; i++)
        atold = atom_equal(av + i, change->oldatoms + i);
    if (av)
        sysmem_freeptr(av);
    if (atold)
        object_attr_setvalueof(x, change->attrname, change->newcount, change->newatoms);
}

// Takes JSON with a "definitions" array and returns how many entries were defined, or -1 when the
// text or the array can't be read. A bad entry is skipped and the rest still count.
KIV_EXPORT long defaults_definefromtext(object *x, const char *text)
{
    if (!text)
        return -1;
    t_dictionary *d = dictionary_fromjson(text);
    if (!d)
        return -1;
    object *arr = nullptr;
    if (dictionary_getatomarray(d, S("definitions"), &arr) != 0 || !arr) {
        object_free(d);
        return -1;
    }
    long count = 0;
    atom *items = nullptr;
    // The array and its entries belong to the dictionary, so it is freed only after the loop, and
    // they are not freed separately.
    atomarray_getatoms((t_atomarray *)arr, &count, &items);
    long defined = 0;
    if (!x)
        x = defaults_getinstance();
    for (long i = 0; i < count; i++) {
        if (!atomisdictionary(items + i))
            continue;
        t_dictionary *e = (t_dictionary *)items[i].value.obj;
        symbol *cls = nullptr, *attr = nullptr, *style = nullptr, *label = nullptr;
        if (dictionary_getsym(e, _sym_class, &cls) != 0 ||
            dictionary_getsym(e, S("attr"), &attr) != 0 || !cls || !attr || !*cls->name ||
            !*attr->name)
            continue;
        dictionary_getsym(e, _sym_style, &style);
        dictionary_getsym(e, _sym_label, &label);
        Atoms value;
        long n = 0;
        atom *av = nullptr;
        if (dictionary_copyatoms(e, _sym_default, &n, &av) == 0 && av)
            value.assign(av, av + n);
        if (av)
            sysmem_freeptr(av), av = nullptr;
        bool plain = !value.empty();
        // Only numbers and symbols are accepted. An object atom would belong to the dictionary
        // freed below, so one such atom turns the whole value into a single 0, as does a missing
        // value.
        for (const atom &a : value)
            plain = plain && (a.type == ATOM_LONG || a.type == ATOM_FLOAT || a.type == ATOM_SYM);
        if (!plain) {
            value.clear();
            atom zero;
            atom_setlong(&zero, 0);
            value.push_back(zero);
        }
        long nc = 0;
        dictionary_copyatoms(e, _sym_enumvals, &nc, &av);
        // One object among the choices drops the whole list: the count is passed as 0 and define
        // then stores no choices.
        bool choicesplain = true;
        for (long k = 0; k < nc; k++)
            choicesplain = choicesplain && av[k].type != ATOM_OBJ;
        if (define(x, cls, attr, label, style, nullptr, choicesplain ? nc : 0, av, value))
            defined++;
        if (av)
            sysmem_freeptr(av);
    }
    object_free(d);
    return defined;
}

// Runs its work once; later calls return 0. The definition files must come before the saved file,
// because def_set refuses a name that has not been defined yet.
KIV_EXPORT long defaults_startup(void)
{
    object *x = defaults_getinstance();
    if (g_started)
        return 0;
    g_started = true;
    if (t_linklist *list = packages_createsubpathlist("default-definitions", 1)) {
        for (long i = 0; i < linklist_getsize(list); i++) {
            // The list holds folder numbers in its pointer slots, hence the cast back through an
            // integer.
            char native[2048];
            if (path_tonativefolder((short)(intptr_t)linklist_getindex(list, i), native,
                                    sizeof native) != 0)
                continue;
            // Remembered for defs_dumpclass, which writes into the first of these folders.
            g_deffolders.push_back(native);
            std::error_code ec;
            std::vector<fs::path> files;
            // The error-code forms are used so that an unreadable folder ends the loop instead of
            // throwing.
            for (auto it = fs::directory_iterator(native, ec);
                 !ec && it != fs::directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec))
                    files.push_back(it->path());
            // The order in which a directory lists its files is unspecified. Since a later
            // definition of the same name overwrites an earlier one, sorting makes the result the
            // same on every run.
            std::sort(files.begin(), files.end());
            for (const fs::path &f : files) {
                std::string text;
                // The text is passed on as a C string, so a zero byte inside would hide everything
                // after it; such a file is skipped whole.
                if (prefsfile_readtext(f.string(), &text) == PrefsRead::ok &&
                    text.find('\0') == std::string::npos)
                    defaults_definefromtext(nullptr, text.c_str());
            }
        }
        object_free(list);
    }
    short path = 0;
    std::string folder;
    long err = prefs_parts::prefs_folder(&folder, &path);
    if (err)
        return err;
    t_dictionary *sub = nullptr;
    if (x)
        prefs_parts::restore_in(x, folder, kDefaultsFile, _sym_defaults, &g_filedict, &sub);
    g_dirty = false;  // reading the file is not a change
    return 0;
}

// Writes the file only if the singleton was changed. Clearing the flag and the pointer makes a
// second call do nothing.
KIV_EXPORT void defaults_shutdown(void)
{
    short path = 0;
    std::string folder;
    if (g_singleton && g_dirty && prefs_parts::prefs_folder(&folder, &path) == 0)
        prefs_parts::savefile_in(g_singleton, _sym_defaults, folder, kDefaultsFile,
                                 PREFERENCES_SAVE_ALL | PREFERENCES_SAVE_CHANGEDONLY);
    g_dirty = false;
    if (g_filedict)
        object_free(g_filedict);
    g_filedict = nullptr;
}

// ---- named defaults per patcher ----

KIV_EXPORT long patcher_setdefault(object *patcher, symbol *name, long count, atom *atoms)
{
    if (!name || count < 0 || (count && !atoms))
        return KIV_ERR_GENERIC;
    // Replaces an earlier entry for this patcher, which then stays until patcher_removedefault. A
    // count of 0 is stored as well, and patcher_getdefault stops at it instead of going on to the
    // parent.
    g_named[name][patcher] = Atoms(atoms, atoms + count);
    return 0;
}

// The nearest patcher with an entry wins, going up through the parents; the global entry is the
// last resort. The call fails if none of them has one.
KIV_EXPORT long patcher_getdefault(object *patcher, symbol *name, long *count, atom *atoms,
                                   long capacity)
{
    if (count)
        *count = 0;
    auto table = g_named.find(name);
    if (!name || !count || table == g_named.end())
        return KIV_ERR_GENERIC;
    const Atoms *found = nullptr;
    // A chain longer than any real nesting means a cycle: stop there.
    int depth = 0;
    for (object *p = patcher; p && p != (object *)-1 && depth < 4096; p = parent_of(p), depth++) {
        auto it = table->second.find(p);
        if (it != table->second.end()) {
            found = &it->second;
            break;
        }
    }
    if (!found) {
        // The walk above stops before the value -1, so the global entry has to be looked up on its
        // own.
        auto it = table->second.find((object *)-1);
        if (it == table->second.end())
            return KIV_ERR_GENERIC;
        found = &it->second;
    }
    // A value longer than the buffer is cut without an error: 4 atoms with a capacity of 2 give a
    // count of 2. With a null buffer the count is 0 and the call still succeeds, which tells the
    // caller that an entry exists.
    long n = std::min<long>((long)found->size(), std::max(capacity, 0L));
    if (n && !atoms)
        n = 0;
    std::copy(found->begin(), found->begin() + n, atoms);
    *count = n;
    return 0;
}

KIV_EXPORT long patcher_removedefault(object *patcher, symbol *name)
{
    auto table = g_named.find(name);
    // Removing an entry that isn't there is reported as an error, for an unknown name and an
    // unknown patcher alike.
    if (table == g_named.end() || !table->second.erase(patcher))
        return KIV_ERR_GENERIC;
    return 0;
}

// ---- the messages of the "defaults" class ----

namespace {

// Does for a defaults object what class_attrattr_sym does for a class: null unless the first atom
// is a symbol.
symbol *attrattr_sym(object *x, symbol *name, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    symbol *s = nullptr;
    if (object_attr_attr_getvalueof(x, name, S(key), &n, &av) == 0 && n > 0 &&
        av[0].type == ATOM_SYM)
        s = atom_getsym(av);
    if (av)
        sysmem_freeptr(av);
    return s;
}

// Copies the names and frees the returned array, so callers can loop over the list while they set
// values.
std::vector<symbol *> attr_names(object *x)
{
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &count, &names);
    std::vector<symbol *> out(names, names + (names ? count : 0));
    if (names)
        sysmem_freeptr(names);
    return out;
}

// One atom is stored as a plain value and several as an array; a count of 0 adds no entry.
void append_value(t_dictionary *d, symbol *key, long n, atom *av)
{
    if (n == 1)
        dictionary_appendatom(d, key, av);
    else if (n > 1)
        dictionary_appendatoms(d, key, n, av);
}

// The class's prototype with this defaults object's values for the class
// put in; the caller frees it. Null when the class has no prototype.
void *defs_createoverridenprototype(object *x, kivclass *c)
{
    t_dictionary *proto = c ? dictionary_prototypefromclass(c) : nullptr;
    // Works on a clone, so the prototype that new objects of the class share stays as it is.
    t_dictionary *clone = proto ? dictionary_clone(proto) : nullptr;
    if (!clone)
        return nullptr;
    symbol *cname = class_nameget(c);
    for (symbol *name : attr_names(x)) {
        symbol *attrname = attrattr_sym(x, name, "attrname");
        // Names of other classes are passed over. The comparison uses the stored class name rather
        // than splitting the joined name, since a class or attribute name may itself contain an
        // underscore.
        if (!attrname || attrattr_sym(x, name, "classname") != cname)
            continue;
        Atoms v = get_value(x, name);
        if (v.empty())
            continue;
        dictionary_deleteentry(clone, attrname);
        append_value(clone, attrname, (long)v.size(), v.data());
    }
    return clone;
}

// A patcher's own defaults object takes a copy of a default of the singleton.
void defs_initnameddefault(object *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != ATOM_SYM || !g_singleton || x == g_singleton)
        return;
    symbol *name = atom_getsym(argv);
    // A default the patcher already has is left alone, so its own value is not overwritten.
    if (object_attr_get(x, name) || !object_attr_get(g_singleton, name))
        return;
    symbol *cls = attrattr_sym(g_singleton, name, "classname");
    symbol *attr = attrattr_sym(g_singleton, name, "attrname");
    if (!cls || !attr)
        return;
    long nc = 0;
    atom *choices = nullptr;
    object_attr_attr_getvalueof(g_singleton, name, _sym_enumvals, &nc, &choices);
    // The last argument is false: this is a copy of the current value, and recording it would
    // change what defs_defaultdefaults restores.
    define(x, cls, attr, attrattr_sym(g_singleton, name, "label"),
           attrattr_sym(g_singleton, name, "style"), attrattr_sym(g_singleton, name, "category"),
           nc, choices, get_value(g_singleton, name), false);
    if (choices)
        sysmem_freeptr(choices);
}

// Every default back to the value it was defined with.
void defs_defaultdefaults(object *x, symbol *, long, atom *)
{
    t_dictionary *proto = dictionary_prototypefromclass(defaults_class());
    if (!proto)
        return;
    for (symbol *name : attr_names(x)) {
        long n = 0;
        atom *av = nullptr;
        if (dictionary_copyatoms(proto, name, &n, &av) == 0 && n > 0)
            object_attr_setvalueof(x, name, n, av);
        if (av)
            sysmem_freeptr(av);
    }
}

// The folder number is kept after the first success. A failed search leaves it at 0, so the next
// call searches again.
short skin_folder()
{
    static short id = 0;
    if (!id && path_sysnameinpath("default-settings", &id) != 0)
        id = 0;
    return id;
}

// The file name of a skin; only a plain name can become one.
bool skin_file(symbol *name, std::string *file)
{
    if (!name || !translation_isplainname(name->name)) {
        error("%s: not a plain settings name", name ? name->name : "");
        return false;
    }
    *file = std::string(name->name) + ".kivdefaults";
    return true;
}

void defs_loadskin(object *x, symbol *, long argc, atom *argv)
{
    short folder = skin_folder();
    std::string file;
    if (!folder || argc < 1 || argv[0].type != ATOM_SYM || !skin_file(atom_getsym(argv), &file))
        return;
    t_dictionary *d = nullptr;
    // The restored values go into the object itself; the dictionary is received only so that it
    // can be freed.
    preferences_restore(x, file.c_str(), _sym_defaults, folder, &d, nullptr);
    if (d)
        object_free(d);
}

void defs_saveskin(object *x, symbol *, long, atom *)
{
    short folder = skin_folder();
    if (!folder)
        return;
    symbol *name = nullptr;
    jdialog_showtext("Settings Filename", "untitled", 0, &name);
    std::string file;
    // A dialog that gives no name, or an empty one, ends here quietly; skin_file posts an error
    // for a name it refuses.
    if (!name || !*name->name || !skin_file(name, &file))
        return;
    preferences_savefile(x, _sym_defaults, file.c_str(), folder, PREFERENCES_SAVE_ALL);
}

// Writes the definitions a class carries as "<class>.kivdefines" into the
// first definitions folder.
void defs_dumpclass(object *, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != ATOM_SYM)
        return;
    symbol *cname = atom_getsym(argv);
    // A non-empty second symbol chooses the name space; without it the class is looked up among
    // the boxes.
    symbol *ns = argc > 1 && argv[1].type == ATOM_SYM && *atom_getsym(argv + 1)->name
                     ? atom_getsym(argv + 1)
                     : _sym_box;
    kivclass *c = class_findbyname(ns, cname);
    if (!c) {
        object_error(nullptr, "defaults dump: unknown class %s", cname->name);
        return;
    }
    // Start-up fills the folder list. If it has already run, the call returns at once and the list
    // may still be empty, so it is tested again below.
    if (g_deffolders.empty())
        defaults_startup();
    if (g_deffolders.empty()) {
        object_error(nullptr, "defaults dump: no default-definitions folder");
        return;
    }
    long count = 0;
    symbol **keys = nullptr;
    if (c->attributes)
        hashtab_getkeys(c->attributes, &count, &keys);
    std::vector<symbol *> names(keys, keys + (keys ? count : 0));
    if (keys)
        sysmem_freeptr(keys);
    // Sorted by the text of the names, not by symbol address, so that the entries come out in the
    // same order on each run.
    std::sort(names.begin(), names.end(),
              [](symbol *a, symbol *b) { return strcmp(a->name, b->name) < 0; });
    std::vector<atom> entries;
    for (symbol *attr : names) {
        long n = 0;
        atom *av = nullptr;
        // Only attributes with a "defaultname" entry are written. The atoms may have been
        // allocated even when the count is 0, so they are freed on this path too.
        if (class_attr_attr_getvalueof(c, attr, _sym_defaultname, &n, &av) != 0 || n < 1) {
            if (av)
                sysmem_freeptr(av);
            continue;
        }
        // Each entry uses the keys that defaults_definefromtext reads, so a dumped file can be
        // loaded again at start-up.
        t_dictionary *e = dictionary_new();
        append_value(e, _sym_default, n, av);
        sysmem_freeptr(av);
        dictionary_appendsym(e, _sym_class, cname);
        dictionary_appendsym(e, S("attr"), attr);
        for (const char *key : {"label", "style", "enumvals"}) {
            n = 0;
            av = nullptr;
            if (class_attr_attr_getvalueof(c, attr, S(key), &n, &av) == 0 && n > 0) {
                // Choices are written with the array call even when there is only one, while
                // append_value would store that one as a plain value.
                if (!strcmp(key, "enumvals"))
                    dictionary_appendatoms(e, S(key), n, av);
                else
                    append_value(e, S(key), n, av);
            }
            if (av)
                sysmem_freeptr(av);
        }
        atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    if (entries.empty())
        return;
    t_atomarray *arr = atomarray_new((long)entries.size(), entries.data());
    // Sets up the chain of ownership: the array frees the entry dictionaries, and the outer
    // dictionary frees the array. The one object_free below then releases them all.
    atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
    t_dictionary *d = dictionary_new();
    dictionary_appendatomarray(d, S("definitions"), (object *)arr);
    std::string text, file = std::string(cname->name) + ".kivdefines";
    long err = prefsfile_tojson(d, &text) ? 0 : KIV_ERR_GENERIC;
    object_free(d);
    // The class name came in with the message and becomes part of a path, so the finished file
    // name must pass the plain-name test before anything is written.
    if (!err && !translation_isplainname(file.c_str()))
        err = KIV_ERR_GENERIC;
    if (!err)
        err = prefsfile_writetext(g_deffolders.front() + "/" + file, text);
    if (err)
        object_error(nullptr, "error %ld writing %s", err, file.c_str());
}

void *defs_notify(object *, symbol *, symbol *, void *, void *) { return nullptr; }
long defs_command_enable(object *, symbol *) { return 1; }

// The ATOM_GIMME handlers take selector, count and atoms, and can be sent as ordinary messages.
// The ATOM_CANT ones have C signatures of their own and must be called from code with matching
// arguments.
void add_methods(kivclass *c)
{
    class_addmethod(c, as_method(defs_dumpclass), "dumpclass", ATOM_GIMME, 0);
    class_addmethod(c, as_method(defs_loadskin), "loadskin", ATOM_GIMME, 0);
    class_addmethod(c, as_method(defs_saveskin), "saveskin", ATOM_GIMME, 0);
    class_addmethod(c, as_method(defs_defaultdefaults), "defaultdefaults", ATOM_GIMME, 0);
    class_addmethod(c, as_method(defs_initnameddefault), "initnameddefault", ATOM_GIMME, 0);
    class_addmethod(c, as_method(defs_createoverridenprototype), "createoverridenprototype",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(defs_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(defs_command_enable), "command_enable", ATOM_CANT, 0);
}

}  // namespace
