// The ready form of a message box's text: the atoms of one plain message
// kept decoded, with the places of its "$1" .. "$9", so that a box sending
// for every incoming message only copies them and fills its arguments in
// rather than walking the text again. Texts with separators, "$" symbols or
// anything else to report have no ready form and go through the evaluation
// walk. A form remembers the text's raw bytes it was made from, so a text
// changed behind its owner's back (it is handed out for saving) is noticed
// (contents changed by writing into a binbuf's storage directly, not through
// the binbuf functions, are not).
// Owned by one box; used on that box's thread.
#pragma once

#include "core/files/loadstate.h"
#include "core/values/binbuf.h"
#include "core/objects/eval.h"
#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/commonsyms.h"
#include "kiv/outlet.h"

#include <cstdint>
#include <cstring>

// The most atoms a ready form holds: they are copied onto the sender's stack.
constexpr long MSGFORM_MAX = 32;

// One block sized to its text: the atoms as stored (a "$N" atom keeps type
// and N, so the atoms double as the raw bytes the form was made from), then
// one byte per atom saying where its value comes from: 0 for the atom
// itself, N for the N-th argument.
struct msgform {
    uint64_t seen;  // binbuf_changecount() when the text last matched
    long count;
    atom atoms[MSGFORM_MAX];  // only count of them are allocated
};

// The form of a text, or null when it has none (empty, longer than
// MSGFORM_MAX, or not one plain message).
msgform *msgform_new(const t_binbuf *text);
void msgform_free(msgform *f);
// Whether the text still holds exactly what the form was made from, by
// comparing the text's bytes with the form's.
bool msgform_recheck(msgform *f, const t_binbuf *text);
// The same answer, known at once while no binbuf has changed since the
// last one (the text lies apart from the form, often out of the cache).
inline bool msgform_matches(msgform *f, const t_binbuf *text)
{
    return (f && f->seen == binbuf_changecount()) || msgform_recheck(f, text);
}
// Sends the form out of the outlet as the evaluation would: "$N" is the
// N-th argument, integer 0 past the given ones; it takes a unique number
// first, as the evaluation's argument padding does.
// Inline, so that boxes feeding one another through message boxes nest a
// call fewer per box. Each atom is written once, from the form or from the
// arguments, so no copy is read back from a store still in flight. Numbers
// go straight to the outlet's sends, anything else through the evaluation's
// own eval_send, so both paths send alike.
__attribute__((always_inline)) inline void *msgform_send(const msgform *f, long argc,
                                                         const atom *argv, outlet *out)
{
    // Sized to the form (at most MSGFORM_MAX atoms): chains of boxes that
    // feed one another through message boxes nest this frame once per box.
    const long n = f->count;
    atom *buf = static_cast<atom *>(__builtin_alloca(sizeof(atom) * (size_t)n));
    const unsigned long given = argv && argc > 0 ? (unsigned long)argc : 0;
    const unsigned char *from = (const unsigned char *)(f->atoms + n);
    for (long k = 0; k < n; ++k) {
        const unsigned long d = from[k];
        if (d == 0) {
            buf[k] = f->atoms[k];
        } else if (d <= given) {
            buf[k] = argv[d - 1];
        } else {
            buf[k].type = ATOM_LONG;
            buf[k].value.integer = 0;
        }
    }
    argpad_takeserial();
    if (buf[0].type == ATOM_LONG)
        return n == 1 ? outlet_int(out, buf[0].value.integer) : outlet_list(out, nullptr, n, buf);
    if (buf[0].type == ATOM_FLOAT)
        return n == 1 ? outlet_float(out, buf[0].value.real) : outlet_list(out, nullptr, n, buf);
    return eval_send((object *)out, buf, n);
}
