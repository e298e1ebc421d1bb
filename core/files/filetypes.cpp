// The file-format registry, the sniffers, file kinds and type lists. The
// registry is a list of (extension, type) entries in insertion order with an
// index by type; the first entry of an extension (compared without regard to
// case) answers lookups by extension. Sniffers see at most the first 256 bytes
// of a file, one sniffer per type. Kinds are made on first use and never
// freed. Main thread, no locks.

#include "core/files/filetypes.h"

#include "core/files/path.h"
#include "core/internal/layerhooks.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/locatefile.h"
#include "kiv/pathname.h"
#include "kiv/searchpath.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// This is both the size of FileReader's buffer and the cap both readers apply. A sniffer that asks
// for more is still run, but the length it is passed is at most 256.
constexpr long kSniffBytes = 256;
// Matches whatever byte stands at that position. Patterns are held as unsigned short so that this
// value lies outside the byte range: data goes up to 255, so no literal pattern byte can be
// mistaken for it.
constexpr unsigned short kAny = 65535;
const t_fourcc kFold = FOUR_CHAR_CODE('f', 'o', 'l', 'd');

// One content test. The test function is handed at most "bytes" bytes of data together with the
// pattern; text_test and patcher_binary_test ignore the pattern, mask_test is driven by it.
struct Sniffer {
    t_fourcc type;
    fileformat_sniffer test;
    long bytes;
    std::vector<unsigned short> pattern;
};

// A named group of (extension, type) pairs. Parent and children point at other kinds without
// owning them, and filekind_define keeps the two directions in step. An empty definedfoldername
// means the kind has no folder of its own.
struct Kind {
    symbol *name;
    Kind *parent = nullptr;
    char showextension = 0;
    symbol *definedfoldername;
    std::vector<Kind *> children;
    std::vector<std::pair<symbol *, t_fourcc>> pairs;
    symbol *iconfile;
    void *icon = nullptr;  // the icon image, read on first request and kept
};

// Set at the start of fileformat_init, before the tables are filled, and cleared by
// fileformat_shutdown so that a later call fills them again.
bool s_registry_made = false;
// Never-destroyed containers: entries and kinds live until the process ends.
std::vector<t_fileformat_entry *> &s_entries =
    *new std::vector<t_fileformat_entry *>();  // owned, in insertion order
// Points at the entries s_entries owns. Each list is in insertion order, so its front is the
// extension fileformat_typetofirstsuffix reports for that type.
std::unordered_map<t_fourcc, std::vector<t_fileformat_entry *>> &s_bytype =
    *new std::unordered_map<t_fourcc, std::vector<t_fileformat_entry *>>();
// The order matters: when no types are asked for, sniffers are tried in this order and the first
// match wins. sniff_with holds references into the vector while a test runs, so a test function
// must not install another sniffer.
std::vector<Sniffer> s_sniffers;
std::unordered_map<symbol *, Kind *> &s_kinds = *new std::unordered_map<symbol *, Kind *>();
// Keys are built by pair_key, for example "suff_.txt/type_TEXT" for the kind "textfile". A pair
// belongs to the first kind that claims it.
std::map<std::string, Kind *> &s_kindpairs =
    *new std::map<std::string, Kind *>();  // "suff_%s/type_%s" -> kind

std::string type_text(t_fourcc type)
{
    char text[5];
    fileformat_typetostring(type, text);
    return text;
}

symbol *empty() { return _sym_nothing; }

std::string lowered(const char *s)
{
    std::string out(s ? s : "");
    for (char &c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

std::string suffix_of(const char *name)
{
    char ext[256];
    fileformat_suffix(name, ext);
    return ext;
}

// The extension a text stands for: itself when it starts with '.', else the
// extension of the name.
std::string extension_of(const char *text)
{
    if (!text)
        return std::string();
    return text[0] == '.' ? std::string(text) : suffix_of(text);
}

// The entries by extension, folded to lower case, each list in insertion
// order: every file the path cache indexes asks for its extension's entries.
std::unordered_map<std::string, std::vector<t_fileformat_entry *>> &s_byextension =
    *new std::unordered_map<std::string, std::vector<t_fileformat_entry *>>();

// Folds only A to Z, whatever the locale, so the key made when an entry is added and the key made
// at lookup agree: ".TXT" and ".txt" both become ".txt".
std::string extension_key(const char *extension)
{
    std::string key(extension);
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return key;
}

// Answers null for an empty or unregistered extension. The pointer leads into s_byextension, so
// use it before the registry is added to or shut down.
const std::vector<t_fileformat_entry *> *indexed_of(const std::string &extension)
{
    if (extension.empty())
        return nullptr;
    auto it = s_byextension.find(extension_key(extension.c_str()));
    return it == s_byextension.end() ? nullptr : &it->second;
}

// Returns a copy, so the caller can go on using the list while other registry calls are made; the
// entries themselves are still the registry's.
std::vector<t_fileformat_entry *> entries_of(const std::string &extension)
{
    const std::vector<t_fileformat_entry *> *found = indexed_of(extension);
    return found ? *found : std::vector<t_fileformat_entry *>();
}

// The one route by which the lookups by extension choose between several types: the entry added
// first wins. With the built-in rows ".pat" has both 'kivb' and 'TEXT', and this answers the
// 'kivb' entry.
t_fileformat_entry *first_of(const char *text)
{
    fileformat_init();
    const std::vector<t_fileformat_entry *> *found = indexed_of(extension_of(text));
    return found && !found->empty() ? found->front() : nullptr;
}

// An empty or null list wants every type, as typelist_included defines it.
bool wanted(t_fourcc type, const t_fourcc *types, long count)
{
    return typelist_included(type, types, count);
}

// Looks at all entries of the extension, not just the first, so ".pat" counts as registered for
// 'TEXT' although a lookup by extension answers 'kivb'.
bool registered_for(const std::string &extension, const t_fourcc *types, long count)
{
    if (const std::vector<t_fileformat_entry *> *found = indexed_of(extension))
        for (t_fileformat_entry *e : *found)
            if (wanted(e->type, types, count))
                return true;
    return false;
}

long mask_test(const unsigned char *data, long length, const unsigned short *pattern, long count)
{
    for (long i = 0; i < count && i < length; i++)
        if (pattern[i] != kAny && pattern[i] != data[i])
            return 0;
    return 1;
}

// Both isprint and isspace are given unsigned bytes, as they require. One control byte such as 0
// is enough to reject the data, and so is a byte above 127 in the C locale.
long text_test(const unsigned char *data, long length, const unsigned short *, long)
{
    for (long i = 0; i < length; i++)
        if (!isprint(data[i]) && !isspace(data[i]))
            return 0;
    return 1;
}

// Accepts the five bytes 02 00 00 00 70 or 03 00 00 00 70 at the start. The length is checked
// first, so shorter data is rejected without reading past its end.
long patcher_binary_test(const unsigned char *data, long length, const unsigned short *, long)
{
    return length >= 5 && (data[0] == 2 || data[0] == 3) && data[1] == 0 && data[2] == 0 &&
           data[3] == 0 && data[4] == 0x70;
}

// Builds a mask of literal bytes, then anycount_after wildcards, then more literal bytes. ("FORM",
// 4, "AIF") gives 4 + 4 + 3 = 11 positions, which is the byte count fileformat_init installs with
// it.
std::vector<unsigned short> pattern_of(const char *text, long anycount_after = 0,
                                       const char *more = nullptr)
{
    std::vector<unsigned short> p;
    for (const char *c = text; *c; c++)
        p.push_back((unsigned char)*c);
    for (long i = 0; i < anycount_after; i++)
        p.push_back(kAny);
    for (const char *c = more ? more : ""; *c; c++)
        p.push_back((unsigned char)*c);
    return p;
}

// The first sniffer of a type stays and later ones are dropped silently. As
// fileformat_installsniffer runs fileformat_init first, a caller cannot replace a built-in
// sniffer, only add one for a type that has none.
void install(t_fourcc type, fileformat_sniffer test, long bytes,
             std::vector<unsigned short> pattern)
{
    for (const Sniffer &s : s_sniffers)
        if (s.type == type)
            return;
    s_sniffers.push_back({type, test, bytes, std::move(pattern)});
}

// Offers the data to the sniffers of the wanted types (every sniffer once
// when none are given); read(n) makes at least n bytes available and answers
// how many there are.
template <typename Reader>
long sniff_with(Reader read, t_fourcc *type, const t_fourcc *types, long count)
{
    fileformat_init();
    // Gives -1 when the data cannot be read, else 1 or 0 for the test's answer. The first read
    // makes the bytes available; the second, with a data pointer, only fetches the buffer and its
    // fill. The test gets the smaller of what is there and what it asked for: a 10 byte file
    // offered to a 16 byte sniffer is passed length 10.
    auto offer = [&](const Sniffer &s) {
        long have = read(s.bytes < kSniffBytes ? s.bytes : kSniffBytes);
        if (have < 0)
            return -1L;
        const unsigned char *data = nullptr;
        have = read(-1, &data);
        long n = have < s.bytes ? have : s.bytes;
        return s.test(data, n, s.pattern.data(), (long)s.pattern.size()) ? 1L : 0L;
    };
    // Here the caller's list sets the order, not the order of installation. filetypes_typeof
    // relies on this: for ".pat" it passes 'kivb' before 'TEXT', so the stricter binary test runs
    // first.
    if (types && count > 0) {
        for (long i = 0; i < count; i++)
            for (const Sniffer &s : s_sniffers)
                if (s.type == types[i]) {
                    long r = offer(s);
                    // A failed read ends the whole search, because the other sniffers would read
                    // from the same source. *type is left as it was, here and whenever nothing
                    // matches.
                    if (r < 0)
                        return 0;
                    if (r) {
                        *type = s.type;
                        return 1;
                    }
                }
        return 0;
    }
    // 'TEXT' is installed first, so it gets the first say. Data starting "GIF89a" still reaches
    // the GIF sniffer as long as a byte such as 0 or 1 among the first 16 makes text_test refuse.
    for (const Sniffer &s : s_sniffers) {
        long r = offer(s);
        if (r < 0)
            return 0;
        if (r) {
            *type = s.type;
            return 1;
        }
    }
    return 0;
}

// Reads the head of a file on demand and keeps it, so several sniffers share one open file and
// bytes already read are not read again. filetypes_sniff passes it by std::ref, which keeps a
// single owner of the descriptor.
struct FileReader {
    std::string file;
    // -2 means not opened yet, -1 that open failed. The destructor closes only real descriptors,
    // which are 0 or more.
    int fd = -2;
    std::vector<unsigned char> buffer = std::vector<unsigned char>((size_t)kSniffBytes);
    long have = 0;
    long length = 0;
    ~FileReader()
    {
        if (fd >= 0)
            close(fd);
    }
    long operator()(long want, const unsigned char **data = nullptr)
    {
        // Asking for the pointer neither opens nor reads anything; it reports what earlier calls
        // have gathered.
        if (data) {
            *data = buffer.data();
            return have;
        }
        if (fd == -2) {
            fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st;
            // A directory can be opened for reading, so it has to be turned away here. The
            // descriptor then stays open until the destructor runs, and sniff_with stops at this
            // first -1.
            if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
                return -1;
            length = (long)st.st_size;
        }
        if (fd < 0)
            return -1;
        if (want > kSniffBytes)
            want = kSniffBytes;
        // pread may return fewer bytes than asked for, so this repeats until the wanted count, the
        // file's length or the buffer's end is reached. With 16 bytes already held, a sniffer
        // wanting 4 causes no read; one wanting 40 reads 24 more at offset 16.
        while (have < want && have < length && have < kSniffBytes) {
            size_t room = (size_t)(kSniffBytes - have);
            size_t ask = (size_t)(want - have) < room ? (size_t)(want - have) : room;
            ssize_t n = pread(fd, buffer.data() + have, ask, (off_t)have);
            if (n <= 0)
                break;
            have += (long)n;
        }
        return have;
    }
};

// With make false this is a pure lookup that can answer null. With make true it always answers a
// kind, and a new one gets an icon file named after it: "patcher" gets "patcher_icon.png".
Kind *kind_named(symbol *name, bool make)
{
    auto it = s_kinds.find(name);
    if (it != s_kinds.end())
        return it->second;
    if (!make)
        return nullptr;
    Kind *kind = new Kind();
    kind->name = name;
    kind->definedfoldername = empty();
    char icon[KIV_PATH_MAX];
    snprintf(icon, sizeof icon, "%s_icon.png", name->name);
    kind->iconfile = gensym(icon);
    s_kinds.emplace(name, kind);
    return kind;
}

// The extension goes in exactly as given, with its dot and without case folding. Use this for both
// storing and finding, so that the two always agree on the form.
std::string pair_key(const char *extension, t_fourcc type)
{
    return std::string("suff_") + extension + "/type_" + type_text(type);
}

struct Builtin {
    const char *extension;
    const char *type;
    long flags;
    const char *description;
    const char *kind;
};

// Row order is meaningful where an extension occurs twice: the first row answers lookups by
// extension, so ".pat" and ".help" mean 'kivb' until the content is sniffed. A null description is
// stored as the empty symbol.
const Builtin kBuiltins[] = {
    {".txt", "TEXT", 0, nullptr, "textfile"},
    {".kvo", "iLaX", 0, nullptr, "object"},
    {".app", "APPL", 0, "Application", "application"},
    {".pat", "kivb", 0, nullptr, "patcher"},
    {".kvb", "kivb", 0, nullptr, "patcher"},
    {".pat", "TEXT", 0, nullptr, "patcher"},
    {".kvf", "kv@c", 0, "Collective", "collective"},
    {".help", "kivb", 1, nullptr, "helpfile"},
    {".help", "TEXT", 1, nullptr, "helpfile"},
    {".kivpat", "JSON", 0, "Kiv 5 patcher", "patcher"},
    {".kivhelp", "JSON", 1, "Kiv 5 help file", "helpfile"},
    {".strings", "TEXT", 0, nullptr, "stringsfile"},
    {".akvd", "akvd", 0, "Kiv for Tarsk device", "kivfortarsk"},
    {".kivsnap", "kv@s", 0, "Kiv Snapshot", "kivsnapshot"},
    // Scripts are the program's own kind of code, sorted with it in projects.
    {".js", "TEXT", 0, nullptr, "javascript"},
};

}  // namespace

// ---- type lists --------------------------------------------------------------

KIV_EXPORT short typelist_make(t_fourcc *types, long flags, short *count)
{
    // Appends the types of each group whose flag is set, in table order. There is no capacity
    // argument: with all groups chosen 14 types are written, so the caller's array must have room
    // for those. Adding to the table raises that number.
    static const struct {
        long flag;
        const char *types[6];
    } kGroups[] = {
        {TYPELIST_EXTERNALS, {"iLaX", "kv64"}},
        {TYPELIST_DOCUMENTS, {"JSON", "kivb", "TEXT", "MrlX", "mPrj", "mZip"}},
        {TYPELIST_COLLECTIVES, {"kv@c"}},
        {TYPELIST_DEVICES, {"akvd"}},
        {TYPELIST_SNAPSHOTS_KVS, {"kv@s"}},
        {TYPELIST_GENERATORS, {"mDSP", "mRVL"}},
        {TYPELIST_SNIPPETS, {"mSnp"}},
    };
    short n = 0;
    for (const auto &group : kGroups) {
        if (!(flags & group.flag))
            continue;
        for (const char *t : group.types)
            if (t && types)
                types[n++] = FOUR_CHAR_CODE(t[0], t[1], t[2], t[3]);
    }
    if (count)
        *count = n;
    return n;
}

KIV_EXPORT long typelist_included(t_fourcc type, const t_fourcc *types, long count)
{
    // No list means no restriction, so callers can pass null and 0 to accept every type. A caller
    // whose list may end up empty must handle that case itself, as the answer would be yes for
    // everything.
    if (count < 1 || !types)
        return 1;
    for (long i = 0; i < count; i++)
        if (types[i] == type)
            return 1;
    return 0;
}

// ---- the registry ----------------------------------------------------------------

KIV_EXPORT void fileformat_init(void)
{
    if (s_registry_made)
        return;
    // Must be set before the loop: fileformat_add calls fileformat_init itself, and without the
    // flag the two would call each other without end.
    s_registry_made = true;
    for (const Builtin &b : kBuiltins)
        fileformat_add(gensym(b.extension), gensym(b.type), b.flags,
                       b.description ? gensym(b.description) : nullptr, gensym(b.kind));
    filekind_iconfileforname(_sym_object, gensym("object_icon.png"));
    // These go in after the entries but before any caller's sniffer, which gives the built-in
    // tests precedence both in order and when a type is installed twice.
    install(FOUR_CHAR_CODE('T', 'E', 'X', 'T'), text_test, 16, {});
    install(FOUR_CHAR_CODE('k', 'i', 'v', 'b'), patcher_binary_test, 16, {});
    install(FOUR_CHAR_CODE('k', 'v', '@', 'c'), mask_test, 4, pattern_of("kv@c"));
    install(FOUR_CHAR_CODE('A', 'I', 'F', 'F'), mask_test, 11, pattern_of("FORM", 4, "AIF"));
    install(FOUR_CHAR_CODE('N', 'x', 'T', 'S'), mask_test, 4, pattern_of(".snd"));
    install(FOUR_CHAR_CODE('W', 'A', 'V', 'E'), mask_test, 12, pattern_of("RIFF", 4, "WAVE"));
    install(FOUR_CHAR_CODE('M', 'i', 'd', 'i'), mask_test, 4, pattern_of("MThd"));
    install(FOUR_CHAR_CODE('G', 'I', 'F', 'f'), mask_test, 3, pattern_of("GIF"));
    // JPEG data starts with the start-of-image marker and the first marker of
    // a segment: FF D8 FF.
    install(FOUR_CHAR_CODE('J', 'P', 'E', 'G'), mask_test, 10,
            {0xFF, 0xD8, 0xFF, kAny, kAny, kAny, kAny, kAny, kAny, kAny});
    // The first four bytes are skipped and "moov" must follow at offset 4, so the pattern is 4 + 4
    // = 8 positions long.
    install(FOUR_CHAR_CODE('M', 'o', 'o', 'V'), mask_test, 8, pattern_of("", 4, "moov"));
}

KIV_EXPORT void fileformat_shutdown(void)
{
    // s_entries is the only owner, so the entries are deleted through it alone; the two indexes
    // are then just cleared. Entry pointers handed out by fileformat_getentry dangle from here on.
    for (t_fileformat_entry *e : s_entries)
        delete e;
    s_entries.clear();
    s_byextension.clear();
    s_bytype.clear();
    s_sniffers.clear();
    // Kinds and their pairs stay, only the icons go. When the registry is filled again,
    // filekind_add finds the built-in pairs present and leaves them. The icon pointer is reset so
    // that filekind_nametoicon reads the image anew instead of returning a freed one.
    for (auto &[name, kind] : s_kinds) {
        if (kind->icon && g_layer_hooks.image_free)
            g_layer_hooks.image_free(kind->icon);
        kind->icon = nullptr;
    }
    s_registry_made = false;
}

KIV_EXPORT void fileformat_add(symbol *extension, symbol *type, long flags, symbol *description,
                               symbol *kind)
{
    if (!extension || !type)
        return;
    // Ensures the built-in entries come before the caller's, so a caller adding another type for
    // ".txt" makes the extension ambiguous but does not change which entry comes first.
    fileformat_init();
    t_fourcc code;
    fileformat_symtofiletype(type, &code);
    symbol *desc = description ? description : empty();
    // Extension and type together identify an entry. Adding the same pair again replaces the
    // description but keeps the old flags and position, and it can still assign a kind if the pair
    // has none.
    for (t_fileformat_entry *e : s_entries) {
        if (e->type == code && strcasecmp(e->extension->name, extension->name) == 0) {
            e->description = desc;
            if (kind && kind != empty())
                filekind_add(kind, extension, code, desc);
            return;
        }
    }
    t_fileformat_entry *entry = new t_fileformat_entry{extension, code, flags, desc, 0};
    s_entries.push_back(entry);
    s_byextension[extension_key(extension->name)].push_back(entry);
    s_bytype[code].push_back(entry);
    // From the second type on, every entry of the extension is marked, including those added
    // earlier. fileformat_filetype_foldertest tests the mark on the front entry to decide whether
    // the content must be looked at.
    std::vector<t_fileformat_entry *> same = entries_of(extension->name);
    if (same.size() > 1)
        for (t_fileformat_entry *e : same)
            e->ambiguous = 1;
    if (kind && kind != empty())
        filekind_add(kind, extension, code, desc);
}

KIV_EXPORT void fileformat_message(long argc, atom *argv)
{
    // The arguments are extension, type, flags, description and kind, in that order. The first two
    // are required and must be symbols; the rest may be left off from the end.
    if (argc < 2 || !argv || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return;
    long flags = argc > 2 ? (long)atom_getlong(argv + 2) : 0;
    symbol *description = argc > 3 ? atom_getsym(argv + 3) : empty();
    symbol *kind = argc > 4 ? atom_getsym(argv + 4) : empty();
    fileformat_add(atom_getsym(argv), atom_getsym(argv + 1), flags,
                   description ? description : empty(), kind ? kind : empty());
}

KIV_EXPORT void fileformat_installsniffer(t_fourcc type, fileformat_sniffer test, long bytes,
                                          const unsigned short *pattern, long patterncount)
{
    if (!test)
        return;
    fileformat_init();
    // The pattern is copied, so the caller's array need not outlive the call. A null pattern gives
    // an empty one, whatever patterncount says.
    std::vector<unsigned short> p;
    for (long i = 0; pattern && i < patterncount; i++)
        p.push_back(pattern[i]);
    install(type, test, bytes < 0 ? 0 : bytes, std::move(p));
}

KIV_EXPORT void fileformat_definesniffer(long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    t_fourcc type;
    fileformat_symtofiletype(atom_getsym(argv), &type);
    std::vector<unsigned short> p;
    // Each further argument is one byte position. An integer keeps its low 8 bits, so 300 becomes
    // 44; a symbol gives its first character; "*", an empty symbol or an atom of another type
    // matches any byte. The pattern's length also serves as the number of bytes to read.
    for (long i = 1; i < argc; i++) {
        if (atom_gettype(argv + i) == ATOM_LONG) {
            p.push_back((unsigned short)(atom_getlong(argv + i) & 0xFF));
        } else if (atom_gettype(argv + i) == ATOM_SYM) {
            const char *text = atom_getsym(argv + i)->name;
            p.push_back(*text && *text != '*' ? (unsigned char)*text : kAny);
        } else {
            p.push_back(kAny);
        }
    }
    fileformat_installsniffer(type, mask_test, (long)p.size(), p.data(), (long)p.size());
}

KIV_EXPORT void fileformat_printlist(void)
{
    fileformat_init();
    for (t_fileformat_entry *e : s_entries)
        post("%s -> %s, flags %ld, ambiguous %d", e->extension->name, type_text(e->type).c_str(),
             e->flags, (int)e->ambiguous);
}

KIV_EXPORT long fileformat_getcount(void)
{
    fileformat_init();
    return (long)s_entries.size();
}

KIV_EXPORT t_fileformat_entry *fileformat_getentry(long index)
{
    fileformat_init();
    // Indexes follow insertion order. The entry remains the registry's: it keeps its address while
    // others are added and is deleted at shutdown.
    return index >= 0 && index < (long)s_entries.size() ? s_entries[(size_t)index] : nullptr;
}

// ---- extensions of names -----------------------------------------------------------

KIV_EXPORT void fileformat_suffix(const char *name, char *out)
{
    // The output buffer must hold 256 bytes. The result starts at the last dot and includes it, so
    // "a.tar.gz" gives ".gz". A name that starts with its only dot, such as ".profile", is
    // returned whole, unlike in fileformat_divide.
    if (!out)
        return;
    *out = 0;
    const char *dot = name ? strrchr(name, '.') : nullptr;
    if (dot)
        strncpy_zero(out, dot, 256);
}

KIV_EXPORT void fileformat_suffix2(const char *name, char *out)
{
    if (!out)
        return;
    *out = 0;
    if (!name)
        return;
    // Gives the last two extensions together: "a.kivpat.xml" gives ".kivpat.xml", while "a.xml"
    // gives an empty string. Only the first 255 characters of the name are considered.
    std::string n(name, strnlen(name, 255));
    size_t last = n.rfind('.');
    // A last dot at index 0 has to leave here, because last - 1 would wrap round to the largest
    // size_t and the search would find the same dot again.
    if (last == std::string::npos || last == 0)
        return;
    size_t before = n.rfind('.', last - 1);
    if (before == std::string::npos)
        return;
    strncpy_zero(out, n.c_str() + before, 256);
}

KIV_EXPORT void fileformat_divide(const char *name, char *extension, char *base)
{
    std::string n(name ? name : "");
    size_t dot = n.rfind('.');
    // A leading dot does not start an extension here. "a.tar.gz" divides into "a.tar" and ".gz";
    // ".profile" has an empty extension and is all base. The extension buffer must hold 256 bytes
    // and the base buffer KIV_PATH_MAX.
    if (dot == std::string::npos || dot == 0)
        dot = n.size();
    if (extension)
        strncpy_zero(extension, n.c_str() + dot, 256);
    if (base)
        strncpy_zero(base, n.substr(0, dot).c_str(), KIV_PATH_MAX);
}

KIV_EXPORT t_fourcc fileformat_suffixtotype(const char *extension)
{
    t_fileformat_entry *e = first_of(extension);
    return e ? e->type : 0;
}

KIV_EXPORT symbol *fileformat_suffixtodesc(const char *extension)
{
    t_fileformat_entry *e = first_of(extension);
    return e ? e->description : nullptr;
}

KIV_EXPORT long fileformat_subok(const char *extension)
{
    t_fileformat_entry *e = first_of(extension);
    // An unregistered extension answers 0 too, so 0 does not by itself mean a help file.
    return e && !(e->flags & FILEFORMAT_FLAG_HELP) ? 1 : 0;
}

KIV_EXPORT long fileformat_suffixflags(const char *name)
{
    t_fileformat_entry *e = first_of(name);
    return e ? e->flags : 0;
}

KIV_EXPORT long fileformat_type(const char *name, t_fourcc *type)
{
    if (!s_registry_made)
        fileformat_init();
    std::string ext = lowered(suffix_of(name).c_str());
    // The return value tells only whether the name has an extension. One that is not registered
    // still answers 1, with *type set to 0.
    if (ext.empty())
        return 0;
    t_fileformat_entry *e = first_of(ext.c_str());
    if (type)
        *type = e ? e->type : 0;
    return 1;
}

KIV_EXPORT long fileformat_typetosuffix_description(t_fourcc type, symbol ***extensions,
                                                    symbol ***descriptions, long *count)
{
    fileformat_init();
    auto it = s_bytype.find(type);
    long n = it == s_bytype.end() ? 0 : (long)it->second.size();
    if (count)
        *count = n;
    // The two arrays run in parallel and belong to the caller, who must free them. For a type
    // without entries they are null and the count is 0. With just the built-in rows 'kivb' gives
    // three extensions: ".pat", ".kvb" and ".help".
    if (extensions)
        *extensions =
            n ? (symbol **)sysmem_newptr((t_ptr_size)(n * (long)sizeof(symbol *))) : nullptr;
    if (descriptions)
        *descriptions =
            n ? (symbol **)sysmem_newptr((t_ptr_size)(n * (long)sizeof(symbol *))) : nullptr;
    for (long i = 0; i < n; i++) {
        if (extensions && *extensions)
            (*extensions)[i] = it->second[(size_t)i]->extension;
        if (descriptions && *descriptions)
            (*descriptions)[i] = it->second[(size_t)i]->description;
    }
    return n;
}

KIV_EXPORT long fileformat_typetosuffix(t_fourcc type, symbol ***extensions, long *count)
{
    return fileformat_typetosuffix_description(type, extensions, nullptr, count);
}

KIV_EXPORT void fileformat_typetofirstsuffix(t_fourcc type, symbol **out)
{
    fileformat_init();
    if (!out)
        return;
    // An unknown type gives the empty symbol, never null, so callers can read its name without a
    // check.
    auto it = s_bytype.find(type);
    *out = it == s_bytype.end() || it->second.empty() ? empty() : it->second.front()->extension;
}

KIV_EXPORT long fileformat_suffixcouldmap(const char *name, t_fourcc type)
{
    fileformat_init();
    std::string ext = suffix_of(name);
    // A name without an extension could be of any type, so it answers 1; otherwise one of the
    // extension's entries must have this type.
    return ext.empty() || registered_for(lowered(ext.c_str()), &type, 1) ? 1 : 0;
}

KIV_EXPORT long fileformat_match(const char *name, const t_fourcc *types, long count, char *base,
                                 t_fourcc *type)
{
    t_fileformat_entry *e = first_of(name);
    // Only the first entry of the extension is compared. "x.pat" does not match a list holding
    // only 'TEXT', although ".pat" is registered for it as well.
    if (!e || !typelist_included(e->type, types, count))
        return 0;
    if (base)
        fileformat_divide(name, nullptr, base);
    if (type)
        *type = e->type;
    return 1;
}

KIV_EXPORT void fileformat_typesuffix(const char *name, char *out, const t_fourcc *types,
                                      long count)
{
    if (!out)
        return;
    *out = 0;
    fileformat_init();
    std::string ext = suffix_of(name);
    if (ext.empty())
        return;
    bool single = registered_for(ext, types, count);
    // For ".xml" the double extension is preferred if it is itself registered for the wanted
    // types. With ".kivpat.xml" registered, "a.kivpat.xml" gives that and not ".xml"; the plain
    // extension is the fallback.
    if (strcasecmp(ext.c_str(), ".xml") == 0) {
        char twice[256];
        fileformat_suffix2(name, twice);
        if (*twice && registered_for(twice, types, count)) {
            strncpy_zero(out, twice, 256);
            return;
        }
    }
    if (single)
        strncpy_zero(out, ext.c_str(), 256);
}

KIV_EXPORT void fileformat_stripsuffixnosub(char *name, const t_fourcc *types, long count,
                                            long force)
{
    if (!name)
        return;
    char ext[256];
    fileformat_typesuffix(name, ext, types, count);
    if (!*ext)
        return;
    // Help extensions stay on unless forced, so "a.kivhelp" and "a.kivpat" do not both shrink to
    // "a".
    if (!force && (fileformat_suffixflags(ext) & FILEFORMAT_FLAG_HELP))
        return;
    // Cuts the caller's buffer in place. The extension is the tail of the name, so the difference
    // of the lengths is where it begins: "a.kivpat" is 8 characters less 7, leaving "a".
    name[strlen(name) - strlen(ext)] = 0;
}

KIV_EXPORT void fileformat_stripsuffix(char *name, const t_fourcc *types, long count)
{
    fileformat_stripsuffixnosub(name, types, count, 0);
}

KIV_EXPORT void fileformat_symtofiletype(symbol *s, t_fourcc *out)
{
    if (!out)
        return;
    const char *text = s && s->name ? s->name : "";
    // Short names are padded with spaces and long ones cut to four characters, so "GIF" becomes
    // 'GIF '. A null or empty symbol gives four spaces, which is not the 0 that stands for no type
    // elsewhere.
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text[i]; i++)
        c[i] = text[i];
    *out = FOUR_CHAR_CODE((unsigned char)c[0], (unsigned char)c[1], (unsigned char)c[2],
                          (unsigned char)c[3]);
}

KIV_EXPORT void fileformat_filetypetosym(t_fourcc type, symbol **out)
{
    if (!out)
        return;
    char text[5];
    fileformat_typetostring(type, text);
    // Removes the padding fileformat_symtofiletype adds, so 'GIF ' goes back to "GIF". Only
    // trailing spaces are dropped; one inside the text stays.
    for (int i = 3; i >= 0 && text[i] == ' '; i--)
        text[i] = 0;
    *out = gensym(text);
}

KIV_EXPORT void fileformat_typetostring(t_fourcc type, char *out)
{
    if (!out)
        return;
    // The highest byte is the first character, and the terminator makes five bytes, so the output
    // buffer must hold 5.
    out[0] = (char)(type >> 24);
    out[1] = (char)(type >> 16);
    out[2] = (char)(type >> 8);
    out[3] = (char)type;
    out[4] = 0;
}

// ---- sniffing and file types -------------------------------------------------------

t_fourcc filetypes_sniff(const std::string &file, const t_fourcc *types, long count)
{
    FileReader reader;
    reader.file = file;
    t_fourcc type = 0;
    return sniff_with(std::ref(reader), &type, types, count) ? type : 0;
}

t_fourcc filetypes_typeof(const std::string &folder, const std::string &name, bool isdir,
                          const t_fourcc *types, long count, bool sniff)
{
    fileformat_init();
    // A directory with a package name goes on and is typed by its extension like a file. It is
    // never sniffed, though, since it has no content of its own to read.
    if (isdir && !path_ispackagename(name))
        return kFold;
    std::string file = (std::filesystem::path(folder) / name).string();
    std::string ext = lowered(suffix_of(name.c_str()).c_str());
    std::vector<t_fileformat_entry *> entries = entries_of(ext);
    if (entries.empty())
        return sniff && !isdir ? filetypes_sniff(file, types, count) : 0;
    std::vector<t_fourcc> candidates;
    for (t_fileformat_entry *e : entries)
        if (types && count > 0 ? typelist_included(e->type, types, count) : true)
            candidates.push_back(e->type);
    // The extension is known but has none of the wanted types. The first entry's type is returned
    // all the same, so the result may lie outside the list and the caller has to compare it.
    if (candidates.empty())
        return entries.front()->type;
    // The file is opened only if the wanted types leave a choice. For "a.pat" with just 'TEXT'
    // wanted there is one candidate, which is returned unread; with both types wanted the content
    // decides, and the first candidate stands if no sniffer matches.
    if (candidates.size() > 1 && sniff && !isdir) {
        t_fourcc hit = filetypes_sniff(file, candidates.data(), (long)candidates.size());
        if (hit)
            return hit;
    }
    return candidates.front();
}

KIV_EXPORT long fileformat_sniff(const char *name, short path, t_fourcc *type,
                                 const t_fourcc *types, long count)
{
    std::string folder = path_native(path);
    if (!name || !type || folder.empty())
        return 0;
    t_fourcc hit = filetypes_sniff((std::filesystem::path(folder) / name).string(), types, count);
    // *type is written only on a match. fileformat_filetype_foldertest depends on this, as its
    // type remains 0 when sniffing fails.
    if (hit)
        *type = hit;
    return hit ? 1 : 0;
}

KIV_EXPORT long fileformat_sniffdata(const void *data, long length, t_fourcc *type,
                                     const t_fourcc *types, long count)
{
    if (!data || length < 0 || !type)
        return 0;
    const unsigned char *bytes = (const unsigned char *)data;
    long have = length < kSniffBytes ? length : kSniffBytes;
    // The data is already in memory, so the wanted count is ignored and each call reports all of
    // it, up to the sniffing limit.
    auto reader = [&](long, const unsigned char **out = nullptr) {
        if (out)
            *out = bytes;
        return have;
    };
    return sniff_with(reader, type, types, count);
}

KIV_EXPORT long fileformat_filetype(const char *name, short path, t_fourcc *type,
                                    const t_fourcc *types, long count, long sniff)
{
    return fileformat_filetype_foldertest(name, path, type, types, count, sniff, 1);
}

KIV_EXPORT long fileformat_filetype_foldertest(const char *name, short path, t_fourcc *type,
                                               const t_fourcc *types, long count, long sniff,
                                               long foldertest)
{
    if (!name || !type)
        return 0;
    *type = 0;
    std::string folder = path_native(path);
    bool isdir = false;
    if (foldertest && !folder.empty()) {
        struct stat st;
        isdir =
            stat((std::filesystem::path(folder) / name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (isdir && !path_ispackagename(name)) {
            *type = kFold;
            return 1;
        }
    }
    std::string ext = suffix_of(name);
    if (ext.empty()) {
        if (!sniff || isdir)
            return 0;
        return fileformat_sniff(name, path, type, types, count);
    }
    std::vector<t_fileformat_entry *> entries = entries_of(lowered(ext.c_str()));
    // An extension without entries still counts as a result: without sniffing the answer is 1 with
    // *type left at 0, so callers must look at the type as well as at the return value.
    if (entries.empty()) {
        if (sniff && !isdir)
            return fileformat_sniff(name, path, type, types, count);
        return 1;
    }
    if (entries.front()->ambiguous && sniff && !isdir) {
        // All types of the extension are offered, not the caller's list, which this function uses
        // only for names without a registered extension. If none matches, the first entry's type
        // is taken below.
        std::vector<t_fourcc> all;
        for (t_fileformat_entry *e : entries)
            all.push_back(e->type);
        if (fileformat_sniff(name, path, type, all.data(), (long)all.size()))
            return 1;
    }
    *type = entries.front()->type;
    return 1;
}

KIV_EXPORT long fileformat_ispkg(const char *name, short path, char *extension, t_fourcc *type)
{
    std::string folder = path_native(path);
    struct stat st;
    // Both the name and the disk must agree: the name has to be a package name and the item has to
    // be a directory.
    if (!name || folder.empty() || !path_ispackagename(name) ||
        stat((std::filesystem::path(folder) / name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    if (extension)
        strncpy_zero(extension, suffix_of(name).c_str(), 256);
    if (type)
        *type = fileformat_suffixtotype(name);
    return 1;
}

// ---- file kinds ------------------------------------------------------------------

KIV_EXPORT void filekind_add(symbol *kind, symbol *extension, t_fourcc type, symbol *)
{
    if (!kind || !extension || kind == empty())
        return;
    Kind *k = kind_named(kind, true);
    std::string key = pair_key(extension->name, type);
    // The first kind to claim a pair keeps it, and the pair is not added to the later kind's list
    // either. That keeps s_kindpairs and the pairs lists in agreement.
    if (s_kindpairs.count(key))
        return;
    s_kindpairs.emplace(key, k);
    k->pairs.emplace_back(extension, type);
}

KIV_EXPORT void filekind_define(long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM || !*atom_getsym(argv)->name)
        return;
    Kind *kind = kind_named(atom_getsym(argv), true);
    // Arguments after the name are read as key and value, with or without a leading "@" on the
    // key. A known key also skips its value by the extra i++; an unknown one does not, so its
    // value is then looked at as a key. A last key without a value is ignored.
    for (long i = 1; i + 1 < argc; i++) {
        if (atom_gettype(argv + i) != ATOM_SYM)
            continue;
        const char *key = atom_getsym(argv + i)->name;
        if (*key == '@')
            key++;
        atom *value = argv + i + 1;
        if (strcmp(key, "parent") == 0 && atom_gettype(value) == ATOM_SYM) {
            // The parent must already be defined; an unknown one is ignored rather than made, and
            // a kind cannot be its own parent.
            Kind *parent = kind_named(atom_getsym(value), false);
            if (parent && parent != kind) {
                if (kind->parent) {
                    // Leaves the old parent's list first, so a kind is in at most one children
                    // list. Defining it again with the same parent moves it to the end rather than
                    // listing it twice.
                    auto &siblings = kind->parent->children;
                    siblings.erase(std::remove(siblings.begin(), siblings.end(), kind),
                                   siblings.end());
                }
                kind->parent = parent;
                parent->children.push_back(kind);
            }
            i++;
        } else if (strcmp(key, "showextension") == 0) {
            kind->showextension = atom_getlong(value) ? 1 : 0;
            i++;
        } else if (strcmp(key, "folder") == 0 && atom_gettype(value) == ATOM_SYM) {
            kind->definedfoldername = atom_getsym(value);
            i++;
        }
    }
}

KIV_EXPORT void filekind_dump(void)
{
    post("current kind mappings:");
    for (auto &[key, kind] : s_kindpairs)
        post(" %s -> %s", key.c_str(), kind->name->name);
}

KIV_EXPORT long filekind_getname(const char *name, short path, symbol **kind)
{
    if (!name || !kind)
        return -1;
    t_fourcc type = 0;
    fileformat_filetype(name, path, &type, nullptr, 0, 1);
    char ext[256];
    // Asks for the extension as registered for the type just found, which can be a double one such
    // as ".kivpat.xml". If that gives nothing, the plain last extension is used for the key.
    fileformat_typesuffix(name, ext, &type, 1);
    if (!*ext)
        fileformat_suffix(name, ext);
    std::string key = pair_key(lowered(ext).c_str(), type);
    auto it = s_kindpairs.find(key);
    // *kind is filled in even on failure, with the general "folder" or "file", so a caller may
    // show it without looking at the return value.
    if (it == s_kindpairs.end()) {
        *kind = gensym(type == kFold ? "folder" : "file");
        return -1;
    }
    Kind *found = it->second;
    if (!found->children.empty()) {
        std::filesystem::path folder(path_native(path));
        // A child kind replaces the found one if the file lies in the child's folder. The file's
        // own folder and up to three above it are compared by exact name, nearest first: for
        // /a/media/b/c that is c, b, media and a. Only direct children are considered.
        for (int level = 0; level < 4 && !folder.empty() && folder != folder.root_path(); level++) {
            std::string last = folder.filename().string();
            for (Kind *child : found->children)
                if (child->definedfoldername != empty() && last == child->definedfoldername->name) {
                    *kind = child->name;
                    return 0;
                }
            folder = folder.parent_path();
        }
    }
    *kind = found->name;
    return 0;
}

KIV_EXPORT long filekind_getname_fromfilename(const char *name, t_fourcc type, symbol **kind)
{
    // Set first, so that *kind holds a usable value on the -1 returns as well.
    if (kind)
        *kind = _sym_file;
    std::string ext = lowered(suffix_of(name).c_str());
    t_fourcc registered = ext.empty() ? 0 : fileformat_suffixtotype(ext.c_str());
    // Works from the name alone, without touching the disk. A registered extension overrules the
    // type passed in: "a.pat" with 'TEXT' is looked up as 'kivb'. Otherwise the type supplies the
    // extension: "notes" with 'TEXT' uses ".txt" and so finds "textfile".
    if (registered) {
        type = registered;
    } else if (type) {
        symbol *first;
        fileformat_typetofirstsuffix(type, &first);
        if (*first->name)
            ext = first->name;
    }
    if (!type)
        return -1;
    auto it = s_kindpairs.find(pair_key(ext.c_str(), type));
    if (it == s_kindpairs.end())
        return -1;
    if (kind)
        *kind = it->second->name;
    return 0;
}

KIV_EXPORT void filekind_suffixtokindname(symbol *extension, symbol *typetext, symbol **out)
{
    if (!out)
        return;
    // The extension must be spelled as it was when the pair was added, with its dot, since it goes
    // into the key unfolded. A pair without a kind gives the empty symbol.
    t_fourcc type;
    fileformat_symtofiletype(typetext, &type);
    auto it = s_kindpairs.find(pair_key(extension ? extension->name : "", type));
    *out = it == s_kindpairs.end() ? empty() : it->second->name;
}

KIV_EXPORT long filekind_getfiletypes(symbol *kind, long *count, t_fourcc **types, char *allocated)
{
    Kind *k = kind ? kind_named(kind, false) : nullptr;
    if (!k || !count || !types)
        return -1;
    *count = (long)k->pairs.size();
    *types =
        (t_fourcc *)sysmem_newptr((t_ptr_size)((*count ? *count : 1) * (long)sizeof(t_fourcc)));
    // One type per pair, repeats included: the built-in "patcher" gives 'kivb', 'kivb', 'TEXT' and
    // 'JSON', as ".pat" and ".kvb" share a type.
    for (long i = 0; i < *count && *types; i++)
        (*types)[i] = k->pairs[(size_t)i].second;
    if (allocated)
        *allocated = 1;
    return 0;
}

KIV_EXPORT void filekind_iconfileforname(symbol *kind, symbol *file)
{
    // Changes existing kinds only; an unknown name is ignored. An icon already read is kept, so
    // the new file counts only if it is set before the first request or after a shutdown.
    if (Kind *k = kind ? kind_named(kind, false) : nullptr)
        if (file)
            k->iconfile = file;
}

namespace {

// The "fileicons" folder inside the search path's "interfaces" folder. Found
// once; a failed lookup (before the search path is built) is tried again.
bool fileicons_folder(short *out)
{
    static short folder = 0;
    static bool found = false;
    if (!found) {
        short interfaces = 0;
        char native[KIV_PATH_MAX];
        if (path_sysnameinpath("interfaces", &interfaces) != 0 ||
            path_tonativefolder(interfaces, native, sizeof native) != 0)
            return false;
        std::string icons = std::string(native) + "/fileicons";
        if (path_fromnativefolder(icons.c_str(), &folder) != 0)
            return false;
        // Set only once both lookups have succeeded, so the folder id is never served from a
        // failed attempt.
        found = true;
    }
    *out = folder;
    return true;
}

void *read_icon(const char *file)
{
    short folder = 0;
    // The image hook belongs to another layer and may not be filled; then there are simply no
    // icons.
    if (!g_layer_hooks.image_fromfile || !fileicons_folder(&folder))
        return nullptr;
    return g_layer_hooks.image_fromfile(file, folder);
}

}  // namespace

KIV_EXPORT void *filekind_nametoicon(symbol *kind)
{
    Kind *k = kind && kind->name[0] ? kind_named(kind, false) : nullptr;
    if (k) {
        // The kind keeps this image and fileformat_shutdown frees it, so the caller must not. A
        // failed read leaves null behind, and the next request tries again.
        if (!k->icon)
            k->icon = read_icon(k->iconfile->name);
        return k->icon;
    }
    // Not a kind: the image of that name, the caller's to free.
    char file[KIV_PATH_MAX];
    snprintf(file, sizeof file, "%s_icon.png", kind && kind->name[0] ? kind->name : "bogus");
    return read_icon(file);
}

KIV_EXPORT symbol *filekind_getparent(symbol *kind)
{
    Kind *k = kind ? kind_named(kind, false) : nullptr;
    return k && k->parent ? k->parent->name : empty();
}

KIV_EXPORT symbol *filekind_geticonfile(symbol *kind)
{
    Kind *k = kind ? kind_named(kind, false) : nullptr;
    return k ? k->iconfile : empty();
}

KIV_EXPORT short filekind_getdefinedpath(symbol *kind)
{
    Kind *k = kind ? kind_named(kind, false) : nullptr;
    short id = 0;
    // Returns 0 both for a kind without a folder and for a folder that is not found in the search
    // path.
    if (!k || k->definedfoldername == empty() ||
        path_sysnameinpath(k->definedfoldername->name, &id) != 0)
        return 0;
    return id;
}
