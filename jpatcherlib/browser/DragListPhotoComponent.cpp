// One cell of a draglist's picture grid (see DragListPhotoComponent.h).

#include "jpatcherlib/browser/DragListPhotoComponent.h"

#include "jpatcherlib/browser/DragListGridComponent.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"

#include "core/internal/callcast.h"
#include "kiv/jdrag.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <cmath>

DragListPhotoComponent::DragListPhotoComponent(DragListGridContentComponent &g, object *o, int i,
                                               const juce::String &name, short p)
    : grid(g), owner(o), index(i), fileName(name), path(p)
{
    // With an owner the surface stays null, and that is how the rest of the class tells that there
    // is no file to show.
    if (!owner && fileName.isNotEmpty())
        surface = jgraphics_image_surface_create_from_file(fileName.toRawUTF8(), path);
    if (surface) {
        sourceWidth = jgraphics_image_surface_get_width(surface);
        sourceHeight = jgraphics_image_surface_get_height(surface);
    }
}

DragListPhotoComponent::~DragListPhotoComponent()
{
    // Still set only if the item was never painted; the first paint destroys the surface and nulls
    // the pointer, so it is not freed twice.
    if (surface)
        jgraphics_surface_destroy(surface);
}

// The owner hears a mouse action first: the position in the item, the
// item's last painted width and the system's modifier bits.
void DragListPhotoComponent::tellOwner(const char *message, const juce::MouseEvent &e)
{
    // Cells showing a file have no owner, so the mouse handlers can call this without checking.
    if (!owner)
        return;
    // These locals are passed by address, so the pointers the owner gets are good only during the
    // call. The width is 0 until the first paint.
    t_pt position = {e.position.x, e.position.y};
    double width = paintedWidth;
    long modifiers = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
    object_method(owner, gensym(message), (void *)(intptr_t)index, &position, &width, &modifiers);
}

void DragListPhotoComponent::paintItem(juce::Graphics &g, bool withSelection)
{
    const int w = getWidth(), h = getHeight();
    if (owner) {
        const juce::Rectangle<int> clip = g.getClipBounds();
        t_jgraphics *jg = jgraphics_create_internal(g, juce::AffineTransform(), clip.getWidth(),
                                                    clip.getHeight());
        method paintphoto = zgetfn(owner, gensym("paintphoto"));
        object *view = grid.getView();
        if (jg && paintphoto) {
            // The view has this context only while the owner paints. It is taken back before the
            // context is destroyed, which would otherwise leave the view with a dangling pointer.
            patcherview_set_jgraphics(view, jg);
            jgraphics_save(jg);
            g.reduceClipRegion(0, 0, clip.getWidth(), clip.getHeight());
            jgraphics_new_path(jg);
            // Called through its exact signature, so the int index and sizes are widened to the
            // longs the method takes.
            as_fn<void (*)(object *, object *, long, long, long, long)>(paintphoto)(
                owner, view, index, 0, clip.getWidth(), clip.getHeight());
            jgraphics_new_path(jg);
            jgraphics_restore(jg);
            patcherview_set_jgraphics(view, nullptr);
        }
        if (jg)
            jgraphics_destroy(jg);
        paintedWidth = clip.getWidth();
    } else if (surface) {
        // Scaled once to the cell; the file's surface is not needed after.
        const juce::Image &source = jgraphics_image_from_surface(surface);
        // The picture is 2 pixels smaller than the cell each way: a cell of 100 gives 98. Smaller
        // cells than 3 pixels are skipped, as nothing would be left to scale to.
        if (source.isValid() && w > 2 && h > 2)
            picture = source.rescaled(w - 2, h - 2, juce::Graphics::mediumResamplingQuality);
        // From here on the scaled picture is what gets drawn; the null pointer keeps later paints
        // out of this branch.
        jgraphics_surface_destroy(surface);
        surface = nullptr;
    }
    // Drawn unscaled without its first row and column: of a 98 pixel picture, pixels 1 to 97 land
    // on 0 to 96.
    if (picture.isValid())
        g.drawImage(picture, 0, 0, picture.getWidth() - 1, picture.getHeight() - 1, 1, 1,
                    picture.getWidth() - 1, picture.getHeight() - 1);
    // Drawn last so that it lies over the picture or whatever the owner painted. The drag image
    // asks for it to be left out.
    if (withSelection && grid.getSelected() == index) {
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.drawRect(juce::Rectangle<float>(0, 0, std::floor(w - 1.5f), std::floor(h - 1.5f)), 3.0f);
    }
}

void DragListPhotoComponent::paint(juce::Graphics &g) { paintItem(g, true); }

// Moving over the item, into it or out of it ends any press.
void DragListPhotoComponent::hover(const char *message, const juce::MouseEvent &e)
{
    // The owner hears of the move before the repaint is requested, so that what it changes in
    // response can show in that paint.
    tellOwner(message, e);
    mouseIsDown = false;
    repaint();
}

void DragListPhotoComponent::mouseMove(const juce::MouseEvent &e) { hover("photomousemove", e); }
void DragListPhotoComponent::mouseEnter(const juce::MouseEvent &e) { hover("photomouseenter", e); }
void DragListPhotoComponent::mouseExit(const juce::MouseEvent &e) { hover("photomouseexit", e); }

void DragListPhotoComponent::mouseDown(const juce::MouseEvent &e)
{
    tellOwner("photomousedown", e);
    mouseIsDown = true;
    // Selected before the draglist is told, so the grid already has the new selection while
    // "mouse" is handled. The last argument is 1 for a press and 0 for a release.
    grid.select(index);
    if (object *list = grid.getList(); list && zgetfn(list, gensym("mouse")))
        object_method(list, gensym("mouse"), (void *)(intptr_t)index, (void *)(intptr_t)1);
}

void DragListPhotoComponent::mouseUp(const juce::MouseEvent &e)
{
    tellOwner("photomouseup", e);
    mouseIsDown = false;
    if (object *list = grid.getList(); list && zgetfn(list, gensym("mouse")))
        object_method(list, gensym("mouse"), (void *)(intptr_t)index, (void *)(intptr_t)0);
    // Lets the next press start a drag again.
    dragStarted = false;
    repaint();
}

void DragListPhotoComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (owner) {
        tellOwner("photomousedrag", e);
        return;
    }
    object *list = grid.getList();
    // Drag events keep coming while the mouse moves, so the flag limits a press to one started
    // drag.
    if (dragStarted || !list || !zgetfn(list, gensym("getdrag")))
        return;
    object *item = nullptr;
    // The draglist answers by writing the object to drag into item; if it stays null, no drag
    // begins.
    object_method(list, gensym("getdrag"), (void *)(intptr_t)index, &item);
    t_jdrag *drag = item ? jdrag_new() : nullptr;
    if (!drag)
        return;
    jdrag_addsource(drag, item);
    const juce::String description = juce::String::fromUTF8(jdrag_tostring(drag));
    // The flag is not set yet, so the next movement of the same press asks again.
    if (description.isEmpty())
        return;
    dragStarted = true;
    // Searches up through the parents and finds the grid component, which is the container for its
    // cells.
    if (auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this)) {
        const int side = getHeight();
        juce::Image image(juce::Image::ARGB, side, side, true);
        {
            // The scope ends the drawing before the image's pixels are changed below.
            juce::Graphics g(image);
            paintItem(g, false);
        }
        image.multiplyAllAlphas(0.6f);
        // Keeps the image where it was grabbed: a press at (30, 20) puts its corner at (-30, -20)
        // from the mouse.
        const juce::Point<int> offset = -e.getMouseDownPosition();
        container->startDragging(description, this, juce::ScaledImage(image), true, &offset);
    }
}

void DragListPhotoComponent::setTooltipBounds(juce::Rectangle<int> &tip)
{
    const juce::Rectangle<int> cell = getScreenBounds();
    // Only the position changes, the size is kept. For a cell spanning x 100 to 180 with its
    // bottom at 200, a 60 by 20 tip goes to (110, 210), half its height below the cell.
    tip.setPosition(cell.getCentreX() - tip.getWidth() / 2, cell.getBottom() + tip.getHeight() / 2);
}
