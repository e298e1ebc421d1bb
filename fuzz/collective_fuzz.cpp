// The collective directory reader on arbitrary bytes held in memory: chunk
// sizes below their header or beyond their parent, strings without a
// terminator and entries beyond the file are refused; every entry of a
// directory that reads is opened and read whole. Nothing crashes, over-reads
// or leaks.

#include "kiv/collective.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "support/kernel.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    t_handle h = sysmem_newhandle((long)size);
    if (!h)
        return 0;
    if (size)
        memcpy(*h, data, size);
    t_filehandle fh = nullptr;
    if (sysfile_openhandle(h, SYSFILE_FREE_MEMORY, &fh) != 0 || !fh) {
        sysmem_freehandle(h);
        return 0;
    }
    t_xpcoll *x =
        xpcoll_opensysfile("f.kvf", FOUR_CHAR_CODE('k', 'v', '@', 'c'), fh, 0, 0, nullptr);
    if (!x) {
        sysfile_close(fh);
        return 0;
    }
    for (long i = 0; i < xpcoll_countentries(x); i++) {
        t_xpcentry *e = xpcoll_getentry(x, i);
        t_filehandle entry = nullptr;
        if (xpcoll_openentry(x, e, &entry) == 0 && entry) {
            char **bytes = nullptr;
            if (sysfile_readtohandle(entry, &bytes) == 0 && bytes)
                sysmem_freehandle(bytes);
            sysfile_close(entry);
        }
    }
    xpcoll_getnamedentry(x, nullptr);
    xpcoll_free(x);
    return 0;
}
