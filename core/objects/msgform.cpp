// Ready forms of message box texts (core/objects/msgform.h). A form is one
// block sized to its text: the atoms as stored (a "$N" atom keeps type and N,
// so the atoms double as the raw bytes the form was made from), then the
// indexes of the "$N" atoms. A send copies the atoms and fills the slots in;
// numbers go straight to the outlet's sends, anything else through the
// evaluation's own eval_send, so both paths send alike.

#include "core/objects/msgform.h"

#include "core/files/loadstate.h"
#include "core/objects/eval.h"
#include "kiv/commonsyms.h"

#include <cstdlib>

struct msgform {
    long count;
    long slots;
    atom atoms[MSGFORM_MAX];  // only count of them are allocated
};

namespace {

size_t form_bytes(long count)
{
    return offsetof(msgform, atoms) + sizeof(atom) * (size_t)count + (size_t)count;
}
unsigned char *slots_of(msgform *f) { return (unsigned char *)(f->atoms + f->count); }
const unsigned char *slots_of(const msgform *f)
{
    return (const unsigned char *)(f->atoms + f->count);
}

bool words_fit(const t_binbuf *text)
{
    return text && text->storage && *text->storage && text->count > 0 &&
           text->valoffset + 8 * text->count <= text->size;
}

}  // namespace

msgform *msgform_new(const t_binbuf *text)
{
    if (!words_fit(text) || text->count > MSGFORM_MAX)
        return nullptr;
    const long count = (long)text->count;
    msgform *f = (msgform *)malloc(form_bytes(count));
    if (!f)
        return nullptr;
    f->count = count;
    f->slots = 0;
    const unsigned char *bytes = (const unsigned char *)*text->storage;
    for (long k = 0; k < count; ++k) {
        atom &a = f->atoms[k];
        a.type = bytes[k];
        memcpy(&a.value, bytes + text->valoffset + 8 * k, 8);
        if (a.type == ATOM_LONG || a.type == ATOM_FLOAT || a.type == ATOM_SYM)
            continue;
        // "$1" .. "$9" are filled in per message; anything else (separators,
        // "$" symbols, wider "$N") needs the walk and its reports.
        if (a.type != ATOM_DOLLAR || a.value.integer < 1 || a.value.integer > 9) {
            free(f);
            return nullptr;
        }
        slots_of(f)[f->slots++] = (unsigned char)k;
    }
    return f;
}

void msgform_free(msgform *f) { free(f); }

bool msgform_matches(const msgform *f, const t_binbuf *text)
{
    if (!f || !words_fit(text) || text->count != f->count)
        return false;
    const unsigned char *bytes = (const unsigned char *)*text->storage;
    const unsigned char *words = bytes + text->valoffset;
    for (long k = 0; k < f->count; ++k)
        if (bytes[k] != f->atoms[k].type || memcmp(words + 8 * k, &f->atoms[k].value, 8) != 0)
            return false;
    return true;
}

void *msgform_send(const msgform *f, long argc, const atom *argv, outlet *out)
{
    atom buf[MSGFORM_MAX];
    const long n = f->count;
    memcpy(buf, f->atoms, sizeof(atom) * (size_t)n);
    const long given = argv && argc > 0 ? argc : 0;
    const unsigned char *slots = slots_of(f);
    for (long k = 0; k < f->slots; ++k) {
        atom &a = buf[slots[k]];
        const int64_t d = a.value.integer;
        if (d <= given) {
            a = argv[d - 1];
        } else {
            a.type = ATOM_LONG;
            a.value.integer = 0;
        }
    }
    argpad_takeserial();
    // The outlet's own sends for numbers, one call deep: boxes that feed
    // one another nest a frame fewer per box.
    if (buf[0].type == ATOM_LONG)
        return n == 1 ? outlet_int(out, buf[0].value.integer) : outlet_list(out, _sym_list, n, buf);
    if (buf[0].type == ATOM_FLOAT)
        return n == 1 ? outlet_float(out, buf[0].value.real) : outlet_list(out, _sym_list, n, buf);
    return eval_send((object *)out, buf, n);
}
