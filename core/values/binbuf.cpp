// Message buffers: the binbuf object, its compact storage (type bytes, an end
// mark, then the value words), reading with a cursor, and conversion from
// message text with the tokenizer and back with the quoting that reads back
// the same. Evaluation, text files and the binary format are the file
// layer's (core/files/binbufeval.cpp, binbuf_file.cpp, binformat.cpp). A
// binbuf belongs to one thread at a time; the error flag is process-wide and
// meant for the main thread.

#include "core/base/objecthooks.h"
#include "core/base/threadbuffer.h"
#include "core/values/binbuf.h"
#include "core/values/atom.h"

#include "core/values/tokenizer.h"
#include "kiv/charset.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/symbol.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// Packs lists of atoms into one resizable block and unpacks them again: type bytes grow up from
// offset 0, value words lie from valoffset to size, and the gap between absorbs new types. Text
// enters through read_text, which stages tokenized atoms for binbuf_insq, the same function that
// stores atoms from append, insert and inshandle. On the way out, binbuf_getatom moves a pair of
// cursors over the two regions, and binbuf_totext feeds its atoms to a MessageTextWriter. The
// fields count, valoffset and size describe the block together, so a change to one must keep the
// others in step.
std::atomic<uint64_t> g_binbuf_changes{0};

namespace {

// Also the first valoffset, so seven type bytes and the end mark fit before the values have to
// move.
constexpr long kEmptySize = 8;
constexpr long kChunkAtoms = 4096;
constexpr long kInsertMax = 4096;
// Counted in bytes of escaped text, with the added backslashes included.
constexpr size_t kEscapedMax = 32767;

bool g_error = false;
bool g_floatcorrection = true;
// The class of the first buffer made: the old interface defines it then.
kivclass *g_binbuf_class = nullptr;

// Separators take a type byte but no value word. Writer and reader must agree on this, or the
// value cursor drifts by eight bytes for every atom that follows.
bool is_separator(long type) { return type == ATOM_SEMI || type == ATOM_COMMA; }

// The handle's block can move when it is resized, so this pointer has to be fetched again after a
// resize and not kept across one.
unsigned char *base(t_binbuf *x) { return (unsigned char *)*x->storage; }

// Empty storage: eight bytes, the first the end mark.
bool reset_storage(t_binbuf *x)
{
    binbuf_changed();
    // An existing handle is resized, not replaced, so x->storage keeps its identity through a
    // clear. If the resize fails, count, valoffset and size still describe the old contents.
    if (!x->storage)
        x->storage = sysmem_newhandleclear(kEmptySize);
    else if (sysmem_resizehandle(x->storage, kEmptySize) != 0)
        return false;
    if (!x->storage)
        return false;
    memset(*x->storage, 0, kEmptySize);
    x->count = 0;
    // With valoffset equal to size there are no value words, while the zeroed first byte ends the
    // type list.
    x->valoffset = kEmptySize;
    x->size = kEmptySize;
    return true;
}

// The conversion of incoming symbols (set, append and atom buffers): "$"
// placeholders, leading separators, then backslashes removed.
symbol *unescaped(symbol *s)
{
    const char *name = s->name;
    if (!strchr(name, '\\'))
        return s;
    std::string out;
    for (const char *p = name; *p; ++p) {
        if (*p == '\\') {
            // A backslash yields the character after it, so "a\,b" gives "a,b" and a doubled
            // backslash gives one. A lone backslash at the end is dropped; the break keeps the
            // loop from stepping over the terminator.
            if (!*++p)
                break;
        }
        out += *p;
    }
    return gensym(out.c_str());
}

}  // namespace

// Rewrites the atom in place. The tests look at the name before its backslashes go, and that order
// matters: "\$1" starts with a backslash, misses the placeholder test and ends as the plain symbol
// "$1". Unescaping first would turn it into a placeholder.
void binbuf_convertincoming(atom *a)
{
    if (a->type != ATOM_SYM || !a->value.sym)
        return;
    const char *name = a->value.sym->name;
    if (name[0] == '$' && name[1] >= '1' && name[1] <= '9') {
        // "$1" becomes ATOM_DOLLAR with the value 1; "$1-in" becomes ATOM_DOLLSYM holding "1-in",
        // without the dollar sign, which the text writer puts back. A name such as "$12" matches
        // neither form and stays a symbol.
        if (name[2] == 0) {
            a->type = ATOM_DOLLAR;
            a->value.integer = name[1] - '0';
            return;
        }
        if (!(name[2] >= '1' && name[2] <= '9')) {
            a->type = ATOM_DOLLSYM;
            a->value.sym = unescaped(gensym(name + 1));
            return;
        }
    }
    // The first character decides alone: whatever follows it in the symbol is dropped with the
    // name.
    if (name[0] == ';' || name[0] == ',') {
        a->type = name[0] == ';' ? ATOM_SEMI : ATOM_COMMA;
        a->value.integer = 0;
        return;
    }
    a->value.sym = unescaped(a->value.sym);
}

namespace {

// The "#" counterpart used by binbuf_insert: "#1" gives ATOM_DOLLAR 1, "#1foo" gives ATOM_DOLLSYM
// "1foo", and "#12" stays as it is. Zero counts as a placeholder digit here, and backslashes are
// left in the name.
void convert_pound(atom *a)
{
    if (a->type != ATOM_SYM || !a->value.sym)
        return;
    const char *name = a->value.sym->name;
    if (name[0] != '#' || !(name[1] >= '0' && name[1] <= '9'))
        return;
    if (name[2] == 0) {
        a->type = ATOM_DOLLAR;
        a->value.integer = name[1] - '0';
    } else if (!(name[2] >= '0' && name[2] <= '9')) {
        a->type = ATOM_DOLLSYM;
        a->value.sym = gensym(name + 1);
    }
}

// The float piece: "%f", trailing zeros removed, then corrected.
std::string incremented_integer(std::string digits)
{
    bool negative = !digits.empty() && digits[0] == '-';
    size_t first = negative ? 1 : 0;
    size_t i = digits.size();
    // Adds one by carrying from the right: "199" turns its nines to zeros and raises the 1, giving
    // "200". When the carry runs off the left end, a 1 goes in after any minus sign, so "-99"
    // becomes "-100".
    while (i > first) {
        --i;
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    digits.insert(first, 1, '1');
    return digits;
}

// Cuts the noise that a short decimal shows after a trip through a float. It reads the first four
// decimals and needs at least five, counted after the trailing zeros are gone, so "2.375" is left
// alone.
void correct_float(std::string &s, size_t dot)
{
    if (s.size() - dot - 1 < 5)
        return;
    char d0 = s[dot + 1], d1 = s[dot + 2], d2 = s[dot + 3], d3 = s[dot + 4];
    // Rounds up at a run of nines: "2.999999" becomes "3." and "2.399999" becomes "2.4". In the
    // second branch d0 is not 9, so adding one still leaves a single digit.
    if (d1 == '9' && d2 == '9') {
        if (d0 == '9') {
            // The integer part is carried as digit text, so it keeps every
            // digit whatever its size.
            s = incremented_integer(s.substr(0, dot)) + ".";
        } else {
            s[dot + 1] = (char)(d0 + 1);
            s.resize(dot + 2);
        }
    } else if (d2 == '9' && (d3 == '8' || d3 == '9')) {
        s[dot + 2] = (char)(d1 + 1);
        // Cuts at a run of zeros: "2.000001" becomes "2.", "2.300001" becomes "2.3" and "2.340001"
        // becomes "2.34".
        s.resize(dot + 3);
    } else if ((d1 == '0' && d2 == '0') || (d2 == '0' && d3 == '0')) {
        if (d0 == '0' && d1 == '0' && d2 == '0')
            s.resize(dot + 1);
        else
            s.resize(d1 == '0' ? dot + 2 : dot + 3);
    }
}

std::string float_piece(double v)
{
    // The "%f" text (six decimals, exactly rounded), without printf's cost.
    char buf[512];
    // The largest double has 309 digits before the point, so 512 bytes hold any value with sign,
    // point and six decimals. to_chars also ignores the locale, which keeps the decimal mark a
    // point.
    char *end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6).ptr;
    std::string s(buf, (size_t)(end - buf));
    size_t dot = s.find('.');
    // Infinities and NaN come out as words without a point and skip the trimming.
    if (dot == std::string::npos)
        return s;
    // The loop stops at the point and keeps it: 2.0 is written "2.", which tells it apart from the
    // long "2".
    while (s.size() > dot + 1 && s.back() == '0')
        s.pop_back();
    // Values whose integer part is -1, 0 or 1 keep all their decimals, so 0.399999 is not
    // shortened to 0.4.
    double whole = std::trunc(v);
    if (g_floatcorrection && whole != -1.0 && whole != 0.0 && whole != 1.0)
        correct_float(s, dot);
    return s;
}

// The escaped text in double quotes when it would not read back as one
// symbol otherwise: it holds white space, reads as a number (hexadecimal
// included), or is empty.
std::string requoted(const std::string &escaped)
{
    bool space = false;
    for (unsigned char c : escaped)
        if (tokenizer_isspace(c))
            space = true;
    if (!space && !escaped.empty() && !tokenizer_readsasnumber(escaped.data(), escaped.size()))
        return escaped;
    std::string out = "\"";
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        // Quotes already protect commas and semicolons, so their backslashes are removed, while
        // those before a quote or a backslash stay. The escaped text a b\,c becomes "a b,c".
        if (c == '\\' && i + 1 < escaped.size()) {
            char next = escaped[++i];
            if (next == '"' || next == '\\')
                out += '\\';
            out += next;
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

// True when the name reads back as itself without escapes or quotes: the
// common case, written as it is.
bool plain_name(const char *name, long flags)
{
    // An empty name needs quotes and a leading "$" with a digit needs an escape, so both take the
    // slow path.
    if (!name[0] || (name[0] == '$' && name[1] >= '0' && name[1] <= '9'))
        return false;
    size_t n = 0;
    for (const char *p = name; *p; ++p, ++n) {
        unsigned char c = (unsigned char)*p;
        if (c == '"' || c == '\\' || tokenizer_isspace(c) ||
            (c == ';' && !(flags & MSGTEXT_SEMI_PLAIN)) ||
            (c == ',' && !(flags & MSGTEXT_COMMA_PLAIN)))
            return false;
    }
    // The length test sends longer names to msgtext_escape, which is where they are cut.
    return n <= kEscapedMax && !tokenizer_readsasnumber(name, n);
}

}  // namespace

// ---- kernel-internal helpers ----

std::string msgtext_escape(const char *name, long flags)
{
    std::string out;
    if (!name)
        return out;
    // A leading "$" and digit would read back as a placeholder.
    if (name[0] == '$' && name[1] >= '0' && name[1] <= '9')
        out += '\\';
    for (const char *p = name; *p && out.size() < kEscapedMax; ++p) {
        char c = *p;
        if ((c == ';' && !(flags & MSGTEXT_SEMI_PLAIN)) ||
            (c == ',' && !(flags & MSGTEXT_COMMA_PLAIN)) || c == '"' || c == '\\') {
            // Stops before the backslash when the pair would not fit, so a cut name never ends in
            // half an escape.
            if (out.size() + 2 > kEscapedMax)
                break;
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Appends one piece and remembers what came before it, so atoms must be added in order to one
// writer. The atoms foo, 1, semicolon, bar come out as "foo 1;\rbar"; a comma gets no blank before
// it but one after it.
void MessageTextWriter::add(long type, const atom_word &value)
{
    bool separator = is_separator(type);
    if (!first && !separator && !after_semi)
        text += ' ';
    first = false;
    after_semi = type == ATOM_SEMI;
    char buf[64];
    switch (type) {
    case ATOM_LONG: {
        auto end = std::to_chars(buf, buf + sizeof buf, (long long)value.integer).ptr;
        text.append(buf, (size_t)(end - buf));
        break;
    }
    case ATOM_FLOAT:
        text += float_piece(value.real);
        break;
    case ATOM_SYM: {
        // A null symbol is treated as an empty name and is written as a pair of quotes.
        const char *name = value.sym ? value.sym->name : "";
        if (plain_name(name, flags))
            text += name;
        else
            text += requoted(msgtext_escape(name, flags));
        break;
    }
    case ATOM_OBJ: {
        symbol *name = value.obj ? g_object_interface.classname(value.obj) : nullptr;
        text += "(";
        text += name ? name->name : "";
        text += ")";
        break;
    }
    case ATOM_SEMI:
        text += ";\r";
        break;
    case ATOM_COMMA:
        text += ",";
        break;
    case ATOM_DOLLAR:
        snprintf(buf, sizeof buf, "$%lld", (long long)value.integer);
        text += buf;
        break;
    case ATOM_DOLLSYM: {
        // White space inside is escaped so the piece stays one placeholder.
        text += '$';
        for (char c : msgtext_escape(value.sym ? value.sym->name : "", flags)) {
            if (tokenizer_isspace((unsigned char)c))
                text += '\\';
            text += c;
        }
        break;
    }
    default:
        text += "???";
        break;
    }
}

bool binbuf_error_get() { return g_error; }
void binbuf_error_clear() { g_error = false; }
void binbuf_floatcorrection_set(bool on) { g_floatcorrection = on; }
bool binbuf_floatcorrection_get() { return g_floatcorrection; }

// Only the handle grows; count, valoffset and size stay, so nothing is recorded as changed. A
// later binbuf_insq called with sizecheck finds the room and skips its own resize.
long binbuf_reserve(t_binbuf *x, long bytes)
{
    if (!x || !x->storage || bytes < 0)
        return 1;
    if ((long)sysmem_handlesize(x->storage) >= bytes)
        return 0;
    return sysmem_resizehandle(x->storage, (t_ptr_size)bytes) == 0 ? 0 : 1;
}

// Until binbuf_new has run once there is no class to compare with, so the answer is null. An
// object whose storage has been freed is refused too.
t_binbuf *binbuf_checked(void *x)
{
    if (!g_binbuf_class || !atom_objectvalid(x) || g_object_interface.class_of(x) != g_binbuf_class)
        return nullptr;
    t_binbuf *b = (t_binbuf *)x;
    return b->storage ? b : nullptr;
}

// ---- construction and contents ----

KIV_EXPORT void *binbuf_new(void)
{
    t_binbuf *x = (t_binbuf *)g_object_interface.binbuf_alloc();
    if (!x)
        return nullptr;
    if (!g_binbuf_class)
        g_binbuf_class = g_object_interface.class_of(x);
    // reset_storage resizes when storage is set, so the field has to be null here to make it
    // allocate.
    x->storage = nullptr;
    if (!reset_storage(x)) {
        g_object_interface.free(&x->ob);
        return nullptr;
    }
    return x;
}

// Releases the storage and leaves the object itself in place. Clearing the field makes a second
// call harmless and makes the other functions refuse the buffer.
KIV_EXPORT void binbuf_free(t_binbuf *x)
{
    if (x && x->storage) {
        binbuf_changed();
        sysmem_freehandle(x->storage);
        x->storage = nullptr;
    }
}

KIV_EXPORT void binbuf_clear(t_binbuf *x)
{
    if (x)
        reset_storage(x);
}

// Appends atoms after the last one. With grow set, extra room for types is reserved when the
// values must move; with sizecheck set, the handle is resized only when it is too small. Returns 0
// when there is nothing to store, and 1, with the error flag set and the contents unchanged, when
// the block cannot grow.
KIV_EXPORT long binbuf_insq(t_binbuf *x, long n, const atom *atoms, long grow, long sizecheck)
{
    if (!x || !x->storage || n <= 0 || !atoms)
        return 0;
    // Atoms without a storable type (0 would read as the end mark) carry
    // nothing and are left out.
    long kept = 0, value_bytes = 0;
    for (long i = 0; i < n; ++i) {
        long t = atoms[i].type;
        if (t <= 0 || t > 255)
            continue;
        ++kept;
        if (!is_separator(t))
            value_bytes += 8;
    }
    if (kept == 0)
        return 0;
    int64_t count = x->count + kept;
    // Rounds count plus the end mark up to a multiple of eight: 7 atoms need 8 bytes, 8 atoms need
    // 16.
    int64_t offset = (count / 8 + 1) * 8;
    int64_t shift = 0;
    if (offset > x->valoffset) {
        // Adds about a quarter as spare, in steps of eight: an offset of 64 becomes 80. Without
        // it, appending atoms singly would move all the values at every eighth atom.
        if (grow)
            offset += 8 * (offset / 32);
        shift = offset - x->valoffset;
    } else {
        offset = x->valoffset;
    }
    int64_t newsize = x->size + value_bytes + shift;
    bool resize = !sizecheck || (int64_t)sysmem_handlesize(x->storage) < newsize;
    if (newsize > LONG_MAX || (resize && sysmem_resizehandle(x->storage, (t_ptr_size)newsize))) {
        warn("couldn't grow binbuf to %ld", (long)newsize);
        g_error = true;
        return 1;
    }
    binbuf_changed();
    // Fetched after the resize, since the block may have moved.
    unsigned char *b = base(x);
    // The values move up before any type byte is written, because the new types may land where the
    // first values were.
    if (shift)
        memmove(b + offset, b + x->valoffset, (size_t)(x->size - x->valoffset));
    unsigned char *types = b + x->count;
    unsigned char *values = b + x->size + shift;
    for (long i = 0; i < n; ++i) {
        long t = atoms[i].type;
        if (t <= 0 || t > 255)
            continue;
        *types++ = (unsigned char)t;
        if (!is_separator(t)) {
            memcpy(values, &atoms[i].value, 8);
            values += 8;
        }
    }
    *types = 0;
    x->count = count;
    x->valoffset = offset;
    x->size = newsize;
    return 0;
}

// The old contents go even when no atoms follow, so an argc of 0 empties the buffer.
KIV_EXPORT void binbuf_set(t_binbuf *x, symbol *s, short argc, atom *argv)
{
    if (!x)
        return;
    reset_storage(x);
    binbuf_append(x, s, argc, argv);
}

KIV_EXPORT void binbuf_append(t_binbuf *x, symbol *, short argc, atom *argv)
{
    if (!x || argc <= 0 || !argv)
        return;
    // The conversion writes into the caller's array, so the atoms passed in are changed on return.
    for (long i = 0; i < argc; ++i)
        binbuf_convertincoming(argv + i);
    binbuf_insq(x, argc, argv, 1, 1);
}

KIV_EXPORT void binbuf_insert(t_binbuf *x, symbol *, short argc, atom *argv)
{
    if (!x || argc < 1 || !argv)
        return;
    long n = argc;
    if (n > kInsertMax) {
        warn("message too long");
        n = kInsertMax;
    }
    // Working on a copy spares the caller's atoms, and the extra slot holds the closing semicolon.
    // The message goes in after the existing contents.
    std::unique_ptr<atom[]> copy(new atom[n + 1]);
    for (long i = 0; i < n; ++i) {
        copy[i] = argv[i];
        convert_pound(&copy[i]);
    }
    copy[n].type = ATOM_SEMI;
    copy[n].value.integer = 0;
    binbuf_insq(x, n + 1, copy.get(), 1, 1);
}

// Appends the handle's 64-bit integers as long atoms, in stack chunks of 128: 300 values go in as
// 128, 128 and 44. If a chunk cannot be stored, the earlier ones stay.
KIV_EXPORT void binbuf_inshandle(t_binbuf *x, t_handle h, long n)
{
    if (!x || !h || !*h || n <= 0)
        return;
    // Limits n to the whole integers the handle really holds.
    long available = (long)(sysmem_handlesize(h) / sizeof(int64_t));
    if (n > available)
        n = available;
    atom chunk[128];
    for (long done = 0; done < n;) {
        long k = n - done < 128 ? n - done : 128;
        for (long i = 0; i < k; ++i) {
            int64_t v;
            memcpy(&v, *h + (done + i) * sizeof(int64_t), sizeof v);
            atom_setlong(chunk + i, v);
        }
        if (binbuf_insq(x, k, chunk, 1, 1))
            return;
        done += k;
    }
}

// fromtype and totype are atom positions; fromval and toval are byte offsets within the value
// region. Both ranges exclude their end, and the caller must make them cover the same atoms: a
// long, a comma and a float span 3 types but 16 value bytes. Ranges out of bounds leave the buffer
// untouched.
KIV_EXPORT void binbuf_delete(t_binbuf *x, long fromtype, long totype, long fromval, long toval)
{
    if (!x || !x->storage)
        return;
    int64_t values = x->size - x->valoffset;
    if (fromtype < 0 || totype > x->count || fromtype > totype || fromval < 0 || toval > values ||
        fromval > toval)
        return;
    binbuf_changed();
    unsigned char *b = base(x);
    int64_t removed = totype - fromtype;
    // The values move down by an even number of bytes, 2 for three removed types, which still
    // leaves room for the end mark. valoffset may then no longer be a multiple of eight, which is
    // why values are read and written with memcpy.
    int64_t shift = removed & ~(int64_t)1;
    memmove(b + fromtype, b + totype, (size_t)(x->count - totype));
    x->count -= removed;
    b[x->count] = 0;
    int64_t newoffset = x->valoffset - shift;
    memmove(b + newoffset, b + x->valoffset, (size_t)fromval);
    memmove(b + newoffset + fromval, b + x->valoffset + toval, (size_t)(values - toval));
    int64_t newsize = x->size - shift - (toval - fromval);
    if (newsize < kEmptySize)
        newsize = kEmptySize;
    x->valoffset = newoffset;
    x->size = newsize;
    sysmem_resizehandle(x->storage, (t_ptr_size)newsize);
    if (x->count == 0)
        (*x->storage)[0] = 0;
}

// Separators count as atoms here.
KIV_EXPORT long binbuf_countatoms(t_binbuf *x) { return x ? (long)x->count : 0; }

// ---- reading ----

KIV_EXPORT long binbuf_getatom(t_binbuf *x, long *typeoffset, long *valoffset, atom *a)
{
    // Cleared before the argument checks, so callers may judge by the type alone; binbuf_getint32
    // and binbuf_getsemi do so.
    if (a) {
        a->type = ATOM_NONE;
        a->value.integer = 0;
    }
    if (!x || !typeoffset || !valoffset || !a)
        return 1;
    return binbuf_atom_at(x, typeoffset, valoffset, a);
}

KIV_EXPORT long binbuf_getint32(t_binbuf *x, long *typeoffset, long *valoffset, int32_t *value)
{
    atom a;
    // The cursors step past whatever atom was found, even when it is not a long; a caller who
    // wants to try again must keep the old offsets. Larger values keep their low 32 bits.
    binbuf_getatom(x, typeoffset, valoffset, &a);
    if (a.type != ATOM_LONG)
        return 1;
    if (value)
        *value = (int32_t)a.value.integer;
    return 0;
}

KIV_EXPORT long binbuf_getsemi(t_binbuf *x, long *typeoffset, long *valoffset)
{
    atom a;
    binbuf_getatom(x, typeoffset, valoffset, &a);
    return a.type == ATOM_SEMI ? 0 : 1;
}

// ---- text ----

namespace {

// Compacts the text in place and returns its new length. The write position never passes the read
// position, so memmove within one array is enough. A zero is added only when the text became
// shorter, so nothing is written beyond length.
long smartquotes(char *text, long length)
{
    long in = 0, out = 0;
    while (in < length) {
        unsigned char c = (unsigned char)text[in];
        long n = 1;
        if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c >= 0xE1 && c <= 0xEF)
            n = 3;
        else if (c >= 0xF1 && c <= 0xF4)
            n = 4;
        bool whole = in + n <= length;
        for (long k = 1; whole && k < n; ++k)
            if (((unsigned char)text[in + k] & 0xC0) != 0x80)
                whole = false;
        if (!whole) {
            // The walk stops here; what follows is kept as it is.
            memmove(text + out, text + in, (size_t)(length - in));
            out += length - in;
            break;
        }
        if (n == 3 && c == 0xE2 && (unsigned char)text[in + 1] == 0x80 &&
            ((unsigned char)text[in + 2] == 0x98 || (unsigned char)text[in + 2] == 0x99)) {
            text[out++] = '"';
        } else {
            memmove(text + out, text + in, (size_t)n);
            out += n;
        }
        in += n;
    }
    if (out < length)
        text[out] = 0;
    return out;
}

// Reads the atoms of the text into x; separators become symbols when asked.
long read_text(t_binbuf *x, const char *text, long length, bool separators_as_symbols)
{
    binbuf_error_clear();
    std::unique_ptr<char[]> converted;
    // Text that is not valid UTF-8 is taken as Mac Roman. If that conversion fails, the original
    // bytes are tokenized as they are.
    if (length > 0 && !charset_isvalidutf8(text, length, nullptr)) {
        long outbytes = 0;
        char *utf8 = charset_macromantoutf8(text, length, &outbytes);
        if (utf8) {
            if (outbytes > 0 && utf8[outbytes - 1] == 0)
                --outbytes;
            converted.reset(new char[outbytes + 1]);
            memcpy(converted.get(), utf8, (size_t)outbytes);
            converted[outbytes] = 0;
            sysmem_freeptr(utf8);
            length = smartquotes(converted.get(), outbytes);
            text = converted.get();
        }
    }
    struct BinbufTextToken;
    struct BinbufTextChunk;
    static symbol *const semi = _sym_semicolon;
    static symbol *const comma = _sym_comma;
    char *tok = thread_buffer<BinbufTextToken, char, TOKENIZER_BUFSIZE>();
    atom *atoms = thread_buffer<BinbufTextChunk, atom, kChunkAtoms>();
    char *cursor = (char *)text;
    long pos = 0;
    bool more = true;
    while (more) {
        long n = 0;
        // A full chunk leaves more set and starts another round. When the text ends exactly on a
        // chunk boundary, the last round has n at 0 and inserts nothing.
        while (n < kChunkAtoms) {
            if (!readatom(tok, &cursor, &pos, length, &atoms[n])) {
                more = false;
                break;
            }
            if (separators_as_symbols && is_separator(atoms[n].type))
                atom_setsym(&atoms[n], atoms[n].type == ATOM_SEMI ? semi : comma);
            ++n;
        }
        if (n && binbuf_insq(x, n, atoms, 1, 1)) {
            // Failure empties the whole buffer, including atoms that were there before
            // binbuf_addtext was called.
            reset_storage(x);
            return 1;
        }
    }
    return 0;
}

}  // namespace

KIV_EXPORT void binbuf_smartquotestoquotes(char *text, long length)
{
    if (text && length > 0)
        smartquotes(text, length);
}

KIV_EXPORT long binbuf_text(t_binbuf *x, char **text, long length)
{
    if (!x || !x->storage)
        return 1;
    // Comes before the text is looked at, so a null or empty text succeeds and leaves an empty
    // buffer.
    reset_storage(x);
    if (!text || !*text || length <= 0)
        return 0;
    return read_text(x, *text, length, false);
}

KIV_EXPORT long binbuf_addtext(t_binbuf *x, char **text, long length)
{
    if (!x || !x->storage)
        return 1;
    if (!text || !*text || length <= 0)
        return 0;
    // Semicolons and commas arrive as symbols here, whereas binbuf_text stores them as separators.
    return read_text(x, *text, length, true);
}

KIV_EXPORT long binbuf_totext(t_binbuf *x, t_handle text, long *length)
{
    if (length)
        *length = 0;
    if (!x || !x->storage || !text || !length)
        return 1;
    MessageTextWriter writer(0);
    // Eight bytes per atom is an estimate to save reallocations; the string still grows as needed.
    writer.text.reserve((size_t)x->count * 8);
    long ti = 0, vi = 0;
    atom a;
    while (!binbuf_getatom(x, &ti, &vi, &a))
        writer.add(a.type, a.value);
    const std::string &s = writer.text;
    // The handle gets the text without a terminating zero, and keeps one byte when there is no
    // text; length tells the two apart. On failure the handle is cut to one byte and length stays
    // 0.
    t_ptr_size bytes = s.empty() ? 1 : s.size();
    if (sysmem_resizehandle(text, bytes) != 0) {
        sysmem_resizehandle(text, 1);
        return 1;
    }
    memcpy(*text, s.data(), s.size());
    *length = (long)s.size();
    return 0;
}
