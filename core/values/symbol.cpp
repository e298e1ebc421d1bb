// The symbol table: the built-in names in a static array reached through a
// small open-addressed index that never changes after start-up, and every
// other name in chains of records carved from blocks. Lookups take no lock:
// a new record is completely written before the release store that makes it
// its chain's head, and readers follow heads and links with acquire loads.
// Only creation takes the symbol mutex, and looks again under it.

#include "core/values/symbol.h"

#include "kiv/console.h"
#include "kiv/strings.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// A record made at run time: the two exported fields, then the chain link,
// which is written once before the record is published and never again. The
// rest lets a lookup settle on the record's own cache line: a fold of the
// table hash, a hash of the whole text (which tells apart names that share
// their first 8 characters) and the first 16 bytes of the text, zero-padded.
constexpr size_t kHeadBytes = 16;
struct RunSymbol {
    symbol sym;
    std::atomic<RunSymbol *> next;
    uint32_t hashfold;
    uint32_t fullhash;
    char head[kHeadBytes];
};
static_assert(sizeof(RunSymbol) == 48, "a run-time record is six words");
static_assert(std::atomic<RunSymbol *>::is_always_lock_free);

constexpr size_t kRecordBlockBytes = 3840;  // 80 records
constexpr size_t kRecordsPerBlock = kRecordBlockBytes / sizeof(RunSymbol);
constexpr size_t kNameBlockBytes = 32768;
constexpr size_t kChainHeads = 32768;  // the last 19 stay null

// The hash of at most 8 bytes of the name: h = (h + c) * c for each byte c,
// from h = 1, wrapping, bytes taken as signed (128..255 count as -128..-1).
// "obj:" names of 9 or more characters hash their last 8 instead.
inline uint64_t hash_name(const char *name)
{
    const char *t = name;
    if (name[0] == 'o' && name[1] == 'b' && name[2] == 'j' && name[3] == ':') {
        size_t n = strlen(name);
        if (n >= 9)
            t = name + n - 8;
    }
    uint64_t h = 1;
    for (int i = 0; i < 8 && t[i]; i++) {
        uint64_t c = (uint64_t)(int64_t)(signed char)t[i];
        h = (h + c) * c;
    }
    return h;
}

const char *const kBuiltinNames[kSymbolBuiltinCount - 1] = {
#include "core/values/symbol_builtins.inc"
};

symbol s_builtins[kSymbolBuiltinCount];

// The built-in index: each slot holds a built-in record and the hash of its
// name, and a bitmap of the taken slots lets most other names skip the index
// after one bit test. Written once by table_build, then only read.
struct IndexSlot {
    symbol *sym;
    uint64_t hash;
};
IndexSlot s_mess_sym_stat[kSymbolIndexSlots];
uint64_t s_stat_taken[(kSymbolIndexSlots + 63) / 64];

// The chain heads of the run-time table; set up once by table_build.
std::atomic<RunSymbol *> *s_mess_sym_hash = nullptr;

// Records made so far: a lookup that missed before the symbol mutex was
// taken still misses under it when none was made in between.
std::atomic<uint64_t> s_records_made{0};

// Cursors into the current record and name blocks; guarded by the symbol mutex.
RunSymbol *s_record_next = nullptr;
RunSymbol *s_record_end = nullptr;
char *s_name_next = nullptr;
char *s_name_end = nullptr;

// Plain and static: it exists before the first name is made, so taking it
// costs no check of whether it was made yet.
constinit std::mutex g_symtab_lock;

// The three context digits packed into one word (so a reader never sees half
// an update), and the "---" substitution switch.
std::atomic<uint32_t> s_mess_context_sn{'0' | '0' << 8 | '0' << 16};
std::atomic<long> s_mess_context_inuse{0};

std::mutex s_build_mutex;
std::atomic<bool> s_table_ready{false};

bool table_build_locked()
{
    s_name_next = sysmem_newptrclear(kNameBlockBytes);
    if (!s_name_next) {
        debug_printf("no space for symtab");
        return false;
    }
    s_name_end = s_name_next + kNameBlockBytes;
    // Record blocks need no clearing: record_make writes every field of a
    // record before it is published.
    s_record_next = reinterpret_cast<RunSymbol *>(sysmem_newptr(kRecordBlockBytes));
    if (!s_record_next) {
        debug_printf("no space for symtab 2");
        return false;
    }
    s_record_end = s_record_next + kRecordsPerBlock;
    void *heads = sysmem_newptrclear(kChainHeads * sizeof(std::atomic<RunSymbol *>));
    if (!heads) {
        debug_printf("no space for symtab 3");
        return false;
    }
    // The cleared block already holds null heads (a lock-free atomic pointer
    // is the plain word), so one write per page is enough: start-up's names
    // reach every page, and a page first read would fault twice, once for
    // the shared zero page and again for the first head stored in it.
    static_assert(sizeof(std::atomic<RunSymbol *>) == sizeof(RunSymbol *));
    s_mess_sym_hash = static_cast<std::atomic<RunSymbol *> *>(heads);
    constexpr size_t kHeadsPerPage = 4096 / sizeof(std::atomic<RunSymbol *>);
    for (size_t i = 0; i < kChainHeads; i += kHeadsPerPage)
        s_mess_sym_hash[i].store(nullptr, std::memory_order_relaxed);

    for (int i = 0; i < kSymbolBuiltinCount - 1; i++)
        s_builtins[i] = symbol{kBuiltinNames[i], nullptr};
    s_builtins[kSymbolBuiltinCount - 1] = symbol{"", nullptr};

    for (symbol &b : s_builtins) {
        uint64_t h = hash_name(b.name);
        uint64_t slot = h % kSymbolIndexSlots;
        while (s_mess_sym_stat[slot].sym)
            slot = slot + 1 == kSymbolIndexSlots ? 0 : slot + 1;
        s_mess_sym_stat[slot] = IndexSlot{&b, h};
        s_stat_taken[slot / 64] |= 1ull << (slot % 64);
    }
    // "a" to "f" close the built-in list, just before the empty symbol.
    for (int i = 0; i < 6; i++)
        g_kiv_ports[i] = &s_builtins[kSymbolBuiltinCount - 7 + i];
    return true;
}

// Builds the tables once, whichever thread asks first. The table cannot work
// without its first blocks, so a failed start leaves it unbuilt and gensym
// answers null.
__attribute__((noinline)) bool table_build()
{
    std::lock_guard<std::mutex> guard(s_build_mutex);
    if (!s_table_ready.load(std::memory_order_relaxed) && table_build_locked())
        s_table_ready.store(true, std::memory_order_release);
    return s_table_ready.load(std::memory_order_relaxed);
}

inline bool table_ready() { return s_table_ready.load(std::memory_order_acquire) || table_build(); }

// Most names are short: compare them in line, and leave long tails to strcmp.
inline bool same_text(const char *a, const char *b)
{
    for (size_t i = 0; i < kHeadBytes; i++) {
        if (a[i] != b[i])
            return false;
        if (!a[i])
            return true;
    }
    return strcmp(a + kHeadBytes, b + kHeadBytes) == 0;
}

// The record's text equals the name: its head holds the first 16 bytes (and
// the terminator of a shorter text), the name block only the rest is needed.
inline bool record_has_text(const RunSymbol *r, const char *name)
{
    for (size_t i = 0; i < kHeadBytes; i++) {
        if (r->head[i] != name[i])
            return false;
        if (!name[i])
            return true;
    }
    return strcmp(r->sym.name + kHeadBytes, name + kHeadBytes) == 0;
}

inline uint32_t hash_fold(uint64_t h) { return (uint32_t)(h ^ h >> 32); }

// FNV-1a over the whole text.
uint32_t full_hash(const char *name)
{
    uint32_t f = 2166136261u;
    for (const unsigned char *p = (const unsigned char *)name; *p; p++)
        f = (f ^ *p) * 16777619u;
    return f;
}

symbol *lookup_hashed(const char *name, uint64_t h)
{
    uint64_t slot = h % kSymbolIndexSlots;
    // The chain head is read first so that its load overlaps the index probe.
    RunSymbol *r = s_mess_sym_hash[h % kSymbolChains].load(std::memory_order_acquire);
    if (s_stat_taken[slot / 64] >> (slot % 64) & 1) {
        while (symbol *b = s_mess_sym_stat[slot].sym) {
            if (s_mess_sym_stat[slot].hash == h && same_text(b->name, name))
                return b;
            slot = slot + 1 == kSymbolIndexSlots ? 0 : slot + 1;
        }
    }
    uint32_t fold = hash_fold(h);
    for (; r; r = r->next.load(std::memory_order_acquire)) {
        if (r->hashfold == fold) {
            if (record_has_text(r, name))
                return &r->sym;
            break;
        }
    }
    if (!r)
        return nullptr;
    // The chain holds other names with the same first 8 characters: hash the
    // whole text once to pass over them without comparing.
    uint32_t full = full_hash(name);
    while ((r = r->next.load(std::memory_order_acquire))) {
        if (r->hashfold == fold && r->fullhash == full && record_has_text(r, name))
            return &r->sym;
    }
    return nullptr;
}

// Makes the record for a name of len characters (len <= kSymbolMaxLength) and
// hash h at the head of its chain. The caller holds the symbol mutex and has
// looked again under it.
symbol *record_make(const char *name, size_t len, uint64_t h)
{
    if (s_record_next == s_record_end) {
        RunSymbol *block = reinterpret_cast<RunSymbol *>(sysmem_newptr(kRecordBlockBytes));
        if (!block) {
            debug_printf("no space for new symbol");
            return nullptr;
        }
        s_record_next = block;
        s_record_end = block + kRecordsPerBlock;
    }
    size_t n = len + 1;
    if ((size_t)(s_name_end - s_name_next) < n) {
        char *block = sysmem_newptrclear(kNameBlockBytes);
        if (!block) {
            debug_printf("no space for new string");
            return nullptr;
        }
        s_name_next = block;
        s_name_end = block + kNameBlockBytes;
    }
    char *text = s_name_next;
    memcpy(text, name, len);
    text[len] = 0;
    s_name_next += n;

    std::atomic<RunSymbol *> &head = s_mess_sym_hash[h % kSymbolChains];
    RunSymbol *r = new (s_record_next)
        RunSymbol{symbol{text, nullptr}, {nullptr}, hash_fold(h), full_hash(text), {}};
    memcpy(r->head, text, n < kHeadBytes ? n : kHeadBytes);
    r->next.store(head.load(std::memory_order_relaxed), std::memory_order_relaxed);
    // Publishes the complete record: a reader that sees it as the head sees its
    // text, its cleared thing and its link.
    head.store(r, std::memory_order_release);
    s_record_next++;
    // Released after the head: a thread that reads this count sees the record.
    s_records_made.store(s_records_made.load(std::memory_order_relaxed) + 1,
                         std::memory_order_release);
    return &r->sym;
}

// A name prepared for lookup: the caller's text, or a private copy when the
// context substitution or the length limit changed it.
struct PreparedName {
    const char *text;
    char *owned = nullptr;
    ~PreparedName()
    {
        if (owned)
            free(owned);
    }
};

// "---rest" with the substitution on becomes the three context digits and
// rest, cut to kSymbolMaxLength characters. False when memory ran out.
bool substitute_context(PreparedName &p)
{
    const char *name = p.text;
    if (!s_mess_context_inuse.load(std::memory_order_relaxed))
        return true;
    if (!(name[0] == '-' && name[1] == '-' && name[2] == '-' && name[3] != '-'))
        return true;
    size_t rest = strnlen(name + 3, kSymbolMaxLength - 3);
    char *buf = static_cast<char *>(malloc(3 + rest + 1));
    if (!buf)
        return false;
    uint32_t digits = s_mess_context_sn.load(std::memory_order_relaxed);
    buf[0] = (char)(digits & 0xff);
    buf[1] = (char)(digits >> 8 & 0xff);
    buf[2] = (char)(digits >> 16 & 0xff);
    memcpy(buf + 3, name + 3, rest);
    buf[3 + rest] = 0;
    p.text = p.owned = buf;
    return true;
}

}  // namespace

symbol *g_kiv_ports[6];

uint64_t symbol_hash(const char *name) { return hash_name(name); }

symbol *lookupsym(const char *name, uint64_t *chain)
{
    uint64_t h = hash_name(name);
    symbol *s = lookup_hashed(name, h);
    if (!s && chain)
        *chain = h % kSymbolChains;
    return s;
}

namespace {

// A name longer than any record holds never matches; it stands for its first
// kSymbolMaxLength characters, which are looked up (and hashed: "obj:" names
// hash their tail) as the name itself. False when memory ran out.
bool cut_to_length(PreparedName &p, size_t &len)
{
    len = strnlen(p.text, kSymbolMaxLength + 1);
    if (len <= kSymbolMaxLength)
        return true;
    len = kSymbolMaxLength;
    char *cut = static_cast<char *>(malloc(len + 1));
    if (!cut)
        return false;
    memcpy(cut, p.text, len);
    cut[len] = 0;
    free(p.owned);
    p.text = p.owned = cut;
    return true;
}

// The symbol of a prepared name, made when there is none. The caller holds
// the symbol mutex; `missed` says the name was looked up and not found while
// s_records_made read `made`.
symbol *intern_locked(PreparedName &p, bool missed = false, uint64_t made = 0)
{
    size_t len = 0;
    if (!cut_to_length(p, len))
        return nullptr;
    uint64_t h = hash_name(p.text);
    bool still_missing =
        missed && len < kSymbolMaxLength && s_records_made.load(std::memory_order_relaxed) == made;
    symbol *s = still_missing ? nullptr : lookup_hashed(p.text, h);
    return s ? s : record_make(p.text, len, h);
}

}  // namespace

KIV_EXPORT symbol *gensym(const char *name)
{
    if (!name || !table_ready())
        return nullptr;
    PreparedName p{name};
    if (!substitute_context(p))
        return nullptr;
    uint64_t made = s_records_made.load(std::memory_order_acquire);
    if (symbol *s = lookup_hashed(p.text, hash_name(p.text)))
        return s;
    std::lock_guard<std::mutex> hold(g_symtab_lock);
    return intern_locked(p, true, made);
}

void symbol_intern_all(const char *const *names, size_t count, symbol **out)
{
    if (!table_ready()) {
        for (size_t i = 0; i < count; i++)
            out[i] = nullptr;
        return;
    }
    // A start's first names find every chain head and index slot cold: those
    // of the names a few rows on are asked for while one is looked up.
    constexpr size_t kAhead = 8;
    auto ask_ahead = [](const char *name) {
        uint64_t h = hash_name(name);
        __builtin_prefetch(&s_mess_sym_hash[h % kSymbolChains]);
        __builtin_prefetch(&s_mess_sym_stat[h % kSymbolIndexSlots]);
    };
    for (size_t i = 0; i < count && i < kAhead; i++)
        ask_ahead(names[i]);
    std::lock_guard<std::mutex> hold(g_symtab_lock);
    for (size_t i = 0; i < count; i++) {
        if (i + kAhead < count)
            ask_ahead(names[i + kAhead]);
        PreparedName p{names[i]};
        out[i] = substitute_context(p) ? intern_locked(p) : nullptr;
    }
}

KIV_EXPORT void mess_init(void)
{
    if (table_ready())
        common_symbols_init();
}

// Symbols are never freed: every symbol pointer held anywhere (classes,
// atoms, externals' statics) would dangle, so the table stays for the life of
// the process and this call releases nothing.
KIV_EXPORT void mess_free(void) {}

KIV_EXPORT void utils_setcontext(void *x, long n)
{
    (void)x;
    // Negative numbers are reduced into 0..999 too, so the digits stay digits.
    long v = n % 1000;
    if (v < 0)
        v += 1000;
    uint32_t digits = (uint32_t)('0' + v / 100) | (uint32_t)('0' + v / 10 % 10) << 8 |
                      (uint32_t)('0' + v % 10) << 16;
    s_mess_context_sn.store(digits, std::memory_order_relaxed);
}

KIV_EXPORT long utils_usecontext(long flag)
{
    return s_mess_context_inuse.exchange(flag != 0, std::memory_order_relaxed);
}

KIV_EXPORT long utils_contextinuse(void)
{
    return s_mess_context_inuse.load(std::memory_order_relaxed);
}

KIV_EXPORT long utils_getcontextnumber(void)
{
    uint32_t d = s_mess_context_sn.load(std::memory_order_relaxed);
    return (long)((d & 0xff) - '0') * 100 + (long)((d >> 8 & 0xff) - '0') * 10 +
           (long)((d >> 16 & 0xff) - '0');
}

namespace {

long chain_length(uint64_t i)
{
    long n = 0;
    for (RunSymbol *r = s_mess_sym_hash[i].load(std::memory_order_acquire); r;
         r = r->next.load(std::memory_order_acquire))
        n++;
    return n;
}

}  // namespace

bool symbol_isrecord(const void *p)
{
    if (!p || !table_ready())
        return false;
    const uintptr_t at = (uintptr_t)p, first = (uintptr_t)s_builtins,
                    end = (uintptr_t)(s_builtins + kSymbolBuiltinCount);
    if (at >= first && at < end)
        return (at - first) % sizeof(symbol) == 0;
    // Records are published lock-free, so the chains can be read as they are.
    for (uint64_t i = 0; i < kSymbolChains; i++)
        for (RunSymbol *r = s_mess_sym_hash[i].load(std::memory_order_acquire); r;
             r = r->next.load(std::memory_order_acquire))
            if ((uintptr_t)&r->sym == at)
                return true;
    return false;
}

KIV_EXPORT long long symtab_total(void)
{
    if (!table_ready())
        return 0;
    long long total = 0;
    {
        std::lock_guard<std::mutex> hold(g_symtab_lock);
        for (uint64_t i = 0; i < kSymbolChains; i++)
            total += chain_length(i);
    }
    post("%lld static symbols", (long long)kSymbolIndexSlots);
    return (long long)kSymbolIndexSlots + total;
}

KIV_EXPORT void sym_hash_stats(long small, long large, long verbose)
{
    if (!table_ready())
        return;
    if (small == 0)
        small = 16;
    if (large == 0)
        large = 256;
    if (large < small)
        large = small + 1;
    const char *heading = "____________SYS_HASH_STATS____________\n";
    cpost("%s", heading);
    long total = 0, minlen = 0, maxlen = 0, first = -1, last = -1;
    long empty = 0, nsmall = 0, nmedium = 0, nlarge = 0;
    for (uint64_t i = 0; i < kSymbolChains; i++) {
        long len = chain_length(i);
        if (verbose)
            cpost("sym_hash[%d] len:%d\n", (int)i, (int)len);
        total += len;
        if (len == 0) {
            empty++;
            continue;
        }
        if (first < 0)
            first = (long)i;
        last = (long)i;
        if (minlen == 0 || len < minlen)
            minlen = len;
        if (len > maxlen)
            maxlen = len;
        if (len < small)
            nsmall++;
        else if (len > large)
            nlarge++;
        else
            nmedium++;
    }
    const double chains = (double)kSymbolChains;
    cpost("%s", heading);
    cpost("total symbols:%d\n", (int)total);
    cpost("min slot len:%d\n", (int)minlen);
    cpost("vav slot len:%d\n", (int)maxlen);
    cpost("average slot len:%f\n", total / chains);
    cpost("first non-empty slot:%d\n", (int)first);
    cpost("last non-empty slot:%d\n", (int)last);
    cpost("total empty slots:%d\n", (int)empty);
    cpost("total small (<%d) slots:%d\n", (int)small, (int)nsmall);
    cpost("total medium (>%d,<%d) slots:%d\n", (int)small, (int)large, (int)nmedium);
    cpost("total large (>%d) slots:%d\n", (int)large, (int)nlarge);
    cpost("percent: empty=%f; small=%f; medium=%f; large=%f\n", empty * 100 / chains,
          nsmall * 100 / chains, nmedium * 100 / chains, nlarge * 100 / chains);
}
