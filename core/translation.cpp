// Translation of interface text: the one table from English text to its
// translation in the active language. The language module fills it on the
// main thread at start-up, before any text is shown; it is only read after.
// An empty table (English, or no translation loaded) translates nothing.

#include "kiv/translation.h"

#include "kiv/hashtab.h"
#include "kiv/symbol.h"

namespace {

// English text → translated text; symbols only, never freed. Null until a
// translation is loaded.
t_hashtab *g_translations = nullptr;

}  // namespace

KIV_EXPORT symbol *symbol_tr(symbol *s)
{
    if (!s || !g_translations)
        return s;
    symbol *translated = nullptr;
    if (hashtab_lookupsym(g_translations, s, &translated) == 0 && translated)
        return translated;
    return s;
}
