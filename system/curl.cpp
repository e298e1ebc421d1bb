// Loads libcurl with dlopen on first use and finds the few calls the kernel's
// downloads make; the library stays loaded until the process ends.

#include "system/curl.h"

#include "kiv/console.h"
#include "core/base/dynlib.h"

namespace {

bool load(kiv_curl *c)
{
    void *lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        error("downloads need libcurl: %s", dlerror());
        return false;
    }
    if (!dynlib_resolve(lib, "curl_global_init", &c->global_init) ||
        !dynlib_resolve(lib, "curl_easy_init", &c->easy_init) ||
        !dynlib_resolve(lib, "curl_easy_setopt", &c->easy_setopt) ||
        !dynlib_resolve(lib, "curl_easy_perform", &c->easy_perform) ||
        !dynlib_resolve(lib, "curl_easy_getinfo", &c->easy_getinfo) ||
        !dynlib_resolve(lib, "curl_easy_cleanup", &c->easy_cleanup)) {
        error("downloads need libcurl: %s", dlerror());
        return false;
    }
    if (c->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        error("downloads need libcurl: it did not start");
        return false;
    }
    return true;
}

}  // namespace

const kiv_curl *curl_load(void)
{
    static kiv_curl c;
    static const bool loaded = load(&c);
    return loaded ? &c : nullptr;
}
