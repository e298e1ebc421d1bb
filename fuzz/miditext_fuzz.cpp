// The sequencer's text file reader on arbitrary bytes: "seq" reads the
// file, keeps what it could read, prints it and writes it back in both forms
// without reading or writing outside its data.

#include "midi_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_seq_read("fuzz-in.txt", data, size);
    return 0;
}
