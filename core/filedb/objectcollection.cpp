// Recent and favourite texts of box classes: one collection per class name
// space and class ("box|newobj"), each holding named lists of texts
// ("recent", "favorite"), kept in the simple preferences under
// "objectcollection". A "recent" list holds at most 20 texts. Main thread.

#include "kiv/filedb.h"
#include "core/filedb/objectcollection.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Recent and favourite texts live in one table in memory, filled from the preferences on first use
// and written back whole after an accepted addition. The exported functions and the class
// constructor reach it the same way: key_of joins the two names into a key, and registry() gives
// the lists under it. A caller of the exported functions therefore needs no collection object; an
// object only carries the key. Class set-up touches the table too, so the stored texts are read at
// that point at the latest.
constexpr size_t kRecentLimit = 20;

using text_lists = std::map<symbol *, std::vector<symbol *>>;

// The lambda runs once, on the first call, and the table is not deleted afterwards, so references
// into it outlive a call. The loading code must fill t directly: calling registry() from inside
// would re-enter its own initialisation.
std::map<std::string, text_lists> &registry()
{
    static auto *table = [] {
        auto *t = new std::map<std::string, text_lists>;
        // The stored collections come back on first use.
        object *stored = nullptr;
        // Without a preferences dictionary the table starts empty, and later calls do not try to
        // load again.
        t_dictionary *prefs = simpleprefs_dictionary();
        if (prefs && dictionary_getdictionary(prefs, gensym("objectcollection"), &stored) == 0 &&
            stored) {
            long count = 0;
            symbol **keys = nullptr;
            dictionary_getkeys_ordered((t_dictionary *)stored, &count, &keys);
            for (long k = 0; k < count; ++k) {
                object *lists = nullptr;
                // An entry without a '|' in its key, or whose value is not a dictionary, is passed
                // over. The next save() replaces the whole stored entry, so what is passed over
                // here disappears then.
                if (!strchr(keys[k]->name, '|') ||
                    dictionary_getdictionary((t_dictionary *)stored, keys[k], &lists) != 0 ||
                    !lists)
                    continue;
                long n = 0;
                symbol **names = nullptr;
                dictionary_getkeys_ordered((t_dictionary *)lists, &n, &names);
                for (long i = 0; i < n; ++i) {
                    long m = 0;
                    atom *texts = nullptr;
                    dictionary_getatoms((t_dictionary *)lists, names[i], &m, &texts);
                    // Indexing creates the collection and the list, so a stored list without
                    // usable texts comes back as an empty list.
                    auto &list = (*t)[keys[k]->name][names[i]];
                    for (long j = 0; j < m; ++j)
                        if (symbol *s = atom_getsym(texts + j); s && *s->name)
                            list.push_back(s);
                }
                if (names)
                    dictionary_freekeys((t_dictionary *)lists, n, names);
            }
            if (keys)
                dictionary_freekeys((t_dictionary *)stored, count, keys);
        }
        return t;
    }();
    return *table;
}

// Joins "box" and "newobj" to "box|newobj"; a null name counts as an empty one, giving "|newobj".
// The result is cut to 255 bytes here, for storing and for looking up alike, so both arrive at the
// same entry.
std::string key_of(symbol *name_space, symbol *class_name)
{
    std::string key = std::string(name_space ? name_space->name : "") + "|" +
                      (class_name ? class_name->name : "");
    return key.substr(0, 255);
}

// The collections into the simple preferences, in place of what was there.
void save(void)
{
    t_dictionary *prefs = simpleprefs_dictionary();
    if (!prefs)
        return;
    // The new tree is built completely before the old entry is touched. The inner dictionaries are
    // handed to the outer one and that to the preferences, so none is freed here.
    t_dictionary *all = dictionary_new();
    for (const auto &collection : registry()) {
        t_dictionary *lists = dictionary_new();
        for (const auto &list : collection.second) {
            std::vector<atom> texts(list.second.size());
            for (size_t i = 0; i < texts.size(); ++i)
                atom_setsym(&texts[i], list.second[i]);
            dictionary_appendatoms(lists, list.first, (long)texts.size(), texts.data());
        }
        dictionary_appenddictionary(all, gensym(collection.first.c_str()), (object *)lists);
    }
    dictionary_deleteentry(prefs, gensym("objectcollection"));
    dictionary_appenddictionary(prefs, gensym("objectcollection"), (object *)all);
}

// A collection as an object: its lists stay in the registry, under the
// key the object names, so every holder of the pair sees the same texts.
struct t_objectcollection {
    // Must stay the first field, because the pointer from object_alloc is used both as an object
    // and as this struct.
    object ob;
    symbol *key;
};

kivclass *g_class = nullptr;

void *collection_new(symbol *name_space, symbol *class_name)
{
    auto *x = (t_objectcollection *)object_alloc(g_class);
    if (!x)
        return nullptr;
    const std::string key = key_of(name_space, class_name);
    // Indexing makes an empty collection if the key is new and leaves an existing one alone.
    // Nothing is saved until a text is added.
    registry()[key];
    x->key = gensym(key.c_str());
    return x;
}

// Empty because the object owns nothing: the key is an interned symbol and the texts outlive it in
// the registry.
void collection_free(t_objectcollection *) {}

}  // namespace

void objectcollection_initclass(void)
{
    if (g_class)
        return;
    g_class = class_new("objectcollection", as_method(collection_new), as_method(collection_free),
                        (long)sizeof(t_objectcollection), nullptr, ATOM_CANT, 0);
    class_register(_sym_nobox, g_class);
    gensym("recent");
    gensym("favorite");
    // Loads the stored collections now, so the preferences dictionary has to be available before
    // this runs.
    registry();
}

// Returns 1 when the text was stored and saved, and 0 when nothing changed: a null list, a null or
// empty text, or a text already in the list.
KIV_EXPORT long objectcollection_addtext(symbol *name_space, symbol *class_name, symbol *list,
                                         symbol *text)
{
    if (!list)
        return 0;
    auto &texts = registry()[key_of(name_space, class_name)];
    auto found = texts.find(list);
    if (found == texts.end()) {
        if (!text || !*text->name)
            return 0;
        texts[list] = {text};
        save();
        return 1;
    }
    std::vector<symbol *> &items = found->second;
    // Symbols are interned, so comparing pointers finds an equal text. A repeated text keeps its
    // old position.
    if (!text || !*text->name || std::find(items.begin(), items.end(), text) != items.end())
        return 0;
    // A full recent list takes the new text in its first place.
    if (list == gensym("recent") && items.size() >= kRecentLimit)
        items[0] = text;
    else
        items.push_back(text);
    save();
    return 1;
}

// The count is written whenever the caller passes a place for it, but the array pointer stays
// untouched for an empty or unknown list, so the count has to be looked at first. The array is a
// fresh copy allocated for the caller, which later additions do not change.
KIV_EXPORT void objectcollection_getitems(symbol *name_space, symbol *class_name, symbol *list,
                                          long *count, symbol ***items)
{
    auto &texts = registry()[key_of(name_space, class_name)];
    auto found = texts.find(list);
    long n = found == texts.end() ? 0 : (long)found->second.size();
    if (count)
        *count = n;
    if (n == 0 || !items)
        return;
    *items = (symbol **)sysmem_newptr(n * (long)sizeof(symbol *));
    if (*items)
        std::copy(found->second.begin(), found->second.end(), *items);
}
