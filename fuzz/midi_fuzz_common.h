// Start-up and scratch files shared by the MIDI and sound-file fuzz targets:
// the kernel runs once against a fresh settings folder, and each input is
// written to a file in it that the object under test then reads.
#pragma once

#include "support/prefs_home.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Writes the input to NAME in the scratch folder and answers its path.
inline std::string fuzz_input_file(const char *name, const uint8_t *data, size_t size)
{
    std::string path = kiv_fuzz::settings_folder() + name;
    if (FILE *f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
    return path;
}

#include "kiv/atom.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

// One "seq" reads the input from a file of that extension, prints what it
// kept and writes it back as a MIDI file and as a text file.
inline void fuzz_seq_read(const char *name, const uint8_t *data, size_t size)
{
    std::string in = fuzz_input_file(name, data, size);
    static object *seq = (object *)object_new_typed(gensym("box"), gensym("seq"), 0, nullptr);
    if (!seq)
        return;
    atom a;
    atom_setsym(&a, gensym(in.c_str()));
    object_method_typed(seq, gensym("read"), 1, &a, nullptr);
    object_method_typed(seq, gensym("print"), 0, nullptr, nullptr);
    for (const char *out : {"fuzz-out.mid", "fuzz-out.txt"}) {
        atom_setsym(&a, gensym((kiv_fuzz::settings_folder() + out).c_str()));
        object_method_typed(seq, gensym("write"), 1, &a, nullptr);
    }
}
