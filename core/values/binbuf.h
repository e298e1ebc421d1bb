// Kernel-only parts of message buffers: the atoms-to-text writer that atom
// buffers share (escaping, quoting, float pieces, separators), the
// process-wide error flag, the float display correction switch and the
// storage presizing the binary reader uses. The exported layer is
// include/kiv/binbuf.h.
#pragma once

#include "kiv/atom.h"
#include "kiv/binbuf.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

// Flags of the writer, as for the tokenizer: bit 0 leaves commas unescaped,
// bit 1 semicolons.
enum { MSGTEXT_COMMA_PLAIN = 1, MSGTEXT_SEMI_PLAIN = 2 };

// Joins the text pieces of atoms: one blank between pieces, none before a
// separator and none after a semicolon (which is written ";\r").
class MessageTextWriter
{
public:
    explicit MessageTextWriter(long writer_flags) : flags(writer_flags) {}
    void add(long type, const atom_word &value);
    std::string text;

private:
    long flags;
    bool first = true;
    bool after_semi = false;
};

// A symbol name with backslashes before the characters that would otherwise
// separate or quote, and before a leading "$digit"; at most 32767 characters.
std::string msgtext_escape(const char *name, long flags);

// The conversion of an incoming atom (set, append, atom buffers): "$"
// placeholders, leading ";" and "," to separators, backslashes removed.
void binbuf_convertincoming(atom *a);

// The binbuf error flag: set when storage cannot grow.
bool binbuf_error_get();
void binbuf_error_clear();

// The float display correction (on at start).
void binbuf_floatcorrection_set(bool on);
bool binbuf_floatcorrection_get();

// Grows the storage handle to at least bytes without changing the contents;
// 0, or non-zero when it cannot.
long binbuf_reserve(t_binbuf *x, long bytes);

// A count of the changes made to any binbuf's contents (stored, cleared,
// deleted or freed), so that a holder of something derived from one text
// can tell at one load that no text anywhere has changed since; when the
// count has moved it compares the text itself. Hidden: read at its address,
// not through the global offset table.
extern std::atomic<uint64_t> g_binbuf_changes __attribute__((visibility("hidden")));
inline uint64_t binbuf_changecount() { return g_binbuf_changes.load(std::memory_order_relaxed); }
inline void binbuf_changed() { g_binbuf_changes.fetch_add(1, std::memory_order_relaxed); }

// The binbuf when x is one (class "binbuf"), else null.
t_binbuf *binbuf_checked(void *x);

// The atom at the cursors, which step past it: 0, or 1 at the end or when
// the values run out (a left as none). binbuf_getatom's body, inline for the
// evaluation walk, which reads every atom of every message a box sends.
inline long binbuf_atom_at(t_binbuf *x, long *ti_, long *vi_, atom *a)
{
    a->type = ATOM_NONE;
    a->value.integer = 0;
    long ti = *ti_, vi = *vi_;
    if (!x->storage || ti < 0 || ti >= x->count || vi < 0)
        return 1;
    const unsigned char *b = (const unsigned char *)*x->storage;
    long type = b[ti];
    if (type == 0)
        return 1;
    if (type != ATOM_SEMI && type != ATOM_COMMA) {
        if (x->valoffset + vi + 8 > x->size)
            return 1;
        memcpy(&a->value, b + x->valoffset + vi, 8);
        *vi_ = vi + 8;
    }
    a->type = (short)type;
    *ti_ = ti + 1;
    return 0;
}
