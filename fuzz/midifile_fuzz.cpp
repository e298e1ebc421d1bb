// The sequencer's MIDI file reader on arbitrary bytes: "seq" reads the
// file, keeps what it could read, prints it and writes it back in both forms
// without reading or writing outside its data.

#include "midi_fuzz_common.h"

#include "kiv/atom.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string in = fuzz_input_file("fuzz-in.mid", data, size);
    static object *seq = (object *)object_new_typed(gensym("box"), gensym("seq"), 0, nullptr);
    if (!seq)
        return 0;
    atom a;
    atom_setsym(&a, gensym(in.c_str()));
    object_method_typed(seq, gensym("read"), 1, &a, nullptr);
    object_method_typed(seq, gensym("print"), 0, nullptr, nullptr);
    for (const char *out : {"fuzz-out.mid", "fuzz-out.txt"}) {
        atom_setsym(&a, gensym((fuzz_settings_folder() + out).c_str()));
        object_method_typed(seq, gensym("write"), 1, &a, nullptr);
    }
    return 0;
}
