// Preferences as attributes of the "kiv" class: option bytes, the description
// each preference carries, the define calls and typed access by name. Used by
// every module that keeps a preference; the "kiv" receiver itself is the
// least object that carries them, and its messages arrive with the receiver
// class. Main thread only.

#include "core/internal/callcast.h"
#include "core/prefs/preferences_parts.h"

#include "core/internal/attranswer.h"
#include "core/internal/layerhooks.h"
#include "core/objects/attrdefer.h"
#include "core/prefs/preferences_startup.h"
#include "kiv/attr.h"
#include "kiv/path.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/commonsyms.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace prefs_parts;

namespace {

struct OptionRec {
    char *byte;
    preferences_notifyfn notify;
};

std::unordered_map<object *, OptionRec> g_options;  // option attribute -> its byte
// Class attributes describe() marked "save": reading the mark back would make
// each attribute's own table, which saving the file would otherwise do for
// every preference.
std::unordered_set<object *> g_saved;

}  // namespace

namespace prefs_parts {

// ---- atoms out of getters ----

// Getters fill the caller's array when one is given, else allocate.
atom *out_atoms(long *count, atom **atoms, long n)
{
    if (*count >= n && *atoms)
        return *atoms;
    *atoms = (atom *)sysmem_newptr(sizeof(atom) * (size_t)std::max(n, 1L));
    return *atoms;
}

// One atom out of a getter.
long ret_atom(long *count, atom **atoms, const atom &v)
{
    atom *a = out_atoms(count, atoms, 1);
    if (!a)
        return KIV_ERR_OUT_OF_MEM;
    *a = v;
    *count = 1;
    return 0;
}

long ret_long(long *count, atom **atoms, int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return ret_atom(count, atoms, a);
}

long ret_float(long *count, atom **atoms, double v)
{
    atom a;
    atom_setfloat(&a, v);
    return ret_atom(count, atoms, a);
}

}  // namespace prefs_parts

namespace {

// ---- option bytes ----

long option_get(void *, void *attr, long *count, atom **atoms)
{
    auto it = g_options.find((object *)attr);
    return ret_long(count, atoms, it == g_options.end() ? 0 : (signed char)*it->second.byte);
}

long option_set(void *, void *attr, long count, atom *atoms)
{
    auto it = g_options.find((object *)attr);
    if (it == g_options.end() || count < 1 || !atoms)
        return KIV_ERR_GENERIC;
    *it->second.byte = (char)(atom_getlong(atoms) & 0xff);
    if (it->second.notify)
        it->second.notify((signed char)*it->second.byte);
    return 0;
}

// Whether the attribute has an attribute of that name, made or still kept as
// text. Asked for every preference described: a kept one is read alone, so
// the attribute's other kept parts stay text until something reads them.
bool has_attrattr(object *attr, symbol *name)
{
    if (!attr)
        return false;
    long n = 0, result = 0;
    atom *av = nullptr;
    if (attrdefer_getvalue(attr, name, &n, &av, &result)) {
        if (av)
            sysmem_freeptr(av);
        return true;
    }
    return object_attr_get(attr, name) != nullptr;
}

}  // namespace

namespace prefs_parts {

// ---- describing ----

void describe(kivclass *c, object *x, symbol *name, const char *label, const char *style,
              const char *category, char *ptr, preferences_notifyfn notify, long flags)
{
    auto addparse = [&](const char *attrattr, const char *type, const char *text) {
        if (x)
            object_attr_addattr_parse(x, name, attrattr, S(type), 0, text);
        else
            class_attr_addattr_parse(c, name, attrattr, S(type), 0, text);
    };
    auto addatoms = [&](const char *attrattr, const char *type, long n, atom *av) {
        if (x)
            object_attr_addattr_atoms(x, name, attrattr, S(type), 0, n, av);
        else
            class_attr_addattr_atoms(c, name, attrattr, S(type), 0, n, av);
    };
    if (category)
        addparse("category", "symbol", str_tr(category));
    if (label)
        addparse("label", "symbol", mayquote(str_tr(label)));
    if (style)
        addparse("style", "symbol", style);
    atom a;
    if (ptr) {
        atom_setobj(&a, ptr);
        addatoms("optionpointer", "pointer", 1, &a);
    }
    if (notify) {
        atom_setobj(&a, (void *)notify);
        addatoms("notifier", "pointer", 1, &a);
    }
    if (flags & PREFERENCES_FLAG_INVISIBLE) {
        atom_setlong(&a, 1);
        addatoms("invisible", "long", 1, &a);
    } else if (has_attrattr(x ? object_attr_get(x, name) : class_attr_get(c, name),
                            _sym_invisible)) {
        atom_setlong(&a, 0);
        addatoms("invisible", "long", 1, &a);
    }
    if (!(flags & PREFERENCES_FLAG_DONTSAVE)) {
        atom_setlong(&a, 1);
        addatoms("save", "long", 1, &a);
        if (!x)
            if (object *attr = class_attr_get(c, name))
                g_saved.insert(attr);
    }
}

}  // namespace prefs_parts

namespace {

// The most entries describe() gives one attribute: category, label, style,
// option pointer, notifier, invisible, save.
constexpr size_t kMostEntries = 7;

// Ready entries of the attributes described as words, one run after
// another. An attribute points at its span, and may outlive any one class
// set-up, so nothing here is ever freed.
using WordSpan = std::span<const attrdefer_entry>;
constexpr size_t kArenaBytes = 4096;
std::vector<std::unique_ptr<std::byte[]>> g_arena;
size_t g_arenaused = kArenaBytes;

// Runs start on 8 bytes, where the span, the entries and the atoms align.
static_assert(sizeof(WordSpan) % 8 == 0 && sizeof(attrdefer_entry) % 8 == 0 &&
              sizeof(atom) % 8 == 0 && alignof(WordSpan) <= 8 && alignof(attrdefer_entry) <= 8 &&
              alignof(atom) <= 8);

std::byte *arena_take(size_t bytes)
{
    bytes = (bytes + 7) & ~size_t(7);
    if (g_arenaused + bytes > kArenaBytes) {
        g_arena.emplace_back(new std::byte[kArenaBytes]);
        g_arenaused = 0;
    }
    std::byte *p = g_arena.back().get() + g_arenaused;
    g_arenaused += bytes;
    return p;
}

bool is_letter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// The one symbol the text parses as, or null where parsing it could give
// anything else: letters, digits and brackets, a letter first, and spaces
// only within quotes around the whole text. Of the words that start with a
// letter, only strtod's "inf" and "nan" forms read as numbers.
symbol *one_word(const char *text)
{
    char word[256];
    size_t len = strlen(text);
    bool quoted = len >= 2 && text[0] == '"' && text[len - 1] == '"';
    size_t n = quoted ? len - 2 : len;
    if (n == 0 || n >= sizeof word)
        return nullptr;
    memcpy(word, quoted ? text + 1 : text, n);
    word[n] = '\0';
    if (!is_letter(word[0]))
        return nullptr;
    for (size_t i = 0; i < n; i++) {
        char ch = word[i];
        if (!is_letter(ch) && !(ch >= '0' && ch <= '9') && ch != '(' && ch != ')' &&
            !(ch == ' ' && quoted))
            return nullptr;
    }
    if (strchr("iInN", word[0])) {
        char *end = nullptr;
        strtod(word, &end);
        if (end && *end == '\0')
            return nullptr;
    }
    return gensym(word);
}

}  // namespace

namespace prefs_parts {

bool describe_words(kivclass *c, object *attr, symbol *name, const char *label, const char *style,
                    const char *category, char *ptr, preferences_notifyfn notify, long flags)
{
    if (!attr || class_attr_get(c, name) != attr)
        return false;
    symbol *words[3] = {category ? one_word(str_tr(category)) : nullptr,
                        label ? one_word(mayquote(str_tr(label))) : nullptr,
                        style ? one_word(style) : nullptr};
    if ((category && !words[0]) || (label && !words[1]) || (style && !words[2]))
        return false;
    static symbol *const optionpointer = S("optionpointer");
    static symbol *const notifier = S("notifier");
    attrdefer_entry entries[kMostEntries];
    atom atoms[kMostEntries];
    size_t n = 0;
    auto add = [&](symbol *attrattr, symbol *type) {
        entries[n] = {attrattr, type, 0, 1, nullptr};
        return &atoms[n++];
    };
    // The order describe() adds them in, which is the order they are made.
    symbol *const wordnames[3] = {_sym_category, _sym_label, _sym_style};
    for (int i = 0; i < 3; i++)
        if (words[i])
            atom_setsym(add(wordnames[i], _sym_symbol), words[i]);
    // Pointers to the owner's byte and function, stored as they are and
    // never followed, as describe() keeps them.
    if (ptr)
        atom_setobj(add(optionpointer, _sym_pointer), ptr);
    if (notify)
        atom_setobj(add(notifier, _sym_pointer), (void *)notify);
    if (flags & PREFERENCES_FLAG_INVISIBLE)
        atom_setlong(add(_sym_invisible, _sym_long), 1);
    if (!(flags & PREFERENCES_FLAG_DONTSAVE))
        atom_setlong(add(_sym_save, _sym_long), 1);
    // The span, then the entries, then their atoms, in one run.
    const size_t before = g_arenaused, chunks = g_arena.size();
    std::byte *run = arena_take(sizeof(WordSpan) + n * (sizeof(attrdefer_entry) + sizeof(atom)));
    auto *kept = new (run) WordSpan;
    auto *keptentries = new (run + sizeof(WordSpan)) attrdefer_entry[n];
    auto *keptatoms = new (run + sizeof(WordSpan) + n * sizeof(attrdefer_entry)) atom[n];
    for (size_t i = 0; i < n; i++) {
        keptatoms[i] = atoms[i];
        keptentries[i] = entries[i];
        keptentries[i].atoms = &keptatoms[i];
    }
    *kept = WordSpan(keptentries, n);
    if (!attrdefer_keep_shared(attr, kept)) {
        if (g_arena.size() == chunks)
            g_arenaused = before;
        return false;
    }
    if (!(flags & PREFERENCES_FLAG_DONTSAVE))
        g_saved.insert(attr);
    return true;
}

void describe_made(kivclass *c, object *attr, symbol *name, const char *label, const char *style,
                   const char *category, char *ptr, preferences_notifyfn notify, long flags)
{
    if (!describe_words(c, attr, name, label, style, category, ptr, notify, flags))
        describe(c, nullptr, name, label, style, category, ptr, notify, flags);
}

bool preference_saved(object *x, symbol *name)
{
    object *attr = object_attr_get(x, name);
    if (!attr || preference_unset(x, name))
        return false;
    if (g_saved.count(attr))
        return true;
    // Most of the rest have no mark at all: asked without making their tables.
    if (!attrdefer_lookup(attr, _sym_save, object_attr_get))
        return false;
    return object_attr_getlong(attr, _sym_save) != 0;
}

object *new_option(kivclass *c, const char *name, char *ptr, preferences_notifyfn notify)
{
    object *attr =
        (object *)attribute_new(name, _sym_char, 0, ptr ? as_method(option_get) : nullptr,
                                ptr ? as_method(option_set) : nullptr);
    if (attr && ptr)
        g_options[attr] = {ptr, notify};
    class_addattr(c, attr);
    return attr;
}

}  // namespace prefs_parts

namespace {

void kiv_settranslation(object *, symbol *language)
{
    translation_set(language && *language->name ? language : nullptr);
}

}  // namespace

// ---- the "kiv" receiver ----

// Every use of the receiver in the preference modules comes through here.
object *prefs_kiv(void) { return g_layer_hooks.kiv_object ? g_layer_hooks.kiv_object() : nullptr; }

kivclass *prefs_kivclass(void) { return object_class(prefs_kiv()); }

KIV_EXPORT kivclass *preferences_class(void) { return prefs_kivclass(); }

// A message of the receiver's table keeps its place and argument types; one
// the table does not have joins the class with a list of atoms.
void prefs_kiv_sethandler(const char *selector, method fn)
{
    if (!g_layer_hooks.kiv_sethandler || g_layer_hooks.kiv_sethandler(selector, fn) != 0)
        class_addmethod(prefs_kivclass(), fn, selector, ATOM_GIMME, 0);
}

KIV_EXPORT void preferences_showprefsfolder(void)
{
    short path = 0;
    if (preferences_path("", 1, &path) != 0 || !class_findbyname(_sym_nobox, _sym_workspace))
        return;
    object *w = (object *)object_new(_sym_nobox, _sym_workspace);
    if (!w)
        return;
    object_method(w, _sym_revealinfinder, (void *)(intptr_t)path, _sym_nothing);
    object_free(w);
}

namespace {

void kiv_showprefsfolder(object *, symbol *, long, atom *) { preferences_showprefsfolder(); }

// What the Preferences window (an inspector on the "kiv" object) asks of the
// object it shows.
void kiv_inspector_rect(object *, double *x, double *y, double *w, double *h)
{
    if (w)
        *w = 640;
    if (h)
        *h = 360;
    (void)x, (void)y;
}
void kiv_inspector_customize(object *, object *inspector)
{
    if (!inspector)
        return;
    object_attr_setlong(inspector, _sym_name_width, 336);
    object_attr_setlong(inspector, _sym_cluelookupattr, 1);
}
void kiv_inspector_title(object *, symbol **title)
{
    if (title)
        *title = gensym_tr("Preferences");
}
void kiv_inspector_clueclass(object *, symbol **name)
{
    if (name)
        *name = _sym_kiv;
}
void kiv_inspector_fontattr(object *, symbol **name, symbol **size, symbol **face)
{
    if (name)
        *name = _sym_default_fontname;
    if (size)
        *size = _sym_default_fontsize;
    if (face)
        *face = _sym_default_fontface;
}
void kiv_inspector_toolbarid(object *, symbol **toolbar)
{
    if (toolbar)
        *toolbar = S("preferenceswindow");
}
void kiv_inspector_getcommontabname(object *, symbol **name)
{
    if (name)
        *name = gensym_tr("Patching");
}
long kiv_command_enable(object *, symbol *command) { return command == S("showprefsfolder"); }

}  // namespace

void preferences_kivhandlers(void)
{
    kivobject_addtablemethods();
    prefs_kiv_sethandler("settranslation", as_method(kiv_settranslation));
    prefs_kiv_sethandler("showprefsfolder", as_method(kiv_showprefsfolder));
    const struct {
        const char *name;
        method fn;
    } window[] = {
        {"inspector_rect", as_method(kiv_inspector_rect)},
        {"inspector_customize", as_method(kiv_inspector_customize)},
        {"inspector_title", as_method(kiv_inspector_title)},
        {"inspector_clueclass", as_method(kiv_inspector_clueclass)},
        {"inspector_fontattr", as_method(kiv_inspector_fontattr)},
        {"inspector_toolbarid", as_method(kiv_inspector_toolbarid)},
        {"inspector_getcommontabname", as_method(kiv_inspector_getcommontabname)},
        {"command_enable", as_method(kiv_command_enable)},
    };
    for (const auto &m : window)
        class_addmethod(prefs_kivclass(), m.fn, m.name, ATOM_CANT, 0);
}

// ---- definition ----

KIV_EXPORT object *preferences_define(const char *name, const char *type, const char *label,
                                      const char *style, const char *category, long attrflags,
                                      method get, method set, long flags)
{
    if (!name || !*name)
        return nullptr;
    kivclass *c = prefs_kivclass();
    symbol *s = S(name);
    object *attr = class_attr_get(c, s);
    if (attr) {
        describe(c, nullptr, s, label, style, category, nullptr, nullptr, flags);
        if (set) {
            // The component takes over the value the file gave.
            long n = 0;
            atom *av = nullptr;
            if (object_attr_getvalueof(prefs_kiv(), s, &n, &av) == 0 && n > 0)
                as_fn<attr_setter>(set)(prefs_kiv(), attr, n, av);
            if (av)
                sysmem_freeptr(av);
            ((t_attr *)attr)->set = set;
        }
        if (get)
            ((t_attr *)attr)->get = get;
        return attr;
    }
    attr = (object *)attribute_new(name, S(type ? type : "atom"), attrflags, get, set);
    if (!attr)
        return nullptr;
    class_addattr(c, attr);
    describe_made(c, attr, s, label, style, category, nullptr, nullptr, flags);
    return attr;
}

KIV_EXPORT object *preferences_defineoption(const char *name, const char *label,
                                            const char *category, char *ptr,
                                            preferences_notifyfn notify, long flags)
{
    if (!name || !*name)
        return nullptr;
    kivclass *c = prefs_kivclass();
    symbol *s = S(name);
    object *attr = class_attr_get(c, s);
    if (!attr) {
        attr = new_option(c, name, ptr, notify);
        describe_made(c, attr, s, label, "onoff", category, ptr, notify, flags);
        return attr;
    }
    if (ptr) {
        // A value the file gave before the owner existed reaches its byte.
        long n = 0;
        atom *av = nullptr;
        bool had = object_attr_getvalueof(prefs_kiv(), s, &n, &av) == 0 && n > 0;
        g_options[attr] = {ptr, notify};
        if (had)
            *ptr = (char)(atom_getlong(av) & 0xff);
        if (av)
            sysmem_freeptr(av);
        ((t_attr *)attr)->get = as_method(option_get);
        ((t_attr *)attr)->set = as_method(option_set);
    }
    describe(c, nullptr, s, label, "onoff", category, ptr, notify, flags);
    return attr;
}

KIV_EXPORT object *preferences_class_defineoption(kivclass *c, const char *name, const char *label,
                                                  const char *category, char *ptr,
                                                  preferences_notifyfn notify, long flags)
{
    if (!c || !name || !*name)
        return nullptr;
    object *attr = new_option(c, name, ptr, notify);
    describe_made(c, attr, S(name), label, "onoff", category, ptr, notify, flags);
    return attr;
}

KIV_EXPORT object *preferences_class_define(kivclass *c, const char *name, const char *type,
                                            const char *label, const char *style,
                                            const char *category, long, method get, method set,
                                            long flags)
{
    if (!c || !name || !*name)
        return nullptr;
    object *attr = (object *)attribute_new(name, S(type ? type : "atom"), flags, get, set);
    if (!attr)
        return nullptr;
    class_addattr(c, attr);
    describe_made(c, attr, S(name), label, style, category, nullptr, nullptr, flags);
    return attr;
}

// ---- typed access ----

KIV_EXPORT long preferences_getlong(const char *name)
{
    return (long)object_attr_getlong(prefs_kiv(), S(name));
}
KIV_EXPORT void preferences_setlong(const char *name, long value)
{
    object_attr_setlong(prefs_kiv(), S(name), value);
}
KIV_EXPORT char preferences_getchar(const char *name)
{
    return (char)(signed char)object_attr_getlong(prefs_kiv(), S(name));
}
KIV_EXPORT void preferences_setchar(const char *name, long value)
{
    object_attr_setlong(prefs_kiv(), S(name), (signed char)value);
}
KIV_EXPORT symbol *preferences_getsym(const char *name)
{
    return object_attr_getsym(prefs_kiv(), S(name));
}
KIV_EXPORT void preferences_setsym(const char *name, symbol *value)
{
    object_attr_setsym(prefs_kiv(), S(name), value);
}
KIV_EXPORT long preferences_getatoms(const char *name, long *count, atom **atoms)
{
    if (!count || !atoms)
        return KIV_ERR_GENERIC;
    *count = 0;
    *atoms = nullptr;
    return object_attr_getvalueof(prefs_kiv(), S(name), count, atoms);
}
KIV_EXPORT long preferences_setatoms(const char *name, long count, atom *atoms)
{
    return object_attr_setvalueof(prefs_kiv(), S(name), count, atoms);
}
