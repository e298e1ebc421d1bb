// Outside bytes through the character-set readers: validity, counting,
// encoding guesses, conversion from every named encoding to UTF-8 and back,
// UTF-16, composition and percent-encoding. No input may crash, read past
// its length or leak.

#include "kiv/charset.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *kEncodings[] = {"utf-8",    "utf-16",   "utf-16le", "iso-8859-1",
                                       "us-ascii", "macroman", "ms-ansi",  "shift_jis"};
    const char *bytes = (const char *)data;
    long length = (long)size;
    long ascii = 0;
    charset_isvalidutf8(bytes, length, &ascii);
    charset_whichencoding(bytes, length, &ascii);

    std::string text(bytes, size);  // zero-terminated copy for the text readers
    long n = 0;
    charset_utf8_count(text.c_str(), &n);
    charset_utf8_offset(text.data(), (long)(size % 7), &n);

    const char *from = kEncodings[size ? data[0] % 8 : 0];
    char *out = nullptr;
    if (charset_convert(gensym(from), gensym("utf-8"), bytes, length, &out, &n) == 0 && out) {
        char *back = nullptr;
        long m = 0;
        if (charset_convert(gensym("utf-8"), gensym(from), out, n, &back, &m) == 0)
            sysmem_freeptr(back);
        sysmem_freeptr(out);
    }
    if (char *mac = charset_macromantoutf8(text.c_str(), -1, &n))
        sysmem_freeptr(mac);

    if (unsigned short *units = charset_utf8tounicode(text.c_str(), &n)) {
        if (char *u8 = charset_unicodetoutf8(units, n, &n))
            sysmem_freeptr(u8);
        sysmem_freeptr(units);
    }
    char *conformed = nullptr;
    if (kivstring_conform(text.c_str(), (long)text.size(), &conformed, &n) && conformed)
        sysmem_freeptr(conformed);
    std::vector<char> encoded(text.size() * 3 + 1);
    kiv_urlencode(text.c_str(), encoded.data());
    return 0;
}
