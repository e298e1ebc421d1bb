// Ready forms of message box texts (core/files/msgform.h): making one and
// telling whether it still matches its text; the send is inline in the header.

#include "core/files/msgform.h"

#include "core/values/binbuf.h"

#include <cstdlib>

namespace {

unsigned char *sources_of(msgform *f) { return (unsigned char *)(f->atoms + f->count); }

size_t form_bytes(long count)
{
    return offsetof(msgform, atoms) + sizeof(atom) * (size_t)count + (size_t)count;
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
    f->seen = binbuf_changecount();
    f->count = count;
    const unsigned char *bytes = (const unsigned char *)*text->storage;
    for (long k = 0; k < count; ++k) {
        atom &a = f->atoms[k];
        a.type = bytes[k];
        memcpy(&a.value, bytes + text->valoffset + 8 * k, 8);
        sources_of(f)[k] = 0;
        if (a.type == ATOM_LONG || a.type == ATOM_FLOAT || a.type == ATOM_SYM)
            continue;
        // "$1" .. "$9" are filled in per message; anything else (separators,
        // "$" symbols, wider "$N") needs the walk and its reports.
        if (a.type != ATOM_DOLLAR || a.value.integer < 1 || a.value.integer > 9) {
            free(f);
            return nullptr;
        }
        sources_of(f)[k] = (unsigned char)a.value.integer;
    }
    return f;
}

void msgform_free(msgform *f) { free(f); }

bool msgform_recheck(msgform *f, const t_binbuf *text)
{
    const uint64_t now = binbuf_changecount();
    if (!f || !words_fit(text) || text->count != f->count)
        return false;
    const unsigned char *bytes = (const unsigned char *)*text->storage;
    const unsigned char *words = bytes + text->valoffset;
    for (long k = 0; k < f->count; ++k)
        if (bytes[k] != f->atoms[k].type || memcmp(words + 8 * k, &f->atoms[k].value, 8) != 0)
            return false;
    f->seen = now;
    return true;
}

void *msgform_send_sized(const msgform *f, long argc, const atom *argv, outlet *out)
{
    if (f->count < 1)
        return nullptr;
    // Sized to the form (at most MSGFORM_MAX atoms), so boxes that feed one
    // another nest only what their messages take.
    atom *buf = static_cast<atom *>(__builtin_alloca(sizeof(atom) * (size_t)f->count));
    msgform_fill(f, argc, argv, buf);
    argpad_takeserial();
    return msgform_out(out, f->count, buf);
}
