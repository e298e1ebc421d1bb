/* The VST 2 state blob checker (vstblob.h). It follows the toolkit's reader
   field by field: whatever that reader will touch must be inside the blob,
   because it checks little more than that a record starts there. Offsets are
   computed in 64 bits, so counts near the 32-bit limit cannot wrap round. */

#include "pluginhosting/vstblob.h"

#include <cstdint>
#include <cstring>

namespace {

// Byte positions shared by the four record kinds.
const size_t header_size = 28;  // magic, byte size, kind, version, id, plug-in version, count
const size_t kind_at = 8;
const size_t version_at = 12;
const size_t count_at = 24;
const size_t name_size = 28;
const size_t program_header = header_size + name_size;  // a program's values start here
const size_t bank_header = header_size + 128;           // a bank's programs start here
const size_t programchunk_header = program_header + 4;  // chunk size at 56
const size_t bankchunk_header = bank_header + 4;        // chunk size at 156

int32_t big_endian_at(const unsigned char *p, size_t at)
{
    uint32_t v = (uint32_t)p[at] << 24 | (uint32_t)p[at + 1] << 16 | (uint32_t)p[at + 2] << 8 |
                 (uint32_t)p[at + 3];
    return (int32_t)v;
}

bool is_tag(const unsigned char *p, size_t at, const char *tag)
{
    return memcmp(p + at, tag, 4) == 0;
}

/* The reader takes a program name as a zero-terminated text: without a zero
   in its field it would read on past the field and the blob. */
bool name_ends(const unsigned char *p, size_t at)
{
    return memchr(p + at, 0, name_size) != nullptr;
}

/* Checks one program record at offset: null when it may be read, else why. */
const char *check_program(const unsigned char *p, size_t size, uint64_t offset,
                          const t_vstblob_target &target)
{
    if (offset + program_header > size)
        return "a program record runs past the end";
    size_t at = (size_t)offset;
    if (!is_tag(p, at, "CcnK") || !is_tag(p, at + kind_at, "FxCk"))
        return "a program record without the program magics";
    if (!name_ends(p, at + header_size))
        return "a program name without its terminating zero";
    int32_t n = big_endian_at(p, at + count_at);
    if (n < 0 || n > target.parameters)
        return "a program has more parameters than the plug-in";
    if (offset + program_header + 4 * (uint64_t)n > size)
        return "a program's values run past the end";
    return nullptr;
}

const char *check_bank(const unsigned char *p, size_t size, const t_vstblob_target &target)
{
    int32_t programs = big_endian_at(p, count_at);
    if (programs < 0)
        return "the program count is negative";
    // The reader takes every record's length from the first record's count.
    if (bank_header + header_size > size)
        return "the first program record runs past the end";
    int32_t first = big_endian_at(p, bank_header + count_at);
    if (first < 0 || first > target.parameters)
        return "a program has more parameters than the plug-in";
    uint64_t stride = program_header + 4 * (uint64_t)first;
    if (target.current_program < 0)
        return "the plug-in has no current program";
    // Each record holds at least its header, so a huge count ends the loop
    // at the blob's end.
    for (int64_t i = 0; i < programs; i++)
        if (const char *why = check_program(p, size, bank_header + (uint64_t)i * stride, target))
            return why;
    return check_program(p, size, bank_header + (uint64_t)target.current_program * stride, target);
}

const char *check_chunk(const unsigned char *p, size_t size, size_t header)
{
    if (header > size)
        return "the chunk size runs past the end";
    if (header == programchunk_header && !name_ends(p, header_size))
        return "a program name without its terminating zero";
    int32_t chunk = big_endian_at(p, header - 4);
    if (chunk < 0 || header + (uint64_t)chunk > size)
        return "the chunk runs past the end";
    return nullptr;
}

/* The kind a record's kind field names: the chunk kinds are also taken
   byte-reversed, as little-endian writers leave them. */
t_vstblob_kind kind_of(const unsigned char *p)
{
    if (is_tag(p, kind_at, "FxBk"))
        return VSTBLOB_BANK;
    if (is_tag(p, kind_at, "FxCk"))
        return VSTBLOB_PROGRAM;
    if (is_tag(p, kind_at, "FBCh") || is_tag(p, kind_at, "hCBF"))
        return VSTBLOB_BANKCHUNK;
    if (is_tag(p, kind_at, "FPCh") || is_tag(p, kind_at, "hCPF"))
        return VSTBLOB_PROGRAMCHUNK;
    return VSTBLOB_REFUSED;
}

}  // namespace

t_vstblob_kind vstblob_check(const void *data, size_t size, const t_vstblob_target &target,
                             const char **why)
{
    const unsigned char *p = (const unsigned char *)data;
    const char *wrong = nullptr;
    t_vstblob_kind kind = VSTBLOB_REFUSED;
    if (!p || size < header_size)
        wrong = "shorter than a record header";
    else if (!is_tag(p, 0, "CcnK") && !is_tag(p, 0, "KncC"))
        wrong = "no chunk magic";
    else if ((uint32_t)big_endian_at(p, version_at) > 1)
        wrong = "a format version above 1";
    else {
        kind = kind_of(p);
        switch (kind) {
        case VSTBLOB_BANK:
            wrong = check_bank(p, size, target);
            break;
        case VSTBLOB_PROGRAM:
            wrong = check_program(p, size, 0, target);
            break;
        case VSTBLOB_BANKCHUNK:
            wrong = check_chunk(p, size, bankchunk_header);
            break;
        case VSTBLOB_PROGRAMCHUNK:
            wrong = check_chunk(p, size, programchunk_header);
            break;
        case VSTBLOB_REFUSED:
            wrong = "an unknown record kind";
            break;
        }
    }
    if (why)
        *why = wrong;
    return wrong ? VSTBLOB_REFUSED : kind;
}
