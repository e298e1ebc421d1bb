// Box layers: the "boxlayer" class and the exported functions objects call
// from their "paint" methods. The functions never touch components: they
// ask the view, which finds the box's component and its layer table. An
// image is kept at the view's zoom capped at 4, so zooming in further does
// not grow layers; at zoom 4 or less it is copied pixel for pixel.

#include "jpatcherlib/view/canvas/boxlayer.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "core/internal/callcast.h"

#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jboxlayer.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cmath>

namespace {

kivclass *g_class = nullptr;

void *boxlayer_new(symbol *name)
{
    auto *x = (t_boxlayer *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->name = name;
    x->width = x->height = 0;
    x->zoom = x->scale = 1;
    x->surface = nullptr;
    x->context = nullptr;
    x->invalid = 1;
    return x;
}

void boxlayer_free(t_boxlayer *x)
{
    if (x->context)
        jgraphics_destroy(x->context);
    if (x->surface)
        jgraphics_surface_destroy(x->surface);
}

void boxlayer_invalidate(t_boxlayer *x) { x->invalid = 1; }

double device_scale(object *view)
{
    if (!zgetfn(view, S("getdevicescalefactor")))
        return 1.0;
    double d = 1.0;
    object_method(view, S("getdevicescalefactor"), &d);
    return d > 0 ? d : 1.0;
}

t_boxlayer *find(object *box, object *view, symbol *name)
{
    return (t_boxlayer *)jbox_get_layer(box, view, name);
}

// The layer when the box's component in this view has made it; ending or
// painting a layer never makes one, so a later invalidation of a name
// nobody started still reports it missing.
t_boxlayer *existing(object *box, object *view, symbol *name)
{
    if (!box || !view || !name || !zgetfn(view, _sym_boxcomponent))
        return nullptr;
    juce::Component *c = nullptr;
    object_method(view, _sym_boxcomponent, box, &c);
    auto *bc = dynamic_cast<BoxComponent *>(c);
    return bc ? (t_boxlayer *)bc->getLayer(name, false) : nullptr;
}

// Sends the message to the view, or to every view of the box's patcher.
long each_view(object *box, object *view, symbol *msg, symbol *name)
{
    object *v = view;
    if (!v)
        if (object *patcher = jbox_get_patcher(box))
            v = jpatcher_get_firstview(patcher);
    long result = 0;
    for (; v; v = view ? nullptr : patcherview_get_nextview(v))
        if (zgetfn(v, msg))
            result = (long)(intptr_t)object_method(v, msg, box, name);
    return result;
}

}  // namespace

void boxlayer_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("boxlayer", as_method(boxlayer_new), as_method(boxlayer_free),
                            sizeof(t_boxlayer), nullptr, ATOM_CANT, 0);
    class_addmethod(c, as_method(boxlayer_invalidate), "invalidate", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_class = c;
}

KIV_EXPORT object *jbox_get_layer(object *box, object *view, symbol *name)
{
    if (!box || !view || !name || !zgetfn(view, _sym_getboxlayer))
        return nullptr;
    return (object *)object_method(view, _sym_getboxlayer, box, name);
}

KIV_EXPORT t_jgraphics *jbox_start_layer(object *box, object *view, symbol *name, double width,
                                         double height)
{
    if (!box || !view || !name)
        return nullptr;
    t_boxlayer *layer = find(box, view, name);
    if (!layer)
        return nullptr;
    const double d = device_scale(view);
    if (width == 0 || height == 0) {
        t_rect r = {0, 0, 0, 0};
        jbox_get_rect_for_view(box, view, &r);
        if (width == 0)
            width = r.width;
        if (height == 0)
            height = r.height;
    }
    // A layer as large as a document may make a box is kept at a lower
    // resolution, so that its image stays within what one image may hold.
    width = drawbounds_side(width);
    height = drawbounds_side(height);
    const double z = patcherview_get_zoomfactor(view);
    layer->zoom = z;
    layer->scale = z <= 4.0 ? z : 4.0;
    const double pixels = layer->scale * width * d * layer->scale * height * d;
    if (pixels > DRAWBOUNDS_CACHE_PIXELS)
        layer->scale *= std::sqrt(DRAWBOUNDS_CACHE_PIXELS / pixels);
    const long pw = (long)std::trunc(layer->scale * width * d);
    const long ph = (long)std::trunc(height * layer->scale * d);
    if (!layer->invalid && layer->surface &&
        jgraphics_image_surface_get_width(layer->surface) == pw &&
        jgraphics_image_surface_get_height(layer->surface) == ph)
        return nullptr;
    layer->invalid = 1;
    if (layer->surface) {
        jgraphics_surface_destroy(layer->surface);
        layer->surface = nullptr;
    }
    if (layer->context) {
        jgraphics_destroy(layer->context);
        layer->context = nullptr;
    }
    if (pw >= 1 && ph >= 1)
        layer->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)pw, (int)ph);
    if (!layer->surface)
        return nullptr;
    layer->width = width;
    layer->height = height;
    layer->invalid = 0;
    layer->context = jgraphics_create_zoomed(layer->surface, layer->scale * d);
    return layer->context;
}

KIV_EXPORT long jbox_end_layer(object *box, object *view, symbol *name)
{
    t_boxlayer *layer = existing(box, view, name);
    if (!layer || !layer->context)
        return -1;
    jgraphics_destroy(layer->context);
    layer->context = nullptr;
    return 0;
}

KIV_EXPORT long jbox_paint_layer(object *box, object *view, symbol *name, double x, double y)
{
    t_boxlayer *layer = existing(box, view, name);
    if (!layer || !layer->surface)
        return -1;
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return -1;
    const double d = device_scale(view);
    if (layer->scale == layer->zoom && d == 1.0) {
        jgraphics_translate(g, x, y);
        jgraphics_image_surface_draw_fast(g, layer->surface);
        jgraphics_translate(g, -x, -y);
    } else {
        const t_rect src = {0, 0, layer->width * d * layer->scale,
                            layer->height * d * layer->scale};
        const t_rect dst = {x, y, layer->width, layer->height};
        jgraphics_image_surface_draw(g, layer->surface, src, dst);
    }
    return 0;
}

KIV_EXPORT long jbox_invalidate_layer(object *box, object *view, symbol *name)
{
    if (!box)
        return -1;
    return name ? each_view(box, view, _sym_invalidateboxlayer, name)
                : each_view(box, view, _sym_invalidateallboxlayers, nullptr);
}

KIV_EXPORT long jbox_remove_layer(object *box, object *view, symbol *name)
{
    if (!box)
        return -1;
    return each_view(box, view, _sym_removeboxlayer, name);
}
