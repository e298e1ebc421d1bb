// Layer jpatcherlib/graphics; uses: kernel.
// The bridge between the drawing API's handles and the toolkit, for component
// code everywhere in the editor: a drawing context over a toolkit graphics,
// a surface as a toolkit image, named colours and the kernel's modifier bits
// as the toolkit's, and the display checks. The records behind the handles
// stay in jgraphics_internal.h, which only the drawing modules include.
#ifndef KIV_JPATCHERLIB_JGRAPHICS_BRIDGE_H
#define KIV_JPATCHERLIB_JGRAPHICS_BRIDGE_H

#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace juce {
class Drawable;
class ModifierKeys;
}  // namespace juce

// The kernel's modifier bits of the toolkit's modifier keys: 1 command, 2
// shift, 4 control, 8 option, 16, 32 and 64 the left, right and middle
// buttons, 128 a popup click, 512 a repeated key.
long kiv_modifiers_from_juce_modifier_keys(juce::ModifierKeys m, long autorepeat);

namespace jg {

juce::Colour colour_from_doubles(double r, double g, double b, double a);
inline juce::Colour colour_from_jrgba(const t_jrgba &c)
{
    return colour_from_doubles(c.red, c.green, c.blue, c.alpha);
}
t_jrgba jrgba_from_colour(juce::Colour c);

// The surface as PNG bytes with that resolution (none when dpi < 1); false
// when it cannot be encoded.
bool png_bytes(t_jsurface *s, long dpi, std::string *out);
// A display is set and the toolkit's desktop has a monitor on it.
bool have_display();
// Lets X errors pass (and posts the first) where neither the toolkit's
// application nor the host handles them, instead of Xlib ending the process.
// Once; have_display calls it before a window is made.
void install_display_error_handler();
// The drawing of an SVG file the search path finds by that name, read once
// through the SVG reader's checks and kept for the run, for components that
// paint with the toolkit; null when there is none.
const juce::Drawable *svg_drawable_on_searchpath(const char *name);

}  // namespace jg

// A drawing context over a toolkit graphics (a component's paint), with that
// base transform and size.
t_jgraphics *jgraphics_create_internal(juce::Graphics &graphics, const juce::AffineTransform &base,
                                       double width, double height);
const juce::Image &jgraphics_image_from_surface(t_jsurface *s);
t_jsurface *jgraphics_image_surface_create_from_juce_image(const juce::Image &image);
juce::Font jfont_get_juce_font(t_jfont *f);
juce::Path &jgraphics_juce_path_from_path(t_jpath *p);
t_jpath *jgraphics_path_from_juce_path(const juce::Path &p);
long jcolor_getjucecolor(symbol *name, juce::Colour &out);
void jcolor_getjucecolors(symbol *name, juce::Colour &first, juce::Colour &second);
bool juce_filltype_from_filldictionary(t_dictionary *fill, juce::FillType &out, double x, double y,
                                       double width, double height);

#endif
