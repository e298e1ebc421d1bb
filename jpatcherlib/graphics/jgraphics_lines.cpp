// Lines of text laid out as the toolkit lays them out, from positions kept
// per font and text. Any thread; the kept positions are behind one lock.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// The glyphs and their offsets along the line that Font::getGlyphPositions
// gives a text, kept for the texts drawn most: a program draws the same few
// labels over and over, and the positions take the typeface's lock and a
// kerning query per pair of characters. The positions of one text in equal
// fonts on the same typeface never change; a font whose name now finds
// another typeface lays the text out again. At most kLayouts are kept; past
// that all are let go and kept afresh. Deleted with the toolkit's other
// singletons (it holds fonts).
class LineLayouts final : private juce::DeletedAtShutdown
{
public:
    struct Layout {
        juce::Font font;
        juce::Typeface::Ptr face;
        juce::String text;
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
    };
    static constexpr size_t kLayouts = 256;

    static std::shared_ptr<const Layout> of(const juce::Font &font, const juce::String &text)
    {
        const size_t key = text.hash();
        const juce::Typeface::Ptr face = font.getTypefacePtr();
        {
            const std::lock_guard<std::mutex> hold(s_lock);
            if (s_instance) {
                auto range = s_instance->layouts.equal_range(key);
                for (auto it = range.first; it != range.second; ++it)
                    // Equal bytes are equal texts, told without decoding
                    // either; texts alike only once decoded are laid out
                    // afresh, to the same glyphs.
                    if (it->second->face == face &&
                        std::strcmp(it->second->text.toRawUTF8(), text.toRawUTF8()) == 0 &&
                        it->second->font == font)
                        return it->second;
            }
        }
        auto made = std::make_shared<Layout>(Layout{font, face, text, {}, {}});
        font.getGlyphPositions(text, made->glyphs, made->offsets);
        const std::lock_guard<std::mutex> hold(s_lock);
        if (!s_instance)
            s_instance = new LineLayouts();
        if (s_instance->layouts.size() >= kLayouts)
            s_instance->layouts.clear();
        s_instance->layouts.emplace(key, made);
        return made;
    }

    ~LineLayouts() override
    {
        const std::lock_guard<std::mutex> hold(s_lock);
        s_instance = nullptr;
    }

private:
    std::unordered_multimap<size_t, std::shared_ptr<const Layout>> layouts;
    static std::mutex s_lock;
    static LineLayouts *s_instance;
};

std::mutex LineLayouts::s_lock;
LineLayouts *LineLayouts::s_instance = nullptr;

// The glyphs of a line as GlyphArrangement::addLineOfText places them, the
// most there can be to begin(count), then each to glyph(character, number,
// left, width, whitespace), and the width of the box around them,
// whitespace included, as getBoundingBox measures it: each glyph's box as
// PositionedGlyph::getBounds gives it, joined in order, with the font asked
// once rather than under its lock for each glyph.
template <class Begin, class Glyph>
float lay_out(const juce::Font &font, const juce::String &text, float x, float y, Begin &&begin,
              Glyph &&glyph)
{
    if (text.isEmpty())
        return 0.0f;
    const std::shared_ptr<const LineLayouts::Layout> layout = LineLayouts::of(font, text);
    const int count = layout->glyphs.size();
    begin(count);
    const float top = y - font.getAscent(), height = font.getHeight();
    juce::Rectangle<float> box;
    auto t = text.getCharPointer();
    for (int i = 0; i < count; ++i) {
        const float nextX = layout->offsets.getUnchecked(i + 1);
        // The toolkit's curtailing at its unbounded width.
        if (nextX > 1.0e10f + 1.0f)
            break;
        const float thisX = layout->offsets.getUnchecked(i);
        const juce::juce_wchar c = *t;
        const bool space =
            c == 0x00a0 || c == 0x2007 || c == 0x202f || c == 0x2060 || t.isWhitespace();
        const float left = x + thisX, width = nextX - thisX;
        glyph(t.getAndAdvance(), layout->glyphs.getUnchecked(i), left, width, space);
        box = box.getUnion({left, top, width, height});
    }
    return box.getWidth();
}

}  // namespace

namespace jg {

float add_line_of_text(juce::GlyphArrangement &out, const juce::Font &font,
                       const juce::String &text, float x, float y)
{
    return lay_out(
        font, text, x, y, [](int) {},
        [&](juce::juce_wchar c, int glyph, float left, float width, bool space) {
            out.addGlyph(juce::PositionedGlyph(font, c, glyph, left, y, width, space));
        });
}

float line_glyphs(const juce::Font &font, const juce::String &text, float x, float y,
                  std::vector<int> &glyphs, std::vector<float> &lefts)
{
    auto begin = [&](int count) {
        glyphs.reserve(glyphs.size() + (size_t)count);
        lefts.reserve(lefts.size() + (size_t)count);
    };
    return lay_out(font, text, x, y, begin,
                   [&](juce::juce_wchar, int glyph, float left, float, bool space) {
                       if (!space) {
                           glyphs.push_back(glyph);
                           lefts.push_back(left);
                       }
                   });
}

}  // namespace jg
