// Base64 images as documents embed them: any text gives null, a decoded
// image, or the placeholder when the bytes are base64 but no image; never a
// crash. A decoded image written back as base64 decodes again.

#include "kiv/console.h"
#include "kiv/jgraphics.h"
#include "kiv/startup.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

static void silent(void *, object *, long, const char *, const char *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = [] {
        console_setecho(silent, nullptr);
        kiv_startup();
        return true;
    }();
    (void)started;
    const std::string text((const char *)data, size);
    t_jsurface *s = jgraphics_image_surface_create_from_base64(text.c_str(), (long)text.size());
    if (!s)
        return 0;
    if (jgraphics_image_surface_get_width(s) < 1)
        abort();
    if (jgraphics_image_surface_get_width(s) * jgraphics_image_surface_get_height(s) <= 512 * 512) {
        char *out = nullptr;
        long outsize = 0;
        jgraphics_write_image_surface_to_base64(s, 0, &out, &outsize);
        t_jsurface *back = out ? jgraphics_image_surface_create_from_base64(out, outsize) : nullptr;
        if (!back ||
            jgraphics_image_surface_get_height(back) != jgraphics_image_surface_get_height(s))
            abort();
        jgraphics_surface_destroy(back);
        sysmem_freeptr(out);
    }
    jgraphics_surface_destroy(s);
    return 0;
}
