/* The stub library "KivAPI" that externals may link against instead of the
   kernel: the forwarding functions and setters (kivapi.S), the "abi_set" the
   kernel calls before any setter, and the report of a call that reaches a
   function the running kernel did not hand over. */

#include <stdio.h>

#define KIVAPI_EXPORT __attribute__((visibility("default")))

/* The binding's version, 1 from the kernel; 0 while none has bound the stub. */
static long s_abi = 0;

KIVAPI_EXPORT void abi_set(long version) { s_abi = version; }

/* Called from the stand-ins of kivapi.S: once per name, one line on stderr
   (the console may not exist, or may be another program's). */
__attribute__((visibility("hidden"))) void kivapi_report_unbound(const char *name, char *warned)
{
    if (__atomic_exchange_n(warned, 1, __ATOMIC_RELAXED))
        return;
    fprintf(stderr,
            "KivAPI: %s is not bound to a running Kiv (binding %ld); it does nothing and "
            "answers 0\n",
            name, s_abi);
}
