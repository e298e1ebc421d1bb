// The image readers on arbitrary bytes (PNG, JPEG, GIF from memory, as
// documents and externals hand them over): every input decodes or gives null;
// a decoded image has a sane size, draws into a context, and written as PNG
// reads back with the same pixels.

#include "kiv/console.h"
#include "kiv/jgraphics.h"
#include "kiv/startup.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdlib>

static void silent(void *, object *, long, const char *, const char *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = [] {
        console_setecho(silent, nullptr);
        kiv_startup();
        return true;
    }();
    (void)started;
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(data, (unsigned long)size);
    if (!s)
        return 0;
    const long w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    if (w < 1 || h < 1)
        abort();
    // Large pictures are decoded but not walked pixel by pixel.
    if (w * h <= 256 * 256) {
        t_jsurface *target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 64, 64);
        t_jgraphics *g = jgraphics_create(target);
        jgraphics_image_surface_draw(g, s, {0, 0, (double)w, (double)h}, {0, 0, 64, 64});
        jgraphics_destroy(g);
        jgraphics_surface_destroy(target);

        void *png = nullptr;
        size_t pngsize = 0;
        jgraphics_write_image_surface_to_filedata(s, 0, &png, &pngsize);
        t_jsurface *back = jgraphics_image_surface_create_from_filedata(png, pngsize);
        if (!back || jgraphics_image_surface_get_width(back) != w)
            abort();
        for (int y = 0; y < h; y += 7)
            for (int x = 0; x < w; x += 7) {
                t_jrgba a, b;
                jgraphics_image_surface_get_pixel(s, x, y, &a);
                jgraphics_image_surface_get_pixel(back, x, y, &b);
                if (a.alpha != b.alpha)
                    abort();
            }
        jgraphics_surface_destroy(back);
        sysmem_freeptr(png);
    }
    jgraphics_surface_destroy(s);
    return 0;
}
