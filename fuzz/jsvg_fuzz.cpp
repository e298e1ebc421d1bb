// The SVG reader on arbitrary text: every input gives a drawing or null; a
// drawing sizes, renders, draws fitted into a rectangle and makes a
// recoloured copy without crashing.

#include "kiv/console.h"
#include "kiv/jgraphics.h"
#include "kiv/startup.h"

#include <cstdint>
#include <string>

static void silent(void *, object *, long, const char *, const char *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static t_jgraphics *g = [] {
        console_setecho(silent, nullptr);
        kiv_startup();
        return jgraphics_create(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32));
    }();
    const std::string text((const char *)data, size);
    t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
    if (!svg)
        return 0;
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    jsvg_render(svg, g);
    t_rect r = {0, 0, 32, 32};
    jgraphics_draw_jsvg(g, svg, &r, 0.5);
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    t_jrgba from = {0, 0, 0, 1}, to = {1, 0, 0, 1};
    jsvg_remap_addcolor(remap, &from, &to);
    t_jsvg *copy = nullptr;
    jsvg_remap_perform(remap, &copy);
    jsvg_render(copy, g);
    jsvg_destroy(copy);
    jsvg_remap_destroy(remap);
    jsvg_destroy(svg);
    return 0;
}
