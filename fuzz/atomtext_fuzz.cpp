// Outside text through atom_setparse and back out through atom_gettext with
// every flag combination, into allocated and into small caller buffers, and
// as a self-stored attribute's text. No input may crash or leak.

#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    std::string text((const char *)data, size);
    long count = 0;
    atom *atoms = nullptr;
    atom_setparse(&count, &atoms, text.c_str());
    long flags = size ? data[0] & 0x7E : 0;
    long len = 0;
    char *out = nullptr;
    atom_gettext(count, atoms, &len, &out, flags);
    if (out)
        sysmem_freeptr(out);
    char small[5];
    len = sizeof small;
    out = small;
    atom_gettext(count, atoms, &len, &out, flags);

    t_attr *a = attribute_new_atoms("fuzz", gensym("atom"), 0, count, atoms);
    object *owner = (object *)a;  // any object serves as the owner of a self-stored value
    len = 0;
    out = nullptr;
    object_method(a, gensym("gettext"), owner, &len, &out, (void *)3, (void *)7, (void *)flags);
    if (out)
        sysmem_freeptr(out);
    object_free(a);
    if (atoms)
        sysmem_freeptr(atoms);
    return 0;
}
