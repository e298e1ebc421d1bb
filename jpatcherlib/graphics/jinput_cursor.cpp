// Surface cursors: apart from the pure conversions of jinput.cpp, since it
// reads a surface's image, which the drawing modules keep to themselves.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/graphics/jinput.h"

juce::MouseCursor jmouse_cursor_for_surface(t_jsurface *surface, int xhot, int yhot)
{
    if (!surface)
        return juce::MouseCursor::NormalCursor;
    const juce::Image &image = jgraphics_image_from_surface(surface);
    if (!image.isValid())
        return juce::MouseCursor::NormalCursor;
    return juce::MouseCursor(image, xhot, yhot);
}
