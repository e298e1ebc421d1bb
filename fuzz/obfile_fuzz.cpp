// The file object reading outside bytes: a file holding the input is opened,
// and the first bytes choose which reads run, with what count and in which
// byte order. Every read must stay inside the file and free what it answers.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include "support/prefs_home.h"

#include <cstddef>
#include <cstdint>

namespace {

std::string s_file;

const char *const kReads[] = {"readbytes", "readchars", "readstring",  "readline",
                              "readint16", "readint32", "readfloat32", "readfloat64"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    s_file = kiv_fuzz::start_in_fresh_home("obfile.bin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    size_t ops = data[0] % 16;
    if (size < 1 + 2 * ops)
        return 0;
    const uint8_t *content = data + 1 + 2 * ops;
    if (!kiv_fuzz::write_input(s_file, content, size - 1 - 2 * ops))
        return 0;
    atom args[2];
    atom_setsym(args, gensym(s_file.c_str()));
    atom_setsym(args + 1, gensym("read"));
    object *x = (object *)object_new_typed(gensym("nobox"), gensym("obfile"), 2, args);
    if (!x)
        return 0;
    if (object_attr_getlong(x, gensym("isopen")) != 1)
        __builtin_trap();
    for (size_t i = 0; i < ops; i++) {
        uint8_t op = data[1 + 2 * i], count = data[2 + 2 * i];
        object_attr_setsym(x, gensym("byteorder"), gensym(op & 0x80 ? "big" : "little"));
        if (op & 0x40)
            object_attr_setlong(x, gensym("position"), count);
        int64_t before = object_attr_getlong(x, gensym("position"));
        atom n, rv;
        atom_setlong(&n, (op & 0x20) ? -(long)count : (long)count);
        atom_setlong(&rv, 0);
        object_method_typed(x, gensym(kReads[op % 8]), 1, &n, &rv);
        if (atom_gettype(&rv) == ATOM_OBJ)
            object_free(atom_getobj(&rv));
        // A read moves at most to the end; a position set past it stays.
        int64_t after = object_attr_getlong(x, gensym("position"));
        int64_t eof = object_attr_getlong(x, gensym("eof"));
        if (after < before || after > (before > eof ? before : eof))
            __builtin_trap();
    }
    object_free(x);
    return 0;
}
