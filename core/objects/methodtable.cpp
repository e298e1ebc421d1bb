// Adding a table of messages to a class (see methodtable.h). Main thread,
// while the class is being made.

#include "core/objects/methodtable.h"

void class_addmethods(kivclass *c, std::span<const class_methodentry> rows)
{
    for (const class_methodentry &row : rows)
        class_addmethod(c, row.fn, row.name, row.type, 0);
}
