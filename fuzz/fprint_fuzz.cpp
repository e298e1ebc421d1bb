// rvl.fprint's reader of delimited matrix text on arbitrary bytes, as text
// files bring them. The first byte chooses the element type and the
// delimiters; the rest is the file, unterminated, so that a read past it is
// caught. Whatever it reads, the matrix it fills stays within the
// framework's bounds, and every cell it writes lies inside the data.

#include "externals/rvl.fprint/fprint_text.h"
#include "support/kernel.h"

#include "kiv/rvlmatrix.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    if (size < 1)
        return 0;
    static const char *const kTypes[] = {"char", "long", "float32", "float64"};
    static const char kDelims[] = {' ', '\t', '\r', ','};
    FprintFormat format;
    format.planedelim = kDelims[data[0] & 3];
    format.coldelim = kDelims[(data[0] >> 2) & 3];
    format.rowdelim = kDelims[(data[0] >> 4) & 3];
    if (format.planedelim == format.coldelim || format.coldelim == format.rowdelim ||
        format.planedelim == format.rowdelim)
        format = FprintFormat();
    long one = 1;
    t_rvl_matrix_info info;
    rvl_matrix_info_make(&info, gensym(kTypes[data[0] >> 6]), 1, 1, &one);
    t_rvl_matrix *m = rvl_matrix_new(&info);
    char *text = (char *)malloc(size - 1 ? size - 1 : 1);
    memcpy(text, data + 1, size - 1);
    std::vector<std::string> errors;
    fprint_read_text(text, size - 1, format, m, &errors);
    free(text);
    // What was read writes out again, as the box would write it.
    rvl_matrix_getinfo(m, &info);
    std::string again = fprint_write_text(info, rvl_matrix_getdata(m), format);
    (void)again;
    rvl_matrix_free(m);
    return 0;
}
