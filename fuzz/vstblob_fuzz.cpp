// VST bank and program blobs on arbitrary bytes, as fxb and fxp files and
// stored blobs bring them. The first two bytes choose the plug-in the blob is
// checked for (its parameter count and current program); the rest is the
// blob, in a block of exactly its size. Checking reads only within it, and
// whatever it accepts, the toolkit's reader can take: the walk below reads
// every byte that reader reads of an accepted blob, so one field outside the
// block is caught by the address sanitiser.

#include "pluginhosting/vstblob.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every byte read goes into this sum, kept, so the reads cannot be left out.
unsigned sum;
volatile unsigned sink;

uint32_t be32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

/* A program record as the reader restores it: the header, the name as a
   zero-terminated text, then one value per parameter it has. */
void read_program(const unsigned char *p, int parameters)
{
    sum += be32(p) + be32(p + 8);
    sum += (unsigned)strlen((const char *)p + 28);
    uint32_t n = be32(p + 24);
    for (uint32_t i = 0; i < n && i < (uint32_t)parameters; i++)
        sum += be32(p + 56 + 4 * i);
}

void read_chunk(const unsigned char *p, size_t header)
{
    uint32_t n = be32(p + header - 4);
    for (uint32_t i = 0; i < n; i++)
        sum += p[header + i];
}

void read_accepted(const unsigned char *p, t_vstblob_kind kind, const t_vstblob_target &target)
{
    switch (kind) {
    case VSTBLOB_PROGRAM:
        read_program(p, target.parameters);
        break;
    case VSTBLOB_BANK: {
        uint32_t programs = be32(p + 24);
        size_t stride = 56 + 4 * (size_t)be32(p + 156 + 24);
        for (uint32_t i = 0; i < programs; i++)
            if (i != (uint32_t)target.current_program)
                read_program(p + 156 + i * stride, target.parameters);
        read_program(p + 156 + (size_t)target.current_program * stride, target.parameters);
        break;
    }
    case VSTBLOB_PROGRAMCHUNK:
        sum += (unsigned)strlen((const char *)p + 28);
        read_chunk(p, 60);
        break;
    case VSTBLOB_BANKCHUNK:
        read_chunk(p, 160);
        break;
    case VSTBLOB_REFUSED:
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const t_vstblob_target target = {data[0] % 33, data[1] % 4};
    size -= 2;
    unsigned char *blob = (unsigned char *)malloc(size ? size : 1);
    memcpy(blob, data + 2, size);
    const char *why = nullptr;
    t_vstblob_kind kind = vstblob_check(blob, size, target, &why);
    if ((kind == VSTBLOB_REFUSED) != (why != nullptr))
        abort();
    read_accepted(blob, kind, target);
    sink = sum;
    free(blob);
    return 0;
}
