// A picture of a view's content as the screen shows it, selection and
// editing marks included: what the tests compare and the drawing
// benchmarks time.

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_services.h"
#include "tests/probes/probes.h"

KIV_EXPORT t_jsurface *patcherview_probe_image(object *view, t_rect *rect)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc)
        return nullptr;
    const juce::Image image = patcherview_picture(*pc, rect, false, true);
    return image.isValid() ? jgraphics_image_surface_create_from_juce_image(image) : nullptr;
}
