// Atom buffers: a box's text as one plain block (count, then the atoms),
// made from atoms or text, converted, written back as text with the message
// text rules, saved and filled with "#N" arguments, and the inlet and outlet
// description helpers; evaluation is the object layer's
// (core/objects/atomcalls.cpp). Used by boxes on the main thread.

#include "core/base/threadbuffer.h"
#include "kiv/atombuf.h"
#include "kiv/commonsyms.h"

#include "core/values/binbuf.h"
#include "core/values/tokenizer.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds and rewrites blocks of atoms that are allocated with their count in front. make sizes a
// block, and the append, prepend, replace and text functions build a complete new block before
// they free the old one and store the new pointer through the caller's t_atombuf **. A caller must
// therefore drop any pointer it kept to the old block, while on failed memory the old one stays in
// place. Other functions work on the block where it lies, and the way back out is message text
// through MessageTextWriter or symbols through atombuf_save.
constexpr long kBoxAtoms = 4096;

// The struct already holds one atom, so n atoms need n - 1 more: for n = 3 that is the struct plus
// 2 atoms, and for n = 0 the struct alone. A negative n counts as 0.
t_atombuf *make(long n)
{
    if (n < 0)
        n = 0;
    // Checked before the multiplication, so that the byte size cannot overflow and yield a block
    // smaller than its count says.
    if ((unsigned long)n > (LONG_MAX - sizeof(t_atombuf)) / sizeof(atom))
        return nullptr;
    size_t bytes = sizeof(t_atombuf) + (size_t)(n > 0 ? n - 1 : 0) * sizeof(atom);
    t_atombuf *x = (t_atombuf *)sysmem_newptrclear((t_ptr_size)bytes);
    if (x)
        x->count = n;
    return x;
}

// Replaces *x by a buffer of the old atoms with n new ones before or after;
// the new ones converted. Nothing changes when memory runs out.
void combine(t_atombuf **x, long argc, atom *argv, bool before, bool keep_old)
{
    if (!x)
        return;
    // A count without an array, or a negative one, adds nothing; the call still goes on, so
    // replacing with no atoms leaves an empty buffer.
    if (argc < 0 || (!argv && argc > 0))
        argc = 0;
    long old = keep_old && *x ? (long)(*x)->count : 0;
    t_atombuf *fresh = make(old + argc);
    if (!fresh)
        return;
    // Each part starts where the other ends: with old = 2 and argc = 3, prepending puts the new
    // atoms at 0 and the old ones at 3, while appending puts the old ones at 0 and the new ones at
    // 2.
    atom *added = fresh->atoms + (before ? 0 : old);
    if (argc)
        memcpy(added, argv, (size_t)argc * sizeof(atom));
    if (old)
        memcpy(fresh->atoms + (before ? argc : 0), (*x)->atoms, (size_t)old * sizeof(atom));
    // The conversion runs on the copies, so the caller's argv keeps its atoms and the old ones are
    // not converted a second time.
    for (long i = 0; i < argc; ++i)
        binbuf_convertincoming(added + i);
    // Freed only after both copies, because argv may point into the old buffer itself.
    atombuf_free(*x);
    *x = fresh;
}

}  // namespace

KIV_EXPORT void *atombuf_new(long argc, const atom *argv)
{
    t_atombuf *x = make(argc);
    if (x && argv && x->count)
        memcpy(x->atoms, argv, (size_t)x->count * sizeof(atom));
    return x;
}

KIV_EXPORT void atombuf_free(t_atombuf *x)
{
    if (x)
        sysmem_freeptr(x);
}

KIV_EXPORT short atombuf_count(t_atombuf *x) { return x ? (short)x->count : 0; }

KIV_EXPORT long atombuf_next(t_atombuf *x, long *index, atom *a)
{
    // The result 1 means the end or a bad argument, and neither *index nor *a is touched then. A
    // caller starts at index 0 and repeats while the result is 0.
    if (!x || !index || !a || *index < 0 || *index >= x->count)
        return 1;
    *a = x->atoms[(*index)++];
    return 0;
}

KIV_EXPORT long atombuf_firstatom(t_atombuf *x, atom *a)
{
    if (!x || !a || x->count == 0)
        return 1;
    *a = x->atoms[0];
    return 0;
}

KIV_EXPORT void atombuf_subst(t_atombuf *x, const atom *a, long index)
{
    if (x && a && index >= 0 && index < x->count)
        x->atoms[index] = *a;
}

// Returns bit 1 when the first atom is one of the two known symbols, and bit 2 when a semicolon or
// comma stands before the last atom. A separator in last place does not count: "a ; b" gives 2,
// but "a ;" gives 0.
KIV_EXPORT long atombuf_misc(t_atombuf *x)
{
    if (!x || x->count == 0)
        return 0;
    static symbol *const patcher = _sym_patcher;
    static symbol *const p = _sym_p;
    long flags = 0;
    const atom &first = x->atoms[0];
    if (first.type == ATOM_SYM && (first.value.sym == patcher || first.value.sym == p))
        flags |= 1;
    for (long i = 0; i + 1 < x->count; ++i)
        if (x->atoms[i].type == ATOM_SEMI || x->atoms[i].type == ATOM_COMMA)
            flags |= 2;
    return flags;
}

KIV_EXPORT void atombuf_set(t_atombuf *x, long start, long n)
{
    if (!x || start < 0 || start > x->count)
        return;
    // A zero n means the whole buffer only when start is 0; elsewhere it converts nothing. A
    // negative n, or one past the end, runs to the end: with 5 atoms, start = 3 and n = 9 convert
    // atoms 3 and 4.
    if (n == 0 && start == 0)
        n = (long)x->count;
    if (n < 0 || n > x->count - start)
        n = (long)x->count - start;
    for (long i = start; i < start + n; ++i)
        binbuf_convertincoming(x->atoms + i);
}

KIV_EXPORT void atombuf_append(t_atombuf **x, symbol *, long argc, atom *argv)
{
    combine(x, argc, argv, false, true);
}

KIV_EXPORT void atombuf_prepend(t_atombuf **x, symbol *, long argc, atom *argv)
{
    combine(x, argc, argv, true, true);
}

KIV_EXPORT void atombuf_replace(t_atombuf **x, symbol *, long argc, atom *argv)
{
    combine(x, argc, argv, false, false);
}

KIV_EXPORT void atombuf_text_flags(t_atombuf **x, char **text, long length, long flags)
{
    if (!x)
        return;
    // Never defined: it only serves as a template argument that keeps this thread_buffer instance
    // apart from the one atom_setparse uses.
    struct AtombufTextToken;
    char *token = thread_buffer<AtombufTextToken, char, TOKENIZER_BUFSIZE>();
    // Most box texts are a few words: they are gathered on the stack, and
    // only a longer text takes memory for them.
    constexpr long kLocal = 16;
    atom local[kLocal];
    std::vector<atom> more;
    long count = 0;
    if (text && *text && length > 0) {
        char *cursor = *text;
        long pos = 0;
        atom a;
        while (readatom_flags(token, &cursor, &pos, length, &a, flags)) {
            // Tested after a further atom was read, so a text of exactly 4096 atoms is kept
            // without the message.
            if (count == kBoxAtoms) {
                // A box holds at most 4096 atoms; the rest are dropped.
                bug("atombuf_text");
                break;
            }
            if (count < kLocal) {
                local[count] = a;
            } else {
                // On the 17th atom the 16 gathered so far move to the vector, which from then on
                // holds the full list and is the source of the copy below.
                if (count == kLocal)
                    more.assign(local, local + kLocal);
                more.push_back(a);
            }
            count++;
        }
    }
    t_atombuf *fresh = (t_atombuf *)atombuf_new(count, count > kLocal ? more.data() : local);
    if (!fresh)
        return;
    atombuf_free(*x);
    *x = fresh;
}

KIV_EXPORT void atombuf_text(t_atombuf **x, char **text, long length)
{
    atombuf_text_flags(x, text, length, 0);
}

KIV_EXPORT long atombuf_totext_flags(t_atombuf *x, char **text, long *length, long flags)
{
    if (length)
        *length = 0;
    if (!text || !length)
        return 1;
    MessageTextWriter writer(flags);
    for (long i = 0; x && i < x->count; ++i)
        writer.add(x->atoms[i].type, x->atoms[i].value);
    const std::string &s = writer.text;
    // An empty text still keeps a handle of one byte. The text gets no closing zero, so readers
    // must go by *length.
    if (sysmem_resizehandle(text, s.empty() ? 1 : (t_ptr_size)s.size()) != 0) {
        sysmem_resizehandle(text, 1);
        return 1;
    }
    memcpy(*text, s.data(), s.size());
    *length = (long)s.size();
    return 0;
}

KIV_EXPORT long atombuf_totext(t_atombuf *x, char **text, long *length)
{
    return atombuf_totext_flags(x, text, length, 0);
}

KIV_EXPORT long atombuf_replaceargs(t_atombuf *x, long argc, atom *argv, char prefix,
                                    long keep_missing)
{
    long changed = 0;
    for (long i = 0; x && i < x->count; ++i)
        if (atom_replacearg(x->atoms + i, argc, argv, prefix, keep_missing, 0))
            changed = 1;
    return changed;
}

KIV_EXPORT long atombuf_replacepoundargs(t_atombuf *x, long argc, atom *argv)
{
    return atombuf_replaceargs(x, argc, argv, '#', 0);
}

// Copies at most b->count - before atoms, reading from the two offsets. The offsets are passed by
// value, so the caller's own positions do not move.
KIV_EXPORT void *atombuf_frombinbuf(t_binbuf *b, long typeoffset, long valoffset, long before)
{
    if (!b)
        return nullptr;
    long n = (long)b->count - before;
    t_atombuf *x = make(n > 0 ? n : 0);
    if (!x)
        return nullptr;
    long got = 0;
    atom a;
    while (got < x->count && !binbuf_getatom(b, &typeoffset, &valoffset, &a))
        x->atoms[got++] = a;
    // The reader may end early; the count then shrinks to the atoms really read, while the block
    // keeps its size.
    x->count = got;
    return x;
}

KIV_EXPORT long atombuf_save(t_atombuf *x, atom *out, long max)
{
    if (!x || !out || max <= 0)
        return 0;
    static symbol *const semi = _sym_semicolon;
    static symbol *const comma = _sym_comma;
    long n = 0;
    for (long i = 0; i < x->count && n < max; ++i) {
        const atom &a = x->atoms[i];
        atom &o = out[n++];
        switch (a.type) {
        case ATOM_SYM: {
            // A symbol that needs no escaping is kept as it is, which saves a gensym lookup;
            // otherwise the escaped text becomes a new symbol.
            std::string escaped = msgtext_escape(a.value.sym ? a.value.sym->name : "", 0);
            if (a.value.sym && escaped == a.value.sym->name)
                o = a;
            else
                atom_setsym(&o, gensym(escaped.c_str()));
            break;
        }
        case ATOM_SEMI:
            atom_setsym(&o, semi);
            break;
        case ATOM_COMMA:
            atom_setsym(&o, comma);
            break;
        // Argument marks are saved as symbols too: the number 2 becomes the symbol "$2".
        case ATOM_DOLLAR: {
            char text[32];
            snprintf(text, sizeof text, "$%lld", (long long)a.value.integer);
            atom_setsym(&o, gensym(text));
            break;
        }
        case ATOM_DOLLSYM:
            atom_setsym(
                &o,
                gensym(("$" + msgtext_escape(a.value.sym ? a.value.sym->name : "", 0)).c_str()));
            break;
        default:
            o = a;  // numbers, and objects as they are
            break;
        }
    }
    return n;
}

// Reads a list that starts with the symbol s and takes the integers right after it: s 3 4 x gives
// the values 3 and 4, count 2 and a warning about the rest. Returns 1 when the list does not start
// with s or an argument is missing, -1 when memory runs out and 0 on success. The caller owns the
// handle.
KIV_EXPORT long atombuf_gethandle(long n, atom *atoms, int64_t ***h, long *count, symbol *s)
{
    if (h)
        *h = nullptr;
    if (count)
        *count = 0;
    if (!atoms || n < 1 || !h || !count || atoms[0].type != ATOM_SYM || atoms[0].value.sym != s)
        return 1;
    long k = 1;
    while (k < n && atoms[k].type == ATOM_LONG)
        ++k;
    long values = k - 1;
    if (k < n)
        warn("extra baggage after %s", s ? s->name : "");
    // With no integers after the symbol the handle still has room for one value, but *count is 0.
    t_handle data = sysmem_newhandle((t_ptr_size)(values > 0 ? values : 1) * sizeof(int64_t));
    if (!data)
        return -1;
    for (long i = 0; i < values; ++i)
        memcpy(*data + i * sizeof(int64_t), &atoms[1 + i].value.integer, sizeof(int64_t));
    *h = (int64_t **)data;
    *count = values;
    return 0;
}

KIV_EXPORT void stdinletinfo(object *, void *, long index, char *flag)
{
    // Only inlets other than the first set the flag; for index 0 the caller's value stays, so it
    // must be initialised before the call.
    if (flag && index != 0)
        *flag = 1;
}

KIV_EXPORT void assist_string(short, long, long, short, short, char *dst, ...)
{
    // No string resources exist, so every description is the empty text.
    if (dst)
        dst[0] = 0;
}
