// The clue store: the table of fixed clue texts read from "kivclues.json"
// (class name -> element id -> headline and text) and the last text written
// for the clue window, kept whether or not the window exists. Every writer
// of hover help goes through here; the window (shell) hears of each write
// through g_jclue_window_hooks. Main thread.

#include "jpatcherlib/clue/jclue_store.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/jclue.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/searchpath.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstring>
#include <unordered_map>

jclue_window_hooks g_jclue_window_hooks = {};

namespace {

struct jclueelem {
    symbol *headline;
    symbol *text;
};

using clue_class = std::unordered_map<symbol *, jclueelem>;

// Set by a start that puts the clue file off until the table's first need.
bool g_parse_deferred = false;

std::unordered_map<symbol *, clue_class> &table()
{
    static std::unordered_map<symbol *, clue_class> t;
    if (g_parse_deferred) {
        g_parse_deferred = false;  // the reading itself fills the table
        jclue_parsejsonstrings();
    }
    return t;
}

std::string g_headline, g_text;
long g_kind = 0;

symbol *empty() { return _sym_nothing; }

// A string entry of a clue, or null when the key is missing or holds
// something else.
symbol *string_entry(t_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    if (dictionary_getsym(d, gensym(key), &s) == 0 && s)
        return s;
    const char *text = nullptr;
    if (dictionary_getstring(d, gensym(key), &text) == 0 && text)
        return gensym(text);
    return nullptr;
}

template <typename Fn> void each_dictionary(t_dictionary *d, const char *key, Fn fn)
{
    long count = 0;
    atom *atoms = nullptr;
    if (!d || dictionary_getatoms(d, gensym(key), &count, &atoms) != 0)
        return;
    for (long i = 0; i < count; ++i)
        if (atomisdictionary(atoms + i))
            fn((t_dictionary *)atom_getobj(atoms + i));
}

// One "clues" member: its elements replace whatever an earlier member of
// the same class gave.
void class_fromdictionary(t_dictionary *d)
{
    symbol *name = string_entry(d, "class");
    if (!name)
        return;
    clue_class elements;
    each_dictionary(d, "elements", [&](t_dictionary *e) {
        symbol *id = string_entry(e, "id");
        if (!id)
            return;
        symbol *head = string_entry(e, "head");
        symbol *text = string_entry(e, "text");
        if (head && head != empty())
            head = symbol_tr(head);
        if (text)
            text = symbol_tr(text);
        elements[id] = {head ? head : empty(), text ? text : empty()};
    });
    table()[name] = std::move(elements);
}

const jclueelem *lookup(const char *classname, const char *id)
{
    if (!classname || !id)
        return nullptr;
    auto c = table().find(gensym(classname));
    if (c == table().end())
        return nullptr;
    auto e = c->second.find(gensym(id));
    return e == c->second.end() ? nullptr : &e->second;
}

// A writer may hand back the store's own strings (showing does): those are
// kept as they are. Any other text is copied before the old one goes.
void store(std::string &slot, const char *text)
{
    if (text == slot.c_str())
        return;
    std::string copy = text ? text : "";
    slot = std::move(copy);
}

}  // namespace

void jclue_answernamed(const char *classname, const char *id, char **headline, char **text,
                       char *ismessage)
{
    if (headline)
        *headline = newstr(classname);
    if (text)
        *text = newstr(id);
    if (ismessage)
        *ismessage = 1;
}

const std::string &jclue_lastheadline() { return g_headline; }
const std::string &jclue_lasttext() { return g_text; }
long jclue_lastkind() { return g_kind; }

KIV_BEGIN_C

KIV_EXPORT void jclue_parsejsonstrings_atfirstneed(void) { g_parse_deferred = true; }

KIV_EXPORT long jclue_getlast(const char **headline, const char **text)
{
    if (headline)
        *headline = g_headline.c_str();
    if (text)
        *text = g_text.c_str();
    return g_kind;
}

KIV_EXPORT long jclue_interface_fromjsonfile(const char *name, short path)
{
    t_dictionary *d = nullptr;
    long err = dictionary_read(name, path, &d);
    if (err || !d) {
        if (d)
            object_free(d);
        return err ? err : -1;
    }
    each_dictionary(d, "clues", class_fromdictionary);
    object_free(d);
    return 0;
}

KIV_EXPORT long jclue_interface_fromfile(const char *name, short path)
{
    if (!name || !path_exists(path, name))
        return -1;
    return jclue_interface_fromjsonfile(name, path);
}

KIV_EXPORT void jclue_parsejsonstrings(void)
{
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) == 0)
        jclue_interface_fromfile("kivclues.json", folder);
}

KIV_EXPORT void jclue_getmessage(const char *classname, const char *id, char **headline,
                                 char **text)
{
    const jclueelem *e = lookup(classname, id);
    if (!e)
        return;
    if (headline)
        *headline = const_cast<char *>(e->headline->name);
    if (text)
        *text = const_cast<char *>(e->text->name);
}

KIV_EXPORT void jclue_writetext(long kind, const char *headline, const char *text, ...)
{
    store(g_headline, headline);
    store(g_text, text);
    if (kind >= 0)
        g_kind = kind;
    if (g_jclue_window_hooks.written)
        g_jclue_window_hooks.written();
}

KIV_EXPORT void jclue_writemessage(const char *classname, const char *id)
{
    if (const jclueelem *e = lookup(classname, id))
        jclue_writetext(0, e->headline->name, e->text->name);
}

KIV_EXPORT void jclue_clear(void) { jclue_writetext(-1, "", ""); }

KIV_EXPORT void jclue_writesym(long, symbol *, symbol *) {}

KIV_END_C
