// The zip service's reader on arbitrary archives: damaged directories, sizes
// that lie and entry names that would leave the destination folder (".." or
// absolute names) are refused; whatever is written stays inside the
// destination folder, which is emptied after each input.

#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/prefs_home.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string home = kiv_fuzz::settings_home();
    static const std::string archive = home + "/in.zip", out = home + "/out";
    static object *service = (object *)object_new(gensym("nobox"), gensym("kivzlib"));
    if (!service || !kiv_fuzz::write_input(archive, data, size))
        return 0;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    object_method(service, gensym("unzip"), gensym(archive.c_str()), gensym(out.c_str()));
    std::filesystem::remove_all(out, ec);
    return 0;
}
