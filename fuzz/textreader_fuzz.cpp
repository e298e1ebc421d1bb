// The text reader over outside bytes: every line-break choice, with and
// without the terminator and the character-set conversion, from a memory
// file. The result must end in exactly one zero byte when asked for one.

#include "kiv/commonsyms.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The character-set conversion names its classes by the common symbols,
    // which a started kernel has made.
    static const bool symbols = common_symbols_gettable() != nullptr;
    (void)symbols;
    static const long breaks[] = {0, TEXT_LB_NATIVE, TEXT_LB_MAC, TEXT_LB_PC, TEXT_LB_UNIX};
    long flags = breaks[data[0] % 5];
    if (data[0] & 0x10)
        flags |= TEXT_NULL_TERMINATE;
    if (data[0] & 0x20)
        flags |= TEXT_ENCODING_USE_FILE;
    uint64_t maxlen = (data[0] & 0x40) ? (size / 2) : 0;
    t_filehandle fh;
    if (sysfile_openptrsize((char *)data + 1, size - 1, 0, &fh))
        return 0;
    char **h = sysmem_newhandle(0);
    long err = sysfile_readtextfile(fh, h, maxlen, flags);
    size_t len = sysmem_handlesize(h);
    if (!err && (flags & TEXT_NULL_TERMINATE) && (len == 0 || (*h)[len - 1] != 0))
        __builtin_trap();
    // The writer takes the text back out through a growing memory file.
    char **out = sysmem_newhandle(0);
    t_filehandle wfh;
    if (!sysfile_openhandle(out, SYSFILE_WRITABLE | SYSFILE_GROWS, &wfh)) {
        sysfile_writetextfile(wfh, h, flags & TEXT_LB_MASK);
        sysfile_close(wfh);
    }
    sysmem_freehandle(out);
    sysmem_freehandle(h);
    sysfile_close(fh);
    return 0;
}
