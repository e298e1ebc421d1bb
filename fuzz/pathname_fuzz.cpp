// Path names from outside text (documents and messages carry them): every
// style and type of conversion, and the helpers that split names, must stay
// inside their buffers and answer a terminated text.

#include "kiv/console.h"
#include "kiv/pathname.h"
#include "kiv/startup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void silent(void *, object *, long, const char *, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    console_setecho(silent, nullptr);
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string name((const char *)data, size < 4000 ? size : 4000);
    char out[KIV_PATH_MAX], folder[KIV_PATH_MAX], leaf[KIV_PATH_MAX];
    for (long style = 0; style <= 4; style++)
        for (long type = 0; type <= 9; type++) {
            if (path_nameconform(name.c_str(), out, style, type) == 0 &&
                strlen(out) >= KIV_PATH_MAX)
                __builtin_trap();
        }
    path_getstyle(name.c_str());
    path_getseparator(name.c_str());
    path_namehasseparators(name.c_str(), nullptr);
    if (name.size() < KIV_PATH_MAX) {
        path_splitnames(name.c_str(), folder, leaf);
        path_lastname(name.c_str(), leaf);
        path_namefrompathname(name.c_str(), leaf);
        strcpy(out, name.c_str());
        locatefile_conformname(out);
        if (name.size() + 1 < KIV_PATH_MAX) {
            strcpy(out, name.c_str());
            path_finalseparator(out, 0);
        }
    }
    return 0;
}
