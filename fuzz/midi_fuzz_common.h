// Start-up and scratch files shared by the MIDI and sound-file fuzz targets:
// the kernel runs once against a fresh settings folder, and each input is
// written to a file in it that the object under test then reads.
#pragma once

#include "settings_home.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Writes the input to NAME in the scratch folder and answers its path.
inline std::string fuzz_input_file(const char *name, const uint8_t *data, size_t size)
{
    std::string path = fuzz_settings_folder() + name;
    if (FILE *f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
    return path;
}
