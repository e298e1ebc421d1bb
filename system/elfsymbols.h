// The names a 64-bit ELF shared object defines for the dynamic linker: its
// dynamic symbol table's global (not weak) functions and data objects. Plain
// byte reading of a file's bytes, within them; used to tell whether a
// plug-in defines a name the program also exports. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The defined global names of the object in data[0, size); false, with no
// names, when the bytes are not a little-endian 64-bit ELF object whose
// dynamic symbol table lies within them.
bool elfsymbols_defined(const unsigned char *data, size_t size, std::vector<std::string> &names);
