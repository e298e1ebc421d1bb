// The interface definition loader: reads "kivinterface.json", builds its
// sections in a fixed order (so that commands exist before the menus that
// name them, and menus before the bar), keeps the "interface" dictionary for
// the built-in menu-bar object, and owns the name tables and named colours.
// A file that does not parse builds nothing. Main thread.

#include "jpatcherlib/shell/jmenu_records.h"
#include "kiv/commonsyms.h"
#include "core/internal/files.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jtoolbar.h"
#include "kiv/kivapplication.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace jmenu_detail;

namespace {

// Owned here: a successful file read replaces it and frees the old one. It stays null until a read
// succeeds, and a definition passed straight to jmenu_interface_fromdictionary never sets it.
t_dictionary *g_interface = nullptr;  // the kept "interface" dictionary
// A headless start has no menus, toolbars or keys to show: the definition is
// read at the first need of any of its tables instead.
bool g_interface_deferred = false;

// The dictionaries among the elements of a section array, in order; other
// elements are skipped.
template <typename Fn> void each_entry(t_dictionary *d, const char *section, Fn fn)
{
    // A missing section counts as an empty one, so a definition may leave out whatever it does not
    // need.
    long count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, gensym(section), &count, &atoms) != 0)
        return;
    for (long i = 0; i < count; ++i)
        if (atomisdictionary(atoms + i))
            fn((t_dictionary *)atom_getobj(atoms + i));
}

// The key must not be null, since its name is read without a test. "items" with "_mac" gives the
// symbol "items_mac".
symbol *suffixed(symbol *key, const char *suffix)
{
    return gensym((std::string(key->name) + suffix).c_str());
}

// Reads one colour entry and files it under its "id"; without a usable id nothing is stored. A
// repeated id points the table at the newer record, while the older one stays in the arena, so
// pointers already handed out remain valid.
t_jcolor *color_fromdictionary(t_dictionary *d)
{
    symbol *id = nullptr;
    if (dictionary_getsym(d, _sym_id, &id) != 0 || !id || id == empty())
        return nullptr;
    long count = 0;
    atom *atoms = nullptr;
    auto c = std::make_unique<t_jcolor>();
    c->name = id;
    // An absent "offcolor" takes the list read for "oncolor".
    if (dictionary_getatoms(d, gensym("oncolor"), &count, &atoms) != 0)
        count = 0, atoms = nullptr;
    jcolor_atomstorgba(count, atoms, &c->color);
    long offcount = 0;
    atom *offatoms = nullptr;
    if (dictionary_getatoms(d, gensym("offcolor"), &offcount, &offatoms) == 0)
        jcolor_atomstorgba(offcount, offatoms, &c->second);
    else
        c->second = c->color;
    int64_t flags = 0;
    dictionary_getlong(d, _sym_flags, &flags);
    c->flags = (long)flags;
    t_jcolor *out = c.get();
    tables().colorarena.push_back(std::move(c));
    tables().colors[id] = out;
    return out;
}

}  // namespace

namespace jmenu_detail {

// Gives the shared tables, made on first call and never freed. Making them and filling them are
// separate steps: the static is complete before interface_ensure runs, because a deferred read
// calls back into this function and must find the tables already there.
Tables &tables()
{
    static Tables *t = [] {
        auto *made = new Tables;
        made->separator.kind = JMENUITEM_SEPARATOR;
        made->separator.text = _sym_dash;
        return made;
    }();
    interface_ensure();
    return *t;
}

symbol *empty()
{
    static symbol *s = _sym_nothing;
    return s;
}

}  // namespace jmenu_detail

// Calling tables() here also sets off a deferred read, so the kept definition is in place before a
// caller adds its own entries.
KIV_EXPORT void jmenu_init(void)
{
    tables();
    for (const char *name :
         {"", "-", "kiv", "number", "index", "name", "window", "helpmenu", "updatecommand",
          "getassoc", "getptr", "owner", "<apple>", "preferences", "optionsdirty"})
        gensym(name);
}

KIV_EXPORT symbol *jmenu_sym_append_platform(symbol *key)
{
    return key ? suffixed(key, "_mac") : nullptr;
}

// The plain key wins over its "_mac" form. When the plain key exists but holds no symbol the call
// fails without trying the suffixed one. On failure the result is the empty symbol rather than
// null, which jmenubar_fromdictionary relies on for a bar without an id.
KIV_EXPORT long jmenu_platform_getsym(t_dictionary *d, symbol *key, symbol **out)
{
    *out = empty();
    if (!d || !key)
        return KIV_ERR_GENERIC;
    symbol *s = nullptr;
    if (dictionary_hasentry(d, key))
        return dictionary_getsym(d, key, &s) == 0 && s ? (*out = s, 0) : KIV_ERR_GENERIC;
    if (dictionary_getsym(d, jmenu_sym_append_platform(key), &s) == 0 && s)
        return *out = s, 0;
    return KIV_ERR_GENERIC;
}

KIV_EXPORT long jmenu_platform_getlong(t_dictionary *d, symbol *key, long *out)
{
    *out = 0;
    if (!d || !key)
        return KIV_ERR_GENERIC;
    int64_t v = 0;
    // The key is chosen by presence alone, so a plain entry that cannot be read as a number fails
    // instead of falling back to the "_mac" one.
    symbol *name = dictionary_hasentry(d, key) ? key : jmenu_sym_append_platform(key);
    if (dictionary_getlong(d, name, &v) != 0)
        return KIV_ERR_GENERIC;
    *out = (long)v;
    return 0;
}

KIV_EXPORT long jmenu_platform_getatoms(t_dictionary *d, symbol *key, long *count, atom **atoms)
{
    *count = 0;
    *atoms = nullptr;
    if (!d || !key)
        return KIV_ERR_GENERIC;
    // For the key "items" the order is "items_runtime", "items_runtime_mac", "items", "items_mac".
    // The first one present decides, even if reading its atoms then fails.
    symbol *runtime = suffixed(key, "_runtime");
    for (symbol *name :
         {runtime, jmenu_sym_append_platform(runtime), key, jmenu_sym_append_platform(key)})
        if (dictionary_hasentry(d, name))
            return dictionary_getatoms(d, name, count, atoms);
    return KIV_ERR_GENERIC;
}

// Makes a new list of the same length with string objects turned into symbols and other atoms
// copied, so indexes still match the source. On success the caller must free it with
// sysmem_freeptr.
KIV_EXPORT long jmenu_stringstosymbols(long count, const atom *atoms, atom **out)
{
    *out = nullptr;
    if (count < 0 || (count && !atoms))
        return KIV_ERR_GENERIC;
    // An empty list still gets room for one atom, so success always yields a block to free. The
    // clearing matters too: it is what makes a skipped element read as no atom.
    atom *made = (atom *)sysmem_newptrclear((count ? count : 1) * (long)sizeof(atom));
    if (!made)
        return KIV_ERR_OUT_OF_MEM;
    for (long i = 0; i < count; ++i) {
        if (atom_gettype(atoms + i) == ATOM_OBJ && atom_getobj(atoms + i)) {
            // A string object gives its text; an object without one is left
            // as no atom, which every list reader skips.
            const char *text = (const char *)object_method(atom_getobj(atoms + i), _sym_getptr);
            if (text)
                atom_setsym(made + i, gensym(text));
        } else {
            made[i] = atoms[i];
        }
    }
    *out = made;
    return 0;
}

KIV_EXPORT void jcolor_atomstorgba(long count, const atom *atoms, t_jrgba *out)
{
    *out = {0, 0, 0, 1};
    if (count < 3 || !atoms)
        return;
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < count && i < 4; ++i)
        v[i] = atom_gettype(atoms + i) == ATOM_FLOAT ? atom_getfloat(atoms + i)
                                                     : (double)atom_getlong(atoms + i) / 255.0;
    *out = {v[0], v[1], v[2], count == 3 ? 1.0 : v[3]};
}

// Either output may be null. For a colour flagged single, the second output is left untouched even
// though the call succeeds, so a caller should set it beforehand.
KIV_EXPORT long jcolor_getcolor(symbol *name, t_jrgba *color, t_jrgba *second)
{
    t_jcolor *c = jcolor_lookup(name);
    if (!c)
        return KIV_ERR_GENERIC;
    if (color)
        *color = c->color;
    if (second && !(c->flags & JCOLOR_FLAG_SINGLE))
        *second = c->second;
    return 0;
}

// Changes the record in place, so everyone holding its pointer sees the new values. A null
// argument keeps that half, and a single colour ignores the second.
KIV_EXPORT t_jcolor *jcolor_setcolor(symbol *name, const t_jrgba *color, const t_jrgba *second)
{
    t_jcolor *c = jcolor_lookup(name);
    if (!c)
        return nullptr;
    if (color)
        c->color = *color;
    if (second && !(c->flags & JCOLOR_FLAG_SINGLE))
        c->second = *second;
    return c;
}

KIV_EXPORT t_jcommand *jcommand_lookup(symbol *name) { return lookup(tables().commands, name); }
KIV_EXPORT t_jmenu *jmenu_lookup(symbol *name) { return lookup(tables().menus, name); }
KIV_EXPORT t_jcolor *jcolor_lookup(symbol *name) { return lookup(tables().colors, name); }
// Null until a definition with a menu bar section has been read.
KIV_EXPORT t_jmenubar *jmenubar_get(void) { return tables().menubar; }

KIV_EXPORT t_jcommand *jcommand_fromid(long id)
{
    // Uses find rather than indexing, so asking for an unknown id adds no empty entry to the
    // table.
    auto it = tables().commandids.find(id);
    return it == tables().commandids.end() ? nullptr : it->second;
}

KIV_EXPORT t_jmenuitem *jmenuitem_fromid(long id)
{
    auto it = tables().itemids.find(id);
    return it == tables().itemids.end() ? nullptr : it->second;
}

// Builds a bar from a list of menu names. The menus must already be in the table: a name not found
// there is dropped, so a list of three names with one unknown gives a bar of two. A bar is
// returned even when the list is missing; the arena owns it, and the menus in it are only
// borrowed.
KIV_EXPORT t_jmenubar *jmenubar_fromdictionary(t_dictionary *d, symbol *name, symbol *listkey)
{
    if (!d || !listkey)
        return nullptr;
    auto bar = std::make_unique<t_jmenubar>();
    // Without a given name the bar takes its dictionary's "id", or the empty symbol if there is
    // none.
    if (!name)
        jmenu_platform_getsym(d, _sym_id, &name);
    bar->name = name;
    long count = 0;
    atom *atoms = nullptr, *names = nullptr;
    if (jmenu_platform_getatoms(d, listkey, &count, &atoms) == 0 &&
        jmenu_stringstosymbols(count, atoms, &names) == 0) {
        for (long i = 0; i < count; ++i)
            if (atom_gettype(names + i) == ATOM_SYM)
                if (t_jmenu *m = jmenu_lookup(atom_getsym(names + i)))
                    bar->menus.push_back(m);
        sysmem_freeptr(names);
    }
    t_jmenubar *out = bar.get();
    tables().bararena.push_back(std::move(bar));
    return out;
}

KIV_EXPORT long jmenubar_getmenucount(t_jmenubar *bar) { return bar ? (long)bar->menus.size() : 0; }

KIV_EXPORT t_jmenu *jmenubar_getmenu(t_jmenubar *bar, long index)
{
    return bar && index >= 0 && index < (long)bar->menus.size() ? bar->menus[index] : nullptr;
}

KIV_EXPORT long jmenu_interface_fromdictionary(t_dictionary *d)
{
    if (!d)
        return 0;
    // In a deferred start this first reads the standard definition, so the entries of d are added
    // after it and not before.
    jmenu_init();
    each_entry(d, "colors", [](t_dictionary *e) { color_fromdictionary(e); });
    each_entry(d, "commands", [](t_dictionary *e) { jcommand_fromdictionary(e); });
    each_entry(d, "menus", [](t_dictionary *e) { jmenu_fromdictionary(e); });
    // The bar stands after the menus because its names are resolved to menu records at once, not
    // when it is shown. A definition without this section leaves an earlier bar in place.
    object *bar = nullptr;
    if (dictionary_getdictionary(d, _sym_menubar, &bar) == 0 && bar)
        tables().menubar =
            jmenubar_fromdictionary((t_dictionary *)bar, nullptr, _sym_menus_runtime);
    each_entry(d, "controls", [](t_dictionary *e) { jcontrol_fromdictionary(e); });
    each_entry(d, "commandgroups", [](t_dictionary *e) { jcommandgroup_fromdictionary(e); });
    each_entry(d, "toolbars", [](t_dictionary *e) { jtoolbar_fromdictionary(e); });
    each_entry(d, "toolbargroups", [](t_dictionary *e) { jtoolbargroup_fromdictionary(e); });
    return 0;
}

KIV_EXPORT long jmenu_interface_fromjsonfile(const char *name, short path)
{
    t_dictionary *file = nullptr;
    long err = jsonfile_read(name, path, &file);
    // No dictionary and no error code means the text was read but is not an object; an error code
    // is passed on without a message here.
    if (!file) {
        if (err)
            return err;
        error("%s: not a JSON object, nothing built", name);
        return KIV_ERR_GENERIC;
    }
    // A dictionary may come back together with an error, so it has to be freed on this path too.
    if (err) {
        object_free(file);
        return err;
    }
    object *interface = nullptr;
    if (dictionary_getdictionary(file, _sym_interface, &interface) != 0 || !interface) {
        error("%s: no \"interface\" object, nothing built", name);
        object_free(file);
        return KIV_ERR_GENERIC;
    }
    jmenu_interface_fromdictionary((t_dictionary *)interface);
    // The file's dictionary goes; the "interface" dictionary stays.
    dictionary_chuckentry(file, _sym_interface);
    // The entry must be detached before this, or freeing the file's dictionary would take the kept
    // one with it.
    object_free(file);
    if (g_interface)
        object_free(g_interface);
    g_interface = (t_dictionary *)interface;
    return 0;
}

// The result is borrowed and may be null. Do not hold it across another file read, which frees it.
KIV_EXPORT t_dictionary *jmenu_interface_getdictionary(void)
{
    interface_ensure();
    return g_interface;
}

KIV_EXPORT long jmenu_interface_fromfile(const char *name, short path)
{
    if (!name)
        return KIV_ERR_GENERIC;
    // This object must outlive the uses of cut, which points to its text.
    JsonFileName file(name);
    const char *cut = file.text;
    t_path_fileinfo info = {};
    if (path_fileinfo(cut, path, &info) != 0)
        return KIV_ERR_GENERIC;
    // A file of another type is passed over and reported as success, so a zero result does not
    // prove that anything was built.
    if (info.type != FOUR_CHAR_CODE('J', 'S', 'O', 'N') &&
        info.type != FOUR_CHAR_CODE('T', 'E', 'X', 'T'))
        return 0;
    return jmenu_interface_fromjsonfile(cut, path);
}

namespace {

long interface_read(void)
{
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0) {
        cpost("no interfaces folder, you are in serious trouble!\n");
        return KIV_ERR_GENERIC;
    }
    jmenu_init();
    long err = jmenu_interface_fromfile("kivinterface.json", folder);
    // The ids are set after the read, once the file's commands have been made, and also when the
    // read failed. Only a missing folder skips them.
    jmenu_command_setid(_sym_quit, FOUR_CHAR_CODE('q', 'u', 'i', 't'));
    jmenu_command_setid(gensym("about"), FOUR_CHAR_CODE('a', 'b', 'o', 'u'));
    jmenu_command_setid(_sym_preferences, FOUR_CHAR_CODE('p', 'r', 'e', 'f'));
    return err;
}

}  // namespace

void jmenu_detail::interface_ensure()
{
    if (!g_interface_deferred)
        return;
    // Clearing the flag first stops endless recursion, as interface_read reaches tables() and so
    // comes back here. It also means a failed read is not tried again, and its error is dropped.
    g_interface_deferred = false;  // the reading itself uses the tables
    interface_read();
}

// A headless start returns success before anything is read, so trouble with the file shows up only
// at the first use of a table.
KIV_EXPORT long jmenu_interface_startup(void)
{
    if (kivapplication_isheadless()) {
        g_interface_deferred = true;
        return 0;
    }
    return interface_read();
}
