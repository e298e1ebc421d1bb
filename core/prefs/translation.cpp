// Localisation: the table from English text to translated text, the two
// string-table parsers, the text calls, the language choice kept in
// "translation.kivpref", and the check that keeps translated formats from
// naming other conversions than the English ones.

#include "core/internal/callcast.h"
#include "kiv/commonsyms.h"
#include "kiv/translation.h"
#include "kiv/fileops.h"

#include "core/files/fileops.h"
#include "core/files/path.h"
#include "core/prefs/preferences_startup.h"
#include "core/files/prefsfile.h"
#include "kiv/attribute_access.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "system/curl.h"

#include <strings.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Written at start-up (and by the exported parsers), read from any thread.
std::shared_mutex g_tablelock;
// Keyed by symbol pointer, which works because equal texts share one symbol. Reads and writes of
// the table go through g_tablelock.
std::unordered_map<symbol *, symbol *> g_table;
long g_rejected = 0;  // entries refused for their conversions, per parse

// One folder the translation put on the search path; removed tells whether another folder of the
// same name was taken off for it.
struct Substitution {
    short folder;
    symbol *name;
    bool removed;
};

// One translation folder found at start-up or made by the update check. The name is the folder's
// own name, and version stays 0 when there is no readable "versioninfo.json".
struct Record {
    symbol *name;
    std::string folder;
    int64_t version;
    std::vector<Substitution> substitutions;  // folders put on the search path in place of others
    short docs = 0;                           // the translation's "docs" on the search path
    short appdocs = 0;                        // the application's "docs" taken off it
};

// The application's translations stand before the downloaded ones, and searches stop at the first
// match, so this order decides which of two equal names is used.
std::vector<Record> g_records;
// Index of the active record; the update check may add records later.
long g_active = -1;
// Holds the choice as it was given, which may be a label such as "German (de)" and not the name of
// the record.
symbol *g_current = nullptr;
// The whole preference dictionary is kept, not just the language, so that writing it back
// preserves its other keys. It is freed in translation_shutdown.
t_dictionary *g_transdict = nullptr;
// Backs the pointer returned by translation_languagelist, which stays valid until that function is
// called again.
std::string g_languagelist;
std::vector<std::string> g_interfaces;  // file names of the active "interfaces" folder
std::string g_interfaces_folder;

const char *const kTranslationFile = "translation.kivpref";
constexpr size_t kQuotedMax = 4000;   // longest string of a quoted-pair table
constexpr size_t kMayquoteMax = 510;  // longest text mayquote wraps

// One conversion specifier of a printf format, as written ("%-5.2ld"); "%%" is none.
std::vector<std::string> conversions(const char *f)
{
    // "%d of %-5.2f%%" gives "%d" and "%-5.2f". A space is a valid flag, so a bare percent sign in
    // running text counts as well: "50% done" gives "% d".
    std::vector<std::string> out;
    for (const char *p = f; p && *p; p++) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        const char *start = p++;
        // Skips flags, width, precision and length modifiers and stops on the conversion letter.
        // The test of *p must come first, because strchr also finds the terminating zero and the
        // loop would run past the end.
        while (*p && strchr("0123456789$-+ #'.*hlLqjzt", *p))
            p++;
        if (!*p) {
            out.push_back(std::string(start));  // a dangling '%' is itself a conversion
            break;
        }
        out.push_back(std::string(start, (size_t)(p - start + 1)));
    }
    return out;
}

bool formats_match(const char *english, const char *translated)
{
    std::vector<std::string> a = conversions(english), b = conversions(translated);
    // The lists must agree in order and in spelling, so "%5d" does not match "%d", and "%2$s %1$s"
    // does not match "%s %s". A translation therefore can't reorder its arguments.
    if (a != b)
        return false;
    for (const std::string &c : b)  // a store through %n is never accepted
        if (c.back() == 'n')
            return false;
    return true;
}

// Every entry of the table comes through here, from the parsers or from translation_addentry. A
// later entry for the same English text replaces the earlier one. A refused entry is just counted,
// and whatever the table held for that key stays.
void add_entry(symbol *key, symbol *value)
{
    if (!key || !value)
        return;
    if (!formats_match(key->name, value->name)) {
        g_rejected++;
        return;
    }
    // The comparison is done before the lock is taken, so readers are held up for the store alone.
    std::unique_lock lock(g_tablelock);
    g_table[key] = value;
}

bool active()
{
    // Lets the text calls skip the lookup, and in str_tr the making of a symbol too, while no
    // translation is loaded.
    std::shared_lock lock(g_tablelock);
    return !g_table.empty();
}

// ---- the CSV parser ----

void store_field(std::string &field, int &stored, std::string &first, std::string &second)
{
    if (stored == 0)
        first = field;
    else
        second = field;  // a third or later field replaces the second
    stored++;
    field.clear();
}

// Splits one line into its English and translated text. inq tells whether commas belong to the
// field, and started whether a quote can be the first half of a doubled one. The line
// "Save","Sichern", with its quotes, gives Save and Sichern.
void parse_csv_line(const std::string &line)
{
    std::string first, second, field;
    bool inq = false, started = false;
    int stored = 0;
    size_t n = line.size();
    for (size_t i = 0; i < n; i++) {
        char c = line[i];
        bool hasnext = i + 1 < n;
        char next = hasnext ? line[i + 1] : '\0';
        if (c == '"') {
            // Inside a field two quotes in a row stand for one literal quote, and the second is
            // stepped over.
            if ((started || inq) && next == '"') {
                field += '"';
                i++;
            } else {
                // A quote in the middle of a field is kept as text but still toggles inq. In the
                // line say "hi, you" now,x the inner comma therefore stays in the first field,
                // which ends up with both of its quotes.
                if (i >= 3 && line[i - 1] != ',' && hasnext && next != ',')
                    field += '"';
                inq = !inq;
            }
            started = !started;
        } else if (c == ',' && !inq) {
            store_field(field, stored, first, second);
            started = false;
        } else if (c == '\\') {
            // A backslash escapes a quote or another backslash within a field. Before any other
            // character it is dropped and that character is read normally.
            if ((started || inq) && (next == '"' || next == '\\')) {
                field += next;
                i++;
            }
        } else {
            field += c;
            started = true;
        }
    }
    // The last field has no comma to end it, so it is stored here. If its quote was never closed
    // it is discarded; the translation then stays empty, and symbol_tr shows the English text.
    if (!inq && !field.empty())
        store_field(field, stored, first, second);
    add_entry(S(first.c_str()), S(second.c_str()));
}

// ---- the quoted-pair parser ----

// Reads a string from after its opening quote; at returns on the closing
// quote. False when the text ends first or the string is too long.
bool read_quoted(const char *text, size_t len, size_t &at, std::string &out)
{
    out.clear();
    bool afterpercent = false;
    while (at < len) {
        char c = text[at];
        // The length is judged at the closing quote and not while reading, so an overlong string
        // is still read to its end and the caller stays in step with the pairs.
        if (c == '"')
            return out.size() <= kQuotedMax;
        if (c == '\\') {
            if (++at >= len)
                return false;
            // The escaped character is taken literally, which is how a quote gets into a string
            // without ending it.
            out += text[at++];
            afterpercent = false;
            continue;
        }
        if (c == '%') {
            char next = at + 1 < len ? text[at + 1] : '\0';
            // Spacing around a percent sign is made uniform: a space is put before it where there
            // was none, and spaces after it are dropped below. The text Zoom% d becomes "Zoom %d".
            // A percent sign right before the closing quote gets no space.
            if (!out.empty() && out.back() != ' ' && next != '"')
                out += ' ';
            out += '%';
            afterpercent = true;
            at++;
            continue;
        }
        if (c == ' ' && afterpercent) {
            at++;
            continue;
        }
        afterpercent = false;
        out += c;
        at++;
    }
    return false;
}

// Makes the label shown for a language code, for example "German (de)" with its quotes for de. The
// quotes hold the label together as one item when the list is parsed, and the leading space
// separates it from the item before.
std::string language_entry(const char *code, bool leadingspace)
{
    char name[256] = {0};
    std::string display;
    // Every start names English, the program's own language: its name is
    // known here, so a start with no other language installed never loads
    // the locale library's data (over a megabyte of resident pages).
    if (strcmp(code, "en") == 0)
        display = "English";
    UErrorCode status = U_ZERO_ERROR;
    // The first call has no buffer and asks for the length alone. Its status reports an overflow
    // for that reason and is reset before the real call.
    int32_t n = display.empty() ? uloc_getDisplayLanguage(code, "en", nullptr, 0, &status) : 0;
    if (n > 0 && strlen(code) >= 2) {
        UChar buf[256];
        status = U_ZERO_ERROR;
        n = uloc_getDisplayLanguage(code, "en", buf, 255, &status);
        if (U_SUCCESS(status) && n > 0) {
            // The label is kept in ASCII, so other characters become question marks. The array
            // starts zeroed and at most 255 places are filled, which leaves the terminating zero
            // in place.
            for (int32_t i = 0; i < n && i < 255; i++)
                name[i] = buf[i] < 128 ? (char)buf[i] : '?';
            display = name;
        }
    }
    std::string lead = leadingspace ? " " : "";
    // The locale library gives back the code itself for a language it doesn't know; such an entry
    // is the bare code, without quotes or parentheses.
    if (display.empty() || display == code)
        return lead + code;
    return lead + "\"" + display + " (" + code + ")\"";
}

bool matches(symbol *s, symbol *name)
{
    if (!s || !name)
        return false;
    if (s == name)
        return true;
    // The first argument may be a label and the second a bare code, so the two letters after the
    // parenthesis are compared with the first two of the name. "German (de)" matches both "de" and
    // "de_AT". The arguments can't be swapped.
    const char *paren = strchr(s->name, '(');
    return paren && paren[1] && paren[2] && strlen(name->name) >= 2 && paren[1] == name->name[0] &&
           paren[2] == name->name[1];
}

// The quotes are needed in a list but not in a single symbol, so they are cut off: the result is
// English (en).
symbol *english_symbol()
{
    std::string e = language_entry("en", false);
    if (e.size() >= 2 && e.front() == '"')
        e = e.substr(1, e.size() - 2);
    return S(e.c_str());
}

void read_record_tables(const Record &r)
{
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::directory_iterator(r.folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    // A directory lists its files in no fixed order. Since a later entry replaces an earlier one,
    // sorting makes the outcome the same on every run: of two tables with the same key, the later
    // file name wins.
    std::sort(files.begin(), files.end());
    for (const fs::path &p : files) {
        std::string name = p.filename().string();
        bool csv = name.find(".csv") != std::string::npos;
        if (!csv && p.extension() != ".txt")
            continue;
        std::string text;
        PrefsRead res = prefsfile_readtext(p.string(), &text);
        if (res == PrefsRead::toobig) {
            error("%s: string table too big, skipped", name.c_str());
            continue;
        }
        if (res != PrefsRead::ok)
            continue;
        // The count is reset for each file, so the message below reports the refusals of that file
        // alone.
        g_rejected = 0;
        if (csv)
            translation_parsecsv(text.data(), (long)text.size());
        else
            translation_parsequoted(text.data(), (long)text.size());
        if (g_rejected)
            error("%s: %ld translations use other conversions than their English text; "
                  "the English text is kept",
                  name.c_str(), g_rejected);
    }
}

std::string user_translations() { return fileops_userdatafolder() + "/translations"; }

// Returns an empty string when there is no preferences folder, which callers must test before
// using it as a path.
std::string prefs_file()
{
    std::string folder = prefsfile_folder(true);
    return folder.empty() ? folder : folder + "/" + kTranslationFile;
}

long lang_get(void *, void *, long *count, atom **atoms)
{
    // The caller's atom is used when it offers one; otherwise one is allocated and handed over
    // through atoms.
    if (!(*count >= 1 && *atoms))
        *atoms = (atom *)sysmem_newptr(sizeof(atom));
    if (!*atoms)
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*atoms, translation_current());
    *count = 1;
    return 0;
}

// The attribute setter. It passes the symbol on to translation_set, so an unknown language comes
// back as an error here too.
long lang_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms || atoms->type != ATOM_SYM)
        return KIV_ERR_GENERIC;
    return translation_set(atom_getsym(atoms));
}

}  // namespace

// ---- text calls ----

KIV_EXPORT symbol *symbol_tr(symbol *s)
{
    if (!s)
        return nullptr;
    // A shared lock lets several threads look up at the same time, while a parser or
    // translation_clear has to wait.
    std::shared_lock lock(g_tablelock);
    auto it = g_table.find(s);
    // An empty translation is an untranslated entry: the English text shows.
    return it == g_table.end() || !*it->second->name ? s : it->second;
}

KIV_EXPORT symbol *gensym_tr(const char *text)
{
    // A null text is treated as the empty string, so the result is a symbol in every case.
    symbol *s = gensym(text ? text : "");
    return active() ? symbol_tr(s) : s;
}

KIV_EXPORT const char *str_tr(const char *text)
{
    if (!text || !active())
        return text;
    // With a table loaded the result is the name of a symbol, even for a text that has no
    // translation. The returned pointer can thus differ from the one passed in, and it is not the
    // caller's to free.
    return symbol_tr(gensym(text))->name;
}

KIV_EXPORT const char *translation_checkedformat(const char *format)
{
    if (!format)
        return "";
    // The formats are compared again at the point of use, so the returned format reads exactly the
    // arguments the English one promises. On a mismatch the English text is returned.
    const char *t = str_tr(format);
    return formats_match(format, t) ? t : format;
}

KIV_EXPORT long translation_formatsmatch(const char *english, const char *translated)
{
    return english && translated && formats_match(english, translated) ? 1 : 0;
}

KIV_EXPORT long sprintf_tr(char *buffer, size_t size, const char *format, ...)
{
    if (!buffer || !size)
        return 0;
    // The buffer is emptied first, so a null format leaves an empty string rather than old
    // contents.
    buffer[0] = '\0';
    if (!format)
        return 0;
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The arguments were passed to fit the English format, and the checked lookup keeps the
    // translated one to the same conversions.
    int n = vsnprintf(buffer, size, translation_checkedformat(format), args);
#pragma GCC diagnostic pop
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the full text would have had. The result here is what was
    // stored: a text of 12 characters in a buffer of 8 gives 7.
    return (size_t)n >= size ? (long)size - 1 : n;
}

KIV_EXPORT const char *mayquote(const char *text)
{
    // Room for the longest text, two quotes and the terminating zero: 510 + 3 = 513 bytes. The
    // buffer is shared by all calls, so a result must be used or copied before the next one.
    static char buffer[kMayquoteMax + 3];
    if (!text)
        return "";
    size_t len = strlen(text);
    // Text that has its quotes already, or holds no space, comes back as the same pointer,
    // uncopied and at full length; the cut to kMayquoteMax applies to wrapped text alone.
    if ((len >= 2 && text[0] == '"' && text[len - 1] == '"') || !strchr(text, ' '))
        return text;
    if (len > kMayquoteMax)
        len = kMayquoteMax;
    buffer[0] = '"';
    memcpy(buffer + 1, text, len);
    buffer[len + 1] = '"';
    buffer[len + 2] = '\0';
    return buffer;
}

// ---- the table ----

KIV_EXPORT void translation_clear(void)
{
    std::unique_lock lock(g_tablelock);
    g_table.clear();
}

KIV_EXPORT void translation_addentry(symbol *english, symbol *translated)
{
    add_entry(english, translated);
}

KIV_EXPORT void translation_parsecsv(const char *text, long length)
{
    if (!text || length <= 0)
        return;
    std::string all(text, (size_t)length);
    size_t pos = 0;
    // Lines are cut at every line feed before quotes are looked at, so a quoted field can't run
    // over several lines. A carriage return at the end is removed, which makes files with either
    // line end read alike.
    while (pos < all.size()) {
        size_t lf = all.find('\n', pos);
        std::string line;
        if (lf == std::string::npos) {
            line = all.substr(pos);  // the last line is kept whole
            pos = all.size();
        } else {
            line = all.substr(pos, lf - pos);
            pos = lf + 1;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        parse_csv_line(line);
    }
}

KIV_EXPORT void translation_parsequoted(const char *text, long length)
{
    if (!text || length <= 0)
        return;
    size_t len = (size_t)length, at = 0;
    std::string first, second;
    // Takes the quoted strings two at a time and ignores whatever stands between them. The text
    // need not be zero-terminated, since every search is bounded by len.
    for (;;) {
        const void *q = memchr(text + at, '"', len - at);
        if (!q)
            return;
        at = (size_t)((const char *)q - text) + 1;
        bool firstok = read_quoted(text, len, at, first);
        // A closed string leaves at on its quote, below len, so reaching len means the text ended
        // inside the string. A last, incomplete pair is dropped.
        if (at >= len)
            return;
        at++;  // past the closing quote
        q = at < len ? memchr(text + at, '"', len - at) : nullptr;
        if (!q)
            return;
        at = (size_t)((const char *)q - text) + 1;
        bool secondok = read_quoted(text, len, at, second);
        if (at >= len)
            return;
        at++;
        // A pair with an overlong string is skipped as a whole, but both strings have been read
        // past, so the next pair still starts at the right quote.
        if (firstok && secondok)
            add_entry(S(first.c_str()), S(second.c_str()));
    }
}

// ---- start-up and the language choice ----

KIV_EXPORT void translation_init(void)
{
    // English is set first and stays in force when there is no preference file, no stored choice
    // or no folder that fits the choice.
    g_current = english_symbol();
    g_records.clear();
    g_active = -1;
    std::error_code ec;
    // The application's translations, then those the update check downloaded.
    std::vector<std::string> roots;
    std::string support = path_native(path_getsupportpath());
    if (!support.empty())
        roots.push_back(support + "/translations");
    roots.push_back(user_translations());
    for (const std::string &root : roots) {
        std::vector<fs::path> folders;
        for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec))
                folders.push_back(it->path());
        ec.clear();
        // Sorting gives the language list a fixed order, independent of the file system's.
        std::sort(folders.begin(), folders.end());
        for (const fs::path &f : folders) {
            Record r{S(f.filename().string().c_str()), f.string(), 0, {}};
            t_dictionary *v = nullptr;
            if (prefsfile_readjson((f / "versioninfo.json").string(), &v) == PrefsRead::ok && v) {
                int64_t version = 0;
                dictionary_getlong(v, _sym_version, &version);
                r.version = version;
                object_free(v);
            }
            g_records.push_back(r);
        }
    }
    std::string file = prefs_file();
    if (file.empty())
        return;
    // Without a readable file the dictionary stays null, and translation_set makes a new one when
    // a choice is stored.
    if (prefsfile_readjson(file, &g_transdict) != PrefsRead::ok)
        g_transdict = nullptr;
    symbol *chosen = nullptr;
    // English needs no table, so nothing is loaded for it. g_active then stays -1, and
    // translation_initpaths leaves the search path as it is.
    if (g_transdict && dictionary_getsym(g_transdict, S("current_translation"), &chosen) == 0 &&
        chosen && !matches(chosen, S("en"))) {
        // The first match is used, so an application translation is preferred to a downloaded one
        // of the same name. Just this one record's tables are read.
        for (size_t i = 0; i < g_records.size(); i++)
            if (matches(chosen, g_records[i].name)) {
                read_record_tables(g_records[i]);
                g_current = chosen;
                g_active = (long)i;
                break;
            }
    }
}

// English comes first, then the records in their order, separated by spaces: "English (en)"
// "German (de)". The names are quoted because they contain spaces.
KIV_EXPORT const char *translation_languagelist(void)
{
    g_languagelist = language_entry("en", false);
    for (const Record &r : g_records)
        g_languagelist += language_entry(r.name->name, true);
    return g_languagelist.c_str();
}

// The list of choices is built from the records here, so translation_init has to run first. A
// record added later by the update check is not in it.
KIV_EXPORT void translation_initpreferences(void)
{
    preferences_define("translation", "symbol", "Language", "enum", "Language", 0,
                       as_method(lang_get), as_method(lang_set), 0);
    kivclass *c = prefs_kivclass();
    atom one;
    atom_setlong(&one, 1);
    class_attr_addattr_atoms(c, S("translation"), "basic", _sym_long, 0, 1, &one);
    class_attr_addattr_parse(c, S("translation"), "enumvals", _sym_atom, 0,
                             translation_languagelist());
}

namespace {

std::vector<fs::path> subfolders_of(const fs::path &folder)
{
    std::vector<fs::path> out;
    std::error_code ec;
    // Links to folders are left out, so a link that points back up the tree can't send the walk
    // round in a circle.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

// Every folder under the translation's folder takes the place of the
// search-path folder of its name, at any depth.
void substitute_tree(Record &r, const fs::path &folder, int depth)
{
    // Bounds the recursion in a very deep tree: the folder passed in has depth 0, and folders more
    // than 32 levels below it are not entered.
    if (depth > 32)
        return;
    for (const fs::path &f : subfolders_of(folder)) {
        std::string name = f.filename().string();
        short id = path_register_native(f.string());
        if (!id)
            continue;
        short existing = 0;
        // The search path is asked before the new folder is added, so the answer is the folder to
        // be replaced. If that is already this very folder, it must not be removed.
        bool removed = nameinpath(name.c_str(), &existing) == 0 && existing != id;
        if (removed)
            path_remove(&g_path_pathlist_search, existing, 1);
        r.substitutions.push_back({id, S(name.c_str()), removed});
        path_addpath(id, 1, 0);
        // The subfolders are handled one by one in the same way, since each may replace a folder
        // of its own name elsewhere on the search path.
        substitute_tree(r, f, depth + 1);
    }
}

}  // namespace

// Puts the active translation's folders on the search path. It relies on translation_init having
// set g_active and, for the replacements, on the application's folders being on the path already.
KIV_EXPORT void translation_initpaths(void)
{
    g_interfaces.clear();
    g_interfaces_folder.clear();
    if (g_active < 0)
        return;
    Record &r = g_records[(size_t)g_active];
    std::error_code ec;
    fs::path root(r.folder);
    substitute_tree(r, root / "help", 0);
    // Here the folder is exchanged as a whole: the application's "docs" is taken off first and the
    // translated one added. Its subfolders are not treated separately.
    if (fs::is_directory(root / "docs", ec)) {
        short app = 0;
        if (path_sysnameinpath("docs", &app) == 0 && app) {
            path_remove(&g_path_pathlist_search, app, 1);
            r.appdocs = app;
        }
        r.docs = path_register_native((root / "docs").string());
        if (r.docs)
            path_addpath(r.docs, 1, 0);
    }
    substitute_tree(r, root / "content", 0);
    if (fs::is_directory(root / "extras", ec)) {
        substitute_tree(r, root / "extras", 0);
        // The subfolders were substituted above; now "extras" itself is. It is registered before
        // the lookup so that its own id is known and it isn't taken off as the folder to be
        // replaced.
        short own = path_register_native((root / "extras").string());
        short first = 0;
        if (nameinpath("extras", &first) == 0 && first && first != own)
            path_remove(&g_path_pathlist_search, first, 0);
        if (own)
            path_addpath(own, 1, 0);
    }
    std::string folder = r.folder + "/interfaces";
    if (!fs::is_directory(folder, ec))
        return;
    // The file names are listed once here, so translation_getinterfacepath can decide from memory
    // whether a translated interface exists.
    g_interfaces_folder = folder;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec))
            g_interfaces.push_back(it->path().filename().string());
}

KIV_EXPORT symbol *translation_current(void)
{
    // Asked before translation_init has run, this still answers English, so the result is not
    // null.
    if (!g_current)
        g_current = english_symbol();
    return g_current;
}

// Stores the choice for the next start. The loaded table and the search path are not touched, so
// the texts of the running program stay in their language. An unknown name is refused and the
// former choice kept.
KIV_EXPORT long translation_set(symbol *s)
{
    // Null, an empty name and any form of English all store the same English label.
    if (!s || !*s->name || matches(s, S("en"))) {
        g_current = english_symbol();
    } else {
        const Record *found = nullptr;
        for (const Record &r : g_records)
            if (matches(s, r.name)) {
                found = &r;
                break;
            }
        if (!found) {
            error("%s: no such translation", s->name);
            return KIV_ERR_GENERIC;
        }
        g_current = s;
    }
    if (!g_transdict)
        g_transdict = dictionary_new();
    dictionary_appendsym(g_transdict, S("current_translation"), g_current);
    std::string file = prefs_file();
    std::string text;
    if (!file.empty() && prefsfile_tojson(g_transdict, &text))
        prefsfile_writetext(file, text);
    return 0;
}

KIV_EXPORT void translation_getpreferredlanguage(symbol **code, symbol **name)
{
    const char *lang = nullptr;
    // The first variable that is set and not empty decides, in the order of precedence POSIX gives
    // them.
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if ((lang = getenv(var)) && *lang)
            break;
    std::string c;
    // The letters before the first other character form the code: "de_DE.UTF-8" gives "de". "C" is
    // too short and "POSIX" too long for a code, so both end as "en".
    for (const char *p = lang ? lang : ""; isalpha((unsigned char)*p); p++)
        c += (char)tolower((unsigned char)*p);
    if (c.size() < 2 || c.size() > 3)
        c = "en";
    std::string entry = language_entry(c.c_str(), false);
    std::string display = entry;
    if (entry.size() > 2 && entry.front() == '"') {
        // Takes the name out of the quoted label: in "German (de)" the " (" is at index 7,
        // counting the opening quote as 0, so 6 characters from index 1 give German. An unknown
        // language has no quotes, and its code serves as its name.
        size_t paren = entry.rfind(" (");
        display = entry.substr(1, paren == std::string::npos ? entry.size() - 2 : paren - 1);
    }
    if (code)
        *code = S(c.c_str());
    if (name)
        *name = S(display.c_str());
}

// Gives the id of the folder to load an interface file from. The translation's folder is chosen
// just when it holds a file of that name, so a partly translated set is filled up from the
// application's own folder.
KIV_EXPORT long translation_getinterfacepath(const char *filename, short *pathid)
{
    if (!filename || !pathid)
        return KIV_ERR_GENERIC;
    *pathid = 0;
    if (!g_interfaces_folder.empty() &&
        std::find(g_interfaces.begin(), g_interfaces.end(), filename) != g_interfaces.end()) {
        *pathid = path_register_native(g_interfaces_folder);
        return *pathid ? 0 : KIV_ERR_GENERIC;
    }
    std::string app = path_native(path_getapppath());
    std::error_code ec;
    if (app.empty() || !fs::is_directory(app + "/interfaces", ec))
        return KIV_ERR_GENERIC;
    *pathid = path_register_native(app + "/interfaces");
    return *pathid ? 0 : KIV_ERR_GENERIC;
}

void translation_shutdown(void)
{
    if (g_transdict)
        object_free(g_transdict);
    // Cleared so that a later translation_set makes a new dictionary instead of using the freed
    // one.
    g_transdict = nullptr;
}

// ---- the update check ----

namespace {

constexpr size_t kDownloadMax = 16u << 20;

// Filled by the two sinks during the transfer. toobig records why a transfer was broken off, which
// the library's error code alone doesn't tell.
struct Response {
    long status = 0;
    std::string header;
    std::string body;
    bool toobig = false;
};

size_t body_sink(char *data, size_t one, size_t n, void *arg)
{
    Response *r = (Response *)arg;
    // The size is checked before appending, so the body never grows past the limit of 16 MiB.
    if (r->body.size() + one * n > kDownloadMax) {
        r->toobig = true;
        return 0;  // ends the transfer
    }
    r->body.append(data, one * n);
    return one * n;
}

size_t header_sink(char *data, size_t one, size_t n, void *arg)
{
    Response *r = (Response *)arg;
    // Header text beyond the limit is dropped, but the full size is still returned, since any
    // other value would end the transfer.
    if (r->header.size() < 65536)
        r->header.append(data, one * n);
    return one * n;
}

// Only HTTPS reaches the network; file URLs serve local mirrors and tests.
bool fetch(const kiv_curl *curl, std::string url, Response *r)
{
    // A folder of a local mirror answers with its "index.json".
    std::error_code ec;
    if (url.compare(0, 7, "file://") == 0 && fs::is_directory(url.substr(7), ec))
        url += "/index.json";
    if (!curl)
        return false;
    CURL *c = curl->easy_init();
    if (!c)
        return false;
    curl->easy_setopt(c, CURLOPT_URL, url.c_str());
    // Redirects have a narrower list than the first address: a server can send the request on to
    // another HTTPS address, but not to a local file.
    curl->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,file");
    curl->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Both checks are needed: the first verifies the certificate, the second that it was issued
    // for the host being asked.
    curl->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easy_setopt(c, CURLOPT_TIMEOUT, 60L);
    // Keeps the library from using signals for its timeouts, which would not suit a program with
    // several threads.
    curl->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(c, CURLOPT_WRITEFUNCTION, body_sink);
    curl->easy_setopt(c, CURLOPT_WRITEDATA, r);
    curl->easy_setopt(c, CURLOPT_HEADERFUNCTION, header_sink);
    curl->easy_setopt(c, CURLOPT_HEADERDATA, r);
    CURLcode code = curl->easy_perform(c);
    long status = 0;
    curl->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // The scheme string belongs to the handle, so it has to be read before the cleanup below.
    char *scheme = nullptr;
    curl->easy_getinfo(c, CURLINFO_SCHEME, &scheme);
    // A local file has no status of its own: read means 200.
    if (code == CURLE_OK && status == 0 && scheme && !strcasecmp(scheme, "file"))
        status = 200;
    r->status = status;
    curl->easy_cleanup(c);
    if (r->toobig)
        error("translation update: download over %zu bytes refused", kDownloadMax);
    // True means that the transfer finished, not that the server agreed: an answer of 404 is true
    // as well. Callers have to look at status too.
    return code == CURLE_OK;
}

std::string url_part(const std::string &text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned so that bytes above 127 give valid indexes into hex. A space
    // becomes "%20", and a UTF-8 letter of two bytes becomes two such groups.
    for (unsigned char ch : text) {
        if (isalnum(ch) || strchr("-._~", ch))
            out += (char)ch;
        else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

// The file name the server offers after "filename=", when it is a plain
// ".csv" base name; otherwise the record's own name.
std::string download_name(const std::string &header, const std::string &fallback)
{
    size_t at = header.find("filename=");
    if (at == std::string::npos)
        return fallback;
    // Just a name in quotes is accepted. Without a pair of quotes the fallback is taken silently,
    // while a quoted name that is refused is reported.
    size_t q1 = header.find('"', at);
    size_t q2 = q1 == std::string::npos ? q1 : header.find('"', q1 + 1);
    if (q2 == std::string::npos)
        return fallback;
    std::string name = header.substr(q1 + 1, q2 - q1 - 1);
    bool csv = name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0;
    if (!csv || !translation_isplainname(name.c_str())) {
        error("translation update: refusing the file name \"%s\"", name.c_str());
        return fallback;
    }
    return name;
}

void check_language(const std::string &base, symbol *name, int64_t version)
{
    // The name comes from the server and becomes both a folder name and part of a request, so it
    // has to be plain before either is built.
    if (!translation_isplainname(name->name)) {
        error("translation update: refusing the language name \"%s\"", name->name);
        return;
    }
    Record *rec = nullptr;
    for (Record &r : g_records)
        if (matches(name, r.name)) {
            rec = &r;
            break;
        }
    // A translation is fetched just when the offered version is higher than the known one; equal
    // versions count as up to date.
    if (rec && rec->version >= version) {
        post("%s is up to date", name->name);
        return;
    }
    if (!rec) {
        std::string folder = user_translations() + "/" + name->name;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) {
            error("translation update: can't create the folder for %s", name->name);
            return;
        }
        t_dictionary *v = dictionary_new();
        dictionary_appendlong(v, _sym_version, version);
        std::string text;
        if (prefsfile_tojson(v, &text))
            prefsfile_writetext(folder + "/versioninfo.json", text);
        object_free(v);
        g_records.push_back({name, folder, version, {}});
        // Taken after the push, because adding a record may move the whole vector. For the same
        // reason no pointer to a record is kept between calls.
        rec = &g_records.back();
    }
    Response r;
    fetch(curl_load(), base + "/translations/" + url_part(name->name), &r);
    post("translation_updatecallback status %ld", r.status);
    // A body that was broken off for its size may still carry status 200, so toobig is tested as
    // well and nothing of it is written.
    if (r.status != 200 || r.body.empty() || r.toobig)
        return;
    std::string file = download_name(r.header, std::string(rec->name->name) + ".csv");
    // The table goes into the record's folder and is not loaded here; translation_init reads it at
    // the next start if this language is chosen.
    std::string target = rec->folder + "/" + file;
    std::error_code ec;
    if (!fs::exists(target, ec))
        post("no existing %s, creating", file.c_str());
    if (prefsfile_writetext(target, r.body) == 0)
        post("wrote %s", file.c_str());
}

}  // namespace

KIV_EXPORT long translation_checkupdates(const char *baseurl)
{
    if (!baseurl || !*baseurl) {
        error("translation update: no translation server set");
        return KIV_ERR_GENERIC;
    }
    std::string base = baseurl;
    // Trailing slashes are removed so that the paths appended later, which begin with a slash,
    // don't produce a double one.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::error_code ec;
    fs::create_directories(user_translations(), ec);
    if (!fs::is_directory(user_translations(), ec)) {
        error("no translations folder");
        return KIV_ERR_GENERIC;
    }
    // Tested here, before any request, so a missing library ends the check at once.
    const kiv_curl *curl = curl_load();
    if (!curl)
        return KIV_ERR_GENERIC;
    Response r;
    bool ok = fetch(curl, base + "/translations", &r);
    if (!ok && r.status != 200)
        return KIV_ERR_GENERIC;
    post("translation_availcallback status %ld", r.status);
    if (r.status != 200)
        return KIV_ERR_GENERIC;
    // The parser takes a C string and would stop at a zero byte, so a body that contains one is
    // refused rather than read in part.
    t_dictionary *offered =
        r.body.find('\0') == std::string::npos ? dictionary_fromjson(r.body.c_str()) : nullptr;
    if (!offered) {
        error("translation update: the list of translations is not a dictionary");
        return KIV_ERR_GENERIC;
    }
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(offered, &count, &keys);
    for (long i = 0; i < count; i++) {
        atom a;
        // An entry counts just when its value is an integer, the version on offer; other values
        // are passed over and the loop goes on with the next language.
        if (dictionary_getatom(offered, keys[i], &a) != 0 || a.type != ATOM_LONG)
            continue;
        post("%ld, %s: version %ld", i, keys[i]->name, (long)a.value.integer);
        check_language(base, keys[i], a.value.integer);
    }
    // The key list is released through the dictionary it came from, so this must happen before the
    // dictionary is freed.
    if (keys)
        dictionary_freekeys(offered, count, keys);
    object_free(offered);
    return 0;
}
