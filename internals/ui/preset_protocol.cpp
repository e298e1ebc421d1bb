// The preset protocol: while a preset box stores a slot, objects asked for
// their state ("preset") answer through preset_int, preset_set and
// preset_store, which append records [object, class, selector, args...] to
// the collection under way. Called on the thread that runs the store.

#include "kiv/preset.h"

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstdarg>
#include <vector>

namespace {

t_binbuf *g_collection = nullptr;

void collect(long count, atom *atoms)
{
    if (g_collection && count > 0)
        binbuf_insert(g_collection, nullptr, (short)count, atoms);
}

void collect_int(void *x, const char *selector, int64_t n)
{
    if (!g_collection || !x)
        return;
    atom a[4];
    atom_setobj(a, x);
    atom_setsym(a + 1, object_classname(x));
    atom_setsym(a + 2, gensym(selector));
    atom_setlong(a + 3, n);
    collect(4, a);
}

}  // namespace

KIV_EXPORT void preset_int(void *x, int64_t n) { collect_int(x, "int", n); }

KIV_EXPORT void preset_set(void *x, int64_t n) { collect_int(x, "set", n); }

KIV_EXPORT void preset_store(const char *letters, ...)
{
    if (!g_collection || !letters)
        return;
    std::vector<atom> atoms;
    va_list ap;
    va_start(ap, letters);
    for (const char *p = letters; *p; p++) {
        atom a;
        switch (*p) {
        case 'o':
            atom_setobj(&a, va_arg(ap, void *));
            break;
        case 's':
            atom_setsym(&a, va_arg(ap, symbol *));
            break;
        case 'l':
            atom_setlong(&a, (int64_t)va_arg(ap, long));
            break;
        case 'f':
            atom_setfloat(&a, va_arg(ap, double));
            break;
        default:
            continue;
        }
        atoms.push_back(a);
    }
    va_end(ap);
    collect((long)atoms.size(), atoms.data());
}

KIV_EXPORT t_binbuf *preset_collection(void) { return g_collection; }

KIV_EXPORT t_binbuf *preset_swapcollection(t_binbuf *b)
{
    t_binbuf *was = g_collection;
    g_collection = b;
    return was;
}
