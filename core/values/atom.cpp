// Atoms: setters, getters and conversions, argument-list readers, object kind
// tests, result room, copies, comparison, the short text forms and the
// replacement of numbered placeholders. Used by every module that passes
// messages. Nothing here locks: an atom belongs to its caller, and the text
// buffers of atom_string and attostr are per thread.

#include "core/base/console.h"
#include "core/base/objecthooks.h"
#include "core/base/threadbuffer.h"
#include "core/internal/callcast.h"
#include "core/values/atom.h"
#include "core/values/symbol.h"

#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr size_t kFormBufferBytes = 32768;
constexpr size_t kReplaceTextMax = 32767;

symbol *empty_symbol()
{
    static symbol *const s = _sym_nothing;
    return s;
}

// Allocates n atoms, refusing counts whose byte size would not fit.
atom *new_atoms(long n)
{
    if (n <= 0 || (unsigned long)n > (unsigned long)LONG_MAX / sizeof(atom))
        return nullptr;
    return (atom *)sysmem_newptr((t_ptr_size)n * sizeof(atom));
}

// Reading a symbol's name as a number: leading white space skipped, the
// longest leading number taken, the rest ignored.
bool parse_long(const char *text, int64_t *out)
{
    char *end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (end == text)
        return false;
    *out = (int64_t)v;
    return true;
}

bool parse_float(const char *text, double *out)
{
    char *end = nullptr;
    float v = strtof(text, &end);  // single precision, then widened
    if (end == text)
        return false;
    *out = (double)v;
    return true;
}

// Class name of an object atom's pointer for the text forms.
const char *object_text(object *x)
{
    if (!x)
        return "NULL";
    if (!atom_objectvalid(x))
        return "?";
    return symbol_text(g_object_interface.classname(x));
}

// The text of one atom in two pieces (prefix and body, never null), or false
// when the atom has no text in that form. `display` selects the form of
// atom_string and attostr; otherwise the form of appendatom, before its
// trailing blank.
bool atom_pieces(long type, const atom_word *w, bool display, char *scratch, size_t n,
                 const char **prefix, const char **body)
{
    *prefix = "";
    *body = scratch;
    scratch[0] = 0;
    switch (type) {
    case ATOM_NONE:
        *body = "(end)";
        return display;
    case ATOM_LONG:
        snprintf(scratch, n, "%ld", (long)w->integer);
        return true;
    case ATOM_FLOAT:
        snprintf(scratch, n, display ? "%.2f" : "%f", w->real);
        return true;
    case ATOM_SYM:
        *body = symbol_text(w->sym);
        return true;
    case ATOM_OBJ:
        *body = object_text(w->obj);
        return true;
    case ATOM_SEMI:
        *body = ";";
        return display;
    case ATOM_COMMA:
        *body = ",";
        return display;
    case ATOM_DOLLAR:
        snprintf(scratch, n, "$%ld", (long)w->integer);
        return true;
    case ATOM_DOLLSYM:
        *prefix = "$";
        *body = symbol_text(w->sym);
        return true;
    default:
        *body = "?";
        return display;
    }
}

// Appends s to the text of length *len in a buffer of size bytes, cutting it
// so that the terminator always fits.
void append_bounded(char *text, size_t size, size_t *len, const char *s)
{
    size_t room = size - 1 - *len;
    size_t n = strlen(s);
    if (n > room)
        n = room;
    memcpy(text + *len, s, n);
    *len += n;
    text[*len] = 0;
}

char *display_form(long type, const atom_word *w)
{
    struct DisplayForm;
    char *buffer = thread_buffer<DisplayForm, char, kFormBufferBytes>();
    char scratch[64];
    const char *prefix, *body;
    size_t len = 0;
    buffer[0] = 0;
    if (!w) {
        append_bounded(buffer, kFormBufferBytes, &len, "?");
        return buffer;
    }
    atom_pieces(type, w, true, scratch, sizeof scratch, &prefix, &body);
    append_bounded(buffer, kFormBufferBytes, &len, prefix);
    append_bounded(buffer, kFormBufferBytes, &len, body);
    return buffer;
}

}  // namespace

const char *atom_stringtext(object *s)
{
    static symbol *const getptr = _sym_getptr;
    if (!atom_objectvalid(s))
        return nullptr;
    return (const char *)g_object_interface.callmessage(s, getptr);
}

// ---- setters and getters ----

KIV_EXPORT long atom_setlong(atom *a, int64_t value)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = ATOM_LONG;
    a->value.integer = value;
    return KIV_ERR_NONE;
}

KIV_EXPORT long atom_setfloat(atom *a, double value)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = ATOM_FLOAT;
    a->value.real = value;
    return KIV_ERR_NONE;
}

KIV_EXPORT long atom_setsym(atom *a, symbol *value)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = ATOM_SYM;
    a->value.sym = value;
    return KIV_ERR_NONE;
}

KIV_EXPORT long atom_setobj(atom *a, void *value)
{
    if (!a)
        return KIV_ERR_INVALID_PTR;
    a->type = ATOM_OBJ;
    a->value.obj = (object *)value;
    return KIV_ERR_NONE;
}

KIV_EXPORT long atom_gettype(const atom *a) { return a ? (long)a->type : (long)ATOM_NONE; }

KIV_EXPORT int64_t atom_getlong(const atom *a)
{
    if (!a)
        return 0;
    switch (a->type) {
    case ATOM_LONG:
        return a->value.integer;
    case ATOM_FLOAT:
        return atom_toint(a);
    case ATOM_SYM: {
        const char *name = symbol_text(a->value.sym);
        int64_t v = 0;
        if (!parse_long(name, &v))
            warn("%s: bad number", name);
        return v;
    }
    default:
        return 0;
    }
}

KIV_EXPORT double atom_getfloat(const atom *a)
{
    if (!a)
        return 0.0;
    switch (a->type) {
    case ATOM_FLOAT:
        return a->value.real;
    case ATOM_LONG:
        return (double)a->value.integer;
    case ATOM_SYM: {
        const char *name = symbol_text(a->value.sym);
        double v = 0.0;
        if (!parse_float(name, &v))
            warn("%s: bad number", name);
        return v;
    }
    default:
        return 0.0;
    }
}

KIV_EXPORT symbol *atom_getsym(const atom *a)
{
    if (a && a->type == ATOM_SYM && a->value.sym)
        return a->value.sym;
    if (atomisstring(a)) {
        const char *text = atom_stringtext(a->value.obj);
        return gensym(text ? text : "");
    }
    return empty_symbol();
}

KIV_EXPORT void *atom_getobj(const atom *a)
{
    return (a && a->type == ATOM_OBJ) ? (void *)a->value.obj : nullptr;
}

KIV_EXPORT long atom_getcharfix(const atom *a)
{
    int64_t v;
    if (!a)
        return 0;
    if (a->type == ATOM_LONG) {
        v = a->value.integer;
    } else if (a->type == ATOM_FLOAT) {
        double f = a->value.real * 255.0;
        if (std::isnan(f))
            return 0;
        v = f >= 255.0 ? 255 : (f <= 0.0 ? 0 : (int64_t)f);
    } else {
        return 0;
    }
    return v < 0 ? 0 : (v > 255 ? 255 : (long)v);
}

// A float outside the 64-bit range (or NaN) has no integer; 0 stands in for
// it rather than an undefined conversion.
KIV_EXPORT int64_t atom_toint(const atom *a)
{
    if (!a)
        return 0;
    if (a->type == ATOM_LONG)
        return a->value.integer;
    if (a->type == ATOM_FLOAT) {
        double f = std::trunc(a->value.real);
        if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0))
            return 0;
        return (int64_t)f;
    }
    return 0;
}

KIV_EXPORT double atom_tofloat(const atom *a)
{
    if (!a)
        return 0.0;
    if (a->type == ATOM_FLOAT)
        return a->value.real;
    if (a->type == ATOM_LONG)
        return (double)a->value.integer;
    return 0.0;
}

// ---- argument-list readers ----

namespace {

const atom *arg_at(long index, long argc, const atom *argv)
{
    if (!argv || argc <= 0 || index < 0 || index >= argc)
        return nullptr;
    return argv + index;
}

}  // namespace

KIV_EXPORT long atom_arg_getlong(int64_t *dest, long index, long argc, const atom *argv)
{
    const atom *a = arg_at(index, argc, argv);
    if (!dest || !a)
        return KIV_ERR_GENERIC;
    *dest = atom_getlong(a);
    return KIV_ERR_NONE;
}

KIV_EXPORT long atom_arg_getfloat(float *dest, long index, long argc, const atom *argv)
{
    const atom *a = arg_at(index, argc, argv);
    if (!dest || !a)
        return KIV_ERR_GENERIC;
    *dest = (float)atom_getfloat(a);
    return KIV_ERR_NONE;
}

KIV_EXPORT long atom_arg_getdouble(double *dest, long index, long argc, const atom *argv)
{
    const atom *a = arg_at(index, argc, argv);
    if (!dest || !a)
        return KIV_ERR_GENERIC;
    *dest = atom_getfloat(a);
    return KIV_ERR_NONE;
}

KIV_EXPORT long atom_arg_getsym(symbol **dest, long index, long argc, const atom *argv)
{
    const atom *a = arg_at(index, argc, argv);
    if (!dest || !a)
        return KIV_ERR_GENERIC;
    *dest = atom_getsym(a);
    return KIV_ERR_NONE;
}

// ---- object kind tests ----

namespace {

// Every kind test checks the magic word before it reads the class, so an
// atom holding a released or foreign pointer answers 0.
long atom_holds_class(const atom *a, symbol *class_name)
{
    if (!a || a->type != ATOM_OBJ || !atom_objectvalid(a->value.obj))
        return 0;
    return g_object_interface.classname(a->value.obj) == class_name ? 1 : 0;
}

}  // namespace

KIV_EXPORT long atomisstring(const atom *a)
{
    static symbol *const name = _sym_string;
    return atom_holds_class(a, name);
}

KIV_EXPORT long atomisdictionary(const atom *a)
{
    static symbol *const name = _sym_dictionary;
    return atom_holds_class(a, name);
}

KIV_EXPORT long atomisatomarray(const atom *a)
{
    static symbol *const name = _sym_atomarray;
    return atom_holds_class(a, name);
}

// ---- result room ----

KIV_EXPORT long atom_alloc(long *argc, atom **argv, char *alloc)
{
    if (!argc || !argv)
        return KIV_ERR_INVALID_PTR;
    if (*argc && *argv) {
        if (alloc)
            *alloc = 0;
        return KIV_ERR_NONE;
    }
    *argc = 0;
    *argv = new_atoms(1);
    if (!*argv)
        return KIV_ERR_OUT_OF_MEM;
    if (alloc)
        *alloc = 1;
    *argc = 1;
    return KIV_ERR_NONE;
}

KIV_EXPORT long atom_alloc_array(long minsize, long *argc, atom **argv, char *alloc)
{
    if (!argc || !argv)
        return KIV_ERR_INVALID_PTR;
    if (minsize < 0)
        return KIV_ERR_GENERIC;
    if (*argc && *argv) {
        if (alloc)
            *alloc = 0;
        if (*argc < minsize)
            return KIV_ERR_GENERIC;
        *argc = minsize;
        return KIV_ERR_NONE;
    }
    *argc = 0;
    *argv = new_atoms(minsize);
    if (!*argv)
        return KIV_ERR_OUT_OF_MEM;
    if (alloc)
        *alloc = 1;
    *argc = minsize;
    return KIV_ERR_NONE;
}

KIV_EXPORT atom *atom_dynamic_start(const atom *fixed, long fixed_count, long count)
{
    if (count < 1 || count <= fixed_count)
        return (atom *)fixed;
    return new_atoms(count);
}

KIV_EXPORT void atom_dynamic_end(const atom *fixed, atom *in_use)
{
    if (in_use && in_use != fixed)
        sysmem_freeptr(in_use);
}

// ---- copies ----

KIV_EXPORT long copyatoms(long n, const atom *src, long *argc, atom **argv)
{
    if (!argc || !argv || n < 0 || (n > 0 && !src))
        return KIV_ERR_GENERIC;
    if (*argc && *argv) {
        if (*argc > n)
            *argc = n;
    } else {
        *argv = new_atoms(n);
        if (!*argv) {
            *argc = 0;
            return KIV_ERR_GENERIC;
        }
        *argc = n;
    }
    if (*argc > 0)
        memmove(*argv, src, (size_t)*argc * sizeof(atom));
    return KIV_ERR_NONE;
}

KIV_EXPORT long cloneatoms(long n, const atom *src, long *argc, atom **argv)
{
    long result = copyatoms(n, src, argc, argv);
    if (result != KIV_ERR_NONE)
        return result;
    for (long i = 0; i < *argc; ++i) {
        atom *a = *argv + i;
        if (a->type != ATOM_OBJ || !atom_objectvalid(a->value.obj))
            continue;
        if (void *clone = g_object_interface.clone(a->value.obj))
            a->value.obj = (object *)clone;
        else
            cpost("cloneatoms: non-clonable object; class is %s",
                  symbol_text(g_object_interface.classname(a->value.obj)));
    }
    return result;
}

// ---- comparison ----

namespace {

bool long_equals_float(int64_t i, double f)
{
    if (!std::isfinite(f))
        return false;
    double whole = std::trunc(f);
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
        return false;
    double magnitude = std::fabs(f);
    return (int64_t)whole == i && magnitude - std::floor(magnitude) < 0.001;
}

}  // namespace

KIV_EXPORT long atom_equal(const atom *a, const atom *b)
{
    if (!a || !b)
        return 0;
    if (a->type == ATOM_LONG && b->type == ATOM_LONG)
        return a->value.integer == b->value.integer;
    if (a->type == ATOM_FLOAT && b->type == ATOM_FLOAT)
        return a->value.real == b->value.real;
    if (a->type == ATOM_LONG && b->type == ATOM_FLOAT)
        return long_equals_float(a->value.integer, b->value.real);
    if (a->type == ATOM_FLOAT && b->type == ATOM_LONG)
        return long_equals_float(b->value.integer, a->value.real);
    if (a->type == ATOM_SYM && b->type == ATOM_SYM)
        return a->value.sym == b->value.sym;
    return 0;
}

// ---- text forms ----

KIV_EXPORT char *atom_string(const atom *a)
{
    if (!a)
        return display_form(ATOM_NONE, nullptr);
    return display_form(a->type, &a->value);
}

KIV_EXPORT char *attostr(char type, const atom_word *value)
{
    return display_form((unsigned char)type, value);
}

void appendatom_sized(const atom *a, char *text, size_t size)
{
    if (!a || !text || size == 0)
        return;
    size_t len = strnlen(text, size);
    if (len >= size - 1)
        return;
    char scratch[64];
    const char *prefix, *body;
    if (!atom_pieces(a->type, &a->value, false, scratch, sizeof scratch, &prefix, &body))
        return;
    append_bounded(text, size, &len, prefix);
    append_bounded(text, size, &len, body);
    append_bounded(text, size, &len, " ");
}

// The caller sized the text; the kernel itself uses the sized form.
KIV_EXPORT void appendatom(const atom *a, char *text) { appendatom_sized(a, text, SIZE_MAX); }

// One atom as one console line, cut to the console's line length.
KIV_EXPORT void postatom(const atom *a)
{
    char text[kConsoleLineBytes];
    text[0] = 0;
    appendatom_sized(a, text, sizeof text);
    if (text[0])
        poststring(text);
}

long atoms_totext_sized(char *text, size_t size, long argc, const atom *argv)
{
    if (!text || size == 0)
        return 0;
    text[0] = 0;
    for (long i = 0; argv && i < argc; ++i)
        appendatom_sized(argv + i, text, size);
    size_t len = strlen(text);
    if (len && text[len - 1] == ' ')
        text[--len] = 0;
    return (long)len;
}

KIV_EXPORT long atoms_totext(char *text, short argc, const atom *argv)
{
    return atoms_totext_sized(text, SIZE_MAX, argc, argv);
}

// ---- placeholder replacement ----

namespace {

symbol *missing_symbol(long d)
{
    char text[32];
    snprintf(text, sizeof text, "#%ld", d);
    return gensym(text);
}

// The text that stands for argument d inside a longer text.
std::string replacement_text(long d, long argc, const atom *argv, long keep_missing)
{
    if (d >= 0 && d < argc && argv)
        return atom_string(argv + d);
    if (keep_missing)
        return missing_symbol(d)->name;
    return "0";
}

void replace_whole(atom *a, long d, long argc, const atom *argv, long keep_missing)
{
    if (d >= 0 && d < argc && argv)
        *a = argv[d];
    else if (!keep_missing)
        atom_setlong(a, 0);
    else
        atom_setsym(a, missing_symbol(d));
}

std::string joined(std::string head, const char *rest)
{
    head += rest;
    if (head.size() > kReplaceTextMax)
        head.resize(kReplaceTextMax);
    return head;
}

}  // namespace

KIV_EXPORT long atom_replacearg(atom *a, long argc, const atom *argv, char prefix,
                                long keep_missing, long keep_string)
{
    if (!a)
        return 0;
    if (!argv)
        argc = 0;
    const char *text = nullptr;
    object *old_string = nullptr;
    if (a->type == ATOM_SYM) {
        text = symbol_text(a->value.sym);
    } else if (atomisstring(a)) {
        old_string = a->value.obj;
        text = atom_stringtext(old_string);
        if (!text)
            text = "";
    }

    if (text) {
        if (text[0] != prefix || !(text[1] >= '0' && text[1] <= '9'))
            return 0;
        long d = text[1] - '0';
        if (text[2] == 0) {
            replace_whole(a, d, argc, argv, keep_missing);
        } else {
            std::string result = joined(replacement_text(d, argc, argv, keep_missing), text + 2);
            void *fresh = nullptr;
            if (old_string)
                fresh = string_new(result.c_str());
            if (fresh)
                atom_setobj(a, fresh);
            else
                atom_setsym(a, gensym(result.c_str()));
        }
        if (old_string && !keep_string)
            g_object_interface.free(old_string);
        return 1;
    }

    if (prefix != '$')
        return 0;
    if (a->type == ATOM_DOLLAR) {
        // replace_whole refuses negative numbers as argument indexes.
        replace_whole(a, (long)a->value.integer, argc, argv, keep_missing);
        return 1;
    }
    if (a->type == ATOM_DOLLSYM) {
        const char *name = symbol_text(a->value.sym);
        if (!(name[0] >= '0' && name[0] <= '9'))
            return 0;
        long d = name[0] - '0';
        atom_setsym(
            a, gensym(joined(replacement_text(d, argc, argv, keep_missing), name + 1).c_str()));
        return 1;
    }
    return 0;
}

bool atoms_holdobject(long n, const atom *v)
{
    for (long i = 0; i < n; i++)
        if (v[i].type == ATOM_OBJ)
            return true;
    return false;
}

int64_t int64_truncated(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775808.0)
        return INT64_MAX;
    if (d < -9223372036854775808.0)
        return INT64_MIN;
    return (int64_t)d;
}
