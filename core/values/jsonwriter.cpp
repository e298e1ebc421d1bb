// The JSON writer: the text form of dictionaries and atom arrays (tabs, " : ",
// "[ ... ]", LF), appended to one memory handle that grows by doubling. Floats
// take the shortest digits that read back the same; texts that would read back
// as something else are escaped, so the reader gives back what was written.
// Used by the dictionary files; a writer serves one thread at a time.

#include "core/values/json.h"

#include "core/values/atom.h"
#include "core/values/atomarray.h"
#include "core/objects/callcast.h"
#include "core/values/dictionary.h"
#include "core/values/stringobj.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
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

// Room for n more bytes and the terminator; false when the handle cannot grow.
bool out_room(t_jsonwriter *w, size_t n)
{
    size_t need = (size_t)w->length + n + 1;
    if (sysmem_handlesize(w->output) >= need)
        return true;
    return sysmem_resizehandle(w->output, (t_ptr_size)need * 2) == 0;
}

void out_bytes(t_jsonwriter *w, const char *s, size_t n)
{
    if (!w->output || !out_room(w, n))
        return;
    char *buf = *w->output;
    memcpy(buf + w->length, s, n);
    w->length += (int64_t)n;
    buf[w->length] = 0;
}

void out_text(t_jsonwriter *w, const char *s) { out_bytes(w, s, strlen(s)); }

// Built once at compile time, so that indenting is one copy and no guard.
constexpr std::array<char, kMaxIndent> kTabs = [] {
    std::array<char, kMaxIndent> tabs{};
    for (char &c : tabs)
        c = '\t';
    return tabs;
}();

void out_indent(t_jsonwriter *w, int64_t depth)
{
    if (depth > 0)
        out_bytes(w, kTabs.data(), (size_t)(depth < kMaxIndent ? depth : kMaxIndent));
}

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

// A JSON string of the text, escaped in place in the output. Most texts
// (keys, names, box texts) need no escape: they are found with one scan and
// copied whole.
void out_string(t_jsonwriter *w, const char *s, bool guard_special)
{
    if (!s)
        s = "";
    const unsigned char *p = (const unsigned char *)s;
    size_t plain = 0;
    while (!kEscaped[p[plain]])
        plain++;
    if (!p[plain] && !(guard_special && reads_as_special(s))) {
        if (!w->output || !out_room(w, plain + 2))
            return;
        char *o = *w->output + w->length;
        o[0] = '"';
        memcpy(o + 1, s, plain);
        o[plain + 1] = '"';
        o[plain + 2] = 0;
        w->length += (int64_t)plain + 2;
        return;
    }
    size_t n = plain + strlen(s + plain);
    if (!w->output || !out_room(w, n * 6 + 2))
        return;
    static const char hexdigits[] = "0123456789abcdef";
    char *o = *w->output + w->length;
    char *start = o;
    *o++ = '"';
    if (guard_special && reads_as_special(s)) {
        memcpy(o, "\\u00", 4);
        o[4] = hexdigits[*p >> 4];
        o[5] = hexdigits[*p & 15];
        o += 6;
        p++;
    }
    for (; *p; p++) {
        unsigned char c = *p;
        if (!kEscaped[c]) {
            *o++ = (char)c;
            continue;
        }
        *o++ = '\\';
        switch (c) {
        case '"':
            *o++ = '"';
            break;
        case '\\':
            *o++ = '\\';
            break;
        case '\b':
            *o++ = 'b';
            break;
        case '\t':
            *o++ = 't';
            break;
        case '\n':
            *o++ = 'n';
            break;
        case '\r':
            *o++ = 'r';
            break;
        default:
            // Other control bytes would be dropped by a reader: \u00XX.
            memcpy(o, "u00", 3);
            o[3] = hexdigits[c >> 4];
            o[4] = hexdigits[c & 15];
            o += 5;
        }
    }
    *o++ = '"';
    w->length += o - start;
    *o = 0;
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

void out_float(t_jsonwriter *w, double v)
{
    if (!std::isfinite(v)) {
        warn("detected out-of-range float value (inf or nan) when writing JSON file, replacing "
             "with 0");
        out_text(w, "0.");
        return;
    }
    char buf[64];
    char *end = nullptr;
    if (!short_fixed(v, buf, &end))
        end = std::to_chars(buf, buf + sizeof buf - 3, v).ptr;
    // Integral values keep the point that tells the reader they are floats.
    if (!memchr(buf, '.', (size_t)(end - buf)) && !memchr(buf, 'e', (size_t)(end - buf))) {
        *end++ = '.';
        *end++ = '0';
    }
    out_bytes(w, buf, (size_t)(end - buf));
}

void out_long(t_jsonwriter *w, int64_t v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_bytes(w, buf, (size_t)(r.ptr - buf));
}

void write_entry(t_dictionary_entry *e, void *arg)
{
    t_jsonwriter *w = (t_jsonwriter *)arg;
    // The separator and the indent go in as one copy.
    size_t tabs = (size_t)(w->depth < 0 ? 0 : w->depth < kMaxIndent ? w->depth : kMaxIndent);
    size_t lead = w->entry_written ? 2 : 0;
    w->entry_written = 1;
    if (w->output && out_room(w, lead + tabs)) {
        char *o = *w->output + w->length;
        memcpy(o, ",\n", lead);
        memcpy(o + lead, kTabs.data(), tabs);
        w->length += (int64_t)(lead + tabs);
        o[lead + tabs] = 0;
    }
    out_string(w, symbol_text(e->key), false);
    out_bytes(w, " : ", 3);
    jsonwriter_writeatom(w, &e->value);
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
    t_jsonwriter *w = (t_jsonwriter *)object_alloc(g_writer_class);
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
    int64_t depth = w->depth;
    out_indent(w, depth);
    out_bytes(w, "{\n", 2);
    w->depth = depth + 1;
    int64_t saved = w->entry_written;
    w->entry_written = 0;
    dictionary_walk(d, write_entry, w);
    w->entry_written = saved;
    w->depth = depth;
    out_bytes(w, "\n", 1);
    out_indent(w, depth);
    out_bytes(w, "}\n", 2);
    return 0;
}

KIV_EXPORT long jsonwriter_writeatomarray(t_jsonwriter *w, t_atomarray *a)
{
    if (!w || !a)
        return KIV_ERR_GENERIC;
    out_bytes(w, "[ ", 2);
    w->depth++;
    for (int64_t i = 0; i < a->count; i++) {
        // An array of dictionaries reads each one's header, then its store:
        // both are asked for an element or two ahead.
        if (i + 2 < a->count && a->atoms[i + 2].type == ATOM_OBJ)
            __builtin_prefetch(a->atoms[i + 2].value.obj);
        if (i + 1 < a->count && a->atoms[i + 1].type == ATOM_OBJ)
            dictionary_prefetch_value(a->atoms[i + 1].value.obj);
        if (i)
            out_bytes(w, ", ", 2);
        jsonwriter_writeatom(w, &a->atoms[i]);
    }
    w->depth--;
    out_bytes(w, " ]", 2);
    return 0;
}

KIV_EXPORT long jsonwriter_writeatom(t_jsonwriter *w, const atom *a)
{
    if (!w || !a)
        return KIV_ERR_GENERIC;
    switch (a->type) {
    case ATOM_NONE:
        out_bytes(w, "null", 4);
        return 0;
    case ATOM_LONG:
        out_long(w, a->value.integer);
        return 0;
    case ATOM_FLOAT:
        out_float(w, a->value.real);
        return 0;
    case ATOM_SYM:
        out_string(w, a->value.sym ? symbol_text(a->value.sym) : "", true);
        return 0;
    case ATOM_OBJ: {
        object *o = a->value.obj;
        symbol *cls = atom_objectvalid(o) ? object_classname(o) : nullptr;
        if (cls == _sym_dictionary)
            return jsonwriter_writedictionary(w, (t_dictionary *)o);
        if (cls == _sym_atomarray)
            return jsonwriter_writeatomarray(w, (t_atomarray *)o);
        if (cls == _sym_string) {
            out_string(w, ((t_string *)o)->text, true);
            return 0;
        }
        out_string(w, cls ? symbol_text(cls) : "", false);
        return KIV_ERR_GENERIC;
    }
    case ATOM_SEMI:
        out_string(w, ";", false);
        return KIV_ERR_GENERIC;
    case ATOM_COMMA:
        out_string(w, ",", false);
        return KIV_ERR_GENERIC;
    case ATOM_DOLLAR: {
        char buf[32];
        snprintf(buf, sizeof buf, "$%lld", (long long)a->value.integer);
        out_string(w, buf, false);
        return KIV_ERR_GENERIC;
    }
    case ATOM_DOLLSYM:
        if (!a->value.sym)
            out_string(w, "", false);
        else
            out_string(w, ("$" + std::string(symbol_text(a->value.sym))).c_str(), false);
        return KIV_ERR_GENERIC;
    default:
        post("jsonwriter_writeatom: unsupported atom type: %d", (int)a->type);
        out_bytes(w, "null", 4);
        return KIV_ERR_GENERIC;
    }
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
