// Interface labels by class and item identifier. The class table maps a
// class name to its item table, which maps an identifier to the translated
// label symbol. Start-up names the file; it is read by the first call that
// needs the tables, on whichever thread, while calls on others wait, and
// the tables are read-only afterwards. Before start-up (or with no
// "interfaces" folder) every look-up falls back to the identifier itself.
// Most runs never show a label, and a headless one never does.

#include "kiv/commonsyms.h"
#include "kiv/localize.h"

#include "core/internal/files.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Class name → item table; owns the item tables. Made by the first load.
t_hashtab *g_classes = nullptr;

t_hashtab *classes()
{
    if (!g_classes)
        g_classes = hashtab_new(0);
    return g_classes;
}

// The application's file, named at start-up and read when first needed:
// none, waiting, or being read (by the thread that holds g_pendinglock).
enum Pending { kNone, kWaiting, kReading };
std::atomic<int> g_pending{kNone};
std::recursive_mutex g_pendinglock;
short g_pendingfolder = 0;

long interface_fromfile(const char *name, short path);

// Reads the file start-up named, before anything reads or adds to the
// tables: a later file's entries replace its own as they would have.
void read_pending()
{
    if (g_pending.load(std::memory_order_acquire) == kNone)
        return;
    std::lock_guard<std::recursive_mutex> hold(g_pendinglock);
    if (g_pending.load(std::memory_order_relaxed) != kWaiting)
        return;  // read meanwhile, or being read by this thread
    g_pending.store(kReading, std::memory_order_relaxed);
    interface_fromfile("kivelements.json", g_pendingfolder);
    g_pending.store(kNone, std::memory_order_release);
}

struct Syms {
    symbol *kivelements = gensym("kivelements");
    symbol *classname = gensym("class");
    symbol *elements = gensym("elements");
    symbol *id = gensym("id");
    symbol *label = gensym("label");
};
const Syms &syms()
{
    static const Syms s;
    return s;
}

// The dictionaries among an entry's array elements, in order.
template <typename Fn> void each_dictionary(t_dictionary *d, symbol *key, Fn fn)
{
    long count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, key, &count, &atoms) != 0)
        return;
    for (long i = 0; i < count; ++i)
        if (atomisdictionary(atoms + i))
            fn((t_dictionary *)atom_getobj(atoms + i));
}

}  // namespace

KIV_EXPORT long localize_class_fromdictionary(t_dictionary *entry)
{
    read_pending();
    symbol *classname = nullptr;
    if (!entry || !classes() || dictionary_getsym(entry, syms().classname, &classname) != 0 ||
        !classname)
        return 0;
    t_hashtab *items = hashtab_new(0);
    if (!items)
        return 0;
    hashtab_flags(items, CONTAINER_FLAG_DATA);
    hashtab_store(g_classes, classname, (object *)items);
    each_dictionary(entry, syms().elements, [items](t_dictionary *element) {
        symbol *id = nullptr, *label = nullptr;
        if (dictionary_getsym(element, syms().id, &id) != 0 || !id)
            return;
        if (dictionary_getsym(element, syms().label, &label) != 0 || !label)
            label = _sym_nothing;  // an item without a label is looked up as not found
        else
            label = symbol_tr(label);
        hashtab_storesym(items, id, label);
    });
    return 0;
}

KIV_EXPORT long localize_interface_fromjsonfile(const char *name, short path)
{
    read_pending();
    t_dictionary *d = nullptr;
    long result = jsonfile_read(name, path, &d);
    if (!d)
        return result;
    each_dictionary(d, syms().kivelements,
                    [](t_dictionary *entry) { localize_class_fromdictionary(entry); });
    object_free(d);
    return result;
}

namespace {

long interface_fromfile(const char *name, short path)
{
    if (!name)
        return KIV_ERR_GENERIC;
    JsonFileName file(name);
    const char *cut = file.text;
    if (!path_exists(path, cut))
        return KIV_ERR_GENERIC;
    return localize_interface_fromjsonfile(cut, path);
}

}  // namespace

KIV_EXPORT long localize_interface_fromfile(const char *name, short path)
{
    read_pending();
    return interface_fromfile(name, path);
}

KIV_EXPORT long localize_init(void)
{
    short folder = 0;
    long err = path_sysnameinpath("interfaces", &folder);
    if (err)
        return err;
    if (!classes())
        return KIV_ERR_OUT_OF_MEM;
    read_pending();  // a file named by an earlier start-up comes first
    std::lock_guard<std::recursive_mutex> hold(g_pendinglock);
    g_pendingfolder = folder;
    g_pending.store(kWaiting, std::memory_order_release);
    return 0;
}

KIV_EXPORT long localize_lookupstring(symbol *classname, symbol *id, const char **text)
{
    read_pending();
    object *items = nullptr;
    symbol *label = nullptr;
    if (g_classes && classname && id && hashtab_lookup(g_classes, classname, &items) == 0 &&
        items && hashtab_lookupsym((t_hashtab *)items, id, &label) == 0 && label && *label->name) {
        if (text)
            *text = label->name;
        return 0;
    }
    if (text)
        *text = id ? id->name : "";
    return KIV_ERR_GENERIC;
}
