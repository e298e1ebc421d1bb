// The patcher clipboard's readers on arbitrary clipboard text: recognition,
// the box count, the copy text (marks anywhere near their phrase), JSON and
// compressed JSON, and old text read into a message buffer. Nothing
// crashes, over-reads or leaks. Headless, the clipboard is the process's.

#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/kernel.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        unsetenv("DISPLAY");
        kiv_fuzz::start_kernel();
        return true;
    }();
    (void)ready;
    object *c = (object *)object_new(gensym("nobox"), gensym("clipboard"));
    if (!c)
        return 0;
    object_method(c, gensym("setdata"), (void *)(intptr_t)size, (void *)(intptr_t)1, (void *)data);
    object_method(c, gensym("datatypes"));
    object_method(c, gensym("objectcount"));
    t_handle h = sysmem_newhandle(0);
    object_method(c, gensym("getcopytext"), (void *)h);
    sysmem_freehandle(h);
    t_dictionary *d = nullptr;
    if (object_method(c, gensym("todictionary"), (void *)&d) == nullptr && d)
        object_free(d);
    t_binbuf *b = (t_binbuf *)binbuf_new();
    long flag = 1;
    object_method(c, gensym("tobinbuf"), (void *)b, (void *)&flag);
    object_free(b);
    object_free(c);
    return 0;
}
