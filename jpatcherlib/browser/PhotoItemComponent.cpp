// One cell of a photo grid (see PhotoItemComponent.h).

#include "jpatcherlib/browser/PhotoItemComponent.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/browser/PhotoGridComponent.h"
#include "jpatcherlib/browser/PhotoGridGeometry.h"
#include "jpatcherlib/browser/ThumbnailCache.h"
#include "jpatcherlib/browser/resultsprotocol.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"

#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jsonfile.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

#include <atomic>

namespace {

// Shows one item of a photo grid and turns mouse actions on it into selection, preview, menu and
// drag requests. The first paint at a usable size asks for a picture, which comes from the box's
// image supplier, the thumbnail cache or a snippet file; all three end in takePicture, which
// stores the result and repaints. The mouse handlers set flags and a timer moves the overlay's
// opacity, and paint reads both. The selection lives in the grid content, so a press changes it
// there and paint asks for it back.
std::atomic<int> g_paints{0};

juce::Colour colour_of(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

juce::Colour named(const char *name, juce::Colour fallback)
{
    juce::Colour c;
    return jcolor_getjucecolor(gensym(name), c) ? c : fallback;
}

// The fitted picture of a surface someone else read (a supplier's frame or
// a snippet's image); the surface is released.
juce::Image fitted(t_jsurface *surface, int side, const t_photogrid *box)
{
    if (!surface)
        return {};
    const juce::Image source = jgraphics_image_from_surface(surface);
    juce::Image picture;
    if (source.isValid() && side > 0) {
        const photogeometry::Fit f =
            photogeometry::fit(source.getWidth(), source.getHeight(), side, box->scalingmode != 0,
                               box->centeringmode != 0);
        // The picture starts as a full square of background, so a source that fills only part of
        // it, such as 100 by 50 in a side of 100, leaves the rest in the box's colour.
        picture = juce::Image(juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
        juce::Graphics g(picture);
        g.fillAll(colour_of(box->imagebgcolor));
        g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
        g.drawImage(source, f.target.x, f.target.y, f.target.width, f.target.height, f.source.x,
                    f.source.y, f.source.width, f.source.height);
    }
    // Reached for an invalid source as well, so a surface that was handed in is released either
    // way.
    jgraphics_surface_destroy(surface);
    return picture;
}

// The mark of a cell without picture: the shipped "no" drawing with its
// black recoloured to the list's light row colour, made once and kept until
// the program quits; null when the drawing is missing.
t_jsvg *g_placeholder = nullptr;

void *release_placeholder(void *)
{
    jsvg_destroy(g_placeholder);
    g_placeholder = nullptr;
    return nullptr;
}

t_jsvg *placeholder()
{
    static bool made = false;
    if (made)
        return g_placeholder;
    // Set before loading, so that a missing drawing is not looked for again at each paint.
    made = true;
    t_jsvg *drawing = nullptr;
    jsvg_load_cached(gensym("no.svg"), &drawing);
    if (!drawing)
        return nullptr;
    const juce::Colour light = named("patcherbrowser_results_lightrowbg", juce::Colour(0xff5a5a5a));
    t_jrgba black = {0, 0, 0, 1};
    t_jrgba to = {light.getFloatRed(), light.getFloatGreen(), light.getFloatBlue(),
                  light.getFloatAlpha()};
    if (t_jsvg_remap *remap = jsvg_remap_create(drawing)) {
        jsvg_remap_addcolor(remap, &black, &to);
        jsvg_remap_perform(remap, &g_placeholder);
        jsvg_remap_destroy(remap);
    }
    if (g_placeholder)
        quittask_install(as_method(release_placeholder), nullptr);
    return g_placeholder;
}

}  // namespace

// The play button is decided here from the box's setting, so a later change of playpreview reaches
// only cells made afterwards.
PhotoItemComponent::PhotoItemComponent(PhotoGridContentComponent &g, int i, const PhotoEntry &e)
    : grid(g), index(i), entry(e), playEnabled(g.getBox()->playpreview != 0)
{}

PhotoItemComponent::~PhotoItemComponent() { stopTimer(); }

int PhotoItemComponent::paintCount() { return g_paints.load(); }

// Clears both flags because they do different work: previewStarted makes paint ask for live
// frames, previewPlaying chooses between the pause and play signs. The next paint shows the stored
// thumbnail again.
void PhotoItemComponent::stopPreview()
{
    previewStarted = false;
    previewPlaying = false;
    repaint();
}

// Asks the supplier for a frame and waits for the answer. A surface left null comes back as an
// invalid image, which takePicture counts as no picture and paint as no new frame.
juce::Image PhotoItemComponent::supplied(int side)
{
    t_photogrid *box = grid.getBox();
    t_jsurface *surface = nullptr;
    // The local string keeps the UTF-8 bytes alive for the whole call.
    const juce::String name = entry.name;
    object_method(box->imagesupplier, gensym("supplyimage"), (void *)(intptr_t)index,
                  (void *)name.toRawUTF8(), (void *)(intptr_t)entry.path, &surface);
    return fitted(surface, side, box);
}

// Ends a request, whichever way it was served. An invalid image sets noPicture, which keeps paint
// from asking again each time.
void PhotoItemComponent::takePicture(const juce::Image &image)
{
    pending = false;
    picture = image;
    noPicture = !image.isValid();
    repaint();
}

void PhotoItemComponent::askPicture()
{
    t_photogrid *box = grid.getBox();
    // The picture is two pixels smaller than the cell. A cell without a size yet returns with
    // nothing recorded, so a later paint asks again.
    const int side = getWidth() - 2;
    if (side <= 0)
        return;
    // Recorded when asked, not when delivered: if the cell is resized while a request is pending,
    // the paint after delivery sees the difference and asks anew.
    pictureSide = side;
    if (box->imagesupplier) {
        takePicture(supplied(side));
        return;
    }
    if (box->kind == _sym_imagefile) {
        thumbnails::Request r;
        r.path = entry.fullpath;
        r.side = side;
        r.scaling = box->scalingmode != 0;
        r.centering = box->centeringmode != 0;
        r.background = colour_of(box->imagebgcolor);
        // The cell may be deleted before its thumbnail is made; the weak reference then gives null
        // and the result is dropped.
        juce::WeakReference<PhotoItemComponent> self(this);
        juce::Image ready;
        // Set before the lookup, since takePicture clears it, either just below or later from the
        // callback. Until then paint starts no second request.
        pending = true;
        if (thumbnails::find(r, ready, [self](const juce::Image &made) {
                if (auto *item = self.get())
                    item->takePicture(made);
            }))
            takePicture(ready);
        return;
    }
    if (box->kind == gensym("snippetfile")) {
        t_dictionary *d = nullptr;
        const juce::String name = entry.name;
        t_jsurface *surface = nullptr;
        if (dictionary_read(name.toRawUTF8(), entry.path, &d) == 0 && d) {
            t_dictionary *patcher = nullptr, *info = nullptr;
            const char *image = nullptr;
            // Each step runs only if the one before succeeded, so a file without a stored image
            // leaves surface null and the cell is marked as having no picture.
            if (dictionary_getdictionary(d, _sym_patcher, (object **)&patcher) == 0 && patcher &&
                dictionary_getdictionary(patcher, gensym("snippetinfo"), (object **)&info) == 0 &&
                info && dictionary_getstring(info, _sym_image, &image) == 0 && image)
                surface = jgraphics_image_surface_create_from_base64(image, (long)strlen(image));
            object_free(d);
        }
        takePicture(fitted(surface, side, box));
        return;
    }
    takePicture({});
}

bool PhotoItemComponent::overButton(juce::Point<int> p) const
{
    // A 24-pixel square centred across the cell, around the circle that paint draws: in a cell 100
    // wide it takes x from 38 to 61 and y from 20 to 43.
    const int x0 = (int)std::floor(getWidth() * 0.5 - 12);
    return p.x >= x0 && p.x < x0 + 24 && p.y >= 20 && p.y < 44;
}

void PhotoItemComponent::paintTexts(juce::Graphics &g)
{
    char *text = nullptr, *info = nullptr;
    char mustfree = 0;
    photogrid_gettext(grid.getBox(), index, &text, &info, &mustfree);
    // Copied, then released when the controller made them for this call.
    const juce::String name = resultsprotocol::takeText(text, mustfree);
    const juce::String more = resultsprotocol::takeText(info, mustfree);
    const int w = getWidth(), h = getHeight(), half = (int)std::floor((h - 2) * 0.5);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font("Arial", 12.0f, juce::Font::bold));
    // With information below it the name takes the upper half; alone it goes to the lower half.
    if (more.isNotEmpty()) {
        g.drawFittedText(name, 1, 1, w - 2, half, juce::Justification::centred, 2);
        g.setFont(juce::Font("Arial", 12.0f, juce::Font::plain));
        g.drawFittedText(more, 1, half, w - 2, half, juce::Justification::centred, 2);
    } else {
        g.drawFittedText(name, 1, half, w - 2, half, juce::Justification::centred, 2);
    }
}

void PhotoItemComponent::paint(juce::Graphics &g)
{
    g_paints++;
    t_photogrid *box = grid.getBox();
    const int w = getWidth(), h = getHeight();
    // A supplier answers within this call, so its picture is already drawn further down in the
    // same paint.
    if (!picture.isValid() && !noPicture && !pending)
        askPicture();
    else if (picture.isValid() && pictureSide != w - 2 && !pending)
        askPicture();  // the cell changed size: fit again
    if (picture.isValid()) {
        juce::Image shown = picture;
        // A paused preview keeps previewStarted, so the supplier is still asked for its frame. No
        // frame while no read is pending ends the playing, and the button turns back into a
        // triangle; the thumbnail stands in for the missing frame.
        if (playEnabled && previewStarted && box->imagesupplier) {
            const juce::Image frame = supplied(w - 2);
            if (frame.isValid())
                shown = frame;
            else if (!box->readpending)
                previewPlaying = false;
        }
        g.drawImage(shown, 0, 0, shown.getWidth() - 1, shown.getHeight() - 1, 1, 1,
                    shown.getWidth() - 1, shown.getHeight() - 1);
    } else if (!pending) {
        g.fillAll(colour_of(box->imagebgcolor));
    }
    if (overlayAlpha > 0) {
        g.setColour(juce::Colour(40, 40, 40).withAlpha(overlayAlpha));
        g.fillRect(0, 0, w - 2, h - 2);
        if (hovered) {
            paintTexts(g);
            if (playEnabled) {
                const float x0 = std::floor(w * 0.5f - 12);
                g.setColour(juce::Colours::white.withAlpha(onButton ? 0.8f : 0.6f));
                g.drawEllipse(x0, 20, 24, 24, 4);
                if (previewStarted && previewPlaying) {
                    g.fillRect(x0 + 7, 27.0f, 4.0f, 10.0f);
                    g.fillRect(x0 + 13, 27.0f, 4.0f, 10.0f);
                } else {
                    juce::Path play;
                    play.addTriangle(x0 + 8, 27, x0 + 17, 32, x0 + 8, 37);
                    g.fillPath(play);
                }
            }
        }
    }
    if (noPicture) {
        // The placeholder, centred in the middle of the cell.
        t_rect area = {0.2 * w, 0.2 * h, 0.6 * w, 0.6 * h};
        if (t_jsvg *mark = placeholder())
            if (t_jgraphics *jg = jgraphics_create_internal(g, {}, w, h)) {
                jgraphics_draw_jsvg(jg, mark, &area, 1.0);
                jgraphics_destroy(jg);
            }
        if (!hovered)
            paintTexts(g);
        return;
    }
    if (grid.isSelected(index)) {
        g.setColour(named("patcher_box_selection", juce::Colour(0xff4080ff)));
        g.drawRect(juce::Rectangle<float>(0, 0, std::floor(w - 1.5f), std::floor(h - 1.5f)), 3.0f);
    }
}

void PhotoItemComponent::mouseMove(const juce::MouseEvent &e)
{
    const bool over = playEnabled && overButton(e.getPosition());
    // Repaints only when the mouse crosses the button's edge, not at each move.
    if (over != onButton) {
        onButton = over;
        repaint();
    }
}

void PhotoItemComponent::mouseEnter(const juce::MouseEvent &)
{
    photogrid_mousetrack(grid.getBox(), index);
    hovered = true;
    // The fade starts at 0.2, the first tick brings it to 0.4 and the second stops the timer.
    // Coming back during a fade-out starts again from 0.2.
    overlayAlpha = 0.2f;
    alphaStep = 0.2f;
    startTimer(100);
    repaint();
}

void PhotoItemComponent::mouseExit(const juce::MouseEvent &)
{
    // The play button goes with the first tick's repaint, while the darkening steps down from 0.4
    // through 0.2 to 0.
    hovered = false;
    onButton = false;
    alphaStep = -0.2f;
    startTimer(100);
}

void PhotoItemComponent::timerCallback()
{
    // The end of the fade depends on its direction: 0.4 when rising, 0 when falling.
    if (alphaStep > 0 ? overlayAlpha >= 0.4f : overlayAlpha <= 0) {
        stopTimer();
        return;
    }
    overlayAlpha = juce::jmax(0.0f, overlayAlpha + alphaStep);
    repaint();
}

void PhotoItemComponent::mouseDown(const juce::MouseEvent &e)
{
    t_photogrid *box = grid.getBox();
    dragStarted = false;
    if (e.mods.isPopupMenu()) {
        long count = 0;
        symbol **items = nullptr;
        object_method(box, gensym("getcontextmenu"), (void *)(intptr_t)index, &count, &items);
        // The callback takes a copy of the index, so it needs nothing from this cell when the
        // choice arrives. Menu choices count from 1 and the box's items from 0, so choice 1 is
        // sent as 0.
        const int i = index;
        resultsprotocol::showContextMenu(count, items, this, [box, i](int chosen) {
            object_method(box, _sym_contextmenu, (void *)(intptr_t)i,
                          (void *)(intptr_t)(chosen - 1));
        });
        return;
    }
    // Set only past the menu branch, because mouseDrag needs it: a menu press starts no drag.
    mouseIsDown = true;
    if (playEnabled && overButton(e.getPosition())) {
        // Each press on the button switches between playing and paused. It returns before the
        // selection code, so the selection stays as it was.
        const bool play = !previewPlaying;
        previewStarted = previewStarted || play;
        previewPlaying = play;
        grid.setPreviewItem(index);
        if (box->imagesupplier) {
            const juce::String name = entry.name;
            object_method(box->imagesupplier, gensym("playpreview"), box, (void *)(intptr_t)index,
                          (void *)name.toRawUTF8(), (void *)(intptr_t)entry.path,
                          (void *)(intptr_t)(play ? 1 : 0));
        }
        repaint();
        return;
    }
    // The selection changes first, so the box hears of the press with the new selection in place.
    grid.selectForPress(index, e.mods);
    photogrid_mouse(box, index, e.getNumberOfClicks(), 1);
}

void PhotoItemComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (dragStarted || noPicture || !mouseIsDown || grid.getSelection().isEmpty())
        return;
    // The drag carries the whole selection, not just this cell. With an empty description
    // dragStarted stays false, and the next mouse movement asks again.
    const juce::String description = resultsprotocol::dragDescription(
        &grid.getBox()->box.b_ob, gensym("getdrag"), grid.getSelection());
    if (description.isEmpty())
        return;
    dragStarted = true;
    if (auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this)) {
        juce::Image image = createComponentSnapshot(getLocalBounds());
        image.multiplyAllAlphas(0.6f);
        // Keeps the image under the mouse where it was grabbed: with the mouse at (30, 40) in the
        // cell, the image's corner lies at (-30, -40) from it.
        const juce::Point<int> offset = -e.getPosition();
        container->startDragging(description, this, juce::ScaledImage(image), true, &offset);
    }
}

void PhotoItemComponent::mouseUp(const juce::MouseEvent &)
{
    mouseIsDown = false;
    dragStarted = false;
    repaint();
}
