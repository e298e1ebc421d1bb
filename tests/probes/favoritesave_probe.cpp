// For the tests: the snippet save strip of a patcher view's frame, and the
// cache name of a movie's thumbnail (the probes are declared in
// tests/probes/probes.h).

#include "jpatcherlib/browser/FavoriteSaveComponent.h"
#include "jpatcherlib/browser/videopreview.h"
#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probe_answer.h"
#include "tests/probes/probes.h"

#include "kiv/symbol.h"

#include <cstring>

namespace {

// Reaches the snippet save strip from its view: the view's frame is cast to a
// PatcherFrameComponent and the strip it holds to a FavoriteSaveComponent, and a failed step gives
// null to the next. The probes that need these parts and return a number give -1 when one is
// missing. They read the strip's state, or press it by calling its key and timer handlers
// directly, so no real event or wait is involved. Some commands take their argument from the
// buffer that others fill.
PatcherFrameComponent *frame_of(object *view)
{
    t_patcherview *v = view ? patcherview_cast(view) : nullptr;
    return v ? dynamic_cast<PatcherFrameComponent *>(v->frame) : nullptr;
}

FavoriteSaveComponent *strip_of(object *view)
{
    PatcherFrameComponent *f = frame_of(view);
    return f ? dynamic_cast<FavoriteSaveComponent *>(f->getFavoriteSaveStrip()) : nullptr;
}

}  // namespace

// The untyped pointer must be cast back to PatcherFrameComponent first; a cast straight to one of
// its base classes could land on the wrong address.
KIV_EXPORT void *favoritesave_frameprobe(object *view) { return frame_of(view); }

KIV_EXPORT long favoritesave_probe(object *view, const char *what, double *out, long n)
{
    PatcherFrameComponent *f = frame_of(view);
    FavoriteSaveComponent *s = strip_of(view);
    if (!f || !s || !what)
        return -1;
    if (std::strcmp(what, "strip") == 0) {
        const juce::Rectangle<int> r = s->getBounds();
        // The two flags after the strip's bounds differ in kind: isVisible is the link button's
        // own flag, while isShowing also needs the editor's parents to be visible. The owner flag
        // and the frame's size follow.
        return probes::answer(out, n,
                              {s->isVisible() ? 1. : 0., (double)r.getX(), (double)r.getY(),
                               (double)r.getWidth(), (double)r.getHeight(),
                               s->getLinkButton().isVisible() ? 1. : 0.,
                               s->getTextEditor().isShowing() ? 1. : 0., s->getOwner() ? 1. : 0.,
                               (double)f->getWidth(), (double)f->getHeight()});
    }
    if (std::strcmp(what, "return") == 0 || std::strcmp(what, "escape") == 0) {
        // The first letter is enough to tell the keys apart, as the test above lets in only
        // "return" and "escape"; another key name would need a fuller comparison here.
        s->getTextEditor().keyPressed(
            juce::KeyPress(what[0] == 'r' ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        return 0;
    }
    if (std::strcmp(what, "timer") == 0) {
        s->timerCallback();
        return 0;
    }
    if (std::strcmp(what, "width") == 0 && n > 0) {
        juce::Component *window = f->getTopLevelComponent();
        window->setSize((int)out[0], window->getHeight());
        return 0;
    }
    return -1;
}

KIV_EXPORT long favoritesave_itemprobe(object *view, const char *command, double *out, long n)
{
    PatcherFrameComponent *f = frame_of(view);
    juce::Component *item = f && command ? f->getToolbarItemComponent(gensym(command)) : nullptr;
    if (!item)
        return -1;
    // The item's own bounds start at 0, 0, so they are converted to the frame's coordinates,
    // however deep in the toolbar the item sits.
    const juce::Rectangle<int> r = f->getLocalArea(item, item->getLocalBounds());
    return probes::answer(
        out, n, {(double)r.getX(), (double)r.getY(), (double)r.getWidth(), (double)r.getHeight()});
}

KIV_EXPORT long favoritesave_textprobe(object *view, const char *which, char *text, long size)
{
    FavoriteSaveComponent *s = strip_of(view);
    if (!s || !which || !text || size < 1)
        return -1;
    juce::String shown;
    if (std::strcmp(which, "title") == 0)
        shown = s->getTitle();
    else if (std::strcmp(which, "field") == 0)
        shown = s->getTextEditor().getText();
    else if (std::strcmp(which, "type") == 0) {
        // Here the buffer is input: it must already hold null-terminated UTF-8.
        s->getTextEditor().setText(juce::String::fromUTF8(text));
        return 0;
    } else
        return -1;
    // strncpy adds no terminator when the text fills the room, so the last byte is set by hand:
    // with size 4, "title" comes back as "tit".
    std::strncpy(text, shown.toRawUTF8(), (size_t)size - 1);
    text[size - 1] = 0;
    return 0;
}

KIV_EXPORT long favoritesave_imageprobe(object *view, const char *nativepath)
{
    PatcherFrameComponent *f = frame_of(view);
    FavoriteSaveComponent *s = strip_of(view);
    if (!f || !s || !nativepath)
        return -1;
    const juce::Image picture = f->createComponentSnapshot(
        s->getBounds().expanded(20).getIntersection(f->getLocalBounds()));
    return probes::write_png(picture, nativepath);
}

KIV_EXPORT void videopreview_thumbnailprobe(const char *file, short path, char *name, long size)
{
    videopreview_thumbnailname(file, path, name, size);
}
