// Simple preferences: one dictionary of loose settings kept in
// "kivsimplepreferences.json", read at start-up and written whenever a key
// is added (a watcher on its hash table queues the write) and at shutdown.
// Main thread only.

#include "core/internal/callcast.h"
#include "core/prefs/preferences_parts.h"

#include "core/prefs/preferences_startup.h"
#include "core/files/prefsfile.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

using namespace prefs_parts;

namespace prefs_parts {

t_dictionary *g_simple = nullptr;
t_qelem *g_simpleq = nullptr;

}  // namespace prefs_parts

namespace {

object *g_simplewatcher = nullptr;
const char *const kSimpleFile = "kivsimplepreferences.json";

void simple_qtask(void *) { simpleprefs_write(); }

void *simplewatcher_notify(object *, symbol *, symbol *msg, void *, void *)
{
    if (msg == _sym_hashtab_entry_new && g_simpleq)
        qelem_set(g_simpleq);
    return nullptr;
}

}  // namespace

// ---- simple preferences ----

KIV_EXPORT t_dictionary *simpleprefs_dictionary(void)
{
    if (!g_simple)
        g_simple = dictionary_new();
    return g_simple;
}

KIV_EXPORT void simpleprefs_write(void)
{
    // An empty set of settings reads the same from no file at all.
    if (g_simple && !(dictionary_getentrycount(g_simple) == 0 &&
                      prefsfile_absent(prefsfile_folder(true) + "/" + kSimpleFile)))
        preferences_writedictionary(g_simple, kSimpleFile);
}

void simpleprefs_init(void)
{
    if (g_simple)
        return;
    t_dictionary *d = nullptr;
    preferences_readdictionary(kSimpleFile, &d);
    g_simple = d ? d : dictionary_new();
    g_simplewatcher = make_watcher("simpleprefs_watcher", as_method(simplewatcher_notify));
    g_simpleq = qelem_new(g_simplewatcher, as_method(simple_qtask));
    object_attach_byptr_register(g_simplewatcher, dictionary_gethashtab(g_simple), _sym_nobox);
}
