// Pictures of a view's content: the whole patcher or a canvas rectangle at
// a zoom, the selection only, and PNG export at a resolution. A picture of
// the selection only leaves the other components out while it is taken;
// the document's boxes and cords are never touched, so a picture marks
// nothing dirty, records no undo step and makes no other view flicker.

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/canvas/PatchlineComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_services.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "core/internal/files.h"
#include "jpatcherlib/document/docfolder.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatchline.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/patcherview.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <functional>
#include <string>

// Takes pictures by changing the view for a moment, snapshotting it and putting it back. An export
// turns its resolution into a zoom, settles the canvas rectangle and calls patcherview_render,
// which zooms the view around patcherview_picture; the surface then goes to a write callback that
// makes the file, and is destroyed afterwards. Because zoom, selection and component visibility
// are the live view's own, each change to them is undone further down, and code between the two
// must not return early.
juce::Image patcherview_picture(PatcherComponent &pc, const t_rect *rect, bool selectionOnly,
                                bool asShown)
{
    // Taken as copies before anything changes: boxes decides what is hidden, and both lists
    // restore the selection at the end.
    const std::vector<object *> boxes = pc.getSelectedBoxes(), lines = pc.getSelectedLines();
    std::vector<juce::Component *> hidden;
    if (selectionOnly) {
        auto chosen = [&boxes](object *b) {
            return std::find(boxes.begin(), boxes.end(), b) != boxes.end();
        };
        // Only components visible now are recorded, so restoring does not reveal one that was
        // hidden already.
        for (int i = 0; i < pc.getNumBoxComponents(); i++)
            if (BoxComponent *bc = pc.getBoxComponent(i);
                bc->isVisible() && !chosen(bc->getObject()))
                hidden.push_back(bc);
        for (int i = 0; i < pc.getNumLineComponents(); i++) {
            PatchlineComponent *lc = pc.getLineComponent(i);
            object *line = lc->getObject();
            // A cord stays only when both its ends are selected boxes; whether the cord itself is
            // selected does not count.
            if (lc->isVisible() &&
                !(chosen(jpatchline_get_box1(line)) && chosen(jpatchline_get_box2(line))))
                hidden.push_back(lc);
        }
        for (juce::Component *c : hidden)
            c->setVisible(false);
    }
    if (!asShown) {
        pc.setSelectedBoxes({});
        pc.setSelectedLines({});
    }
    PatcherContentComponent &content = pc.getContentComponent();
    juce::Rectangle<int> area = content.getLocalBounds();
    // A missing or empty rectangle means the whole content; patcherview_exportimage_getsize relies
    // on this when it has no boxes and passes a zero span.
    if (rect && rect->width > 0 && rect->height > 0) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        pc.canvasToComponentPosition(content, rect->x, rect->y, x0, y0);
        pc.canvasToComponentPosition(content, rect->x + rect->width, rect->y + rect->height, x1,
                                     y1);
        // Both corners are converted at the current zoom, so their difference is the size in
        // pixels.
        area = {x0, y0, x1 - x0, y1 - y0};
    }
    juce::Image image;
    // An empty or too large area leaves the image invalid, and the restoring below still runs. The
    // scale is 1, so the view's zoom alone sets the pixel size.
    if (!area.isEmpty() && drawbounds_image_fits(area.getWidth(), area.getHeight()))
        image = content.createComponentSnapshot(area, true, 1.0f);
    for (juce::Component *c : hidden)
        c->setVisible(true);
    if (!asShown) {
        pc.setSelectedBoxes(boxes);
        pc.setSelectedLines(lines);
    }
    return image;
}

t_jsurface *patcherview_render(object *view, const t_rect *rect, bool selectionOnly, double zoom)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || zoom <= 0)
        return nullptr;
    const double before = pc->getZoomFactor();
    pc->ZoomTo(zoom);
    const juce::Image image = patcherview_picture(*pc, rect, selectionOnly);
    pc->ZoomTo(before);
    return image.isValid() ? jgraphics_image_surface_create_from_juce_image(image) : nullptr;
}

// The zoom for a resolution: whole multiples of 72 dots per inch. Below 72
// the picture is taken at zoom 1, so that no resolution makes a zoom of 0
// (which cannot be drawn or inverted).
double patcherview_export_zoom(long dpi)
{
    if (dpi < 1)
        dpi = preferences_getlong("export_dpi");
    // Integer division: 300 gives 4, 150 gives 2, and 50 gives 0, which is raised to 1.
    return std::max(1L, dpi / 72);
}

namespace {

// The picture of the view at that resolution handed to write; -1 when the
// patcher is empty or nothing can be drawn.
long export_picture(object *view, long dpi, t_rect *rect,
                    const std::function<long(t_jsurface *, long)> &write)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->component)
        return -1;
    // Resolved here as well as in patcherview_export_zoom, because write needs the real number
    // too.
    if (dpi < 1)
        dpi = preferences_getlong("export_dpi");
    if (jpatcher_get_count(x->patcher) == 0) {
        post("export image: nothing to do since patcher is empty");
        return -1;
    }
    // No box list is passed, so the frame is the caller's rectangle, else the span of the selected
    // boxes, else the whole content. selectionOnly is 0, so unselected boxes inside that frame are
    // in the picture.
    t_jsurface *image = patcherview_exportimage_getsize(view, dpi, 0, nullptr, 0, 0, rect);
    if (!image)
        return -1;
    long err = write(image, dpi);
    jgraphics_surface_destroy(image);
    return err;
}

bool is_png(const std::string &, const std::string &content)
{
    // Content shorter than 8 bytes compares unequal, so an empty or cut-off file is not taken for
    // a PNG.
    return content.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}
const char *const kPngSuffixes[] = {".png", nullptr};
const ownfile_kind kPngKind = {"PNG picture", kPngSuffixes, is_png};

}  // namespace

long patcherview_exportimage_named(object *x, object *view, const char *filename, long dpi,
                                   t_rect *rect)
{
    t_patcherview *v = patcherview_cast(view);
    // Without a name nothing is written and the result is -1, as it is for an object that is not a
    // patcher view.
    if (!v || !filename || !*filename)
        return patcherview_doexportimage(view, nullptr, dpi, rect);
    short folder = docfolder_get(v->patcher);
    return export_picture(view, dpi, rect, [&](t_jsurface *image, long res) {
        auto make = [image, res](const std::string &, std::string *bytes) {
            return jg::png_bytes(image, res, bytes);
        };
        return ownfile_write(x, filename, folder, kPngKind, make).empty() ? -1L : 0L;
    });
}

KIV_BEGIN_C

KIV_EXPORT t_jsurface *patcherview_exportimage_getsize(object *view, long dpi, long count,
                                                       atom *boxes, long selectionOnly, long,
                                                       t_rect *rect)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->component)
        return nullptr;
    const double zoom = patcherview_export_zoom(dpi);
    if (rect && rect->width > 0 && rect->height > 0)
        return patcherview_render(view, rect, selectionOnly != 0, zoom);
    std::vector<atom> list;
    if (count > 0 && boxes) {
        list.assign(boxes, boxes + count);
        // The hiding in patcherview_picture goes by the view's selection, not by this list, so it
        // is turned off; the given boxes only set the frame.
        selectionOnly = 0;
    } else {
        for (object *b : x->component->getSelectedBoxes()) {
            atom a;
            atom_setobj(&a, b);
            list.push_back(a);
        }
    }
    t_rect span = {0, 0, 0, 0};
    if (!list.empty())
        jpatcher_boxspan(x->patcher, view, (long)list.size(), list.data(), &span);
    return patcherview_render(view, &span, selectionOnly != 0, zoom);
}

KIV_EXPORT long patcherview_doexportimage(object *view, const char *filename, long dpi,
                                          t_rect *rect)
{
    return export_picture(view, dpi, rect, [filename](t_jsurface *image, long res) {
        // Stays -1 unless a name is given and resolves to a folder; after that it is the PNG
        // writer's own result. At most 512 bytes of the name are read.
        long err = -1;
        if (filename && *filename) {
            char name[KIV_PATH_MAX] = "";
            short folder = 0;
            const std::string given(filename, strnlen(filename, 512));
            if (path_frompotentialpathname(given.c_str(), &folder, name) == 0)
                err = jgraphics_image_surface_writepng(image, name, folder, res);
        }
        return err;
    });
}

KIV_END_C
