// The reference lookups: the page name of a class or object, the cache of
// page dictionaries (filled on first need, kept until shutdown, so start-up
// reads no page), the class information and digests other code asks for,
// and the documentable message lists of a class. Main thread, no locks.

#include "jpatcherlib/reference/refpage_syms.h"

#include "core/internal/callcast.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/hashtab.h"
#include "kiv/legacy.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>
#include <unordered_map>

using refpage::syms;

namespace {

// Page name -> page dictionary (owned). Only successful reads are kept, so
// a page added later is found on the next request.
t_hashtab *g_class_info = nullptr;
// Class name -> digest text inside a cached dictionary: the fast road of
// hover help and menus, which ask for one text many times.
std::unordered_map<symbol *, const char *> *g_digests = nullptr;

// The names are interned once, in a static array built on the first call, so the test is a pointer
// comparison and not a text comparison.
bool is_legacy_movie(symbol *name)
{
    static symbol *const names[] = {gensym("rvl.qt.movie"), gensym("rvl.qt.grab"),
                                    gensym("rvl.qt.record")};
    for (symbol *n : names)
        if (n == name)
            return true;
    return false;
}

// Lookups go by page name, so classes that share a page share one dictionary. When
// nametab_helpname gives nothing for either, "jpatcher" and "patcher" both map to "patcher":
// asking for one and then the other reads the page once. The dictionary belongs to the cache, so
// callers must not free it.
t_dictionary *cached_page(symbol *classname)
{
    if (!classname)
        return nullptr;
    // This is where the cache comes into being on first need, and again if a request follows
    // object_refpage_free.
    if (!g_class_info)
        object_refpage_init();
    symbol *page = object_refpage_objname2objname(classname);
    object *found = nullptr;
    if (hashtab_lookup(g_class_info, page, &found) == 0 && found)
        return (t_dictionary *)found;
    t_dictionary *d = object_refpage_getdictionary(classname);
    if (d)
        hashtab_store(g_class_info, page, (object *)d);
    return d;
}

// A null object and a missing attribute both read as 0, so callers can pass the result of a failed
// method lookup straight in.
long attr_long(object *x, symbol *name)
{
    return x && object_attr_get(x, name) ? (long)object_attr_getlong(x, name) : 0;
}

// Without a class, or without a method object for the selector, the message counts as documented.
bool method_undocumented(object *x, messlist *entry, kivclass *c)
{
    object *m = c ? class_getmethod_object(c, entry->selector) : nullptr;
    return m && object_refpage_method_is_undocumented(x, m);
}

bool is_private(const messlist *entry) { return entry->types[0] == ATOM_CANT; }

// The private messages a page documents under their shared display names.
bool is_documented_private(symbol *s)
{
    static const char *const names[] = {
        "input1",    "input",   "dblclick",  "mousedoubleclick",     "mousedown",
        "mousedrag", "mouseup", "dropfiles", "acceptsdrag_unlocked", "acceptsdrag_locked"};
    for (const char *n : names)
        if (!strcmp(s->name, n))
            return true;
    return false;
}

bool in_list(const char *name, const char *const *list, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (!strcmp(name, list[i]))
            return true;
    return false;
}

// Ranks run from 0 for "bang" to 4 for "anything". Other names share 5, which the sort takes as
// the signal to compare by text.
long sort_rank(symbol *s)
{
    static const char *const first[] = {"bang", "int", "float", "list", "anything"};
    for (long i = 0; i < 5; i++)
        if (!strcmp(s->name, first[i]))
            return i;
    return 5;
}

}  // namespace

KIV_EXPORT void object_refpage_init(void)
{
    // The cache goes when the program quits, with everything it holds.
    static const bool installed = [] {
        // The static initialiser runs once per process, so the quit task is not installed a second
        // time when init runs again after a free.
        quittask_install(as_method(object_refpage_free), nullptr);
        return true;
    }();
    (void)installed;
    if (!g_class_info)
        g_class_info = hashtab_new(0);
    if (!g_digests)
        g_digests = new std::unordered_map<symbol *, const char *>();
}

// Digest pointers handed out earlier point into the dictionaries released here, so they must not
// be used afterwards. Both globals return to null, which lets a later init build them afresh.
KIV_EXPORT void object_refpage_free(void)
{
    if (g_class_info)
        object_free(g_class_info);
    g_class_info = nullptr;
    delete g_digests;
    g_digests = nullptr;
}

KIV_EXPORT symbol *object_refpage_objname2objname(symbol *name)
{
    // Legacy movie names skip the help name lookup and keep their own page name.
    if (!name || is_legacy_movie(name))
        return name;
    char help[260] = "";
    // An empty help name counts as none and falls through to the jpatcher case below.
    if (nametab_helpname(help, name) && *help)
        return gensym(help);
    return name == syms().jpatcher ? syms().patcher : name;
}

KIV_EXPORT t_dictionary *object_refpage_get_class_info(kivclass *c)
{
    return c ? cached_page(c->name) : nullptr;
}

KIV_EXPORT t_dictionary *object_refpage_get_class_info_fromclassname(symbol *classname)
{
    return cached_page(classname);
}

KIV_EXPORT t_dictionary *object_refpage_get_class_info_fromclassname_ex(symbol *classname, symbol *)
{
    return cached_page(classname);
}

KIV_EXPORT t_dictionary *object_refpage_get_fallback_dictionary_item(object *x, symbol *section,
                                                                     symbol *item)
{
    // Null also comes back when the class has no page, the page has no such section, or the
    // section has no such item.
    if (!x || !section || !item)
        return nullptr;
    t_dictionary *page = cached_page(object_classname(x));
    object *part = nullptr, *entry = nullptr;
    if (!page || dictionary_getdictionary(page, section, &part) != 0 || !part)
        return nullptr;
    if (dictionary_getdictionary((t_dictionary *)part, item, &entry) != 0)
        return nullptr;
    return (t_dictionary *)entry;
}

KIV_EXPORT const char *object_refpage_digest(symbol *classname)
{
    if (!classname)
        return nullptr;
    if (g_digests) {
        // A find is used because a stored null is a real answer: the page exists but has no
        // digest, and the dictionary need not be asked again.
        auto it = g_digests->find(classname);
        if (it != g_digests->end())
            return it->second;
    }
    // If the cache did not exist yet, this call creates the digest map along with it, so the map
    // is there to write to once a page has been found.
    t_dictionary *page = cached_page(classname);
    const char *digest = nullptr;
    if (page && dictionary_getstring(page, syms().digest, &digest) != 0)
        digest = nullptr;
    // A class without a page is asked again next time: its page may come.
    if (page)
        (*g_digests)[classname] = digest;
    return digest;
}

// Returns 0 and leaves the buffer untouched when the object has no such method. The call passes no
// buffer size, so the caller must supply enough room.
KIV_EXPORT long object_getrefpagename(object *x, symbol *, char *buffer)
{
    method m = x ? zgetfn(x, syms().refpagename) : nullptr;
    if (!m || !buffer)
        return 0;
    // Clearing first means a method that writes nothing leaves an empty string and not old text.
    buffer[0] = 0;
    return (long)(intptr_t)object_method(x, syms().refpagename, buffer);
}

KIV_EXPORT long object_queryrefpagename(object *x, char *buffer)
{
    return object_getrefpagename(x, nullptr, buffer);
}

KIV_EXPORT t_dictionary *object_refpage_contextdictionary(void)
{
    // The walk stops at the nearest class reference context. If that one has no object the answer
    // is null; contexts further out are not tried.
    t_eventcontext *c = eventcontext_get();
    while (c && c->kind != EVENTCONTEXT_CLASS_REFERENCE)
        c = c->previous;
    if (!c || !c->object)
        return nullptr;
    // Starting empty makes an object without the naming method end in the null return below.
    char name[512] = "";
    object_queryrefpagename(c->object, name);
    if (!*name)
        return nullptr;
    return cached_page(gensym(name));
}

// The result is 0 on each path, and count and names stay as they were when the class has no
// attributes to list, so the caller must initialise both beforehand.
KIV_EXPORT long class_attr_getnames(kivclass *c, long *count, symbol ***names)
{
    if (!c || (c->flags & CLASS_FLAG_NOATTRIBUTES) || !count || !names)
        return 0;
    if (c->attributes)
        hashtab_getkeys(c->attributes, count, names);
    return 0;
}

// The undocumented and obsolete attributes hide a method for all objects, even a null x. The
// undocumentedfor list hides it just for objects whose help name is in it, so it needs an x that
// can report one.
KIV_EXPORT long object_refpage_method_is_undocumented(object *x, object *method_object)
{
    const refpage::Syms &s = syms();
    if (!method_object)
        return 0;
    if (attr_long(method_object, s.undocumented) || attr_long(method_object, s.obsolete))
        return 1;
    symbol *names[32];
    long count = object_attr_get(method_object, s.undocumentedfor)
                     ? object_attr_getsym_array(method_object, s.undocumentedfor, 32, names)
                     : 0;
    if (count <= 0 || !x)
        return 0;
    method helpname = zgetfn(x, s.helpname);
    if (!helpname)
        return 0;
    char help[512] = "";
    object_method(x, s.helpname, help);
    if (!*help)
        return 0;
    // Interning the text lets it be compared with the listed symbols by pointer.
    symbol *h = gensym(help);
    for (long i = 0; i < count; i++)
        if (names[i] == h)
            return 1;
    return 0;
}

KIV_EXPORT long object_refpage_method_is_groupreference(object *, object *method_object)
{
    return attr_long(method_object, syms().groupreference) ? 1 : 0;
}

// Nonzero means leave the message out. The level adds the editor names: "openquery" gives 0 at
// level 0 and 1 at level 1, while "assist" gives 1 at both.
KIV_EXPORT long object_refpage_filter_message(object *x, messlist *entry, long level)
{
    static const char *const always[] = {"assist", "preset",  "userconnect",
                                         "enable", "sendbox", "stdargs"};
    static const char *const editor[] = {"message",    "help",        "reference", "openquery",
                                         "subpatcher", "understands", "bfixwidth"};
    if (!entry || !entry->selector || is_private(entry))
        return 1;
    const char *name = entry->selector->name;
    // The signal message is decided here alone, by whether the object reports signal inlets;
    // without an object it is left out.
    if (entry->selector == syms().signal) {
        method n = x ? zgetfn(x, syms().nsiginlets) : nullptr;
        return n && object_method(x, syms().nsiginlets) ? 0 : 1;
    }
    if (in_list(name, always, sizeof always / sizeof *always))
        return 1;
    if (level >= 1 && in_list(name, editor, sizeof editor / sizeof *editor))
        return 1;
    return 0;
}

// Adds to *result, creating the list when the first entry is taken, so *result must hold null or a
// valid list on entry and may still be null after a return of 0. The list holds pointers into the
// message array, which must outlive it.
KIV_EXPORT long object_refpage_messlist(kivclass *c, object *x, messlist *list, long count,
                                        t_linklist **result, long flags)
{
    if (!list || count <= 0 || !result)
        return -1;
    // Entry 0 is never examined, so a count of 1 yields nothing. A null selector ends the array
    // early.
    for (long i = 1; i < count; i++) {
        messlist *entry = list + i;
        if (!entry->selector)
            break;
        object *m = c ? class_getmethod_object(c, entry->selector) : nullptr;
        bool take;
        if (is_private(entry)) {
            // The documentable attribute admits a private message by itself, even one outside the
            // shared names or marked undocumented.
            take = (flags & REFPAGE_MESSLIST_PRIVATE) &&
                   ((is_documented_private(entry->selector) && !method_undocumented(x, entry, c)) ||
                    attr_long(m, syms().documentable));
        } else {
            // Public messages need an instance: with a null x none are taken.
            take = x &&
                   !object_refpage_filter_message(x, entry,
                                                  (flags & REFPAGE_MESSLIST_LEVEL1) ? 1 : 0) &&
                   !method_undocumented(x, entry, c);
        }
        // No matrix extension ships, so no entry is a group message: the
        // group flags only ever pass entries over.
        if (take && (flags & REFPAGE_MESSLIST_MATRIX) && (flags & REFPAGE_MESSLIST_ONLYGROUP))
            take = false;
        if (!take)
            continue;
        if (!*result)
            *result = linklist_new();
        void *found = nullptr;
        // A negative result means the selector is not in the list yet. The first entry for a
        // selector wins, including one left by an earlier call on the same list.
        if (linklist_findfirst(*result, &found, object_refpage_find_by_messlistsym,
                               entry->selector) < 0)
            linklist_append(*result, entry);
    }
    return 0;
}

// Nonzero means a may stand before b. "bang" against "int" compares 0 with 1 and gives 1; the
// reverse gives 0. "clear" against "set" ties at 5 and goes by strcmp.
KIV_EXPORT long object_refpage_messlist_sort(void *a, void *b)
{
    auto *ma = (messlist *)a, *mb = (messlist *)b;
    long ra = sort_rank(ma->selector), rb = sort_rank(mb->selector);
    if (ra != rb)
        return ra < rb;
    // Equal ranks below 5 mean the same name, so no text comparison is needed.
    if (ra < 5)
        return 1;
    return strcmp(ma->selector->name, mb->selector->name) <= 0;
}

// Serves as the match callback for linklist_findfirst above; selectors are compared by pointer,
// and a null entry does not match.
KIV_EXPORT long object_refpage_find_by_messlistsym(void *entry, void *selector)
{
    return entry && ((messlist *)entry)->selector == (symbol *)selector;
}
