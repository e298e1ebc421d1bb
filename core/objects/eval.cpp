// Evaluation of message streams: receivers taken from the stream, "$N"
// placeholders filled from the caller's arguments, messages split at commas
// and semicolons and sent with typedmess. One walk serves three sources (a
// message buffer, a bare handle, an array of atoms); the cursors are indexes
// re-applied to the source after every send, so a message that grows or
// moves the buffer being evaluated does not derail the rest of the walk.

#include "core/objects/eval.h"

#include "core/objects/outlet.h"
#include "core/values/binbuf.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/mess.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr long kEvalBuffer = 4096;
constexpr long kSendMax = 32767;  // typedmess counts are 16-bit
constexpr size_t kDollsymMax = 32767;

bool is_separator(long t) { return t == ATOM_SEMI || t == ATOM_COMMA; }

// A message buffer: the value cursor is relative to the value area, and the
// storage, count, size and value offset are read afresh on every step.
struct BinbufSource {
    t_binbuf *x;
    long ti = 0, vi = 0;
    long peek()
    {
        if (!x->storage || ti < 0 || ti >= x->count)
            return ATOM_NONE;
        return ((unsigned char *)*x->storage)[ti];
    }
    atom take()
    {
        atom a;
        if (binbuf_atom_at(x, &ti, &vi, &a))
            ti = (long)x->count;  // values ran out: treat as the end
        return a;
    }
};

// A bare handle: type bytes from 0 (never reaching the value area), values
// from the given offset up to the handle's size.
struct HandleSource {
    t_handle h;
    long valoffset;
    long ti = 0, vi = 0;
    long peek()
    {
        if (!h || !*h || ti < 0 || ti >= valoffset || ti >= (long)sysmem_handlesize(h))
            return ATOM_NONE;
        return ((unsigned char *)*h)[ti];
    }
    atom take()
    {
        atom a;
        a.type = (short)peek();
        a.value.integer = 0;
        ++ti;
        if (!is_separator(a.type)) {
            if (valoffset + vi + 8 > (long)sysmem_handlesize(h)) {
                ti = valoffset;
                a.type = ATOM_NONE;
                return a;
            }
            memcpy(&a.value, *h + valoffset + vi, 8);
            vi += 8;
        }
        return a;
    }
};

struct ArraySource {
    atom *atoms;
    long count;
    long i = 0;
    long peek() { return i < count ? (long)atoms[i].type : (long)ATOM_NONE; }
    atom take() { return atoms[i++]; }
};

// How "$N" items read while plain items are decoded: N from 1 to limit is
// args[N - 1] up to the given count and integer 0 past it (the padding a
// caller would otherwise have built); any other N is not plain.
struct dollar_rule {
    const atom *args;
    long given, limit;
};

// Whether a type ends a message's items.
bool ends_items(long t) { return t == ATOM_NONE || is_separator(t); }

// Decodes the plain items of a buffer from type index *ti and value offset
// *vi up to the next separator, empty item or the end: numbers, symbols and
// "$N" under the rule. Nothing runs while they are decoded, so the storage is
// read once. Anything else (an item to report, a value area that runs out,
// more than bufsize items) answers false and leaves the cursors alone.
// Inlined into both callers, which run it for every message a box sends.
__attribute__((always_inline)) inline bool decode_plain(const t_binbuf *x, long *ti, long *vi,
                                                        const dollar_rule rule, atom *buf,
                                                        long bufsize, long *count)
{
    if (!x->storage || *ti < 0 || *vi < 0)
        return false;
    const unsigned char *types = (const unsigned char *)*x->storage + *ti;
    const unsigned char *values = (const unsigned char *)*x->storage + x->valoffset + *vi;
    // The items left, and how many of them the buffer and the value area
    // can take: the loop needs no bound of its own past the smaller.
    const long items = (long)x->count - *ti;
    const long values_left = ((long)(x->size - x->valoffset) - *vi) / 8;
    long stop = items < bufsize ? items : bufsize;
    if (values_left < stop)
        stop = values_left > 0 ? values_left : 0;
    long n = 0;
    for (; n < stop; ++n) {
        const long t = types[n];
        atom &out = buf[n];
        if (t == ATOM_LONG || t == ATOM_FLOAT || t == ATOM_SYM) {
            out.type = (short)t;
            memcpy(&out.value, values + 8 * n, 8);
        } else if (t == ATOM_DOLLAR) {
            int64_t k;
            memcpy(&k, values + 8 * n, 8);
            if (k < 1 || k > rule.limit)
                return false;
            if (k <= rule.given) {
                out = rule.args[k - 1];
            } else {
                out.type = ATOM_LONG;
                out.value.integer = 0;
            }
        } else if (ends_items(t)) {
            break;
        } else {
            return false;
        }
    }
    // Stopped by the buffer or the value area while the message goes on.
    if (n == stop && n < items && !ends_items(types[n]))
        return false;
    *ti += n;
    *vi += 8 * n;
    *count = n;
    return true;
}

// The items of one message at the walk's cursors, while they are plain;
// "$N" is argv[N] and must be one of the arguments. False sends the general
// step through the message from its start.
bool gather_plain(BinbufSource &src, long argc, const atom *argv, atom *buf, long bufsize,
                  long *count)
{
    const long given = argv && argc > 1 ? argc - 1 : 0;
    const dollar_rule rule{given ? argv + 1 : nullptr, given, given};
    return decode_plain(src.x, &src.ti, &src.vi, rule, buf, bufsize, count);
}
bool gather_plain(HandleSource &, long, const atom *, atom *, long, long *) { return false; }
bool gather_plain(ArraySource &, long, const atom *, atom *, long, long *) { return false; }

std::string item_text(const atom &a) { return atom_string(&a); }

symbol *dollar_symbol(long n, bool wide)
{
    char text[48];
    if (wide)
        snprintf(text, sizeof text, "$%lld", (long long)n);
    else
        snprintf(text, sizeof text, "$%ld", n);
    return gensym(text);
}

bool g_loadtime_only = false;

// The object an item names as receiver, or null after the error.
object *receiver_of(const atom &a, long argc, atom *argv)
{
    symbol *s = nullptr;
    switch (a.type) {
    case ATOM_SYM:
        s = a.value.sym;
        break;
    case ATOM_DOLLAR: {
        int64_t n = a.value.integer;
        if (n < 1 || n >= argc || !argv) {
            error("%s: argument out of range", item_text(a).c_str());
            return nullptr;
        }
        if (argv[n].type != ATOM_SYM) {
            error("%s: not a symbol", item_text(argv[n]).c_str());
            return nullptr;
        }
        s = argv[n].value.sym;
        break;
    }
    case ATOM_DOLLSYM:
        s = getdollsym(a.value.sym, argc, argv);
        if (!s) {
            error("%s: argument out of range", item_text(a).c_str());
            return nullptr;
        }
        break;
    default:
        error("%s: not a symbol", item_text(a).c_str());
        return nullptr;
    }
    if (!s || !s->thing) {
        error("%s: no such object", s ? s->name : "");
        return nullptr;
    }
    // A patcher file may only talk to the receivers that build it.
    if (eval_loadtimeonly() && s->name[0] != '#') {
        error("%s: a patcher file's text reaches only its load-time receivers", s->name);
        return nullptr;
    }
    return s->thing;
}

// "#i1".."#i9" and "#f1".."#f9" read as zero in box text.
bool typed_zero(symbol *s, atom *out)
{
    const char *t = s ? s->name : "";
    if (t[0] != '#' || (t[1] != 'i' && t[1] != 'f') || !(t[2] >= '1' && t[2] <= '9') || t[3])
        return false;
    if (t[1] == 'i')
        atom_setlong(out, 0);
    else
        atom_setfloat(out, 0.0);
    return true;
}

}  // namespace

void *eval_send(object *receiver, atom *buf, long n)
{
    symbol *const s_int = _sym_int, *const s_float = _sym_float, *const s_list = _sym_list;
    if (n > kSendMax)
        n = kSendMax;
    // A message box evaluates into its outlet: numbers go straight to the
    // outlet's send, as the outlet class's own methods would pass them.
    if (outlet_is(receiver)) {
        outlet *o = (outlet *)receiver;
        if (buf[0].type == ATOM_LONG && n == 1)
            return outlet_int(o, buf[0].value.integer);
        if (buf[0].type == ATOM_FLOAT && n == 1)
            return outlet_float(o, buf[0].value.real);
        if (buf[0].type == ATOM_LONG || buf[0].type == ATOM_FLOAT)
            return outlet_list(o, s_list, (short)n, buf);
    }
    switch (buf[0].type) {
    case ATOM_LONG:
        return n == 1 ? typedmess(receiver, s_int, 1, buf)
                      : typedmess(receiver, s_list, (short)n, buf);
    case ATOM_FLOAT:
        return n == 1 ? typedmess(receiver, s_float, 1, buf)
                      : typedmess(receiver, s_list, (short)n, buf);
    case ATOM_SYM:
        return typedmess(receiver, buf[0].value.sym, (short)(n - 1), buf + 1);
    default:
        error("badly formed message");
        return nullptr;
    }
}

namespace {

template <typename Source>
void *walk(Source &src, long argc, atom *argv, object *receiver, atom *buf, long bufsize,
           bool array_form)
{
    if (!argv)
        argc = 0;
    void *last = nullptr;
    object *current = receiver;
    for (;;) {
        long t = src.peek();
        if (t == ATOM_NONE)
            break;
        if (is_separator(t)) {
            src.take();
            if (t == ATOM_SEMI)
                current = nullptr;
            continue;
        }
        if (!current) {
            current = receiver_of(src.take(), argc, argv);
            if (!current)
                while ((t = src.peek()) != ATOM_NONE && !is_separator(t))
                    src.take();
            continue;
        }
        long n = 0;
        if (gather_plain(src, argc, argv, buf, bufsize, &n)) {
            if (n > 0)
                last = eval_send(current, buf, n);
            continue;
        }
        bool dropped = false;
        while ((t = src.peek()) != ATOM_NONE && !is_separator(t)) {
            atom a = src.take();
            if (dropped)
                continue;  // the value cursor still steps over skipped items
            if (n >= bufsize) {
                error("Message stack overflow");
                dropped = true;
                continue;
            }
            atom &out = buf[n];
            switch (a.type) {
            case ATOM_LONG:
            case ATOM_FLOAT:
                out = a;
                break;
            case ATOM_SYM:
                if (!array_form || !typed_zero(a.value.sym, &out))
                    out = a;
                break;
            case ATOM_DOLLAR:
                if (a.value.integer >= 1 && a.value.integer < argc) {
                    out = argv[a.value.integer];
                } else {
                    if (array_form)
                        error("\"$\" variable out of range (%ld)", (long)a.value.integer);
                    else
                        error("\"$\" variable out of range");
                    atom_setsym(&out, dollar_symbol((long)a.value.integer, !array_form));
                }
                break;
            case ATOM_DOLLSYM: {
                symbol *s = getdollsym(a.value.sym, argc, argv);
                if (!s) {
                    error(array_form ? "\"$\" symbol variable out of range"
                                     : "\"$\" variable out of range");
                    s = gensym(("$" + std::string(a.value.sym ? a.value.sym->name : "")).c_str());
                }
                atom_setsym(&out, s);
                break;
            }
            default:
                if (array_form)
                    error("bad argument (%d)", (int)a.type);
                else
                    error("%s: bad argument", item_text(a).c_str());
                dropped = true;
                continue;
            }
            ++n;
        }
        if (!dropped && n > 0)
            last = eval_send(current, buf, n);
    }
    return last;
}

}  // namespace

bool eval_binbuf_plain(t_binbuf *x, long argc, const atom *argv, atom *buffer, long buffersize,
                       long *count_out)
{
    if (!x || !x->storage || !buffer || x->count <= 0)
        return false;
    const long given = argv && argc > 0 ? (argc < 9 ? argc : 9) : 0;
    const dollar_rule rule{argv, given, 9};
    long ti = 0, vi = 0, n = 0;
    // A separator or an empty item ends the decoding early: not one plain message.
    if (!decode_plain(x, &ti, &vi, rule, buffer, buffersize, &n) || ti != (long)x->count)
        return false;
    *count_out = n;
    return true;
}

void *eval_binbuf(t_binbuf *x, long argc, atom *argv, void *receiver, atom *buffer, long buffersize)
{
    if (!x || !x->storage || !buffer || buffersize <= 0)
        return nullptr;
    BinbufSource src{x};
    return walk(src, argc, argv, (object *)receiver, buffer, buffersize, false);
}

KIV_EXPORT void *eval_internal(t_handle h, long valoffset, short argc, atom *argv, void *receiver,
                               atom *buffer, long buffersize)
{
    if (!h || !*h || valoffset <= 0 || !buffer || buffersize <= 0)
        return nullptr;
    HandleSource src{h, valoffset};
    return walk(src, argc, argv, (object *)receiver, buffer, buffersize, false);
}

KIV_EXPORT void *eval(t_handle h, long valoffset, short argc, atom *argv, void *receiver)
{
    atom buffer[kEvalBuffer];
    return eval_internal(h, valoffset, argc, argv, receiver, buffer, kEvalBuffer);
}

KIV_EXPORT void *aeval(long count, atom *atoms, long argc, atom *argv, void *receiver)
{
    if (count <= 0 || !atoms)
        return nullptr;
    atom fixed[257] = {};
    atom *buf = atom_dynamic_start(fixed, 257, count + 1);
    if (!buf)
        return nullptr;
    ArraySource src{atoms, count};
    void *result = walk(src, argc, argv, (object *)receiver, buf, count + 1, true);
    atom_dynamic_end(fixed, buf);
    return result;
}

KIV_EXPORT symbol *getdollsym(symbol *s, long argc, atom *argv)
{
    if (!s || argc <= 0 || !argv)
        return nullptr;
    long d = (unsigned char)s->name[0] - '0';
    if (d < 0 || d >= argc)
        return nullptr;
    std::string text = atom_string(argv + d);
    text += s->name + 1;
    if (text.size() > kDollsymMax)
        text.resize(kDollsymMax);
    return gensym(text.c_str());
}

KIV_EXPORT long ispound(const atom *a)
{
    if (!a || a->type != ATOM_SYM || !a->value.sym)
        return 0;
    const char *t = a->value.sym->name;
    return t[0] == '#' && t[1] >= '0' && t[1] <= '9' ? 1 : 0;
}

bool eval_loadtimeonly() { return g_loadtime_only; }
void eval_setloadtimeonly(bool on) { g_loadtime_only = on; }
