/* An external built against the stub library KivAPI alone, never against the
   kernel: the box class "apiexample" answers "add a b" by posting the sum and
   sending it out of its outlet. Every call it makes goes to a forwarding
   function of the stub, which the kernel bound at start-up. */

#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

typedef struct {
    object ob;
    void *out;
} t_apiexample;

static kivclass *s_class;

static void *apiexample_new(void)
{
    t_apiexample *x = (t_apiexample *)object_alloc(s_class);
    if (x)
        x->out = outlet_new(x, NULL);
    return x;
}

static void apiexample_add(t_apiexample *x, int64_t a, int64_t b)
{
    object_post((object *)x, "%lld", (long long)(a + b));
    outlet_int((outlet *)x->out, a + b);
}

KIV_EXPORT void ext_main(void *bundle)
{
    (void)bundle;
    s_class = class_new("apiexample", (method)(void (*)(void))apiexample_new, NULL,
                        sizeof(t_apiexample), NULL, 0);
    class_addmethod(s_class, (method)(void (*)(void))apiexample_add, "add", ATOM_LONG, ATOM_LONG,
                    0);
    class_register(gensym("box"), s_class);
}
