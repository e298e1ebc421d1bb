// The check a zipped project passes before it is unpacked, on arbitrary
// bytes: the central directory is walked within the bytes given and either
// counted or refused; nothing reads outside the input.

#include "kiv/project.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    project_archive_countlinks(data, (long)size);
    return 0;
}
