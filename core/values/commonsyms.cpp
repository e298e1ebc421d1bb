// The common-symbols block: a leading word (500) and the 1454 symbols of
// kiv/commonsyms_table.inc, in table order. The symbol table's static
// records make it as the library loads (core/values/symbol.cpp), so every
// call finds the names it reads by their _sym_ fields, even one an outside
// host makes before kiv_startup; read without a lock.

#include "kiv/commonsyms.h"

KIV_EXPORT t_common_symbols_table *common_symbols_gettable(void) { return _common_symbols; }
