// Outside message text through the tokenizer, message buffers and box-text
// buffers, with both rule sets and every separator flag. The writer's own
// text must read back to the same atoms and the same text. Nothing is
// evaluated: text may name live receivers.

#include "kiv/atom.h"
#include "kiv/atombuf.h"
#include "kiv/binbuf.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/tokenizer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void silent(void *, object *, long, const char *, const char *) {}

std::string text_of(t_binbuf *b)
{
    t_handle h = sysmem_newhandle(1);
    long n = 0;
    std::string s;
    if (binbuf_totext(b, h, &n) == 0)
        s.assign(*h, (size_t)n);
    sysmem_freehandle(h);
    return s;
}

bool finite_only(t_binbuf *b)
{
    long ti = 0, vi = 0;
    atom a;
    while (!binbuf_getatom(b, &ti, &vi, &a))
        if (a.type == ATOM_FLOAT && !std::isfinite(a.value.real))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    console_setecho(silent, nullptr);
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    long flags = data[0] & 3;
    bool old = data[0] & 4;
    std::string text((const char *)data + 1, size - 1);

    long previous = cmdlex_setoldreadatom(old);
    t_binbuf *b = (t_binbuf *)binbuf_new();
    char *p = text.data();
    binbuf_text(b, &p, (long)text.size());
    cmdlex_setoldreadatom(previous);

    std::string once = text_of(b);
    t_binbuf *again = (t_binbuf *)binbuf_new();
    p = once.data();
    binbuf_text(again, &p, (long)once.size());
    if (finite_only(b) && text_of(again) != once)
        __builtin_trap();  // written text must read back unchanged

    p = text.data();
    binbuf_addtext(again, &p, (long)text.size());
    text_of(again);

    t_atombuf *box = (t_atombuf *)atombuf_new(0, nullptr);
    p = text.data();
    atombuf_text_flags(&box, &p, (long)text.size(), flags);
    t_handle h = sysmem_newhandle(1);
    long n = 0;
    atombuf_totext_flags(box, h, &n, flags);
    std::vector<atom> saved((size_t)box->count + 1);
    atombuf_save(box, saved.data(), (long)saved.size());
    atombuf_misc(box);
    sysmem_freehandle(h);
    atombuf_free(box);

    short count = 0;
    std::vector<atom> atoms(text.size() + 1);
    text_toatoms(text.c_str(), &count, atoms.data());

    object_free(again);
    object_free(b);
    return 0;
}
