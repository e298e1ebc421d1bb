/* A test external of the old kind: it exports only "main" and defines the
   box class "ldtest_main" through the legacy setup calls. */

#include "kiv/legacy.h"
#include "kiv/object.h"

static messlist *s_list;

static void *ldtest_main_new(void) { return newobject(s_list); }

KIV_EXPORT int main(void *bundle)
{
    (void)bundle;
    setup(&s_list, (method)(void (*)(void))ldtest_main_new, NULL, (long)sizeof(object), NULL, 0);
    return 0;
}
