// Properties of external bundles. The cache maps a bundle's file name to its
// property table, made and filled at the first query for that file, whether
// or not the bundle could be read, and never read again. The version check
// warns when an external that came with the system is not of the system's
// version. Main thread only, without locks.

#include "core/files/classfilename.h"

#include "kiv/classfilename.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <cstring>

namespace {

// Answers property queries by narrowing from an object to its class, then to the class's file
// name, then to that file's table of symbol pairs. A table missing from the cache is filled by
// classfilename_readproperties, which searches for the folder if none was given, and
// classfilename_doreadproperties, which copies the bundle's dictionary. The version check asks the
// same cache whether it applies, then opens the bundle for its number.
t_hashtab *g_property_cache = nullptr;

constexpr size_t kKeyMax = 255;
constexpr size_t kValueMax = 511;
// 7.0.1 packs to 1793; classfilename_verify_version packs a bundle's version the same way, so the
// two compare as plain integers.
constexpr long kSystemVersion = 7 * 256 + 0 * 16 + 1;

// At most max bytes of the text, never splitting a UTF-8 sequence.
std::string cut_utf8(const std::string &text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t end = max;
    // Steps back while the first byte left out is a continuation byte. With max 255 and a two-byte
    // character at 254 and 255, end drops to 254 and the whole character goes.
    while (end > 0 && ((unsigned char)text[end] & 0xC0) == 0x80)
        end--;
    return text.substr(0, end);
}

}  // namespace

std::string classfilename_nativepath(const char *filename, short path)
{
    char folder[KIV_PATH_MAX];
    if (!filename || path_tonativefolder(path, folder, sizeof folder) != 0)
        return std::string();
    return std::string(folder) + "/" + filename;
}

kiv_bundle *classfilename_loadbundle(const char *filename, short path)
{
    std::string native = classfilename_nativepath(filename, path);
    return native.empty() ? nullptr : bundle_open(native);
}

KIV_EXPORT long classfilename_doreadproperties(const char *filename, short path, t_hashtab *table)
{
    if (!filename || !path || !table)
        return -1;
    kiv_bundle *b = classfilename_loadbundle(filename, path);
    if (!b)
        return -1;
    // Stays -1 for a bundle without info; one with info but no property dictionary succeeds and
    // leaves the table as it was.
    long result = -1;
    if (bundle_hasinfo(b)) {
        if (const bundle_pairs *pairs = bundle_infodictionary(b, "OQZObjectProperties"))
            for (const auto &kv : *pairs)
                hashtab_storesym(table, gensym(cut_utf8(kv.first, kKeyMax).c_str()),
                                 gensym(cut_utf8(kv.second, kValueMax).c_str()));
        result = 0;
    }
    bundle_release(b);
    return result;
}

KIV_EXPORT long classfilename_readproperties(const char *filename, short path, t_hashtab *table)
{
    if (!filename)
        return -1;
    char name[KIV_PATH_MAX];
    strncpy_zero(name, filename, sizeof name);
    // Path 0 means the folder is unknown: the search fills in path, which the read below refuses
    // when zero.
    if (!path) {
        t_fourcc types[TYPELIST_SIZE];
        short count = 0;
        typelist_make(types, TYPELIST_EXTERNALS, &count);
        t_fourcc type = 0;
        if (locatefile_extended(name, &path, &type, types, count) != 0)
            return -1;
    }
    return classfilename_doreadproperties(name, path, table);
}

KIV_EXPORT symbol *classfilename_getproperty_forfile(const char *filename, short path,
                                                     symbol *property)
{
    if (!filename || !property)
        return nullptr;
    if (!g_property_cache && !(g_property_cache = hashtab_new(0)))
        return nullptr;
    symbol *key = gensym(filename);
    object *found = nullptr;
    t_hashtab *table = nullptr;
    if (hashtab_lookup(g_property_cache, key, &found) == 0) {
        table = (t_hashtab *)found;
    } else {
        if (!(table = hashtab_new(0)))
            return nullptr;
        // Stored before the read, whose result is ignored: a failed read leaves a table that
        // answers later queries without another try. The key is the name alone, so path matters
        // only on the first query for that name.
        hashtab_store(g_property_cache, key, (object *)table);
        classfilename_readproperties(filename, path, table);
    }
    symbol *value = nullptr;
    hashtab_lookupsym(table, property, &value);
    return value;
}

KIV_EXPORT symbol *classfilename_getproperty(const char *filename, symbol *property)
{
    return classfilename_getproperty_forfile(filename, 0, property);
}

KIV_EXPORT symbol *class_getproperty(kivclass *c, symbol *property)
{
    if (!c || !c->file_name)
        return nullptr;
    return classfilename_getproperty(c->file_name->name, property);
}

KIV_EXPORT symbol *object_getproperty(object *x, symbol *property)
{
    return x ? class_getproperty(object_class(x), property) : nullptr;
}

KIV_EXPORT long classfilename_verify_version(const char *filename, short path,
                                             const char *class_name, long report)
{
    // 0 covers a version that matches as well as the cases where nothing is compared.
    if (!path || !filename)
        return 0;
    // The symbols are compared by pointer, which relies on gensym giving one symbol per text.
    if (classfilename_getproperty_forfile(filename, path, gensym("oqzfactoryexternal")) !=
        gensym("yes"))
        return 0;
    kiv_bundle *b = classfilename_loadbundle(filename, path);
    if (!b)
        return 0;
    uint32_t v = bundle_versionnumber(b);
    bundle_release(b);
    // Only the top 16 bits count: eight for major, four each for minor and bugfix. 0x07100000
    // gives 7.1.0, packed as 1808, which is above 1793, so the result is 1.
    long major = (long)(v >> 24), minor = (long)((v >> 20) & 0xF), bugfix = (long)((v >> 16) & 0xF);
    long number = major * 256 + minor * 16 + bugfix;
    if (number == kSystemVersion)
        return 0;
    long result = number > kSystemVersion ? 1 : -1;
    if (report) {
        bug("You are using %s version of '%s' (%ld.%ld.%ld) than was shipped with Kiv %d.%d.%d.",
            result > 0 ? "a newer" : "an older", class_name ? class_name : filename, major, minor,
            bugfix, 7, 0, 1);
        bug("Please verify your installation and your search paths.");
    }
    return result;
}
