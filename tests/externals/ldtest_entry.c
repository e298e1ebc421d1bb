/* A test external entered through "ext_main": it registers the box class
   "ldtest_entry", whose objects are bare object headers. */

#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

static kivclass *s_class;

static void *ldtest_entry_new(void) { return object_alloc(s_class); }

KIV_EXPORT void ext_main(void *bundle)
{
    if (!bundle)
        return;
    s_class = class_new("ldtest_entry", (method)(void (*)(void))ldtest_entry_new, NULL,
                        sizeof(object), NULL, 0);
    class_register(gensym("box"), s_class);
}
