// The registry of the file browser's category owners (one constructor per
// category key, one owner per key and class name space, kept for the run),
// the SQL text helpers the owners share, and the making of owner classes
// with their common attributes. Main thread only.

#include "kiv/categoryowner.h"

#include "core/filedb/collections.h"
#include "core/filedb/ownerbase.h"
#include "core/filedb/searchterm.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/filedb.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/xmltree.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// Two tables drive the owners: one maps a category key to its constructor, the other a key joined
// with a name space to the finished owner. ownerbase_makeclass builds an owner's class and enters
// its constructor in the first; categoryowner_get searches the second and, on a miss, calls the
// constructor and stores what it made. The remaining functions are helpers for the owners: SQL
// conditions as strings or copied to a caller's buffer, tab lists, text clean-up and a check box
// with its label.
std::map<symbol *, categoryowner_constructor> &constructors()
{
    static auto *table = new std::map<symbol *, categoryowner_constructor>;
    return *table;
}

// Allocated once and never deleted, like the constructor table, so no destructor takes it away at
// exit while other code may still look up an owner.
std::map<symbol *, object *> &instances()
{
    static auto *table = new std::map<symbol *, object *>;
    return *table;
}

void add_attr(kivclass *c, const char *name, symbol *type, long offset)
{
    // An attribute the class refuses has no other holder and is freed here.
    if (t_attr *a = attr_offset_new(name, type, 0, nullptr, nullptr, offset))
        if (class_addattr(c, (object *)a) != 0)
            object_free(a);
}

}  // namespace

KIV_EXPORT void categoryowner_register(symbol *key, categoryowner_constructor make)
{
    // The built-in owners first, so that a key registered here replaces theirs.
    db_init();
    // Replacing a constructor affects later creations only; an owner already in the instance table
    // is still returned for its key and name space.
    if (key && make)
        constructors()[key] = make;
}

// The answer is null for a null key, an unknown key or a constructor that fails, so callers test
// *owner and need no return code.
KIV_EXPORT void categoryowner_get(symbol *key, symbol *name, object **owner)
{
    if (!owner)
        return;
    *owner = nullptr;
    if (!key)
        return;
    db_init();
    collectionindex_build();
    if (!name)
        name = _sym_nothing;
    // Key "abc" with name space "box" is stored under "abc_box", so the same key gets a separate
    // owner in every name space.
    symbol *joined = gensym((std::string(key->name) + "_" + name->name).c_str());
    auto found = instances().find(joined);
    if (found != instances().end()) {
        *owner = found->second;
        return;
    }
    auto make = constructors().find(key);
    if (make == constructors().end())
        return;
    // A failed construction is not stored, so the next request tries again.
    if (object *made = make->second(key, name)) {
        instances()[joined] = made;
        *owner = made;
    }
}

KIV_EXPORT void categoryowners_init(void)
{
    static bool done = false;
    if (done)
        return;
    // Set before the calls below because owner classes register through categoryowner_register,
    // which calls db_init; should that lead back here, the second entry returns at once.
    done = true;
    // In the order the browser's categories are listed; the video owner
    // needs the movie players of a layer above this one.
    objects_categoryowner_init(nullptr);
    plenko_categoryowner_init();
    tovel_categoryowner_init();
    plugin_categoryowner_init();
    morldsp_categoryowner_init();
    morlrvl_categoryowner_init();
    listowners_init();
    mediaowners_init();
}

// The text starts with AND, so it can only follow an existing condition, and it is empty when
// there is nothing to search for. For column c and flags 0, "ab" gives "AND c LIKE 'ab%'", while
// "abc" also matches in the middle through '%abc%'. The length that decides is counted in bytes
// after escaping.
std::string categoryowner_likecondition(const char *column, symbol *text, long flags)
{
    if (!text || !*text->name || !column)
        return {};
    const std::string t = searchterm_likeescape(text->name), c = column;
    // The escape clause only where escaping put a backslash in, so a plain
    // text gives the plain condition.
    const std::string esc = t.find('\\') != std::string::npos ? " ESCAPE '\\'" : "";
    if (t.size() >= 3)
        return "AND ( " + c + " LIKE '" + t + "%'" + esc + " OR " + c + " LIKE '%" + t + "%'" +
               esc + " )";
    // Bit 0 lets a short text also match right after a dot: "ab" then finds "x.ab" as well as
    // "abx".
    if (flags & 1)
        return "AND ( " + c + " LIKE '" + t + "%'" + esc + " OR " + c + " LIKE '%." + t + "%'" +
               esc + " )";
    return "AND " + c + " LIKE '" + t + "%'" + esc;
}

// A nonzero value adds no condition. Zero leaves out the paths that start with OQZ:/ or ./ and
// those that contain "examples"; in a LIKE pattern the doubled percent signs match just as a
// single one does.
std::string categoryowner_pathcondition(long showfactory)
{
    if (showfactory != 0)
        return {};
    return "AND (_path NOT LIKE 'OQZ:/%%' AND _path NOT LIKE './%%' AND _path NOT LIKE "
           "'%%examples%%')";
}

KIV_EXPORT void categoryowner_likefilter(char *out, const char *column, symbol *text, long flags)
{
    if (!out)
        return;
    const std::string sql = categoryowner_likecondition(column, text, flags);
    // The size is not passed in, so the caller's buffer must hold the whole condition and its
    // terminator. An empty condition still writes the terminator.
    memcpy(out, sql.c_str(), sql.size() + 1);
}

KIV_EXPORT void categoryowner_pathfilter(char *out, long showfactory)
{
    if (!out)
        return;
    const std::string sql = categoryowner_pathcondition(showfactory);
    memcpy(out, sql.c_str(), sql.size() + 1);
}

// Takes the text between two ## marks: "x ## Low pass ## y" gives "Low pass". Without an opening
// or a closing mark the dictionary is left as it was.
KIV_EXPORT void categoryowner_hashdescription(const char *text, t_dictionary *d)
{
    if (!text || !d)
        return;
    const char *start = strstr(text, "##");
    if (!start)
        return;
    start += 2;
    if (*start == ' ')
        ++start;
    // The mark with a space before it is tried first, so that this space stays out of the
    // description; "##Gain##" has none and is found by the second search.
    const char *end = strstr(start, " ##");
    if (!end)
        end = strstr(start, "##");
    if (!end)
        return;
    size_t length = std::min<size_t>((size_t)(end - start), 510);
    dictionary_appendstring(d, _sym_description, std::string(start, length).c_str());
}

namespace {

// None of these owners shows a preview of a row.
void *owner_nopreview(object *, object *, void **component)
{
    if (component)
        *component = nullptr;
    return nullptr;
}

}  // namespace

// The common offsets are counted from the start of owner_attrs, so an owner's structure must begin
// with that block, while those in attrs count from the start of the owner's whole structure.
kivclass *ownerbase_makeclass(const char *name, long size, method make, method release,
                              const std::vector<owner_message> &messages, const char *key,
                              const std::vector<owner_attr> &attrs)
{
    kivclass *c = class_new(name, make, release, size, nullptr, ATOM_CANT, 0);
    class_addmethod(c, as_method(owner_nopreview), "createpreviewcomponent", ATOM_CANT, 0);
    for (const owner_message &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    add_attr(c, "rowheight", _sym_long, offsetof(owner_attrs, rowheight));
    add_attr(c, "detailsheight", _sym_long, offsetof(owner_attrs, detailsheight));
    add_attr(c, "label", _sym_symbol, offsetof(owner_attrs, label));
    add_attr(c, "description", _sym_symbol, offsetof(owner_attrs, description));
    add_attr(c, "omnistring", _sym_symbol, offsetof(owner_attrs, omnistring));
    add_attr(c, "prefix", _sym_symbol, offsetof(owner_attrs, prefix));
    add_attr(c, "kind", _sym_symbol, offsetof(owner_attrs, kind));
    add_attr(c, "multiselect", _sym_char, offsetof(owner_attrs, multiselect));
    for (const owner_attr &a : attrs)
        add_attr(c, a.name, gensym(a.type), a.offset);
    class_register(_sym_nobox, c);
    // The same function serves as the class's constructor and as the category's, and
    // categoryowner_get calls it with the key and the name space, so make must accept those two
    // arguments.
    categoryowner_register(gensym(key), (categoryowner_constructor)(void *)make);
    return c;
}

// Label and description are translated, omnistring and kind are kept as given. An owner that wants
// a different prefix sets it after this call, which resets it.
void ownerbase_setattrs(owner_attrs *x, long rowheight, long detailsheight, const char *label,
                        const char *description, const char *omnistring, const char *kind,
                        char multiselect)
{
    x->rowheight = rowheight;
    x->detailsheight = detailsheight;
    x->label = gensym_tr(label);
    x->description = gensym_tr(description);
    x->omnistring = gensym(omnistring);
    x->prefix = _sym_nothing;
    x->kind = gensym(kind);
    x->multiselect = multiselect;
    x->finalized = 0;
}

char *ownerbase_copy(char *buffer, size_t size, const std::string &text)
{
    // Longer text is cut to leave room for the terminator: size 4 and "abcdef" give "abc". The
    // size must be at least 1, since size - 1 wraps around at zero.
    size_t n = std::min(text.size(), size - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return buffer;
}

// The first tab is the added "All", so label i becomes tab i + 1: two labels make three tabs, and
// the default value 0 selects "All". When subcategories are given, there must be a list for every
// label, as they are read by the same index.
t_dictionary *ownerbase_tabs(const std::vector<std::string> &labels,
                             const std::vector<std::vector<std::string>> *subcategories)
{
    symbol *all = gensym_tr("All");
    t_dictionary *tabs = dictionary_new();
    std::vector<atom> atoms(labels.size() + 1);
    t_dictionary *first = dictionary_new();
    dictionary_appendsym(first, _sym_label, all);
    atom_setobj(&atoms[0], first);
    for (size_t i = 0; i < labels.size(); ++i) {
        t_dictionary *tab = dictionary_new();
        dictionary_appendsym(tab, _sym_label, gensym(labels[i].c_str()));
        if (subcategories) {
            // Each tab's own list starts with "All" too, so a tab without subcategories still
            // offers one entry.
            std::vector<atom> subs(1);
            atom_setsym(&subs[0], all);
            for (const std::string &s : (*subcategories)[i]) {
                subs.emplace_back();
                atom_setsym(&subs.back(), gensym(s.c_str()));
            }
            dictionary_appendatoms(tab, gensym("subcategories"), (long)subs.size(), subs.data());
        }
        atom_setobj(&atoms[i + 1], tab);
    }
    dictionary_appendatoms(tabs, gensym("tabs"), (long)atoms.size(), atoms.data());
    dictionary_appendlong(tabs, gensym("defaultvalue"), 0);
    return tabs;
}

// The fallback covers a null selection, a missing key and a null symbol alike.
symbol *ownerbase_selection(t_dictionary *selection, const char *key, symbol *fallback)
{
    symbol *value = nullptr;
    if (selection && dictionary_getsym(selection, gensym(key), &value) == 0 && value)
        return value;
    return fallback;
}

std::string ownerbase_markupescape(const char *text)
{
    const char *t = text ? text : "";
    long length = (long)strlen(t);
    // length goes in as the byte count of the input and is read afterwards as that of the new
    // text, which is copied before its buffer is freed.
    char *escaped = xmltree_convert_entities(t, &length);
    if (!escaped)
        return t;  // nothing to escape
    std::string out(escaped, (size_t)length);
    sysmem_freeptr(escaped);
    return out;
}

// Only the last suffix goes: "a.b.txt" becomes "a.b", and a name without a dot is unchanged.
// Folders are not told apart, so a dot in a folder name would count as well.
std::string ownerbase_withoutsuffix(const char *name)
{
    std::string s = name ? name : "";
    size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

// The caller keeps both pointers between calls, and *check must be null at first. Once the check
// box exists, a further call only sets its value and ignores the patcher, rectangle and label.
void ownerbase_optioncontrol(object *patcher, const double *rect, const char *label, long value,
                             object **check, object **comment, object *owner)
{
    auto set = [&]() {
        atom a;
        atom_setlong(&a, value);
        object_setvalueof(*check, 1, &a);
    };
    if (*check) {
        set();
        return;
    }
    if (!patcher || !rect)
        return;
    *check = newobject_sprintf(patcher,
                               "@kivclass radiogroup @itemtype 1 @size 1 @patching_rect %.2f %.2f "
                               "%.2f %.2f @bgcolor 0 0 0 0 @activecolor 0.8 0.8 0.8 1",
                               rect[0] + 3, rect[1] + 4, 24., 20.);
    *comment = newobject_sprintf(
        patcher,
        "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11 @fontname %s @text "
        "\"%s\" @textcolor 0.8 0.8 0.8 1",
        rect[0] + 22, rect[1] + 4, 115., 20., preferences_defaultsystemfontname()->name,
        str_tr(label));
    // The starting value is set before the owner is attached, so this first change does not come
    // while the owner is listening.
    if (*check) {
        set();
        object_attach_byptr(owner, *check);
    }
}

// A null check box or one without a value counts as 0, and a nonzero value is reduced to 1. The
// atoms are allocated by the call, as argv starts null, and are freed here.
long ownerbase_getcheck(object *check)
{
    long argc = 0, value = 0;
    atom *argv = nullptr;
    if (check)
        object_getvalueof(check, &argc, &argv);
    if (argc > 0)
        value = atom_getlong(argv) ? 1 : 0;
    if (argv)
        sysmem_freeptr(argv);
    return value;
}
