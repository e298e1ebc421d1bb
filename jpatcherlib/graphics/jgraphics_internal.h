// Layer jpatcherlib/graphics; uses: kernel.
// The records behind the drawing API's handles and the few conversions every
// drawing module shares: rounding, matrices to and from toolkit transforms.
// Only the drawing modules of this folder include this; component code
// elsewhere uses jgraphics_bridge.h.
// Handles carry no lock; a context and what it holds belong to one thread.
#ifndef KIV_JPATCHERLIB_JGRAPHICS_INTERNAL_H
#define KIV_JPATCHERLIB_JGRAPHICS_INTERNAL_H

#include "jpatcherlib/graphics/jgraphics_bridge.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>
#include <vector>

struct _jsurface {
    juce::Image image;  // empty for a wrapped toolkit graphics
    juce::Graphics *graphics = nullptr;
    bool ownsgraphics = false;
    double recordedwidth = 0, recordedheight = 0;  // wrapped graphics only
    double offsetx = 0, offsety = 0;
    int refcount = 1;
    symbol *cachekey = nullptr;  // set while in the referenced cache
    std::unique_ptr<juce::Image::BitmapData> lock;
};

// A pattern makes the toolkit fill of one operation from its matrix, the
// operation's transform and its opacity; nothing carries to the next call.
struct _jpattern {
    int refcount = 1;
    juce::AffineTransform matrix;  // user space to pattern space
    int extend = 0;
    virtual ~_jpattern() = default;
    virtual int getType() const = 0;
    virtual juce::FillType getFillType(const juce::AffineTransform &t, float opacity) const = 0;
};

struct _jpath {
    juce::Path path;
};

struct _jfont {
    int refcount = 1;
    juce::Font font;
};

// One saved or current drawing state. Copies add a reference to the group
// target and to the source.
struct jgraphics_state {
    t_jsurface *group = nullptr;
    juce::AffineTransform base, user, inverse, source;
    double colorscale[4] = {1, 1, 1, 1};
    double coloroffset[4] = {0, 0, 0, 0};
    int fillrule = 0, cap = 0, join = 0;
    double linewidth = 1.0;
    std::vector<float> dashes;
    double dashoffset = 0;
    juce::Font font;
    t_jpattern *pattern = nullptr;
    juce::Colour colour = juce::Colours::black;

    jgraphics_state() = default;
    jgraphics_state(const jgraphics_state &other);
    jgraphics_state &operator=(const jgraphics_state &) = delete;
    ~jgraphics_state();
};

struct _jgraphics {
    std::unique_ptr<jgraphics_state> state;
    juce::Path path;  // device space
    std::vector<std::unique_ptr<jgraphics_state>> saved;
    t_jsurface *target = nullptr;
    long refcount = 1;
};

namespace juce {
class Drawable;
}

namespace jg {

// The face's (ascent + descent) / em as its font file gives it: the toolkit
// height of a font of em size 1. 0 when the face or its file is unknown.
float em_height_ratio(const juce::String &family, const juce::String &style);
// Indexes every installed face's ratio ahead of the first question; any thread.
void em_index_all();
// The paths of the font files the toolkit scans for its list, in its order.
std::vector<std::string> font_files();

// Outside text as a toolkit string; bytes that are not UTF-8 become U+FFFD
// (the toolkit reads past the end of broken sequences). len -1: up to the zero.
juce::String utf8(const char *text, long len = -1);

juce::AffineTransform transform_from_matrix(const t_jmatrix &m);
t_jmatrix matrix_from_transform(const juce::AffineTransform &t);

// The toolkit graphics that receives drawing of the current state.
juce::Graphics *graphics_of(t_jgraphics *g);
// User transform followed by base transform.
inline juce::AffineTransform full_transform(const t_jgraphics *g)
{
    return g->state->user.followedBy(g->state->base);
}
// Fills a path under a transform as the toolkit's fillPath does. The
// toolkit's software renderer builds a fill's edge table over the whole
// height of the clip whatever the shape's size, so a small shape on a big
// surface or a cord across a big patcher pays for all of it. The clip is
// first cut to the whole pixels around the shape, which leaves the same
// pixels from a table of the shape's size: the graphics the drawing layer
// gets only translate and scale (no component of the program is rotated),
// so the cut clip stays a list of rectangles that holds the whole shape.
// A solid fill on the software renderer clipped to one rectangle is written
// straight into its image (jgraphics_fill.cpp), the same pixels again.
void fill_device_path(juce::Graphics &out, const juce::Path &path, const juce::AffineTransform &t);
// What a solid fill on the software renderer writes to: its 32-bit image,
// the premultiplied colour, the one clip rectangle and the transform, all in
// device pixels; false for any other target, fill or clip.
struct SolidTarget {
    juce::Image image;
    juce::PixelARGB colour;
    juce::Rectangle<int> clip;
    juce::AffineTransform transform;
};
bool solid_target(juce::Graphics &out, SolidTarget &target);
// Width pixels wholly covered by a premultiplied colour, as the toolkit's
// solid fill writes them.
void solid_run(juce::PixelARGB *dest, juce::PixelARGB colour, int width);
// Strokes a path under a transform with mitred joins and flat ends in a
// solid colour on the software renderer from an outline and a coverage of
// its own (jgraphics_strokes.cpp); false, having drawn nothing, where that
// does not apply and the toolkit's stroker is to draw it.
bool stroke_solid(juce::Graphics &out, const juce::Path &path, const juce::AffineTransform &t,
                  float thickness);
// Fills a path other than an upright rectangle under a transform, nonzero
// winding, in a solid colour on the software renderer by the same exact
// area coverage; false, having drawn nothing, where that does not apply and
// fill_device_path is to draw it.
bool fill_solid(juce::Graphics &out, const juce::Path &path, const juce::AffineTransform &t);
// Draws glyphs under a transform as the toolkit's GlyphArrangement::draw
// does; solid glyphs on the software renderer are filled by
// jgraphics_fill.cpp from the toolkit's own glyph cache.
void draw_glyphs(juce::Graphics &out, const juce::GlyphArrangement &glyphs,
                 const juce::AffineTransform &t);
// Adds what GlyphArrangement::addLineOfText adds, the glyphs' positions
// along the line kept from earlier lines of the same text and font
// (jgraphics_lines.cpp); the width of the box around the glyphs added,
// whitespace included, as getBoundingBox measures them.
float add_line_of_text(juce::GlyphArrangement &out, const juce::Font &font,
                       const juce::String &text, float x, float y);
// The same line without its glyphs made: the number and left edge of each
// glyph that is drawn (whitespace is not), and the same width.
float line_glyphs(const juce::Font &font, const juce::String &text, float x, float y,
                  std::vector<int> &glyphs, std::vector<float> &lefts);
// Draws such a line at baseline y under a transform as draw_glyphs draws
// the same glyphs of a font that is not underlined; false, having drawn
// nothing, where it would not fill them itself.
bool draw_glyph_line(juce::Graphics &out, const juce::Font &font, const std::vector<int> &glyphs,
                     const std::vector<float> &lefts, float y, const juce::AffineTransform &t);
// Adds the points Path::addArc adds, its sines and cosines kept from
// earlier arcs of the same start angle (jgraphics_arcs.cpp).
void add_arc(juce::Path &path, float x, float y, float w, float h, float from, float to,
             bool startAsNewSubPath);
// Gives the group target's graphics the fill of the current source.
void apply_source(t_jgraphics *g, float opacity);
// The pixel size of a surface: the image, or the recorded size of a wrapped graphics.
void surface_size(const t_jsurface *s, double &w, double &h);
// A new surface record owning a graphics on a fresh image of that format.
t_jsurface *surface_from_image(const juce::Image &image);
juce::Image::PixelFormat pixel_format(int format);
// Writes bytes to a temporary file beside the destination and renames it over.
bool write_file_atomically(const juce::File &destination, const juce::MemoryBlock &bytes);
// The absolute file name for a name in a path id (may not exist yet).
juce::File file_for(const char *filename, short path, bool mustexist);

}  // namespace jg

#endif
