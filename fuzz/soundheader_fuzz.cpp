// Sound-file headers read from outside bytes: every reader, with the type
// given and found from the bytes, must stay inside the data and free what it
// copies.

#include "kiv/soundheader.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint32_t types[] = {0, SNDFILE_FOURCC('W', 'A', 'V', 'E'),
                                     SNDFILE_FOURCC('A', 'I', 'F', 'F'),
                                     SNDFILE_FOURCC('N', 'x', 'T', 'S')};
    for (uint32_t type : types) {
        t_filehandle fh;
        if (sysfile_openptrsize((char *)data, size, 0, &fh))
            return 0;
        soundfile_info_record r;
        if (sndfile_info_fromhandle(fh, type, &r) == 0 && (r.frames < 0 || r.framesize <= 0))
            __builtin_trap();
        sysmem_freeptr(r.inst);
        sysmem_freeptr(r.mark);
        sysfile_close(fh);
    }
    return 0;
}
