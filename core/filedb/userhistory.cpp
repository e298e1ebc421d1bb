// The user history: texts the user typed (the object box's class names under
// "newobj"), most recent first under each history key, each numbered above
// the key's earlier ones. Loaded from "userhistory.kivpref" on first use and
// written back at shut-down; the loaded entries are numbered anew from the
// file's order, whatever dates it holds. Main thread only.

#include "kiv/filedb.h"

#include "core/filedb/userhistory.h"
#include "core/values/charset.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jsonfile.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/commonsyms.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const char kFile[] = "userhistory.kivpref";

struct history {
    std::map<symbol *, std::vector<t_userhistory_entry>> lists;  // front: most recent
    std::map<symbol *, long> counters;
};

symbol *text_of(t_dictionary *d, const char *key)
{
    symbol *s = nullptr;
    dictionary_getsym(d, gensym(key), &s);
    return s ? s : _sym_nothing;
}

void restore(history &h)
{
    short folder = 0;
    t_dictionary *file = nullptr;
    if (preferences_path("", 1, &folder) != 0 || dictionary_read(kFile, folder, &file) != 0 ||
        !file)
        return;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(file, &count, &keys);
    for (long k = 0; k < count; ++k) {
        long n = 0;
        atom *items = nullptr;
        if (dictionary_getatoms(file, keys[k], &n, &items) != 0 || n == 0)
            continue;
        auto &list = h.lists[keys[k]];
        long date = n;
        for (long i = 0; i < n; ++i, --date) {
            auto *item = (t_dictionary *)atom_getobj(items + i);
            if (!item || object_classname(item) != _sym_dictionary)
                continue;
            list.push_back(
                {text_of(item, "text"), text_of(item, "kind"), text_of(item, "othertext"), date});
        }
        h.counters[keys[k]] = n;
    }
    if (keys)
        dictionary_freekeys(file, count, keys);
    object_free(file);
}

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF): the file is JSON, and one malformed text
// would spoil the reading of every text after it.
bool utf8_text(const char *text)
{
    const auto *p = (const unsigned char *)text;
    while (*p) {
        unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
        if (more < 0 || c > 0xF4)
            return false;
        unsigned long cp = c & (0x3F >> more);
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (*p & 0x3F);
        }
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
    }
    return true;
}

// The symbol as the file can hold it: ill-formed UTF-8 has its bytes
// replaced, so the user's entry is kept in a file that still reads back.
symbol *storable(symbol *s, bool &replaced)
{
    std::string repaired;
    if (!s || utf8_text(s->name) || !charset_replace_illformed_utf8(s->name, repaired))
        return s;
    replaced = true;
    return gensym(repaired.c_str());
}

history *g_history = nullptr;  // null until the history is first used

history &ready(void)
{
    if (!g_history) {
        g_history = new history;
        restore(*g_history);
    }
    return *g_history;
}

}  // namespace

KIV_EXPORT void userhistory_add(symbol *key, symbol *text, symbol *kind, symbol *othertext)
{
    if (!key || !text)
        return;
    history &h = ready();
    auto &list = h.lists[key];
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const t_userhistory_entry &e) { return e.text == text; }),
               list.end());
    long date = ++h.counters[key];
    list.insert(list.begin(),
                {text, kind ? kind : _sym_nothing, othertext ? othertext : _sym_nothing, date});
}

KIV_EXPORT void userhistory_search(symbol *key, const char *text, long *count,
                                   t_userhistory_entry **entries)
{
    history &h = ready();
    auto found = h.lists.find(key);
    if (found == h.lists.end() || !count || !entries)
        return;
    std::vector<t_userhistory_entry> matches;
    for (const t_userhistory_entry &e : found->second)
        if (strstr(e.text->name, text ? text : ""))
            matches.push_back(e);
    *count = (long)matches.size();
    if (matches.empty())
        return;
    *entries = (t_userhistory_entry *)sysmem_newptr((long)(matches.size() * sizeof matches[0]));
    if (*entries)
        std::copy(matches.begin(), matches.end(), *entries);
    else
        *count = 0;
}

KIV_EXPORT void userhistory_save(void)
{
    // A run that never used the history leaves its file as it was.
    if (!g_history)
        return;
    history &h = *g_history;
    bool any = std::any_of(h.lists.begin(), h.lists.end(),
                           [](const auto &l) { return !l.second.empty(); });
    short folder = 0;
    if (!any || preferences_path("", 1, &folder) != 0)
        return;
    // Keys in the order the file gets them; two keys that differ only in
    // replaced bytes share one array.
    std::vector<std::pair<symbol *, std::vector<atom>>> arrays;
    for (const auto &l : h.lists) {
        if (l.second.empty())
            continue;
        bool replaced = false;
        symbol *key = storable(l.first, replaced);
        auto into = std::find_if(arrays.begin(), arrays.end(),
                                 [&](const auto &a) { return a.first == key; });
        if (into == arrays.end())
            into = arrays.insert(arrays.end(), {key, {}});
        for (const t_userhistory_entry &e : l.second) {
            t_dictionary *item = dictionary_new();
            dictionary_appendsym(item, _sym_kind, storable(e.kind, replaced));
            if (e.othertext && *e.othertext->name)
                dictionary_appendsym(item, gensym("othertext"), storable(e.othertext, replaced));
            dictionary_appendlong(item, gensym("date"), e.date);
            dictionary_appendsym(item, _sym_text, storable(e.text, replaced));
            into->second.emplace_back();
            atom_setobj(&into->second.back(), item);
        }
        if (replaced)
            error("user history: text of \"%s\" that is not UTF-8 is kept with its bytes "
                  "replaced",
                  key->name);
    }
    t_dictionary *file = dictionary_new();
    for (auto &[key, items] : arrays)
        dictionary_appendatoms(file, key, (long)items.size(), items.data());
    dictionary_write(file, kFile, folder);
    object_free(file);
}

void userhistory_forget(void)
{
    delete g_history;
    g_history = nullptr;
}
