// The symbol table: one open-addressed table of tagged record places for
// every name: the static ones (the built-in and the common names and those
// every start looks up, whose records, hashes and first slots the compiler
// works out) and those made at run time (records carved from blocks, each
// followed by its own text). The table starts at the size a start-up needs
// and grows when half full; a table it outgrows is kept, never freed, so a
// reader still probing it finds every name it held.
// Lookups take no lock: a record is completely written before the release
// store of its slot, and readers load the table and its slots with acquire
// loads. Only creation (and growth) takes the symbol mutex, and looks again
// under it.

#include "core/values/symbol.h"

#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/strings.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// The hash of at most 8 bytes of the name: h = (h + c) * c for each byte c,
// from h = 1, wrapping, bytes taken as signed (128..255 count as -128..-1).
// "obj:" names of 9 or more characters hash their last 8 instead. It numbers
// the chains the statistics and lookupsym report; the table itself is
// probed by hash_text, which reads the whole name.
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

// The table's hash of a name and its length: the length, then the text
// eight bytes at a time (a short text in two overlapping halves, or three of
// its bytes), each word folded in with a multiply. A name longer than
// kSymbolMaxLength characters gets only its length (the caller cuts it and
// hashes again). constexpr so that the built-in names are hashed by the
// compiler, which must read the bytes as the run-time loads do.
struct TextHash {
    uint64_t hash;
    size_t len;
};
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;

template <int N> constexpr uint64_t load_bytes(const char *p)
{
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        if constexpr (N == 8) {
            uint64_t w;
            memcpy(&w, p, 8);
            return w;
        } else {
            uint32_t w;
            memcpy(&w, p, 4);
            return w;
        }
    }
    uint64_t w = 0;
    for (int i = 0; i < N; i++)
        w |= (uint64_t)(unsigned char)p[i] << (8 * i);
    return w;
}

constexpr uint64_t hash_fold_word(uint64_t h, uint64_t w)
{
    h = (h ^ w) * kHashMultiplier;
    return h ^ h >> 32;
}

constexpr size_t text_length(const char *name)
{
    if (!std::is_constant_evaluated())
        return strnlen(name, kSymbolMaxLength + 1);
    size_t n = 0;
    while (n <= kSymbolMaxLength && name[n])
        n++;
    return n;
}

constexpr TextHash hash_text(const char *name)
{
    const size_t len = text_length(name);
    if (len > kSymbolMaxLength)
        return {0, len};
    uint64_t h = 0x243F6A8885A308D3ull ^ len * kHashMultiplier;
    if (len > 8) {
        const char *p = name;
        for (size_t n = len; n > 8; n -= 8, p += 8)
            h = hash_fold_word(h, load_bytes<8>(p));
        h = hash_fold_word(h, load_bytes<8>(name + len - 8));
    } else if (len >= 4) {
        h = hash_fold_word(h, load_bytes<4>(name) | load_bytes<4>(name + len - 4) << 32);
    } else if (len > 0) {
        h = hash_fold_word(h, (uint64_t)(unsigned char)name[0] |
                                  (uint64_t)(unsigned char)name[len / 2] << 8 |
                                  (uint64_t)(unsigned char)name[len - 1] << 16);
    }
    h *= 0xFF51AFD7ED558CCDull;
    return {h ^ h >> 33, len};
}

// A record made at run time: the two exported fields and the name's table
// hash (which growth re-reads), then the text, so that comparing a name
// reads the record's own cache line. Records are 8-byte aligned.
struct RunSymbol {
    symbol sym;
    uint64_t hash;
};
static_assert(sizeof(RunSymbol) == 24, "a run-time record is three words before its text");

// The names the table starts with, in array order: the built-in names (the
// empty symbol last), the common names and the names every start looks up
// besides (kept by scripts/startup-names).
constexpr const char *kBuiltinNames[kSymbolBuiltinCount] = {
#include "core/values/symbol_builtins.inc"
    "",
};
constexpr const char *kCommonNames[COMMON_SYMBOLS_COUNT] = {
#define COMMON_SYMBOL(field, text) text,
#include "kiv/commonsyms_table.inc"
#undef COMMON_SYMBOL
};
constexpr const char *kStartupNames[] = {
#include "core/values/symbol_startup.inc"
};

// The static records, one array: the built-in ones, then a row for each
// common name, then one for each start-up name. A row whose name is found
// earlier in the array (a common name that is also built in, or a start-up
// name listed twice) stays empty, its name null.
constexpr size_t kCommonFirst = kSymbolBuiltinCount;
constexpr size_t kStartupFirst = kCommonFirst + COMMON_SYMBOLS_COUNT;
constexpr size_t kStaticRecords = kStartupFirst + std::size(kStartupNames);

constexpr const char *static_name(size_t k)
{
    if (k < kCommonFirst)
        return kBuiltinNames[k];
    if (k < kStartupFirst)
        return kCommonNames[k - kCommonFirst];
    return kStartupNames[k - kStartupFirst];
}

constexpr bool same_text(const char *a, const char *b)
{
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

// Their hashes, worked out by the compiler.
struct StaticHashes {
    uint64_t h[kStaticRecords];
};
constexpr StaticHashes static_hashes()
{
    StaticHashes out{};
    for (size_t k = 0; k < kStaticRecords; k++)
        out.h[k] = hash_text(static_name(k)).hash;
    return out;
}
constexpr StaticHashes kStaticHashes = static_hashes();

// A slot holds where a record lies in its low 48 bits and the top 16 bits of
// the name's hash above them, so a probe passes other names without reading
// their records. Where a record lies is its distance from a point just below
// the static records, as a signed 48-bit number: the static records' slots
// are then known to the compiler, and the first table needs no start-up
// work (and no relocation) at all. Zero is an empty slot; no record lies at
// distance zero. A record made at run time must lie within 2^47 bytes of the
// static ones (the record allocator refuses memory that does not), as user
// addresses do on every platform the kernel runs on.
constexpr unsigned kTagShift = 48;
constexpr uint64_t kAddressMask = (1ull << kTagShift) - 1;
constexpr uint64_t kRecordBias = sizeof(symbol);

constexpr uint64_t static_slot(size_t k)
{
    return (kRecordBias + k * sizeof(symbol)) | (kStaticHashes.h[k] >> kTagShift << kTagShift);
}

struct SlotTable {
    uint64_t *slots;         // read and written through std::atomic_ref
    uint64_t mask;           // slot count - 1; the count is a power of two
    const SlotTable *older;  // the table this one replaced, kept for its readers
};
constexpr uint64_t home_slot(uint64_t hash, uint64_t mask) { return hash & mask; }

inline uint64_t slot_load(const uint64_t &slot, std::memory_order order)
{
    return std::atomic_ref<uint64_t>(const_cast<uint64_t &>(slot)).load(order);
}

// The first table holds a headless start's names (about three thousand) at
// under half full. It is made by the compiler with every static record in
// it, in array order, as slot_put would have put them.
constexpr uint64_t kFirstSlots = 8192;
struct FirstSlots {
    uint64_t s[kFirstSlots];
};
struct FirstTable {
    FirstSlots slots;
    bool present[kStaticRecords];                  // the row is a record
    uint16_t common_record[COMMON_SYMBOLS_COUNT];  // the record each common name has
    uint64_t used;                                 // slots filled
    uint64_t made;                                 // records beyond the built-in ones
};
static_assert(kStaticRecords < 65536, "a common name's record is found by a 16-bit index");

constexpr FirstTable first_table()
{
    FirstTable t{};
    constexpr uint64_t mask = kFirstSlots - 1;
    for (size_t k = 0; k < kStaticRecords; k++) {
        const char *name = static_name(k);
        const uint64_t hash = kStaticHashes.h[k];
        uint64_t i = home_slot(hash, mask);
        size_t found = kStaticRecords;
        for (; t.slots.s[i]; i = (i + 1) & mask) {
            const uint64_t slot = t.slots.s[i];
            const size_t other = ((slot & kAddressMask) - kRecordBias) / sizeof(symbol);
            if (slot >> kTagShift == hash >> kTagShift && same_text(static_name(other), name)) {
                found = other;
                break;
            }
        }
        if (found == kStaticRecords) {
            t.slots.s[i] = static_slot(k);
            t.present[k] = true;
            t.used++;
            if (k >= kCommonFirst)
                t.made++;
            found = k;
        }
        if (k >= kCommonFirst && k < kStartupFirst)
            t.common_record[k - kCommonFirst] = (uint16_t)found;
    }
    return t;
}
constexpr FirstTable kFirst = first_table();
static_assert(kFirst.used * 2 <= kFirstSlots, "the static names fill under half the first table");
static_assert(kFirst.used == kSymbolBuiltinCount + kFirst.made, "every built-in name is a record");

struct StaticRecords {
    symbol r[kStaticRecords];
};
constexpr StaticRecords static_records()
{
    StaticRecords out{};
    for (size_t k = 0; k < kStaticRecords; k++)
        out.r[k] = symbol{kFirst.present[k] ? static_name(k) : nullptr, nullptr};
    return out;
}
constinit StaticRecords s_records = static_records();
symbol *const s_builtins = s_records.r;

inline uintptr_t record_origin() { return (uintptr_t)s_records.r - kRecordBias; }

inline uint64_t slot_of(const symbol *s, uint64_t hash)
{
    return (((uintptr_t)s - record_origin()) & kAddressMask) | (hash >> kTagShift << kTagShift);
}
inline symbol *slot_symbol(uint64_t slot)
{
    // The low 48 bits, sign-extended, are the distance from the origin.
    const int64_t distance = (int64_t)(slot << (64 - kTagShift)) >> (64 - kTagShift);
    return (symbol *)(record_origin() + (uintptr_t)distance);
}
// Whether `bytes` from p all lie within reach of a slot.
inline bool slot_reaches(const void *p, size_t bytes)
{
    constexpr int64_t kReach = (int64_t)1 << (kTagShift - 1);
    const int64_t from = (int64_t)((uintptr_t)p - record_origin());
    return from > -kReach && from < kReach - (int64_t)bytes;
}

inline bool is_builtin(const symbol *s)
{
    return s >= s_builtins && s < s_builtins + kSymbolBuiltinCount;
}
inline bool is_static(const symbol *s)
{
    return s >= s_records.r && s < s_records.r + kStaticRecords;
}

constinit FirstSlots s_first_slots = kFirst.slots;
constinit SlotTable s_first_table{s_first_slots.s, kFirstSlots - 1, nullptr};
std::atomic<const SlotTable *> s_table{&s_first_table};
uint64_t s_slots_used = kFirst.used;  // guarded by the symbol mutex

// Records made so far (the static ones beyond the built-in ones count): a
// lookup that missed before the symbol mutex was taken still misses under it
// when none was made in between.
std::atomic<uint64_t> s_records_made{kFirst.made};

// Records are carved from blocks; each block starts with the address of the
// one before it, so the blocks stay reachable (slots hold tagged addresses,
// which a leak checker does not follow). Guarded by the symbol mutex.
constexpr size_t kRecordBlockBytes = 16384;
// A record larger than this gets a block of its own.
constexpr size_t kOwnBlockRecord = kRecordBlockBytes / 4;
void *s_blocks = nullptr;
char *s_record_next = nullptr;
char *s_record_end = nullptr;

// Plain and static: it exists before the first name is made, so taking it
// costs no check of whether it was made yet.
constinit std::mutex g_symtab_lock;

// The three context digits packed into one word (so a reader never sees half
// an update), and the "---" substitution switch.
std::atomic<uint32_t> s_mess_context_sn{'0' | '0' << 8 | '0' << 16};
std::atomic<long> s_mess_context_inuse{0};

// Puts a symbol into the table t, which has room; the caller holds the
// symbol mutex and knows the name is not in t.
void slot_put(const SlotTable *t, const symbol *s, uint64_t hash)
{
    uint64_t i = home_slot(hash, t->mask);
    while (slot_load(t->slots[i], std::memory_order_relaxed))
        i = (i + 1) & t->mask;
    std::atomic_ref<uint64_t>(t->slots[i]).store(slot_of(s, hash), std::memory_order_release);
}

// Names reach every page of a table, and each probe reads before it writes:
// a cleared page first read would fault twice, once for the shared zero page
// and again for the first slot stored in it, so each page is written first.
void pages_write(uint64_t *slots, uint64_t count)
{
    constexpr uint64_t kSlotsPerPage = 4096 / sizeof(uint64_t);
    for (uint64_t i = 0; i < count; i += kSlotsPerPage)
        std::atomic_ref<uint64_t>(slots[i]).store(0, std::memory_order_relaxed);
}

uint64_t symbol_tablehash(const symbol *s)
{
    if (is_static(s))
        return kStaticHashes.h[s - s_records.r];
    return reinterpret_cast<const RunSymbol *>(s)->hash;
}

// The symbol of a name of at most kSymbolMaxLength characters with that
// table hash, or null.
symbol *lookup_hashed(const char *name, uint64_t hash)
{
    const SlotTable *t = s_table.load(std::memory_order_acquire);
    const uint64_t tag = hash >> kTagShift, mask = t->mask;
    for (uint64_t i = home_slot(hash, mask);; i = (i + 1) & mask) {
        uint64_t slot = slot_load(t->slots[i], std::memory_order_acquire);
        if (!slot)
            return nullptr;
        if (slot >> kTagShift == tag) {
            symbol *s = slot_symbol(slot);
            if (strcmp(s->name, name) == 0)
                return s;
        }
    }
}

// Grows the table fourfold: a new one with every slot of the old, published
// before the old is left to the readers that still hold it. Four times, so
// that a large patcher's names pay for few tables, each written in whole
// pages and each filled from records that are no longer in the cache. The
// caller holds the symbol mutex. False when memory ran out (the old table
// stays, full or not).
bool table_grow()
{
    const SlotTable *old = s_table.load(std::memory_order_relaxed);
    uint64_t count = (old->mask + 1) * 4;
    auto *slots =
        reinterpret_cast<uint64_t *>(sysmem_newptrclear((t_ptr_size)(count * sizeof(uint64_t))));
    auto *grown = reinterpret_cast<SlotTable *>(sysmem_newptr(sizeof(SlotTable)));
    if (!slots || !grown) {
        sysmem_freeptr(slots);
        sysmem_freeptr(grown);
        return false;
    }
    pages_write(slots, count);
    *grown = SlotTable{slots, count - 1, old};
    // A record's hash is read a few slots ahead of its turn, so that the
    // reads of records far apart overlap.
    constexpr uint64_t kAhead = 8;
    for (uint64_t i = 0; i <= old->mask; i++) {
        if (i + kAhead <= old->mask)
            if (uint64_t ahead = slot_load(old->slots[i + kAhead], std::memory_order_relaxed))
                __builtin_prefetch(slot_symbol(ahead) + 1);
        if (uint64_t slot = slot_load(old->slots[i], std::memory_order_relaxed)) {
            symbol *s = slot_symbol(slot);
            slot_put(grown, s, symbol_tablehash(s));
        }
    }
    s_table.store(grown, std::memory_order_release);
    return true;
}

// Room in the table for one more name: it grows when half full, and a table
// that cannot grow takes names while one slot stays empty (which ends every
// probe). The caller holds the symbol mutex.
bool table_room()
{
    uint64_t slots = s_table.load(std::memory_order_relaxed)->mask + 1;
    if ((s_slots_used + 1) * 2 <= slots || table_grow())
        return true;
    return s_slots_used + 1 < slots;
}

// Publishes a new name's complete record (a reader that finds its slot sees
// its text and its cleared thing), then counts it. The caller holds the
// symbol mutex and has made room.
void record_publish(const symbol *s, uint64_t hash)
{
    slot_put(s_table.load(std::memory_order_relaxed), s, hash);
    s_slots_used++;
    // Released after the slot: a thread that reads this count sees the record.
    s_records_made.store(s_records_made.load(std::memory_order_relaxed) + 1,
                         std::memory_order_release);
}

// Room for one record of `bytes` (a multiple of 8), or null.
char *record_space(size_t bytes)
{
    if (bytes > kOwnBlockRecord) {
        char *own = sysmem_newptr((t_ptr_size)(bytes + 8));
        if (!own || !slot_reaches(own, bytes + 8)) {
            sysmem_freeptr(own);
            return nullptr;
        }
        memcpy(own, &s_blocks, sizeof s_blocks);
        s_blocks = own;
        return own + 8;
    }
    if ((size_t)(s_record_end - s_record_next) < bytes) {
        char *block = sysmem_newptr(kRecordBlockBytes);
        if (!block || !slot_reaches(block, kRecordBlockBytes)) {
            sysmem_freeptr(block);
            return nullptr;
        }
        memcpy(block, &s_blocks, sizeof s_blocks);
        s_blocks = block;
        s_record_next = block + 8;
        s_record_end = block + kRecordBlockBytes;
    }
    char *at = s_record_next;
    s_record_next += bytes;
    return at;
}

// Makes the record for a name of len characters (len <= kSymbolMaxLength)
// and table hash `hash`, and puts it in the table. The caller holds the
// symbol mutex and has looked again under it.
symbol *record_make(const char *name, size_t len, uint64_t hash)
{
    if (!table_room()) {
        debug_printf("no space for new symbol");
        return nullptr;
    }
    size_t bytes = (sizeof(RunSymbol) + len + 1 + 7) & ~(size_t)7;
    char *at = record_space(bytes);
    if (!at) {
        debug_printf("no space for new symbol");
        return nullptr;
    }
    char *text = at + sizeof(RunSymbol);
    memcpy(text, name, len);
    text[len] = 0;
    RunSymbol *r = new (at) RunSymbol{symbol{text, nullptr}, hash};
    record_publish(&r->sym, hash);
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

// "a" to "f" close the built-in list, just before the empty symbol.
symbol *g_kiv_ports[6] = {
    &s_records.r[kSymbolBuiltinCount - 7], &s_records.r[kSymbolBuiltinCount - 6],
    &s_records.r[kSymbolBuiltinCount - 5], &s_records.r[kSymbolBuiltinCount - 4],
    &s_records.r[kSymbolBuiltinCount - 3], &s_records.r[kSymbolBuiltinCount - 2],
};

uint64_t symbol_hash(const char *name) { return hash_name(name); }

symbol *lookupsym(const char *name, uint64_t *chain)
{
    TextHash th = hash_text(name);
    // A name longer than any record holds never matches.
    symbol *s = th.len <= kSymbolMaxLength ? lookup_hashed(name, th.hash) : nullptr;
    if (!s && chain)
        *chain = hash_name(name) % kSymbolChains;
    return s;
}

namespace {

// A name longer than any record holds stands for its first kSymbolMaxLength
// characters, which are looked up (and hashed) as the name itself. False
// when memory ran out.
bool cut_to_length(PreparedName &p, TextHash &th)
{
    if (th.len <= kSymbolMaxLength)
        return true;
    char *cut = static_cast<char *>(malloc(kSymbolMaxLength + 1));
    if (!cut)
        return false;
    memcpy(cut, p.text, kSymbolMaxLength);
    cut[kSymbolMaxLength] = 0;
    free(p.owned);
    p.text = p.owned = cut;
    th = hash_text(cut);
    return true;
}

// The symbol of a prepared name with its hash, made when there is none. The
// caller holds the symbol mutex; `missed` says the name (not cut) was looked
// up and not found while s_records_made read `made`.
symbol *intern_locked(PreparedName &p, TextHash th, bool missed = false, uint64_t made = 0)
{
    if (!cut_to_length(p, th))
        return nullptr;
    bool still_missing = missed && s_records_made.load(std::memory_order_relaxed) == made;
    symbol *s = still_missing ? nullptr : lookup_hashed(p.text, th.hash);
    return s ? s : record_make(p.text, th.len, th.hash);
}

}  // namespace

KIV_EXPORT symbol *gensym(const char *name)
{
    if (!name)
        return nullptr;
    PreparedName p{name};
    if (!substitute_context(p))
        return nullptr;
    uint64_t made = s_records_made.load(std::memory_order_acquire);
    TextHash th = hash_text(p.text);
    bool whole = th.len <= kSymbolMaxLength;
    if (whole)
        if (symbol *s = lookup_hashed(p.text, th.hash))
            return s;
    std::lock_guard<std::mutex> hold(g_symtab_lock);
    return intern_locked(p, th, whole, made);
}

namespace {

// The common-symbols block, filled by the compiler: each field is the record
// its name has, the built-in one when the name is built in.
enum CommonIndex {
#define COMMON_SYMBOL(field, text) kCommonIndex_##field,
#include "kiv/commonsyms_table.inc"
#undef COMMON_SYMBOL
};

constinit t_common_symbols_table s_common_block = {
    500,
#define COMMON_SYMBOL(field, text) &s_records.r[kFirst.common_record[kCommonIndex_##field]],
#include "kiv/commonsyms_table.inc"
#undef COMMON_SYMBOL
};

}  // namespace

KIV_EXPORT t_common_symbols_table *_common_symbols = &s_common_block;

// The table and the common symbols exist from the moment the library is
// loaded: nothing is left to start.
KIV_EXPORT void mess_init(void) {}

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

// Calls fn(symbol) for every record made at run time, in no particular order.
// Reads the current table without the lock, as lookups do.
template <typename Fn> void each_runtime_record(Fn fn)
{
    const SlotTable *t = s_table.load(std::memory_order_acquire);
    for (uint64_t i = 0; i <= t->mask; i++)
        if (uint64_t slot = slot_load(t->slots[i], std::memory_order_acquire))
            if (symbol *s = slot_symbol(slot); !is_builtin(s))
                fn(s);
}

}  // namespace

bool symbol_isrecord(const void *p)
{
    if (!p)
        return false;
    const uintptr_t at = (uintptr_t)p, first = (uintptr_t)s_records.r,
                    end = (uintptr_t)(s_records.r + kStaticRecords);
    if (at >= first && at < end)
        return (at - first) % sizeof(symbol) == 0 &&
               s_records.r[(at - first) / sizeof(symbol)].name;
    bool found = false;
    each_runtime_record([&](symbol *s) { found = found || (uintptr_t)s == at; });
    return found;
}

KIV_EXPORT long long symtab_total(void)
{
    long long made;
    {
        std::lock_guard<std::mutex> hold(g_symtab_lock);
        made = (long long)s_records_made.load(std::memory_order_relaxed);
    }
    post("%lld static symbols", (long long)kSymbolStaticCount);
    return (long long)kSymbolStaticCount + made;
}

KIV_EXPORT void sym_hash_stats(long small, long large, long verbose)
{
    if (small == 0)
        small = 16;
    if (large == 0)
        large = 256;
    if (large < small)
        large = small + 1;
    // The chains are those of the short hash: the run-time records counted by
    // the chain their first eight characters choose.
    std::vector<long> lengths(kSymbolChains, 0);
    each_runtime_record([&](symbol *s) { lengths[hash_name(s->name) % kSymbolChains]++; });
    const char *heading = "____________SYS_HASH_STATS____________\n";
    cpost("%s", heading);
    long total = 0, minlen = 0, maxlen = 0, first = -1, last = -1;
    long empty = 0, nsmall = 0, nmedium = 0, nlarge = 0;
    for (uint64_t i = 0; i < kSymbolChains; i++) {
        long len = lengths[i];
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
