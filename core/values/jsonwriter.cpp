// The JSON writer: the text form of dictionaries and atom arrays (tabs, " : ",
// "[ ... ]", LF), appended to one memory handle that grows by doubling. Floats
// take the shortest digits that read back the same; texts that would read back
// as something else are escaped, so the reader gives back what was written.
// Used by the dictionary files; a writer serves one thread at a time.

#include "core/values/json.h"
#include "core/base/objecthooks.h"

#include "core/values/atom.h"
#include "core/values/atomarray.h"
#include "core/internal/callcast.h"
#include "core/values/dictionary.h"
#include "core/values/stringobj.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ===================================================================== writer

namespace {

kivclass *g_writer_class = nullptr;

constexpr int64_t kMaxIndent = 511;

// The place a write goes to: the handle's block, its size and the length
// written, kept in the cursor for the length of one exported call so that
// each piece of text is one bounds check and one copy. The handle is
// terminated and the writer's length brought up to date when the call ends.
struct Out {
    t_jsonwriter *w;
    char *buf;
    size_t length;
    size_t size;

    explicit Out(t_jsonwriter *writer)
        : w(writer), buf(writer->output ? *writer->output : nullptr),
          length((size_t)writer->length),
          size(writer->output ? (size_t)sysmem_handlesize(writer->output) : 0)
    {}
    ~Out()
    {
        if (buf && length < size)
            buf[length] = 0;
        w->length = (int64_t)length;
    }
    Out(const Out &) = delete;
    Out &operator=(const Out &) = delete;

    // Room for n more bytes and the terminator, or null when the handle
    // cannot grow (the piece is left out, as a smaller one later may fit).
    char *room(size_t n)
    {
        if (length + n + 1 <= size)
            return buf + length;
        return grow(n);
    }
    char *grow(size_t n)
    {
        if (!w->output)
            return nullptr;
        size_t need = length + n + 1;
        if (sysmem_resizehandle(w->output, (t_ptr_size)need * 2) != 0)
            return nullptr;
        buf = *w->output;
        size = (size_t)sysmem_handlesize(w->output);
        return buf + length;
    }
    void bytes(const char *s, size_t n)
    {
        if (char *o = room(n)) {
            memcpy(o, s, n);
            length += n;
        }
    }
    template <size_t N> void literal(const char (&s)[N]) { bytes(s, N - 1); }
};

// Built once at compile time, so that indenting is one copy and no guard.
constexpr std::array<char, kMaxIndent> kTabs = [] {
    std::array<char, kMaxIndent> tabs{};
    for (char &c : tabs)
        c = '\t';
    return tabs;
}();

size_t tab_count(int64_t depth)
{
    return (size_t)(depth < 0 ? 0 : depth < kMaxIndent ? depth : kMaxIndent);
}

void out_indent(Out &o, int64_t depth) { o.bytes(kTabs.data(), tab_count(depth)); }

// Bytes a JSON string cannot hold as they are: control bytes, the quote and
// the backslash. The terminator is among them, so one scan finds both the
// end of a plain text and the first byte to escape.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> e{};
    for (int c = 0; c < 0x20; c++)
        e[c] = true;
    e['"'] = true;
    e['\\'] = true;
    return e;
}();

// Texts that the reader would give back as a separator or a dollar
// placeholder: written with their first character escaped.
bool reads_as_special(const char *s)
{
    if ((s[0] == ';' || s[0] == ',' || s[0] == '$') && s[1] == 0)
        return true;
    return s[0] == '$' && s[1] >= '1' && s[1] <= '9' && !(s[2] >= '1' && s[2] <= '9');
}

// A JSON string of the text (after the lead character, when there is one),
// escaped in place in the output. Most texts (keys, names, box texts) need
// no escape: they are found with one scan and copied whole.
void out_string(Out &o, const char *s, bool guard_special, char lead = 0)
{
    if (!s)
        s = "";
    const unsigned char *p = (const unsigned char *)s;
    size_t plain = 0;
    while (!kEscaped[p[plain]])
        plain++;
    size_t extra = lead ? 1 : 0;
    if (!p[plain] && !(guard_special && reads_as_special(s))) {
        char *out = o.room(plain + extra + 2);
        if (!out)
            return;
        out[0] = '"';
        out[1] = lead;
        memcpy(out + 1 + extra, s, plain);
        out[plain + extra + 1] = '"';
        o.length += plain + extra + 2;
        return;
    }
    size_t n = plain + strlen(s + plain);
    char *out = o.room(n * 6 + extra + 2);
    if (!out)
        return;
    static const char hexdigits[] = "0123456789abcdef";
    char *start = out;
    *out++ = '"';
    if (lead)
        *out++ = lead;
    if (guard_special && reads_as_special(s)) {
        memcpy(out, "\\u00", 4);
        out[4] = hexdigits[*p >> 4];
        out[5] = hexdigits[*p & 15];
        out += 6;
        p++;
    }
    for (; *p; p++) {
        unsigned char c = *p;
        if (!kEscaped[c]) {
            *out++ = (char)c;
            continue;
        }
        *out++ = '\\';
        switch (c) {
        case '"':
            *out++ = '"';
            break;
        case '\\':
            *out++ = '\\';
            break;
        case '\b':
            *out++ = 'b';
            break;
        case '\t':
            *out++ = 't';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        default:
            // Other control bytes would be dropped by a reader: \u00XX.
            memcpy(out, "u00", 3);
            out[3] = hexdigits[c >> 4];
            out[4] = hexdigits[c & 15];
            out += 5;
        }
    }
    *out++ = '"';
    o.length += (size_t)(out - start);
}

// The shortest text of v as the general conversion gives it, for the values
// documents are full of (coordinates and sizes with up to four decimals):
// the digits n of v * 10^k for the fewest places k for which n / 10^k is v
// again. Those digits are the shortest that read back as v (no number of
// fewer places is that close to it), so the text is the conversion's when
// the fixed form is no longer than the exponent form; false leaves the rest
// to the conversion.
bool short_fixed(double v, char *buf, char **end)
{
    static const double tens[] = {1, 10, 100, 1000, 10000};
    double a = std::fabs(v);
    if (!(a >= 1e-4 && a < 1e11))
        return false;
    int k = 0;
    int64_t n = 0;
    for (;; k++) {
        if (k == 5)
            return false;
        n = std::llrint(a * tens[k]);
        if ((double)n / tens[k] == a)
            break;
    }
    char digits[24];
    int length = (int)(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    int significant = length;
    while (significant > 1 && digits[significant - 1] == '0')
        significant--;
    int exponent = length - 1 - k;
    int exponent_digits = std::abs(exponent) >= 100 ? 3 : 2;
    int exponent_form = (significant == 1 ? 1 : significant + 1) + 2 + exponent_digits;
    int fixed_form = length > k ? length + (k ? 1 : 0) : 2 + k;
    if (fixed_form > exponent_form)
        return false;
    char *o = buf;
    if (std::signbit(v))
        *o++ = '-';
    if (length > k) {
        memcpy(o, digits, (size_t)(length - k));
        o += length - k;
        if (k) {
            *o++ = '.';
            memcpy(o, digits + length - k, (size_t)k);
            o += k;
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int i = length; i < k; i++)
            *o++ = '0';
        memcpy(o, digits, (size_t)length);
        o += length;
    }
    *end = o;
    return true;
}

// The longest text of a double: sign, 17 digits, point, exponent; and the
// ".0" of an integral value.
constexpr size_t kFloatRoom = 64;

void out_float(Out &o, double v)
{
    if (!std::isfinite(v)) {
        warn("detected out-of-range float value (inf or nan) when writing JSON file, replacing "
             "with 0");
        o.literal("0.");
        return;
    }
    char *buf = o.room(kFloatRoom);
    if (!buf)
        return;
    char *end = nullptr;
    if (!short_fixed(v, buf, &end))
        end = std::to_chars(buf, buf + kFloatRoom - 3, v).ptr;
    // Integral values keep the point that tells the reader they are floats.
    if (!memchr(buf, '.', (size_t)(end - buf)) && !memchr(buf, 'e', (size_t)(end - buf))) {
        *end++ = '.';
        *end++ = '0';
    }
    o.length += (size_t)(end - buf);
}

void out_long(Out &o, int64_t v)
{
    if (char *buf = o.room(24))
        o.length += (size_t)(std::to_chars(buf, buf + 24, v).ptr - buf);
}

long write_atom(Out &o, const atom *a, int64_t depth);
long write_dictionary(Out &o, t_dictionary *d, int64_t depth);

// A dictionary's walk: the cursor, the depth of its entries, and whether
// one has been written (for the separator).
struct EntryWalk {
    Out &o;
    int64_t depth;
    bool written;
};

void write_entry(t_dictionary_entry *e, void *arg)
{
    EntryWalk &walk = *(EntryWalk *)arg;
    Out &o = walk.o;
    // The separator and the indent go in as one copy.
    size_t tabs = tab_count(walk.depth);
    size_t lead = walk.written ? 2 : 0;
    walk.written = true;
    if (char *out = o.room(lead + tabs)) {
        memcpy(out, ",\n", lead);
        memcpy(out + lead, kTabs.data(), tabs);
        o.length += lead + tabs;
    }
    out_string(o, symbol_text(e->key), false);
    o.literal(" : ");
    write_atom(o, &e->value, walk.depth);
}

long write_dictionary(Out &o, t_dictionary *d, int64_t depth)
{
    out_indent(o, depth);
    o.literal("{\n");
    EntryWalk walk{o, depth + 1, false};
    dictionary_walk(d, write_entry, &walk);
    o.literal("\n");
    out_indent(o, depth);
    o.literal("}\n");
    return 0;
}

long write_atomarray(Out &o, t_atomarray *a, int64_t depth)
{
    o.literal("[ ");
    for (int64_t i = 0; i < a->count; i++) {
        // An array of dictionaries reads each one's header, its store, its
        // first value and that value's store: asked for elements ahead.
        dictionary_prefetch_ahead(a->atoms, a->count, i);
        if (i)
            o.literal(", ");
        write_atom(o, &a->atoms[i], depth + 1);
    }
    o.literal(" ]");
    return 0;
}

long write_atom(Out &o, const atom *a, int64_t depth)
{
    switch (a->type) {
    case ATOM_NONE:
        o.literal("null");
        return 0;
    case ATOM_LONG:
        out_long(o, a->value.integer);
        return 0;
    case ATOM_FLOAT:
        out_float(o, a->value.real);
        return 0;
    case ATOM_SYM:
        out_string(o, a->value.sym ? symbol_text(a->value.sym) : "", true);
        return 0;
    case ATOM_OBJ: {
        object *x = a->value.obj;
        // The kernel's own classes are known by their records; another
        // class is known by its name, as it always was.
        kivclass *c = g_object_interface.class_of(x);
        if (c && c == string_class()) {
            out_string(o, ((t_string *)x)->text, true);
            return 0;
        }
        symbol *cls = c ? g_object_interface.classname(x) : nullptr;
        if (cls == _sym_dictionary)
            return write_dictionary(o, (t_dictionary *)x, depth);
        if (cls == _sym_atomarray)
            return write_atomarray(o, (t_atomarray *)x, depth);
        if (cls == _sym_string) {
            out_string(o, ((t_string *)x)->text, true);
            return 0;
        }
        out_string(o, cls ? symbol_text(cls) : "", false);
        return KIV_ERR_GENERIC;
    }
    case ATOM_SEMI:
        out_string(o, ";", false);
        return KIV_ERR_GENERIC;
    case ATOM_COMMA:
        out_string(o, ",", false);
        return KIV_ERR_GENERIC;
    case ATOM_DOLLAR: {
        char buf[32];
        snprintf(buf, sizeof buf, "$%lld", (long long)a->value.integer);
        out_string(o, buf, false);
        return KIV_ERR_GENERIC;
    }
    case ATOM_DOLLSYM:
        if (!a->value.sym)
            out_string(o, "", false);
        else
            out_string(o, symbol_text(a->value.sym), false, '$');
        return KIV_ERR_GENERIC;
    default:
        post("jsonwriter_writeatom: unsupported atom type: %d", (int)a->type);
        o.literal("null");
        return KIV_ERR_GENERIC;
    }
}

}  // namespace

KIV_EXPORT void jsonwriter_initclass(void)
{
    if (g_writer_class)
        return;
    static const ContainerMessage messages[] = {
        {"writedictionary", as_method(jsonwriter_writedictionary)},
        {"writeatomarray", as_method(jsonwriter_writeatomarray)},
        {"writeatom", as_method(jsonwriter_writeatom)},
        {"getoutput", as_method(jsonwriter_getoutput)},
        {"detachoutput", as_method(jsonwriter_detachoutput)},
    };
    g_writer_class =
        container_class_make("jsonwriter", as_method(jsonwriter_new), as_method(jsonwriter_free),
                             sizeof(t_jsonwriter), messages);
}

KIV_EXPORT t_jsonwriter *jsonwriter_new(void)
{
    if (!g_writer_class)
        jsonwriter_initclass();
    t_jsonwriter *w = (t_jsonwriter *)g_object_interface.alloc(g_writer_class);
    if (!w)
        return nullptr;
    w->depth = 0;
    w->length = 0;
    w->entry_written = 0;
    w->detached = 0;
    w->output = sysmem_newhandle(1);
    if (w->output)
        (*w->output)[0] = 0;
    return w;
}

KIV_EXPORT void jsonwriter_free(t_jsonwriter *w)
{
    if (w && w->output && !w->detached)
        sysmem_freehandle(w->output);
    if (w)
        w->output = nullptr;
}

KIV_EXPORT long jsonwriter_writedictionary(t_jsonwriter *w, t_dictionary *d)
{
    if (!w || !d)
        return KIV_ERR_GENERIC;
    Out o(w);
    return write_dictionary(o, d, w->depth);
}

KIV_EXPORT long jsonwriter_writeatomarray(t_jsonwriter *w, t_atomarray *a)
{
    if (!w || !a)
        return KIV_ERR_GENERIC;
    Out o(w);
    return write_atomarray(o, a, w->depth);
}

KIV_EXPORT long jsonwriter_writeatom(t_jsonwriter *w, const atom *a)
{
    if (!w || !a)
        return KIV_ERR_GENERIC;
    Out o(w);
    return write_atom(o, a, w->depth);
}

KIV_EXPORT long jsonwriter_getoutput(t_jsonwriter *w, t_handle *out)
{
    if (!w || !out)
        return KIV_ERR_GENERIC;
    if (w->output)
        sysmem_resizehandle(w->output, (t_ptr_size)w->length + 1);
    *out = w->output;
    return 0;
}

KIV_EXPORT void jsonwriter_detachoutput(t_jsonwriter *w, long flag)
{
    if (w)
        w->detached = flag ? 255 : 0;
}
