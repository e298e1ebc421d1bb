// Popup window shapes (WindowShape.h). The toolkit gives semi-transparent
// windows a 32-bit visual whether or not a compositor runs; without one the
// X server shows their alpha-zero pixels black. The shape extension's library
// is opened at run time, as the toolkit opens its own X libraries: a start-up
// without a display never loads it.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "jpatcherlib/view/popups/WindowShape.h"

#include "jpatcherlib/view/popups/PopupHolderGeometry.h"

#include <X11/extensions/shape.h>

#include <dlfcn.h>
#include <vector>

namespace {

using CombineRectangles = void (*)(Display *, ::Window, int, int, int, XRectangle *, int, int, int);
using QueryExtension = Bool (*)(Display *, int *, int *);

// The shape extension's entry point, or null where there is none.
CombineRectangles combine_rectangles(Display *display)
{
    static CombineRectangles combine = nullptr;
    static bool looked = false;
    if (!looked) {
        looked = true;
        if (void *xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
            auto query = (QueryExtension)dlsym(xext, "XShapeQueryExtension");
            int event = 0, error = 0;
            if (query && query(display, &event, &error))
                combine = (CombineRectangles)dlsym(xext, "XShapeCombineRectangles");
        }
    }
    return combine;
}

}  // namespace

void popupwindow_shape(juce::Component &window, const juce::Path &outline, float borderThickness)
{
    juce::ComponentPeer *peer = window.isOnDesktop() ? window.getPeer() : nullptr;
    if (!peer || window.isOpaque())
        return;
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    Display *display = system ? system->getDisplay() : nullptr;
    const auto handle = (::Window)(juce::pointer_sized_uint)peer->getNativeHandle();
    if (!display || !handle || system->canUseSemiTransparentWindows())
        return;
    CombineRectangles combine = combine_rectangles(display);
    if (!combine)
        return;
    const float scale = (float)(peer->getPlatformScaleFactor() * window.getDesktopScaleFactor());
    const juce::RectangleList<int> kept =
        popupholder_shape(outline, borderThickness, window.getLocalBounds(), scale);
    std::vector<XRectangle> rects;
    rects.reserve((size_t)kept.getNumRectangles());
    for (const juce::Rectangle<int> &r : kept)
        rects.push_back({(short)r.getX(), (short)r.getY(), (unsigned short)r.getWidth(),
                         (unsigned short)r.getHeight()});
    // An outline with nothing in it would leave no window to click: the
    // window stays whole instead.
    if (rects.empty())
        rects.push_back({0, 0, (unsigned short)juce::jmax(1, window.getWidth()),
                         (unsigned short)juce::jmax(1, window.getHeight())});
    juce::XWindowSystemUtilities::ScopedXLock lock;
    combine(display, handle, ShapeBounding, 0, 0, rects.data(), (int)rects.size(), ShapeSet,
            Unsorted);
    juce::X11Symbols::getInstance()->xFlush(display);
}

void popupwindow_refusefocus(juce::Component &window, juce::Component *parent)
{
    juce::ComponentPeer *peer = window.isOnDesktop() ? window.getPeer() : nullptr;
    auto *system = juce::XWindowSystem::getInstanceWithoutCreating();
    Display *display = system ? system->getDisplay() : nullptr;
    const auto handle = peer ? (::Window)(juce::pointer_sized_uint)peer->getNativeHandle() : 0;
    if (!display || !handle)
        return;
    juce::X11Symbols *x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (XWMHints *hints = x->xGetWMHints(display, handle)) {
        // The input hint off: the manager neither focuses the window itself
        // nor on activation; its offer through WM_TAKE_FOCUS the toolkit
        // declines for a window that ignores key presses.
        hints->flags |= InputHint;
        hints->input = False;
        x->xSetWMHints(display, handle, hints);
        x->xFree(hints);
    }
    juce::ComponentPeer *owner = parent ? parent->getTopLevelComponent()->getPeer() : nullptr;
    if (const auto above = owner ? (::Window)(juce::pointer_sized_uint)owner->getNativeHandle() : 0)
        x->xChangeProperty(display, handle, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                           (const unsigned char *)&above, 1);
    x->xFlush(display);
}
