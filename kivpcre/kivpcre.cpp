// The regular-expression object "kivpcre": one PCRE2 pattern compiled for
// UTF-8 with the current locale's character tables, its match data, and an
// optional substitution template. "execute" walks the subject match by match
// (an empty match is retried as non-empty at the same place, then the start
// moves on by one character), collects each match's text and groups as atoms,
// and fills the template with "%N" group references. One thread at a time.

#include "kiv/kivpcre.h"
#include "core/internal/layerhooks.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/tokenizer.h"

#include "core/internal/callcast.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct _kivpcre {
    object ob;
    pcre2_code *pattern;      // owned; null until a pattern compiled
    pcre2_match_data *match;  // owned; the matching state made for the pattern
    t_string *substitution;   // owned; null without a template
    const uint8_t *tables;    // owned; the character tables the pattern uses
};

namespace {

// The whole match and 255 groups.
constexpr uint32_t kMaxSubstrings = 256;
// Every stretch of text copied out of the subject is cut to this.
constexpr size_t kMaxCopy = 32767;

kivclass *g_kivpcre_class = nullptr;

void report_pcre(t_kivpcre *x, const char *what, int code)
{
    PCRE2_UCHAR text[256];
    if (pcre2_get_error_message(code, text, sizeof text) < 0)
        snprintf((char *)text, sizeof text, "error %d", code);
    object_error((object *)x, "%s %s", what, (const char *)text);
}

// Compiles into a new pattern and only then replaces the installed one, so a
// pattern that fails leaves the object as it was.
void kivpcre_compile(t_kivpcre *x, const char *text)
{
    if (!text)
        return;
    const uint8_t *tables = pcre2_maketables(nullptr);
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    if (!tables || !context) {
        pcre2_compile_context_free(context);
        pcre2_maketables_free(nullptr, tables);
        report_pcre(x, "PCRE compile error", PCRE2_ERROR_NOMEMORY);
        return;
    }
    pcre2_set_character_tables(context, tables);
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *pattern =
        pcre2_compile((PCRE2_SPTR)text, PCRE2_ZERO_TERMINATED, PCRE2_UTF, &code, &offset, context);
    pcre2_compile_context_free(context);
    if (!pattern) {
        pcre2_maketables_free(nullptr, tables);
        report_pcre(x, "PCRE compile error", code);
        return;
    }
    pcre2_match_data *match = pcre2_match_data_create(kMaxSubstrings, nullptr);
    if (!match) {
        pcre2_code_free(pattern);
        pcre2_maketables_free(nullptr, tables);
        report_pcre(x, "PCRE study error", PCRE2_ERROR_NOMEMORY);
        return;
    }
    pcre2_code_free(x->pattern);
    pcre2_match_data_free(x->match);
    pcre2_maketables_free(nullptr, x->tables);
    x->pattern = pattern;
    x->match = match;
    x->tables = tables;
}

// One atom for a stretch of text: the tokenizer's number or symbol when the
// stretch reads as exactly that one atom, else the symbol of the whole text.
// Separators and dollar forms are not results, so they stay symbols too.
atom text_toatom(const char *text, size_t length)
{
    if (length > kMaxCopy)
        length = kMaxCopy;
    std::string copy(text, length);
    atom a;
    if (length > 0 && !tokenizer_isspace((unsigned char)copy.front()) &&
        !tokenizer_isspace((unsigned char)copy.back())) {
        struct TextToAtomToken;
        char *token = thread_buffer<TextToAtomToken, char, TOKENIZER_BUFSIZE>();
        char *cursor = copy.data();
        long pos = 0;
        atom first, second;
        if (readatom_new_flags(token, &cursor, &pos, (long)length, &first, 0) == 1 &&
            readatom_new_flags(token, &cursor, &pos, (long)length, &second, 0) == 0) {
            long type = atom_gettype(&first);
            if (type == ATOM_LONG || type == ATOM_FLOAT || type == ATOM_SYM)
                return first;
        }
    }
    atom_setsym(&a, gensym(copy.c_str()));
    return a;
}

void append_long(t_atomarray *array, int64_t value)
{
    atom a;
    atom_setlong(&a, value);
    atomarray_appendatom(array, &a);
}

// Appends one match: its offsets, its text and, when a group took part, the
// array of the groups' texts (an unset group gives the empty symbol). An
// empty match at the very end of the subject is not a result.
void kivpcre_add_result(const char *subject, size_t length, const PCRE2_SIZE *ovector,
                        int substrings, t_atomarray *results, t_atomarray *offsets)
{
    if (ovector[0] == ovector[1] && ovector[1] == length)
        return;
    append_long(offsets, (int64_t)ovector[0]);
    append_long(offsets, (int64_t)ovector[1]);
    atom text = text_toatom(subject + ovector[0], ovector[1] - ovector[0]);
    atomarray_appendatom(results, &text);
    if (substrings < 2)
        return;
    t_atomarray *groups = atomarray_new(0, nullptr);
    if (!groups)
        return;
    atomarray_flags(groups, ATOMARRAY_FLAG_FREECHILDREN);
    for (int i = 1; i < substrings; ++i) {
        PCRE2_SIZE start = ovector[2 * i], end = ovector[2 * i + 1];
        atom g;
        if (start == PCRE2_UNSET || end < start)
            atom_setsym(&g, _sym_nothing);
        else
            g = text_toatom(subject + start, end - start);
        atomarray_appendatom(groups, &g);
    }
    atom holder;
    atom_setobj(&holder, groups);
    atomarray_appendatom(results, &holder);
}

// A result of 0 means the match set more groups than the vector holds.
int count_substrings(t_kivpcre *x, int rc)
{
    if (rc != 0)
        return rc;
    object_error((object *)x, "too many substrings, vav: %d\n", (int)kMaxSubstrings - 1);
    return (int)kMaxSubstrings;
}

// Whether carriage return and line feed together count as one newline under
// the pattern's convention (its own or the library's default).
bool crlf_is_newline(const pcre2_code *pattern)
{
    uint32_t newline = 0;
    pcre2_pattern_info(pattern, PCRE2_INFO_NEWLINE, &newline);
    return newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANYCRLF ||
           newline == PCRE2_NEWLINE_ANY;
}

long kivpcre_do_execute(t_kivpcre *x, const char *subject, t_atomarray **results,
                        t_atomarray *offsets)
{
    if (!x->pattern || !x->match)
        return PCRE2_ERROR_NOMATCH;
    const size_t length = strlen(subject);
    PCRE2_SPTR text = (PCRE2_SPTR)subject;
    int rc = pcre2_match(x->pattern, text, length, 0, 0, x->match, nullptr);
    if (rc < 0)
        return rc;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(x->match);
    t_atomarray *found = atomarray_new(0, nullptr);
    if (!found)
        return PCRE2_ERROR_NOMEMORY;
    atomarray_flags(found, ATOMARRAY_FLAG_FREECHILDREN);
    kivpcre_add_result(subject, length, ovector, count_substrings(x, rc), found, offsets);
    const bool crlf = crlf_is_newline(x->pattern);
    PCRE2_SIZE last_start = ovector[0], last_end = ovector[1];
    for (;;) {
        uint32_t options = 0;
        PCRE2_SIZE start = last_end;
        if (last_start == last_end) {
            if (last_end == length)
                break;
            options = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        }
        rc = pcre2_match(x->pattern, text, length, start, options, x->match, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0)
                break;
            // Nothing but the empty match here: move on by one newline or
            // one character, never into the middle of one.
            last_end = start + 1;
            if (crlf && start < length - 1 && subject[start] == '\r' && subject[start + 1] == '\n')
                last_end += 1;
            else
                while (last_end < length && ((unsigned char)subject[last_end] & 0xC0) == 0x80)
                    last_end += 1;
            continue;
        }
        if (rc < 0) {
            object_free(found);
            return rc;
        }
        ovector = pcre2_get_ovector_pointer(x->match);
        kivpcre_add_result(subject, length, ovector, count_substrings(x, rc), found, offsets);
        last_start = ovector[0];
        last_end = ovector[1];
    }
    if (atomarray_getsize(found) == 0) {
        object_free(found);
        return PCRE2_ERROR_NOMATCH;
    }
    *results = found;
    return 0;
}

void append_cut(std::string &out, const char *text, size_t length)
{
    out.append(text, length > kMaxCopy ? kMaxCopy : length);
}

// Fills the template from one match's groups into out.
void kivpcre_prepare_substitution_string(const char *templ, long count, const atom *groups,
                                         std::string &out)
{
    const char *p = templ;
    for (;;) {
        const char *percent = strchr(p, '%');
        if (!percent || percent[1] == 0) {
            out.append(p);
            return;
        }
        out.append(p, (size_t)(percent - p));
        if (percent[1] == '%') {
            out.push_back('%');
            p = percent + 2;
            continue;
        }
        char *end = nullptr;
        errno = 0;
        long long n = strtoll(percent + 1, &end, 0);
        if (n > 0 && end != percent + 1) {
            if (n > count) {
                error("only %d backreferences in result\n", (int)count);
                out.append(percent + 1);
                return;
            }
            const atom *g = groups + (n - 1);
            char number[64];
            switch (atom_gettype(g)) {
            case ATOM_SYM:
                out.append(atom_getsym(g)->name);
                break;
            case ATOM_LONG:
                snprintf(number, sizeof number, "%lld", (long long)atom_getlong(g));
                out.append(number);
                break;
            case ATOM_FLOAT:
                snprintf(number, sizeof number, "%f", atom_getfloat(g));
                out.append(number);
                break;
            default:
                break;
            }
            p = end;
            continue;
        }
        if (percent[1] != '0')
            out.append(percent, 2);
        p = percent + 2;
    }
}

long kivpcre_substitute(t_kivpcre *x, const char *subject, t_atomarray *results,
                        t_atomarray *offsets, t_string *out)
{
    long offset_count = 0, result_count = 0;
    atom *offset_atoms = nullptr, *result_atoms = nullptr;
    atomarray_getatoms(offsets, &offset_count, &offset_atoms);
    atomarray_getatoms(results, &result_count, &result_atoms);
    if (offset_count % 2) {
        object_error((object *)x, "substring result array malformed\n");
        return -1;
    }
    const char *templ = string_getptr(x->substitution);
    const size_t length = strlen(subject);
    std::string text;
    size_t previous_end = 0;
    long r = 0;
    for (long i = 0; i < offset_count; i += 2) {
        auto start = (size_t)atom_getlong(offset_atoms + i);
        auto end = (size_t)atom_getlong(offset_atoms + i + 1);
        if (start < previous_end || end < start || end > length)
            break;  // offsets are made in order; anything else is not ours
        std::string filled;
        if (r < result_count) {
            ++r;  // the match's own text
            long count = 0;
            atom *groups = nullptr;
            if (r < result_count && atom_gettype(result_atoms + r) == ATOM_OBJ) {
                atomarray_getatoms((t_atomarray *)atom_getobj(result_atoms + r), &count, &groups);
                ++r;
            }
            kivpcre_prepare_substitution_string(templ, count, groups, filled);
        } else {
            filled = templ;
        }
        append_cut(text, subject + previous_end, start - previous_end);
        text += filled;
        previous_end = end;
    }
    if (previous_end < length)
        append_cut(text, subject + previous_end, length - previous_end);
    string_append(out, text.c_str());
    return 0;
}

}  // namespace

KIV_EXPORT void kivpcre_init(void)
{
    if (g_kivpcre_class)
        return;
    common_symbols_gettable();
    kivclass *c = class_new("kivpcre", as_method(kivpcre_new), as_method(kivpcre_free),
                            (long)sizeof(t_kivpcre), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(kivpcre_set_regex), "set", ATOM_CANT, 0);
    class_addmethod(c, as_method(kivpcre_set_substitution_string), "set_substitution_string",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(kivpcre_execute), "execute", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_kivpcre_class = c;
}

KIV_EXPORT t_kivpcre *kivpcre_new(const char *pattern, const char *substitution)
{
    if (!g_kivpcre_class)
        kivpcre_init();
    auto *x = g_kivpcre_class ? (t_kivpcre *)object_alloc(g_kivpcre_class) : nullptr;
    if (!x)
        return nullptr;
    x->pattern = nullptr;
    x->match = nullptr;
    x->substitution = nullptr;
    x->tables = nullptr;
    if (pattern) {
        kivpcre_compile(x, pattern);
        if (substitution)
            kivpcre_set_substitution_string(x, substitution);
    }
    return x;
}

KIV_EXPORT void kivpcre_free(t_kivpcre *x)
{
    if (!x)
        return;
    pcre2_code_free(x->pattern);
    pcre2_match_data_free(x->match);
    pcre2_maketables_free(nullptr, x->tables);
    if (x->substitution)
        object_free(x->substitution);
    x->pattern = nullptr;
    x->match = nullptr;
    x->tables = nullptr;
    x->substitution = nullptr;
}

KIV_EXPORT void kivpcre_set_regex(t_kivpcre *x, const char *pattern)
{
    if (x)
        kivpcre_compile(x, pattern);
}

KIV_EXPORT t_string *kivpcre_set_substitution_string(t_kivpcre *x, const char *substitution)
{
    if (!x)
        return nullptr;
    if (x->substitution)
        object_free(x->substitution);
    x->substitution = string_new(substitution ? substitution : "");
    return x->substitution;
}

KIV_EXPORT long kivpcre_execute(t_kivpcre *x, const char *subject, t_atomarray **results,
                                t_string **substituted)
{
    if (!x || !subject || !results)
        return KIV_ERR_INVALID_PTR;
    t_atomarray *offsets = atomarray_new(0, nullptr);
    if (!offsets)
        return KIV_ERR_OUT_OF_MEM;
    atomarray_flags(offsets, ATOMARRAY_FLAG_FREECHILDREN);
    t_atomarray *found = nullptr;
    long rc = kivpcre_do_execute(x, subject, &found, offsets);
    if (rc == 0 && x->substitution && substituted) {
        t_string *text = string_new("");
        rc = text ? kivpcre_substitute(x, subject, found, offsets, text) : (long)KIV_ERR_OUT_OF_MEM;
        if (rc == 0) {
            *substituted = text;
        } else {
            if (text)
                object_free(text);
            object_free(found);
            found = nullptr;
        }
    }
    if (rc == 0)
        *results = found;
    object_free(offsets);
    return rc;
}

// The kernel's start-up makes the regular-expression class through its hook
// table.
namespace {
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.regex_startup = kivpcre_init;
    return true;
}();
}  // namespace
