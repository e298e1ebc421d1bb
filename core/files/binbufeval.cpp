// Message buffers evaluated as messages: the padded and unpadded entry
// points, the dynamic buffer variant, and whole old documents (a plain
// "table" document becomes a table object). The walk itself is core/objects/eval.cpp.
// Documents are evaluated on the main thread.

#include "core/values/binbuf.h"
#include "core/objects/eval.h"
#include "core/files/loadstate.h"
#include "core/objects/mess.h"
#include "core/internal/layerhooks.h"
#include "kiv/atom.h"
#include "kiv/binbuf_file.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <cstring>
#include <memory>

namespace {

constexpr long kEvalBuffer = 4096;
constexpr long kStackCapacity = 256;
constexpr long kPlainCapacity = 32;

void *evaluate(t_binbuf *x, long argc, atom *argv, void *target)
{
    atom buffer[kEvalBuffer];
    return eval_binbuf(x, argc, argv, target, buffer, kEvalBuffer);
}

bool first_symbol(t_binbuf *x, symbol **s)
{
    long ti = 0, vi = 0;
    atom a;
    if (binbuf_getatom(x, &ti, &vi, &a) || a.type != ATOM_SYM)
        return false;
    *s = a.value.sym;
    return true;
}

}  // namespace

KIV_EXPORT void *binbuf_eval(t_binbuf *x, short argc, atom *argv, void *target)
{
    if (!x || !x->storage)
        return nullptr;
    atom padded[10];
    short n = 0;
    argpad(argc, argv, &n, padded);
    return evaluate(x, n, padded, target);
}

namespace {

__attribute__((noinline)) void *eval_dynamic_padded(t_binbuf *x, short argc, atom *argv,
                                                    void *target, long capacity)
{
    atom padded[10];
    short n = 0;
    argpad(argc, argv, &n, padded);
    if (capacity <= kStackCapacity) {
        atom buffer[kStackCapacity];
        return eval_binbuf(x, n, padded, target, buffer, capacity);
    }
    std::unique_ptr<atom[]> buffer(new (std::nothrow) atom[(size_t)capacity]);
    if (!buffer)
        return nullptr;
    return eval_binbuf(x, n, padded, target, buffer.get(), capacity);
}

}  // namespace

KIV_EXPORT void *binbuf_eval_dynamic(t_binbuf *x, short argc, atom *argv, void *target,
                                     long capacity)
{
    if (!x || !x->storage)
        return nullptr;
    if (capacity <= 0)
        capacity = (long)x->size + 20;
    // One short plain message (the usual message box) into a receiver is
    // sent without building the padded list; it still takes its unique
    // number first, as argpad would.
    if (target && capacity <= kPlainCapacity) {
        atom buffer[kPlainCapacity];
        long n = 0;
        if (eval_binbuf_plain(x, argc, argv, buffer, capacity, &n)) {
            argpad_takeserial();
            return eval_send((object *)target, buffer, n);
        }
    }
    return eval_dynamic_padded(x, argc, argv, target, capacity);
}

KIV_EXPORT void *binbuf_make(t_binbuf *x, short argc, atom *argv, void *target)
{
    if (!x || !x->storage)
        return nullptr;
    return evaluate(x, argc, argv, target);
}

KIV_EXPORT long binbuf_chkload(t_binbuf *x)
{
    static symbol *const names[] = {_sym_table, _sym_new, _sym_kiv, _sym_pound_N};
    symbol *s = nullptr;
    if (!x || !first_symbol(x, &s))
        return 0;
    for (symbol *name : names)
        if (s == name)
            return 1;
    return 0;
}

KIV_EXPORT long binbuf_gethandle(t_binbuf *x, int64_t ***h, long *count, symbol *s)
{
    if (h)
        *h = nullptr;
    if (count)
        *count = 0;
    symbol *first = nullptr;
    if (!x || !h || !count || !first_symbol(x, &first) || first != s)
        return 1;
    long ti = 1, vi = 8, values = 0;
    atom a;
    while (!binbuf_getatom(x, &ti, &vi, &a) && a.type == ATOM_LONG)
        ++values;
    if (a.type != ATOM_NONE && a.type != ATOM_LONG)
        warn("extra baggage after table");
    t_handle data = sysmem_newhandle((t_ptr_size)(values > 0 ? values : 1) * sizeof(int64_t));
    if (!data) {
        debug_printf("no space for table");
        return -1;
    }
    ti = 1;
    vi = 8;
    for (long i = 0; i < values; ++i) {
        binbuf_getatom(x, &ti, &vi, &a);
        memcpy(*data + i * sizeof(int64_t), &a.value.integer, sizeof(int64_t));
    }
    *h = (int64_t **)data;
    *count = values;
    return 0;
}

KIV_EXPORT void *binbuf_loadeval(t_binbuf *x, short argc, atom *argv, void *target)
{
    if (!x || !x->storage)
        return nullptr;
    static symbol *const table = _sym_table;
    int64_t **values = nullptr;
    long count = 0;
    long r = binbuf_gethandle(x, &values, &count, table);
    if (r == 0)
        return g_layer_hooks.table_fromdocument ? g_layer_hooks.table_fromdocument(values, count)
                                                : nullptr;
    if (r < 0)
        return nullptr;
    void *result = binbuf_make(x, argc, argv, target);
    // Only the newest object made while loading is the document.
    return result && result == g_kiv_newest ? result : nullptr;
}

KIV_EXPORT void *binbuf_binload(t_binbuf *x, const char *name, short argc, atom *argv)
{
    if (!x || !x->storage)
        return nullptr;
    loader_setlastobject(nullptr);
    loader_seterror(LOADER_ERROR_NONE);
    // Without the built-in objects there is no loadbang queue to hold.
    const layer_hooks &h = g_layer_hooks;
    bool began_hold = h.loadbang_held && !h.loadbang_held();
    if (began_hold) {
        h.loadbang_clearqueue();
        h.loadbang_sethold(true);
    }
    const bool was_restricted = eval_loadtimeonly();
    if (binbuf_ispatchertext(x))
        eval_setloadtimeonly(true);
    // A patcher text that stops before its "#P pop" leaves "#P" and "#B" on
    // its unfinished patcher; the next patcher made anywhere would take that
    // one for its parent. The bindings go back to what they were, whatever
    // the text did.
    object *const patcher_before = _sym_pound_P->thing, *const box_before = _sym_pound_B->thing;
    void *result = binbuf_loadeval(x, argc, argv, nullptr);
    _sym_pound_P->thing = patcher_before;
    _sym_pound_B->thing = box_before;
    eval_setloadtimeonly(was_restricted);
    long failure = loader_geterror();
    if (failure && result) {
        if (failure == LOADER_ERROR_NOMEMORY)
            error("%s: can't load, out of memory", name ? name : "");
        object_free(result);
        result = nullptr;
    }
    object_free(x);
    if (began_hold) {
        h.loadbang_sethold(false);
        if (failure)
            h.loadbang_clearqueue();
        else
            h.loadbang_dequeue();
    }
    return result;
}
