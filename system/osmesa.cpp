// Loads the software OpenGL renderer with dlopen on first use and finds the
// context calls the sketch makes; its OpenGL functions come through
// GetProcAddress. The library stays loaded until the process ends.

#include "system/osmesa.h"

#include "kiv/console.h"
#include "core/base/dynlib.h"

namespace {

bool load(kiv_osmesa *m)
{
    void *lib = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_LOCAL);
    if (!lib || !dynlib_resolve(lib, "OSMesaCreateContextExt", &m->CreateContextExt) ||
        !dynlib_resolve(lib, "OSMesaDestroyContext", &m->DestroyContext) ||
        !dynlib_resolve(lib, "OSMesaMakeCurrent", &m->MakeCurrent) ||
        !dynlib_resolve(lib, "OSMesaGetCurrentContext", &m->GetCurrentContext) ||
        !dynlib_resolve(lib, "OSMesaPixelStore", &m->PixelStore) ||
        !dynlib_resolve(lib, "OSMesaGetProcAddress", &m->GetProcAddress)) {
        const char *why = dlerror();
        error("sketch drawing needs libOSMesa: %s", why ? why : "a call is missing");
        return false;
    }
    return true;
}

}  // namespace

const kiv_osmesa *osmesa_load(void)
{
    static kiv_osmesa m;
    static const bool loaded = load(&m);
    return loaded ? &m : nullptr;
}
