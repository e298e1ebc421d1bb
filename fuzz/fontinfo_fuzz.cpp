// Outside bytes through the font table's text conversion: text of any old
// encoding to UTF-8, and UTF-8 reinterpreted through Mac Roman. The first
// byte picks the encoding. No input may crash, read past its length or leak;
// any output is valid UTF-8.

#include "kiv/charset.h"
#include "kiv/fontinfo.h"
#include "kiv/startup.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const long kEncodings[] = {
        FONTINFO_ENCODING_MACROMAN,       FONTINFO_ENCODING_MACJAPANESE,
        FONTINFO_ENCODING_MACCHINESETRAD, FONTINFO_ENCODING_MACKOREAN,
        FONTINFO_ENCODING_MACCYRILLIC,    FONTINFO_ENCODING_MACCHINESESIMP,
        FONTINFO_ENCODING_WINDOWSLATIN1,  FONTINFO_ENCODING_USASCII,
        FONTINFO_ENCODING_UTF8,           12345};
    if (size == 0)
        return 0;
    long encoding = kEncodings[data[0] % (sizeof kEncodings / sizeof kEncodings[0])];
    const char *text = (const char *)data + 1;
    long length = (long)size - 1;
    for (auto convert : {fontinfo_convert, fontinfo_reconvert}) {
        char *out = nullptr;
        convert(nullptr, text, length, encoding, &out);
        if (out) {
            if (!charset_isvalidutf8(out, (long)strlen(out), nullptr))
                abort();
            sysmem_freeptr(out);
        }
    }
    return 0;
}
