// The common-symbols block: a leading word (500) and the 1454 symbols of
// kiv/commonsyms_table.inc, interned once in table order. Made as the
// library loads, so that every call finds the names it reads by their _sym_
// fields, even one an outside host makes before kiv_startup; read without a
// lock afterwards.

#include "kiv/commonsyms.h"

#include "core/values/symbol.h"
#include "kiv/sysmem.h"

#include <atomic>
#include <cstddef>
#include <mutex>

namespace {

std::mutex s_init_mutex;

}  // namespace

KIV_EXPORT t_common_symbols_table *_common_symbols = nullptr;

void common_symbols_init(void)
{
    std::atomic_ref<t_common_symbols_table *> published(_common_symbols);
    if (published.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(s_init_mutex);
    if (published.load(std::memory_order_relaxed))
        return;
    auto *table =
        reinterpret_cast<t_common_symbols_table *>(sysmem_newptr(sizeof(t_common_symbols_table)));
    if (!table)
        return;
    table->leading = 500;
    symbol **words = reinterpret_cast<symbol **>(table) + 1;
    symbol_intern_common(words);
    // Published complete, so a reader never sees a partly filled block.
    published.store(table, std::memory_order_release);
}

KIV_EXPORT t_common_symbols_table *common_symbols_gettable(void)
{
    if (!std::atomic_ref<t_common_symbols_table *>(_common_symbols).load(std::memory_order_acquire))
        mess_init();
    return _common_symbols;
}

namespace {

// The symbol table and this block hold only constant-initialised statics, so
// they can be built from here, before the library's other initialisers run.
[[maybe_unused]] const bool s_made_at_load = (mess_init(), true);

}  // namespace
